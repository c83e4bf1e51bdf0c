/*
 * Runs the conversion page, the runner behind it and the task queue against real ffmpeg, using
 * short clips the tests make themselves. A job goes from the page's fields into an argument list,
 * becomes a row in the queue, and is run by the one shared CvtVideoWrapper, which reports back
 * through g_signalProxy and the row's status text. Tests enter this path at the page's buttons, at
 * the argument builder or at the runner. The runner, the queue and the global lists outlive each
 * test, so init empties the lists and cleanup waits for the runner to be idle.
 */
#include "appstate.h"
#include "batchautoalignwidget.h"
#include "batchqueue.h"
#include "convertarguments.h"
#include "convertvideowidget.h"
#include "cvtvideowrapper.h"
#include "fakedialogs.h"
#include "guitestsupport.h"
#include "platformpaths.h"
#include "presetwidget.h"
#include "settings.h"
#include "signalproxy.h"
#include "testbytes.h"
#include "testenv.h"
#include "testmedia.h"
#include "usersession.h"
#include "videoprobe.h"
#include "xmloperate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>

namespace {

// Blocks until ffmpeg ends and returns true only for a normal exit with code 0 within 60 seconds.
// The -y overwrites a file left by an earlier data row, so callers can reuse a path.
bool runFfmpeg(const QStringList &args)
{
    QProcess process;
    // ffmpeg reads key commands from its standard input; the null device keeps it from waiting on
    // or eating the terminal's input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffmpegProgram(), QStringList{"-v", "error", "-y"} + args);
    // The exit status is checked before the code, because the exit code means nothing after a
    // crash.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// One second of 25 fps test picture with a tone.
bool makeClip(const QString &path)
{
    // One second at 25 fps gives the 25 frames and about 1000 ms that probe and burnsSubtitleIn
    // compare against.
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                      "sine=f=440:d=1", "-shortest", "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
}

// Two seconds of black picture with a tone: burnt-in text is all that is bright.
bool makeBlackClip(const QString &path)
{
    // Two seconds long, so that a frame exists at the one second mark where brightPixelsBelow
    // looks, and so that kSubtitleText covers the whole clip.
    return runFfmpeg({"-f", "lavfi", "-i", "color=c=black:size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                      "sine=f=440:d=2", "-shortest", "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
}

// Bright pixels in the lower half of the video's frame at one second.
int brightPixelsBelow(const QString &video)
{
    // Has ffmpeg write one cropped frame to its standard output as raw grey bytes, one per pixel.
    // The crop keeps the full width and the lower half: a 320x240 picture gives 320x120 from row
    // 120 down, or 38400 bytes. A failure or an empty frame gives -1, which is neither above 50
    // nor equal to 0, so both forms of the caller's check reject it.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // With -ss ahead of -i the seek applies to the input, so the first frame that comes out is the
    // one at one second.
    process.start(ffmpegProgram(), {"-v", "error", "-ss", "1", "-i", video, "-frames:v", "1", "-vf",
                                    "crop=iw:ih/2:0:ih/2", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    const QByteArray pixels = process.readAllStandardOutput();
    if (pixels.isEmpty())
        return -1;
    // Plain char may be signed: a pixel of 200 would then read as -56 and not count as bright,
    // hence the cast to uchar.
    return int(std::count_if(pixels.cbegin(), pixels.cend(), [](char c) { return uchar(c) > 128; }));
}

// The Chinese letters have different bytes in UTF-8 and GBK while ABC has the same in both, so
// this text shows whether the encoding was handled. The line ends are CR LF, and the entry lasts
// from zero to two seconds.
const QString kSubtitleText = QStringLiteral("1\r\n00:00:00,000 --> 00:00:02,000\r\n中文字幕 ABC\r\n\r\n");

// A conversion row as the task page adds it: waiting for the runner.
int conversionRow(const QString &id, const QString &source, const QStringList &args)
{
    // The output path is the last argument, as buildConvertArguments places it. An empty list is
    // allowed: value() with index -1 returns an empty string instead of failing. The subtitle path
    // stays empty, and the return value is what the queue's pause() takes.
    return batchQueue().addConversion(id, source, QString(), args.value(args.size() - 1), args);
}

// Files ffmpeg left under a partial name in the folder.
QStringList partialFiles(const QString &folder)
{
    // Hidden files are listed too, so a partial name that begins with a dot would also be found.
    return QDir(folder).entryList({QStringLiteral("*.partial-*")}, QDir::Files | QDir::Hidden);
}

// Limits the size of every file this process and its children write.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limit is read first, since the destructor puts it back and the hard limit is
        // carried over from it.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends a process that writes past the limit. Ignored, the write fails
        // with an error instead, which ffmpeg can report. This comes before the limit is lowered,
        // so that no write can meet the limit with the default handler in place.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. An unprivileged process can raise it again up to the
        // hard limit, which is what the destructor relies on.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: the limit goes up before the signal gets its old handler back.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Qt Test runs the private slots as tests. A slot with a partner ending in _data runs once for
// each row the partner adds, with init before and cleanup after every such run. The two files made
// in initTestCase are shared by the tests and used as input only.
class TestConvert final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void probe_data();
    void probe();
    void burnsSubtitleIn();
    void burntTextShows_data();
    void burntTextShows();
    void unreadableSubtitleFailsRow_data();
    void unreadableSubtitleFailsRow();
    void subtitleFfmpegCannotReadFailsRow();
    void progressRisesToTheEnd_data();
    void progressRisesToTheEnd();
    void failedRunRefreshesTasks();
    void waitingRowStartsAfterTheFirst();
    void unstartableFfmpegFails();
    void stopMarksOrRemovesTheRow_data();
    void stopMarksOrRemovesTheRow();
    void stoppedHalfWayLeavesNoFile_data();
    void stoppedHalfWayLeavesNoFile();
    void brokenResultIsNotKept_data();
    void brokenResultIsNotKept();
    void pageInitialState();
    void subtitleFieldKeepsItsPlace();
    void presets();
    void startGate_data();
    void startGate();
    void handOver_data();
    void handOver();
    void duplicateSourceRefused();
    void loadCurrentProject_data();
    void loadCurrentProject();
    void chooseFiles();
    void pickColours();
    void presetRow_data();
    void presetRow();

private:
    void waitIdle();
    // One second of video with sound, used as the source by most of the tests; the blank in its
    // name checks that paths go through as whole arguments.
    QString m_clip;
    // Path of a one-entry subtitle file whose name is made of characters that are special in an
    // ffmpeg filter string.
    QString m_srt;
};

// A failed check here makes Qt Test skip the tests that follow, as they have no clip to work on.
void TestConvert::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    m_clip = QDir::temp().filePath(QStringLiteral("clip 1.mp4"));
    // In a filter string a comma separates filters and a quote starts quoted text, so this name
    // works only if the path is escaped when the arguments are built.
    m_srt = QDir::temp().filePath(QStringLiteral("sub, 'a'.srt"));
    QVERIFY(makeClip(m_clip));
    // The entry ends at 0.8 seconds, inside the one second clip.
    QVERIFY(writeFileBytes(m_srt, "1\n00:00:00,000 --> 00:00:00,800\nhello\n\n"));
}

// Runs before every data row. The lists are emptied so that a test can count rows from index 0.
void TestConvert::init()
{
    batchQueue().clear();
    g_videoTasks.clear();
    // startGate has a row that logs the user out; without a login the start button asks for one
    // instead of adding a job.
    UserSession::instance().setLogin(true);
    // Drops any value that came from the surroundings or was left by an earlier test.
    qunsetenv("QUVEXA_FFMPEG");
}

// Runs after a failed test as well. A conversion still going would otherwise report into the next
// test's rows and make its start() be refused.
void TestConvert::cleanup()
{
    waitIdle();
}

// The QTRY macro keeps the event loop turning, which the runner needs to hear from its process. On
// a timeout the macro records the failure and returns from this method only, so the caller's next
// lines still run.
void TestConvert::waitIdle()
{
    QTRY_VERIFY_WITH_TIMEOUT(!CvtVideoWrapper::instance()->isRunning(), 60000);
}

// Readable and having video are separate answers: a sound file is readable with no video and 0
// frames, while a missing or foreign file gives false, false and 0.
void TestConvert::probe_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("hasVideo");
    QTest::addColumn<int>("frames");
    QTest::addRow("1 s at 25 fps") << "clip" << true << true << 25;
    QTest::addRow("audio only") << "audio" << true << false << 0;
    QTest::addRow("missing file") << "missing" << false << false << 0;
    QTest::addRow("not media") << "text" << false << false << 0;
}

void TestConvert::probe()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    QFETCH(bool, hasVideo);
    QFETCH(int, frames);
    QString path = m_clip;
    if (kind == QLatin1String("audio")) {
        path = QDir::temp().filePath(QStringLiteral("tone.wav"));
        // Half a second of tone and no picture stream.
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "sine=d=0.5", path}));
    } else if (kind == QLatin1String("missing")) {
        path = QDir::temp().filePath(QStringLiteral("none.mp4"));
    } else if (kind == QLatin1String("text")) {
        path = QDir::temp().filePath(QStringLiteral("text.mp4"));
        // The name ends in .mp4 but the content is 4000 letters, so the probe must judge by
        // content and not by suffix.
        QVERIFY(writeFileBytes(path, QByteArray(4000, 'x')));
    }
    const VideoProbe probe = probeVideo(path);
    QCOMPARE(probe.readable, readable);
    QCOMPARE(probe.hasVideo, hasVideo);
    QCOMPARE(probe.frames, frames);
}

// Drives the argument builder and the runner without the page: add the row, start it, try a second
// start while the first is busy, then check the reports, the row and the finished file.
void TestConvert::burnsSubtitleIn()
{
    ConvertOptions options;
    options.source = m_clip;
    options.subtitle = m_srt;
    // The colon, blank and quotes must reach the file system unchanged; the probe at the end opens
    // this very path.
    options.output = QDir::temp().filePath(QStringLiteral("out: 'burnt'.mp4"));
    // The uneven blanks are the form in which the page's size list writes its entries, as in "720
    // X 576", so the builder has to cope with them.
    options.videoSize = QStringLiteral("640   X 360");
    const QStringList args = buildConvertArguments(options);
    conversionRow(QStringLiteral("job1"), m_clip, args);
    QSignalSpy progress(g_signalProxy, SIGNAL(signal_noticeVideoConvertProgress(QString, int)));
    QSignalSpy refresh(g_signalProxy, SIGNAL(signal_noticefreshTasklist()));
    CvtVideoWrapper *runner = CvtVideoWrapper::instance();
    // The checks up to waitIdle run before the event loop turns again, so they see what start()
    // itself sets: the running state, the row's status, the frame total and the duration.
    QVERIFY(runner->start(m_clip, args, QStringLiteral("job1")));
    QVERIFY(runner->isRunning());
    QCOMPARE(g_batchTasks[0].statusText, QStringLiteral("转换中..."));
    QCOMPARE(runner->frameTotal(), 25);
    // Anything from 950 to 1050 ms will do, because sound and picture need not end at exactly the
    // same moment in the container.
    QVERIFY(qAbs(runner->durationMs() - 1000) <= 50);
    // While busy, start() returns false and leaves the current job alone, which the task id on the
    // next line confirms.
    QVERIFY(!runner->start(m_clip, args, QStringLiteral("other")));
    QCOMPARE(runner->taskId(), QStringLiteral("job1"));
    waitIdle();
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toString(), QStringLiteral("job1"));
    QCOMPARE(progress.last().at(1).toInt(), 100);
    for (const QList<QVariant> &report : qAsConst(progress))
        QVERIFY(report.at(1).toInt() >= 0 && report.at(1).toInt() <= 100);
    // A run that succeeds is told through progress reports alone. The refresh signal belongs to
    // failures and stops, as failedRunRefreshesTasks and stopMarksOrRemovesTheRow check.
    QCOMPARE(refresh.count(), 0);
    QCOMPARE(g_batchTasks[0].statusText, QStringLiteral("转码完成"));
    QCOMPARE(g_batchTasks[0].percent, 100);
    // A finished row stays taken and is no longer queued; a failed one has neither flag.
    QVERIFY(g_batchTasks[0].taken && !g_batchTasks[0].queued);
    const VideoProbe out = probeVideo(options.output);
    QVERIFY(out.hasVideo);
    QCOMPARE(out.frames, 25);
    // The result now has its final name, and nothing is left under the partial one.
    QCOMPARE(partialFiles(QDir::tempPath()), QStringList());
}

// The first two rows hold the same text in different bytes and must both end up visible. The third
// chooses a good file but clears it, so the picture must stay black.
void TestConvert::burntTextShows_data()
{
    QTest::addColumn<QByteArray>("subtitle");  // the file's bytes
    QTest::addColumn<bool>("cleared");         // chosen, then cleared on the page
    QTest::addColumn<bool>("text");
    QTest::addRow("UTF-8") << kSubtitleText.toUtf8() << false << true;
    QTest::addRow("GBK, as the export writes it") << gbk(kSubtitleText) << false << true;
    QTest::addRow("chosen, then cleared") << kSubtitleText.toUtf8() << true << false;
}

// The user's road: the three files through their dialogs, start, the task
// page's row; then a frame of the result.
void TestConvert::burntTextShows()
{
    QFETCH(QByteArray, subtitle);
    QFETCH(bool, cleared);
    QFETCH(bool, text);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("black.mp4"));
    const QString srt = dir.filePath(QStringLiteral("字幕.srt"));
    const QString output = dir.filePath(QStringLiteral("burnt.mp4"));
    QVERIFY(makeBlackClip(source));
    QVERIFY(writeFileBytes(srt, subtitle));
    // The table has to exist and be connected before the start button is clicked, because its slot
    // turns the page's signal into the queue row.
    BatchAutoalignWidget tasks;
    QMetaObject::Connection toTasks =
        connect(g_signalProxy, &SignalProxy::signal_addVideoTask, &tasks, &BatchAutoalignWidget::slot_addVideoTask);
    ConvertVideoWidget page;
    // isVisible() is false for every child of a window that was not shown, so the checks on the
    // clear button need this.
    page.show();
    // The answers are handed out in this order, one for each dialog opened, so the clicks below
    // must go source, subtitle, destination.
    FakeDialogs dialogs({source, srt, output});
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_Source"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_Selectsrt"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_Srt")->text(), srt);
    auto *clear = child<QToolButton>(&page, "toolButton_Clearsrt");
    QVERIFY(clear->isVisible());
    if (cleared) {
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(&page, "lineEdit_Srt")->text(), QString());
        QVERIFY(!clear->isVisible());
    }
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_Destination"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_Start"), Qt::LeftButton);
    // The row was added during the click, as signal and slot ran in the same thread, so the
    // connection has done its work.
    disconnect(toTasks);
    QCOMPARE(g_batchTasks.size(), 1);
    // Clearing must reach the job itself and not just the text field.
    QCOMPARE(g_batchTasks[0].scriptPath, cleared ? QString() : srt);
    waitIdle();
    QCOMPARE(g_batchTasks[0].statusText, QStringLiteral("转码完成"));
    const int bright = brightPixelsBelow(output);
    // With text, more than 50 of the 38400 pixels must be bright; without, exactly none. The count
    // is printed when the check fails.
    QVERIFY2(text ? bright > 50 : bright == 0, qPrintable(QString::number(bright)));
}

void TestConvert::unreadableSubtitleFailsRow_data()
{
    QTest::addColumn<QByteArray>("subtitle");  // the file's bytes; empty: no file
    QTest::addColumn<QString>("status");
    // Bytes ffmpeg takes for a transport stream: it used to hang on them.
    QTest::addRow("binary") << QByteArray("\x47\x40\x11\x10\x00\x42\xF0\x25\xB0\x0D\xFF\x81\x20", 13)
                            << "操作失败：无法识别字幕文件的编码";
    QTest::addRow("no entries") << QByteArray("only a line of text\n") << "操作失败：字幕文件中没有可用的字幕";
    // The empty byte array means that no file is written, so the path chosen on the page leads
    // nowhere by the time the job runs.
    QTest::addRow("gone before its turn") << QByteArray() << "操作失败：无法读取字幕文件";
}

// Takes the page's road with a subtitle file that cannot be used. The row must fail with the right
// reason, the runner must not be left running and no output may appear.
void TestConvert::unreadableSubtitleFailsRow()
{
    QFETCH(QByteArray, subtitle);
    QFETCH(QString, status);
    QTemporaryDir dir;
    const QString srt = dir.filePath(QStringLiteral("bad.srt"));
    const QString output = dir.filePath(QStringLiteral("out.mp4"));
    if (!subtitle.isEmpty())
        QVERIFY(writeFileBytes(srt, subtitle));
    BatchAutoalignWidget tasks;
    QMetaObject::Connection toTasks =
        connect(g_signalProxy, &SignalProxy::signal_addVideoTask, &tasks, &BatchAutoalignWidget::slot_addVideoTask);
    ConvertVideoWidget page;
    FakeDialogs dialogs({m_clip, srt, output});
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_Source"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_Selectsrt"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_Destination"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_Start"), Qt::LeftButton);
    disconnect(toTasks);
    QCOMPARE(g_batchTasks.size(), 1);
    // Waits for a failure of any kind first and compares the reason afterwards, so a wrong reason
    // shows up at once with its text instead of as a 30 second timeout.
    QTRY_VERIFY_WITH_TIMEOUT(g_batchTasks[0].statusText.startsWith(QStringLiteral("操作失败")), 30000);
    QVERIFY2(g_batchTasks[0].statusText.startsWith(status), qPrintable(g_batchTasks[0].statusText));
    QVERIFY(!CvtVideoWrapper::instance()->isRunning());
    QVERIFY(!QFile::exists(output));
}

// A file that passes the check, handed to ffmpeg as UTF-8 when it is not.
void TestConvert::subtitleFfmpegCannotReadFailsRow()
{
    // Goes around the page and the task table: the arguments are built straight from the GBK file
    // and given to the runner, so it is ffmpeg that meets the foreign bytes.
    QTemporaryDir dir;
    const QString srt = dir.filePath(QStringLiteral("gbk.srt"));
    const QString output = dir.filePath(QStringLiteral("out.mp4"));
    QVERIFY(writeFileBytes(srt, gbk(kSubtitleText)));
    ConvertOptions options;
    options.source = m_clip;
    options.subtitle = srt;
    options.output = output;
    const QStringList args = buildConvertArguments(options);
    // Added directly and not through conversionRow, because this row needs its subtitle path
    // filled in.
    batchQueue().addConversion(QStringLiteral("gbk"), m_clip, srt, output, args);
    QVERIFY(CvtVideoWrapper::instance()->start(m_clip, args, QStringLiteral("gbk")));
    waitIdle();
    QVERIFY2(g_batchTasks[0].statusText.startsWith(QStringLiteral("操作失败：ffmpeg 无法读取字幕文件的文字")),
             qPrintable(g_batchTasks[0].statusText));
    // The status has the short reason in the user's language, while the failure field keeps
    // ffmpeg's own words.
    QVERIFY(g_batchTasks[0].failure.contains(QStringLiteral("Invalid UTF-8")));
    QVERIFY(!QFile::exists(output));
}

// Lowering the rate changes how many frames come out: four seconds at 25 fps are 100 frames, at 15
// fps only 60. A percentage counted against the source's frames would stop near 60, so these rows
// check that the total fits the output.
void TestConvert::progressRisesToTheEnd_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("frameRate");
    QTest::addRow("mp4") << "mp4" << "";
    // The container gives no frame count.
    QTest::addRow("mkv") << "mkv" << "";
    QTest::addRow("mp4, 25 fps to 15") << "mp4" << "15";
    QTest::addRow("mkv, 25 fps to 15") << "mkv" << "15";
}

void TestConvert::progressRisesToTheEnd()
{
    QFETCH(QString, container);
    QFETCH(QString, frameRate);
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("noise.mp4"));
    QVERIFY(makeNoiseVideo(made, 4));
    const QString source = dir.filePath(QStringLiteral("source.") + container);
    // Stream copy changes the container and leaves the encoded pictures as they are, so the mp4
    // and mkv rows convert the same material.
    if (source != made)
        QVERIFY(runFfmpeg({"-i", made, "-c", "copy", source}));
    ConvertOptions options;
    options.source = source;
    options.output = dir.filePath(QStringLiteral("out.mp4"));
    options.frameRate = frameRate;
    const QStringList args = buildConvertArguments(options);
    batchQueue().addConversion(QStringLiteral("rising"), source, QString(), options.output, args);
    QSignalSpy progress(g_signalProxy, SIGNAL(signal_noticeVideoConvertProgress(QString, int)));
    QVERIFY(CvtVideoWrapper::instance()->start(source, args, QStringLiteral("rising")));
    // Four seconds, give or take 100 ms, also for the container that names no frame count.
    QVERIFY(qAbs(CvtVideoWrapper::instance()->durationMs() - 4000) <= 100);
    waitIdle();
    QCOMPARE(g_batchTasks[0].statusText, QStringLiteral("转码完成"));
    // The numbers are for the checks, the texts for the message, so that a failure prints the
    // whole run of percentages.
    QList<int> percents;
    QStringList seen;
    for (const QList<QVariant> &report : qAsConst(progress)) {
        percents << report.at(1).toInt();
        seen << report.at(1).toString();
    }
    // The size is tested before last() is called, which must not happen on an empty list. It also
    // makes the index size() - 2 further down valid.
    QVERIFY2(percents.size() >= 3 && percents.last() == 100, qPrintable(seen.join(' ')));
    // Equal neighbours are allowed; only a step backwards fails.
    QVERIFY2(std::is_sorted(percents.cbegin(), percents.cend()), qPrintable(seen.join(' ')));
    // No jump from far below: the last report before the end is near it.
    QVERIFY2(percents.at(percents.size() - 2) >= 90, qPrintable(seen.join(' ')));
}

// The first row names a subtitle file that does not exist, so ffmpeg stops while setting up its
// filter. The second is a plain conversion to the same output path, so the file found at the end
// can only come from the second row.
void TestConvert::failedRunRefreshesTasks()
{
    const QString output = QDir::temp().filePath(QStringLiteral("fail.mp4"));
    const QStringList bad{"-y", "-i", m_clip, "-vf", "subtitles=/no/such/file.srt", output};
    conversionRow(QStringLiteral("bad"), m_clip, bad);
    conversionRow(QStringLiteral("waiting"), m_clip, {"-y", "-i", m_clip, output});
    QSignalSpy refresh(g_signalProxy, SIGNAL(signal_noticefreshTasklist()));
    QSignalSpy progress(g_signalProxy, SIGNAL(signal_noticeVideoConvertProgress(QString, int)));
    QVERIFY(CvtVideoWrapper::instance()->start(m_clip, bad, QStringLiteral("bad")));
    // A failure sends exactly one refresh, and by then the row already has its status and its
    // reason.
    QTRY_COMPARE_WITH_TIMEOUT(refresh.count(), 1, 60000);
    QVERIFY(g_batchTasks[0].statusText.startsWith(QStringLiteral("操作失败：")));
    // ffmpeg's own words say why.
    QVERIFY2(g_batchTasks[0].failure.contains(QStringLiteral("/no/such/file.srt")),
             qPrintable(g_batchTasks[0].failure));
    // With both flags off, the failed row is not waiting for another turn.
    QVERIFY(!g_batchTasks[0].taken && !g_batchTasks[0].queued);
    // Reports are told apart by task id, since the second row may have begun to report already.
    // The failed job must not have claimed 100.
    for (const QList<QVariant> &report : qAsConst(progress)) {
        if (report.at(0).toString() == QLatin1String("bad"))
            QVERIFY(report.at(1).toInt() < 100);
    }
    // The next waiting row runs all the same.
    QTRY_VERIFY_WITH_TIMEOUT(g_batchTasks[1].statusText == QStringLiteral("转码完成"), 60000);
    QVERIFY(QFile::exists(output));
}

// Only the first row is started by hand. The runner has to pick up the second by itself when the
// first one ends.
void TestConvert::waitingRowStartsAfterTheFirst()
{
    const QStringList first{"-y", "-i", m_clip, "-c:v", "libx264", QDir::temp().filePath("first.mp4")};
    const QStringList second{"-y", "-i", m_clip, "-c:v", "libx264", QDir::temp().filePath("second.mp4")};
    conversionRow(QStringLiteral("first"), m_clip, first);
    conversionRow(QStringLiteral("second"), m_clip, second);
    QSignalSpy progress(g_signalProxy, SIGNAL(signal_noticeVideoConvertProgress(QString, int)));
    QVERIFY(CvtVideoWrapper::instance()->start(m_clip, first, QStringLiteral("first")));
    // Waiting for the second row is enough: jobs run one at a time, so the first must have
    // finished before it.
    QTRY_VERIFY_WITH_TIMEOUT(g_batchTasks[1].statusText == QStringLiteral("转码完成"), 60000);
    QCOMPARE(g_batchTasks[0].statusText, QStringLiteral("转码完成"));
    // Collects the ids in the order in which they first reached 100. A job may report 100 more
    // than once, so an id already listed is skipped.
    QStringList finished;
    for (const QList<QVariant> &report : qAsConst(progress)) {
        if (report.at(1).toInt() == 100 && !finished.contains(report.at(0).toString()))
            finished << report.at(0).toString();
    }
    QCOMPARE(finished, (QStringList{"first", "second"}));
    QVERIFY(QFile::exists(QDir::temp().filePath("second.mp4")));
}

void TestConvert::unstartableFfmpegFails()
{
    // Points the runner at a program that does not exist, for as long as this object lives.
    ScopedFfmpeg ffmpeg(QDir::temp().filePath(QStringLiteral("no-ffmpeg-here")));
    conversionRow(QStringLiteral("nostart"), m_clip, {"-i", m_clip, "x.mp4"});
    QSignalSpy refresh(g_signalProxy, SIGNAL(signal_noticefreshTasklist()));
    // The return value is left unchecked; the refresh signal and the row's status are what tell of
    // the failure.
    CvtVideoWrapper::instance()->start(m_clip, {"-i", m_clip, "x.mp4"}, QStringLiteral("nostart"));
    QTRY_COMPARE(refresh.count(), 1);
    QVERIFY(!CvtVideoWrapper::instance()->isRunning());
    QVERIFY(g_batchTasks[0].statusText.startsWith(QStringLiteral("操作失败：无法启动 ffmpeg")));
}

void TestConvert::stopMarksOrRemovesTheRow_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addRow("keep") << false;
    QTest::addRow("remove") << true;
}

void TestConvert::stopMarksOrRemovesTheRow()
{
    QFETCH(bool, remove);
    // Reads the clip at real-time speed so it is still running when stopped.
    const QStringList slow{"-y", "-re", "-stream_loop", "-1", "-i", m_clip, "-f", "null", "-"};
    // The other row is paused, so it is not waiting and the runner does not take it up after the
    // stop. It also shows that a stop leaves other rows alone.
    batchQueue().pause({conversionRow(QStringLiteral("other"), QStringLiteral("/x.mp4"), {})});
    conversionRow(QStringLiteral("slow"), m_clip, slow);
    QSignalSpy refresh(g_signalProxy, SIGNAL(signal_noticefreshTasklist()));
    QVERIFY(CvtVideoWrapper::instance()->start(m_clip, slow, QStringLiteral("slow")));
    // The stop is complete when the call returns. The checks below run without waiting: one
    // refresh, nothing running, and the row marked or gone.
    CvtVideoWrapper::instance()->stop(remove);
    QCOMPARE(refresh.count(), 1);
    QVERIFY(!CvtVideoWrapper::instance()->isRunning());
    // With remove set only the paused row is left, so 1; without it both stay, so 2.
    QCOMPARE(g_batchTasks.size(), remove ? 1 : 2);
    if (!remove) {
        QCOMPARE(g_batchTasks[1].statusText, QStringLiteral("已停止..."));
        // Row numbers count from 1, so the row at index 1 has number 2.
        QCOMPARE(g_batchTasks[1].number, 2);
    }
}

void TestConvert::stoppedHalfWayLeavesNoFile_data()
{
    // Either the object name of the button to click on the task page, or "quit" for a direct call
    // of the runner's abandon().
    QTest::addColumn<QString>("road");
    QTest::addRow("pause") << "toolButton_Pause";
    QTest::addRow("delete") << "toolButton_Delete";
    QTest::addRow("quit") << "quit";
}

// Stops a conversion that is already writing, in each of three ways, and checks that neither the
// partial file nor the final one is left. The pause row then goes on to start the same job again.
void TestConvert::stoppedHalfWayLeavesNoFile()
{
    QFETCH(QString, road);
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("long talk.mp4"));
    // Real-time reading of an endless loop: running until stopped.
    const QStringList endless{"-y", "-re", "-stream_loop", "-1", "-i", m_clip, "-c:v", "libx264", output};
    BatchAutoalignWidget page;
    conversionRow(QStringLiteral("endless"), m_clip, endless);
    CvtVideoWrapper *runner = CvtVideoWrapper::instance();
    QVERIFY(runner->start(m_clip, endless, QStringLiteral("endless")));
    // Right after start() the status is 转换中..., so waiting for 转码中... makes sure ffmpeg is really
    // at work and its partial file is there to be cleaned up.
    QTRY_VERIFY_WITH_TIMEOUT(g_batchTasks[0].statusText == QStringLiteral("转码中..."), 20000);
    QCOMPARE(partialFiles(dir.path()).size(), 1);
    // The final name stays free until the conversion is complete.
    QVERIFY(!QFile::exists(output));

    auto *view = page.findChild<QTableView *>(QStringLiteral("tableView"));
    // The task page's buttons act on the selected row.
    view->selectRow(0);
    if (road == QLatin1String("quit"))
        runner->abandon();
    else
        child<QToolButton>(&page, road.toLatin1().constData())->click();
    // No wait here either: each of the three ways must end the process and remove its file before
    // returning.
    QVERIFY(!runner->isRunning());
    QVERIFY(!QFile::exists(output));
    QCOMPARE(partialFiles(dir.path()), QStringList());
    if (road == QLatin1String("toolButton_Delete"))
        QCOMPARE(g_batchTasks.size(), 0);
    if (road != QLatin1String("toolButton_Pause"))
        return;
    // A paused conversion starts again from the beginning.
    QCOMPARE(g_batchTasks[0].statusText, QStringLiteral("已停止..."));
    view->selectRow(0);
    child<QToolButton>(&page, "toolButton_Start")->click();
    QVERIFY(runner->isRunning());
    QCOMPARE(g_batchTasks[0].percent, 0);
    // The source loops without end, so unless it is stopped here the wait in cleanup would run
    // into its 60 second limit and fail.
    runner->stop(true);
    QCOMPARE(partialFiles(dir.path()), QStringList());
}

void TestConvert::brokenResultIsNotKept_data()
{
    QTest::addColumn<QString>("outputName");
    QTest::addColumn<int>("sizeLimit");  // bytes a file may have; 0: no limit
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("failingExit");  // ffmpeg writes a whole file, then ends with code 1
    // ffmpeg ends with code 0 here, its file without an index.
    QTest::addRow("disk full at the header") << "a.mp4" << 1024 << "操作失败：文件超出了允许的大小" << false;
    QTest::addRow("disk full at the index") << "a.mp4" << 4096 << "操作失败：文件超出了允许的大小" << false;
    // The test makes no folder of that name, so the output cannot be opened at all.
    QTest::addRow("no such folder") << "missing/a.mp4" << 0 << "操作失败：找不到文件或文件夹" << false;
    // The result cannot take the name: a folder has it.
    QTest::addRow("name held by a folder") << "folder.mp4" << 0 << "操作失败：同名的文件夹已存在" << false;
    // A file that reads as video is still not the user's when ffmpeg failed.
    QTest::addRow("whole file, failing exit code") << "a.mp4" << 0 << "操作失败：ffmpeg 异常退出" << true;
}

// Each row makes the conversion fail in another way and expects the same aftermath: one refresh,
// the exact reason as status, less than 100 percent, ffmpeg's words in the failure text, and no
// file under the final or a partial name.
void TestConvert::brokenResultIsNotKept()
{
    QFETCH(QString, outputName);
    QFETCH(int, sizeLimit);
    QFETCH(QString, status);
    QFETCH(bool, failingExit);
    QTemporaryDir dir;
    // The inner folder keeps folder.mp4 from being empty, so a plain folder removal cannot clear
    // the name either. It is made for all rows, but only one row uses it as its output.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.mp4/inside")));
    // Filled only for the row with the failing exit code, and then kept to the end of the test, so
    // that the replacement program is in force for the whole run.
    std::optional<ScopedFfmpeg> ffmpeg;
    if (failingExit) {
        const QString script = dir.filePath(QStringLiteral("ffmpeg-then-fail"));
        // The script passes its arguments to the real ffmpeg and then exits with 1, so a whole
        // file is written by a run that counts as failed. The real path has to be read before the
        // replacement below, or the script would call itself.
        QVERIFY(writeScript(script, "#!/bin/sh\n'" + QFile::encodeName(ffmpegProgram()) + "' \"$@\"\nexit 1\n"));
        ffmpeg.emplace(script);
    }
    const QString output = dir.filePath(outputName);
    const QStringList args{"-y", "-i", m_clip, "-c:v", "libx264", output};
    conversionRow(QStringLiteral("broken"), m_clip, args);
    QSignalSpy refresh(g_signalProxy, SIGNAL(signal_noticefreshTasklist()));
    {
        // Must be in place before ffmpeg starts, since a child takes its limits over at the start.
        // The limit binds the test program too, so the block ends as soon as the runner is idle.
        std::unique_ptr<FileSizeLimit> limit(sizeLimit > 0 ? new FileSizeLimit(rlim_t(sizeLimit)) : nullptr);
        QVERIFY(CvtVideoWrapper::instance()->start(m_clip, args, QStringLiteral("broken")));
        waitIdle();
    }
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(g_batchTasks[0].statusText, status);
    QVERIFY(g_batchTasks[0].percent < 100);
    // The tooltip keeps ffmpeg's last lines, under the name the user gave.
    QVERIFY2(g_batchTasks[0].failure.count(QLatin1Char('\n')) >= 2, qPrintable(g_batchTasks[0].failure));
    QVERIFY(!g_batchTasks[0].failure.contains(QStringLiteral(".partial-")));
    // Asks for a file and not for mere existence, because in one row a folder rightly has this
    // name.
    QVERIFY(!QFileInfo(output).isFile());
    QCOMPARE(partialFiles(dir.path()), QStringList());
}

// The user picks a subtitle (the clear button comes) and clears it again
// (it goes): the fields of the row stand where they stood.
void TestConvert::subtitleFieldKeepsItsPlace()
{
    ConvertVideoWidget page;
    // A fixed size, so that only the clear button's coming and going could move the fields.
    page.resize(1309, 720);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Reads the geometry of the fields in the subtitle and source rows, each within its own
    // parent, so that the lists from before and after can be compared as a whole.
    const auto places = [&page] {
        QVector<QRect> rects;
        for (const char *name : {"label_21", "lineEdit_Srt", "toolButton_Selectsrt", "lineEdit_Source",
                                 "toolButton_Source"})
            rects << child<QWidget>(&page, name)->geometry();
        return rects;
    };
    const QVector<QRect> before = places();
    FakeDialogs dialogs({m_srt});
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_Selectsrt"), Qt::LeftButton);
    auto *clear = child<QToolButton>(&page, "toolButton_Clearsrt");
    QVERIFY(clear->isVisible());
    // Showing a widget only posts a request for a new layout. Without handling it here, the
    // comparison would see the old positions and pass in any case.
    QApplication::processEvents();
    QCOMPARE(places(), before);
    // It stands beside the browse button, inside the group.
    const QRect browse = child<QWidget>(&page, "toolButton_Selectsrt")->geometry();
    QVERIFY(clear->geometry().left() >= browse.right());
    // Both rectangles are in the parent's coordinates: rect() starts at 0,0 and geometry() is
    // measured from there.
    QVERIFY(clear->parentWidget()->rect().contains(clear->geometry()));
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(!clear->isVisible());
    QApplication::processEvents();
    QCOMPARE(places(), before);
}

// Checks a page fresh from its constructor. It is not shown, so the tests ask isHidden(), which is
// true only for widgets hidden on purpose; isVisible() would be false for all of them.
void TestConvert::pageInitialState()
{
    ConvertVideoWidget page;
    QVERIFY(child<QLabel>(&page, "label_17")->isHidden());
    QVERIFY(child<QComboBox>(&page, "comboBox_Level")->isHidden());
    const struct {
        const char *name;
        const char *text;
    } initial[] = {{"comboBox_Framerate", "与源相同"}, {"comboBox_Videorate", "与源相同"},
                   {"comboBox_Setting", "与源相同"},   {"comboBox_videosize", "与源相同"},
                   {"comboBox_audioBitrate", "与源相同"}, {"comboBox_Samplerate", "与源相同"},
                   {"comboBox_maiginv", "10"},         {"comboBox_outline", "0"},
                   {"comboBox_fontsize", "16"},        {"comboBox_Level", "3.0"}};
    for (const auto &row : initial)
        QCOMPARE(child<QComboBox>(&page, row.name)->currentText(), QString::fromUtf8(row.text));
    QCOMPARE(child<QComboBox>(&page, "comboBox_videosize")->itemText(4), QStringLiteral("720   X 576"));
    QCOMPARE(child<QLabel>(&page, "label")->text(), QStringLiteral("*请使用utf-8编码格式的srt字幕文件\n"));
    // Every installed family is offered, not just those with Chinese letters.
    QCOMPARE(child<QComboBox>(&page, "comboBox_font")->count(), QFontDatabase().families().size());
    // Burnt-in Chinese needs a font with Chinese letters where one is installed.
    const QStringList chinese = QFontDatabase().families(QFontDatabase::SimplifiedChinese);
    // Three cases: WenQuanYi Micro Hei if it is among the Chinese fonts, the first installed
    // family if there is no Chinese font, otherwise any one of the Chinese fonts.
    const QString font = child<QComboBox>(&page, "comboBox_font")->currentText();
    if (chinese.contains(QStringLiteral("WenQuanYi Micro Hei")))
        QCOMPARE(font, QStringLiteral("WenQuanYi Micro Hei"));
    else if (chinese.isEmpty())
        QCOMPARE(font, QFontDatabase().families().value(0));
    else
        QVERIFY2(chinese.contains(font), qPrintable(font));
    // Read-only holds for typing alone; setText() still works, which is how other tests fill these
    // fields.
    for (const char *name : {"lineEdit_Source", "lineEdit_Srt", "lineEdit_Destination"})
        QVERIFY(child<QLineEdit>(&page, name)->isReadOnly());
    QCOMPARE(page.subtitleColour(), QStringLiteral("&Hffffff&"));
    QCOMPARE(page.outlineColour(), QStringLiteral("&H000&"));
}

// Constructing a page reloads g_presets: two built-in presets, then those from the user's file.
// The test builds three pages, with no file, with one user preset, and with a file that is not
// valid XML.
void TestConvert::presets()
{
    QFile::remove(presetListFilePath());
    {
        ConvertVideoWidget page;
        QCOMPARE(g_presets.size(), 2);
        QCOMPARE(g_presets[0].presetName(), QStringLiteral("高清"));
        QCOMPARE(g_presets[0].presetType(), 0);
        QCOMPARE(g_presets[0].videoWidth(), QStringLiteral("1920"));
        QCOMPARE(g_presets[0].videoSet(), QStringLiteral("Baseline"));
        QCOMPARE(g_presets[0].audioChannel(), QStringLiteral("2"));
        QCOMPARE(g_presets[1].videoHeight(), QStringLiteral("720"));
        QCOMPARE(g_presets[1].videoLevel(), QStringLiteral("4.0"));
        QCOMPARE(g_presets[1].audioSampleRate(), QStringLiteral("18000"));
        QCOMPARE(g_presets[1].audioChannel(), QStringLiteral("1"));
    }
    PresetValue mine;
    mine.setPresetName(QStringLiteral("我的"));
    mine.setVideoWidth(QStringLiteral("640"));
    // No type was set on this preset, yet it is read back with type 1, the mark of a user's
    // preset; the built-in ones have 0.
    QVERIFY(XmlOperate().WritePresetList(presetListFilePath(), {mine}));
    ConvertVideoWidget page;
    QCOMPARE(g_presets.size(), 3);
    QCOMPARE(g_presets[2].presetName(), QStringLiteral("我的"));
    QCOMPARE(g_presets[2].presetType(), 1);
    // The broken file must cost only the user's presets: the count falls from 3 back to the 2
    // built-in ones.
    QVERIFY(writeFileBytes(presetListFilePath(), "<PresetList><broken"));
    ConvertVideoWidget second;
    QCOMPARE(g_presets.size(), 2);
}

// The rows follow the order of the checks: login, source, output, then whether the source can be
// read, and last whether it has a picture. "src" is no real file, but the missing output is
// reported before anyone looks at it.
void TestConvert::startGate_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("messages");
    const QString none = QDir::temp().filePath(QStringLiteral("none.mp4"));
    QTest::addRow("logged out") << false << "" << "" << QStringList();
    QTest::addRow("no paths") << true << "" << "" << QStringList{"未添加视频文件，请添加！"};
    QTest::addRow("no output") << true << "src" << "" << QStringList{"未指定输出文件，请设置！"};
    QTest::addRow("missing source") << true << none << "out"
                                    << QStringList{"无法读取视频文件，请检查文件是否存在或已损坏！"};
    QTest::addRow("audio source") << true << "audio" << "out"
                                  << QStringList{"所选文件中没有视频画面，请选择视频文件！"};
}

void TestConvert::startGate()
{
    QFETCH(bool, login);
    QFETCH(QString, source);
    QFETCH(QString, output);
    QFETCH(QStringList, messages);
    // The word "audio" in the data stands for a sound file, which is made here because the data
    // function only supplies text.
    if (source == QLatin1String("audio")) {
        source = QDir::temp().filePath(QStringLiteral("tone.wav"));
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "sine=d=0.5", source}));
    }
    UserSession::instance().setLogin(login);
    ConvertVideoWidget page;
    child<QLineEdit>(&page, "lineEdit_Source")->setText(source);
    child<QLineEdit>(&page, "lineEdit_Destination")->setText(output);
    QSignalSpy loginRequests(g_signalProxy, SIGNAL(signal_noticeShowLoginWidget()));
    QSignalSpy added(g_signalProxy, SIGNAL(signal_addVideoTask(TaskItem)));
    QSignalSpy tabs(g_signalProxy, SIGNAL(signal_clickTab(int, int)));
    // Given no answers; it is here to record the messages the page shows.
    FakeDialogs dialogs;
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_Start"), Qt::LeftButton);
    // A logged-out user gets the login request and no message; a logged-in one gets the message
    // and no request.
    QCOMPARE(loginRequests.count(), login ? 0 : 1);
    QCOMPARE(dialogs.questionTexts(), messages);
    for (const QString &title : dialogs.questionTitles())
        QCOMPARE(title, QStringLiteral("提示"));
    // A refused start leaves no trace: no job sent, no change of tab, no entry in the list.
    QCOMPARE(added.count(), 0);
    QCOMPARE(tabs.count(), 0);
    QVERIFY(g_videoTasks.isEmpty());
}

void TestConvert::handOver_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<QString>("typed");  // the output name as typed
    QTest::addRow("idle runner, subtitle") << false << true << "page out.mp4";
    QTest::addRow("idle runner, no subtitle") << false << false << "page out.mp4";
    QTest::addRow("busy runner") << true << true << "page out.mp4";
    QTest::addRow("name without suffix") << false << false << "page out";
    QTest::addRow("suffix in capitals") << false << false << "page out.MP4";
}

// Clicks start on a filled page and follows the job through the signal, the global list, the
// runner and the finished file. With a busy runner the job has to wait its turn and then start
// without further help.
void TestConvert::handOver()
{
    QFETCH(bool, busy);
    QFETCH(bool, subtitle);
    QFETCH(QString, typed);
    CvtVideoWrapper *runner = CvtVideoWrapper::instance();
    const QStringList slow{"-y", "-re", "-stream_loop", "-1", "-i", m_clip, "-f", "null", "-"};
    if (busy) {
        // The row is listed under another source path than the clip, because the page refuses a
        // source that already has a task.
        conversionRow(QStringLiteral("busy"), QStringLiteral("/busy.mp4"), slow);
        QVERIFY(runner->start(m_clip, slow, QStringLiteral("busy")));
    }
    // Stands in for the task table: each job becomes a waiting row.
    QMetaObject::Connection table = connect(g_signalProxy, &SignalProxy::signal_addVideoTask, this,
                                            [](const TaskItem &item) {
                                                conversionRow(item.name, item.source, item.args);
                                            });
    ConvertVideoWidget page;
    // The name the job should get: "page out" gains the suffix .mp4, while "page out.MP4" already
    // has one and keeps its capitals.
    const QString output = QDir::temp().filePath(typed.endsWith(".MP4") ? typed : "page out.mp4");
    child<QLineEdit>(&page, "lineEdit_Source")->setText(m_clip);
    if (subtitle)
        child<QLineEdit>(&page, "lineEdit_Srt")->setText(m_srt);
    child<QLineEdit>(&page, "lineEdit_Destination")->setText(QDir::temp().filePath(typed));
    child<QCheckBox>(&page, "checkBox_bold")->setChecked(true);
    // The first margin entry and the third profile entry; they must turn up below as MarginV 4 and
    // as the argument "main".
    child<QComboBox>(&page, "comboBox_maiginv")->setCurrentIndex(0);
    child<QComboBox>(&page, "comboBox_Setting")->setCurrentIndex(2);
    QSignalSpy added(g_signalProxy, SIGNAL(signal_addVideoTask(TaskItem)));
    QSignalSpy tabs(g_signalProxy, SIGNAL(signal_clickTab(int, int)));
    QTest::mouseClick(child<QToolButton>(&page, "toolButton_Start"), Qt::LeftButton);
    disconnect(table);
    QCOMPARE(tabs.count(), 1);
    QCOMPARE(tabs.first(), (QList<QVariant>{4, 0}));
    QCOMPARE(added.count(), 1);
    const TaskItem item = added.first().first().value<TaskItem>();
    QCOMPARE(item.type, 3);
    QCOMPARE(item.seq, 0);
    QCOMPARE(item.state, 0);
    QCOMPARE(item.status, QStringLiteral("等待中..."));
    QCOMPARE(item.source, m_clip);
    QCOMPARE(item.output, output);
    // The page writes the completed name back into its field, so the user sees where the file
    // really goes.
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_Destination")->text(), output);
    QCOMPARE(item.args.mid(0, 3), (QStringList{"-y", "-i", m_clip}));
    QCOMPARE(item.args.last(), output);
    QVERIFY(item.args.contains(QStringLiteral("main")));
    // Without a subtitle there must be no filter option at all, not one with an empty value.
    QCOMPARE(item.args.contains(QStringLiteral("-vf")), subtitle);
    if (subtitle) {
        // The filter text is the argument right after -vf.
        const QString filter = item.args.at(item.args.indexOf(QStringLiteral("-vf")) + 1);
        QVERIFY(filter.startsWith("subtitles=" + ConvertVideoWidget::escapeSubtitlePath(m_srt) + ":"));
        // The C++ literal doubles each backslash, so the filter really holds Bold\\=1: the equals
        // sign is escaped for two rounds of ffmpeg parsing. In the MarginV check the escaped comma
        // closes the number, so 40 would not pass for 4.
        QVERIFY(filter.contains(QStringLiteral("Bold\\\\=1")));
        QVERIFY(filter.contains(QStringLiteral("MarginV\\\\=4\\,")));
    }
    QCOMPARE(g_videoTasks.size(), 1);
    // An entry has state 0 while it waits and 1 once the runner has accepted it.
    QCOMPARE(g_videoTasks[0].state, busy ? 0 : 1);
    QCOMPARE(runner->taskId(), busy ? QStringLiteral("busy") : item.name);
    if (busy)
        runner->stop(false);  // the page's job then starts as the waiting row
    QTRY_VERIFY_WITH_TIMEOUT(g_batchTasks.last().statusText == QStringLiteral("转码完成"), 60000);
    QVERIFY(QFile::exists(output));
    // The next data row may use the same name; a file left over from this one would satisfy its
    // existence check.
    QVERIFY(QFile::remove(output));
    // Qt prints such a warning when a device that is not open is read, so the runner must not read
    // from a process that is closed.
    QCOMPARE(countWarnings("QIODevice::read"), 0);
}

void TestConvert::duplicateSourceRefused()
{
    // The clip is in the queue as another kind of task, added by addMedia and not as a conversion.
    // The page still has to treat it as a duplicate, so the source path decides.
    batchQueue().addMedia(m_clip, QString());
    ConvertVideoWidget page;
    child<QLineEdit>(&page, "lineEdit_Source")->setText(m_clip);
    child<QLineEdit>(&page, "lineEdit_Destination")->setText(QStringLiteral("/tmp/x.mp4"));
    QSignalSpy added(g_signalProxy, SIGNAL(signal_addVideoTask(TaskItem)));
    FakeDialogs dialogs;
    page.slot_clickStartButton();
    QCOMPARE(dialogs.questionTexts(), QStringList{QStringLiteral("视频文件任务已经存在，请删除后再添加!")});
    QCOMPARE(added.count(), 0);
    QVERIFY(g_videoTasks.isEmpty());
    QVERIFY(!CvtVideoWrapper::instance()->isRunning());
}

// Source and subtitle are taken over independently. A video with no saved subtitle replaces the
// source, keeps the old subtitle and brings up the message. A sound file with an .ass export
// changes neither field and says nothing. The capitals in a.MP4 must not matter.
void TestConvert::loadCurrentProject_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("srt");
    QTest::addColumn<bool>("message");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("subtitle");
    QTest::addRow("saved project") << "/m/a.MP4" << "/m/a.srt" << false << "/m/a.MP4" << "/m/a.srt";
    QTest::addRow("nothing saved") << "/m/a.mkv" << "" << true << "/m/a.mkv" << "kept.srt";
    QTest::addRow("audio media, ass export") << "/m/a.wav" << "/m/a.ass" << false << "kept.mp4" << "kept.srt";
}

void TestConvert::loadCurrentProject()
{
    QFETCH(QString, media);
    QFETCH(QString, srt);
    QFETCH(bool, message);
    QFETCH(QString, source);
    QFETCH(QString, subtitle);
    ConvertVideoWidget page;
    child<QLineEdit>(&page, "lineEdit_Source")->setText(QStringLiteral("kept.mp4"));
    child<QLineEdit>(&page, "lineEdit_Srt")->setText(QStringLiteral("kept.srt"));
    child<QLineEdit>(&page, "lineEdit_Destination")->setText(QStringLiteral("out.mp4"));
    // Set after the page was made: the project's paths have to be read when loadCurrentProject is
    // called.
    g_mediaPath = media;
    g_exportSrtPath = srt;
    FakeDialogs dialogs;
    page.loadCurrentProject();
    QCOMPARE(dialogs.questionTexts(),
             message ? QStringList{QStringLiteral("当前工程字幕未保存或不存在，请先保存srt格式字幕文件再进行压制，"
                                                  "或者自行手动添加现有字幕文件！")}
                     : QStringList());
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_Source")->text(), source);
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_Srt")->text(), subtitle);
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_Destination")->text(), QStringLiteral("out.mp4"));
}

// Opens four dialogs in a row, source, subtitle, destination and source again, and checks what
// each answer does to the fields and to the remembered folder.
void TestConvert::chooseFiles()
{
    ConvertVideoWidget page;
    setConfigValue(QStringLiteral("/BaseSet/FolderPath"), QStringLiteral("/start"));
    // The last answer is missing: that dialog is cancelled.
    FakeDialogs dialogs({QStringLiteral("/videos/a b.mp4"), QStringLiteral("/subs/a.srt"), QStringLiteral("/out/a.mp4")});
    page.slot_clickSourceButton();
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_Source")->text(), QStringLiteral("/videos/a b.mp4"));
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/FolderPath")), QStringLiteral("/videos"));
    page.slot_clickSelectsrtButton();
    page.slot_clickDestinationButton();
    // This fourth dialog has no answer left, so it counts as cancelled and the source chosen
    // earlier must stay.
    page.slot_clickSourceButton();
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_Srt")->text(), QStringLiteral("/subs/a.srt"));
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_Destination")->text(), QStringLiteral("/out/a.mp4"));
    QCOMPARE(child<QLineEdit>(&page, "lineEdit_Source")->text(), QStringLiteral("/videos/a b.mp4"));
    QStringList kinds;
    QStringList captions;
    QStringList folders;
    QStringList filters;
    for (const AskedDialog &asked : qAsConst(dialogs.asked)) {
        kinds << asked.kind;
        captions << asked.caption;
        folders << asked.start;
        filters << asked.filter;
    }
    QCOMPARE(kinds, (QStringList{"openFile", "openFile", "saveFile", "openFile"}));
    QCOMPARE(captions, (QStringList{"选择视频文件", "选择字幕文件", "保存文件", "选择视频文件"}));
    // Each dialog opens where the last answer was: /start comes from the settings, then /videos,
    // /subs and /out follow from the files chosen. Saving moves the folder just as opening does.
    QCOMPARE(folders, (QStringList{"/start", "/videos", "/subs", "/out"}));
    QVERIFY(filters[0].contains(QStringLiteral("*.avi *.mp4")));
    QCOMPARE(filters[1], QStringLiteral("字幕文件(*.srt *.ass)"));
    QCOMPARE(filters[2], QStringLiteral("mp4文件(*.mp4)"));
}

void TestConvert::pickColours()
{
    ConvertVideoWidget page;
    FakeDialogs dialogs;
    // The parts are 10, 08 and ff in hex. The subtitle style wants them as blue, green, red, which
    // gives &Hff0810&, while the button's style sheet keeps red, green, blue.
    dialogs.colorAnswer = QColor(16, 8, 255);
    page.slot_clickSrtColorButton();
    QCOMPARE(page.subtitleColour(), QStringLiteral("&Hff0810&"));
    QCOMPARE(child<QToolButton>(&page, "toolButton_color")->styleSheet(),
             QStringLiteral("border: 1px solid #5f5f5f;margin: 1px;background-color:rgb(16,8,255);"));
    dialogs.colorAnswer = QColor();  // cancelled
    page.slot_clickSrtOutlineColorButton();
    // A cancelled dialog returns an invalid colour, and the outline keeps its initial value.
    QCOMPARE(page.outlineColour(), QStringLiteral("&H000&"));
    dialogs.colorAnswer = QColor(255, 0, 0);
    page.slot_clickSrtOutlineColorButton();
    // Pure red, with its ff last because red comes last in this notation.
    QCOMPARE(page.outlineColour(), QStringLiteral("&H0000ff&"));
    QCOMPARE(page.subtitleColour(), QStringLiteral("&Hff0810&"));
    // The cancelled dialog counts as well.
    QCOMPARE(dialogs.count(QStringLiteral("chooseColor")), 3);
    for (const AskedDialog &asked : qAsConst(dialogs.asked))
        QCOMPARE(asked.start, QStringLiteral("#ffffff"));  // each starts on white
}

void TestConvert::presetRow_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    // Here the row's setIndex is not called, so -1 is the number its signals must carry by
    // default.
    QTest::addRow("built in, index never set") << 0 << -1;
    QTest::addRow("user preset") << 1 << 5;
}

void TestConvert::presetRow()
{
    QFETCH(int, type);
    QFETCH(int, index);
    QWidget holder;
    // Owned by the holder, which deletes it at the end of the test.
    auto *row = new PresetWidget(&holder);
    holder.resize(520, 40);
    PresetValue preset;
    preset.setPresetName(QStringLiteral("高清"));
    preset.setPresetType(type);
    row->setPreset(preset);
    if (index >= 0)
        row->setIndex(index);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    QCOMPARE(child<QLabel>(row, "label_Presetname")->text(), QStringLiteral("高清"));
    auto *remove = child<QToolButton>(row, "toolButton_Delete");
    QCOMPARE(remove->isVisible(), type == 1);
    // The label is shown exactly when the delete button is not, so a built-in row has it in the
    // button's place.
    QCOMPARE(child<QLabel>(row, "label_Space")->isVisible(), type != 1);
    QSignalSpy copy(g_signalProxy, SIGNAL(signal_noticeCopyPresetvalue(int)));
    QSignalSpy removed(g_signalProxy, SIGNAL(signal_noticeDeletePresetvalue(int)));
    QSignalSpy select(g_signalProxy, SIGNAL(signal_noticeSelectPresetValue(int)));
    QTest::mouseClick(child<QToolButton>(row, "toolButton_Copy"), Qt::LeftButton);
    // A bare press selects the row, without a release. The point lies near the left edge, away
    // from the buttons.
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(5, 5));
    if (type == 1)
        QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(copy.count(), 1);
    QCOMPARE(copy.first().first().toInt(), index);
    // One selection in all: the clicks on the copy and delete buttons must not select the row as
    // well.
    QCOMPARE(select.count(), 1);
    QCOMPARE(select.first().first().toInt(), index);
    QCOMPARE(removed.count(), type == 1 ? 1 : 0);
    // Selected rows paint the selection colour, others the row colour.
    row->setColor(QColor(10, 20, 30));
    row->setSelected(false);
    // Renders the row into an image and reads a pixel near its corner, where the background shows.
    QCOMPARE(row->grab().toImage().pixelColor(2, 2), QColor(10, 20, 30));
    row->setSelected(true);
    QCOMPARE(row->grab().toImage().pixelColor(2, 2), QColor(55, 94, 148));
}

// Supplies main() with a QApplication, which the widgets need. The moc include below is required
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestConvert)
#include "test_convert.moc"
