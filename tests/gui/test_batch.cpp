/*
 * Tests the batch page, BatchAutoalignWidget, with its shared queue, worker thread, table models,
 * delegates and the frame around it. A test builds a page, fills the global queue, acts through
 * buttons, slots or hub signals, and then compares g_batchTasks with what the page's model shows.
 * Scripted FakeDialogs answer the page's questions, and a job driver set on the worker thread
 * replaces the real subtitle job except in the end-to-end test. The queue, login state and
 * settings are global, so init() resets them before each run. The page has to exist before the
 * queue is filled, because building one starts the list anew. A test that ran the worker calls
 * finishWorker() before it judges the final row states.
 */
#include "appstate.h"
#include "batchautoalignwidget.h"
#include "batchqueue.h"
#include "batchthread.h"
#include "buttondelegate.h"
#include "cvtvideowrapper.h"
#include "elidedpath.h"
#include "progressbardelegate.h"
#include "fakedialogs.h"
#include "guitestsupport.h"
#include "infotipwidget.h"
#include "loopback.h"
#include "projectliststore.h"
#include "recognitionjob.h"
#include "runrecord.h"
#include "settings.h"
#include "signalrecorder.h"
#include "srtthread.h"
#include "signalproxy.h"
#include "standinlogin.h"
#include "standinprocess.h"
#include "tablemodel.h"
#include "taskmanagewidget.h"
#include "taskmodel.h"
#include "tasktableview.h"
#include "testbytes.h"
#include "testenv.h"
#include "testmedia.h"
#include "usersession.h"
#include "waitablevalue.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>

namespace {

// Builds a task by hand, outside the queue, for feeding a TableModel directly. The number stays 1
// whatever the position, and the output path follows the queue's rule of media path plus ".srt".
BatchTask row(const QString &media, const QString &script = {})
{
    BatchTask task;
    task.number = 1;
    task.mediaPath = media;
    task.scriptPath = script;
    task.outputPath = media + ".srt";
    task.statusText = QStringLiteral("未开始");
    return task;
}

// Fills the queue with rows of media paths; "*" after a path gives it a script.
void fill(const QStringList &rows)
{
    // Clearing first makes numbering begin at 1 again. The item "/v/a.mp4*" then becomes media
    // "/v/a.mp4" with script "/v/a.mp4.txt"; neither file has to exist.
    batchQueue().clear();
    for (const QString &item : rows) {
        const bool script = item.endsWith('*');
        const QString media = script ? item.chopped(1) : item;
        batchQueue().addMedia(media, script ? media + ".txt" : QString());
    }
}

// Turns a table position into the key that the queue's calls expect. Look it up right before use,
// because positions shift when a row above is deleted while the key stays with its row.
int keyAt(int row)
{
    return batchQueue().keyAt(row);
}

// Makes the selection exactly the given positions. The old selection is dropped first, so an empty
// list leaves nothing selected, and the Rows flag widens each first-column index to its whole row.
void selectRows(BatchAutoalignWidget &page, const QList<int> &rows)
{
    auto *view = page.findChild<QTableView *>(QStringLiteral("tableView"));
    view->clearSelection();
    for (int r : rows)
        view->selectionModel()->select(page.model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Condenses the queue into one string to compare, as "number, taken, queued" for each row. "2TQ"
// is row 2 running, "2-Q" waiting, "2T-" done and "2--" new, paused or failed. Tests with a local
// variable called flags reach it as ::flags().
QString flags()
{
    QStringList out;
    for (const BatchTask &t : g_batchTasks)
        out << QStringLiteral("%1%2%3").arg(t.number).arg(t.taken ? 'T' : '-').arg(t.queued ? 'Q' : '-');
    return out.join(' ');
}

// Reads the status texts from the page's model and not from g_batchTasks, so a change in the queue
// that does not reach the table shows up as a failure.
QStringList shownTexts(BatchAutoalignWidget &page)
{
    QStringList out;
    for (const BatchTask &t : page.model()->tasks())
        out << t.statusText;
    return out;
}

// A job driver that fails at once, so started rows end without files.
int failingDriver(const SrtJobInput &, SrtEntryList &, SrtProgressCallback, void *, QString *)
{
    // Any result other than 0 counts as a failure. No entry is filled in and no progress is
    // reported, so the row ends straight from its first stage.
    return 3;
}

// The text a cell of the page's table shows.
struct CellText : ProgressBarDelegate
{
    // Deriving from the delegate makes its protected initStyleOption() callable. This gives the
    // text after the delegate has shortened it, without painting or reading pixels.
    QString of(QTableView *view, const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        // The cell's real rectangle has to be in the option before initStyleOption() runs, so that
        // text cut to the cell's width is cut for this column.
        option.rect = view->visualRect(index);
        initStyleOption(&option, index);
        return option.text;
    }
};

// A job as the conversion page hands it over.
TaskItem conversionJob(const QString &source, const QString &subtitle)
{
    // The name serves as the row's id in the queue, so two jobs in one test need different names.
    // Cutting four characters assumes a suffix like ".mp4": "/v/b.mp4" gives the output
    // "/v/b_out.mp4".
    TaskItem item;
    item.name = QStringLiteral("20260101120000");
    item.type = 3;
    item.source = source;
    item.subtitle = subtitle;
    item.output = source.chopped(4) + QStringLiteral("_out.mp4");
    item.args = QStringList{"-i", source};
    return item;
}

// What a job driver that succeeds hands back: one line.
int oneEntryResult(SrtEntryList &entries)
{
    entries.resize(1);
    entries[0].end = secondsToTime(1.0);
    entries[0].text = "hello";
    // Zero is the success code; the row counts as done and the worker goes on to write the
    // subtitle file from these entries.
    return 0;
}

// The user's start of the one row a.mp4 in the folder, with its script.
void startRowWithScript(BatchAutoalignWidget &page, const QTemporaryDir &dir)
{
    // Relies on the queue being empty, so that a.mp4 is at position 0, and on a job driver being
    // set already, since neither file is created. The script is given beforehand so that the start
    // raises no question about missing scripts.
    page.addMediaFiles({dir.filePath("a.mp4")});
    batchQueue().setScript(keyAt(0), dir.filePath("a.txt"));
    selectRows(page, {0});
    page.findChild<QToolButton *>(QStringLiteral("toolButton_Start"))->click();
}

// Waits for the worker and lets the page handle its end. QTRY_VERIFY processes events between the
// short waits, so reports queued by the worker still arrive. A thread that was never started
// counts as ended, so tests in which nothing ran may call this too.
void finishWorker(BatchAutoalignWidget &page)
{
    // isRunning() turns false just before the thread sends finished(); once
    // the thread has ended the page's handler is waiting in the event queue.
    QTRY_VERIFY(page.batchThread()->wait(10));
    QCoreApplication::processEvents();
}

} // namespace

class TestBatch final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void addMedia_data();
    void addMedia();
    void addMediaSameNameScript();
    void addScript();
    void scriptCellIgnoresOutsideRelease();
    void conversionRowTakesNoScript();
    void rowTextsFollowTheJob();
    void startGates_data();
    void startGates();
    void startQuestion_data();
    void startQuestion();
    void pauseAndDelete_data();
    void pauseAndDelete();
    void progressReports_data();
    void progressReports();
    void pauseRunningMediaRow_data();
    void pauseRunningMediaRow();
    void queueRunsRowsInTurn();
    void failedRowFreesWorker();
    void conversionRows();
    void clearCache_data();
    void clearCache();
    void openOutput();
    void headerWidths();
    void statusColumnFitsItsTexts_data();
    void statusColumnFitsItsTexts();
    void statusReadableInTheWindow_data();
    void statusReadableInTheWindow();
    void frameMaximiseRestore();
    void models();
    void cellsPaintOnceWithoutFocusFrame();
    void elidedPaths_data();
    void elidedPaths();
    void longPathsShowTheirNames();
    void contextMenuOnEmptySpace();
    void endToEnd();

private:
    // Used by endToEnd() alone; the other tests run against a closed port and need no service
    // process.
    StandinProcess m_standin;
};

// Runs once before the first init(), so the warning check and the test folders are in place before
// any page is built.
void TestBatch::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
}

void TestBatch::init()
{
    // A failed row asks the service about the session: nobody answers here.
    g_serviceHost = QStringLiteral("127.0.0.1");
    g_servicePort = closedPort();
    // A start while logged out is turned into a login request, so every test begins logged in and
    // startGates() undoes this where it needs to.
    UserSession::instance().setLogin(true);
    g_batchTasks.clear();
    // Answering the missing-script question with "自动生成" switches this on, and it outlives the
    // page, so it is reset to keep one test's answer from reaching the next.
    g_autoGenerateScript = false;
}

// "existing" fills the queue before the dialog, "chosen" is what the dialog returns and "after" is
// the queue's media in order. An empty message means that no information box may appear.
void TestBatch::addMedia_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("message");
    QTest::addRow("two files") << QStringList() << QStringList{"/v/a.mp4", "/v/b.mkv"}
                               << QStringList{"/v/a.mp4", "/v/b.mkv"} << "";
    // A file named like a listed media file plus ".wav" counts as belonging to that media. It is
    // dropped without a message here, because the choice still added something.
    QTest::addRow("wav of a chosen video") << QStringList() << QStringList{"/v/a.mp4", "/v/a.mp4.wav"}
                                           << QStringList{"/v/a.mp4"} << "";
    QTest::addRow("wav alone of a row") << QStringList{"/v/a.mp4"} << QStringList{"/v/a.mp4.wav"}
                                        << QStringList{"/v/a.mp4"} << "音视频文件已经存在，不能重复添加!";
    QTest::addRow("duplicate alone") << QStringList{"/v/a.mp4"} << QStringList{"/v/a.mp4"}
                                     << QStringList{"/v/a.mp4"} << "音视频文件已经存在，不能重复添加!";
    // The duplicate is skipped silently since c.mp3 was added; the message is for a choice of
    // known files that adds nothing at all.
    QTest::addRow("duplicate among several") << QStringList{"/v/a.mp4"} << QStringList{"/v/a.mp4", "/v/c.mp3"}
                                             << QStringList{"/v/a.mp4", "/v/c.mp3"} << "";
    // Suffixes are compared without regard to case but as a whole: ".MP4" and ".Wav" pass, while
    // ".mp", a mere beginning of ".mp4", is left out along with ".txt".
    QTest::addRow("upper-case suffix, part of a suffix")
        << QStringList() << QStringList{"/v/CAMERA.MP4", "/v/x.mp", "/v/n.txt", "/v/B.Wav"}
        << QStringList{"/v/CAMERA.MP4", "/v/B.Wav"} << "";
    QTest::addRow("upper-case wav of a row") << QStringList{"/v/a.mp4"} << QStringList{"/v/a.mp4.WAV"}
                                             << QStringList{"/v/a.mp4"} << "音视频文件已经存在，不能重复添加!";
}

void TestBatch::addMedia()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, after);
    QFETCH(QString, message);
    BatchAutoalignWidget page;
    // The queue is filled after the page is built, because a new page begins with an empty list
    // and would discard rows added earlier.
    fill(existing);
    FakeDialogs dialogs;
    dialogs.filesAnswers << chosen;
    page.findChild<QToolButton *>(QStringLiteral("addMediaButton"))->click();
    QCOMPARE(dialogs.asked.first().kind, QStringLiteral("openFiles"));
    QCOMPARE(dialogs.asked.first().caption, QStringLiteral("打开音视频文件"));
    QCOMPARE(dialogs.asked.first().start, QString());

    QStringList media;
    for (const BatchTask &t : g_batchTasks) {
        media << t.mediaPath;
        QCOMPARE(t.outputPath, t.mediaPath + ".srt");
        // The path was appended just above, so the list's size is this row's one-based position:
        // numbers must run 1, 2, 3 without gaps.
        QCOMPARE(t.number, media.size());
    }
    QCOMPARE(media, after);
    QCOMPARE(dialogs.questionTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    // The record also holds the file dialog, which carries no question, so only entries of the
    // kind "ask" are held to the condition.
    for (const AskedDialog &asked : qAsConst(dialogs.asked))
        QVERIFY(asked.kind != QLatin1String("ask") || asked.question.qtBox);  // Qt's information box
    QCOMPARE(page.model()->rowCount(), g_batchTasks.size());
    QCOMPARE(page.model()->index(after.size() - 1, 5).data().toString(), QStringLiteral("未开始"));
}

// The script is looked up by the media name up to its first dot, so "a.b.mp4" finds "a.txt". No
// "c.txt" exists, so the second row stays without a script.
void TestBatch::addMediaSameNameScript()
{
    QTemporaryDir dir;
    // The temporary QFile closes at the end of the statement and leaves an empty file behind; the
    // lookup needs only its existence.
    QFile(dir.filePath("a.txt")).open(QIODevice::WriteOnly);
    BatchAutoalignWidget page;
    // Has to be checked before the files are added, since the search for a script takes place
    // while a row is being added.
    page.findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(true);
    page.addMediaFiles({dir.filePath("a.b.mp4"), dir.filePath("c.mp4")});
    QCOMPARE(g_batchTasks.at(0).scriptPath, dir.filePath("a.txt"));
    QCOMPARE(g_batchTasks.at(1).scriptPath, QString());
}

void TestBatch::addScript()
{
    BatchAutoalignWidget page;
    fill({"/v/a.mp4", "/v/b.mp4", "/v/c.mp4", "/v/d.mp4"});
    page.resize(900, 400);
    // The clicks below are aimed with visualRect(), so the table has to be laid out and shown
    // first.
    page.show();
    auto *view = page.findChild<QTableView *>(QStringLiteral("tableView"));
    ButtonDelegate *delegate = page.buttonDelegate();
    const QString answer = QStringLiteral("/texts/third.txt");
    // One answer is supplied for two dialogs: the first click receives it, and the second finds
    // none left and so acts as cancelled.
    FakeDialogs dialogs({answer});  // the second dialog is cancelled
    QSignalSpy clicked(delegate, &ButtonDelegate::signal_clicked);
    const QModelIndex cell = page.model()->index(2, 2);
    const QRect rect = view->visualRect(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(dialogs.count(QStringLiteral("openFile")), 1);
    QCOMPARE(dialogs.asked.first().caption, QStringLiteral("打开文本文件"));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(g_batchTasks.at(2).scriptPath, answer);
    // The folder of the chosen file is remembered twice, in the running program and in the stored
    // settings.
    QCOMPARE(g_folderPath, QStringLiteral("/texts"));
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/FolderPath")), QStringLiteral("/texts"));
    QCOMPARE(page.model()->index(2, 2).data().toString(), answer);

    // The script stays with its row when rows above it go.
    selectRows(page, {0});
    // Removing position 0 moves c.mp4 from 2 to 1 and d.mp4 from 3 to 2, so the script must now
    // show at 1 and the cell at 2 must be empty.
    page.slot_clickDeleteButton();
    QCOMPARE(g_batchTasks.at(2).mediaPath, QStringLiteral("/v/d.mp4"));
    QCOMPARE(page.model()->index(1, 2).data().toString(), answer);
    QCOMPARE(page.model()->index(2, 2).data().toString(), QString());

    // A cancelled dialog changes nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(page.model()->index(0, 2)).center());
    // The second count proves that the dialog did open; the delegate's signal count stays at 1
    // because it is sent for an accepted file alone.
    QCOMPARE(dialogs.count(QStringLiteral("openFile")), 2);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(g_batchTasks.at(0).scriptPath, QString());
}

// Sends the events straight to the delegate, without a view. The press at x = 5 lies in the 100
// pixel wide cell and the release at x = 150 outside it: both are reported as handled, yet no
// dialog opens, although an answer was ready for one.
void TestBatch::scriptCellIgnoresOutsideRelease()
{
    ButtonDelegate delegate;
    FakeDialogs dialogs({QStringLiteral("/t/a.txt")});
    TableModel model;
    model.setHeader({"a", "b", "c"});
    model.setTasks({BatchTask()});
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 30);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(150, 5), Qt::LeftButton, {}, {});
    QVERIFY(delegate.editorEvent(&press, &model, option, model.index(0, 2)));
    QVERIFY(delegate.editorEvent(&outside, &model, option, model.index(0, 2)));
    QVERIFY(dialogs.asked.isEmpty());
}

namespace {

// How many colours the grabbed cell shows.
int coloursIn(const QImage &image, const QRect &rect)
{
    // A blank cell yields 1, its background, and any drawn text or button raises the count.
    // QRect's bottom() and right() are the last pixels inside, hence the inclusive loops, and the
    // rectangle must lie within the image.
    QSet<QRgb> colours;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

} // namespace

// A conversion burns in the subtitle of its job: its script cell offers nothing.
void TestBatch::conversionRowTakesNoScript()
{
    BatchAutoalignWidget page;
    fill({"/v/a.mp4"});
    // The job carries no subtitle, so its script cell has no text either and any colour beyond the
    // background would have to come from a button.
    const TaskItem item = conversionJob(QStringLiteral("/v/b.mp4"), QString());
    page.slot_addVideoTask(item);
    batchQueue().pauseWaiting(BatchQueue::Kind::Conversion);  // nothing runs
    page.resize(1200, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *view = page.findChild<QTableView *>(QStringLiteral("tableView"));
    // One pixel is taken off each side so that the table's grid lines are not counted as colours
    // of the cell.
    const QRect mediaCell = view->visualRect(page.model()->index(0, 2)).adjusted(1, 1, -1, -1);
    const QRect conversionCell = view->visualRect(page.model()->index(1, 2)).adjusted(1, 1, -1, -1);
    // Grabbed before the first click, because a selected row is painted with another background.
    const QImage shown = view->viewport()->grab().toImage();
    QVERIFY(coloursIn(shown, mediaCell) > 2);  // the add-script button
    QCOMPARE(coloursIn(shown, conversionCell), 1);

    FakeDialogs dialogs({QStringLiteral("/t/b.txt")});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, conversionCell.center());
    QCOMPARE(dialogs.count(QStringLiteral("openFile")), 0);
    QCOMPARE(g_batchTasks.at(1).scriptPath, QString());
    // Clicking it selects the row, as any other cell does.
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view->selectionModel()->selectedRows().first().row(), 1);
    // The same click on the media row does open the dialog, and it receives the answer that the
    // conversion cell left unused. This shows that the earlier click failed to open one because of
    // the row and not because it missed.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, mediaCell.center());
    QCOMPARE(dialogs.count(QStringLiteral("openFile")), 1);
    QCOMPARE(g_batchTasks.at(0).scriptPath, QStringLiteral("/t/b.txt"));
}

// What a media row says at each stage of its job.
void TestBatch::rowTextsFollowTheJob()
{
    QTemporaryDir dir;
    // Shared with the worker: the test raises it, and the driver waits for a value above the last
    // one it saw. Values 1 to 3 each cause a report, and 4 lets the job end.
    WaitableValue<int> stage(0);
    BatchAutoalignWidget page;
    // Declared after the page, so it runs before the page is destroyed. If a check returns early,
    // the driver is still released instead of waiting on a value nobody will set.
    const auto letGo = qScopeGuard([&] { stage.set(4); });
    page.batchThread()->setJobDriver([&](const SrtJobInput &, SrtEntryList &entries, SrtProgressCallback cb,
                                         void *owner, QString *) {
        // Preparing the audio until the test lets the job go on, one stage at a time.
        for (int reached = 0; reached < 4;) {
            reached = stage.waitUntil([reached](int now) { return now > reached; });
            if (reached < 4) {
                // The fields are the stage, the total, the position and the owner, so 5 of 10
                // makes 50 percent. The stage picks the text: 1 is uploading the audio, 2
                // uploading the script and 3 generating.
                SrtProgressInfo info{reached, 10, 5, owner};
                cb(&info);
            }
        }
        return oneEntryResult(entries);
    });
    startRowWithScript(page, dir);
    const QStringList texts{"正在准备音频...", "正在上传音频...", "正在上传文本...", "正在生成字幕..."};
    // Step 0 sets the value it already has and causes no report: the preparing text stands from
    // the start of the job. Each text is awaited before the next step, as the shared value holds
    // just the latest stage and a faster test would skip some.
    for (int step = 0; step < texts.size(); ++step) {
        stage.set(step);
        QTRY_COMPARE(shownTexts(page), QStringList{texts.at(step)});
    }
    stage.set(4);
    finishWorker(page);
    QCOMPARE(shownTexts(page), QStringList{"字幕已生成"});
}

void TestBatch::startGates_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("logins");
    QTest::addColumn<QString>("message");
    QTest::addRow("start, logged out") << false << false << 1 << "";
    QTest::addRow("start all, logged out") << false << true << 1 << "";
    // The two buttons have different wording for an empty list, so each needs its own expected
    // message.
    QTest::addRow("start, empty") << true << false << 0 << "请先添加文件";
    QTest::addRow("start all, empty") << true << true << 0 << "请先添加任务";
}

void TestBatch::startGates()
{
    QFETCH(bool, loggedIn);
    QFETCH(bool, all);
    QFETCH(int, logins);
    QFETCH(QString, message);
    UserSession::instance().setLogin(loggedIn);
    BatchAutoalignWidget page;
    // The logged-out cases get a row with a script, so neither an empty list nor a missing script
    // can be what stops the start; only the login is left as the cause.
    if (!loggedIn)
        fill({"/v/a.mp4*"});
    QSignalSpy login(g_signalProxy, &SignalProxy::signal_noticeShowLoginWidget);
    FakeDialogs dialogs;
    page.findChild<QToolButton *>(all ? QStringLiteral("toolButton_AllStart") : QStringLiteral("toolButton_Start"))
        ->click();
    QCOMPARE(login.count(), logins);
    // questionsSeen() joins title and text with "|", so the box's title is compared as well.
    QCOMPARE(dialogs.questionsSeen(), message.isEmpty() ? QStringList() : QStringList{"提示|" + message});
    QVERIFY(!page.batchThread()->isRunning());
    // A refused start must leave no row queued; otherwise the row would run with a later start
    // that did not choose it.
    QVERIFY(std::none_of(g_batchTasks.cbegin(), g_batchTasks.cend(), [](const BatchTask &t) { return t.queued; }));
}

void TestBatch::startQuestion_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("autoGenerate");
    QTest::addColumn<bool>("escape");  // the question is shown in Qt's box and Escape pressed
    // Rows: 1 no script, 2 script, 3 no script; start selects rows 1 and 2.
    // "取消" is the Cancel reply, "自动生成" Ok; "暂不处理" and Escape dismiss.
    QTest::addRow("all, cancel") << true << Reply::Cancel << "1-- 2-- 3--" << false << false;
    // All three rows are queued and the worker takes the first at once, giving "1TQ 2-Q 3-Q". With
    // a selected start, row 3 was not chosen and stays "3--".
    QTest::addRow("all, generate") << true << Reply::Ok << "1TQ 2-Q 3-Q" << true << false;
    // Dismissing is not cancelling: the rows without a script are passed over and row 2, which has
    // one, still starts.
    QTest::addRow("all, not now") << true << Reply::Dismissed << "1-- 2TQ 3--" << false << false;
    QTest::addRow("all, escape") << true << Reply::Dismissed << "1-- 2TQ 3--" << false << true;
    QTest::addRow("selected, generate") << false << Reply::Ok << "1TQ 2-Q 3--" << true << false;
    QTest::addRow("selected, not now") << false << Reply::Dismissed << "1-- 2TQ 3--" << false << false;
}

void TestBatch::startQuestion()
{
    QFETCH(bool, all);
    QFETCH(Reply, reply);
    QFETCH(QString, flags);
    QFETCH(bool, autoGenerate);
    QFETCH(bool, escape);
    BatchAutoalignWidget page;
    // The outcome of the job does not matter here, so it fails at once and the real one is not
    // run.
    page.batchThread()->setJobDriver(failingDriver);
    fill({"/v/a.mp4", "/v/b.mp4*", "/v/c.mp4"});
    selectRows(page, {0, 1});
    FakeDialogs dialogs;
    if (escape) {
        // The page's own question, answered in Qt's box by the key.
        dialogs.whenAsked = [&dialogs](const AskedDialog &asked) {
            // The box blocks in its own event loop, so the key press is queued before it opens.
            // The timer fires inside that loop, when the box is the active modal widget.
            QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
            dialogs.replies << QtUserDialogs().ask(nullptr, asked.question);
        };
    } else {
        dialogs.replies << reply;
    }
    if (all)
        page.slot_clickAllStartButton();
    else
        page.slot_clickStartButton();
    // One question is enough for the whole start, although rows 1 and 3 both lack a script.
    QCOMPARE(dialogs.questionTexts().size(), 1);
    const Question asked = dialogs.asked.first().question;
    QVERIFY(asked.text.startsWith(QStringLiteral("当前列表中存在未指定字幕文稿的视频文件")));
    QCOMPARE(asked.title, QStringLiteral("选择操作"));
    QVERIFY(asked.qtBox);
    QCOMPARE((QStringList{asked.cancelText, asked.okText, asked.noText}),
             (QStringList{"取消", "自动生成", "暂不处理"}));
    // The driver may have failed by now, but the page learns of it through the event loop, which
    // has not run since the start. The started row therefore still reads "TQ".
    QCOMPARE(::flags(), flags);
    QCOMPARE(g_autoGenerateScript, autoGenerate);
    if (flags.contains('T')) {
        // The first queued row runs; a row without a script runs as a recognition.
        const int started = flags.startsWith("1T") ? 0 : 1;
        QCOMPARE(page.batchThread()->task().mediaPath, g_batchTasks.at(started).mediaPath);
        QCOMPARE(page.batchThread()->recognition(), started == 0);
        QVERIFY(page.isBusy());
    }
    finishWorker(page);
}

void TestBatch::pauseAndDelete_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("media");
    // Before: 1 new, 2 waiting, 3 running, 4 waiting, 5 done.
    QTest::addRow("pause selected") << "pause" << QList<int>{0, 1, 2} << "1-- 2-- 3TQ 4-Q 5T-"
                                    << QStringList{"a", "b", "c", "d", "e"};
    QTest::addRow("pause all") << "pauseAll" << QList<int>{} << "1-- 2-- 3TQ 4-- 5T-"
                               << QStringList{"a", "b", "c", "d", "e"};
    // Rows 2, 3 and 5 are selected, but the running row 3 is kept. The remaining a, c and d are
    // renumbered 1 to 3, so the running row reads "2TQ" afterwards.
    QTest::addRow("delete keeps running row") << "delete" << QList<int>{1, 2, 4} << "1-- 2TQ 3-Q"
                                              << QStringList{"a", "c", "d"};
    QTest::addRow("delete nothing selected") << "delete" << QList<int>{} << "1-- 2-Q 3TQ 4-Q 5T-"
                                             << QStringList{"a", "b", "c", "d", "e"};
}

void TestBatch::pauseAndDelete()
{
    QFETCH(QString, action);
    QFETCH(QList<int>, selected);
    QFETCH(QString, flags);
    QFETCH(QStringList, media);
    BatchAutoalignWidget page;
    fill({"a*", "b*", "c*", "d*", "e*"});
    BatchQueue &queue = batchQueue();
    // The row states are produced on the queue alone, with no worker thread. Rows 2 and 4 are
    // queued last on purpose: had they been waiting earlier, takeNext() could have picked one of
    // them instead of the row meant to be running or done.
    queue.start({keyAt(2)}, false);
    queue.takeNext(BatchQueue::Kind::Media);
    queue.start({keyAt(4)}, false);
    queue.jobFinished(queue.takeNext(BatchQueue::Kind::Media));
    queue.start({keyAt(1), keyAt(3)}, false);
    selectRows(page, selected);
    if (action == "pause")
        page.findChild<QToolButton *>(QStringLiteral("toolButton_Pause"))->click();
    else if (action == "pauseAll")
        page.findChild<QToolButton *>(QStringLiteral("toolButton_Allpause"))->click();
    else
        page.findChild<QToolButton *>(QStringLiteral("toolButton_Delete"))->click();
    QCOMPARE(::flags(), flags);
    QStringList stored;
    for (const BatchTask &t : g_batchTasks)
        stored << t.mediaPath;
    QCOMPARE(stored, media);
    // Flags cannot tell a paused row from a new one, as both read "--", so the text is checked as
    // well. Row 2 was waiting in both pause cases.
    if (action.startsWith("pause"))
        QCOMPARE(shownTexts(page).at(1), QStringLiteral("已暂停"));
    QCOMPARE(page.model()->rowCount(), g_batchTasks.size());
}

void TestBatch::progressReports_data()
{
    QTest::addColumn<int>("reported");  // row position the worker reports
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("percent");   // shown percent of the running row 2
    QTest::addColumn<QString>("text");
    // 5 of 10 gives 50. The next cases hold the limits: a negative position shows 0, and a total
    // of 0 shows 0 as well instead of being divided by.
    QTest::addRow("half") << 1 << 5 << 10 << 50 << "正在生成字幕...";
    QTest::addRow("negative") << 1 << -5 << 10 << 0 << "正在生成字幕...";
    QTest::addRow("no total") << 1 << 3 << 0 << 0 << "正在生成字幕...";
    // A position equal to the total is completion, and the finished text replaces the one sent
    // with the report.
    QTest::addRow("completion") << 1 << 1 << 1 << 100 << "字幕已生成";
    // The reports belong to the running row, whatever position it started at.
    QTest::addRow("beyond the list") << 9 << 5 << 10 << 50 << "正在生成字幕...";
    QTest::addRow("negative row") << -1 << 5 << 10 << 50 << "正在生成字幕...";
}

void TestBatch::progressReports()
{
    QFETCH(int, reported);
    QFETCH(int, pos);
    QFETCH(int, total);
    QFETCH(int, percent);
    QFETCH(QString, text);
    BatchAutoalignWidget page;
    fill({"a*", "b*", "c*"});
    // Makes row 2 the running one without a thread, so the page's slots can be called directly and
    // in a fixed order.
    batchQueue().start({keyAt(1)}, false);
    batchQueue().takeNext(BatchQueue::Kind::Media);
    page.slot_noticeBatchProgress(reported, pos, total, QStringLiteral("正在生成字幕..."));
    const BatchTask shown = page.model()->tasks().at(1);
    QCOMPARE(shown.percent, percent);
    QCOMPARE(shown.statusText, text);
    QCOMPARE(g_batchTasks.at(1).statusText, text);
    // The row is done only when the worker has written its files.
    QCOMPARE(::flags(), QStringLiteral("1-- 2TQ 3--"));
    // The thread's end arrives with no finished job behind it, so the row counts as failed: it is
    // released to "2--" and gets the general reason as its tooltip, even after a report of
    // completion.
    page.slot_Threadfinished();
    QCOMPARE(::flags(), QStringLiteral("1-- 2-- 3--"));
    QCOMPARE(page.model()->index(1, 5).data(Qt::ToolTipRole).toString(), QStringLiteral("任务未完成"));
    // A failed row's bar stays where the job stopped, and never says it finished.
    QCOMPARE(page.model()->tasks().at(1).percent, qMin(percent, 99));
}

void TestBatch::pauseRunningMediaRow_data()
{
    QTest::addColumn<bool>("audioSent");  // before the pause
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("end");
    // No report has been sent yet, so the job can still stop on request and leaves no subtitle
    // file.
    QTest::addRow("preparing the audio") << false << "正在暂停..." << "已暂停";
    // Its result is kept: the service time was spent on it.
    QTest::addRow("service at work") << true << "正在生成字幕，无法中途暂停" << "字幕已生成";
}

void TestBatch::pauseRunningMediaRow()
{
    QFETCH(bool, audioSent);
    QFETCH(QString, announced);
    QFETCH(QString, end);
    QTemporaryDir dir;
    // Orders from the test to the driver: Nothing keeps it waiting, ReportAgain asks for one more
    // report and Finish lets it succeed.
    enum Told { Nothing, ReportAgain, Finish };
    WaitableValue<Told> told(Nothing);
    BatchAutoalignWidget page;
    const auto letGo = qScopeGuard([&] { told.set(Finish); });
    // Set by the worker and polled by the test, so the pause comes when the driver is certainly
    // running and past its first report.
    std::atomic<bool> waiting{false};
    page.batchThread()->setJobDriver([&](const SrtJobInput &, SrtEntryList &entries, SrtProgressCallback cb,
                                         void *owner, QString *) {
        SrtProgressInfo info{1, 10, 5, owner};
        if (audioSent)
            cb(&info);
        waiting = true;
        for (;;) {
            // As the real job: the audio preparation stops on the thread's
            // interruption. A request wakes nothing: it is looked at every 5 ms.
            if (!told.waitUntil([](Told t) { return t != Nothing; }, std::chrono::milliseconds(5))) {
                // The interruption is heeded only while the audio has not been sent. After that
                // the driver ignores it and works on to its result.
                if (!audioSent && QThread::currentThread()->isInterruptionRequested())
                    return kSrtJobStopped;
                continue;
            }
            if (told.get() == Finish)
                break;
            // The order is reset before the report goes out. The test sends Finish only after
            // seeing that report, so this reset cannot overwrite it.
            told.set(Nothing);
            info = SrtProgressInfo{3, 10, 8, owner};
            cb(&info);
        }
        return oneEntryResult(entries);
    });
    startRowWithScript(page, dir);
    QTRY_VERIFY(waiting);
    // The report crosses from the worker to the GUI thread through the event loop, hence the
    // retrying comparison. With no report sent, the bar stays at 0.
    QTRY_COMPARE(page.model()->tasks().at(0).percent, audioSent ? 50 : 0);

    selectRows(page, {0});
    page.findChild<QToolButton *>(QStringLiteral("toolButton_Pause"))->click();
    // Said at once, and kept through the job's progress reports.
    QCOMPARE(shownTexts(page), QStringList{announced});
    if (audioSent) {
        told.set(ReportAgain);
        // 8 of 10 makes 80, which proves that the new report arrived; only then does the unchanged
        // text mean that the announcement was kept.
        QTRY_COMPARE(page.model()->tasks().at(0).percent, 80);
        QCOMPARE(shownTexts(page), QStringList{announced});
        told.set(Finish);
    }
    finishWorker(page);
    QCOMPARE(shownTexts(page), QStringList{end});
    // A stopped job writes nothing, while one too far along to stop still has its result saved.
    QCOMPARE(QFile::exists(dir.filePath("a.mp4.srt")), audioSent);
    if (audioSent)
        return;
    // A paused row starts again from the beginning.
    QCOMPARE(::flags(), QStringLiteral("1--"));
    // Set before the restart, so that the second run finds the order to finish at its first look.
    told.set(Finish);
    selectRows(page, {0});
    page.findChild<QToolButton *>(QStringLiteral("toolButton_Start"))->click();
    finishWorker(page);
    QCOMPARE(shownTexts(page), QStringList{"字幕已生成"});
}

void TestBatch::queueRunsRowsInTurn()
{
    QTemporaryDir dir;
    // The first job waits until a row above it was deleted.
    Gate release;
    BatchAutoalignWidget page;
    const auto letGo = qScopeGuard([&] { release.open(); });
    QStringList order;
    QList<bool> kinds;
    // The driver is called once per job, so this count singles out the first job, which alone
    // waits at the gate.
    std::atomic<int> calls{0};
    page.batchThread()->setJobDriver([&](const SrtJobInput &input, SrtEntryList &entries, SrtProgressCallback cb,
                                         void *owner, QString *) {
        if (calls++ == 0)
            release.wait();
        order << QFileInfo(input.mediaPath).fileName();
        kinds << input.recognition;
        SrtProgressInfo info{1, 10, 5, owner};
        cb(&info);
        // Position 1 of 1 is the completion report; the row becomes done later, when its files are
        // written and the thread's end is handled.
        info = SrtProgressInfo{4, 1, 1, owner};
        cb(&info);
        return oneEntryResult(entries);
    });
    SignalRecorder updates(g_signalProxy, &SignalProxy::signal_UpdateList);
    // x.mp4 is there to be deleted above the running row. a.mp4 and c.wav get scripts, while b.mp3
    // gets none and has to run as a recognition.
    const QStringList names{"x.mp4", "a.mp4", "b.mp3", "c.wav"};
    QStringList paths;
    for (const QString &name : names)
        paths << dir.filePath(name);
    page.addMediaFiles(paths);
    batchQueue().setScript(keyAt(1), dir.filePath("a.txt"));
    batchQueue().setScript(keyAt(3), dir.filePath("c.txt"));
    FakeDialogs dialogs;
    // The first start selects just a.mp4, which has a script, and is asked all the same: the
    // question looks at the whole list and not at the selection.
    dialogs.replies << Reply::Dismissed << Reply::Ok;  // "暂不处理", then "自动生成"
    selectRows(page, {1});
    page.slot_clickStartButton();
    QCOMPARE(::flags(), QStringLiteral("1-- 2TQ 3-- 4--"));
    // While the worker runs a start only queues.
    selectRows(page, {2, 3});
    page.slot_clickStartButton();
    QCOMPARE(dialogs.questionTexts().size(), 2);
    QCOMPARE(::flags(), QStringLiteral("1-- 2TQ 3-Q 4-Q"));

    // Deleting the row above the running one moves it; its reports follow it.
    selectRows(page, {0});
    page.slot_clickDeleteButton();
    // The gate opens only after the deletion, so all of a.mp4's reports arrive when it has already
    // moved from position 1 to 0.
    release.open();
    QTRY_COMPARE_WITH_TIMEOUT(::flags(), QStringLiteral("1T- 2T- 3T-"), 10000);
    finishWorker(page);
    QCOMPARE(order, (QStringList{"a.mp4", "b.mp3", "c.wav"}));
    // The true in the middle is b.mp3, which ran as a recognition, between two alignments with
    // scripts.
    QCOMPARE(kinds, (QList<bool>{false, true, false}));
    QCOMPARE(shownTexts(page), (QStringList{"字幕已生成", "字幕已生成", "字幕已生成"}));
    // One list update is expected per finished job. The signals may still be on their way when the
    // rows are done, so the count is awaited.
    QTRY_COMPARE(updates.count(), 3);
    for (const char *name : {"a.mp4", "b.mp3", "c.wav"}) {
        QVERIFY(QFile::exists(dir.filePath(QString(name) + ".srt")));
        // A finished job also writes a project beside its media and enters it in the project list.
        QVERIFY(projectListIndexOf(dir.filePath(QString(name) + ".qvpro")) >= 0);
    }
    QVERIFY(!QFile::exists(dir.filePath("x.mp4.srt")));
}

void TestBatch::failedRowFreesWorker()
{
    QTemporaryDir dir;
    BatchAutoalignWidget page;
    std::atomic<int> failures{0};
    // The bad rows fail once each, as a job does when the balance is used up.
    page.batchThread()->setJobDriver([&](const SrtJobInput &input, SrtEntryList &entries, SrtProgressCallback cb,
                                         void *owner, QString *) {
        SrtProgressInfo info{1, 10, 5, owner};
        cb(&info);
        // The limit of two lets bad1.mp4 and bad2.mp4 fail once each in the first pass. When
        // bad1.mp4 is started again the count is used up and it succeeds.
        if (input.mediaPath.contains("bad") && failures < 2) {
            ++failures;
            return 74;
        }
        info = SrtProgressInfo{4, 1, 1, owner};
        cb(&info);
        entries.resize(1);
        return 0;
    });
    // The project list is global and may hold entries from earlier tests, so growth is measured
    // against this size.
    const int listSize = g_projectList.size();
    SignalRecorder updates(g_signalProxy, &SignalProxy::signal_UpdateList);
    page.addMediaFiles({dir.filePath("bad1.mp4"), dir.filePath("bad2.mp4"), dir.filePath("good.mp4")});
    // Scripts are set on all rows because this test has no scripted dialogs to answer a question.
    for (int row = 0; row < 3; ++row)
        batchQueue().setScript(keyAt(row), g_batchTasks.at(row).mediaPath + ".txt");
    page.slot_clickAllStartButton();
    // A failed row gives up both flags and the worker moves on by itself, so the good row finishes
    // without another start.
    QTRY_COMPARE(::flags(), QStringLiteral("1-- 2-- 3T-"));
    finishWorker(page);
    QVERIFY(!page.isBusy());
    const QString reason = SrtThread::errorText(74);
    QVERIFY(!reason.isEmpty());
    QCOMPARE(shownTexts(page).at(0), QStringLiteral("操作失败：") + reason);
    // The cell puts a prefix before the reason, while the tooltip holds the reason alone; a
    // finished row has no tooltip there.
    QCOMPARE(page.model()->index(0, 5).data(Qt::ToolTipRole).toString(), reason);
    QVERIFY(!page.model()->index(2, 5).data(Qt::ToolTipRole).isValid());
    QVERIFY(!QFile::exists(dir.filePath("bad1.mp4.srt")));
    QVERIFY(!QFile::exists(dir.filePath("bad1.mp4.qvpro")));
    QCOMPARE(projectListIndexOf(dir.filePath("bad1.mp4.qvpro")), -1);
    QCOMPARE(g_projectList.size(), listSize + 1);
    QTRY_COMPARE(updates.count(), 1);

    // A failed row can be deleted, and started again.
    selectRows(page, {1});
    page.findChild<QToolButton *>(QStringLiteral("toolButton_Delete"))->click();
    QCOMPARE(::flags(), QStringLiteral("1-- 2T-"));
    selectRows(page, {0});
    page.findChild<QToolButton *>(QStringLiteral("toolButton_Start"))->click();
    QTRY_COMPARE(::flags(), QStringLiteral("1T- 2T-"));
    finishWorker(page);
    QCOMPARE(shownTexts(page), (QStringList{"字幕已生成", "字幕已生成"}));
    QVERIFY(QFile::exists(dir.filePath("bad1.mp4.srt")));
}

void TestBatch::conversionRows()
{
    BatchAutoalignWidget page;
    fill({"/v/a.mp4"});
    TaskItem item = conversionJob(QStringLiteral("/v/a.mp4"), QStringLiteral("/v/a.srt"));
    FakeDialogs dialogs;
    emit g_signalProxy->signal_addVideoTask(item);  // not connected: the frame wires it
    // The queue already has a media row for this video and accepts the conversion beside it: the
    // duplicate check concerns conversions only.
    page.slot_addVideoTask(item);
    QCOMPARE(g_batchTasks.size(), 2);
    const BatchTask added = g_batchTasks.at(1);
    QCOMPARE(added.type, 3);
    QCOMPARE(added.id, item.name);
    QCOMPARE(added.number, 2);
    // The subtitle to burn in is stored in the row's script field, so the script column shows it.
    QCOMPARE(added.scriptPath, item.subtitle);
    QCOMPARE(added.arguments, item.args);
    QCOMPARE(added.statusText, QStringLiteral("等待中..."));

    // A second job for the same video is refused; the row keeps its own job.
    TaskItem second = item;
    second.name = QStringLiteral("20260101120500");
    page.slot_addVideoTask(second);
    QCOMPARE(dialogs.questionTexts(), QStringList{"视频文件任务已经存在，请删除后再添加!"});
    QCOMPARE(g_batchTasks.size(), 2);
    QCOMPARE(g_batchTasks.at(1).id, item.name);

    batchQueue().conversionStarted(item.name);
    emit g_signalProxy->signal_noticeVideoConvertProgress(item.name, 40);
    QCOMPARE(page.model()->tasks().at(1).percent, 40);
    QCOMPARE(page.model()->tasks().at(1).statusText, QStringLiteral("转码中..."));
    // Progress is matched to a row by the job's name, so a report for an unknown name must leave
    // the bar at 40.
    emit g_signalProxy->signal_noticeVideoConvertProgress(QStringLiteral("other"), 70);
    QCOMPARE(page.model()->tasks().at(1).percent, 40);
    batchQueue().jobFinished(keyAt(1));
    QCOMPARE(page.model()->tasks().at(1).statusText, QStringLiteral("转码完成"));
    QCOMPARE(::flags(), QStringLiteral("1-- 2T-"));

    // A finished conversion can be deleted and the same video converted again.
    selectRows(page, {1});
    page.slot_clickDeleteButton();
    QCOMPARE(g_batchTasks.size(), 1);
    page.slot_addVideoTask(second);
    // Still the one refusal from before: with the finished row gone, the same video is accepted
    // without a message.
    QCOMPARE(dialogs.questionTexts().size(), 1);
    QCOMPARE(g_batchTasks.at(1).id, second.name);

    // A conversion that cannot start does not hold up the media rows.
    page.batchThread()->setJobDriver(failingDriver);
    fill({"/v/a.mp4*"});
    batchQueue().addConversion(item.name, QStringLiteral("/v/missing.mp4"), QString(), item.output, item.args);
    // Keeps the conversion from being taken before the start below, so its failure and the media
    // row's start come from the same click.
    batchQueue().pauseAll();
    QVERIFY(!CvtVideoWrapper::instance()->isRunning());
    page.slot_clickAllStartButton();
    QCOMPARE(page.batchThread()->task().mediaPath, QStringLiteral("/v/a.mp4"));
    QCOMPARE(g_batchTasks.at(1).type, 3);
    QCOMPARE(page.model()->tasks().at(1).statusText,
             QStringLiteral("操作失败：无法读取视频文件，请检查文件是否存在或已损坏！"));
    // Skips the first four characters, as in "1TQ ", because only the failed conversion matters
    // here; it has given up both flags.
    QCOMPARE(::flags().mid(4), QStringLiteral("2--"));
    QVERIFY(!CvtVideoWrapper::instance()->isRunning());
    finishWorker(page);

    // Through the page frame the hub signal reaches the table.
    TaskManageWidget frame;
    item.source = QStringLiteral("/v/b.mp4");
    emit g_signalProxy->signal_addVideoTask(item);
    QCOMPARE(g_batchTasks.size(), 1);  // the frame's table started a list of its own
    QCOMPARE(g_batchTasks.at(0).mediaPath, item.source);
    // The queue outlives the frame, so the conversion just added is taken out before the test
    // ends.
    batchQueue().clear();
}

void TestBatch::clearCache_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("cleared");
    QTest::addRow("confirm") << Reply::Ok << true;
    // Only the confirming reply may delete anything; closing the box counts as a refusal like
    // cancelling.
    QTest::addRow("cancel") << Reply::Cancel << false;
    QTest::addRow("close") << Reply::Dismissed << false;
}

void TestBatch::clearCache()
{
    QFETCH(Reply, reply);
    QFETCH(bool, cleared);
    QDir folder(g_tempWavFolder);
    QVERIFY(folder.mkpath("job"));
    // Two of these may go on confirmation: raw.wav, which no record claims, and left.wav. The
    // hidden file, the one in a subfolder, sending.wav and the rewrite copy have to survive either
    // answer.
    for (const char *name : {"raw.wav", ".hidden", "job/raw1.wav", "sending.wav", "left.wav", "rewrite-k3x9Qa.tmp"})
        QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
    // A second instance running (its record locked as by its own process)
    // sends a WAV; an instance that was killed had used another.
    RunRecord running;
    QVERIFY(running.open(g_tempWavFolder));
    running.add(folder.filePath("sending.wav"));
    {
        // Leaving the block destroys this record without finish(), which stands for a process that
        // ended abruptly. Its file then no longer counts as in use.
        RunRecord killed;
        QVERIFY(killed.open(g_tempWavFolder));
        killed.add(folder.filePath("left.wav"));
    }
    BatchAutoalignWidget page;
    // The tip is a child of the page, and isVisible() is false for a child of a hidden window.
    page.show();
    FakeDialogs dialogs;
    dialogs.replies << reply;
    page.findChild<QToolButton *>(QStringLiteral("toolButton_cleartmp"))->click();
    QCOMPARE(dialogs.questionsSeen(), QStringList{"请确认操作|确认要清除缓存？"});
    QCOMPARE(QFile::exists(folder.filePath("raw.wav")), !cleared);
    QVERIFY(QFile::exists(folder.filePath(".hidden")));
    QVERIFY(QFile::exists(folder.filePath("job/raw1.wav")));
    QVERIFY(QFile::exists(folder.filePath("sending.wav")));
    QCOMPARE(QFile::exists(folder.filePath("left.wav")), !cleared);
    // The old content of a user's file whose rewrite was cut short is kept
    // for the next start to put back.
    QVERIFY(QFile::exists(folder.filePath("rewrite-k3x9Qa.tmp")));
    QFile::remove(folder.filePath("rewrite-k3x9Qa.tmp"));
    // Finished only after the checks, since the open record is what protects sending.wav during
    // the clearing. The two leftover files are removed so that the next case starts from its own
    // set.
    running.finish();
    QFile::remove(folder.filePath("sending.wav"));
    QCOMPARE(page.tipWidget()->isVisible(), cleared);
    if (cleared) {
        QCOMPARE(page.tipWidget()->tipText(), QStringLiteral("缓存已清理"));
        QTRY_VERIFY_WITH_TIMEOUT(!page.tipWidget()->isVisible(), 3000);
    }
}

void TestBatch::openOutput()
{
    QTemporaryDir dir;
    BatchAutoalignWidget page;
    page.addMediaFiles({dir.filePath("a.mp4"), dir.filePath("b.mp4")});
    QFile(dir.filePath("a.mp4.srt")).open(QIODevice::WriteOnly);
    QStringList shown;
    // Replaces the step that would open the folder with one that records the path.
    page.setShowInFolder([&](const QString &path) { shown << path; });
    auto *view = page.findChild<QTableView *>(QStringLiteral("tableView"));
    // Emitting the view's signal needs no shown window. Columns 1 and 3 are tried for different
    // rows: row a has its subtitle file and is reported, row b has none and gives nothing.
    emit view->doubleClicked(page.model()->index(0, 1));
    emit view->doubleClicked(page.model()->index(1, 3));
    QCOMPARE(shown, QStringList{dir.filePath("a.mp4.srt")});
}

void TestBatch::headerWidths()
{
    BatchAutoalignWidget page;
    QHeaderView *header = page.findChild<QTableView *>(QStringLiteral("tableView"))->horizontalHeader();
    // The maximised widths come from the screen: 1920 pixels give (1920 - 120) / 5 = 360, so
    // column 1 gets 380 and column 3 gets 470.
    const int w = (QGuiApplication::primaryScreen()->geometry().width() - 120) / 5;
    emit g_signalProxy->signal_taskManageTableResize(true);
    QCOMPARE(header->sectionSize(1), w + 20);
    QCOMPARE(header->sectionSize(3), w + 110);
    emit g_signalProxy->signal_taskManageTableResize(false);
    QList<int> widths;
    for (int c = 0; c < 4; ++c)
        widths << header->sectionSize(c);
    QCOMPARE(widths, (QList<int>{100, 250, 250, 250}));
    // The status column fits its longest text; the progress column beside it
    // gives up the difference, so the row keeps its width.
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(14);
    QVERIFY(header->sectionSize(5) > QFontMetrics(font).horizontalAdvance(QStringLiteral("正在生成字幕...")));
    QCOMPARE(header->sectionSize(4) + header->sectionSize(5), 310 + 100);
    // The argument is a number of columns: the first two are 100 and 250 wide, together 350.
    QCOMPARE(page.columnsWidth(2), 350);
    QCOMPARE(page.model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("状态"));
}

void TestBatch::statusColumnFitsItsTexts_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("whole");
    QTest::addRow("service failure") << QStringLiteral("您的账户余额不足，请及时充值") << true;
    QTest::addRow("failure with a path")
        << QStringLiteral("无法写入字幕文件：/home/user/课程/第二学期/讲座录像/第十二讲-完整版.mp4.srt") << false;
}

// A failed row's status is shown whole where the progress column can give
// up the room, and elided with the failure in its tooltip where not.
void TestBatch::statusColumnFitsItsTexts()
{
    QFETCH(QString, reason);
    QFETCH(bool, whole);
    BatchAutoalignWidget page;
    QHeaderView *header = page.findChild<QTableView *>(QStringLiteral("tableView"))->horizontalHeader();
    // The fitted width before any failure, which has to come back once the long text is gone.
    const int fitted = header->sectionSize(5);
    BatchQueue &queue = batchQueue();
    const int key = queue.addMedia(QStringLiteral("/v/a.mp4"), QStringLiteral("/v/a.txt"));
    queue.addMedia(QStringLiteral("/v/b.mp4"), QStringLiteral("/v/b.txt"));
    queue.start({key}, false);
    queue.jobFailed(queue.takeNext(BatchQueue::Kind::Media), reason);

    const QString status = page.model()->index(0, 5).data().toString();
    QCOMPARE(status, QStringLiteral("操作失败：") + reason);
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(14);
    const int needed = QFontMetrics(font).horizontalAdvance(status);
    QCOMPARE(header->sectionSize(5) > needed, whole);
    QCOMPARE(header->sectionSize(4) + header->sectionSize(5), 310 + 100);
    // The progress column keeps at least 120 of the shared 410 pixels, so the status column can
    // grow to 290 at most; a longer text is cut.
    QVERIFY(header->sectionSize(4) >= 120);
    QCOMPARE(page.model()->index(0, 5).data(Qt::ToolTipRole).toString(), reason);

    // Removing the failed row removes the text that widened the column, while the second row stays
    // and keeps the table from being empty.
    queue.remove({key});
    QCOMPARE(header->sectionSize(5), fitted);
}

void TestBatch::statusReadableInTheWindow_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addRow("narrowest window") << 1228;
    QTest::addRow("window as it opens") << 1280;
    QTest::addRow("maximised") << 1600;
}

// The user's road: media with same-named scripts added on the task page,
// all started, the network down under the first job. Every status stands
// whole inside the table, which has no horizontal scroll bar.
void TestBatch::statusReadableInTheWindow()
{
    QFETCH(int, windowWidth);
    QTemporaryDir dir;
    // Only the scripts are written. The media files are mere names, as the driver below fails
    // without opening them.
    for (const char *name : {"lecture.txt", "interview.txt"})
        QVERIFY(writeFileBytes(dir.filePath(name), "第一行\n"));
    QWidget window;
    window.resize(windowWidth, 720);
    // The window owns the frame, so the frame and its page are destroyed with it. With no layout
    // in the window, the frame has to be resized by hand.
    auto *frame = new TaskManageWidget(&window);
    frame->resize(window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *page = frame->findChild<BatchAutoalignWidget *>(QStringLiteral("widget"));
    page->batchThread()->setJobDriver([](const SrtJobInput &, SrtEntryList &, SrtProgressCallback, void *, QString *) {
        return 5;  // no socket
    });
    FakeDialogs dialogs;
    dialogs.filesAnswers << QStringList{dir.filePath("lecture.mp4"), dir.filePath("interview.mp4")};
    page->findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(true);
    page->findChild<QToolButton *>(QStringLiteral("addMediaButton"))->click();
    page->findChild<QToolButton *>(QStringLiteral("toolButton_AllStart"))->click();
    // A network failure pauses the rows still waiting, unlike an ordinary failure, after which the
    // next row is tried. value(1) gives an empty string while the list is shorter, so the retries
    // cannot read past its end.
    QTRY_COMPARE(shownTexts(*page).value(1), QStringLiteral("已暂停：网络连接失败"));
    QVERIFY(shownTexts(*page).at(0).startsWith(QStringLiteral("操作失败：")));

    auto *view = page->findChild<QTableView *>(QStringLiteral("tableView"));
    // Total column width against the visible width: the columns must fit without scrolling in
    // every window size tried.
    QTRY_VERIFY(view->horizontalHeader()->length() <= view->viewport()->width());
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(14);
    for (int row = 0; row < 2; ++row) {
        const QRect cell = view->visualRect(page->model()->index(row, 5));
        QVERIFY2(view->viewport()->rect().contains(cell), qPrintable(QString::number(row)));
        QVERIFY(cell.width() > QFontMetrics(font).horizontalAdvance(shownTexts(*page).at(row)));
    }
    // The paths keep room enough to tell the files apart.
    for (int column = 1; column <= 3; ++column)
        QVERIFY(view->columnWidth(column) >= 120);
}

void TestBatch::frameMaximiseRestore()
{
    QWidget window;
    window.setGeometry(50, 60, 700, 500);
    auto *frame = new TaskManageWidget(&window);
    QVERIFY(frame->findChild<BatchAutoalignWidget *>(QStringLiteral("widget")));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    frame->slot_Maxnormal(true);
    QVERIFY(frame->isMaximised());
    QCOMPARE(window.geometry(), area);
    frame->slot_Maxnormal(false);
    QVERIFY(!frame->isMaximised());
    // Restoring does not return to the 700 by 500 from before but to a fixed 1280 by 720, centred
    // in the available area. On a 1920 by 1080 area at the origin that is position 320, 180.
    QCOMPARE(window.size(), QSize(1280, 720));
    QCOMPARE(window.pos(), QPoint(area.x() + (area.width() - 1280) / 2, area.y() + (area.height() - 720) / 2));
}

void TestBatch::models()
{
    TaskModel model;
    // The columns come from the header alone, so a model without one has none.
    QCOMPARE(model.columnCount(), 0);
    model.setHeader({"1", "2", "3", "4", "5", "6"});
    QVector<TaskItem> tasks(4);
    for (int i = 0; i < 4; ++i) {
        tasks[i].type = i;
        tasks[i].seq = i;
        tasks[i].source = QStringLiteral("/v/%1.mp4").arg(i);
    }
    model.setTasks(tasks);
    const QStringList types{"", "字幕对齐", "语音识别", "视频输出"};
    for (int i = 0; i < 4; ++i) {
        // The first column counts from 1, and the second turns the type into a word; type 0 has
        // none and shows blank.
        QCOMPARE(model.index(i, 0).data().toInt(), i + 1);
        QCOMPARE(model.index(i, 1).data().toString(), types.at(i));
        QCOMPARE(model.index(i, 2).data().toString(), tasks.at(i).source);
        QCOMPARE(model.index(i, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    // Section 7 lies past the six titles and must give no text; the invalid index below likewise
    // has no flags.
    QCOMPARE(model.headerData(7, Qt::Horizontal).toString(), QString());
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);

    TableModel table;
    table.setHeader({"1", "2", "3", "4", "5", "6"});
    BatchTask task = row("/v/a.mp4", "/v/a.txt");
    task.percent = 45;
    table.setTasks({task});
    QCOMPARE(table.index(0, 2).data().toString(), QStringLiteral("/v/a.txt"));
    // The percent is handed over as a number for the progress bar delegate, not as text.
    QCOMPARE(table.index(0, 4).data().toInt(), 45);
    QVERIFY(!table.index(0, 4).data(Qt::EditRole).isValid());
    QVERIFY(table.flags(table.index(0, 1)).testFlag(Qt::ItemIsSelectable));
    QVERIFY(!table.flags(table.index(0, 1)).testFlag(Qt::ItemIsEditable));
    QCOMPARE(table.flags(QModelIndex()), Qt::NoItemFlags);
}

void TestBatch::contextMenuOnEmptySpace()
{
    TaskTableView view;
    TaskModel model;
    model.setHeader({"1", "2"});
    model.setTasks(QVector<TaskItem>(1));
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    // The view is 300 pixels high with a single row, so y = 250 lies below it; no row is hit and
    // no action is offered.
    QContextMenuEvent below(QContextMenuEvent::Mouse, QPoint(10, 250));
    QApplication::sendEvent(view.viewport(), &below);
    QVERIFY(view.contextMenu()->actions().isEmpty());

    QSignalSpy start(&view, &TaskTableView::signal_requestStart);
    // The menu blocks in its own event loop, so the choice is scheduled before the event is sent.
    // The timer triggers the first action, the start, and closes the menu so that sendEvent() can
    // return.
    QTimer::singleShot(50, [&view] {
        view.contextMenu()->actions().first()->trigger();
        view.contextMenu()->close();
    });
    const QPoint onRow = view.visualRect(model.index(0, 0)).center();
    QContextMenuEvent on(QContextMenuEvent::Mouse, onRow);
    QApplication::sendEvent(view.viewport(), &on);
    QCOMPARE(view.contextMenu()->actions().size(), 3);
    QCOMPARE(view.contextMenu()->actions().at(1)->text(), QStringLiteral("暂停"));
    QCOMPARE(start.count(), 1);
}

void TestBatch::endToEnd()
{
    QVERIFY2(m_standin.start({"--add-user", "alice:secret:36000"}), qPrintable(m_standin.errorString()));
    QCOMPARE(logInToStandin(m_standin, QStringLiteral("alice"), QStringLiteral("secret")), 0);

    QTemporaryDir dir;
    const QString media = dir.filePath("talk.mp4");
    QVERIFY(makeToneBurstMedia(media, 3));
    QFile script(dir.filePath("talk.txt"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("first line\r\nsecond line\r\nthird line\r\n");
    // Closing writes the buffered text to disk, where the job will read it.
    script.close();
    const QString missing = dir.filePath("gone.mp4");

    BatchAutoalignWidget page;
    page.findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(true);
    // The missing file goes first, so the real job can finish only if the failure before it did
    // not stop the queue.
    page.addMediaFiles({missing, media});
    QCOMPARE(g_batchTasks.at(1).scriptPath, script.fileName());
    // Given a script too, so that the start is not held up by a question.
    batchQueue().setScript(keyAt(0), script.fileName());

    bool onGuiThread = false;
    SignalRecorder updates(g_signalProxy, &SignalProxy::signal_UpdateList);
    connect(g_signalProxy, &SignalProxy::signal_UpdateList, this,
            [&] { onGuiThread = QThread::currentThread() == qApp->thread(); });
    page.slot_clickAllStartButton();
    // A real job runs here, against the local service process, hence the long limit.
    QTRY_COMPARE_WITH_TIMEOUT(g_batchTasks.at(1).statusText, QStringLiteral("字幕已生成"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 1, 30000);
    finishWorker(page);
    QVERIFY(onGuiThread);

    QFile srt(media + ".srt");
    QVERIFY(srt.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(srt.readAll());
    QVERIFY2(text.contains("second line"), qPrintable(text));
    QVERIFY(QFile::exists(media + ".qvpro"));
    const int entry = projectListIndexOf(media + ".qvpro");
    QVERIFY(entry >= 0);
    // The project is listed under the media's name without its suffix.
    QCOMPARE(g_projectList.at(entry).name, QStringLiteral("talk"));
    QVERIFY(g_projectList.at(entry).state);

    // The missing media failed and says so; its folder is as it was.
    QCOMPARE(::flags(), QStringLiteral("1-- 2T-"));
    QVERIFY(g_batchTasks.at(0).statusText.startsWith(QStringLiteral("操作失败")));
    QVERIFY(!QFile::exists(missing + ".srt"));
    QVERIFY(!QFile::exists(missing + ".qvpro"));
    QCOMPARE(projectListIndexOf(missing + ".qvpro"), -1);
    m_standin.stop();
}

// A text cell looks the same with and without the focus, and drawn once:
// text drawn twice over itself looks bold.
void TestBatch::cellsPaintOnceWithoutFocusFrame()
{
    QTableView view;
    QStandardItemModel model(1, 2);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("讲座一.mp4")));
    view.setModel(&model);
    ProgressBarDelegate delegate;
    // Draws the cell into an image. A layers value of 1 or 2 is how often Qt's plain delegate
    // paints, and 0 means that the delegate under test paints once.
    auto cell = [&](QStyle::State state, int layers) {
        QImage image(160, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        option.rect = image.rect();
        option.state = QStyle::State_Enabled | state;
        for (int i = 0; i < layers; ++i)
            QStyledItemDelegate().paint(&painter, option, model.index(0, 0));
        if (layers == 0)
            delegate.paint(&painter, option, model.index(0, 0));
        return image;
    };
    const QImage once = cell(QStyle::State_None, 1);
    // Checks the method itself: repainting darkens the soft edges of the letters. Were the two
    // images equal, the comparisons below could not notice text drawn twice.
    QVERIFY(once != cell(QStyle::State_None, 2));  // the text is antialiased
    // The delegate draws the focused cell exactly like an unfocused one, so no focus frame
    // appears.
    QCOMPARE(cell(QStyle::State_HasFocus, 0), once);
    QCOMPARE(cell(QStyle::State_None, 0), once);
}

void TestBatch::elidedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");  // in widths of "x"
    QTest::addColumn<QString>("head");  // what the shown text begins with
    QTest::addColumn<QString>("tail");  // and ends with
    const QString e(QChar(0x2026));
    QTest::addRow("fits") << "/v/a.mp4" << 20 << "/v/a.mp4" << "/v/a.mp4";
    // The path has 21 characters and 13 fit. The ellipsis and "/a.mp4" take 7, which leaves about
    // 6 for the beginning, so "/me" is sure to show.
    QTest::addRow("folder cut") << "/media/lectures/a.mp4" << 13 << "/me" << e + "/a.mp4";
    QTest::addRow("backslashes") << "C:\\media\\lectures\\a.mp4" << 13 << "C:" << e + "\\a.mp4";
    // The name alone is longer than 14 characters, so the folder goes entirely and the name is cut
    // in its middle, keeping its beginning and its suffix.
    QTest::addRow("name too long") << "/v/abcdefghijklmnopqrstuvwxyz.mp4" << 14 << "abc" << ".mp4";
}

void TestBatch::elidedPaths()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(QString, head);
    QFETCH(QString, tail);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    // With a fixed-width font the limit amounts to a number of characters, which is what the test
    // data are written in.
    const int pixels = width * metrics.horizontalAdvance(QLatin1Char('x'));
    const QString shown = elidedPath(path, metrics, pixels);
    QVERIFY2(shown.startsWith(head) && shown.endsWith(tail), qPrintable(shown));
    QVERIFY(metrics.horizontalAdvance(shown) <= pixels);
    // An ellipsis appears exactly when the path was changed; one that fits comes back untouched.
    QCOMPARE(shown.contains(QChar(0x2026)), shown != path);
}

// At the normal window size rows of one long folder read as their file names,
// the whole path in the tooltip.
void TestBatch::longPathsShowTheirNames()
{
    BatchAutoalignWidget page;
    page.resize(1280, 600);
    const QString folder = QStringLiteral("/home/user/课程资料/第二学期/讲座录像/");
    const QStringList names{"第十一讲-完整版.mp4", "第十二讲-完整版.mp4", "第十三讲.mp4"};
    for (const QString &name : names)
        batchQueue().addMedia(folder + name, folder + name + ".txt");
    // The fourth row is a conversion with no script and an output in a subfolder, so both kinds of
    // row are covered.
    batchQueue().addConversion("job", folder + names[0], QString(), folder + "转码/" + names[0], {});
    auto *view = page.findChild<QTableView *>(QStringLiteral("tableView"));
    const CellText cell;
    for (int row = 0; row < 4; ++row) {
        const BatchTask task = page.model()->tasks().at(row);
        for (int column : {1, 3}) {
            const QModelIndex index = page.model()->index(row, column);
            const QString path = column == 1 ? task.mediaPath : task.outputPath;
            const QString shown = cell.of(view, index);
            // The slash before the name proves that the name is whole and was not cut at its
            // start.
            QVERIFY2(shown.endsWith(QLatin1Char('/') + QFileInfo(path).fileName()), qPrintable(shown));
            QVERIFY2(shown != path, qPrintable(shown));  // the folder is too long for the cell
            QCOMPARE(index.data(Qt::ToolTipRole).toString(), path);
        }
        // Holds for the conversion row as well, where both the path and the tooltip are empty.
        QCOMPARE(page.model()->index(row, 2).data(Qt::ToolTipRole).toString(), task.scriptPath);
    }
}

// Supplies main() with a QApplication, which the widgets need. The test class is declared in a
// .cpp, so its moc output has to be included below or its slots would not be linked.
QTEST_MAIN(TestBatch)
#include "test_batch.moc"
