/*
 * Turns the entries of a finished job into two files, the SRT text and a project file beside the
 * media, and reports each outcome in its own field of the returned item.
 */
#include "batchresult.h"

#include "batchpaths.h"
#include "projectsetting.h"
#include "subtitleformats.h"
#include "xmloperate.h"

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
    // The project is written even when the SRT export failed, so an item can carry a path while
    // its state is false.
    if (XmlOperate().WriteProjectSetting(projectPath, project))
        item.path = projectPath;
    return item;
}
