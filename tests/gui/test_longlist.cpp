#include "appstate.h"
#include "cotentwidget.h"
#include "fakedialogs.h"
#include "fakemediaplayer.h"
#include "guitestsupport.h"
#include "heldfile.h"
#include "localcodec.h"
#include "maincontentwidget.h"
#include "maintitlewidget.h"
#include "mainwidget.h"
#include "margintimeadjustwidget.h"
#include "mouseevents.h"
#include "myitem.h"
#include "removeoverlaywidget.h"
#include "sharedcolors.h"
#include "signalproxy.h"
#include "projectsave.h"
#include "srtentry.h"
#include "srtlistwidget.h"
#include "subtitledocument.h"
#include "testbytes.h"
#include "testenv.h"
#include "testmedia.h"
#include "videowidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

const int kLines = 3000;
// Lines 20 ms apart; the two at kOverlapRow overlap, the last has two lines.
const int kOverlapRow = 2950;

QString lineText(int row)
{
    return row == kLines - 1 ? QStringLiteral("末行\n第二行") : QStringLiteral("第%1句").arg(row + 1);
}

QByteArray longSubRip(int lines = kLines)
{
    QByteArray out;
    for (int row = 0; row < lines; ++row) {
        const int start = row * 20;
        const int end = row == kOverlapRow ? start + 25 : start + 15;
        out += QByteArray::number(row + 1) + "\r\n";
        out += timeToString(millisecondsToTime(start)).toLatin1() + " --> "
               + timeToString(millisecondsToTime(end)).toLatin1() + "\r\n";
        out += lineText(row).toUtf8().replace("\n", "\r\n") + "\r\n\r\n";
    }
    return out;
}

} // namespace

// A list far longer than the table's view: a row gets its cells when the
// user or playback brings it near, and what is typed into such a row reaches
// the list like any other edit.
class TestLongList final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void farRowGetsItsCells_data();
    void farRowGetsItsCells();
    void editOnLateRowIsKept_data();
    void editOnLateRowIsKept();
    void windowTicksWhileLongFileIsRead();
    void fileOpenedMeanwhileWins();
    void windowTakesInputWhileFileIsRead();
    void resolvedOverlapShownInPlace();
    void longListComesInTurns();
    void longListOverlapsFoundOnceAllRowsAreIn();
    void draggedScrollBarHandleMovesRows();

private:
    SrtListWidget *list() const { return m_window->mainWidget()->contentWidget()->srtListWidget(); }
    VideoWidget *video() const { return m_window->mainWidget()->contentWidget()->videoWidget(); }
    QTableWidget *table() const { return list()->findChild<QTableWidget *>(QStringLiteral("tableWidget")); }
    // Opens the media and the long file, with the player paused.
    void openPaused();
    void resolveOverlapsThroughDialog();
    bool rowIsShown(int row) const;

    QTemporaryDir m_dir;
    QString m_media;
    QString m_srt;
    CotentWidget *m_window = nullptr;
};

void TestLongList::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    FakeMediaPlayer::install();
    m_media = m_dir.filePath(QStringLiteral("talk.wav"));
    QVERIFY(makeToneBurstMedia(m_media, 2));
    m_srt = m_dir.filePath(QStringLiteral("long.srt"));
    QVERIFY(writeFileBytes(m_srt, longSubRip()));
}

void TestLongList::init()
{
    g_mediaPath.clear();
    g_projectSetting = _ProjectSetting();
    {
        QMutexLocker lock(&g_srtEntriesMutex);
        g_srtEntries.clear();
    }
    m_window = new CotentWidget(nullptr);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestLongList::cleanup()
{
    delete m_window;
    m_window = nullptr;
    setMediaOpened(false);
}

void TestLongList::openPaused()
{
    emit g_signalProxy->signal_clickTab(PageEditor, 0);
    emit g_signalProxy->signal_SelectMediafile(m_media);
    video()->slot_clickPlaySwitchButton();
    emit g_signalProxy->signal_SelectTxtfile(m_srt);
    QCOMPARE(g_srtEntries.size(), kLines);
    QCOMPARE(table()->rowCount(), kLines);
    auto *playButton = video()->findChild<QToolButton *>(QStringLiteral("toolButton_PlaySwitch"));
    QTest::mouseClick(playButton, Qt::LeftButton);
    QVERIFY(isPlayPaused());
}

bool TestLongList::rowIsShown(int row) const
{
    const QTableWidget *cells = table();
    const QRect rect = cells->visualRect(cells->model()->index(row, 3));
    return cells->viewport()->rect().intersects(rect);
}

void TestLongList::farRowGetsItsCells_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("row");
    QTest::addRow("scroll bar to the end") << QStringLiteral("scroll") << kLines - 1;
    QTest::addRow("Ctrl+End") << QStringLiteral("ctrlEnd") << kLines - 1;
    QTest::addRow("playback reaches it") << QStringLiteral("play") << 2900;
    QTest::addRow("next overlap arrow") << QStringLiteral("nextOverlap") << kOverlapRow;
}

void TestLongList::farRowGetsItsCells()
{
    QFETCH(QString, way);
    QFETCH(int, row);
    openPaused();
    QTableWidget *cells = table();
    QVERIFY(!rowIsShown(row));
    QVERIFY(!cells->item(row, 0));

    if (way == QLatin1String("scroll")) {
        cells->verticalScrollBar()->setValue(cells->verticalScrollBar()->maximum());
    } else if (way == QLatin1String("ctrlEnd")) {
        QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->visualItemRect(cells->item(0, 3)).center());
        QTest::keyClick(cells, Qt::Key_End, Qt::ControlModifier);
    } else if (way == QLatin1String("play")) {
        QTest::mouseClick(video()->findChild<QToolButton *>(QStringLiteral("toolButton_PlaySwitch")), Qt::LeftButton);
        FakeMediaPlayer::last()->advanceTo(row * 20 + 5);
    } else {
        QTest::mouseClick(list()->findChild<QToolButton *>(QStringLiteral("toolButton_Next")), Qt::LeftButton);
    }

    QVERIFY(rowIsShown(row));
    QVERIFY(cells->item(row, 0));
    QCOMPARE(cells->item(row, 0)->text(), QString::number(row + 1));
    QCOMPARE(cells->item(row, 1)->text(), timeToString(g_srtEntries.at(row).start));
    QCOMPARE(cells->item(row, 2)->text(), timeToString(g_srtEntries.at(row).end));
    QCOMPARE(cells->item(row, 3)->text(), lineText(row));
    const bool overlapping = row == kOverlapRow || row == kOverlapRow + 1;
    QCOMPARE(cells->item(row, 3)->foreground().color(), overlapping ? g_colorTagRed : g_srtEntries.at(row).tagColor());
    if (way == QLatin1String("play") || way == QLatin1String("nextOverlap"))
        QCOMPARE(cells->item(row, 3)->background().color(), g_colorRowSelected);
    if (row == kLines - 1)
        QVERIFY(cells->rowHeight(row) > cells->rowHeight(0));
    // The rows around it are ready for the next scroll step.
    QVERIFY(cells->item(row - 30, 3));
}

void TestLongList::editOnLateRowIsKept_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("downKeys");
    QTest::addColumn<QString>("typed");
    QTest::addRow("text") << 3 << 0 << QStringLiteral("far row edited");
    QTest::addRow("start time") << 1 << 0 << QStringLiteral("00:00:50,001");
    QTest::addRow("text after 300 times Down") << 3 << 300 << QStringLiteral("walked down and typed");
}

// The user's sequence: scroll far down, click a cell of a row shown there,
// walk on with Down when asked, F2, type, Return.
void TestLongList::editOnLateRowIsKept()
{
    QFETCH(int, column);
    QFETCH(int, downKeys);
    QFETCH(QString, typed);
    openPaused();
    QTableWidget *cells = table();
    const int clicked = 2500;
    QVERIFY(!cells->item(clicked, 0));
    cells->verticalScrollBar()->setValue(clicked);
    QVERIFY(rowIsShown(clicked));
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->visualItemRect(cells->item(clicked, column)).center());
    for (int i = 0; i < downKeys; ++i)
        QTest::keyClick(cells, Qt::Key_Down);
    const int row = clicked + downKeys;
    QCOMPARE(cells->currentRow(), row);
    QVERIFY(rowIsShown(row));
    QTest::keyClick(cells, Qt::Key_F2);
    // Found in the table: the editor page's tool window may hold the focus.
    auto *editor = cells->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), column == 3 ? lineText(row) : timeToString(g_srtEntries.at(row).start));
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(cells->item(row, column)->text(), typed);

    const SrtEntry &entry = g_srtEntries.at(row);
    if (column == 3) {
        QCOMPARE(fromLocalText(entry.text), typed);
        QCOMPARE(documentProjectLines().at(row).text, typed);
    } else {
        QCOMPARE(timeToString(entry.start), typed);
        QCOMPARE(documentProjectLines().at(row).begintime, typed);
    }
    // The rest of the row is the entry's as before.
    QCOMPARE(entry.index, row + 1);
    QCOMPARE(timeToString(entry.end), timeToString(millisecondsToTime(row * 20 + 15)));
}

// The file is converted and read off the window's thread: its timers (the
// player's, the clock's) keep running meanwhile.
void TestLongList::windowTicksWhileLongFileIsRead()
{
    const QString longer = m_dir.filePath(QStringLiteral("longer.srt"));
    QVERIFY(writeFileBytes(longer, longSubRip(60000)));
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    int ticks = 0;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(1);
    emit g_signalProxy->signal_SelectTxtfile(longer);
    ticker.stop();
    QVERIFY(ticks > 0);
    QCOMPARE(g_srtEntries.size(), 60000);
    QTRY_COMPARE(table()->rowCount(), 60000);
    QCOMPARE(fromLocalText(g_srtEntries.last().text), lineText(59999));
}

// A second file opened while the first is still read (from a timer: the
// user's input waits) is the one shown, whichever read ends first.
void TestLongList::fileOpenedMeanwhileWins()
{
    const QString small = m_dir.filePath(QStringLiteral("small.srt"));
    QVERIFY(writeFileBytes(small, "1\r\n00:00:01,000 --> 00:00:02,000\r\nshort file\r\n\r\n"));
    emit g_signalProxy->signal_clickTab(PageEditor, 0);
    emit g_signalProxy->signal_SelectMediafile(m_media);
    QTimer::singleShot(0, [small] { emit g_signalProxy->signal_SelectTxtfile(small); });
    emit g_signalProxy->signal_SelectTxtfile(m_srt);
    QCOMPARE(g_srtEntries.size(), 1);
    QCOMPARE(g_srtEntries.first().text, QByteArray("short file"));
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("short file"));
    QCOMPARE(QFileInfo(g_textPath).fileName(), QStringLiteral("small.srt"));
}

// The user's road: 打开字幕文件, the file chosen. While it is read the header
// says so and the table rests; the play button pauses
// playback, and a shift of the boundaries
// asked for meanwhile waits for the file and is made on its lines.
void TestLongList::windowTakesInputWhileFileIsRead()
{
    const int lines = 40;
    HeldFile held(m_dir.filePath(QStringLiteral("held.srt")));
    QVERIFY(held.isMade());
    FakeDialogs dialogs({held.path()});
    emit g_signalProxy->signal_clickTab(PageEditor, 0);
    emit g_signalProxy->signal_SelectMediafile(m_media);
    video()->slot_clickPlaySwitchButton();
    QVERIFY(!isPlayPaused());
    auto *header = list()->findChild<QLabel *>(QStringLiteral("label"));
    QCOMPARE(header->text(), QStringLiteral("字幕列表"));

    bool sawReading = false;
    bool pausedWhileReading = false;
    bool shiftWaited = false;
    QTimer whileReading;
    whileReading.setSingleShot(true);
    connect(&whileReading, &QTimer::timeout, [&] {
        sawReading = header->text() == QStringLiteral("正在读取字幕文件…") && !table()->isEnabled()
                     && !list()->findChild<QToolButton *>(QStringLiteral("toolButton_Process"))->isEnabled();
        QTest::mouseClick(video()->findChild<QToolButton *>(QStringLiteral("toolButton_PlaySwitch")), Qt::LeftButton);
        pausedWhileReading = isPlayPaused();
        // Every end 5 ms later, through the bottom tool's dialog.
        auto *tool = m_window->mainWidget()->bottomToolWidget();
        QTest::mouseClick(tool->findChild<QToolButton *>(QStringLiteral("toolButton_margin")), Qt::LeftButton);
        MarginTimeAdjustWidget *margins = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            margins = margins ? margins : qobject_cast<MarginTimeAdjustWidget *>(top);
        if (!margins)
            return held.release(longSubRip(lines));
        margins->findChild<QSlider *>(QStringLiteral("horizontalSlider_EndTime"))->setValue(5);
        margins->findChild<QComboBox *>(QStringLiteral("comboBox_Type"))->setCurrentIndex(0);
        QTest::mouseClick(margins->findChild<QToolButton *>(QStringLiteral("pushButton_Confirm")), Qt::LeftButton);
        shiftWaited = g_srtEntries.isEmpty();
        held.release(longSubRip(lines));
    });
    whileReading.start(0);
    QTest::mouseClick(m_window->mainWidget()->titleWidget()->button(QStringLiteral("opensrt")), Qt::LeftButton);
    QVERIFY2(held.isReleased(), "the window took no input while the file was read");
    QVERIFY(sawReading);
    QVERIFY(pausedWhileReading);
    QVERIFY(shiftWaited);
    QCOMPARE(g_srtEntries.size(), lines);
    QCOMPARE(table()->rowCount(), lines);
    QVERIFY(table()->isEnabled());
    QCOMPARE(header->text(), QStringLiteral("字幕列表"));
    QCOMPARE(timeToMilliseconds(g_srtEntries.at(0).end), 15 + 5);
    QCOMPARE(table()->item(0, 2)->text(), timeToString(millisecondsToTime(20)));
}

// Far down the list, the user resolves the overlaps with the list's own
// button: the rows made before show the resolved times, no longer red, as
// do rows made later.
// 处理, then the first rule and 应用 in the window it opens.
void TestLongList::resolveOverlapsThroughDialog()
{
    QTest::mouseClick(list()->findChild<QToolButton *>(QStringLiteral("toolButton_Process")), Qt::LeftButton);
    RemoveOverlayWidget *dialog = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        dialog = dialog ? dialog : qobject_cast<RemoveOverlayWidget *>(top);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("radioButton_one")), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("pushButton_Apply")), Qt::LeftButton);
}

void TestLongList::resolvedOverlapShownInPlace()
{
    openPaused();
    QTableWidget *cells = table();
    cells->verticalScrollBar()->setValue(kOverlapRow - 5);
    QVERIFY(rowIsShown(kOverlapRow));
    QCOMPARE(cells->item(kOverlapRow, 3)->foreground().color(), g_colorTagRed);

    resolveOverlapsThroughDialog();

    QCOMPARE(list()->findChild<QLabel *>(QStringLiteral("label_ConflitNum"))->text(), QStringLiteral("0"));
    QCOMPARE(cells->rowCount(), kLines);
    for (int row : {kOverlapRow, kOverlapRow + 1, kLines - 1, 0}) {
        cells->verticalScrollBar()->setValue(qMax(0, row - 5));
        QVERIFY(cells->item(row, 3));
        const SrtEntry &entry = g_srtEntries.at(row);
        QVERIFY(!entry.overlap);
        QCOMPARE(cells->item(row, 1)->text(), timeToString(entry.start));
        QCOMPARE(cells->item(row, 2)->text(), timeToString(entry.end));
        QCOMPARE(cells->item(row, 3)->foreground().color(), entry.tagColor());
    }
    QVERIFY(timeToMilliseconds(g_srtEntries.at(kOverlapRow).end)
            <= timeToMilliseconds(g_srtEntries.at(kOverlapRow + 1).start));
}

// The rows of a list longer than one turn's share come in over several
// turns of the event loop. Until all are in, the header still says the file
// is coming and the table and its tools rest; a shift of the boundaries
// asked for meanwhile waits and is then made on the whole list.
void TestLongList::longListComesInTurns()
{
    // Past 65536 rows, around which they come one per turn.
    const int lines = 65540;
    const QString longer = m_dir.filePath(QStringLiteral("longer.srt"));
    QVERIFY(writeFileBytes(longer, longSubRip(lines)));
    // Edits of the tests before are not this road's question.
    subtitleDocument().markSaved();
    FakeDialogs dialogs({longer});
    emit g_signalProxy->signal_clickTab(PageEditor, 0);
    emit g_signalProxy->signal_SelectMediafile(m_media);
    auto *header = list()->findChild<QLabel *>(QStringLiteral("label"));
    auto *process = list()->findChild<QToolButton *>(QStringLiteral("toolButton_Process"));
    QTest::mouseClick(m_window->mainWidget()->titleWidget()->button(QStringLiteral("opensrt")), Qt::LeftButton);
    QCOMPARE(g_srtEntries.size(), lines);
    QVERIFY(table()->rowCount() > 0);
    QVERIFY(table()->rowCount() < lines);
    QCOMPARE(header->text(), QStringLiteral("正在读取字幕文件…"));
    QVERIFY(!table()->isEnabled());
    QVERIFY(!process->isEnabled());

    auto *tool = m_window->mainWidget()->bottomToolWidget();
    QTest::mouseClick(tool->findChild<QToolButton *>(QStringLiteral("toolButton_margin")), Qt::LeftButton);
    MarginTimeAdjustWidget *margins = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        margins = margins ? margins : qobject_cast<MarginTimeAdjustWidget *>(top);
    QVERIFY(margins);
    margins->findChild<QSlider *>(QStringLiteral("horizontalSlider_EndTime"))->setValue(5);
    margins->findChild<QComboBox *>(QStringLiteral("comboBox_Type"))->setCurrentIndex(0);
    QTest::mouseClick(margins->findChild<QToolButton *>(QStringLiteral("pushButton_Confirm")), Qt::LeftButton);
    QCOMPARE(timeToMilliseconds(g_srtEntries.at(0).end), 15);

    QTRY_COMPARE(table()->rowCount(), lines);
    QTRY_COMPARE(timeToMilliseconds(g_srtEntries.at(0).end), 15 + 5);
    QCOMPARE(timeToMilliseconds(g_srtEntries.at(lines - 1).end), (lines - 1) * 20 + 15 + 5);
    QCOMPARE(header->text(), QStringLiteral("字幕列表"));
    QVERIFY(table()->isEnabled());
    QVERIFY(process->isEnabled());
    QCOMPARE(table()->item(0, 2)->text(), timeToString(millisecondsToTime(20)));
    QCOMPARE(fromLocalText(g_srtEntries.last().text), lineText(lines - 1));
    // The waveform has a place for every line's block, and blocks in view.
    QTRY_COMPARE(g_timeBlockItems.size(), lines);
    QVERIFY(g_timeBlockItems.first());
    QCOMPARE(g_timeBlockItems.first()->index(), 0);
}

// The overlaps of a long list are looked for once its last rows are in.
// Until then the counter shows no figure, not that of the list replaced;
// then it counts the new list's pair, whose row the arrows find, red, and
// 处理 resolves it.
void TestLongList::longListOverlapsFoundOnceAllRowsAreIn()
{
    openPaused();
    auto *counter = list()->findChild<QLabel *>(QStringLiteral("label_ConflitNum"));
    QCOMPARE(counter->text(), QStringLiteral("1"));
    const int lines = 60000;
    const QString longer = m_dir.filePath(QStringLiteral("longer.srt"));
    QVERIFY(writeFileBytes(longer, longSubRip(lines)));
    subtitleDocument().markSaved();
    FakeDialogs dialogs({longer});
    QTest::mouseClick(m_window->mainWidget()->titleWidget()->button(QStringLiteral("opensrt")), Qt::LeftButton);
    QVERIFY(table()->rowCount() < lines);
    QCOMPARE(counter->text(), QString());

    QTRY_VERIFY(table()->isEnabled());
    QCOMPARE(table()->rowCount(), lines);
    QCOMPARE(counter->text(), QStringLiteral("1"));
    QTest::mouseClick(list()->findChild<QToolButton *>(QStringLiteral("toolButton_Next")), Qt::LeftButton);
    QCOMPARE(table()->currentRow(), kOverlapRow);
    QCOMPARE(table()->item(kOverlapRow, 3)->foreground().color(), g_colorTagRed);
    QCOMPARE(table()->item(kOverlapRow + 1, 3)->foreground().color(), g_colorTagRed);

    resolveOverlapsThroughDialog();
    QCOMPARE(counter->text(), QStringLiteral("0"));
    QCOMPARE(timeToMilliseconds(g_srtEntries.at(kOverlapRow).end),
             timeToMilliseconds(g_srtEntries.at(kOverlapRow + 1).start));
    QCOMPARE(table()->item(kOverlapRow, 3)->foreground().color(), g_colorTagGray);
}

namespace {

// A point on a vertical scroll bar's handle, found by pressing down the bar
// until a press takes the handle; the bar is left at its first value.
QPoint pointOnHandle(QScrollBar *bar)
{
    const int value = bar->value();
    for (int y = 0; y < bar->height(); ++y) {
        const QPoint at(bar->width() / 2, y);
        sendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        const bool onHandle = bar->isSliderDown();
        sendMouse(bar, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        bar->setValue(value);
        if (onHandle)
            return at;
    }
    return QPoint(-1, -1);
}

} // namespace

// A press on the table's scroll bar handle, a drag down and a release
// move the rows with it; at the first row the handle is taken from the
// top of the bar, where it is drawn.
void TestLongList::draggedScrollBarHandleMovesRows()
{
    openPaused();
    QScrollBar *bar = table()->verticalScrollBar();
    // The bar gets its place once the shown table is laid out.
    QTRY_VERIFY(bar->isVisible() && bar->height() > 100);
    QPoint at = pointOnHandle(bar);
    QVERIFY2(at.y() >= 0, "no press on the scroll bar takes its handle");
    QVERIFY2(at.y() <= 2, "the top of the handle does not take a press");
    sendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    for (int step = 0; step < 10; ++step) {
        at.ry() += 10;
        sendMouse(bar, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
    }
    const int dragged = bar->value();
    sendMouse(bar, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    QVERIFY(dragged > 0);
    QCOMPARE(bar->value(), dragged);
    QVERIFY(table()->rowAt(0) > 0);
}

QTEST_MAIN(TestLongList)
#include "test_longlist.moc"
