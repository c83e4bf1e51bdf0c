// Reading and writing a large SubRip file against ffmpeg reading and writing
// the same file. Usage: bench_formats [lines]   (default 100000)
#include "localcodec.h"
#include "platformpaths.h"
#include "subtitleformats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

static double runFfmpeg(const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(ffmpegProgram(), arguments);
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        std::fprintf(stderr, "ffmpeg failed: %s\n", process.readAllStandardError().constData());
    return timer.nsecsElapsed() / 1e6;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int blocks = qMax(1, lines / 4);
    QTemporaryDir dir;
    const QString big = dir.filePath("big.srt");

    SrtEntryList entries;
    entries.reserve(blocks);
    for (int i = 0; i < blocks; ++i) {
        SrtEntry e;
        e.start = secondsToTime(i * 2.0);
        e.end = secondsToTime(i * 2.0 + 1.5);
        e.text = toLocalText(QStringLiteral("第%1句字幕 subtitle line").arg(i + 1));
        entries.append(e);
    }

    QElapsedTimer timer;
    timer.start();
    if (!exportSrtFile(entries, big, "UTF-8"))
        return 1;
    const double writeMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    SrtEntryList read;
    read.reserve(blocks);
    loadResultFile(big, read);
    const double readMs = timer.nsecsElapsed() / 1e6;
    if (read.size() != blocks) {
        std::fprintf(stderr, "read %d of %d blocks\n", int(read.size()), blocks);
        return 1;
    }

    const double ffmpegMs = runFfmpeg({"-v", "error", "-i", big, "-f", "srt", "-y", dir.filePath("out.srt")});
    const double oursMs = writeMs + readMs;
    std::printf("SubRip, %d lines (%d blocks)\n", blocks * 4, blocks);
    std::printf("  write %.1f ms, read %.1f ms, together %.1f ms\n", writeMs, readMs, oursMs);
    std::printf("  ffmpeg read+write %.1f ms\n", ffmpegMs);
    std::printf("  ratio ffmpeg / ours = %.1fx (target >= 5x)\n", ffmpegMs / oursMs);
    return 0;
}
