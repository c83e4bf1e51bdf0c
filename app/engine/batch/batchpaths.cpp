/*
 * Derives a batch row's names from its media path by text alone, without checking that the file
 * exists. The suffix test looks at the last dot of the name, while script and project names end at
 * the first.
 */
#include "batchpaths.h"

#include <QFileInfo>

const char kBatchMediaSuffixes[] = "*.avi; *.mp4; *.mkv; *.mpg; *.mpeg; *.wmv; *.flv; *.mov; *.mp3; *.wav";

namespace {

QString fileName(const QString &path)
{
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

bool isBatchMediaSuffix(const QString &path)
{
    const QString name = fileName(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // Whole patterns are compared: "a.MP4" becomes "*.mp4" and matches, "a.mp" does not.
    const QString pattern = QStringLiteral("*.") + name.mid(dot + 1).toLower();
    return QString::fromLatin1(kBatchMediaSuffixes).split(QStringLiteral("; ")).contains(pattern);
}

QString batchWavStem(const QString &path)
{
    // The qMax matters for paths under four characters: left() with a negative count would return
    // the whole text.
    return path.left(qMax(0, path.size() - 4));
}

QString batchSameNameScript(const QString &mediaPath)
{
    const QFileInfo info(mediaPath);
    return QStringLiteral("%1/%2.txt").arg(info.absolutePath(), info.baseName());
}

QString batchWavPath(const QString &mediaPath)
{
    if (mediaPath.trimmed().right(3).toLower() == QLatin1String("wav"))
        return mediaPath;
    return QStringLiteral("%1.wav").arg(mediaPath);
}

QString batchProjectName(const QString &mediaPath)
{
    const QString name = fileName(mediaPath);
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}
