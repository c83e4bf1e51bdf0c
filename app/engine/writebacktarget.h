#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What the periodic write-back may write: the subtitle file the user opened
// in the editor, while the list still holds that file's lines as the user
// edits them. A job's result, a script and a project leave no target.
// g_writeBackTarget is guarded by g_srtEntriesMutex.

// A file's size and time of change, to tell whether another program wrote it.
struct FileStamp
{
    qint64 size = -1;  // -1: missing
    QDateTime modified;
    bool operator==(const FileStamp &other) const { return size == other.size && modified == other.modified; }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};
FileStamp fileStampOf(const QString &path);

struct WriteBackTarget
{
    quint64 id = 0;       // tells one opening of a file from the next
    QString path;         // empty: nothing to write back
    QByteArray codecName;
    quint64 revision = 0; // list revision when the file was read or last written
    FileStamp stamp;      // the file as it was read or last written
    bool problemSaid = false;
};

extern WriteBackTarget g_writeBackTarget;

// Callers hold g_srtEntriesMutex.
void setWriteBackTarget(const QString &path, const QByteArray &codecName, quint64 listRevision);
void clearWriteBackTarget();

enum class WriteBackStep { Nothing, Write, ChangedOnDisk };
// Nothing without a target or when the list is as read or last written;
// ChangedOnDisk when another program wrote the file since.
WriteBackStep nextWriteBackStep(const WriteBackTarget &target, quint64 listRevision, const FileStamp &onDisk);
