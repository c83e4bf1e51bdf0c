/*
 * Replaces the open subtitle document in several ways and compares file bytes to show where the
 * write-back wrote. Each test begins with openEarlierDocument(), which leaves earlier.srt as the
 * write-back's target, and then acts while WriteBackTicks calls saveOnce() from a zero timer and
 * from change signals. For a slow read, a HeldFile keeps its bytes back: a single-shot timer fires
 * inside the open click's event loop, does what the user would do meanwhile, and releases the
 * bytes so the read can end. FakeDialogs answers file dialogs and questions, so its answers are
 * queued before the click that uses them.
 */
#include "appstate.h"
#include "audiowavewidget.h"
#include "autosavethread.h"
#include "cotentwidget.h"
#include "fakedialogs.h"
#include "fakemediaplayer.h"
#include "fileselectwidget.h"
#include "graphicwidget.h"
#include "guitestsupport.h"
#include "heldfile.h"
#include "maincontentwidget.h"
#include "maintitlewidget.h"
#include "mainwidget.h"
#include "myitem.h"
#include "projectcontentwidget.h"
#include "projectliststore.h"
#include "projectlistitem.h"
#include "recognitionjob.h"
#include "settings.h"
#include "signalproxy.h"
#include "signalrecorder.h"
#include "srtentry.h"
#include "splittimewidget.h"
#include "statuswidget.h"
#include "srtlistwidget.h"
#include "srtpopwidget.h"
#include "srtprogresswidget.h"
#include "srtthread.h"
#include "subtitledocument.h"
#include "testbytes.h"
#include "testenv.h"
#include "testmedia.h"
#include "typeintocell.h"
#include "usersession.h"
#include "videoonlywidget.h"
#include "videosrtwidget.h"
#include "videowidget.h"
#include "writebacktarget.h"
#include "xmloperate.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// LF line ends and GBK text: any rewrite of the file would show.
QByteArray earlierSrt()
{
    return gbk(QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\n先前的第一行\n\n"
                              "2\n00:00:01,500 --> 00:00:02,500\n先前的第二行\n\n"));
}

// UTF-8 where earlierSrt() is GBK, so the switch test can tell from the bytes of an edit which
// file's encoding was used.
QByteArray otherSrt()
{
    return QStringLiteral("1\n00:00:00,500 --> 00:00:01,200\n另一个文件\n\n").toUtf8();
}

// The write-back step, run at every moment of a switch where control passes
// through the event loop or the views hear of a change.
class WriteBackTicks : public QObject
{
public:
    // Ticks for as long as the object lives: the timer is a member and the connections have this
    // object as context, so both end with it. The tests keep it in an inner block, inside the life
    // of the window whose thread it points to but does not own.
    explicit WriteBackTicks(AutoSaveThread *thread)
        : m_thread(thread)
    {
        // The this-> is needed: within its own initializer the bare name tick would mean the
        // lambda variable, not the method.
        const auto tick = [this] { this->tick(); };
        connect(&subtitleDocument(), &SubtitleDocument::replaced, this, tick);
        // A braced list takes only signals of one and the same type, so a signal with other
        // parameters needs its own connect below.
        for (auto signal : {&SignalProxy::signal_srtListReplaced, &SignalProxy::signal_updateTimeBlock,
                            &SignalProxy::signal_mediaClosed, &SignalProxy::signal_noticeGenerateSrtError,
                            &SignalProxy::signal_NoticeAutoalignment, &SignalProxy::signal_NoticeVoiceRecognition,
                            &SignalProxy::signal_OpenNewProject, &SignalProxy::signal_NoticeNewProject})
            connect(g_signalProxy, signal, this, tick);
        connect(g_signalProxy, &SignalProxy::signal_SelectTxtfile, this, tick);
        connect(g_signalProxy, &SignalProxy::signal_clickTab, this, tick);
        connect(g_signalProxy, &SignalProxy::signal_showJobMedia, this, tick);
        connect(&m_timer, &QTimer::timeout, this, tick);
        // With interval 0 the timer fires each time an event loop, nested ones included, has no
        // more window events waiting. That covers waits during a read or a job, between the
        // signals.
        m_timer.start(0);
    }
    int count() const { return m_count; }

private:
    // Calls the save step directly on the thread that ticks, without waiting for the save thread's
    // own schedule, so an attempt falls right at the moment of the signal.
    void tick()
    {
        ++m_count;
        m_thread->saveOnce();
    }

    AutoSaveThread *m_thread;
    QTimer m_timer;
    int m_count = 0;
};

// The user drags line row's block in the waveform by dx pixels, grabbed
// in its middle.
void dragBlock(GraphicWidget *view, int row, int dx)
{
    const MyItem *block = g_timeBlockItems.value(row);
    QVERIFY(block);
    // Taking pos() as a scene position holds for an item without a parent item, rotation or
    // scaling.
    const QPointF middle = block->pos() + block->rect().center();
    QWidget *viewport = view->viewport();
    const QPoint from = view->mapFromScene(middle);
    const QPoint to = from + QPoint(dx, 0);
    // The first move ends two pixels short, so the second one is a real change of position and the
    // view sees the pointer arrive on the block before the press.
    QTest::mouseMove(viewport, from - QPoint(2, 0));
    QTest::mouseMove(viewport, from);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    // Built by hand to say that the left button is held during the move; a move with no button
    // down is mere hovering, not a drag.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
}

// A click as the window system brings it: to the widget's window, so a modal
// window or a disabled widget holds it as it would the user's.
void clickAsUser(QWidget *target, Qt::MouseButton button = Qt::LeftButton, QPoint local = QPoint())
{
    QWidget *top = target->window();
    // isNull() is true for 0,0 as well, so a click asked for at the top left corner goes to the
    // centre like the default.
    const QPoint at = target->mapTo(top, local.isNull() ? target->rect().center() : local);
    QTest::mouseClick(top->windowHandle(), button, Qt::NoModifier, at);
}

// Gives an empty string for a row past the end, so a comparison in a test fails there instead of
// an index running out of range.
QString startOf(int row)
{
    return row < g_srtEntries.size() ? timeToString(g_srtEntries.at(row).start) : QString();
}

} // namespace

// Every road that puts another document into the editor, with the write-back
// step forced into the middle of it: the file opened before is never written
// with lines that are not its own, and the write-back then goes to the right
// file or to none.
class TestDocumentSwitch final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void switchKeepsFilesApart_data();
    void switchKeepsFilesApart();
    void roadDuringReadWins_data();
    void roadDuringReadWins();
    void blocksRestWhileFileIsRead();
    void splitWindowBarsTheRead();
    void projectReadTakesInput_data();
    void projectReadTakesInput();

private:
    // These accessors go through m_window and hold only between init() and cleanup(); widgets
    // taken from them must not be kept from one row to the next.
    MainWidget *editor() const { return m_window->mainWidget(); }
    SrtListWidget *list() const { return editor()->contentWidget()->srtListWidget(); }
    QTableWidget *table() const { return list()->findChild<QTableWidget *>(QStringLiteral("tableWidget")); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void openEarlierDocument(FakeDialogs &dialogs);
    void startFromStartPage(FakeDialogs &dialogs, const QString &script);
    void runRoad(const QString &road, FakeDialogs &dialogs, const WriteBackTicks &ticks);

    // Lives as long as the test object: media, scripts and the project are made once in it, while
    // init() writes the two subtitle files anew, since the tests may change them.
    QTemporaryDir m_dir;
    CotentWidget *m_window = nullptr;
};

void TestDocumentSwitch::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    // The start tip would hold the clicks that come through the window.
    setConfigValue(QStringLiteral("/BaseSet/ShowSystemTip"), QStringLiteral("0"));
    FakeMediaPlayer::install();
    QVERIFY(makeToneBurstMedia(path("earlier.wav"), 2));
    QVERIFY(makeToneBurstMedia(path("new.wav"), 2));
    QVERIFY(writeFileBytes(path("script.txt"), "new line one\r\nnew line two\r\n"));
    // A single line of 30 characters, which the road "script too long" expects to be turned down
    // before any task starts.
    QVERIFY(writeFileBytes(path("long.txt"), "abcdefghijklmnopqrstuvwxyz0123\r\n"));
    // Media and one line of its own text; finding that text in the table later proves that the
    // project was the document that came in.
    _ProjectSetting project;
    project.MultimediaFile = path("new.wav");
    project.WavFilePath = path("new.wav");
    project.SrtListData.append({QStringLiteral("00:00:00,000"), QStringLiteral("00:00:01,000"),
                                QStringLiteral("工程的行"), QColor()});
    QVERIFY(XmlOperate().WriteProjectSetting(path("project.qvpro"), project));
}

void TestDocumentSwitch::init()
{
    QVERIFY(writeFileBytes(path("earlier.srt"), earlierSrt()));
    QVERIFY(writeFileBytes(path("other.srt"), otherSrt()));
    UserSession::instance().setLogin(true);
    m_window = new CotentWidget(nullptr);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestDocumentSwitch::cleanup()
{
    // The window goes first, so none of its views is left to react while the global editor state
    // is emptied for the next row.
    delete m_window;
    m_window = nullptr;
    clearEditorState();
    clearProjectList();
    UserSession::instance().setLogin(false);
}

// Media opened and played, then the subtitle file opened, both from the
// editor's title bar.
void TestDocumentSwitch::openEarlierDocument(FakeDialogs &dialogs)
{
    // Answers are used up in order: the media click takes the first, the subtitle click the
    // second.
    dialogs.fileAnswers = QStringList{path("earlier.wav"), path("earlier.srt")};
    QTest::mouseClick(editor()->titleWidget()->button(QStringLiteral("openmedia")), Qt::LeftButton);
    editor()->contentWidget()->videoWidget()->slot_clickPlaySwitchButton();
    QVERIFY(isMediaOpened());
    QTest::mouseClick(editor()->titleWidget()->button(QStringLiteral("opensrt")), Qt::LeftButton);
    QCOMPARE(table()->rowCount(), 2);
    QCOMPARE(g_writeBackTarget.path, path("earlier.srt"));
}

// Starts a job as the user would from the start page. An empty script chooses the page for video
// alone, number 2, and any other value page 1, where a text file is picked too. The click on start
// only begins the work: the caller must wait for the job, or check that none was started.
void TestDocumentSwitch::startFromStartPage(FakeDialogs &dialogs, const QString &script)
{
    emit g_signalProxy->signal_clickTab(PageStart, 0);
    auto *panel = m_window->findChild<ProjectContentWidget *>();
    panel->slot_SwitchSrtPage(script.isEmpty() ? 2 : 1);
    QWidget *page = script.isEmpty() ? static_cast<QWidget *>(m_window->findChild<VideoOnlyWidget *>())
                                     : static_cast<QWidget *>(m_window->findChild<VideoSrtWidget *>());
    // Assigning drops answers left from earlier steps. The media comes before the script because
    // the two selections below ask in that order.
    dialogs.fileAnswers = QStringList{path("new.wav")};
    if (!script.isEmpty())
        dialogs.fileAnswers << script;
    page->findChild<FileSelectWidget *>(QStringLiteral("widget_VideoSelect"))->slot_OpenFileDialog();
    if (!script.isEmpty())
        page->findChild<FileSelectWidget *>(QStringLiteral("widget_TxtSelect"))->slot_OpenFileDialog();
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("pushButton_Start")), Qt::LeftButton);
}

// Does one named way of replacing the document and returns once it has settled. The names must
// match those in the data functions: an unknown one matches no branch, and the call then merely
// waits for three ticks and reports nothing.
void TestDocumentSwitch::runRoad(const QString &road, FakeDialogs &dialogs, const WriteBackTicks &ticks)
{
    SrtThread *job = editor()->progressWidget()->srtThread();
    const int failure = road == QLatin1String("failed job") ? 5 : 0;
    // Takes the place of real recognition and hands back three entries, only the first with text.
    // The failing job fills them as well, so lines let through by mistake after a failure would
    // show. The lambda copies failure because it is called later, on behalf of the job.
    job->setJobDriver([failure](const SrtJobInput &, SrtEntryList &entries, SrtProgressCallback, void *,
                                QString *wavPath) {
        entries = {SrtEntry(), SrtEntry(), SrtEntry()};
        entries[0].text = "job line";
        *wavPath = QString();
        return failure;
    });
    auto *panel = m_window->findChild<ProjectContentWidget *>();
    if (road == QLatin1String("open subtitle file")) {
        dialogs.fileAnswers = QStringList{path("other.srt")};
        QTest::mouseClick(editor()->titleWidget()->button(QStringLiteral("opensrt")), Qt::LeftButton);
    } else if (road == QLatin1String("new project")) {
        QTest::mouseClick(panel->findChild<QToolButton *>(QStringLiteral("toolButton_New")), Qt::LeftButton);
    } else if (road == QLatin1String("open project")) {
        dialogs.fileAnswers = QStringList{path("project.qvpro")};
        QTest::mouseClick(panel->findChild<QToolButton *>(QStringLiteral("toolButton_Open")), Qt::LeftButton);
    } else if (road == QLatin1String("project from the list")) {
        ProjectItem item;
        item.name = QStringLiteral("project");
        item.path = path("project.qvpro");
        QVERIFY(addProjectListEntry(item));
        panel->slot_ReturnFirstPage();
        auto *row = panel->findChild<ProjectListItem *>();
        QVERIFY(row);
        QTest::mouseDClick(row, Qt::LeftButton);
    } else if (road == QLatin1String("job result") || road == QLatin1String("failed job")) {
        // The recorder is connected before the start, so even a job that ends at once is counted.
        SignalRecorder finished(job, &QThread::finished);
        startFromStartPage(dialogs, path("script.txt"));
        QVERIFY(g_taskRunning);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 20000);
        // The thread's end is not yet the end of the road, as the window still has to take in the
        // result. A failure is settled when the light box offers its close button, a success when
        // the task flag drops.
        if (failure)
            QTRY_VERIFY(!editor()->lightBoxCloseButton()->isHidden());
        else
            QTRY_VERIFY(!g_taskRunning);
    } else if (road == QLatin1String("取消 at the question")) {
        // Queued before the start, because the question is put and answered while the start click
        // is still being handled.
        dialogs.replies = {Reply::Cancel};
        startFromStartPage(dialogs, QString());
        QVERIFY(!g_taskRunning);
    } else if (road == QLatin1String("script too long")) {
        startFromStartPage(dialogs, path("long.txt"));
        QVERIFY(!g_taskRunning);
    }
    // The loop turns a few more times after the road, the write-back ticking.
    const int ticked = ticks.count();
    // Counts from the end of the road: with 10 ticks by then it waits for 13, so a late write that
    // the road set off still has time to happen.
    QTRY_VERIFY(ticks.count() >= ticked + 3);
}

void TestDocumentSwitch::switchKeepsFilesApart_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("target");  // the write-back's file after the road; empty: none
    QTest::addRow("打开字幕文件") << "open subtitle file" << "other.srt";
    QTest::addRow("新建工程") << "new project" << QString();
    QTest::addRow("打开工程") << "open project" << QString();
    QTest::addRow("工程列表") << "project from the list" << QString();
    QTest::addRow("开始, job result") << "job result" << QString();
    // In this row and the next two the start comes to nothing, so earlier.srt must be the target
    // again, with its lines unchanged.
    QTest::addRow("开始, failed job restores") << "failed job" << "earlier.srt";
    QTest::addRow("开始, 取消 at the question") << "取消 at the question" << "earlier.srt";
    QTest::addRow("开始, script line too long") << "script too long" << "earlier.srt";
}

void TestDocumentSwitch::switchKeepsFilesApart()
{
    QFETCH(QString, road);
    QFETCH(QString, target);
    FakeDialogs dialogs;
    openEarlierDocument(dialogs);
    {
        // The block stops the ticks before any file is compared; after it, saves happen where the
        // test calls saveOnce() itself.
        WriteBackTicks ticks(list()->autoSaveThread());
        runRoad(road, dialogs, ticks);
        QVERIFY(ticks.count() > 3);
    }
    QCOMPARE(readFileBytes(path("earlier.srt")), earlierSrt());
    QCOMPARE(readFileBytes(path("other.srt")), otherSrt());
    QCOMPARE(g_writeBackTarget.path, target.isEmpty() ? QString() : path(target));
    // A document put back counts as unchanged since its last write.
    list()->autoSaveThread()->saveOnce();
    QCOMPARE(readFileBytes(path("earlier.srt")), earlierSrt());

    // An edit reaches the target only, in its own line ends.
    setMediaOpened(true);
    // Column 3 holds the text, and setText() on an item raises the table's change signal as an
    // edit does. After a new project there is no row to edit, which is allowed only when no target
    // is expected. An opened project has a row but no target, so its edit must reach neither file.
    if (QTableWidgetItem *cell = table()->item(0, 3))
        cell->setText(QStringLiteral("改过的行"));
    else
        QVERIFY(target.isEmpty());
    list()->autoSaveThread()->saveOnce();
    // With no target this picks other.srt, and the branch below compares earlier.srt too, so both
    // files are covered.
    const QString untouched = target == QLatin1String("other.srt") ? QStringLiteral("earlier.srt")
                                                                   : QStringLiteral("other.srt");
    QCOMPARE(readFileBytes(path(untouched)), untouched == QLatin1String("other.srt") ? otherSrt() : earlierSrt());
    if (target.isEmpty()) {
        QCOMPARE(readFileBytes(path("earlier.srt")), earlierSrt());
        return;
    }
    const QByteArray written = readFileBytes(path(target));
    const QByteArray edited = target == QLatin1String("other.srt") ? QStringLiteral("改过的行").toUtf8()
                                                                   : gbk(QStringLiteral("改过的行"));
    // The UTF-8 file keeps its LF; the GBK one gets CRLF as ever.
    const QByteArray end = target == QLatin1String("other.srt") ? "\n" : "\r\n";
    // The number must open the file, so no byte order mark may come before it, and the edited text
    // must fill a whole line with a blank one after it. For CRLF the counts of both characters
    // must agree, 8 and 8 for example; for LF there may be no carriage return at all.
    QVERIFY2(written.startsWith("1" + end) && written.contains(end + edited + end + end)
                 && written.count('\r') == (end.size() == 1 ? 0 : written.count('\n')),
             written.constData());
}

// Only ways that really bring another document are listed; firstText shows whose lines ended up in
// the table.
void TestDocumentSwitch::roadDuringReadWins_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("firstText");  // the table's first text cell after the read; empty: no row
    QTest::addRow("打开字幕文件") << "open subtitle file" << "other.srt" << QStringLiteral("另一个文件");
    QTest::addRow("新建工程") << "new project" << QString() << QString();
    QTest::addRow("打开工程") << "open project" << QString() << QStringLiteral("工程的行");
    QTest::addRow("开始, job result") << "job result" << QString() << QStringLiteral("job line");
}

// A subtitle file still being read when another document comes (the user
// goes on while it reads): the other document stays, the file read is
// dropped whole, and the write-back never sees the file's lines.
void TestDocumentSwitch::roadDuringReadWins()
{
    QFETCH(QString, road);
    QFETCH(QString, target);
    QFETCH(QString, firstText);
    FakeDialogs dialogs;
    openEarlierDocument(dialogs);
    HeldFile held(path("held.srt"));
    QVERIFY(held.isMade());
    const QByteArray heldBytes = "1\n00:00:05,000 --> 00:00:06,000\nheld file\n\n";
    dialogs.fileAnswers = QStringList{path("held.srt")};
    {
        WriteBackTicks ticks(list()->autoSaveThread());
        // Started before the click, the timer can fire only once the open runs an event loop,
        // which is while it waits for the held file. The bytes are released after the road is
        // complete, so the read is pending for the whole of it. By then the outer click has taken
        // its file answer, and runRoad() is free to set new ones.
        QTimer whileReading;
        whileReading.setSingleShot(true);
        connect(&whileReading, &QTimer::timeout, [&] {
            runRoad(road, dialogs, ticks);
            held.release(heldBytes);
        });
        whileReading.start(0);
        QTest::mouseClick(editor()->titleWidget()->button(QStringLiteral("opensrt")), Qt::LeftButton);
    }
    QVERIFY2(held.isReleased(), "the road did not run while the file was read");
    QCOMPARE(g_writeBackTarget.path, target.isEmpty() ? QString() : path(target));
    // The path of the current text must not have moved to the dropped file either, even though the
    // lines are right.
    QVERIFY(!QFileInfo(g_textPath).fileName().startsWith(QStringLiteral("held")));
    for (const SrtEntry &entry : qAsConst(g_srtEntries))
        QVERIFY(entry.text != "held file");
    // The table rests during a read, and a read that is dropped has to give it back just like one
    // that succeeds.
    QVERIFY(table()->isEnabled());
    if (firstText.isEmpty())
        QVERIFY(g_srtEntries.isEmpty());
    else
        QCOMPARE(table()->item(0, 3)->text(), firstText);
    QCOMPARE(readFileBytes(path("earlier.srt")), earlierSrt());
    QCOMPARE(readFileBytes(path("other.srt")), otherSrt());
}

// While a file is read the blocks of the lines it replaces rest, dimmed: a
// drag moves nothing and writes nothing. Once the file is in, its own blocks
// move again.
void TestDocumentSwitch::blocksRestWhileFileIsRead()
{
    FakeDialogs dialogs;
    openEarlierDocument(dialogs);
    emit g_signalProxy->signal_clickTab(PageEditor, 0);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    GraphicWidget *view = editor()->contentWidget()->audioWaveWidget()->view();
    HeldFile held(path("held.srt"));
    QVERIFY(held.isMade());
    // The callback only records, and the checks come after the click. A failed QVERIFY inside it
    // would return before release(), and the read would wait for bytes that never come.
    bool rested = false;
    QString startDuringRead;
    const double blockBefore = g_timeBlockItems.value(0)->pos().x();
    double blockDuringRead = -1;
    QTimer whileReading;
    whileReading.setSingleShot(true);
    connect(&whileReading, &QTimer::timeout, [&] {
        rested = !g_timeBlockItems.value(0)->isEnabled();
        dragBlock(view, 0, 50);
        startDuringRead = startOf(0);
        blockDuringRead = g_timeBlockItems.value(0)->pos().x();
        held.release("1\n00:00:00,200 --> 00:00:00,800\nheld file\n\n");
    });
    whileReading.start(0);
    dialogs.fileAnswers = QStringList{path("held.srt")};
    {
        WriteBackTicks ticks(list()->autoSaveThread());
        QTest::mouseClick(editor()->titleWidget()->button(QStringLiteral("opensrt")), Qt::LeftButton);
    }
    QVERIFY(held.isReleased());
    QVERIFY(rested);
    QCOMPARE(startDuringRead, QStringLiteral("00:00:00,000"));
    QCOMPARE(blockDuringRead, blockBefore);
    QCOMPARE(readFileBytes(path("earlier.srt")), earlierSrt());
    QCOMPARE(g_srtEntries.size(), 1);
    QCOMPARE(g_srtEntries.at(0).text, QByteArray("held file"));

    QVERIFY(g_timeBlockItems.value(0)->isEnabled());
    dragBlock(view, 0, 50);
    // The 50 pixels moved the start by half a second, from 00:00:00,200 to 00:00:00,700, or 10 ms
    // a pixel. It also shows that dragBlock() works, so the drag without effect during the read
    // was no miss.
    QCOMPARE(startOf(0), QStringLiteral("00:00:00,700"));
    QCOMPARE(table()->item(0, 1)->text(), QStringLiteral("00:00:00,700"));
}

// The split window holds the whole program while it is open: the user
// splits before a file can be opened, and the split lands on the lines it
// was made for. While a file is read the table takes no right-click, so no
// split window opens on the lines being replaced.
void TestDocumentSwitch::splitWindowBarsTheRead()
{
    FakeDialogs dialogs;
    openEarlierDocument(dialogs);
    emit g_signalProxy->signal_clickTab(PageEditor, 0);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Worked out while the first row exists and used again during the read, when the click has to
    // land on the same spot.
    const QPoint cell = table()->visualItemRect(table()->item(0, 3)).center();
    clickAsUser(table()->viewport(), Qt::RightButton, cell);
    QVERIFY(list()->popWidget()->isVisible());
    clickAsUser(list()->popWidget()->findChild<QLabel *>(QStringLiteral("label_SPlit")));
    SplitTimeWidget *split = list()->splitWidget();
    QVERIFY(split->isVisible());

    QWidget *openButton = editor()->titleWidget()->button(QStringLiteral("opensrt"));
    clickAsUser(openButton);
    // The two calls are those of openEarlierDocument(), for media and subtitles; a third would
    // mean that the click got past the split window.
    QCOMPARE(dialogs.count(QStringLiteral("openFile")), 2);
    QVERIFY(split->isVisible());
    clickAsUser(split->findChild<QToolButton *>(QStringLiteral("pushButton_Split")));
    QVERIFY(!split->isVisible());
    // Two lines were open and one of them was cut in two.
    QCOMPARE(g_srtEntries.size(), 3);

    HeldFile held(path("held.srt"));
    QVERIFY(held.isMade());
    // Starts as true so that the check fails if the callback never gets to set it.
    bool popupDuringRead = true;
    QTimer whileReading;
    whileReading.setSingleShot(true);
    connect(&whileReading, &QTimer::timeout, [&] {
        clickAsUser(table()->viewport(), Qt::RightButton, cell);
        popupDuringRead = list()->popWidget()->isVisible() || split->isVisible();
        held.release("1\n00:00:02,000 --> 00:00:03,000\nheld file\n\n");
    });
    whileReading.start(0);
    // The split left an unsaved change, so opening another file can raise the question; this
    // answer lets the open go on.
    dialogs.defaultReply = Reply::Cancel;  // 不保存
    dialogs.fileAnswers = QStringList{path("held.srt")};
    clickAsUser(openButton);
    QVERIFY(held.isReleased());
    QVERIFY(!popupDuringRead);
    QCOMPARE(g_srtEntries.size(), 1);
    QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("held file"));
}

void TestDocumentSwitch::projectReadTakesInput_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<Reply>("saveAnswer");  // to the question about edits made meanwhile
    QTest::addColumn<QString>("firstText");  // the table's first text cell after the read
    QTest::addRow("nothing") << "nothing" << Reply::Ok << QStringLiteral("工程的行");
    QTest::addRow("打开字幕文件") << "open subtitle file" << Reply::Ok << QStringLiteral("另一个文件");
    QTest::addRow("开始, job result") << "job result" << Reply::Ok << QStringLiteral("job line");
    // Cancel is the answer that gives up the edits, so the project comes in. Dismissed calls off
    // the opening, and the edited document stays.
    QTest::addRow("edited, 不保存") << "edit" << Reply::Cancel << QStringLiteral("工程的行");
    QTest::addRow("edited, 取消") << "edit" << Reply::Dismissed << QStringLiteral("edited line");
}

// 打开 on the start page while the project file is still coming: the window
// takes input, the project list rests, a document put in place meanwhile
// stays, and edits made meanwhile are asked about before the project comes.
void TestDocumentSwitch::projectReadTakesInput()
{
    QFETCH(QString, meanwhile);
    QFETCH(Reply, saveAnswer);
    QFETCH(QString, firstText);
    FakeDialogs dialogs;
    openEarlierDocument(dialogs);
    // The held file gets the same bytes under another path, so the checks on the current project
    // and the list can tell this opening from project.qvpro.
    const QByteArray projectBytes = readFileBytes(path("project.qvpro"));
    const QString projectPath = path("held.qvpro");
    HeldFile held(projectPath);
    QVERIFY(held.isMade());
    QTest::mouseClick(m_window->statusWidget()->tabButton(PageStart), Qt::LeftButton);
    auto *panel = m_window->findChild<ProjectContentWidget *>();
    QWidget *listSide = panel->findChild<QWidget *>(QStringLiteral("widget"));
    QWidget *readingLabel = panel->findChild<QLabel *>(QStringLiteral("label_Reading"));
    QVERIFY(readingLabel && !readingLabel->isVisible());
    bool listRested = false;
    QStringList questionsDuringRead;
    {
        WriteBackTicks ticks(list()->autoSaveThread());
        QTimer whileReading;
        whileReading.setSingleShot(true);
        connect(&whileReading, &QTimer::timeout, [&] {
            listRested = !listSide->isEnabled() && readingLabel->isVisible();
            // Changing the tab and typing into a cell are themselves the proof that the window
            // takes input while the project is read.
            if (meanwhile == QLatin1String("edit")) {
                QTest::mouseClick(m_window->statusWidget()->tabButton(PageEditor), Qt::LeftButton);
                typeIntoCell(table(), 0, 3, QStringLiteral("edited line"));
            } else if (meanwhile != QLatin1String("nothing")) {
                runRoad(meanwhile, dialogs, ticks);
            }
            // Taken just before the release, so the difference checked later counts only questions
            // that came after the file could be read.
            questionsDuringRead = dialogs.questionsSeen();
            held.release(projectBytes);
        });
        whileReading.start(0);
        dialogs.fileAnswers = QStringList{projectPath};
        dialogs.replies = {saveAnswer};
        QTest::mouseClick(panel->findChild<QToolButton *>(QStringLiteral("toolButton_Open")), Qt::LeftButton);
    }
    QVERIFY2(held.isReleased(), "the user's action did not run while the project was read");
    QVERIFY(listRested);
    QVERIFY(listSide->isEnabled() && readingLabel->isHidden());
    // The project's own line as expected text means that it was let in; only then may it be the
    // current project and stand in the list.
    const bool opened = firstText == QStringLiteral("工程的行");
    QCOMPARE(g_currentProjectPath, opened ? projectPath : QString());
    QCOMPARE(projectListIndexOf(projectPath) >= 0, opened);
    // Only edits made while reading are asked about, once the file is read.
    const bool asked = meanwhile == QLatin1String("edit");
    QCOMPARE(dialogs.questionsSeen().size() - questionsDuringRead.size(), asked ? 1 : 0);
    QCOMPARE(table()->item(0, 3)->text(), firstText);
    // Left out after an edit: the typed line belonged to earlier.srt, so the ticks may rightly
    // have written it there.
    if (!asked)
        QCOMPARE(readFileBytes(path("earlier.srt")), earlierSrt());
}

QTEST_MAIN(TestDocumentSwitch)
#include "test_documentswitch.moc"
