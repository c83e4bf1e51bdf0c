/*
 * Checks what the program asks when its main window is closed, and whether it then quits or stays.
 * A data row puts a new window into one state (clean, edited list, held job, running conversion),
 * shows one page, closes by one of two roads and answers from a scripted list of replies. The
 * texts asked, the result and what is left of the work are then compared. Jobs run a driver that
 * waits at a gate, so they are surely in progress while the window closes. The gates, globals and
 * queue outlive a row, so init resets them, and cleanup opens the gates before it waits for the
 * threads.
 */
#include "appstate.h"
#include "batchautoalignwidget.h"
#include "batchqueue.h"
#include "batchthread.h"
#include "cotentwidget.h"
#include "cvtvideowrapper.h"
#include "fakedialogs.h"
#include "fakemediaplayer.h"
#include "guitestsupport.h"
#include "maincontentwidget.h"
#include "mainwidget.h"
#include "settings.h"
#include "signalproxy.h"
#include "srtprogresswidget.h"
#include "srtthread.h"
#include "taskitem.h"
#include "taskmanagewidget.h"
#include "testenv.h"
#include "testbytes.h"
#include "testmedia.h"
#include "usersession.h"
#include "videowidget.h"
#include "waitablevalue.h"
#include "windowactivation.h"

#include <QCloseEvent>
#include <QDir>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <atomic>

namespace {

const char kSave[] = "您正在关闭当前工程，请确认在关闭前是否保存？";
const char kJobCharged[] =
    "当前任务正在进行中，并已经扣费，推荐您等待任务处理结束。强制关闭会丢失当前数据，并有可能造成未知错误，确认要关闭窗口并取消该任务吗?";
const char kJobNotCharged[] = "当前任务正在准备音频，尚未上传，不会扣费。确认要关闭窗口并取消该任务吗?";
// The 1 in this text and the next is the second of the two rows that startAlignmentRows adds: the
// first is held in its driver, the second still waits.
const char kRowCharged[] = "正在处理的任务已上传音频并已经扣费，退出后其结果将丢失，不会生成字幕文件和工程。"
                           "等待中的1个任务不会处理。确认要退出吗?";
const char kRowNotCharged[] = "正在处理的任务尚未上传音频，不会扣费，退出后该任务不会完成。"
                              "等待中的1个任务不会处理。确认要退出吗?";
const char kConversion[] = "正在转码的视频将被中止，未完成的文件会被删除。确认要退出吗?";

// A cloud job that holds until released; with sent it has begun its upload.
struct HeldJob
{
    // Read when the driver runs, so it must be set before the job is started.
    bool sent = false;
    // Atomic because the driver sets it on the job's thread while the test polls it.
    std::atomic_bool running{false};
    Gate release;

    // The driver keeps a pointer to this object, which must therefore outlive the thread that runs
    // it. The test holds its jobs as members, and cleanup waits for the threads.
    SrtJobDriver driver()
    {
        return [this](const SrtJobInput &, SrtEntryList &, SrtProgressCallback callback, void *owner, QString *) {
            // The progress report goes out before running is set. Once a test sees running, the
            // callback has returned and the window already knows of the upload.
            if (sent) {
                SrtProgressInfo info{1, 10, 1, owner};
                callback(&info);
            }
            running = true;
            release.wait();
            // Ends as stopped even when the gate is opened normally, with the entry list
            // untouched, so a released job brings no subtitles.
            return kSrtJobStopped;
        };
    }
};

// Looks in the folder itself, not below it. A finished out.mp4 does not match the pattern.
QStringList partialFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.partial-*")}, QDir::Files);
}

} // namespace

// Every way of closing the main window (each page's title-bar close, the
// window manager's close) asks about what would be lost, in every state.
class TestClosing final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void closeAsks_data();
    void closeAsks();

private:
    QTableWidget *table() const;
    BatchAutoalignWidget *taskTable() const;
    void openEditedList();
    void startEditorJob(bool sent);
    void startAlignmentRows(bool sent, FakeDialogs &setup);
    void startConversion();
    // Closes by the road; true when the program was told to quit.
    bool closeBy(const QString &road);

    // Shared by all data rows: a partial file left by one conversion would be counted in the next
    // one.
    QTemporaryDir m_dir;
    QString m_media;
    QString m_clip;
    // Made by init and deleted by cleanup for each data row, so no widget state passes from one
    // row to the next.
    CotentWidget *m_window = nullptr;
    // Editor and task table run their jobs on separate threads, so each has its own gate and
    // flags.
    HeldJob m_editorJob;
    HeldJob m_rowJob;
};

// Runs once, before the first window exists. The subtitle file has a single entry, the one
// openEditedList changes. The a.mp4 and b.mp4 of the task rows are not made here; they serve as
// names only.
void TestClosing::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    FakeMediaPlayer::install();
    m_media = m_dir.filePath(QStringLiteral("talk.wav"));
    QVERIFY(makeToneBurstMedia(m_media, 2));
    m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(makeNoiseVideo(m_clip, 1));
    QVERIFY(writeFileBytes(m_dir.filePath(QStringLiteral("talk.srt")),
                           "1\r\n00:00:01,000 --> 00:00:02,000\r\none\r\n\r\n"));
}

// Runs before every data row. It clears what the former row may have left in the globals, then
// builds the window on that empty state.
void TestClosing::init()
{
    g_taskRunning = false;
    g_mediaPath.clear();
    g_currentProjectPath.clear();
    {
        // The mutex is held for the list and the text path together, and let go before the window
        // is made.
        QMutexLocker lock(&g_srtEntriesMutex);
        g_srtEntries.clear();
        g_textPath.clear();
    }
    batchQueue().clear();
    // cleanup left both gates open; unless closed again, the next held job would run straight
    // through.
    m_editorJob.release.close();
    m_rowJob.release.close();
    m_editorJob.running = false;
    m_rowJob.running = false;
    UserSession::instance().setLogin(true);
    setConfigValue(QStringLiteral("/BaseSet/ShowSystemTip"), QStringLiteral("0"));
    m_window = new CotentWidget(nullptr);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestClosing::cleanup()
{
    // Has to come before the waits below: a job still held at its gate would never end and wait()
    // would block for good.
    m_editorJob.release.open();
    m_rowJob.release.open();
    m_window->mainWidget()->progressWidget()->srtThread()->wait();
    // A row's end starts the next row: its job would outlive the window
    // and mark the next test's job as running.
    do {
        taskTable()->batchThread()->wait();
        QCoreApplication::processEvents();
    } while (taskTable()->batchThread()->isRunning());
    CvtVideoWrapper::instance()->stop(true);
    QCoreApplication::processEvents();
    g_taskRunning = false;
    // Deleted after the threads and the conversion have ended, as the threads are reached through
    // this window's widgets.
    delete m_window;
    m_window = nullptr;
    batchQueue().clear();
    setMediaOpened(false);
    UserSession::instance().setLogin(false);
}

// Found by object name, since the content widget may hold other tables.
QTableWidget *TestClosing::table() const
{
    return m_window->mainWidget()->contentWidget()->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

BatchAutoalignWidget *TestClosing::taskTable() const
{
    return m_window->taskManageWidget()->findChild<BatchAutoalignWidget *>();
}

// Opens the media and the one-entry subtitle file, then changes the entry's text through the
// keyboard as a user would, so the list becomes unsaved by the normal way of editing.
void TestClosing::openEditedList()
{
    emit g_signalProxy->signal_SelectMediafile(m_media);
    m_window->mainWidget()->contentWidget()->videoWidget()->slot_clickPlaySwitchButton();
    emit g_signalProxy->signal_SelectTxtfile(m_dir.filePath(QStringLiteral("talk.srt")));
    // Key presses and the focus widget below depend on this window being the active one.
    QVERIFY(activateForKeys(m_window));
    QTableWidget *cells = table();
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->visualItemRect(cells->item(0, 3)).center());
    QTest::keyClick(cells, Qt::Key_F2);
    // F2 opens the cell's editor, which takes the focus; that is the way to reach it, as the table
    // creates it on demand.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("edited"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(cells->item(0, 3)->text(), QStringLiteral("edited"));
}

// Flag and driver are set before the signal that starts recognition. Waiting for running makes
// sure that the job is inside the driver when the window is closed.
void TestClosing::startEditorJob(bool sent)
{
    emit g_signalProxy->signal_SelectMediafile(m_media);
    m_editorJob.sent = sent;
    m_window->mainWidget()->progressWidget()->srtThread()->setJobDriver(m_editorJob.driver());
    emit g_signalProxy->signal_NoticeVoiceRecognition();
    QTRY_VERIFY(m_editorJob.running);
}

// Adds two media files through the faked file dialog, gives both a script and starts them all. The
// caller's setup must be alive during the click, because it answers that dialog.
void TestClosing::startAlignmentRows(bool sent, FakeDialogs &setup)
{
    BatchAutoalignWidget *tasks = taskTable();
    m_rowJob.sent = sent;
    tasks->batchThread()->setJobDriver(m_rowJob.driver());
    setup.filesAnswers << QStringList{m_dir.filePath(QStringLiteral("a.mp4")), m_dir.filePath(QStringLiteral("b.mp4"))};
    tasks->findChild<QToolButton *>(QStringLiteral("addMediaButton"))->click();
    // The queue addresses a row by its key, not its position, so the key is looked up first.
    for (int row = 0; row < 2; ++row)
        batchQueue().setScript(batchQueue().keyAt(row), m_dir.filePath(QStringLiteral("talk.srt")));
    tasks->findChild<QToolButton *>(QStringLiteral("toolButton_AllStart"))->click();
    QTRY_VERIFY(m_rowJob.running);
}

void TestClosing::startConversion()
{
    TaskItem job;
    job.name = QStringLiteral("20260101000000");
    job.source = m_clip;
    job.output = m_dir.filePath(QStringLiteral("out.mp4"));
    job.type = TaskTypeConversion;
    // Real-time reading of an endless loop: running until stopped.
    job.args = QStringList{"-y", "-re", "-stream_loop", "-1", "-i", m_clip, "-c:v", "libx264", job.output};
    emit g_signalProxy->signal_addVideoTask(job);
    CvtVideoWrapper::instance()->startNext();
    QVERIFY(CvtVideoWrapper::instance()->isRunning());
    // ffmpeg needs a moment to create its output. Without this wait, finding no partial file after
    // a quit would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(partialFiles(m_dir.path()).size() == 1, 20000);
}

bool TestClosing::closeBy(const QString &road)
{
    return closeAsksToQuit([&] {
        if (road == QLatin1String("title bar")) {
            // Each page has its own title bar, so the button is searched for on the page now
            // shown, by its "name" property and visibility.
            QWidget *page = m_window->pageStack()->currentWidget();
            for (QToolButton *button : page->findChildren<QToolButton *>()) {
                if (button->property("name").toString() == QLatin1String("close") && button->isVisible())
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        } else {
            // What the window system sends on Alt+F4 or a taskbar's Close.
            QCloseEvent close;
            // Sent to the native window's QWindow rather than the widget, so it passes through
            // Qt's own handling as a real request does. The handle exists because init has shown
            // the window.
            QCoreApplication::sendEvent(m_window->windowHandle(), &close);
        }
    });
}

void TestClosing::closeAsks_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QList<Reply>>("replies");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("quits");
    const QString save = QString::fromUtf8(kSave);
    struct State
    {
        const char *name;
        const char *state;
        QList<Reply> replies;
        QStringList questions;
        bool quits;
    };
    // Replies are given in the order of the questions. To the save question, Cancel means "don't
    // save" and the program quits, while Dismissed keeps the window. Stopping the editor job asks
    // twice: Ok stops it, then Cancel declines to save.
    const QList<State> states{
        {"nothing open", "clean", {}, {}, true},
        {"edited: don't save", "edited", {Reply::Cancel}, {save}, true},
        {"edited: cancel", "edited", {Reply::Dismissed}, {save}, false},
        {"editor job before upload: stop", "job", {Reply::Ok, Reply::Cancel},
         {QString::fromUtf8(kJobNotCharged), save}, true},
        {"editor job uploading: keep it", "job sent", {Reply::Cancel}, {QString::fromUtf8(kJobCharged)}, false},
        {"row before upload: quit", "row", {Reply::Ok}, {QString::fromUtf8(kRowNotCharged)}, true},
        {"row uploading: keep it", "row sent", {Reply::Cancel}, {QString::fromUtf8(kRowCharged)}, false},
        {"conversion: quit", "conversion", {Reply::Ok}, {QString::fromUtf8(kConversion)}, true},
        {"conversion: keep it", "conversion", {Reply::Cancel}, {QString::fromUtf8(kConversion)}, false},
    };
    // Indexed by the page value itself; the empty name fills index 0.
    const QStringList pages{QString(), QStringLiteral("start"), QStringLiteral("editor"), QStringLiteral("conversion"),
                            QStringLiteral("tasks")};
    // An edit kept by "取消" on every page by both roads; every other state
    // once by each road, on the pages in turn.
    const QList<const char *> roads{"title bar", "window manager"};
    for (int r = 0; r < roads.size(); ++r) {
        for (int i = 0; i < states.size(); ++i) {
            const State &s = states.at(i);
            for (int page = PageStart; page <= PageTasks; ++page) {
                // Index 2 is "edited: cancel"; moving the entries above means changing this
                // number.
                const bool everyPage = i == 2;
                // State 5 comes on PageStart + 1 by the title bar (5 % 4 = 1) and on PageStart + 2
                // by the window manager (6 % 4 = 2). Each road gives 8 rows for the other states
                // and 4 for the edited one, 24 in all.
                if (!everyPage && page != PageStart + (i + r) % 4)
                    continue;
                QTest::addRow("%s, %s page, %s", roads.at(r), qPrintable(pages.at(page)), s.name)
                    << QString::fromLatin1(roads.at(r)) << page << QString::fromLatin1(s.state) << s.replies
                    << s.questions << s.quits;
            }
        }
    }
}

void TestClosing::closeAsks()
{
    QFETCH(QString, road);
    QFETCH(int, page);
    QFETCH(QString, state);
    QFETCH(QList<Reply>, replies);
    QFETCH(QStringList, questions);
    QFETCH(bool, quits);

    {
        // Separate from the dialogs below, so questions asked while setting up cannot be mistaken
        // for those of closing. There must be none.
        FakeDialogs setup;
        if (state == QLatin1String("edited"))
            openEditedList();
        else if (state.startsWith(QLatin1String("job")))
            startEditorJob(state.endsWith(QLatin1String("sent")));
        else if (state.startsWith(QLatin1String("row")))
            startAlignmentRows(state.endsWith(QLatin1String("sent")), setup);
        else if (state == QLatin1String("conversion"))
            startConversion();
        QCOMPARE(setup.questionTexts(), QStringList());
    }
    // Comes after the setup, so that the wanted page is the current one when closeBy looks for its
    // button.
    emit g_signalProxy->signal_clickTab(page, 0);

    FakeDialogs dialogs;
    dialogs.replies = replies;
    QCOMPARE(closeBy(road), quits);
    QCOMPARE(dialogs.questionTexts(), questions);
    // Holds for both outcomes: being told to quit does not hide the window here, and cleanup still
    // uses it.
    QVERIFY(m_window->isVisible());
    if (state == QLatin1String("edited") && !quits)
        QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("edited"));
    // The gate is still closed at this point, so after a quit the flag has to fall without waiting
    // for the driver to return.
    if (state.startsWith(QLatin1String("job")))
        QCOMPARE(g_taskRunning, !quits);
    if (state == QLatin1String("conversion")) {
        // The program's end removes the unfinished file; staying keeps it running.
        QCOMPARE(CvtVideoWrapper::instance()->isRunning(), !quits);
        QCOMPARE(partialFiles(m_dir.path()).size(), quits ? 0 : 1);
        // The final name must not appear in either case, since the endless conversion never
        // completes.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("out.mp4"))));
    }
}

QTEST_MAIN(TestClosing)
#include "test_closing.moc"
