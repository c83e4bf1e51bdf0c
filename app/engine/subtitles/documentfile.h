#pragma once

#include "platformpaths.h"
#include "srtentry.h"
#include "textencoding.h"

#include <QByteArray>
#include <QString>

// A subtitle (.srt) or script (.txt) file as read for the editor.
struct OpenedText
{
    QString userPath;  // the file chosen
    QString path;      // the file read: the user's, or its copy in the local code page
    TextFileConversion encoding = ConversionFailed;  // as copyToTempFolder read it
    JobFolderHold copy;  // keeps the copy
    bool subRip = false;
    SrtEntryList entries;
    bool tooLong = false;  // a script line is too long; entries are then empty
    QByteArray lineEnd = "\r\n";
    bool byteOrderMark = false;
};

// "srt" or "txt" in any case.
bool isSubRipFile(const QString &path);
bool isDocumentFile(const QString &path);

// Reads the file; any thread.
OpenedText readTextFile(const QString &file);
// The same on a thread of its own while the caller's event loop keeps painting
// and its timers run; input waits until the file is in, so nothing the user
// does meets a half-opened file.
OpenedText readTextFileAside(const QString &file);
// The same while the caller's event loop runs on, input included: anything the
// user did meanwhile has happened when it returns, and the caller must check
// that what it read the file for still holds.
OpenedText readTextFileTakingInput(const QString &file);
