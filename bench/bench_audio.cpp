// WAV loading and audio preparation timings; every ratio is the median of
// paired runs (pairedruns.h).
// Usage: bench_audio [wav seconds (default 7200)] [media seconds (default 600)]
#include "appstate.h"
#include "audioprepare.h"
#include "pairedruns.h"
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
    // The loudest sample, read piece by piece as the preparation measures
    // it for the gain step.
    const PairedTimes peak = runPairs(
        kPairs,
        [&] {
            QElapsedTimer timer;
            timer.start();
            float gain = 0;
            measureNormalizeGain(wavPath, &gain);
            return timer.nsecsElapsed() / 1e6;
        },
        [&] { return timedRun("sh", {"-c", shell, wavPath}); });
    const Spread peakRatio = peak.timeRatio();
    std::printf("WAV of %d s (%.0f MB): peak for the gain against cat ", wavSeconds, QFileInfo(wavPath).size() / 1e6);
    printSpread(peakRatio, "x");
    std::printf(" (target <= 3x: %s); %.1f ms against %.1f ms (medians)\n", peakRatio.median <= 3 ? "met" : "MISSED", spreadOf(peak.project).median,
                spreadOf(peak.anchor).median);

    // 2. Preparing a media file (quiet, so all three steps run) vs one direct conversion.
    const QString media = dir.filePath("media.m4a");
    timedRun(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i",
                   QString("aevalsrc=0.2*sin(2*PI*330*t)|0.2*sin(2*PI*440*t):d=%1:s=44100").arg(mediaSeconds),
                   "-c:a", "aac", "-b:a", "96k", media});
    const QString prepared = dir.filePath("prepared.wav");
    bool failed = false;
    const PairedTimes prepare = runPairs(
        kPairs,
        [&] {
            QElapsedTimer timer;
            timer.start();
            failed = failed || prepareAudio(programAudioTools(), media, prepared) != 0;
            return timer.nsecsElapsed() / 1e6;
        },
        [&] {
            return timedRun(ffmpeg, {"-v", "error", "-y", "-i", media, "-ac", "1", "-ar", "16000",
                                     dir.filePath("direct.wav")});
        });
    if (failed)
        return 1;
    const Spread prepareRatio = prepare.timeRatio();
    std::printf("Media of %d s: prepare (3 steps) against one direct ffmpeg ", mediaSeconds);
    printSpread(prepareRatio, "x");
    std::printf(" (target <= 2.5x: %s); %.1f ms against %.1f ms (medians)\n", prepareRatio.median <= 2.5 ? "met" : "MISSED", spreadOf(prepare.project).median,
                spreadOf(prepare.anchor).median);
    return 0;
}
