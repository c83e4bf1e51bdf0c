// A 2-hour media file in the editor: the longest stretch the GUI thread goes
// without processing events while it is opened with 0, 10,000 and 100,000
// subtitle lines in the list, and while a 100,000-line SubRip file is opened,
// its overlaps resolved and all its boundaries shifted; the time until the
// waveform is drawn against one direct ffmpeg conversion; the waveform's
// load + peaks of the prepared WAV against cat, with the resident memory it
// takes. Every ratio is the median of paired runs (pairedruns.h).
//
//   bench_longmedia [--seconds S]
//
// The media (a tone with pink noise, AAC) is made once and kept in
// <temp>/quvexa-bench-media, since encoding two hours takes minutes.
#include "appstate.h"
#include "audiowavewidget.h"
#include "graphicwidget.h"
#include "localcodec.h"
#include "maincontentwidget.h"
#include "mainwidget.h"
#include "pairedruns.h"
#include "platformpaths.h"
#include "preparedwav.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "srtlistwidget.h"
#include "subtitleformats.h"
#include "timedrun.h"
#include "wavepeaks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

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

// The longest stretch without events, seen by a 5 ms timer.
class GapMeter
{
public:
    GapMeter()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_sinceTick.nsecsElapsed() / 1e6);
            m_sinceTick.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_sinceTick.start();
        m_ticker.start(5);
    }
    double stop()
    {
        m_ticker.stop();
        return qMax(m_longest, m_sinceTick.nsecsElapsed() / 1e6);
    }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

// Runs the action from the event loop and returns the longest gap from just
// before it until 300 ms after it, so that what it queued is counted too.
double gapOf(const std::function<void()> &action)
{
    GapMeter meter;
    QEventLoop loop;
    meter.start();
    QTimer::singleShot(10, [&] {
        action();
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
    });
    loop.exec();
    return meter.stop();
}

struct EditorOpen
{
    double longestGapMs = 0;
    double waveformMs = 0;
    QString wav;
};

// Opens the media as the player panel does and waits until the waveform is
// painted, measuring the longest gap on the way.
EditorOpen openInEditor(MainWidget &page, const QString &media)
{
    EditorOpen result;
    GapMeter meter;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(g_signalProxy, &SignalProxy::signal_loadwavefileFinished, &loop, &QEventLoop::quit);
    meter.start();
    clock.start();
    emit g_signalProxy->signal_SelectMediafile(media);
    loop.exec();
    page.contentWidget()->audioWaveWidget()->view()->viewport()->repaint();
    result.waveformMs = clock.nsecsElapsed() / 1e6;
    // What the load queued (the table, a paint) belongs to the open too.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    result.longestGapMs = meter.stop();
    result.wav = g_wavPath;
    emit g_signalProxy->signal_stopVideo();
    return result;
}

// Lines spread evenly over the media; each overlaps the next by a tenth of
// the step when overlapping is set.
SrtEntryList evenLines(int count, double seconds, bool overlapping)
{
    SrtEntryList lines;
    lines.reserve(count);
    const double step = seconds / qMax(1, count);
    for (int i = 0; i < count; ++i) {
        SrtEntry entry;
        entry.start = secondsToTime(i * step);
        entry.end = secondsToTime(i * step + step * (overlapping ? 1.1 : 0.8));
        entry.text = toLocalText(QStringLiteral("第%1句字幕 subtitle line").arg(i + 1));
        lines.append(entry);
    }
    return lines;
}

void replaceLines(const SrtEntryList &lines)
{
    {
        QMutexLocker lock(&g_srtEntriesMutex);
        g_srtEntries = lines;
    }
    announceSrtListReplaced();
    QApplication::processEvents();
}

double msOf(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.nsecsElapsed() / 1e6;
}

void printGaps(const char *what, const std::vector<double> &gaps)
{
    std::printf("  %s: longest GUI gap ", what);
    printSpread(spreadOf(gaps), " ms", "runs");
    std::printf(" (target < 100 ms)\n");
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
    const QString prepared = preparedWavPath(waveWorkFolder(), media);

    // A first, short open starts what every later one reuses (the player's
    // GStreamer, the glyphs of the loading layer), so the figures below are
    // the long file's own.
    const QString shortMedia = g_tempWavFolder + QStringLiteral("/bench-short.m4a");
    timedRun(ffmpeg, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", shortMedia});
    MainWidget page;
    page.show();
    QApplication::processEvents();
    std::printf("First open of a 2 s media in the process: longest GUI gap %.1f ms\n",
                openInEditor(page, shortMedia).longestGapMs);

    // 1. Opening the media (its waveform prepared anew each time) against
    // one direct conversion, both from the page cache.
    timedRun(QStringLiteral("cat"), {media});
    std::vector<double> freshGaps;
    QString wav;
    const PairedTimes toWaveform = runPairs(
        kPairs,
        [&] {
            QFile::remove(prepared);
            const EditorOpen open = openInEditor(page, media);
            freshGaps.push_back(open.longestGapMs);
            wav = open.wav;
            return open.waveformMs;
        },
        [&] {
            const double ms = timedRun(ffmpeg, {"-nostdin", "-v", "error", "-y", "-i", media, "-ac", "1", "-ar",
                                                "16000", direct});
            QFile::remove(direct);
            return ms;
        });
    if (wav.isEmpty())
        return 1;
    std::printf("Editor open of %d s media, waveform prepared anew:\n", seconds);
    printGaps("no lines", freshGaps);
    std::printf("  time to the waveform against one direct ffmpeg: ");
    printSpread(toWaveform.timeRatio(), "x");
    std::printf(" (target <= 1.5x); editor %.0f ms, ffmpeg %.0f ms (medians)\n",
                spreadOf(toWaveform.project).median, spreadOf(toWaveform.anchor).median);

    // 2. The same open with lines in the list (the waveform already
    // prepared: the GUI thread's share is the same).
    std::printf("Editor open of %d s media with lines in the list (waveform prepared before):\n", seconds);
    for (int count : {0, 10000, 100000}) {
        replaceLines(evenLines(count, seconds, false));
        std::vector<double> gaps;
        for (int run = 0; run < kPairs; ++run)
            gaps.push_back(openInEditor(page, media).longestGapMs);
        printGaps(qPrintable(QStringLiteral("%1 lines").arg(count)), gaps);
    }

    // 3. The blocks' rebuild alone grows with the lines, not their square;
    // the table's rebuild, which the subtitle roads below also run, beside it.
    AudioWaveWidget *wave = page.contentWidget()->audioWaveWidget();
    SrtListWidget *table = page.contentWidget()->srtListWidget();
    for (int count : {10000, 100000}) {
        replaceLines(evenLines(count, seconds, false));
        std::vector<double> blocks, rows;
        for (int run = 0; run < kPairs; ++run) {
            blocks.push_back(msOf([&] { wave->slot_updateTimeBlock(); }));
            rows.push_back(msOf([&] { table->showReplacedList(); }));
        }
        std::printf("%d lines: time blocks rebuilt in ", count);
        printSpread(spreadOf(blocks), " ms", "runs");
        std::printf("; the table in ");
        printSpread(spreadOf(rows), " ms", "runs");
        std::printf("\n");
    }

    // 4. The subtitle roads with the media open and 100,000 lines shown:
    // opening a SubRip file of as many lines, resolving its overlaps and
    // shifting all boundaries.
    QTemporaryDir work;
    const QString srt = work.filePath(QStringLiteral("long.srt"));
    if (!exportSrtFile(evenLines(100000, seconds, true), srt, "UTF-8"))
        return 1;
    std::vector<double> openGaps, overlapGaps, shiftGaps;
    for (int run = 0; run < kPairs; ++run) {
        openGaps.push_back(gapOf([&] { emit g_signalProxy->signal_SelectTxtfile(srt); }));
        overlapGaps.push_back(gapOf([&] { emit g_signalProxy->signal_NoticeProcessOverlay(0); }));
        shiftGaps.push_back(gapOf([&] { emit g_signalProxy->signal_NoticeMarginTimeAdjustment(100, 100, 0); }));
    }
    std::printf("With the media open, a 100,000-line SubRip file (UTF-8, every line overlapping the next):\n");
    printGaps("open", openGaps);
    printGaps("resolve overlaps", overlapGaps);
    printGaps("shift all boundaries", shiftGaps);
    replaceLines({});

    // 5. The prepared WAV's peaks against cat, in a process of their own for
    // a clean resident size.
    timedRun(QStringLiteral("cat"), {wav});
    long before = 0, peak = 0;
    const PairedTimes peaks = runPairs(
        kPairs,
        [&] {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--peaks", wav});
            child.waitForFinished(-1);
            const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
            if (fields.size() != 3)
                return 1e300;
            before = fields[1].toLong();
            peak = qMax(peak, fields[2].toLong() - before);
            return fields[0].toDouble();
        },
        [&] { return timedRun(QStringLiteral("sh"), {"-c", "cat \"$0\" > /dev/null", wav}); });
    std::printf("Waveform of the prepared WAV (%.0f MB): load + peaks against cat: ", QFileInfo(wav).size() / 1e6);
    printSpread(peaks.timeRatio(), "x");
    std::printf(" (target <= 1.5x); %.1f ms against %.1f ms (medians)\n", spreadOf(peaks.project).median,
                spreadOf(peaks.anchor).median);
    std::printf("  resident growth %.1f MB at most (target < 40 MB)\n", peak / 1024.0);
    return 0;
}
