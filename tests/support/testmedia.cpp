#include "testmedia.h"

#include "platformpaths.h"

#include <QProcess>
#include <QStringList>

namespace {

bool runFfmpeg(const QStringList &args)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffmpegProgram(), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")}
                                       + args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace

bool makeNoiseVideo(const QString &path, int seconds)
{
    return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=320x240:rate=25:duration=%1,noise=alls=40:allf=t").arg(seconds),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-crf"), QStringLiteral("12"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
}

bool makeToneBurstMedia(const QString &path, int bursts)
{
    QStringList args;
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
    return runFfmpeg(args);
}
