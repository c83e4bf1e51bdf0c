// WAV loading and audio preparation timings.
// Usage: bench_audio [wav seconds (default 7200)] [media seconds (default 600)]
#include "appstate.h"
#include "audioprepare.h"
#include "platformpaths.h"
#include "timedrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>


int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int wavSeconds = argc > 1 ? std::atoi(argv[1]) : 7200;
    const int mediaSeconds = argc > 2 ? std::atoi(argv[2]) : 600;
    g_tempWavFolder = privateTempFolderPath("Quvexa");
    if (!ensurePrivateFolder(g_tempWavFolder))
        return 1;
    QTemporaryDir dir(g_tempWavFolder + "/bench-XXXXXX");
    const QString ffmpeg = ffmpegProgram();

    // 1. A long 16 kHz mono WAV: its loudest sample vs cat from the page cache.
    const QString wavPath = dir.filePath("long.wav");
    timedRun(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i",
                   QString("sine=frequency=220:duration=%1:sample_rate=16000").arg(wavSeconds),
                   "-ac", "1", wavPath});
    timedRun("cat", {wavPath});  // warm the page cache
    const QString shell = "cat \"$0\" > /dev/null";
    double catMs = 1e300;
    for (int i = 0; i < 3; ++i)
        catMs = qMin(catMs, timedRun("sh", {"-c", shell, wavPath}));
    // The loudest sample, read piece by piece as the preparation measures
    // it for the gain step.
    double peakMs = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        float gain = 0;
        measureNormalizeGain(wavPath, &gain);
        peakMs = qMin(peakMs, timer.nsecsElapsed() / 1e6);
    }
    std::printf("WAV of %d s (%.0f MB): peak for the gain %.1f ms, cat %.1f ms, ratio %.2fx (target <= 3x)\n",
                wavSeconds, QFileInfo(wavPath).size() / 1e6, peakMs, catMs, peakMs / catMs);

    // 2. Preparing a media file (quiet, so all three steps run) vs one direct conversion.
    const QString media = dir.filePath("media.m4a");
    timedRun(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i",
                   QString("aevalsrc=0.2*sin(2*PI*330*t)|0.2*sin(2*PI*440*t):d=%1:s=44100").arg(mediaSeconds),
                   "-c:a", "aac", "-b:a", "96k", media});
    QElapsedTimer timer;
    timer.start();
    const QString prepared = dir.filePath("prepared.wav");
    if (prepareAudio(media, prepared) != 0)
        return 1;
    const double prepareMs = timer.nsecsElapsed() / 1e6;
    const double directMs = timedRun(ffmpeg, {"-v", "error", "-y", "-i", media, "-ac", "1", "-ar", "16000",
                                           dir.filePath("direct.wav")});
    std::printf("Media of %d s: prepare (3 steps) %.1f ms, direct ffmpeg %.1f ms, ratio %.2fx (target <= 2.5x)\n",
                mediaSeconds, prepareMs, directMs, prepareMs / directMs);
    return 0;
}
