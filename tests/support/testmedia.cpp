/*
 * Makes test media with ffmpeg and puts other programs in its place through QUVEXA_FFMPEG.
 * WaitingFfmpeg writes a script, installs it with a ScopedFfmpeg and learns the process id from a
 * file the script writes. The environment belongs to the whole process, so nested replacements
 * must end in reverse order to bring the first value back.
 */
#include "testmedia.h"

#include "platformpaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <csignal>

namespace {

bool runFfmpeg(const QStringList &args)
{
    QProcess process;
    // ffmpeg can read commands from standard input; here it finds the end of input at once.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffmpegProgram(), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")}
                                       + args);
    // A program that cannot start makes the wait fail, so that gives false too.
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
        // -t must stand before its -i to limit that input, as anullsrc has no end of its own.
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-t") << QStringLiteral("0.5")
             << QStringLiteral("-i") << QStringLiteral("anullsrc=r=16000:cl=mono");
        // Tone i is input 2i and its silence 2i + 1. Two bursts give
        // [0][1][2][3]concat=n=4:v=0:a=1, 3 seconds in all.
        inputs += QStringLiteral("[%1][%2]").arg(2 * i).arg(2 * i + 1);
    }
    args << QStringLiteral("-filter_complex")
         << QStringLiteral("%1concat=n=%2:v=0:a=1").arg(inputs).arg(2 * bursts) << path;
    return runFfmpeg(args);
}

bool writeScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush())
        return false;
    // Closed before it is made executable, as Linux refuses to run a file still open for writing.
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// qgetenv() gives the same empty result for an unset and an empty variable; m_wasSet tells them
// apart for the destructor.
ScopedFfmpeg::ScopedFfmpeg(const QString &program)
    : m_previous(qgetenv("QUVEXA_FFMPEG"))
    , m_wasSet(qEnvironmentVariableIsSet("QUVEXA_FFMPEG"))
{
    qputenv("QUVEXA_FFMPEG", QFile::encodeName(program));
}

ScopedFfmpeg::~ScopedFfmpeg()
{
    if (m_wasSet)
        qputenv("QUVEXA_FFMPEG", m_previous);
    else
        qunsetenv("QUVEXA_FFMPEG");
}

WaitingFfmpeg::WaitingFfmpeg(const QString &folder)
    : m_pidFile(QDir(folder).filePath(QStringLiteral("waiting-ffmpeg.pid")))
{
    const QString script = QDir(folder).filePath(QStringLiteral("waiting-ffmpeg.sh"));
    // exec keeps the shell's process id, so the id written by echo is also that of the sleep.
    if (!writeScript(script, "#!/bin/sh\necho $$ > \"$WAITING_PID\"\nexec sleep 60\n"))
        return;
    // An id left by an earlier run would otherwise pass for this one's.
    QFile::remove(m_pidFile);
    m_ffmpeg = std::make_unique<ScopedFfmpeg>(script);
    qputenv("WAITING_PID", QFile::encodeName(m_pidFile));
    m_installed = true;
}

// m_ffmpeg is destroyed after this body and restores QUVEXA_FFMPEG.
WaitingFfmpeg::~WaitingFfmpeg()
{
    qunsetenv("WAITING_PID");
}

qint64 WaitingFfmpeg::pid() const
{
    QFile file(m_pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The shell creates the file before echo fills it; an empty file reads as 0, not started yet.
    return file.readAll().trimmed().toLongLong();
}

bool WaitingFfmpeg::isRunning() const
{
    const qint64 id = pid();
    // Signal 0 tests for the process without disturbing it. The id > 0 check matters, as kill()
    // takes 0 for the caller's whole process group.
    return id > 0 && ::kill(pid_t(id), 0) == 0;
}
