/*
 * Tests the editor page and its title bar by setting shared globals such as g_mediaPath,
 * g_srtEntries and g_taskRunning, sending g_signalProxy signals or pressing controls, and then
 * reading back layers, dialogs and globals. Jobs run on the page's own SrtThread, but a driver
 * given to setJobDriver() decides their result. FakeDialogs records each question and supplies the
 * prepared answers, so it has to exist before the action that asks. The globals outlive the
 * widgets of a test, which is why init() resets them before every row. Tests that need audio
 * prepared from scratch work on fresh copies of one small media file.
 */
#include "appstate.h"
#include "audioprepare.h"
#include "platformpaths.h"
#include "audiowavewidget.h"
#include "preparedwav.h"
#include "fakedialogs.h"
#include "guitestsupport.h"
#include "infotipwidget.h"
#include "maincontentwidget.h"
#include "maintitlewidget.h"
#include "mainwidget.h"
#include "qlightboxwidget.h"
#include "srtfixtures.h"
#include "videowidget.h"
#include "waveloader.h"
#include "windowactivation.h"
#include "signalproxy.h"
#include "signalrecorder.h"
#include "srtentry.h"
#include "srtprogresswidget.h"
#include "srtthread.h"
#include "testenv.h"
#include "testmedia.h"
#include "xmloperate.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

Q_DECLARE_METATYPE(QVector<int>)

namespace {

const char kAlignQuestion[] =
    "当前字幕已有时间轴信息，再次执行自动对齐，会清除现有时间轴数据，并应用服务器传回的新数据，是否继续?";
const char kRecogQuestion[] =
    "当前字幕已有字幕和时间轴信息，再次执行语音识别，会清除现有字幕稿和时间轴数据，并应用服务器传回的新数据，是否继续?";
const char kSaveQuestion[] = "您正在关闭当前工程，请确认在关闭前是否保存？";
const char kJobQuestion[] =
    "当前任务正在进行中，并已经扣费，推荐您等待任务处理结束。强制关闭会丢失当前数据，并有可能造成未知错误，确认要关闭窗口并取消该任务吗?";

// Entries from (start ms, end ms) pairs.
SrtEntryList entries(const QVector<int> &times)
{
    SrtEntryList list;
    // A last value without a partner is dropped. {0, 1200, 999, 3000} gives two lines, 0 to 1200
    // ms and 999 to 3000 ms.
    for (int i = 0; i + 1 < times.size(); i += 2)
        list.append(entryMs(times[i], times[i + 1], QStringLiteral("line")));
    return list;
}

// The driver returns the code at once and leaves the entry list alone. The code is captured by
// value because the driver is called after this function has returned.
SrtJobDriver failingDriver(int code)
{
    return [code](const SrtJobInput &, SrtEntryList &, SrtProgressCallback, void *, QString *) { return code; };
}

// Counts the moments the tool box shows on top of the loading layer.
class ToolBoxOverLayer : public QObject
{
public:
    ToolBoxOverLayer(QWidget *toolBox, QWidget *layer)
        : m_toolBox(toolBox)
        , m_layer(layer)
    {
        // Either widget may be the one shown second, so both are watched.
        toolBox->installEventFilter(this);
        layer->installEventFilter(this);
    }
    int count = 0;

protected:
    // The layer's own show hides the box in the same event: looked at afterwards.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        // A widget already counts as visible when its Show event arrives, so the box can be
        // checked on the spot. The check for the layer is queued and needs a turn of the event
        // loop before count is final.
        if (watched == m_toolBox)
            check();
        else
            QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
        // Returning false passes the event on, so watching does not change what the widgets do.
        return false;
    }

private:
    void check()
    {
        if (m_toolBox->isVisible() && m_layer->isVisible())
            ++count;
    }

    QWidget *m_toolBox;
    QWidget *m_layer;
};

} // namespace

class TestEditorPage final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void jobGates_data();
    void jobGates();
    void failedJobWaitsForCloseButton();
    void projectLoadingLayer();
    void waveLayerCloseStopsHungFfmpeg();
    void toolBoxNeverOverLoadingLayer();
    void closeQuestions_data();
    void closeQuestions();
    void exportNeedsTimedLines_data();
    void exportNeedsTimedLines();
    void openMedia_data();
    void openMedia();
    void saveProjectWritesListOnce();
    void busyTitleBarIgnoresCommands();
    void staleWaveIndicesIgnored_data();
    void staleWaveIndicesIgnored();

private:
    // A copy of a one-burst media file under a name of its own: no WAV has
    // been prepared from it yet in this run. Empty when it cannot be made.
    QString unpreparedMedia();

    QTemporaryDir m_dir;
    // The master file, made once in initTestCase(). Tests use copies of it, so no WAV gets
    // prepared under this name.
    QString m_talk;
    int m_copies = 0;
};

void TestEditorPage::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    m_talk = m_dir.filePath(QStringLiteral("talk.mkv"));
    QVERIFY(makeToneBurstMedia(m_talk, 1));
}

// QFile::copy() refuses to overwrite, so every call needs a new name. The counter rises first:
// talk1.mkv, then talk2.mkv.
QString TestEditorPage::unpreparedMedia()
{
    const QString copy = m_dir.filePath(QStringLiteral("talk%1.mkv").arg(++m_copies));
    return QFile::copy(m_talk, copy) ? copy : QString();
}

// Some tests end with a flag still set: busyTitleBarIgnoresCommands() leaves g_taskRunning true
// and some jobGates() rows leave the user logged out. Without this reset the next row would start
// from that state.
void TestEditorPage::init()
{
    g_srtEntries.clear();
    g_mediaPath.clear();
    g_textPath.clear();
    g_currentProjectPath.clear();
    g_projectList.clear();
    g_taskRunning = false;
    g_taskType = false;
    setMediaOpened(false);
    UserSession::instance().setLogin(true);
}

// The "times" column holds start and end pairs for entries(), "answer" is the reply given to a
// question, and "boxes" lists the exact texts expected, in order. An empty "boxes" with "started"
// false means the request is dropped without a box.
void TestEditorPage::jobGates_data()
{
    QTest::addColumn<bool>("recognition");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<int>>("times");
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("started");
    const QString m = "/m/a.mp4", t = "/m/a.txt";
    const Reply ok = Reply::Ok, cancel = Reply::Cancel, close = Reply::Dismissed;
    QTest::addRow("align, logged out") << false << false << false << m << t << QVector<int>{} << ok << QStringList{} << false;
    QTest::addRow("align, no media") << false << true << false << "" << t << QVector<int>{} << ok
                                     << QStringList{"请先选择媒体文件！"} << false;
    QTest::addRow("align, no script") << false << true << false << m << "" << QVector<int>{} << ok
                                      << QStringList{"请先选择文本文件！"} << false;
    // Only the start counts for alignment. The starts 0 and 999 are below 1000 ms, so nothing is
    // asked although the ends are 1200 and 3000.
    QTest::addRow("align, starts below 1 s") << false << true << false << m << t << QVector<int>{0, 1200, 999, 3000}
                                             << ok << QStringList{} << true;
    // One line is enough, and the limit is inclusive: the second line starts at exactly 1000 ms
    // and brings up the question.
    QTest::addRow("align, timed, cancelled") << false << true << false << m << t << QVector<int>{0, 0, 1000, 2000}
                                             << cancel << QStringList{kAlignQuestion} << false;
    QTest::addRow("align, timed, closed") << false << true << false << m << t << QVector<int>{1000, 2000} << close
                                          << QStringList{kAlignQuestion} << false;
    QTest::addRow("align, timed, confirmed") << false << true << false << m << t << QVector<int>{1000, 2000} << ok
                                             << QStringList{kAlignQuestion} << true;
    // Logged out and busy at once: the running job wins, so not even the login notice is sent.
    QTest::addRow("align, job running") << false << false << true << m << t << QVector<int>{} << ok << QStringList{} << false;
    QTest::addRow("recognise, logged out") << true << false << false << m << "" << QVector<int>{} << ok << QStringList{} << false;
    QTest::addRow("recognise, no media") << true << true << false << "" << t << QVector<int>{} << ok
                                         << QStringList{"请先选择媒体文件！"} << false;
    // Recognition needs no script file, while alignment with the same empty text path is stopped
    // by a box.
    QTest::addRow("recognise, no script, empty list") << true << true << false << m << "" << QVector<int>{} << ok
                                                      << QStringList{} << true;
    // Recognition would replace the text as well, so a single line at 0 to 0 already brings up the
    // question. Alignment ignores such a line.
    QTest::addRow("recognise, untimed line, cancelled") << true << true << false << m << "" << QVector<int>{0, 0}
                                                        << cancel << QStringList{kRecogQuestion} << false;
    QTest::addRow("recognise, untimed line, confirmed") << true << true << false << m << "" << QVector<int>{0, 0}
                                                        << ok << QStringList{kRecogQuestion} << true;
    QTest::addRow("recognise, job running") << true << true << true << m << "" << QVector<int>{} << ok << QStringList{} << false;
}

void TestEditorPage::jobGates()
{
    QFETCH(bool, recognition);
    QFETCH(bool, loggedIn);
    QFETCH(bool, running);
    QFETCH(QString, media);
    QFETCH(QString, text);
    QFETCH(QVector<int>, times);
    QFETCH(Reply, answer);
    QFETCH(QStringList, boxes);
    QFETCH(bool, started);
    MainWidget page(nullptr);
    page.show();
    // Filled by the driver when the job runs, so it is read only after the thread's finished
    // signal has been recorded.
    SrtJobInput seen;
    page.progressWidget()->srtThread()->setJobDriver(
        [&seen](const SrtJobInput &input, SrtEntryList &, SrtProgressCallback, void *, QString *) {
            seen = input;
            // Ending with an error keeps the page on its layer, where the close button must
            // appear.
            return -2;
        });
    UserSession::instance().setLogin(loggedIn);
    g_taskRunning = running;
    g_mediaPath = media;
    g_textPath = text;
    g_srtEntries = entries(times);
    // A leftover text, so that the empty tip checked below proves that starting a job clears it.
    page.progressWidget()->setTipText("earlier");
    QSignalSpy login(g_signalProxy, &SignalProxy::signal_noticeShowLoginWidget);
    SignalRecorder finished(page.progressWidget()->srtThread(), &QThread::finished);
    FakeDialogs dialogs;
    dialogs.replies << answer;

    if (recognition)
        emit g_signalProxy->signal_NoticeVoiceRecognition();
    else
        emit g_signalProxy->signal_NoticeAutoalignment();

    QCOMPARE(dialogs.questionTexts(), boxes);
    // The login notice is due only when the user is logged out and no job is running.
    QCOMPARE(login.size(), !loggedIn && !running ? 1 : 0);
    QCOMPARE(page.lightBox()->isVisible(), started);
    // A refused request must leave the flag as it was: still true in the "job running" rows, false
    // in the others.
    QCOMPARE(g_taskRunning, started || running);
    // A refused request must not have run the thread at all, and there is no job state left to
    // check.
    if (!started) {
        QCOMPARE(finished.size(), 0);
        return;
    }
    // From here to the bottom tool check the function does not wait, so these lines see the page
    // as the job starts, not as it ends.
    QCOMPARE(g_taskType, recognition);
    QCOMPARE(page.progressWidget()->tipText(), QString());
    // isHidden() reads the widget's own flag; isVisible() would also be false because of a hidden
    // parent.
    QVERIFY(page.lightBoxCloseButton()->isHidden());
    QVERIFY(page.bottomToolWidget()->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() > 0, 20000);
    QCOMPARE(seen.recognition, recognition);
    // The script path is withheld from a recognition job and handed over for an alignment.
    QCOMPARE(seen.scriptPath, recognition ? QString() : text);
    // The thread finishing and the page reacting to it are separate steps, so the button gets its
    // own wait.
    QTRY_VERIFY(!page.lightBoxCloseButton()->isHidden());
}

// A failed job keeps the layer up and g_taskRunning set until the user clicks the close button.
// Only that click ends the busy state, and the entry list survives both steps.
void TestEditorPage::failedJobWaitsForCloseButton()
{
    MainWidget page(nullptr);
    page.show();
    page.progressWidget()->srtThread()->setJobDriver(failingDriver(-2));
    g_mediaPath = "/m/a.mp4";
    g_textPath = "/m/a.txt";
    // Both lines start at 0, so alignment begins without a question. That matters because no
    // FakeDialogs is here to answer one.
    g_srtEntries = entries({0, 0, 0, 0});
    emit g_signalProxy->signal_NoticeAutoalignment();
    QTRY_VERIFY(!page.lightBoxCloseButton()->isHidden());
    // This is the text shown for the driver's code -2.
    QCOMPARE(page.progressWidget()->tipText(), QStringLiteral("数据格式错误！"));
    QVERIFY(g_taskRunning);
    QVERIFY(page.lightBox()->isVisible());
    QCOMPARE(g_srtEntries.size(), 2);

    QTest::mouseClick(page.lightBoxCloseButton(), Qt::LeftButton);
    QVERIFY(!page.lightBox()->isVisible());
    QVERIFY(page.bottomToolWidget()->isVisible());
    QVERIFY(!g_taskRunning);
    QCOMPARE(g_srtEntries.size(), 2);
}

// The project layer shares the light box and progress widget with the jobs. Taking it down must
// give back the progress display and an empty tip, and must not mark a task as running.
void TestEditorPage::projectLoadingLayer()
{
    MainWidget page(nullptr);
    page.show();
    // Shown beforehand so that the check near the end can tell whether the button is still there
    // once the layer has gone.
    page.lightBoxCloseButton()->show();
    // Remembered instead of assumed, because the test only asks that the layer leaves the tool box
    // as it found it.
    const bool toolVisible = page.bottomToolWidget()->isVisible();
    emit g_signalProxy->signal_noticeShowLoadProjectLayer(true);
    QVERIFY(page.lightBox()->isVisible());
    QVERIFY(page.progressWidget()->isProgressHidden());
    QCOMPARE(page.progressWidget()->tipText(), QStringLiteral("正在打开工程..."));
    emit g_signalProxy->signal_noticeShowLoadProjectLayer(false);
    QVERIFY(!page.lightBox()->isVisible());
    QVERIFY(!page.progressWidget()->isProgressHidden());
    QCOMPARE(page.progressWidget()->tipText(), QString());
    QVERIFY(!g_taskRunning);
    QVERIFY(!page.lightBoxCloseButton()->isHidden());
    QCOMPARE(page.bottomToolWidget()->isVisible(), toolVisible);
}

// ffmpeg stuck on a source that never ends: the loading layer's close stops
// it, and the next job's audio preparation does not wait behind it.
void TestEditorPage::waveLayerCloseStopsHungFfmpeg()
{
    // A file with a WAV already prepared might never start ffmpeg, and then there would be nothing
    // to stop.
    const QString media = unpreparedMedia();
    QVERIFY(!media.isEmpty());
    MainWidget page(nullptr);
    page.show();
    {
        // The inner block ends this object's life before the second half, where the job has to
        // produce a real WAV.
        WaitingFfmpeg ffmpeg(m_dir.path());
        QVERIFY(ffmpeg.isInstalled());
        emit g_signalProxy->signal_startLoadwavfile(media);
        // The click has to come while the process runs; closing earlier would prove nothing about
        // stopping it.
        QTRY_VERIFY_WITH_TIMEOUT(ffmpeg.isRunning(), 30000);
        QVERIFY(page.lightBox()->isVisible());
        QVERIFY(page.lightBoxCloseButton()->isVisible());

        QTest::mouseClick(page.lightBoxCloseButton(), Qt::LeftButton);
        QVERIFY(!page.lightBox()->isVisible());
        // The loader must stop counting as loading at once, while the process itself gets up to 30
        // seconds to go away.
        QVERIFY(!page.contentWidget()->audioWaveWidget()->waveLoader()->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!ffmpeg.isRunning(), 30000);
    }

    QString prepared;
    page.progressWidget()->srtThread()->setJobDriver(
        [&prepared](const SrtJobInput &input, SrtEntryList &, SrtProgressCallback, void *, QString *) {
            // Runs inside the job, on the same media file that the stopped load was working on. An
            // empty result means no WAV was made and is turned into the error code -2.
            prepared = wavForMedia(programAudioTools(), input.mediaPath, g_tempWavFolder, ExistingWav::Remake);
            return prepared.isEmpty() ? -2 : 0;
        });
    SignalRecorder finished(page.progressWidget()->srtThread(), &QThread::finished);
    g_mediaPath = media;
    // init() left the entry list empty, so recognition starts without a question.
    emit g_signalProxy->signal_NoticeVoiceRecognition();
    // The stand-in sleeps a minute: a job queued behind it would still wait.
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() > 0, 30000);
    QVERIFY(QFile::exists(prepared));
    // Existence alone would not do: a file left half written by the stopped run must not pass for
    // the result.
    QVERIFY(isWav16kMono(prepared));
}

// Opening a project, a job and the waveform it loads afterwards each cover
// the page; the floating zoom tool box never stays on top of that layer and
// is back once the layer goes.
void TestEditorPage::toolBoxNeverOverLoadingLayer()
{
    // A fresh copy makes the waveform load go through real audio preparation after the job.
    const QString media = unpreparedMedia();
    QVERIFY(!media.isEmpty());
    MainWidget page(nullptr);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QWidget *toolBox = page.bottomToolWidget();
    QVERIFY(toolBox->isVisible());
    // Created once the box is on screen, so the first showing of the page is not part of the
    // count.
    ToolBoxOverLayer watch(toolBox, page.lightBox());

    emit g_signalProxy->signal_noticeShowLoadProjectLayer(true);
    QVERIFY(page.lightBox()->isVisible());
    QVERIFY(!toolBox->isVisible());
    emit g_signalProxy->signal_noticeShowLoadProjectLayer(false);
    QVERIFY(toolBox->isVisible());

    page.progressWidget()->srtThread()->setJobDriver(
        [](const SrtJobInput &, SrtEntryList &lines, SrtProgressCallback, void *, QString *) {
            // A successful job fills the list itself and returns 0; here it delivers one line from
            // 0 to 1000 ms.
            lines = entries({0, 1000});
            return 0;
        });
    WaveLoader *loader = page.contentWidget()->audioWaveWidget()->waveLoader();
    // Set up before the job starts, because the load follows the job without any further call from
    // the test.
    SignalRecorder loaded(loader, &WaveLoader::loaded);
    g_mediaPath = media;
    emit g_signalProxy->signal_NoticeVoiceRecognition();
    QVERIFY(page.lightBox()->isVisible());
    QVERIFY(!toolBox->isVisible());
    // The finished job hands over to the waveform's own loading layer.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > 0, 30000);
    // The loaded signal may be recorded before the layer is taken down, hence a second wait.
    QTRY_VERIFY(!page.lightBox()->isVisible());
    QVERIFY(toolBox->isVisible());
    // Gives a check() still queued by ToolBoxOverLayer its turn before the count is read.
    QCoreApplication::processEvents();
    // The visibility checks above see single moments; this count also catches a box that flashed
    // up between them.
    QCOMPARE(watch.count, 0);
}

void TestEditorPage::closeQuestions_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("media");
    QTest::addColumn<QList<Reply>>("answers");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    // The "取消" button (no), the close button and Escape all dismiss the question.
    const Reply ok = Reply::Ok, cancel = Reply::Cancel, no = Reply::Dismissed, close = Reply::Dismissed;
    // With no media open there is nothing to save, so the page closes without a question.
    QTest::addRow("no media") << false << "" << QList<Reply>{} << QStringList{} << true << false;
    QTest::addRow("save") << false << "/m/a.mp4" << QList<Reply>{ok} << QStringList{kSaveQuestion} << true << true;
    // Reply::Cancel depends on the question: for saving it means closing without a save, for the
    // running job it means staying.
    QTest::addRow("don't save") << false << "/m/a.mp4" << QList<Reply>{cancel} << QStringList{kSaveQuestion} << true
                                << false;
    QTest::addRow("cancel") << false << "/m/a.mp4" << QList<Reply>{no} << QStringList{kSaveQuestion} << false << false;
    QTest::addRow("box closed is cancel") << false << "/m/a.mp4" << QList<Reply>{close} << QStringList{kSaveQuestion}
                                          << false << false;
    QTest::addRow("job: keep working") << true << "/m/a.mp4" << QList<Reply>{cancel} << QStringList{kJobQuestion}
                                       << false << false;
    // Two answers are used up in turn. Ok to the job question leads to the save question, but
    // saving is refused while the job runs, so the page stays open and no file appears.
    QTest::addRow("job: save is refused") << true << "/m/a.mp4" << QList<Reply>{ok, ok}
                                          << QStringList{kJobQuestion, kSaveQuestion} << false << false;
    // The only way out during a job: confirm the first question and decline the save.
    QTest::addRow("job: don't save") << true << "/m/a.mp4" << QList<Reply>{ok, cancel}
                                     << QStringList{kJobQuestion, kSaveQuestion} << true << false;
}

void TestEditorPage::closeQuestions()
{
    QFETCH(bool, running);
    QFETCH(QString, media);
    QFETCH(QList<Reply>, answers);
    QFETCH(QStringList, boxes);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    MainTitleWidget bar(nullptr);
    const QString project = QDir::temp().filePath("close.qvpro");
    // The file's existence is the proof of saving, so one left by an earlier row has to go first.
    QFile::remove(project);
    // With a project path already set, saving goes straight to that file and asks for no name.
    g_currentProjectPath = project;
    g_taskRunning = running;
    g_mediaPath = media;
    setMediaOpened(!media.isEmpty());
    QSignalSpy stop(g_signalProxy, &SignalProxy::signal_stopVideo);
    FakeDialogs dialogs;
    dialogs.replies = answers;

    QCOMPARE(bar.closePage(true), closes);
    QCOMPARE(dialogs.questionTexts(), boxes);
    QCOMPARE(QFile::exists(project), saved);
    // The stop signal is due only when the page really closes and media is open; the "no media"
    // row closes without it.
    QCOMPARE(stop.size(), closes && !media.isEmpty() ? 1 : 0);
    // Closing during a job clears the flag, while staying must leave it set so that the job still
    // counts as running.
    QCOMPARE(g_taskRunning, running && !closes);
}

void TestEditorPage::exportNeedsTimedLines_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QVector<int>>("times");
    QTest::addColumn<bool>("opens");
    QTest::addRow("empty list") << false << QVector<int>{} << false;
    QTest::addRow("script lines at 0") << false << QVector<int>{0, 0, 0, 0} << false;
    // Neither 100 nor 999 reaches 1000 ms, so the line counts as untimed.
    QTest::addRow("below one second") << false << QVector<int>{100, 999} << false;
    // The end counts here: 500 to 1200 ms is enough to export, whereas the alignment question
    // looks at the start alone.
    QTest::addRow("end at 1.2 s counts") << false << QVector<int>{500, 1200} << true;
    // One timed line is enough; the untimed line before it does not block the export.
    QTest::addRow("timed start") << false << QVector<int>{0, 0, 2000, 2500} << true;
    QTest::addRow("job running") << true << QVector<int>{2000, 2500} << false;
}

void TestEditorPage::exportNeedsTimedLines()
{
    QFETCH(bool, running);
    QFETCH(QVector<int>, times);
    QFETCH(bool, opens);
    MainTitleWidget bar(nullptr);
    bar.show();
    // Key presses sent to a window that is not active would not trigger its shortcut.
    QVERIFY(activateForKeys(&bar));
    g_taskRunning = running;
    g_srtEntries = entries(times);
    // The shortcut and the slot are tried one after the other, so an allowed row expects two
    // requests and two windows.
    QTest::keyClick(&bar, Qt::Key_E, Qt::ControlModifier);
    bar.slot_clickExportsrtButton();
    QCOMPARE(bar.exportRequestCount(), opens ? 2 : 0);
    // Export windows are application-modal: close them so the next row's keys arrive.
    int windows = 0;
    // topLevelWidgets() returns a list of its own, so closing windows does not disturb the loop.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("SrtSaveWidget") && w->isVisible()) {
            ++windows;
            w->close();
        }
    }
    QCOMPARE(windows, opens ? 2 : 0);
}

void TestEditorPage::openMedia_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("mediaBefore");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("keepsProject");
    QTest::addRow("new media clears the project") << "/v/clip.mp4" << "/v/old.mp4" << true << false;
    QTest::addRow("same media keeps it") << "/v/old.mp4" << "/v/old.mp4" << true << true;
    // A refused file must change nothing: the old project path stays, just as when the same media
    // is opened again.
    QTest::addRow("pipe refused") << "/v/a|b.mp4" << "/v/old.mp4" << false << true;
    QTest::addRow("colon after the first dot") << "/v/lecture.v2:final.mp4" << "/v/old.mp4" << true << false;
    QTest::addRow("leading dot refused") << "/v/.x.mp4" << "/v/old.mp4" << false << true;
    // The name is valid Unicode, yet it is refused because the local code page cannot hold the
    // character.
    QTest::addRow("not in the code page") << QString::fromUtf8("/v/clip\xF0\x9F\x98\x80.mp4") << "/v/old.mp4" << false << true;
}

void TestEditorPage::openMedia()
{
    QFETCH(QString, file);
    QFETCH(QString, mediaBefore);
    QFETCH(bool, accepted);
    QFETCH(bool, keepsProject);
    VideoWidget player(nullptr);
    MainTitleWidget bar(nullptr);
    g_mediaPath = mediaBefore;
    g_currentProjectPath = "/v/old.qvpro";
    QSignalSpy selected(g_signalProxy, &SignalProxy::signal_SelectMediafile);
    FakeDialogs dialogs({file});
    bar.slot_clickOpenMediafileButton();
    QCOMPARE(dialogs.asked.first().kind, QStringLiteral("openFile"));
    QCOMPARE(dialogs.asked.first().caption, QStringLiteral("打开音视频文件"));
    QVERIFY(dialogs.asked.first().filter.startsWith(QStringLiteral("音视频文件(*.avi *.mp4")));
    // The folder is remembered in the refused rows too, since it comes from the choice and not
    // from the name check.
    QCOMPARE(g_folderPath, QStringLiteral("/v"));
    QCOMPARE(selected.size(), accepted ? 1 : 0);
    // A refusal shows exactly one box, and an accepted file shows none.
    QCOMPARE(dialogs.questionTexts(), accepted ? QStringList{} : QStringList{"非法的文件名!"});
    QCOMPARE(g_currentProjectPath.isEmpty(), !keepsProject);
}

void TestEditorPage::saveProjectWritesListOnce()
{
    MainTitleWidget bar(nullptr);
    QTemporaryDir dir;
    // The first answer is a cancelled dialog, the second a file name. The call without media stops
    // before any dialog, so it uses up neither of them.
    FakeDialogs dialogs({QString(), dir.filePath("p.qvpro")});
    QVERIFY(!bar.saveProject());  // no media
    g_mediaPath = dir.filePath("talk.v1.mp4");
    g_wavPath = "/w/talk.wav";
    QVERIFY(!bar.saveProject());  // dialog cancelled
    QCOMPARE(dialogs.asked.size(), 1);
    QCOMPARE(dialogs.asked.first().kind, QStringLiteral("saveFile"));
    QCOMPARE(dialogs.asked.first().caption, QStringLiteral("保存工程"));
    // The suggested name stops at the first dot of the media name and sits in the same folder:
    // talk.v1.mp4 gives talk.qvpro.
    QCOMPARE(dialogs.asked.first().start, dir.filePath("talk.qvpro"));
    // Another running instance listed a project meanwhile: it stays listed.
    const ProjectItem other{QStringLiteral("other"), false, QStringLiteral("/o/other.qvpro")};
    QVERIFY(XmlOperate().WriteProjectList(projectListFilePath(), {other}));
    QVERIFY(bar.saveProject());
    QCOMPARE(g_currentProjectPath, dir.filePath("p.qvpro"));
    // Saving has to merge with the list on disk instead of writing the list in memory over it. The
    // other project keeps first place and the new one follows.
    QCOMPARE(g_projectList.size(), 2);
    QCOMPARE(g_projectList.at(0).path, other.path);
    QCOMPARE(g_projectList.at(1).name, QStringLiteral("talk"));
    // The state is true for the project just saved, while the other entry was written with false.
    QVERIFY(g_projectList.at(1).state);
    QVector<ProjectItem> onDisk;
    QVERIFY(XmlOperate().ReadProjectList(projectListFilePath(), onDisk));
    QCOMPARE(onDisk.size(), 2);
    // With the file gone, any later write of the list would show up as a new file. The check after
    // the next save relies on this.
    QVERIFY(QFile::remove(projectListFilePath()));

    QVERIFY(bar.saveProject());  // no dialog, the list already holds the path
    // Still two dialogs in total, the cancelled one and the one that gave the path.
    QCOMPARE(dialogs.count(QStringLiteral("saveFile")), 2);
    QVERIFY(!QFile::exists(projectListFilePath()));
    // Read back from disk, which shows that the media and WAV paths reached the file itself.
    _ProjectSetting read;
    QVERIFY(XmlOperate().ReadProjectSetting(dir.filePath("p.qvpro"), read));
    QCOMPARE(read.MultimediaFile, g_mediaPath);
    QCOMPARE(read.WavFilePath, QStringLiteral("/w/talk.wav"));

    bar.slot_clickSaveprojectButton();
    QVERIFY(bar.saveTip()->isVisible());
    QCOMPARE(bar.saveTip()->tipText(), QStringLiteral("保存成功"));
    // The tip has to go away by itself; nothing here closes it.
    QTRY_VERIFY(!bar.saveTip()->isVisible());
}

void TestEditorPage::busyTitleBarIgnoresCommands()
{
    MainTitleWidget bar(nullptr);
    FakeDialogs dialogs;
    g_taskRunning = true;
    g_mediaPath = "/m/a.mp4";
    QSignalSpy align(g_signalProxy, &SignalProxy::signal_NoticeAutoalignment);
    QSignalSpy recog(g_signalProxy, &SignalProxy::signal_NoticeVoiceRecognition);
    QSignalSpy tab(g_signalProxy, &SignalProxy::signal_clickTab);
    // Six clicks in a row, all with a job running and media set, so a missing file cannot be what
    // stops them.
    for (const char *name : {"openmedia", "opensrt", "autoalign", "voicerecog", "saveproject", "repress"})
        bar.button(name)->click();
    // Neither a file dialog nor a question may appear, because both are recorded in the same list.
    QVERIFY(dialogs.asked.isEmpty());
    QCOMPARE(align.size() + recog.size(), 0);
    QCOMPARE(tab.size(), 1);  // the burn-in page still opens
    QCOMPARE(tab.at(0).at(0).toInt(), 3);
    QCOMPARE(tab.at(0).at(1).toInt(), 1);
}

void TestEditorPage::staleWaveIndicesIgnored_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("moves");
    QTest::addRow("negative") << -1 << false;
    QTest::addRow("first") << 0 << true;
    // Row 2 still has a block, but the shortened list holds only rows 0 and 1, so there are no new
    // times to move it to.
    QTest::addRow("row gone from the list") << 2 << false;
    // Row 3 is outside both, as the three blocks end at index 2.
    QTest::addRow("past the blocks") << 3 << false;
    QTest::addRow("far past") << 1000 << false;
}

void TestEditorPage::staleWaveIndicesIgnored()
{
    QFETCH(int, row);
    QFETCH(bool, moves);
    AudioWaveWidget wave(nullptr);
    // Three lines, turned into three blocks by the signal below.
    g_srtEntries = entries({1000, 2000, 3000, 4000, 5000, 6000});
    emit g_signalProxy->signal_updateTimeBlock();
    QCOMPARE(wave.timeBlocks().size(), 3);
    // The list shrank since the blocks were made; a row number may be stale.
    g_srtEntries = entries({7000, 8000, 9000, 9500});
    // Taken after the list was replaced but before the update. No signal_updateTimeBlock is sent
    // for the shorter list, so there are still three blocks.
    const QVector<QRectF> before = wave.timeBlocks();
    emit g_signalProxy->signal_noticeUpdateWaveItem(row);
    // Every block is compared, so a change to the wrong one is caught as well. Only the block at
    // the given row may differ, and only if that row is valid.
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(wave.timeBlocks().at(i) != before.at(i), moves && i == row);
    // Block positions are in seconds: row 0 moves from 1000 to 7000 ms, so its left edge becomes
    // 7.0.
    if (moves)
        QCOMPARE(wave.timeBlocks().at(row).left(), 7.0);
}

QTEST_MAIN(TestEditorPage)
#include "test_editorpage.moc"
