#include "testenv.h"

#include "appstate.h"
#include "loopback.h"
#include "platformpaths.h"

#include <QDir>

void initTestFolders()
{
    g_dataRootPath = dataRootFolder();
    QDir().mkpath(g_dataRootPath + QStringLiteral("/Quvexa"));
    g_tempWavFolder = privateTempFolderPath(QStringLiteral("Quvexa"));
    QDir().mkpath(QDir::tempPath());
    ensurePrivateFolder(g_tempWavFolder);
    // The services' default ports are the machine's (a stand-in may run there):
    // a test reaches only a port of its own until it names a stand-in's.
    g_serviceHost = g_redeemHost = g_updateHost = QStringLiteral("127.0.0.1");
    g_servicePort = g_redeemPort = g_updatePort = closedPort();
}

QString testSourcePath(const QString &relative)
{
    return QStringLiteral(QUVEXA_SOURCE_DIR "/tests/") + relative;
}
