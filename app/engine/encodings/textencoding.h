#pragma once

#include "platformpaths.h"

#include <QByteArray>
#include <QString>

class QTextCodec;

// UTF-8 <-> local code page (GB18030). Conversion stops at the first NUL byte.
QByteArray utf8ToLocal(const QByteArray &utf8);
QByteArray localToUtf8(const QByteArray &local);

bool hasUtf8Bom(const QByteArray &bytes);

enum Utf8Detection { NotUtf8 = 0, Utf8NoBom = 1, Utf8WithBom = 2 };
Utf8Detection detectUtf8(const char *data, qint64 length);

enum TextFileConversion { ConversionFailed = 0, ConvertedFromUtf8 = 1, AlreadyLocal = 2 };
// A UTF-8 file is written to destinationPath in codec; any other is left alone.
// text, when given, receives the file's text in codec: the converted bytes
// (also when the copy cannot be written) or the file's own; empty when the
// file cannot be read.
TextFileConversion convertTextFile(const QString &sourcePath, const QString &destinationPath,
                                   QTextCodec *codec, QByteArray *text = nullptr);
TextFileConversion convertTextFileToLocal(const QString &sourcePath, const QString &destinationPath);

// Writes a local-code-page copy of a UTF-8 file, under its own name, into a
// job folder of the work folder and points path at it (ConvertedFromUtf8);
// leaves path alone otherwise. The folder goes with the last copy of
// hold, without hold when the run ends. text as for convertTextFile: the
// file need not be read again.
TextFileConversion copyToTempFolder(QString &path, QByteArray *text = nullptr, JobFolderHold *hold = nullptr);
