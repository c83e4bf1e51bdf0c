#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The program's local 8-bit code page is GBK everywhere. The process locale
// codec is never changed: on Linux it also encodes file names.
QTextCodec *localCodec();
QByteArray toLocalText(const QString &text);
QString fromLocalText(const QByteArray &bytes);
