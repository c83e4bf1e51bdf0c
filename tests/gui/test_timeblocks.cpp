/*
 * Checks how subtitle lines become blocks on the waveform scene and how dragging a block writes
 * its times back. The drag arithmetic is tested first on plain numbers; the later tests fill
 * g_srtEntries, emit a proxy signal so that AudioWaveWidget fills g_timeBlockItems, and then drag,
 * scroll or zoom. Entries must therefore be in place before the signal is emitted. At zoom 1 a
 * second is 100 px wide, so the pixel distances in the tables read directly as times. Zoom, play
 * mode and entries are globals shared by the tests, and init() resets them.
 */
#include "appstate.h"
#include "audioscene.h"
#include "audiowavewidget.h"
#include "graphicwidget.h"
#include "guitestsupport.h"
#include "localcodec.h"
#include "mouseevents.h"
#include "myitem.h"
#include "signalproxy.h"
#include "spinitem.h"
#include "srtentry.h"
#include "subtitledocument.h"
#include "srtfixtures.h"
#include "testenv.h"
#include "waveaxis.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>

// Lets a BlockZone travel through QVariant, which the "zone" test column needs. It has to stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(BlockZone)

namespace {

bool near(double a, double b, double tolerance = 0.01)
{
    return std::abs(a - b) < tolerance;
}

} // namespace

class TestTimeBlocks final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void bodyLimits_data();
    void bodyLimits();
    void leftEdgeLimits_data();
    void leftEdgeLimits();
    void rightEdgeLimits_data();
    void rightEdgeLimits();
    void zones_data();
    void zones();
    void blockFromEntry();
    void dragWritesEntryAndRefreshesRow_data();
    void dragWritesEntryAndRefreshesRow();
    void staleIndexMovesWithoutWriting();
    void dragThroughTheView();
    void rebuildAndSingleUpdates_data();
    void rebuildAndSingleUpdates();
    void blocksFollowTheView();
    void zoomBringsLinesIntoBlocks();
    void dragStopsAtLineWithoutBlock_data();
    void dragStopsAtLineWithoutBlock();
    void markerBox();
};

void TestTimeBlocks::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
}

void TestTimeBlocks::init()
{
    // A zoom of 1 gives the 100 px per second on which the expected positions rest.
    // zoomBringsLinesIntoBlocks changes it, so it has to be put back.
    g_zoomFactor = 1.0;
    g_playMode = PlayMode::Playing;
    g_srtEntries.clear();
}

// x and w are the block, d is the wanted move, and left and right are the limits for its two
// edges. The expected move is the part of d that is allowed.
void TestTimeBlocks::bodyLimits_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("d");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("move");
    QTest::addColumn<bool>("clamped");
    QTest::addRow("free right") << 100.0 << 250.0 << 50.0 << 0.0 << 2000.0 << 50.0 << false;
    QTest::addRow("free left") << 100.0 << 250.0 << -50.0 << 0.0 << 2000.0 << -50.0 << false;
    QTest::addRow("stops at scene start") << 100.0 << 250.0 << -150.0 << 0.0 << 2000.0 << -100.0 << true;
    // Landing exactly on the limit already counts as clamped, although the full move of -100 is
    // carried out.
    QTest::addRow("exactly to the start") << 100.0 << 250.0 << -100.0 << 0.0 << 2000.0 << -100.0 << true;
    // The block may move until its right edge meets the limit: 2000 - 250 - 100 = 1650.
    QTest::addRow("stops at scene end") << 100.0 << 250.0 << 5000.0 << 0.0 << 2000.0 << 1650.0 << true;
    QTest::addRow("B left onto A") << 150.0 << 100.0 << -80.0 << 100.0 << 2000.0 << -50.0 << true;
    QTest::addRow("A right onto B") << 0.0 << 100.0 << 80.0 << 0.0 << 150.0 << 50.0 << true;
    // The left limit of 170 is already beyond the block's start at 150, so a request to go 1 px
    // left turns into a push of 20 px to the right.
    QTest::addRow("overlapping left neighbour") << 150.0 << 100.0 << -1.0 << 170.0 << 2000.0 << 20.0 << true;
    QTest::addRow("no move") << 150.0 << 100.0 << 0.0 << 100.0 << 300.0 << 0.0 << false;
}

void TestTimeBlocks::bodyLimits()
{
    QFETCH(double, x);
    QFETCH(double, w);
    QFETCH(double, d);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, move);
    QFETCH(bool, clamped);
    const BlockStep step = bodyDragStep(x, w, d, left, right);
    QCOMPARE(step.move, move);
    // A body drag moves both ends together, so the width must come back unchanged even when the
    // move is cut.
    QCOMPARE(step.width, w);
    QCOMPARE(step.clamped, clamped);
}

// Moving the left edge by some amount takes the same amount off the width: 30 px to the right
// turns 100 into 70, and 20 px to the left turns it into 120.
void TestTimeBlocks::leftEdgeLimits_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("d");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("move");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("clamped");
    QTest::addRow("free") << 150.0 << 100.0 << -20.0 << 100.0 << -20.0 << 120.0 << false;
    QTest::addRow("shrinks") << 150.0 << 100.0 << 30.0 << 100.0 << 30.0 << 70.0 << false;
    // The edge at 150 may go back only to 100, so -80 is cut to -50 and the width grows by 50 to
    // 150.
    QTest::addRow("B onto A, right edge stays") << 150.0 << 100.0 << -80.0 << 100.0 << -50.0 << 150.0 << true;
    QTest::addRow("scene start") << 40.0 << 100.0 << -90.0 << 0.0 << -40.0 << 140.0 << true;
}

void TestTimeBlocks::leftEdgeLimits()
{
    QFETCH(double, x);
    QFETCH(double, w);
    QFETCH(double, d);
    QFETCH(double, left);
    QFETCH(double, move);
    QFETCH(double, width);
    QFETCH(bool, clamped);
    const BlockStep step = leftEdgeDragStep(x, w, d, left);
    QCOMPARE(step.move, move);
    QCOMPARE(step.width, width);
    QCOMPARE(step.clamped, clamped);
    // Holds for each row: the right edge stays where it was, clamped or not. A change to the move
    // without the matching change to the width would shift the end time.
    QCOMPARE(x + step.move + step.width, x + w);
}

// The new width is w + d, cut at the right limit. The limit is either the next block's start or
// the scene end, and nextIsBlock tells which.
void TestTimeBlocks::rightEdgeLimits_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("d");
    QTest::addColumn<double>("right");
    QTest::addColumn<bool>("nextIsBlock");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("clamped");
    QTest::addRow("free") << 0.0 << 100.0 << 20.0 << 150.0 << true << 1.0 << 120.0 << false;
    QTest::addRow("A onto B") << 0.0 << 100.0 << 80.0 << 150.0 << true << 1.0 << 150.0 << true;
    QTest::addRow("scene end") << 0.0 << 100.0 << 5000.0 << 2000.0 << false << 1.0 << 2000.0 << true;
    // Against a next block the width does not fall below 28 px times the zoom. Only 10 px are free
    // here, yet the result is 28 * 2.5 = 70, and at zoom 1 it is 28.
    QTest::addRow("next block 10 px in, zoom 2.5") << 0.0 << 100.0 << 0.0 << 10.0 << true << 2.5 << 70.0 << true;
    QTest::addRow("next block 10 px in, zoom 1") << 0.0 << 100.0 << 0.0 << 10.0 << true << 1.0 << 28.0 << true;
    // The same 10 px of room as above, but the limit is the scene end, so the width is cut to 10.
    QTest::addRow("scene end has no minimum") << 0.0 << 100.0 << 0.0 << 10.0 << false << 2.5 << 10.0 << true;
}

void TestTimeBlocks::rightEdgeLimits()
{
    QFETCH(double, x);
    QFETCH(double, w);
    QFETCH(double, d);
    QFETCH(double, right);
    QFETCH(bool, nextIsBlock);
    QFETCH(double, zoom);
    QFETCH(double, width);
    QFETCH(bool, clamped);
    const BlockStep step = rightEdgeDragStep(x, w, d, right, nextIsBlock, zoom);
    // A right edge drag never moves the start.
    QCOMPARE(step.move, 0.0);
    QCOMPARE(step.width, width);
    QCOMPARE(step.clamped, clamped);
}

// Zone and body drag are separate answers: a point can lie in the Middle zone and still not start
// a body drag, as exactly 28 px from the edge does.
void TestTimeBlocks::zones_data()
{
    QTest::addColumn<double>("px");
    QTest::addColumn<double>("width");
    QTest::addColumn<BlockZone>("zone");
    QTest::addColumn<bool>("body");
    QTest::addRow("middle") << 100.0 << 250.0 << BlockZone::Middle << true;
    QTest::addRow("near left") << 10.0 << 250.0 << BlockZone::LeftEdge << false;
    QTest::addRow("28 from left") << 28.0 << 250.0 << BlockZone::Middle << false;
    QTest::addRow("29 from left") << 29.0 << 250.0 << BlockZone::Middle << true;
    QTest::addRow("near right") << 240.0 << 250.0 << BlockZone::RightEdge << false;
    // The point is 25 px from both edges, within reach of each, and the right edge is chosen.
    QTest::addRow("right wins in a narrow block") << 25.0 << 50.0 << BlockZone::RightEdge << false;
    // A body drag needs more than 28 px to both sides, which a 56 px block cannot offer. The point
    // at 28.5 is 27.5 px from the right edge, so it counts as that edge.
    QTest::addRow("56 px block has no body") << 28.5 << 56.0 << BlockZone::RightEdge << false;
}

void TestTimeBlocks::zones()
{
    QFETCH(double, px);
    QFETCH(double, width);
    QFETCH(BlockZone, zone);
    QFETCH(bool, body);
    QCOMPARE(blockZoneAt(px, 0, width), zone);
    QCOMPARE(startsBodyDrag(px, 0, width), body);
}

void TestTimeBlocks::blockFromEntry()
{
    // Set before the item is built, because the expected block height below is this value.
    g_waveTrackHeight = 150;
    MyItem item(entrySeconds(1.0, 3.5, QStringLiteral("第一行")));
    // One second is 100 px, plus a shift of 0.0005 px. The tight tolerance makes that shift part
    // of what is checked.
    QVERIFY(near(item.pos().x(), 100.0005, 1e-9));
    QCOMPARE(item.pos().y(), 30.0);
    QVERIFY(near(item.rect().width(), 250, 1e-9));
    QCOMPARE(item.rect().height(), 150.0);
    QCOMPARE(item.boundingRect(), item.rect());
    QCOMPARE(item.text(), QStringLiteral("第一行"));
    // An item made on its own, not by the wave widget, has no line yet and reports -1.
    // rebuildAndSingleUpdates checks the indexes the widget gives.
    QCOMPARE(item.index(), -1);
    // Starts with other times, its own text and a tag colour, to show that toEntry() replaces the
    // times and duration but leaves text and colour alone.
    SrtEntry back = entrySeconds(0, 0, QStringLiteral("x"));
    back.setTagColor(Qt::red);
    item.toEntry(back);
    QCOMPARE(timeToString(back.start), QStringLiteral("00:00:01,000"));
    QCOMPARE(timeToString(back.end), QStringLiteral("00:00:03,500"));
    // The duration is kept in whole seconds with the fraction dropped: 2.5 s becomes 2.
    QCOMPARE(back.durationSeconds, 2);
    QCOMPARE(back.tagColor(), QColor(Qt::red));
    QCOMPARE(back.text, toLocalText(QStringLiteral("x")));
}

// The grab offset chooses the kind of drag: within 28 px of an end it takes that edge, farther
// inside it takes the whole block. The steps are relative to each other and add up.
void TestTimeBlocks::dragWritesEntryAndRefreshesRow_data()
{
    QTest::addColumn<QVector<double>>("spans");  // start, end pairs in seconds
    QTest::addColumn<int>("block");
    QTest::addColumn<double>("grab");  // offset into the block where the drag starts
    QTest::addColumn<QVector<double>>("steps");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("emits");
    // 20 + 30 = 50 px is half a second, so 1.0 to 3.5 becomes 1.5 to 4.0. Each step reports the
    // row once, which makes two emits.
    QTest::addRow("body right by 50") << QVector<double>{1.0, 3.5} << 0 << 120.0 << QVector<double>{20, 30}
                                      << "00:00:01,500" << "00:00:04,000" << 2 << 2;
    // The scene is 2000 px wide, or 20 s. The block keeps its 2.5 s and stops with its end at
    // 20.0, so it starts at 17.5.
    QTest::addRow("single block to the scene end") << QVector<double>{1.0, 3.5} << 0 << 120.0
                                                   << QVector<double>{3000} << "00:00:17,500"
                                                   << "00:00:20,000" << 2 << 1;
    // The first step already reaches zero and the second cannot move the block, yet it still
    // counts as an update.
    QTest::addRow("single block to the start") << QVector<double>{1.0, 3.5} << 0 << 120.0
                                               << QVector<double>{-300, -10} << "00:00:00,000"
                                               << "00:00:02,500" << 2 << 2;
    // B starts at 150 px and A ends at 100 px, so only 50 of the 80 px are allowed and B lands on
    // 1.0 s with its length kept.
    QTest::addRow("B body onto A") << QVector<double>{0.0, 1.0, 1.5, 2.5} << 1 << 50.0
                                   << QVector<double>{-80} << "00:00:01,000" << "00:00:02,000" << 1 << 1;
    // Same distance as the row above, but grabbed 5 px in: only the start moves to 1.0 and the end
    // stays at 2.5.
    QTest::addRow("B left edge onto A") << QVector<double>{0.0, 1.0, 1.5, 2.5} << 1 << 5.0
                                        << QVector<double>{-80} << "00:00:01,000" << "00:00:02,500" << 1 << 1;
    QTest::addRow("A right edge onto B") << QVector<double>{0.0, 1.0, 1.5, 2.5} << 0 << 95.0
                                         << QVector<double>{80} << "00:00:00,000" << "00:00:01,500" << 1 << 1;
    // Moving the left edge 240 px would leave only 10 px of the 250 px block. The step is dropped
    // as a whole: times unchanged, no emit, and a duration still at 0 because nothing was written.
    QTest::addRow("edge drag too close to the other edge") << QVector<double>{1.0, 3.5} << 0 << 5.0
                                                           << QVector<double>{240} << "00:00:01,000"
                                                           << "00:00:03,500" << 0 << 0;
    // 27 px is still inside the 28 px edge zone, so the start moves by 0.3 s and the end stays.
    QTest::addRow("grab 27 px in moves the edge, not the body") << QVector<double>{1.0, 3.5} << 0 << 27.0
                                                                << QVector<double>{30} << "00:00:01,300"
                                                                << "00:00:03,500" << 2 << 1;
}

void TestTimeBlocks::dragWritesEntryAndRefreshesRow()
{
    QFETCH(QVector<double>, spans);
    QFETCH(int, block);
    QFETCH(double, grab);
    QFETCH(QVector<double>, steps);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, duration);
    QFETCH(int, emits);
    AudioWaveWidget wave(nullptr);
    wave.scene()->setSceneRect(0, 0, 2000, 150);
    // Spans hold start and end in turn, so the loop goes in twos and entry number n comes from
    // positions 2n and 2n + 1.
    for (int i = 0; i + 1 < spans.size(); i += 2)
        g_srtEntries << entrySeconds(spans.at(i), spans.at(i + 1), QStringLiteral("line"));
    emit g_signalProxy->signal_drawTimeblock();
    QCOMPARE(g_timeBlockItems.size(), spans.size() / 2);
    QSignalSpy rows(g_signalProxy, &SignalProxy::signal_noticeUpdateSrtlistWidgetItem);
    // The document is shared by all tests, so its revision has no known starting value and only
    // the difference is compared.
    const quint64 revision = subtitleDocument().revision();

    MyItem *item = g_timeBlockItems.at(block);
    // Blocks begin at y 30 in the scene, so this aims at half the height of the block, grab pixels
    // in from its left edge.
    const QPointF from(item->pos().x() + grab, 30 + item->rect().height() / 2);
    dragInScene(wave.scene(), from, steps);

    const SrtEntry &entry = g_srtEntries.at(block);
    QCOMPARE(timeToString(entry.start), start);
    QCOMPARE(timeToString(entry.end), end);
    QCOMPARE(entry.durationSeconds, duration);
    QCOMPARE(rows.size(), emits);
    // The revision must rise once for each reported row, so a write without a report, or a report
    // without a write, shows up here.
    QCOMPARE(subtitleDocument().revision() - revision, quint64(emits));
    for (const QList<QVariant> &row : rows)
        QCOMPARE(row.at(0).toInt(), block);
    // The other lines stay as they were.
    for (int i = 0; i < g_srtEntries.size(); ++i) {
        if (i != block)
            QCOMPARE(timeToSeconds(g_srtEntries.at(i).start), spans.at(2 * i));
    }
}

// A drag can happen while g_timeBlockItems still has more blocks than there are entries. The block
// must follow the mouse, but its index no longer names a line, so nothing may be written or
// reported.
void TestTimeBlocks::staleIndexMovesWithoutWriting()
{
    AudioWaveWidget wave(nullptr);
    wave.scene()->setSceneRect(0, 0, 2000, 150);
    g_srtEntries = {entrySeconds(0, 1), entrySeconds(3, 5)};
    emit g_signalProxy->signal_updateTimeBlock();
    g_srtEntries.removeLast();  // the table dropped the line; the blocks are not rebuilt yet
    QSignalSpy rows(g_signalProxy, &SignalProxy::signal_noticeUpdateSrtlistWidgetItem);
    const quint64 revision = subtitleDocument().revision();
    MyItem *item = g_timeBlockItems.at(1);
    const double x = item->pos().x();
    // The block is 200 px wide, so grabbing it at 100 is a body drag, and 40 px stays clear of
    // both limits.
    dragInScene(wave.scene(), QPointF(x + 100, 30 + item->rect().height() / 2), {40});
    QVERIFY(near(item->pos().x(), x + 40));
    QCOMPARE(rows.size(), 0);
    QCOMPARE(subtitleDocument().revision(), revision);
    // The dropped line must not come back through the drag.
    QCOMPARE(g_srtEntries.size(), 1);
}

// Sends the mouse events to the viewport instead of the scene, so the view's own translation of
// positions and buttons is part of the test.
void TestTimeBlocks::dragThroughTheView()
{
    AudioWaveWidget wave(nullptr);
    wave.resize(800, 182);
    wave.show();
    // mapFromScene() below depends on the final size and scroll position of the view, so the
    // window has to be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&wave));
    g_srtEntries = {entrySeconds(1.0, 3.5)};
    emit g_signalProxy->signal_drawTimeblock();
    QSignalSpy rows(g_signalProxy, &SignalProxy::signal_noticeUpdateSrtlistWidgetItem);
    QWidget *viewport = wave.view()->viewport();
    // The block starts at 100 px, so scene x 220 is 120 px inside it, well in the body, and y 60
    // is below its top at 30.
    const QPoint from = wave.view()->mapFromScene(QPointF(220, 60));
    QTest::mouseMove(viewport, from - QPoint(2, 0));
    QTest::mouseMove(viewport, from);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    // Built by hand to carry the left button as held, which makes it a drag. The button argument
    // is NoButton because no button changes during a move.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(50, 0), viewport->mapToGlobal(from + QPoint(50, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(50, 0));
    QCOMPARE(timeToString(g_srtEntries.at(0).start), QStringLiteral("00:00:01,500"));
    QCOMPARE(timeToString(g_srtEntries.at(0).end), QStringLiteral("00:00:04,000"));
    // One move gives one update; the release adds none.
    QCOMPARE(rows.size(), 1);
}

void TestTimeBlocks::rebuildAndSingleUpdates_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("moves");
    QTest::addRow("first") << 0 << true;
    QTest::addRow("negative") << -1 << false;
    // After the append row 2 is a valid entry, but it has no place in g_timeBlockItems, so the
    // update must be ignored.
    QTest::addRow("past the blocks") << 2 << false;
    QTest::addRow("far past") << 100000 << false;
}

void TestTimeBlocks::rebuildAndSingleUpdates()
{
    QFETCH(int, row);
    QFETCH(bool, moves);
    AudioWaveWidget wave(nullptr);
    g_srtEntries = {entrySeconds(1, 2), entrySeconds(3, 4)};
    emit g_signalProxy->signal_drawTimeblock();
    SpinItem *marker = wave.cursorItem();
    QVERIFY(marker && marker->scene() == wave.scene());
    emit g_signalProxy->signal_updateTimeBlock();
    QCOMPARE(wave.cursorItem(), marker);  // a rebuild keeps the marker
    QCOMPARE(g_timeBlockItems.size(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(g_timeBlockItems.at(i)->index(), i);

    // Both entry changes are made without a rebuild, so only the single update below can move
    // block 0.
    g_srtEntries[0] = entrySeconds(7, 8);
    g_srtEntries.append(entrySeconds(9, 10));
    emit g_signalProxy->signal_noticeUpdateWaveItem(row);
    // For the ignored rows block 0 has to stay at 100 px, so being near 700 must be false there.
    QCOMPARE(near(g_timeBlockItems.at(0)->pos().x(), 700), moves);
    QVERIFY(near(g_timeBlockItems.at(1)->pos().x(), 300));
    QCOMPARE(g_timeBlockItems.size(), 2);
}

// Number of lines that have a block now.
static int blockCount()
{
    // The list has one place for each line, with a null pointer where no block exists, and the
    // lambda counts the others.
    return int(std::count_if(g_timeBlockItems.begin(), g_timeBlockItems.end(), [](MyItem *b) { return b; }));
}

// Blocks exist only for lines near the visible part, while the list keeps a place for every line.
// The test follows this through drawing, scrolling, an edit and closing the media.
void TestTimeBlocks::blocksFollowTheView()
{
    AudioWaveWidget wave(nullptr);
    wave.resize(800, 182);
    wave.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wave));
    // 1,000 lines of 2 s every 3 s: 300,000 px at zoom 1.
    for (int i = 0; i < 1000; ++i)
        g_srtEntries << entrySeconds(3.0 * i, 3.0 * i + 2, QStringLiteral("第%1行").arg(i));
    wave.scene()->setSceneRect(0, 0, 300000, 150);
    emit g_signalProxy->signal_drawTimeblock();
    QCOMPARE(g_timeBlockItems.size(), 1000);
    QVERIFY(g_timeBlockItems.first() && !g_timeBlockItems.last());
    // Lines are 300 px apart, so about three fit into 800 px. The bound of 30 leaves room for
    // blocks kept ready beside the view without allowing all 1,000.
    QVERIFY(blockCount() < 30);
    QCOMPARE(g_timeBlockItems.at(5)->text(), QStringLiteral("第5行"));
    QCOMPARE(g_timeBlockItems.at(5)->index(), 5);

    QScrollBar *bar = wave.view()->horizontalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(!g_timeBlockItems.first() && g_timeBlockItems.last());
    QVERIFY(blockCount() < 30);
    QVERIFY(near(g_timeBlockItems.last()->pos().x(), 299700));
    for (MyItem *block : qAsConst(g_timeBlockItems))
        QVERIFY(!block || block->scene() == wave.scene());

    // Every line has its span, with a block or without.
    const QVector<QRectF> spans = wave.timeBlocks();
    QCOMPARE(spans.size(), 1000);
    for (int i : {0, 500, 999}) {
        QVERIFY(near(spans.at(i).left(), 3.0 * i, 1e-6));
        QVERIFY(near(spans.at(i).width(), 2.0, 1e-6));
    }

    // A line edited into the view gets its block at once.
    bar->setValue(0);
    QVERIFY(!g_timeBlockItems.at(900));
    g_srtEntries[900] = entrySeconds(4.0, 4.5, QStringLiteral("moved"));
    emit g_signalProxy->signal_noticeUpdateWaveItem(900);
    QVERIFY(g_timeBlockItems.at(900));
    QVERIFY(near(g_timeBlockItems.at(900)->pos().x(), 400));

    // Media closed: its waveform shows no block, nor after a scroll.
    emit g_signalProxy->signal_mediaClosed();
    // The scene gets its full width again so that the scroll bar has somewhere to go, and the two
    // scrolls give the blocks a chance to reappear.
    wave.scene()->setSceneRect(0, 0, 300000, 150);
    bar->setValue(bar->maximum() / 2);
    bar->setValue(0);
    QCOMPARE(blockCount(), 0);
    // Looks through the scene itself, since a block left there would not show up in a count of the
    // list.
    for (QGraphicsItem *item : wave.scene()->items())
        QVERIFY(!dynamic_cast<MyItem *>(item));
}

void TestTimeBlocks::zoomBringsLinesIntoBlocks()
{
    AudioWaveWidget wave(nullptr);
    wave.resize(800, 182);
    wave.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wave));
    // Set before the draw signal: at 2.5 the second line is at 40 * 100 * 2.5 = 10,000 px, too far
    // out to get a block.
    g_zoomFactor = 2.5;
    g_srtEntries = {entrySeconds(1, 2), entrySeconds(40, 41)};  // the second at 10,000 px
    emit g_signalProxy->signal_drawTimeblock();
    QVERIFY(g_timeBlockItems.at(0) && !g_timeBlockItems.at(1));
    // More steps than needed on purpose, so the test also shows that zooming out stops at the
    // minimum.
    for (int i = 0; i < 60; ++i)  // down to the smallest zoom, 0.25
        emit g_signalProxy->signal_NoticeZoomOut();
    QVERIFY(near(g_zoomFactor, WaveAxis::MinZoom, 1e-9));
    // No draw signal was sent since the zoom changed, so zooming out has to create this block
    // itself.
    QVERIFY(g_timeBlockItems.at(1));
    // At zoom 0.25 a second is 25 px: 40 s lands at 1000 px, and the first line at 25 px.
    QVERIFY(near(g_timeBlockItems.at(1)->pos().x(), 1000));
    QVERIFY(near(g_timeBlockItems.at(0)->pos().x(), 25));
}

void TestTimeBlocks::dragStopsAtLineWithoutBlock_data()
{
    QTest::addColumn<double>("grab");  // offset into the middle line's block
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // The block at 6000 px would end up at -2000. It stops at the end of the first line, 1.0 s,
    // and not at the scene start, and keeps its length of one second.
    QTest::addRow("body onto the line far before") << 50.0 << -8000.0 << "00:00:01,000" << "00:00:02,000";
    // The edge would go from 6100 to 15,100 px, still inside the 20,000 px scene, so only the
    // third line's start at 120 s can stop it there.
    QTest::addRow("right edge onto the line far after") << 95.0 << 9000.0 << "00:01:00,000" << "00:02:00,000";
}

// The neighbours lie far outside the view and have no block: the drag stops
// where their lines are.
void TestTimeBlocks::dragStopsAtLineWithoutBlock()
{
    QFETCH(double, grab);
    QFETCH(double, step);
    QFETCH(QString, start);
    QFETCH(QString, end);
    AudioWaveWidget wave(nullptr);
    wave.resize(800, 182);
    wave.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wave));
    wave.scene()->setSceneRect(0, 0, 20000, 150);
    g_srtEntries = {entrySeconds(0, 1), entrySeconds(60, 61), entrySeconds(120, 121)};
    emit g_signalProxy->signal_drawTimeblock();
    // Shows the scene from 5800 px on, with the middle line at 6000 px in view and the others at 0
    // and 12,000 px far outside. The scene width has to be set before, or the scroll bar could not
    // go this far.
    wave.view()->horizontalScrollBar()->setValue(5800);
    // Checks the setup: if a neighbour had a block, the test would no longer prove that the limits
    // come from the entries.
    QVERIFY(!g_timeBlockItems.at(0) && g_timeBlockItems.at(1) && !g_timeBlockItems.at(2));
    MyItem *item = g_timeBlockItems.at(1);
    // The drag is given in scene coordinates, so its steps can be many times wider than the
    // window.
    dragInScene(wave.scene(), QPointF(item->pos().x() + grab, 30 + item->rect().height() / 2), {step});
    QCOMPARE(timeToString(g_srtEntries.at(1).start), start);
    QCOMPARE(timeToString(g_srtEntries.at(1).end), end);
}

void TestTimeBlocks::markerBox()
{
    SpinItem marker;
    // QRectF takes position and size, so the box runs from -12 to 10 across and from -102 to 100
    // down, measured from the marker's own origin.
    QCOMPARE(marker.boundingRect(), QRectF(-12, -102, 22, 202));
    // Scene items have a z value of 0 unless it is changed, so 1 draws the marker above those.
    QCOMPARE(marker.zValue(), 1.0);
}

QTEST_MAIN(TestTimeBlocks)
#include "test_timeblocks.moc"
