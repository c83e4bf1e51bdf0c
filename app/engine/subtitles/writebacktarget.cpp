/*
 * Decides whether the opened subtitle file is due for rewriting, and hands the rewrite to
 * writeBackSrtFile with the target's own line ends and mark.
 */
#include "writebacktarget.h"

#include "subtitleformats.h"
#include "textencoding.h"

WriteBackTarget g_writeBackTarget;

QByteArray writeBackCodecFor(TextFileConversion textEncoding)
{
    return textEncoding == AlreadyLocal ? QByteArrayLiteral("GBK") : QByteArrayLiteral("UTF-8");
}

bool writeBackFile(const SrtEntryList &lines, const WriteBackTarget &target)
{
    SrtFileForm form;
    form.lineEnd = target.lineEnd;
    form.byteOrderMark = target.byteOrderMark;
    return writeBackSrtFile(lines, target.path, target.codecName, form);
}

WriteBackStep nextWriteBackStep(const WriteBackTarget &target, quint64 listRevision, const FileStamp &onDisk)
{
    if (target.path.isEmpty() || listRevision == target.revision)
        return WriteBackStep::Nothing;
    // Compared after the revision, so a change on disk is reported only once the list differs too.
    if (onDisk != target.stamp)
        return WriteBackStep::ChangedOnDisk;
    return WriteBackStep::Write;
}
