#include "testmedia.h"

#include "platformpaths.h"

#include <QProcess>
#include <QStringList>

bool makeToneBurstMedia(const QString &path, int bursts)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    QString inputs;
    for (int i = 0; i < bursts; ++i) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=f=440:d=1:sample_rate=16000");
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-t") << QStringLiteral("0.5")
             << QStringLiteral("-i") << QStringLiteral("anullsrc=r=16000:cl=mono");
        inputs += QStringLiteral("[%1][%2]").arg(2 * i).arg(2 * i + 1);
    }
    args << QStringLiteral("-filter_complex")
         << QStringLiteral("%1concat=n=%2:v=0:a=1").arg(inputs).arg(2 * bursts) << path;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffmpegProgram(), args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}
