/*
 * Checks names against a fixed set of forbidden characters, and base names only after a trip
 * through GBK, where a character it cannot hold becomes a forbidden "?".
 */
#include "filenamecheck.h"

#include "localcodec.h"

#include <QFileInfo>

bool isValidFileName(const QString &name)
{
    if (name.isEmpty())
        return false;
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return false;
    }
    return true;
}

bool isLocallyValidBaseName(const QString &filePath)
{
    const QString baseName = QFileInfo(filePath).baseName();
    return isValidFileName(fromServiceText(toServiceText(baseName)));
}
