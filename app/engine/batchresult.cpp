/*
 * Derives the paths and names that go with a media file, tests its suffix, and writes a finished
 * job's SRT and project files. The path helpers work on the path's text and do not look whether a
 * file exists; writeBatchResult uses two of them to fill the project and the returned item.
 */
#include "batchresult.h"

#include "projectsetting.h"
#include "subtitleformats.h"
#include "xmloperate.h"

#include <QFileInfo>

#include <climits>

// isBatchMediaSuffix splits this on exactly "; " and looks up a lower-case pattern, so a new item
// must keep both forms.
const char kBatchMediaSuffixes[] = "*.avi; *.mp4; *.mkv; *.mpg; *.mpeg; *.wmv; *.flv; *.mov; *.mp3; *.wav";

namespace {

QString fileName(const QString &path)
{
    // The later of the two separators counts; with neither, cut is -1 and mid(0) returns the whole
    // path.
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
    const QString pattern = QStringLiteral("*.") + name.mid(dot + 1).toLower();
    // Whole items are compared, so "a.MP4" matches "*.mp4" but "a.mp" matches nothing.
    return QString::fromLatin1(kBatchMediaSuffixes).split(QStringLiteral("; ")).contains(pattern);
}

QString batchWavStem(const QString &path)
{
    // Without the qMax a path of three characters would give left(-1), which returns the whole
    // text instead of an empty one.
    return path.left(qMax(0, path.size() - 4));
}

QString batchSameNameScript(const QString &mediaPath)
{
    const QFileInfo info(mediaPath);
    // The two-argument arg fills both places in one pass, so a "%2" inside the folder name is left
    // alone.
    return QStringLiteral("%1/%2.txt").arg(info.absolutePath(), info.baseName());
}

int batchPercent(qint64 pos, qint64 total)
{
    if (total == 0)
        return 0;
    const qint64 percent = pos * 100 / total;
    // The fraction is dropped, so 1 of 3 gives 33; a pos beyond total gives more than 100, capped
    // only at INT_MAX.
    return percent < 0 ? 0 : int(qMin<qint64>(percent, INT_MAX));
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

ProjectItem writeBatchResult(const QString &mediaPath, const QString &outputPath, const SrtEntryList &entries,
                             double zoomFactor)
{
    const bool written = exportSrtFile(entries, outputPath, QByteArrayLiteral("UTF-8"));

    _ProjectSetting project;
    for (const SrtEntry &entry : entries)
        project.SrtListData.append(stdEntryToQtEntry2(entry));
    project.TimeScaleValue = zoomFactor;
    project.MultimediaFile = mediaPath;
    project.WavFilePath = batchWavPath(mediaPath);
    project.CurrentPlayPos = 0.0;
    project.TotalTime = 0.0;
    project.PlaySpeed = 1.0;
    project.Volume = 0.0;
    const QString projectPath = mediaPath + QStringLiteral(".qvpro");
    ProjectItem item;
    item.name = batchProjectName(mediaPath);
    item.state = written;
    if (XmlOperate().WriteProjectSetting(projectPath, project))
        item.path = projectPath;
    return item;
}
