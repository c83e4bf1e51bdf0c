#include "testenv.h"

#include "appstate.h"
#include "platformpaths.h"

#include <QDir>

void initTestFolders()
{
    g_dataRootPath = dataRootFolder();
    QDir().mkpath(g_dataRootPath + QStringLiteral("/Quvexa"));
    g_tempWavFolder = privateTempFolderPath(QStringLiteral("Quvexa"));
    QDir().mkpath(QDir::tempPath());
    ensurePrivateFolder(g_tempWavFolder);
}

QString testSourcePath(const QString &relative)
{
    return QStringLiteral(QUVEXA_SOURCE_DIR "/tests/") + relative;
}
