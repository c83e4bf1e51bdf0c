#pragma once

#include "filestamp.h"
#include "srtentry.h"
#include "textencoding.h"

#include <QByteArray>
#include <QString>

// What the periodic write-back may write: the subtitle file the user opened
// in the editor, while the list still holds that file's lines as the user
// edits them. A job's result, a script and a project leave no target.
// g_writeBackTarget is guarded by g_srtEntriesMutex; SubtitleDocument writes it.

struct WriteBackTarget
{
    quint64 id = 0;       // tells one opening of a file from the next
    QString path;         // the user's own file; empty: nothing to write back
    QByteArray codecName;
    QByteArray lineEnd = "\r\n";  // as the file had them
    bool byteOrderMark = false;   // a UTF-8 file that began with one
    quint64 revision = 0; // list revision when the file was read or last written
    FileStamp stamp;      // the file as it was read or last written
    bool problemSaid = false;
};

extern WriteBackTarget g_writeBackTarget;

// The codec a subtitle file read by copyToTempFolder is written in.
QByteArray writeBackCodecFor(TextFileConversion textEncoding);
// Writes the lines into the target's file in its codec, line ends and mark.
bool writeBackFile(const SrtEntryList &lines, const WriteBackTarget &target);

enum class WriteBackStep { Nothing, Write, ChangedOnDisk };
// Nothing without a target or when the list is as read or last written;
// ChangedOnDisk when another program wrote the file since.
WriteBackStep nextWriteBackStep(const WriteBackTarget &target, quint64 listRevision, const FileStamp &onDisk);
