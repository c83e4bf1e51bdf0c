/*
 * Holds the one file that may be written back and decides from list revision and file stamp
 * whether a write is due. Setting or clearing the target replaces the whole record but carries the
 * id on, raised by one.
 */
#include "writebacktarget.h"

#include <QFileInfo>

WriteBackTarget g_writeBackTarget;

FileStamp fileStampOf(const QString &path)
{
    const QFileInfo info(path);
    FileStamp stamp;
    if (info.exists()) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
    }
    return stamp;
}

void setWriteBackTarget(const QString &path, const QByteArray &codecName, quint64 listRevision)
{
    WriteBackTarget target;
    target.id = g_writeBackTarget.id + 1;
    target.path = path;
    target.codecName = codecName;
    target.revision = listRevision;
    target.stamp = fileStampOf(path);
    g_writeBackTarget = target;
}

void clearWriteBackTarget()
{
    const quint64 id = g_writeBackTarget.id + 1;
    g_writeBackTarget = WriteBackTarget();
    g_writeBackTarget.id = id;
}

WriteBackStep nextWriteBackStep(const WriteBackTarget &target, quint64 listRevision, const FileStamp &onDisk)
{
    if (target.path.isEmpty() || listRevision == target.revision)
        return WriteBackStep::Nothing;
    // Reached only with unsaved edits, so a file changed elsewhere goes unreported while the list
    // is unedited.
    if (onDisk != target.stamp)
        return WriteBackStep::ChangedOnDisk;
    return WriteBackStep::Write;
}
