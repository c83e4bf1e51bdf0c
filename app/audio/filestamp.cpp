/*
 * A folder counts as missing too: its stamp keeps size -1.
 */
#include "filestamp.h"

#include <QFileInfo>

FileStamp fileStampOf(const QString &path)
{
    const QFileInfo info(path);
    FileStamp stamp;
    if (info.isFile()) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
    }
    return stamp;
}
