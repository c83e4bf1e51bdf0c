#pragma once

#include <QDateTime>
#include <QString>

// A file's size and time of change, to tell whether a program wrote or
// replaced it since the stamp was taken.
struct FileStamp
{
    qint64 size = -1;  // -1: no such file
    QDateTime modified;

    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp &other) const { return size == other.size && modified == other.modified; }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

FileStamp fileStampOf(const QString &path);
