/*
 * Drives the real main window with a fake media player and fake dialogs, and checks that the
 * subtitle list g_srtEntries, the table, the waveform blocks and the line under the video stay in
 * step. init() resets the program-wide state and builds a fresh window for each test or data row;
 * cleanup() deletes it. Tests act through g_signalProxy signals, slots or simulated mouse and
 * keys, then compare the views with the globals and with files on disk. Dialog answers are queued
 * in FakeDialogs before the action that asks, and the questions it recorded are compared
 * afterwards.
 */
#include "appstate.h"
#include "audioscene.h"
#include "audiowavewidget.h"
#include "autosavethread.h"
#include "cotentwidget.h"
#include "fakedialogs.h"
#include "fakemediaplayer.h"
#include "guitestsupport.h"
#include "localcodec.h"
#include "maincontentwidget.h"
#include "maintitlewidget.h"
#include "mainwidget.h"
#include "mouseevents.h"
#include "myitem.h"
#include "playerwindow.h"
#include "projectcontentwidget.h"
#include "projectlistitem.h"
#include "settings.h"
#include "sharedcolors.h"
#include "signalproxy.h"
#include "spinitem.h"
#include "projectsave.h"
#include "srtentry.h"
#include "subtitledocument.h"
#include "srtfixtures.h"
#include "srtlistwidget.h"
#include "srtprogresswidget.h"
#include "srtthread.h"
#include "testbytes.h"
#include "testenv.h"
#include "testmedia.h"
#include "typeintocell.h"
#include "videowidget.h"
#include "windowactivation.h"
#include "xmloperate.h"

#include <QCloseEvent>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QWindow>
#include <QtTest>


namespace {

// Two lines; the second overlaps the first when overlap is set.
QByteArray srtFile(const QByteArray &first, const QByteArray &second, bool overlap)
{
    // The first line spans 1 to 2 s and the second ends at 4 s. It starts at 1.5 s with overlap,
    // sharing half a second with the first, or at 3 s without, leaving a gap of one second.
    return "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + first + "\r\n\r\n2\r\n"
           + (overlap ? "00:00:01,500" : "00:00:03,000") + " --> 00:00:04,000\r\n" + second + "\r\n\r\n";
}

// Hover onto the middle of a block, press, move by dx scene units, release.
void dragBlock(QGraphicsScene *scene, MyItem *block, double dx)
{
    // rect() is in the block's own coordinates while the drag works in scene coordinates, hence
    // the mapping.
    dragInScene(scene, block->mapToScene(block->rect().center()), {dx});
}

} // namespace

// The program-wide list and everything that shows it or writes it back:
// each road that replaces the list rebuilds the views at once, and nothing
// drawn from an older list writes into the new one.
class TestSubtitleList final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openingAnotherFileRebuildsViews();
    void staleBlockNeverWrites();
    void jobMediaIsShownWithBlocks();
    void projectOpenedDuringJobIsRefused();
    void newProjectClearsEditor();
    void openedProjectIsNotWrittenIntoEarlierFile();
    void typedTextIsKeptWhenPlaybackMoves_data();
    void typedTextIsKeptWhenPlaybackMoves();
    void cellsNotEditableBeforeMedia();
    void editKeyOpensClickedCell();
    void editsTakeAfterMediaEnded();
    void windowCloseAsksAndQuits_data();
    void windowCloseAsksAndQuits();
    void leavingEditedListAsks_data();
    void leavingEditedListAsks();
    void projectKeepsPlayerState();
    void playerLineFollowsEdits_data();
    void playerLineFollowsEdits();
    void markerFollowsPlayerAfterJob();

private:
    // These accessors walk down from m_window on each call, so they follow the window of the
    // current test. They are usable only between init() and cleanup(), while m_window is set.
    VideoWidget *video() const { return m_window->mainWidget()->contentWidget()->videoWidget(); }
    SrtListWidget *list() const { return m_window->mainWidget()->contentWidget()->srtListWidget(); }
    AudioWaveWidget *wave() const { return m_window->mainWidget()->contentWidget()->audioWaveWidget(); }
    // Child widgets are found by object name. Renaming one in the program makes findChild() return
    // null here, which the compiler cannot notice.
    QTableWidget *table() const { return list()->findChild<QTableWidget *>(QStringLiteral("tableWidget")); }
    QString overlapCount() const { return list()->findChild<QLabel *>(QStringLiteral("label_ConflitNum"))->text(); }
    QString playerLine() const { return video()->findChild<QLabel *>(QStringLiteral("label_Srt"))->text(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    void openMediaAndPlay();
    // A project of the test media with one line, listed on the start page.
    QString listedProject(const QString &name, const QString &line);
    // Double-clicks the project's row in the start page's project list.
    void enterListedProject(const QString &path);
    // Clicks the cell, opens it with F2, types the text and presses Enter.
    // The spans of the blocks in seconds, "start-end" each.
    QStringList blockSpans() const;

    // Lives as long as the test object, so files written by one test are still there for the next;
    // tests therefore use file names of their own.
    QTemporaryDir m_dir;
    QString m_media;
    // Owned by the test: created in init() and deleted in cleanup().
    CotentWidget *m_window = nullptr;
};

// Runs once, before the first window exists, so that windows made by init() find the fake player
// already installed.
void TestSubtitleList::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    FakeMediaPlayer::install();
    m_media = file(QStringLiteral("talk.wav"));
    QVERIFY(makeToneBurstMedia(m_media, 3));
}

// The globals outlive the window of the previous test, so they are emptied before the new window
// is built and can read them.
void TestSubtitleList::init()
{
    g_taskRunning = false;
    g_mediaPath.clear();
    g_currentProjectPath.clear();
    g_projectList.clear();
    g_projectSetting = _ProjectSetting();
    {
        // The list is shared with other threads and is changed under its mutex. The inner scope
        // releases the lock before the window is constructed, so code run by the constructor can
        // take it.
        QMutexLocker lock(&g_srtEntriesMutex);
        g_srtEntries.clear();
        g_textPath.clear();
    }
    // The start-up tip is a pop-up: shown in the middle of a test it takes the keys.
    setConfigValue(QStringLiteral("/BaseSet/ShowSystemTip"), QStringLiteral("0"));
    m_window = new CotentWidget(nullptr);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestSubtitleList::cleanup()
{
    // A window deleted with the flag still set would be torn down as if a job were running.
    g_taskRunning = false;
    delete m_window;
    m_window = nullptr;
    // The opened state belongs to the program and not to the window, so deleting the window is not
    // relied on to clear it for the next test.
    setMediaOpened(false);
}

void TestSubtitleList::openMediaAndPlay()
{
    // Selects the media first, since the play button needs something to play. The final check
    // returns only from this helper: the calling test continues, with the failure already
    // recorded.
    emit g_signalProxy->signal_SelectMediafile(m_media);
    video()->slot_clickPlaySwitchButton();
    QVERIFY(isMediaOpened());
}

// Returns the project's path, or an empty string when writing fails. QVERIFY cannot be used here
// because it returns without a value, so callers check the result themselves.
QString TestSubtitleList::listedProject(const QString &name, const QString &line)
{
    _ProjectSetting project;
    project.MultimediaFile = m_media;
    project.TotalTime = 4.5;
    project.SrtListData.append({QStringLiteral("00:00:01,000"), QStringLiteral("00:00:02,000"), line, QColor()});
    const QString path = file(name + QStringLiteral(".qvpro"));
    if (!XmlOperate().WriteProjectSetting(path, project))
        return QString();
    // The signal makes the start page show the entry just appended; enterListedProject() can click
    // only rows that exist as widgets.
    g_projectList.append({name, true, path});
    emit g_signalProxy->signal_UpdateList();
    return path;
}

void TestSubtitleList::enterListedProject(const QString &path)
{
    emit g_signalProxy->signal_clickTab(PageStart, 0);
    // Carries out pending deleteLater() calls, so that findChildren() below cannot return a row of
    // an earlier list that is only waiting to be destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (ProjectListItem *row : m_window->findChildren<ProjectListItem *>()) {
        // Matched by path, because two projects may carry the same name. The function returns
        // right after the double click, since opening a project may rebuild the rows the loop
        // still points to.
        if (row->findChild<QLabel *>(QStringLiteral("label_Path"))->text() == path) {
            QTest::mouseDClick(row, Qt::LeftButton);
            return;
        }
    }
    QFAIL("the project is not listed");
}

QStringList TestSubtitleList::blockSpans() const
{
    QStringList spans;
    // One decimal keeps the expected strings short: a block from 0.5 to 1 s gives "0.5-1.0".
    // Differences of a few hundredths of a second are not visible in this form.
    for (const QRectF &span : wave()->timeBlocks())
        spans << QStringLiteral("%1-%2").arg(span.left(), 0, 'f', 1).arg(span.right(), 0, 'f', 1);
    return spans;
}

void TestSubtitleList::openingAnotherFileRebuildsViews()
{
    const QString first = file(QStringLiteral("first.srt"));
    const QString second = file(QStringLiteral("second.srt"));
    QVERIFY(writeFileBytes(first, srtFile("one", "two", false)));
    // The third line starts at 3.5 s, inside the second line's 3 to 4 s, which gives the overlap
    // count of 1 expected below. The first file has no overlap, so the count has to change between
    // the two.
    QVERIFY(writeFileBytes(second, srtFile("uno", "dos", false) + "3\r\n00:00:03,500 --> 00:00:05,000\r\ntres\r\n"));
    openMediaAndPlay();
    emit g_signalProxy->signal_SelectTxtfile(first);
    QCOMPARE(blockSpans(), QStringList({"1.0-2.0", "3.0-4.0"}));
    QCOMPARE(overlapCount(), QStringLiteral("0"));

    emit g_signalProxy->signal_SelectTxtfile(second);
    QCOMPARE(table()->rowCount(), 3);
    QCOMPARE(table()->item(2, 3)->text(), QStringLiteral("tres"));
    QCOMPARE(blockSpans(), QStringList({"1.0-2.0", "3.0-4.0", "3.5-5.0"}));
    QCOMPARE(overlapCount(), QStringLiteral("1"));

    // A drag on the new blocks moves the new file's line.
    QCOMPARE(g_timeBlockItems.size(), 3);
    // The waveform has 100 scene units per second, times the zoom factor, so -50 units are half a
    // second to the left: the start moves from 1.0 to 0.5 s.
    dragBlock(wave()->scene(), g_timeBlockItems.at(0), -50 * g_zoomFactor);
    QCOMPARE(g_srtEntries.at(0).text, QByteArray("uno"));
    QCOMPARE(timeToSeconds(g_srtEntries.at(0).start), 0.5);
    // The neighbouring line must keep its start, as only the dragged block may write.
    QCOMPARE(timeToSeconds(g_srtEntries.at(1).start), 3.0);
}

void TestSubtitleList::staleBlockNeverWrites()
{
    {
        QMutexLocker lock(&g_srtEntriesMutex);
        g_srtEntries = {entrySeconds(1, 2, "old")};
    }
    subtitleDocument().announceRowsChanged();
    // Made by hand from the old entry, so the test still holds a block of the old list after that
    // list has been replaced.
    auto *stale = new MyItem(g_srtEntries.at(0));
    stale->setIndex(0);
    wave()->scene()->addItem(stale);
    {
        QMutexLocker lock(&g_srtEntriesMutex);
        // Again one entry, so index 0 stays valid. A block that checked only its index would pass
        // and write into the wrong line.
        g_srtEntries = {entrySeconds(10, 12, "new")};
    }
    subtitleDocument().announceRowsChanged();
    QVERIFY(!stale->isCurrent());
    // Without the guard, a move of 40 units would shift the new line away from its 10 to 12 s.
    dragBlock(wave()->scene(), stale, 40);
    QCOMPARE(timeToSeconds(g_srtEntries.at(0).start), 10.0);
    QCOMPARE(timeToSeconds(g_srtEntries.at(0).end), 12.0);
    // Deleting a graphics item also takes it out of its scene, so the scene does not destroy it a
    // second time.
    delete stale;
}

void TestSubtitleList::jobMediaIsShownWithBlocks()
{
    // A job started from the start page: the player never had the media.
    {
        QMutexLocker lock(&g_srtEntriesMutex);
        g_srtEntries = {entrySeconds(0.5, 1.0, "a"), entrySeconds(2.0, 2.5, "b")};
    }
    // The path and the lines are in place before the signal, as they would be when a job has
    // finished; the signal then only has to show them.
    g_mediaPath = m_media;
    subtitleDocument().announceRowsChanged();
    emit g_signalProxy->signal_showJobMedia(m_media);
    QCOMPARE(video()->mediaFile(), m_media);
    QVERIFY(!video()->playerWindow()->isHidden());
    QCOMPARE(blockSpans(), QStringList({"0.5-1.0", "2.0-2.5"}));

    // Again on the media already shown: the waveform and blocks come back.
    emit g_signalProxy->signal_showJobMedia(m_media);
    // The same spans once more, and not doubled: showing the media again must replace the blocks
    // instead of adding to them.
    QCOMPARE(blockSpans(), QStringList({"0.5-1.0", "2.0-2.5"}));
}

void TestSubtitleList::projectOpenedDuringJobIsRefused()
{
    _ProjectSetting other;
    other.MultimediaFile = m_media;
    other.SrtListData.append({QStringLiteral("00:00:01,000"), QStringLiteral("00:00:02,000"),
                              QStringLiteral("other project"), QColor(Qt::red)});
    const QString otherPath = file(QStringLiteral("other.qvpro"));
    QVERIFY(XmlOperate().WriteProjectSetting(otherPath, other));
    g_projectList = {{QStringLiteral("other"), true, otherPath}};
    DocumentContent current;
    current.lines = {entrySeconds(5, 6, QStringLiteral("job's project"))};
    // Handed over as already saved, so that no question about unsaved lines can mix with the one
    // about the running job.
    subtitleDocument().replace(current, SubtitleDocument::Saved::Yes);
    g_currentProjectPath = file(QStringLiteral("current.qvpro"));
    g_taskRunning = true;

    FakeDialogs fake;
    // The argument is an index into g_projectList, where "other" is the only entry.
    m_window->findChild<ProjectContentWidget *>()->slot_EnterProject(0);
    // The message says that a task is running and must be waited for. It must be the only
    // question, and the list and project path compared below must be those set before the attempt.
    QCOMPARE(fake.questionTexts(), QStringList{QStringLiteral("当前有任务正在执行，请等待任务完成！")});
    QCOMPARE(g_srtEntries.size(), 1);
    QCOMPARE(fromLocalText(g_srtEntries.at(0).text), QStringLiteral("job's project"));
    QCOMPARE(g_currentProjectPath, file(QStringLiteral("current.qvpro")));
}

void TestSubtitleList::newProjectClearsEditor()
{
    const QString srt = file(QStringLiteral("lines.srt"));
    QVERIFY(writeFileBytes(srt, srtFile("one", "two", true)));
    openMediaAndPlay();
    emit g_signalProxy->signal_SelectTxtfile(srt);
    QCOMPARE(table()->rowCount(), 2);
    // Makes sure there is something to clear; otherwise the checks after the signal would pass on
    // an editor that was empty all along.
    QCOMPARE(g_timeBlockItems.size(), 2);

    emit g_signalProxy->signal_NoticeNewProject();
    QVERIFY(g_srtEntries.isEmpty());
    QVERIFY(g_textPath.isEmpty());
    QCOMPARE(table()->rowCount(), 0);
    QVERIFY(table()->isHidden());
    QCOMPARE(overlapCount(), QStringLiteral("0"));
    QVERIFY(wave()->timeBlocks().isEmpty());
    QVERIFY(video()->mediaFile().isEmpty());
    QVERIFY(video()->playerWindow()->isHidden());
    QVERIFY(playerLine().isEmpty());
    // The opened flag must fall together with the views, because editing and saving depend on
    // media being open.
    QVERIFY(!isMediaOpened());

    // Saving without media says why nothing is saved.
    FakeDialogs fake;
    m_window->mainWidget()->titleWidget()->slot_clickSaveprojectButton();
    // The message asks the user to choose a media file first.
    QCOMPARE(fake.questionTexts(), QStringList{QStringLiteral("请先选择媒体文件！")});
}

void TestSubtitleList::openedProjectIsNotWrittenIntoEarlierFile()
{
    // Kept as bytes in the local encoding, with non-ASCII text, so the comparison at the end also
    // notices a rewrite that changed only the encoding.
    const QByteArray earlierBytes = toLocalText(QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n早先的字幕\r\n\r\n"));
    const QString earlier = file(QStringLiteral("earlier.srt"));
    QVERIFY(writeFileBytes(earlier, earlierBytes));
    openMediaAndPlay();
    emit g_signalProxy->signal_SelectTxtfile(earlier);
    // Confirms that the path was set by opening the file; only then does the empty path after
    // opening the project show that it was cleared.
    QCOMPARE(g_textPath, earlier);

    _ProjectSetting project;
    project.MultimediaFile = m_media;
    project.SrtListData.append({QStringLiteral("00:00:03,000"), QStringLiteral("00:00:04,000"),
                                QStringLiteral("another project"), QColor(Qt::blue)});
    const QString projectPath = file(QStringLiteral("another.qvpro"));
    QVERIFY(XmlOperate().WriteProjectSetting(projectPath, project));
    // Opening a project takes three steps here: read it into g_projectSetting, set the current
    // path, then send the signal, whose receivers find both already filled in.
    QVERIFY(XmlOperate().ReadProjectSetting(projectPath, g_projectSetting));
    g_currentProjectPath = projectPath;
    emit g_signalProxy->signal_OpenNewProject();
    QCOMPARE(g_srtEntries.size(), 1);
    QCOMPARE(g_srtEntries.at(0).text, QByteArray("another project"));
    QVERIFY(g_textPath.isEmpty());
    QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("another project"));
    // Polls because the media of a project need not be open when the signal returns, unlike in
    // openMediaAndPlay(), which checks at once.
    QTRY_VERIFY(isMediaOpened());

    // A few periods of write-back leave the earlier file as it was. Run
    // here rather than on its thread: a thread's periods could all fall
    // after the check.
    QVERIFY(isMediaOpened() && !g_srtEntries.isEmpty());  // a period would write
    AutoSaveThread writeBack;
    for (int period = 0; period < 3; ++period)
        writeBack.saveOnce();
    QCOMPARE(readFileBytes(earlier), earlierBytes);
}

void TestSubtitleList::typedTextIsKeptWhenPlaybackMoves_data()
{
    // wayIn names how the cell editor is opened. Column 1 holds the start time and column 3 the
    // text, so both kinds of value are covered.
    QTest::addColumn<QString>("wayIn");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addRow("double click, text") << QStringLiteral("doubleClick") << 3 << QStringLiteral("typed text");
    QTest::addRow("F2, text") << QStringLiteral("F2") << 3 << QStringLiteral("typed text");
    QTest::addRow("typing over, text") << QStringLiteral("typeOver") << 3 << QStringLiteral("typed text");
    QTest::addRow("F2, start time") << QStringLiteral("F2") << 1 << QStringLiteral("00:00:00,500");
    // Down moves to the next row without highlighting it: playback reaches
    // the row being edited.
    QTest::addRow("down, F2, text") << QStringLiteral("downF2") << 3 << QStringLiteral("typed text");
}

// The user's sequence: a paused player, a click on the first row (it is
// highlighted), a cell opened and typed into, play pressed, playback moves
// the highlight to the second row.
void TestSubtitleList::typedTextIsKeptWhenPlaybackMoves()
{
    QFETCH(QString, wayIn);
    QFETCH(int, column);
    QFETCH(QString, typed);
    const QString srt = file(QStringLiteral("typed.srt"));
    QVERIFY(writeFileBytes(srt, srtFile("one", "two", false)));
    openMediaAndPlay();
    emit g_signalProxy->signal_SelectTxtfile(srt);
    // The editor is looked up later through the application's focus widget, which exists only
    // while the window is active.
    QVERIFY(activateForKeys(m_window));
    auto *playButton = video()->findChild<QToolButton *>(QStringLiteral("toolButton_PlaySwitch"));
    QTest::mouseClick(playButton, Qt::LeftButton);
    QVERIFY(isPlayPaused());

    QTableWidget *cells = table();
    // visualItemRect() answers in viewport coordinates, so the clicks go to the viewport and not
    // to the table.
    const QPoint cell = cells->visualItemRect(cells->item(0, column)).center();
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(cells->item(0, column)->background().color(), g_colorRowSelected);
    // Only "downF2" edits the second row. The others edit the highlighted first row, which
    // playback is going to leave.
    const int row = wayIn == QLatin1String("downF2") ? 1 : 0;
    const QString before = cells->item(row, column)->text();
    QString keys = typed;
    if (wayIn == QLatin1String("doubleClick")) {
        QTest::mouseDClick(cells->viewport(), Qt::LeftButton, {}, cell);
    } else if (wayIn == QLatin1String("typeOver")) {
        // The first key both opens the editor and becomes its first character: "t" goes to the
        // table, and "yped text" is left for the editor.
        QTest::keyClick(cells, keys.at(0).toLatin1());
        keys.remove(0, 1);
    } else {
        if (row == 1)
            QTest::keyClick(cells, Qt::Key_Down);
        QTest::keyClick(cells, Qt::Key_F2);
    }
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // Typing over starts from the typed character, so only the other ways must show the cell's old
    // text on opening.
    if (wayIn != QLatin1String("typeOver"))
        QCOMPARE(editor->text(), before);
    QTest::keyClicks(editor, keys);
    // Equal to the typed text alone, so what was typed has replaced the old content and not been
    // added to it.
    QCOMPARE(editor->text(), typed);

    QTest::mouseClick(playButton, Qt::LeftButton);
    QVERIFY(!isPlayPaused());
    // 1500 ms lies in the first line (1 to 2 s) and 3500 ms in the second (3 to 4 s), so the
    // highlight has to move from row 0 to row 1 while the editor is open.
    FakeMediaPlayer::last()->advanceTo(1500);
    FakeMediaPlayer::last()->advanceTo(3500);

    QCOMPARE(cells->item(1, 3)->background().color(), g_colorRowSelected);
    const SrtEntry &entry = g_srtEntries.at(row);
    // Texts are stored as bytes in the local encoding and times in their own type; each is
    // converted back to the form that was typed before comparing.
    if (column == 3)
        QCOMPARE(fromLocalText(entry.text), typed);
    else
        QCOMPARE(timeToString(entry.start), typed);
    QCOMPARE(cells->item(row, column)->text(), typed);
    if (row == 1) {
        // The editor of the row reached stays open with the typed text.
        QCOMPARE(editor->text(), typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // Polls because an item view disposes of a closed editor later, through the event loop.
        QTRY_VERIFY(!cells->findChild<QLineEdit *>());
        QCOMPARE(cells->item(row, column)->text(), typed);
    }
}

void TestSubtitleList::cellsNotEditableBeforeMedia()
{
    const QString srt = file(QStringLiteral("early.srt"));
    QVERIFY(writeFileBytes(srt, srtFile("one", "two", false)));
    emit g_signalProxy->signal_SelectTxtfile(srt);
    QVERIFY(!isMediaOpened());
    QTableWidget *cells = table();
    cells->setCurrentCell(0, 3);
    // Asks the table directly instead of through a click or key, so an editor stays away only if
    // the cell itself refuses editing.
    cells->editItem(cells->item(0, 3));
    QVERIFY(!cells->findChild<QLineEdit *>());
}

// The table takes no keyboard focus: F2 goes to the window, as a user's key
// does, and opens the cell clicked last; elsewhere it opens nothing.
void TestSubtitleList::editKeyOpensClickedCell()
{
    const QString srt = file(QStringLiteral("key.srt"));
    QVERIFY(writeFileBytes(srt, srtFile("one", "two", false)));
    // The table must be on the page in view, since the click and the window-wide F2 below act on
    // what is visible.
    emit g_signalProxy->signal_clickTab(PageEditor, 0);
    openMediaAndPlay();
    emit g_signalProxy->signal_SelectTxtfile(srt);
    QVERIFY(activateForKeys(m_window));
    QVERIFY(table()->isVisible());
    QTest::mouseClick(video()->findChild<QToolButton *>(QStringLiteral("toolButton_PlaySwitch")), Qt::LeftButton);
    QVERIFY(isPlayPaused());

    QTableWidget *cells = table();
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->visualItemRect(cells->item(1, 3)).center());
    // Shows that F2 cannot reach the cell by way of the table's own focus; the window has to pass
    // it on.
    QVERIFY(!cells->hasFocus());
    QTest::keyClick(m_window->windowHandle(), Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("two"));
    // End drops the selection made on opening, so the typed part is appended: "two" becomes "two
    // more".
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, QStringLiteral(" more"));
    QTest::keyClick(m_window->windowHandle(), Qt::Key_F2);  // the open editor stays as it is
    QCOMPARE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), editor);
    QCOMPARE(editor->text(), QStringLiteral("two more"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(fromLocalText(g_srtEntries.at(1).text), QStringLiteral("two more"));

    // The clicked cell is still remembered but its page is no longer shown, so F2 must not open
    // it.
    emit g_signalProxy->signal_clickTab(PageStart, 0);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_F2);
    QVERIFY(!cells->findChild<QLineEdit *>());
}

// Played to its end, the media stays open at its start: a click and F2 still
// open a cell, and the typed text and time reach the list; play starts over.
void TestSubtitleList::editsTakeAfterMediaEnded()
{
    const QString srt = file(QStringLiteral("end.srt"));
    QVERIFY(writeFileBytes(srt, srtFile("one", "two", false)));
    emit g_signalProxy->signal_clickTab(PageEditor, 0);
    openMediaAndPlay();
    emit g_signalProxy->signal_SelectTxtfile(srt);
    FakeMediaPlayer::last()->advanceTo(3500);
    // Playback passes into the second line before it ends, so the edits below are made after a
    // real end of the media, without a fresh open.
    FakeMediaPlayer::last()->finish();

    typeIntoCell(table(), 0, 3, QStringLiteral("after the end"));
    QTRY_COMPARE(fromLocalText(g_srtEntries.at(0).text), QStringLiteral("after the end"));
    // Column 2 is the end time: the second line's end moves from 4.000 to 4.250 s, or 4250 ms.
    typeIntoCell(table(), 1, 2, QStringLiteral("00:00:04,250"));
    QTRY_COMPARE(timeToMilliseconds(g_srtEntries.at(1).end), int64_t(4250));

    // The count of opened paths must not grow when play is pressed again: the media is restarted,
    // not opened a second time.
    const int played = FakeMediaPlayer::last()->playedPaths.size();
    QTest::mouseClick(video()->findChild<QToolButton *>(QStringLiteral("toolButton_PlaySwitch")), Qt::LeftButton);
    QVERIFY(!isPlayPaused());
    QVERIFY(FakeMediaPlayer::last()->isPlaying() && !FakeMediaPlayer::last()->isPaused());
    QCOMPARE(FakeMediaPlayer::last()->playedPaths.size(), played);
}

void TestSubtitleList::windowCloseAsksAndQuits_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("media");
    QTest::addColumn<bool>("running");
    // One reply for each question, in the order the questions appear; their number matches the
    // questions column.
    QTest::addColumn<QList<Reply>>("replies");
    QTest::addColumn<QString>("projectName");  // what the save dialog answers
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("saved");

    // The job flag alone: no audio went out.
    const QString stop = QStringLiteral("当前任务正在准备音频，尚未上传，不会扣费。确认要关闭窗口并取消该任务吗?");
    // The question whether to save before closing. Ok saves, Cancel goes on without saving and
    // Dismissed stays in the window.
    const QString save = QStringLiteral("您正在关闭当前工程，请确认在关闭前是否保存？");
    const QString failed = QStringLiteral("工程保存失败，请检查保存位置是否可写！");
    QTest::addRow("start page, nothing loaded") << 1 << false << false << QList<Reply>{} << QString()
                                                << QStringList{} << true << false;
    QTest::addRow("task page, media: don't save") << 4 << true << false << QList<Reply>{Reply::Cancel} << QString()
                                                  << QStringList{save} << true << false;
    QTest::addRow("editor: cancel keeps the window") << 2 << true << false << QList<Reply>{Reply::Dismissed}
                                                     << QString() << QStringList{save} << false << false;
    QTest::addRow("editor: save, name without suffix") << 2 << true << false << QList<Reply>{Reply::Ok}
                                                       << QStringLiteral("kept") << QStringList{save} << true << true;
    // The answer points into a folder that does not exist, so writing fails. A second message
    // reports it and the window stays, since quitting would lose the list.
    QTest::addRow("editor: save fails, window stays") << 2 << true << false << QList<Reply>{Reply::Ok}
                                                      << QStringLiteral("missing/kept") << QStringList{save, failed}
                                                      << false << false;
    // In the job question Cancel means keep the job, while in the save question it means leave
    // without saving. The same reply therefore has opposite effects on the window.
    QTest::addRow("job: keep processing") << 2 << true << true << QList<Reply>{Reply::Cancel} << QString()
                                          << QStringList{stop} << false << false;
    QTest::addRow("job: stop, don't save") << 2 << true << true << QList<Reply>{Reply::Ok, Reply::Cancel}
                                           << QString() << QStringList{stop, save} << true << false;
}

// A close from the window manager reaches the window as a close event of its
// native window, not as a press of the title bar's button.
void TestSubtitleList::windowCloseAsksAndQuits()
{
    QFETCH(int, page);
    QFETCH(bool, media);
    QFETCH(bool, running);
    QFETCH(QList<Reply>, replies);
    QFETCH(QString, projectName);
    QFETCH(QStringList, questions);
    QFETCH(bool, quits);
    QFETCH(bool, saved);

    if (media)
        openMediaAndPlay();
    // Only the flag is set and no job thread is started, so the rows depend on the flag alone.
    g_taskRunning = running;
    emit g_signalProxy->signal_clickTab(page, 0);
    const QString project = projectName.isEmpty() ? QString() : file(projectName);
    FakeDialogs fake;
    fake.replies = replies;
    if (!project.isEmpty())
        fake.fileAnswers << project;

    // Reports whether the close led to a request to quit. The window is still visible afterwards,
    // so a refused and an accepted close can be examined in the same way.
    const bool quitAsked = closeAsksToQuit([this] {
        // What the window system sends on Alt+F4 or a taskbar's Close (Qt 5's
        // QWindow::close() destroys the native window without asking).
        QCloseEvent close;
        QCoreApplication::sendEvent(m_window->windowHandle(), &close);
    });

    QCOMPARE(fake.questionTexts(), questions);
    QCOMPARE(quitAsked, quits);
    QVERIFY(m_window->isVisible());
    QCOMPARE(QFile::exists(project + QStringLiteral(".qvpro")), saved);
    if (saved)
        QCOMPARE(g_currentProjectPath, project + QStringLiteral(".qvpro"));
    // The job flag survives only where a job was running and the user kept it; quitting has to
    // clear it.
    QCOMPARE(g_taskRunning, running && !quits);
}

void TestSubtitleList::leavingEditedListAsks_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<bool>("saveFails");
    // Three roads with five rows each. In the row names 取消 stays (Dismissed), 不保存 goes on without
    // saving (Cancel) and 保存 saves (Ok).
    for (const char *road : {"new project", "other project", "subtitle file"}) {
        QTest::addRow("%s: no edit, no question", road) << QString::fromLatin1(road) << false << Reply::Ok << false;
        QTest::addRow("%s: 取消 keeps everything", road) << QString::fromLatin1(road) << true << Reply::Dismissed
                                                        << false;
        QTest::addRow("%s: 不保存 goes on", road) << QString::fromLatin1(road) << true << Reply::Cancel << false;
        QTest::addRow("%s: 保存 saves first", road) << QString::fromLatin1(road) << true << Reply::Ok << false;
        QTest::addRow("%s: failed save keeps everything", road) << QString::fromLatin1(road) << true << Reply::Ok
                                                                 << true;
    }
}

// An edited list is never dropped by 新建工程, by opening another project or
// by opening a subtitle file without the question the window's close asks.
void TestSubtitleList::leavingEditedListAsks()
{
    QFETCH(QString, road);
    QFETCH(bool, edited);
    QFETCH(Reply, answer);
    QFETCH(bool, saveFails);
    // A failed save leaves a folder in the first project's place: names per row.
    static int rowNumber = 0;
    ++rowNumber;
    const QString first = listedProject(QStringLiteral("first%1").arg(rowNumber), QStringLiteral("first line"));
    const QString second = listedProject(QStringLiteral("second%1").arg(rowNumber), QStringLiteral("second line"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    {
        // Opening the first project over an unedited state must ask nothing. The scope ends this
        // recorder before the one for the action under test is created.
        FakeDialogs quiet;
        enterListedProject(first);
        QTRY_VERIFY(isMediaOpened());
        QVERIFY(quiet.asked.isEmpty());
    }
    QCOMPARE(g_currentProjectPath, first);
    QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("first line"));
    // The edit comes before the save is made to fail, so the list is changed while the project
    // file is still intact.
    if (edited)
        typeIntoCell(table(), 0, 3, QStringLiteral("edited line"));
    if (saveFails) {
        QVERIFY(QFile::remove(first));
        QVERIFY(QDir().mkdir(first));  // the project's file can no longer be written
    }

    FakeDialogs fake;
    // Unedited rows queue an answer too; it stays unused, which the empty list of expected
    // questions confirms.
    fake.replies = {answer};
    if (road == QLatin1String("new project")) {
        emit g_signalProxy->signal_clickTab(PageStart, 0);
        QTest::mouseClick(m_window->findChild<QToolButton *>(QStringLiteral("toolButton_New")), Qt::LeftButton);
    } else if (road == QLatin1String("subtitle file")) {
        const QString subtitles = file(QStringLiteral("other%1.srt").arg(rowNumber));
        QVERIFY(writeFileBytes(subtitles, "1\r\n00:00:01,000 --> 00:00:02,000\r\nfile line\r\n\r\n"));
        // The button opens a file dialog, and this is the path it returns.
        fake.fileAnswers = QStringList{subtitles};
        QTest::mouseClick(m_window->mainWidget()->titleWidget()->button(QStringLiteral("opensrt")), Qt::LeftButton);
    } else {
        enterListedProject(second);
    }

    const QString save = QStringLiteral("您正在关闭当前工程，请确认在关闭前是否保存？");
    const QString failed = QStringLiteral("工程保存失败，请检查保存位置是否可写！");
    QStringList questions;
    if (edited)
        questions << save;
    if (saveFails)
        questions << failed;
    QCOMPARE(fake.questionTexts(), questions);
    // The action continues with nothing to save, with saving declined, or after a save that
    // worked. It stops when the question is dismissed or the save fails: Ok with saveFails gives
    // false.
    const bool goesOn = !edited || answer == Reply::Cancel || (answer == Reply::Ok && !saveFails);
    if (!goesOn) {
        QCOMPARE(g_currentProjectPath, first);
        QCOMPARE(g_srtEntries.size(), 1);
        QCOMPARE(g_srtEntries.at(0).text, QByteArray("edited line"));
        QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("edited line"));
        // The lines a later save would take must hold the edit as well, not just the table.
        QCOMPARE(documentProjectLines().at(0).text, QStringLiteral("edited line"));
        QVERIFY(isMediaOpened());
        // Returns before the project file is read back, because in the failed-save rows a folder
        // stands in its place.
        return;
    }
    if (road == QLatin1String("new project")) {
        QVERIFY(g_srtEntries.isEmpty());
        QCOMPARE(table()->rowCount(), 0);
    } else if (road == QLatin1String("subtitle file")) {
        // A subtitle file replaces only the lines; the project stays the current one.
        QCOMPARE(g_currentProjectPath, first);
        QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("file line"));
    } else {
        QTRY_VERIFY(isMediaOpened());
        QCOMPARE(g_currentProjectPath, second);
        QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("second line"));
    }
    // Read from disk to see what was really stored: the edited line only when Ok was answered, the
    // original one when saving was declined or nothing was edited.
    _ProjectSetting written;
    QVERIFY(XmlOperate().ReadProjectSetting(first, written));
    QCOMPARE(written.SrtListData.at(0).text,
             edited && answer == Reply::Ok ? QStringLiteral("edited line") : QStringLiteral("first line"));
}

// The project keeps where the player was, its speed and its volume; opening
// it shows the stored position.
void TestSubtitleList::projectKeepsPlayerState()
{
    openMediaAndPlay();
    emit g_signalProxy->signal_SpeedSelect(1.5);
    video()->slot_noticePlayvolumeChanged(0.25);  // a quarter across the volume button
    FakeMediaPlayer::last()->advanceTo(2500);
    QTest::mouseClick(video()->findChild<QToolButton *>(QStringLiteral("toolButton_PlaySwitch")), Qt::LeftButton);
    QVERIFY(isPlayPaused());

    // The save dialog answers with a name without suffix, and the project is expected at
    // state.qvpro.
    FakeDialogs fake({file(QStringLiteral("state"))});
    QTest::mouseClick(m_window->mainWidget()->titleWidget()->button(QStringLiteral("saveproject")), Qt::LeftButton);
    const QString project = file(QStringLiteral("state.qvpro"));
    _ProjectSetting written;
    QVERIFY(XmlOperate().ReadProjectSetting(project, written));
    // The player counts in milliseconds and the project in seconds, so 2500 is stored as 2.5.
    QCOMPARE(written.CurrentPlayPos, 2.5);
    QCOMPARE(written.PlaySpeed, 1.5);
    // The position 0.25 across the button is expected back as volume 0.5, so the project stores
    // the volume and not the position.
    QCOMPARE(written.Volume, 0.5);

    // Clears the editor, so the position shown after reopening can come only from the project
    // file. No question may appear, as everything has just been saved.
    emit g_signalProxy->signal_NoticeNewProject();
    QVERIFY(fake.questionTexts().isEmpty());
    // The test does not add this project to the list itself; the row is found only if saving has
    // listed it.
    enterListedProject(project);
    QTRY_VERIFY(isMediaOpened());
    QCOMPARE(g_currentProjectPath, project);
    QCOMPARE(video()->findChild<QLabel *>(QStringLiteral("label_Time1"))->text(), QStringLiteral("00:00:02,500"));
}

void TestSubtitleList::playerLineFollowsEdits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addRow("text typed") << 3 << QStringLiteral("changed") << QStringLiteral("changed");
    // The click seeks to the old start at 1.0 s. With the start moved to 1.8 s, no line covers
    // that position and the text under the video must be empty.
    QTest::addRow("start moved past the position") << 1 << QStringLiteral("00:00:01,800") << QString();
}

// Paused on the first line, the user edits it: the line under the video
// shows the list as it is now.
void TestSubtitleList::playerLineFollowsEdits()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const QString srt = file(QStringLiteral("shown.srt"));
    QVERIFY(writeFileBytes(srt, srtFile("one", "two", false)));
    openMediaAndPlay();
    emit g_signalProxy->signal_SelectTxtfile(srt);
    QTest::mouseClick(video()->findChild<QToolButton *>(QStringLiteral("toolButton_PlaySwitch")), Qt::LeftButton);
    QVERIFY(isPlayPaused());

    typeIntoCell(table(), 0, column, typed);  // the click seeks to the line's start
    // The player stays at the start the line had when it was clicked; the edit itself must not
    // seek again.
    QCOMPARE(FakeMediaPlayer::last()->position(), qint64(1000));
    QCOMPARE(playerLine(), shown);
}

// A recognition job run from the editor while paused at 2.5 s: the new
// waveform's marker stands where the player and its clock are.
void TestSubtitleList::markerFollowsPlayerAfterJob()
{
    // The session is a single object for the whole program, so the login is taken back after the
    // job and does not carry over into other tests.
    UserSession::instance().setLogin(true);
    openMediaAndPlay();
    FakeMediaPlayer::last()->advanceTo(2500);
    QTest::mouseClick(video()->findChild<QToolButton *>(QStringLiteral("toolButton_PlaySwitch")), Qt::LeftButton);
    QVERIFY(isPlayPaused());
    // 100 scene units per second times the zoom factor: at a zoom of 1 the marker stands at 250.
    const double markerX = 2.5 * 100 * g_zoomFactor;
    QCOMPARE(wave()->cursorItem()->x(), markerX);

    m_window->mainWidget()->progressWidget()->srtThread()->setJobDriver(
        [](const SrtJobInput &, SrtEntryList &entries, SrtProgressCallback, void *, QString *) {
            entries = {entrySeconds(2.0, 3.0, "recognised")};
            return 0;
        });
    QTest::mouseClick(m_window->mainWidget()->titleWidget()->button(QStringLiteral("voicerecog")), Qt::LeftButton);
    // The flag has to be seen up first. Otherwise the wait on the next line could pass before the
    // job had begun.
    QVERIFY(g_taskRunning);
    QTRY_VERIFY(!g_taskRunning);
    UserSession::instance().setLogin(false);

    QCOMPARE(video()->findChild<QLabel *>(QStringLiteral("label_Time1"))->text(), QStringLiteral("00:00:02,500"));
    QCOMPARE(wave()->cursorItem()->x(), markerX);
    // The delivered line spans 2.0 to 3.0 s and so covers the paused position of 2.5 s; it must
    // appear without playback moving.
    QCOMPARE(playerLine(), QStringLiteral("recognised"));
}

QTEST_MAIN(TestSubtitleList)
#include "test_subtitlelist.moc"
