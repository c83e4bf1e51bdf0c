// A 2-hour media file and long subtitle files in the editor, measured as a
// user feels them: the longest time a key press waits before the window takes
// it (inputprobe.h: presses sent through the X server every 20 ms from a
// thread of its own) while
// - the media is opened with 0, 10,000 and 100,000 lines in the list;
// - a realistic SubRip file of 100,000 and of 1,000,000 subtitles (Chinese,
//   emoji, every line overlapping the next) is opened, in a fresh process as
//   a user's first open and again in a warm one with the media open, and
//   then its overlaps resolved, all its boundaries shifted and it exported;
// - a project of the same lines is opened through 打开 on the start page, in
//   a fresh process, its media loaded after;
// with the resident growth of a fresh process after the open. Beside them
// the time until the waveform is drawn against one direct ffmpeg conversion,
// and the waveform's load + peaks of the prepared WAV against cat, with the
// resident memory it takes. Ratios are medians of paired runs (pairedruns.h).
//
//   bench_longmedia [--seconds S] [--lines N,N...] [--runs R]
//
// Needs a display (xcb; Xvfb will do). The media (a tone with pink noise,
// AAC) is made once and kept in <temp>/quvexa-bench-media, since encoding two
// hours takes minutes.
#include "appstate.h"
#include "audiowavewidget.h"
#include "cotentwidget.h"
#include "documentfile.h"
#include "graphicwidget.h"
#include "inputprobe.h"
#include "localcodec.h"
#include "maincontentwidget.h"
#include "maintitlewidget.h"
#include "mainwidget.h"
#include "pairedruns.h"
#include "platformpaths.h"
#include "preparedwav.h"
#include "projectcontentwidget.h"
#include "realisticsubrip.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "subtitledocument.h"
#include "srtlistwidget.h"
#include "srtsavewidget.h"
#include "timedrun.h"
#include "userdialogs.h"
#include "wavepeaks.h"
#include "xmloperate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Below this an input event counts as answered at once.
constexpr double kInputTargetMs = 100;
constexpr double kResidentTargetMb = 160;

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

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds; false after timeoutMs.
bool runUntil(const std::function<bool()> &done, int timeoutMs = 600000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        settle(5);
    }
    return true;
}

// Counts the hub's announcements that the whole list was replaced.
class ReplacedCounter
{
public:
    ReplacedCounter()
    {
        m_connection = QObject::connect(g_signalProxy, &SignalProxy::signal_srtListReplaced, [this] { ++m_count; });
    }
    ~ReplacedCounter() { QObject::disconnect(m_connection); }
    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

int entryCount()
{
    QMutexLocker lock(&g_srtEntriesMutex);
    return g_srtEntries.size();
}

// The rows of the editor's table once it takes edits again: a long list
// comes in over several turns and has its overlaps found after the last.
int tableRows()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (const auto *list = top->findChild<SrtListWidget *>()) {
            const auto *table = list->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
            return table->isEnabled() ? table->rowCount() : -1;
        }
    }
    return -1;
}

// Starts action from the event loop and waits until done() holds and what
// it queued has run (300 ms more); returns the longest input wait, or -1
// when it did not finish. doneMs receives the time until done() held.
double inputWaitOf(InputProbe &probe, const std::function<void()> &action, const std::function<bool()> &done,
                   double *doneMs = nullptr)
{
    probe.start();
    settle(40);
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, action);
    const bool finished = runUntil(done);
    if (doneMs)
        *doneMs = clock.nsecsElapsed() / 1e6;
    settle(300);
    const double wait = probe.stop();
    return finished ? wait : -1;
}

// Opening a SubRip file as 打开字幕文件 does, until its lines are in.
double openWait(InputProbe &probe, const QString &srt, int count, double *inMs = nullptr)
{
    ReplacedCounter replaced;
    return inputWaitOf(
        probe, [&] { emit g_signalProxy->signal_SelectTxtfile(srt); },
        [&] { return replaced.count() > 0 && entryCount() == count && tableRows() == count; }, inMs);
}

double replacedWait(InputProbe &probe, const std::function<void()> &action)
{
    ReplacedCounter replaced;
    return inputWaitOf(probe, action, [&] { return replaced.count() > 0; });
}

// Answers the export's file dialog with a fixed path and every question
// (the encoding that cannot hold an emoji) with OK.
class ExportDialogs : public UserDialogs
{
public:
    explicit ExportDialogs(const QString &path)
        : m_path(path)
    {
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return m_path; }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
    QColor chooseColor(QWidget *, const QColor &, const QString &) override { return {}; }
    Reply ask(QWidget *, const Question &) override { return Reply::Ok; }

private:
    QString m_path;
};

// Answers the open dialog with a fixed project and every question with OK.
class ProjectDialogs : public ExportDialogs
{
public:
    explicit ProjectDialogs(const QString &path)
        : ExportDialogs(path)
        , m_project(path)
    {
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return m_project; }

private:
    QString m_project;
};

// 导出字幕, then 保存 in its window, until the file is written.
double exportWait(InputProbe &probe, MainWidget &page, const QString &path)
{
    QFile::remove(path);
    ExportDialogs dialogs(path);
    setUserDialogs(&dialogs);
    page.titleWidget()->slot_clickExportsrtButton();
    SrtSaveWidget *window = nullptr;
    runUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *save = qobject_cast<SrtSaveWidget *>(top))
                window = save->isVisible() ? save : window;
        return window != nullptr;
    }, 5000);
    auto *save = window ? window->findChild<QPushButton *>(QStringLiteral("pushButton_Save")) : nullptr;
    double wait = -1;
    if (save)
        wait = inputWaitOf(probe, [save] { save->click(); }, [&] { return QFileInfo(path).size() > 0; });
    setUserDialogs(nullptr);
    return wait;
}

struct EditorOpen
{
    double longestWaitMs = 0;
    double waveformMs = 0;
    QString wav;
};

// Opens the media as the player panel does and waits until the waveform is
// painted, probing input on the way.
EditorOpen openInEditor(MainWidget &page, InputProbe &probe, const QString &media)
{
    EditorOpen result;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(g_signalProxy, &SignalProxy::signal_loadwavefileFinished, &loop, &QEventLoop::quit);
    probe.start();
    settle(40);
    clock.start();
    emit g_signalProxy->signal_SelectMediafile(media);
    loop.exec();
    page.contentWidget()->audioWaveWidget()->view()->viewport()->repaint();
    result.waveformMs = clock.nsecsElapsed() / 1e6;
    // What the load queued (the table, a paint) belongs to the open too.
    settle(200);
    result.longestWaitMs = probe.stop();
    result.wav = g_wavPath;
    emit g_signalProxy->signal_stopVideo();
    return result;
}

// Lines spread evenly over the media.
SrtEntryList evenLines(int count, double seconds)
{
    SrtEntryList lines;
    lines.reserve(count);
    const double step = seconds / qMax(1, count);
    for (int i = 0; i < count; ++i) {
        SrtEntry entry;
        entry.start = secondsToTime(i * step);
        entry.end = secondsToTime(i * step + step * 0.8);
        entry.text = toLocalText(QStringLiteral("第%1句字幕 subtitle line").arg(i + 1));
        lines.append(entry);
    }
    return lines;
}

void replaceLines(const SrtEntryList &lines)
{
    DocumentContent content;
    content.lines = lines;
    subtitleDocument().replace(std::move(content), SubtitleDocument::Saved::Yes);
    QApplication::processEvents();
}

double msOf(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.nsecsElapsed() / 1e6;
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

void printWaits(const char *what, const std::vector<double> &waits)
{
    const Spread s = spreadOf(waits);
    std::printf("  %s: longest input wait ", what);
    printSpread(s, " ms", "runs");
    std::printf(" (target < %.0f ms: %s)\n", kInputTargetMs, verdict(s.count > 0 && s.low >= 0 && s.high < kInputTargetMs));
}

void initWorkFolder()
{
    g_tempWavFolder = privateTempFolderPath(QStringLiteral("Quvexa"));
}

// Child mode: a fresh program's first open of a SubRip file of count lines;
// prints the longest input wait, the time until the lines are in (ms) and
// the resident size before and after (kB).
int firstOpen(const QString &srt, int count)
{
    MainWidget page;
    page.show();
    settle(500);
    InputProbe probe(&page);
    const long before = statusKb("VmRSS");
    double inMs = 0;
    const double wait = openWait(probe, srt, count, &inMs);
    std::printf("%.3f %.1f %ld %ld\n", wait, inMs, before, statusKb("VmRSS"));
    // The file's converted copy goes with the lines.
    replaceLines({});
    QThreadPool::globalInstance()->waitForDone();
    return wait < 0 ? 1 : 0;
}

// Child mode: a fresh program's open of a project of count lines through
// 打开 on the start page, its media loaded after; prints the longest input
// wait and the time until the lines are in (ms).
int firstProjectOpen(const QString &project, int count)
{
    CotentWidget window;
    window.show();
    settle(500);
    InputProbe probe(&window);
    ProjectDialogs dialogs(project);
    setUserDialogs(&dialogs);
    auto *panel = window.findChild<ProjectContentWidget *>();
    ReplacedCounter replaced;
    double inMs = 0;
    const double wait = inputWaitOf(
        probe, [panel] { panel->slot_clickOpenButton(); },
        [&] { return replaced.count() > 0 && entryCount() == count && tableRows() == count; }, &inMs);
    std::printf("%.3f %.1f\n", wait, inMs);
    setUserDialogs(nullptr);
    emit g_signalProxy->signal_stopVideo();
    replaceLines({});
    QThreadPool::globalInstance()->waitForDone();
    return wait < 0 ? 1 : 0;
}

// The lines of srt as a project of media, as 保存工程 writes it.
bool writeProject(const QString &project, const QString &srt, const QString &media, int seconds)
{
    _ProjectSetting setting;
    setting.MultimediaFile = media;
    setting.WavFilePath = preparedWavPath(waveWorkFolder(), media);
    setting.TotalTime = seconds;
    setting.TimeScaleValue = 1;
    setting.PlaySpeed = 1;
    setting.Volume = 50;
    return XmlOperate().WriteProjectSetting(project, setting, readTextFile(srt).entries);
}

struct FreshOpens
{
    std::vector<double> waits, openMs, growthMb;
};

// mode is --first-open (fields: wait, ms, resident before and after) or
// --project-open (wait, ms).
FreshOpens freshOpens(const char *mode, const QString &file, int count, int runs)
{
    FreshOpens result;
    const int expectedFields = qstrcmp(mode, "--first-open") == 0 ? 4 : 2;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), file, QString::number(count)});
        child.waitForFinished(-1);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != expectedFields || child.exitCode() != 0) {
            std::printf("  a fresh open failed\n");
            result.waits.push_back(-1);
            continue;
        }
        result.waits.push_back(fields[0].toDouble());
        result.openMs.push_back(fields[1].toDouble());
        if (expectedFields == 4)
            result.growthMb.push_back((fields[3].toLong() - fields[2].toLong()) / 1024.0);
    }
    return result;
}

QVector<int> parseSizes(const QString &text)
{
    QVector<int> sizes;
    for (const QString &part : text.split(QLatin1Char(',')))
        if (part.toInt() > 0)
            sizes.append(part.toInt());
    return sizes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--peaks") == 0)
        return peaksOnly(QString::fromLocal8Bit(argv[2]));
    int seconds = 7200;
    int runs = kPairs;
    QVector<int> sizes{100000, 1000000};
    QString firstOpenFile, projectOpenFile;
    int firstOpenCount = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
        else if (qstrcmp(argv[i], "--lines") == 0)
            sizes = parseSizes(QString::fromLatin1(argv[i + 1]));
        else if (qstrcmp(argv[i], "--runs") == 0)
            runs = qMax(kPairs, std::atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--first-open") == 0 && i + 2 < argc) {
            firstOpenFile = QString::fromLocal8Bit(argv[i + 1]);
            firstOpenCount = std::atoi(argv[i + 2]);
            ++i;
        } else if (qstrcmp(argv[i], "--project-open") == 0 && i + 2 < argc) {
            projectOpenFile = QString::fromLocal8Bit(argv[i + 1]);
            firstOpenCount = std::atoi(argv[i + 2]);
            ++i;
        }
    }
    QApplication app(argc, argv);
    if (!InputProbe::available()) {
        std::printf("bench_longmedia sends key presses through X: run it on a display (Xvfb will do)\n");
        return 1;
    }
    initWorkFolder();
    if (!ensurePrivateFolder(g_tempWavFolder))
        return 1;
    if (!firstOpenFile.isEmpty())
        return firstOpen(firstOpenFile, firstOpenCount);
    if (!projectOpenFile.isEmpty())
        return firstProjectOpen(projectOpenFile, firstOpenCount);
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
    settle(300);
    InputProbe probe(&page);
    std::printf("First open of a 2 s media in the process: longest input wait %.1f ms\n",
                openInEditor(page, probe, shortMedia).longestWaitMs);

    // 1. Opening the media (its waveform prepared anew each time) against
    // one direct conversion, both from the page cache.
    timedRun(QStringLiteral("cat"), {media});
    std::vector<double> freshWaits;
    QString wav;
    const PairedTimes toWaveform = runPairs(
        runs,
        [&] {
            QFile::remove(prepared);
            const EditorOpen open = openInEditor(page, probe, media);
            freshWaits.push_back(open.longestWaitMs);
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
    printWaits("no lines", freshWaits);
    const Spread waveRatio = toWaveform.timeRatio();
    std::printf("  time to the waveform against one direct ffmpeg: ");
    printSpread(waveRatio, "x");
    std::printf(" (target <= 1.5x: %s); editor %.0f ms, ffmpeg %.0f ms (medians)\n", verdict(waveRatio.median <= 1.5),
                spreadOf(toWaveform.project).median, spreadOf(toWaveform.anchor).median);

    // 2. The same open with lines in the list (the waveform already
    // prepared: the GUI thread's share is the same).
    std::printf("Editor open of %d s media with lines in the list (waveform prepared before):\n", seconds);
    for (int count : {0, 10000, 100000}) {
        replaceLines(evenLines(count, seconds));
        std::vector<double> waits;
        for (int run = 0; run < runs; ++run)
            waits.push_back(openInEditor(page, probe, media).longestWaitMs);
        printWaits(qPrintable(QStringLiteral("%1 lines").arg(count)), waits);
    }

    // 3. The blocks' rebuild alone grows with the lines, not their square;
    // the table's rebuild, which the subtitle roads below also run, beside it.
    AudioWaveWidget *wave = page.contentWidget()->audioWaveWidget();
    SrtListWidget *table = page.contentWidget()->srtListWidget();
    for (int count : {10000, 100000}) {
        replaceLines(evenLines(count, seconds));
        std::vector<double> blocks, rows;
        for (int run = 0; run < runs; ++run) {
            blocks.push_back(msOf([&] { wave->slot_updateTimeBlock(); }));
            rows.push_back(msOf([&] { table->showReplacedList(); }));
        }
        std::printf("%d lines: time blocks rebuilt in ", count);
        printSpread(spreadOf(blocks), " ms", "runs");
        std::printf("; the table in ");
        printSpread(spreadOf(rows), " ms", "runs");
        std::printf("\n");
    }
    replaceLines({});

    // 4. Long SubRip files: a fresh program's first open, then, in this
    // process with the media open, open, resolve the overlaps, shift all
    // boundaries and export, each run on the file as it was.
    QTemporaryDir work;
    std::vector<double> growthAtLargest;
    for (int count : sizes) {
        const QString srt = work.filePath(QStringLiteral("long-%1.srt").arg(count));
        if (!realistic::writeSubRip(srt, count, true))
            return 1;
        timedRun(QStringLiteral("cat"), {srt});
        std::printf("A realistic SubRip file of %d subtitles (%.0f MB UTF-8, Chinese with emoji, every line "
                    "overlapping the next):\n",
                    count, QFileInfo(srt).size() / 1e6);
        const FreshOpens fresh = freshOpens("--first-open", srt, count, runs);
        printWaits("first open in a fresh process", fresh.waits);
        std::printf("    lines in after ");
        printSpread(spreadOf(fresh.openMs), " ms", "runs");
        const Spread growth = spreadOf(fresh.growthMb);
        std::printf("; resident growth ");
        printSpread(growth, " MB", "runs");
        if (count >= 1000000)
            std::printf(" (target <= %.0f MB: %s)", kResidentTargetMb, verdict(growth.count > 0 && growth.median <= kResidentTargetMb));
        std::printf("\n");

        const QString exported = work.filePath(QStringLiteral("exported-%1.srt").arg(count));
        std::vector<double> openWaits, overlapWaits, shiftWaits, exportWaits;
        for (int run = 0; run < runs; ++run) {
            openWaits.push_back(openWait(probe, srt, count));
            overlapWaits.push_back(
                replacedWait(probe, [] { emit g_signalProxy->signal_NoticeProcessOverlay(0); }));
            shiftWaits.push_back(
                replacedWait(probe, [] { emit g_signalProxy->signal_NoticeMarginTimeAdjustment(100, 100, 0); }));
            exportWaits.push_back(exportWait(probe, page, exported));
        }
        printWaits("open again, media open", openWaits);
        printWaits("resolve overlaps", overlapWaits);
        printWaits("shift all boundaries", shiftWaits);
        printWaits("export (SubRip, UTF-8)", exportWaits);
        replaceLines({});
        QFile::remove(exported);

        const QString project = work.filePath(QStringLiteral("long-%1.qvpro").arg(count));
        if (!writeProject(project, srt, media, seconds))
            return 1;
        const FreshOpens projectOpens = freshOpens("--project-open", project, count, runs);
        printWaits("project of these lines opened with its media, fresh process", projectOpens.waits);
        std::printf("    lines in after ");
        printSpread(spreadOf(projectOpens.openMs), " ms", "runs");
        std::printf("\n");
        QFile::remove(project);
    }

    // 5. The prepared WAV's peaks against cat, in a process of their own for
    // a clean resident size.
    timedRun(QStringLiteral("cat"), {wav});
    long before = 0, peak = 0;
    const PairedTimes peaks = runPairs(
        runs,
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
        [&] { return timedRun(QStringLiteral("cat"), {wav}); });
    const Spread peaksRatio = peaks.timeRatio();
    std::printf("Waveform of the prepared WAV (%.0f MB): load + peaks against cat: ", QFileInfo(wav).size() / 1e6);
    printSpread(peaksRatio, "x");
    std::printf(" (target <= 1.5x: %s); %.1f ms against %.1f ms (medians)\n", verdict(peaksRatio.median <= 1.5),
                spreadOf(peaks.project).median, spreadOf(peaks.anchor).median);
    std::printf("  resident growth %.1f MB at most (target < 40 MB: %s)\n", peak / 1024.0, verdict(peak / 1024.0 < 40));
    return 0;
}
