// A 2-hour media file in the editor: how long the GUI thread goes without
// processing events while it is opened, the time until its waveform is drawn
// against one direct ffmpeg conversion, and the waveform's load + peaks of
// the prepared WAV against cat, with the resident memory it takes.
//
//   bench_longmedia [--seconds S]
//
// The media (a tone with pink noise, AAC) is made once and kept in
// <temp>/quvexa-bench-media, since encoding two hours takes minutes.
#include "appstate.h"
#include "audioprepare.h"
#include "audiowavewidget.h"
#include "graphicwidget.h"
#include "maincontentwidget.h"
#include "mainwidget.h"
#include "platformpaths.h"
#include "signalproxy.h"
#include "timedrun.h"
#include "wavepeaks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {


// "VmRSS" or "VmHWM" of this process in kB.
long statusKb(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// Child mode: reads the peaks of one WAV and prints ms, resident kB before
// and peak resident kB.
int peaksOnly(const QString &wav)
{
    const long before = statusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    WavePeaks peaks;
    if (!loadWavePeaks(wav, &peaks))
        return 1;
    std::printf("%.3f %ld %ld\n", timer.nsecsElapsed() / 1e6, before, statusKb("VmHWM"));
    return 0;
}

QString benchMedia(int seconds)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/quvexa-bench-media");
    QDir().mkpath(folder);
    const QString media = QStringLiteral("%1/tone-noise-%2s.m4a").arg(folder).arg(seconds);
    if (QFileInfo(media).size() > 0)
        return media;
    std::printf("making %s (a few minutes, kept for later runs)\n", qPrintable(media));
    std::fflush(stdout);
    const QString part = media + QStringLiteral(".part.m4a");
    timedRun(ffmpegProgram(),
        {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-f", "lavfi", "-i",
         QStringLiteral("anoisesrc=color=pink:sample_rate=44100:amplitude=0.1:duration=%1").arg(seconds),
         "-filter_complex", "[0][1]amix=inputs=2,aformat=channel_layouts=stereo", "-c:a", "aac", "-b:a", "96k",
         part});
    QFile::rename(part, media);
    return media;
}

struct EditorOpen
{
    double longestGapMs = 0;
    double longestGapAtMs = 0;  // when it ended, from the open
    double openCallMs = 0;  // the synchronous part of opening
    double drawMs = 0;  // the first paint of the whole waveform
    double waveformMs = 0;
    QString wav;
};

// Opens the media as the player panel does and waits until the waveform is
// painted, while a 5 ms timer records the longest stretch without events.
EditorOpen openInEditor(MainWidget &page, const QString &media)
{
    EditorOpen result;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = sinceTick.nsecsElapsed() / 1e6;
        if (gap > result.longestGapMs) {
            result.longestGapMs = gap;
            result.longestGapAtMs = clock.nsecsElapsed() / 1e6;
        }
        sinceTick.restart();
    });
    QEventLoop loop;
    QObject::connect(g_signalProxy, &SignalProxy::signal_loadwavefileFinished, &loop, &QEventLoop::quit);
    ticker.start(5);
    clock.start();
    sinceTick.start();
    emit g_signalProxy->signal_SelectMediafile(media);
    result.openCallMs = clock.nsecsElapsed() / 1e6;
    loop.exec();
    const double loadedMs = clock.nsecsElapsed() / 1e6;
    page.contentWidget()->audioWaveWidget()->view()->viewport()->repaint();
    result.waveformMs = clock.nsecsElapsed() / 1e6;
    result.drawMs = result.waveformMs - loadedMs;
    ticker.stop();
    result.wav = g_wavPath;
    emit g_signalProxy->signal_stopVideo();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--peaks") == 0)
        return peaksOnly(QString::fromLocal8Bit(argv[2]));
    int seconds = 7200;
    if (argc == 3 && qstrcmp(argv[1], "--seconds") == 0)
        seconds = std::atoi(argv[2]);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_tempWavFolder = privateTempFolderPath(QStringLiteral("Quvexa"));
    if (!ensurePrivateFolder(g_tempWavFolder))
        return 1;
    const QString media = benchMedia(seconds);
    const QString ffmpeg = ffmpegProgram();
    const QString direct = g_tempWavFolder + QStringLiteral("/bench-direct.wav");

    // 1. Opening the media in the editor against one direct conversion.
    timedRun(QStringLiteral("cat"), {media});  // both start from the page cache
    const double directMs = timedRun(ffmpeg, {"-nostdin", "-v", "error", "-y", "-i", media, "-ac", "1", "-ar", "16000", direct});
    QFile::remove(direct);
    // A first, short open starts what every later one reuses (the player's
    // GStreamer, the glyphs of the loading layer), so the figures below are
    // the 2-hour file's own.
    const QString shortMedia = g_tempWavFolder + QStringLiteral("/bench-short.m4a");
    timedRun(ffmpeg, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", shortMedia});
    MainWidget page;
    page.show();
    QApplication::processEvents();
    const EditorOpen first = openInEditor(page, shortMedia);
    std::printf("First open of a 2 s media in the process: longest GUI gap %.1f ms\n", first.longestGapMs);
    QFile::remove(preparedWavPath(waveWorkFolder(), media));
    const EditorOpen open = openInEditor(page, media);
    std::printf("Editor open of %d s media: longest GUI gap %.1f ms, ending %.0f ms after the open (target < 100); "
                "open call %.1f ms, first waveform paint %.1f ms\n",
                seconds, open.longestGapMs, open.longestGapAtMs, open.openCallMs, open.drawMs);
    std::printf("  waveform drawn after %.0f ms, direct ffmpeg %.0f ms, ratio %.2fx (target <= 1.5x)\n",
                open.waveformMs, directMs, open.waveformMs / directMs);
    if (open.wav.isEmpty())
        return 1;

    // 2. The prepared WAV's peaks against cat, in a process of their own for
    // a clean resident size.
    timedRun(QStringLiteral("cat"), {open.wav});
    double catMs = 1e300;
    for (int i = 0; i < 3; ++i)
        catMs = qMin(catMs, timedRun(QStringLiteral("sh"), {"-c", "cat \"$0\" > /dev/null", open.wav}));
    double peaksMs = 1e300;
    long before = 0, peak = 0;
    for (int i = 0; i < 3; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--peaks", open.wav});
        child.waitForFinished(-1);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 3)
            return 1;
        if (fields[0].toDouble() < peaksMs) {
            peaksMs = fields[0].toDouble();
            before = fields[1].toLong();
            peak = fields[2].toLong();
        }
    }
    std::printf("Waveform of the prepared WAV (%.0f MB): load + peaks %.1f ms, cat %.1f ms, ratio %.2fx "
                "(target <= 1.5x)\n",
                QFileInfo(open.wav).size() / 1e6, peaksMs, catMs, peaksMs / catMs);
    std::printf("  resident %.1f MB before, peak %.1f MB, growth %.1f MB (target < 40 MB)\n", before / 1024.0,
                peak / 1024.0, (peak - before) / 1024.0);
    return 0;
}
