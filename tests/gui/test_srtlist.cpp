/*
 * Drives SrtListWidget against the global subtitle state and checks that table, g_srtEntries,
 * project lines and outgoing signals agree. A typical test fills g_srtEntries, loads it into the
 * table, opens media if edits should count, attaches signal spies, performs one action and
 * compares the results. Actions arrive as direct slot calls, as signals on g_signalProxy or as
 * changes to table cells. That state is global, so init() resets it before each test function and
 * data row. Spies are attached after loading so that they count the action alone.
 */
#include "srtfixtures.h"
#include "appstate.h"
#include "fakedialogs.h"
#include "guitestsupport.h"
#include "localcodec.h"
#include "sharedcolors.h"
#include "signalproxy.h"
#include "projectsave.h"
#include "srtentry.h"
#include "subtitledocument.h"
#include "srtlistwidget.h"
#include "testbytes.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextDocument>
#include <QtTest>

namespace {


// Makes lines of 1500 ms that start every 2000 ms, so neighbours are 500 ms apart and do not
// overlap. The third one runs from 4000 to 5500 ms.
SrtEntryList numberedEntries(int count)
{
    SrtEntryList list;
    for (int i = 0; i < count; ++i)
        list << entryMs(i * 2000, i * 2000 + 1500, QStringLiteral("第%1行").arg(i + 1));
    return list;
}

// Looks the child up by its object name, so renaming it in the widget makes this return null and
// the tests crash on first use.
QTableWidget *tableOf(SrtListWidget &w)
{
    return w.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

QWidget *dropAreaOf(SrtListWidget &w)
{
    return w.findChild<QWidget *>(QStringLiteral("dragwidget"));
}

QString conflictCount(SrtListWidget &w)
{
    return w.findChild<QLabel *>(QStringLiteral("label_ConflitNum"))->text();
}

// Returns an empty string if the file cannot be opened. The bytes go out untranslated, so line
// ends and encoding stay as given, and the QFile destructor closes the file before the caller uses
// the path.
QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    return path;
}

} // namespace

// Needed for SrtEntryList to serve as a test data column; it must stand at global scope and before
// the first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(SrtEntryList)

class TestSrtList final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void rebuild_data();
    void rebuild();
    void edit_data();
    void edit();
    void textCell_data();
    void textCell();
    void revision_data();
    void revision();
    void staleIndices_data();
    void staleIndices();
    void clickAndPlayState();
    void overlap_data();
    void overlap();
    void loadFile_data();
    void loadFile();
    void workCopyGoesWithItsDocument();
};

void TestSrtList::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    qRegisterMetaType<SrtEntryList>();
}

// Qt Test calls this before each test function and again for each data row. Media starts closed, a
// state in which the widget ignores edits, so tests that edit must open it themselves.
void TestSrtList::init()
{
    g_srtEntries.clear();
    g_overlapPairs.clear();
    g_projectSetting = _ProjectSetting();
    setMediaOpened(false);
    setPlayPaused(false);
    setPlayMode(PlayMode::SliderSeek);
    g_textPath.clear();
    g_textEncoding = ConversionFailed;
    g_scriptLineTooLong = false;
}

void TestSrtList::rebuild_data()
{
    QTest::addColumn<SrtEntryList>("entries");
    QTest::addRow("empty list changes nothing") << SrtEntryList();
    // 62500 ms is 1 minute, 2 seconds and 500 ms, which rebuild() expects as "00:01:02,500". The
    // third line has no text and starts at exactly one hour.
    QTest::addRow("three lines") << SrtEntryList{entryMs(0, 1500, QStringLiteral("第一句")),
                                                 entryMs(62500, 63000, QStringLiteral("second"), g_colorTagBlue),
                                                 entryMs(3600000, 3601001, QString(), g_colorTagGreen)};
    QTest::addRow("markup stays text") << SrtEntryList{entryMs(0, 1000, QStringLiteral("<b>粗</b> & <i>x</i>"))};
    SrtEntry cut = entryMs(0, 1000, QString());
    // Assigned as raw bytes because a QString could not carry a broken sequence through the
    // conversion to local text.
    cut.text = QByteArray("\xC4\xE3\x81");  // ends inside a character
    SrtEntry bad = entryMs(1000, 2000, QString());
    bad.text = QByteArray("\x81\x0A\xFF ok");
    // Intact lines stand between and after the broken ones, so damage that spreads to a neighbour
    // shows up too.
    QTest::addRow("broken local text") << SrtEntryList{cut, entryMs(1000, 2000, QStringLiteral("abc")), bad,
                                                       entryMs(3000, 4000, QStringLiteral("后面"))};
    QTest::addRow("multi-line text") << SrtEntryList{entryMs(0, 1000, QStringLiteral("one")),
                                                     entryMs(1000, 2000, QStringLiteral("上一行\n下一行"))};
}

void TestSrtList::rebuild()
{
    QFETCH(SrtEntryList, entries);
    SrtListWidget w(nullptr);
    QTableWidget *table = tableOf(w);
    g_srtEntries = entries;
    // The widget has to exist before this is emitted, since its own connection carries out the
    // rebuild.
    emit g_signalProxy->signal_StartEditSrt();

    if (entries.isEmpty()) {
        // The widget is not shown in the test, so isVisible() would be false for its children
        // whatever their state. isHidden() reports the explicit hide flag instead.
        QVERIFY(table->isHidden());
        QVERIFY(!dropAreaOf(w)->isHidden());
        return;
    }
    QVERIFY(!table->isHidden());
    QVERIFY(dropAreaOf(w)->isHidden());
    QCOMPARE(table->rowCount(), entries.size());
    const QVector<SubtitleLine> project = documentProjectLines();
    // The sizes are compared first because the loop indexes table, project and entries with the
    // same i.
    QCOMPARE(project.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        // The expected texts come from the conversion helper, which also decodes broken bytes, so
        // cells and project lines must agree with it even where the text is damaged.
        const SrtEntryText text = stdEntryToQtEntry(entries[i]);
        QCOMPARE(table->item(i, 0)->text(), QString::number(i + 1));
        QCOMPARE(table->item(i, 1)->text(), text.start);
        QCOMPARE(table->item(i, 2)->text(), text.end);
        QCOMPARE(table->item(i, 3)->text(), text.text);
        // In the broken-text row the second and third lines both cover 1000 to 2000 ms, and the
        // tag colour is still expected: a rebuild alone does not paint the red overlap mark.
        QCOMPARE(table->item(i, 3)->foreground().color(), entries[i].tagColor());
        QCOMPARE(table->item(i, 1)->textAlignment(), int(Qt::AlignCenter));
        // The tooltip shows the text as it is, never as markup.
        QTextDocument shown;
        shown.setHtml(table->item(i, 3)->toolTip());
        QCOMPARE(shown.toPlainText(), text.text);
        const SubtitleLine &line = project[i];
        QCOMPARE(line.begintime, text.start);
        QCOMPARE(line.endtime, text.end);
        QCOMPARE(line.text, text.text);
        QCOMPARE(line.tagcolor, entries[i].tagColor());
        // Row 0 is the yardstick for a single-line height, so a data row used for this needs its
        // line break in a later entry.
        if (text.text.contains(QLatin1Char('\n')))
            QVERIFY(table->rowHeight(i) > table->rowHeight(0));
    }
    // Guards against cells and helper agreeing on an empty start time. The literal below does the
    // same for the format, and just the "three lines" data row has the size to reach it.
    QCOMPARE(table->item(0, 1)->text().isEmpty(), false);
    if (entries.size() == 3)
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("00:01:02,500"));
}

void TestSrtList::edit_data()
{
    QTest::addColumn<bool>("mediaOpen");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("startMs");
    QTest::addColumn<int>("endMs");
    QTest::addColumn<QString>("text");
    // Milliseconds written as 5 mean 5 ms.
    QTest::addRow("start time") << true << 1 << QStringLiteral("00:01:02,5") << 62005 << 3000
                                << QStringLiteral("原文");
    // Blanks around a typed time are ignored, so this reads as 4250 ms.
    QTest::addRow("end time") << true << 2 << QStringLiteral(" 00:00:04,250 ") << 1000 << 4250
                              << QStringLiteral("原文");
    QTest::addRow("text trimmed") << true << 3 << QStringLiteral("  新的文本  ") << 1000 << 3000
                                  << QStringLiteral("新的文本");
    // The expected values are those of the untouched entry.
    QTest::addRow("no media: nothing") << false << 1 << QStringLiteral("00:09:09,000") << 1000 << 3000
                                       << QStringLiteral("原文");
}

void TestSrtList::edit()
{
    QFETCH(bool, mediaOpen);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, startMs);
    QFETCH(int, endMs);
    QFETCH(QString, text);

    SrtListWidget w(nullptr);
    // The edit goes to row 1, so code that falls back to row 0 would be noticed.
    g_srtEntries = {entryMs(0, 500, QStringLiteral("前")), entryMs(1000, 3000, QStringLiteral("原文"))};
    // Marker values: an edit must renumber index but carry secondIndex and the tag colour over
    // unchanged.
    g_srtEntries[1].index = 99;
    g_srtEntries[1].secondIndex = 7;
    g_srtEntries[1].setTagColor(g_colorTagYellow);
    w.slot_loadSrtData();
    const SubtitleLine before = documentProjectLines()[1];
    setMediaOpened(mediaOpen);
    QSignalSpy wave(g_signalProxy, &SignalProxy::signal_noticeUpdateWaveItem);

    // Setting the item's text raises the table's change signal, the same way into the widget as
    // typing in the cell.
    tableOf(w)->item(1, column)->setText(typed);

    // Taken after the edit, so that it refers to the entry the list holds now.
    const SrtEntry &entry = g_srtEntries[1];
    QCOMPARE(timeToMilliseconds(entry.start), qint64(startMs));
    QCOMPARE(timeToMilliseconds(entry.end), qint64(endMs));
    QCOMPARE(fromLocalText(entry.text), text);
    QCOMPARE(entry.secondIndex, 7);
    QCOMPARE(entry.tagColor(), g_colorTagYellow);
    const SubtitleLine line = documentProjectLines()[1];
    if (!mediaOpen) {
        // The odd number survives, which shows that loading does not renumber entries either; that
        // happens with an accepted edit.
        QCOMPARE(entry.index, 99);
        QCOMPARE(wave.count(), 0);
        QCOMPARE(line.begintime, before.begintime);
        return;
    }
    QCOMPARE(entry.index, 2);  // the row number shown
    QCOMPARE(wave.count(), 1);
    // The signal carries the row counted from 0, while entry.index above is counted from 1.
    QCOMPARE(wave.at(0).at(0).toInt(), 1);
    // A project holds the times as the list has them.
    QCOMPARE(line.begintime, timeToString(entry.start));
    QCOMPARE(line.endtime, timeToString(entry.end));
    QCOMPARE(line.text, text);
}

// The edits column is the expected number of signal_noticeUpdateWaveItem emissions, the outward
// sign that the edit path ran. A refreshed row is expected to have no tooltip.
void TestSrtList::textCell_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("withToolTip");
    QTest::addColumn<int>("edits");
    // The empty operation matches no branch in textCell(), so this row checks the state right
    // after loading.
    QTest::addRow("as loaded") << QString() << true << 0;
    QTest::addRow("typed text") << QStringLiteral("type") << true << 1;
    QTest::addRow("row refreshed from the list") << QStringLiteral("refresh") << false << 0;
    QTest::addRow("same colour tag") << QStringLiteral("sameColour") << true << 0;
    QTest::addRow("new colour tag") << QStringLiteral("newColour") << true << 1;
}

// The text cell of a long line: its tooltip shows the whole loaded text as
// plain text; a value it already has is no change, any other runs the edit path.
void TestSrtList::textCell()
{
    QFETCH(QString, operation);
    QFETCH(bool, withToolTip);
    QFETCH(int, edits);
    // The tail would betray a tooltip that is not escaped: read as HTML, " <b>完</b> &amp;" would
    // come back as " 完 &".
    const QString longText = QString(300, QChar(0x5B57)) + QStringLiteral(" <b>完</b> &amp;");
    SrtListWidget w(nullptr);
    g_srtEntries = {entryMs(0, 500, QStringLiteral("前")), entryMs(1000, 3000, longText, g_colorTagYellow)};
    w.slot_loadSrtData();
    setMediaOpened(true);
    QTableWidgetItem *cell = tableOf(w)->item(1, 3);
    QSignalSpy wave(g_signalProxy, &SignalProxy::signal_noticeUpdateWaveItem);

    QColor colour = g_colorTagYellow;
    QString shown = longText;
    if (operation == QLatin1String("type")) {
        shown = QStringLiteral("新的");
        cell->setText(shown);
    } else if (operation == QLatin1String("refresh")) {
        emit g_signalProxy->signal_noticeUpdateSrtlistWidgetItem(1);
        // Fetched again because a refresh may put a new item into the cell, and the table deletes
        // the one it replaces.
        cell = tableOf(w)->item(1, 3);
    } else if (operation == QLatin1String("sameColour")) {
        w.slot_noticeColorTag(1, g_colorTagYellow);
    } else if (operation == QLatin1String("newColour")) {
        colour = g_colorTagBlue;
        w.slot_noticeColorTag(1, colour);
    }

    QCOMPARE(wave.count(), edits);
    QCOMPARE(cell->text(), shown);
    QCOMPARE(fromLocalText(g_srtEntries[1].text), shown);
    QCOMPARE(cell->foreground().color(), colour);
    QCOMPARE(cell->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(tableOf(w)->item(1, 0)->textAlignment(), int(Qt::AlignCenter));
    if (!withToolTip) {
        QVERIFY(cell->toolTip().isEmpty());
        return;
    }
    QTextDocument toolTip;
    toolTip.setHtml(cell->toolTip());
    // Compared with the loaded text even after typing: a typed change leaves the tooltip as it
    // was.
    QCOMPARE(toolTip.toPlainText(), longText);
}

void TestSrtList::revision_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("changes");
    QTest::addRow("typed text") << QStringLiteral("type") << true;
    QTest::addRow("new colour tag") << QStringLiteral("newColour") << true;
    QTest::addRow("same colour tag") << QStringLiteral("sameColour") << false;
    QTest::addRow("row refreshed from the list") << QStringLiteral("refresh") << false;
    // This name and "insertlineafter" reach slot_noticeCommand() unchanged through the last branch
    // of revision(), so they must be spelled as the widget's commands are.
    QTest::addRow("row deleted") << QStringLiteral("delete") << true;
    // Row 2 is the last of three, so there is no next line to merge with and the list must stay as
    // it is.
    QTest::addRow("merge past the last row") << QStringLiteral("mergeLast") << false;
    QTest::addRow("line inserted") << QStringLiteral("insertlineafter") << true;
    QTest::addRow("boundaries shifted") << QStringLiteral("shift") << true;
    // The lines from numberedEntries() have gaps between them, yet the revision is expected to
    // move: running the command counts as a change even without an overlap.
    QTest::addRow("overlaps resolved") << QStringLiteral("overlap") << true;
    QTest::addRow("list replaced") << QStringLiteral("replace") << true;
}

// Every change of the list moves the revision the write-back and the
// unsaved-work question compare; a look at the list does not.
void TestSrtList::revision()
{
    QFETCH(QString, operation);
    QFETCH(bool, changes);
    SrtListWidget w(nullptr);
    g_srtEntries = numberedEntries(3);
    w.slot_loadSrtData();
    setMediaOpened(true);
    // Read after loading, so that a step caused by loading is not mistaken for the effect of the
    // operation.
    const quint64 before = subtitleDocument().revision();

    if (operation == QLatin1String("type"))
        tableOf(w)->item(1, 3)->setText(QStringLiteral("新的"));
    else if (operation == QLatin1String("newColour"))
        w.slot_noticeColorTag(1, g_colorTagBlue);
    else if (operation == QLatin1String("sameColour"))
        w.slot_noticeColorTag(1, g_srtEntries[1].tagColor());
    else if (operation == QLatin1String("refresh"))
        emit g_signalProxy->signal_noticeUpdateSrtlistWidgetItem(1);
    else if (operation == QLatin1String("mergeLast"))
        w.slot_noticeCommand(2, QStringLiteral("mergenext"));
    else if (operation == QLatin1String("shift"))
        w.slot_NoticeMarginTimeAdjustment(100, 100, 0);
    else if (operation == QLatin1String("overlap"))
        w.slot_NoticeProcessOverlay(0);
    else if (operation == QLatin1String("replace"))
        subtitleDocument().replace({numberedEntries(2), QString(), ConversionFailed, {}, {}}, SubtitleDocument::Saved::Yes);
    else
        w.slot_noticeCommand(1, operation);

    // The revision only has to grow, by whatever amount, and operations marked false must leave it
    // where it was.
    QCOMPARE(subtitleDocument().revision() > before, changes);
}

void TestSrtList::staleIndices_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("index");
    // Index 3 is a row the table still shows but the list no longer has; index 12 lies beyond
    // both. Together with five operations this gives ten data rows.
    for (const char *op : {"click", "doubleClick", "refresh", "playState", "edit"}) {
        QTest::addRow("%s on a row past the list", op) << QString::fromLatin1(op) << 3;
        QTest::addRow("%s past the table", op) << QString::fromLatin1(op) << 12;
    }
}

// The table still shows five rows while the list holds two.
void TestSrtList::staleIndices()
{
    QFETCH(QString, operation);
    QFETCH(int, index);
    SrtListWidget w(nullptr);
    QTableWidget *table = tableOf(w);
    g_srtEntries = numberedEntries(5);
    w.slot_loadSrtData();
    setMediaOpened(true);
    // Makes the widget remember row 4 as selected, a row that will be gone after the later
    // rebuild.
    w.slot_tablewidgetcellClicked(4, 0);
    // Shrinks the list behind the widget's back: no signal is sent, so the table keeps its five
    // rows.
    g_srtEntries.resize(2);
    // A copy by value; it keeps the old texts even if a stale operation writes into the list.
    const SrtEntryList kept = g_srtEntries;
    QSignalSpy seek(g_signalProxy, &SignalProxy::signal_SpinposChanged);
    QSignalSpy space(g_signalProxy, &SignalProxy::signal_noticeSpaceButton);
    QSignalSpy wave(g_signalProxy, &SignalProxy::signal_noticeUpdateWaveItem);

    // For "edit" with index 12 no branch applies, since the table has no item there to set a text
    // on; that data row then checks the rebuild and the click that follow.
    if (operation == QLatin1String("click"))
        w.slot_tablewidgetcellClicked(index, 1);
    else if (operation == QLatin1String("doubleClick"))
        w.slot_cellDoubleClicked(index, 1);
    else if (operation == QLatin1String("refresh"))
        emit g_signalProxy->signal_noticeUpdateSrtlistWidgetItem(index);
    else if (operation == QLatin1String("playState"))
        emit g_signalProxy->signal_noticePlayState(index, 1.0, 0.0, 2.0);
    else if (index < table->rowCount())
        table->item(index, 3)->setText(QStringLiteral("改"));

    QCOMPARE(seek.count(), 0);
    QCOMPARE(space.count(), 0);
    QCOMPARE(wave.count(), 0);
    QCOMPARE(g_srtEntries.size(), 2);
    QCOMPARE(g_srtEntries[1].text, kept[1].text);

    // After a rebuild to two rows the remembered row 4 is gone; a click on a
    // live row must still work.
    w.slot_loadSrtData();
    QCOMPARE(table->rowCount(), 2);
    w.slot_tablewidgetcellClicked(1, 0);
    // The count was 0 before the rebuild, so this one seek belongs to the click on row 1. The
    // click must also cope with clearing the tint of a row that no longer exists.
    QCOMPARE(seek.count(), 1);
    QCOMPARE(table->item(1, 0)->background().color(), g_colorRowSelected);
}

void TestSrtList::clickAndPlayState()
{
    SrtListWidget w(nullptr);
    QTableWidget *table = tableOf(w);
    g_srtEntries = numberedEntries(6);
    w.slot_loadSrtData();
    QSignalSpy seek(g_signalProxy, &SignalProxy::signal_SpinposChanged);
    QSignalSpy space(g_signalProxy, &SignalProxy::signal_noticeSpaceButton);

    // No media: the row is tinted, nothing else happens.
    w.slot_tablewidgetcellClicked(4, 2);
    w.slot_cellDoubleClicked(4, 2);
    QCOMPARE(table->item(4, 0)->background().color(), g_colorRowSelected);
    QCOMPARE(seek.count() + space.count(), 0);

    setMediaOpened(true);
    setPlayPaused(true);
    w.slot_tablewidgetcellClicked(2, 1);
    QCOMPARE(seek.count(), 1);
    // Row 2 starts at 2 * 2000 = 4000 ms, and the seek signal carries seconds, hence 4.0.
    QCOMPARE(seek.at(0).at(0).toDouble(), 4.0);
    QCOMPARE(playMode(), PlayMode::RowSeek);
    // An alpha of 0 means no tint: choosing row 2 must clear row 4, so one row is marked at a
    // time.
    QCOMPARE(table->item(4, 0)->background().color().alpha(), 0);
    w.slot_cellDoubleClicked(2, 1);  // paused: no toggle
    QCOMPARE(space.count(), 0);
    setPlayPaused(false);
    w.slot_cellDoubleClicked(2, 1);
    QCOMPARE(space.count(), 1);

    // Index -1 stands for no line at the play position; the tint stays on the row that had it.
    emit g_signalProxy->signal_noticePlayState(-1, 0, -1, -1);
    QCOMPARE(table->item(2, 0)->background().color(), g_colorRowSelected);
    // Playback reaching another line moves both the current row and the tint, here from row 2 to
    // row 5.
    emit g_signalProxy->signal_noticePlayState(5, 1100, 1000, 1150);
    QCOMPARE(table->currentRow(), 5);
    QCOMPARE(table->item(5, 3)->background().color(), g_colorRowSelected);
    QCOMPARE(table->item(2, 0)->background().color().alpha(), 0);
}

void TestSrtList::overlap_data()
{
    QTest::addColumn<SrtEntryList>("entries");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QString>("count");
    // An end equal to the next start is no overlap; the next case shows that a single millisecond
    // more, 2001 against 2000, is one.
    QTest::addRow("touching lines") << SrtEntryList{entryMs(1000, 2000, "a"), entryMs(2000, 3000, "b")}
                                    << QString() << QStringLiteral("0");
    QTest::addRow("one millisecond over")
        << SrtEntryList{entryMs(1000, 2001, "a"), entryMs(2000, 3000, "b", g_colorTagBlue)}
        << QStringLiteral("0-1") << QStringLiteral("1");
    QTest::addRow("chain of three")
        << SrtEntryList{entryMs(0, 1500, "a"), entryMs(1000, 2500, "b"), entryMs(2000, 3000, "c"),
                        entryMs(4000, 5000, "d", g_colorTagGreen)}
        << QStringLiteral("0-1 1-2") << QStringLiteral("2");
    // One line: the scan only empties the pairs; the count stays.
    QTest::addRow("single line") << SrtEntryList{entryMs(0, 5000, "a")} << QString() << QStringLiteral("7");
}

void TestSrtList::overlap()
{
    QFETCH(SrtEntryList, entries);
    QFETCH(QString, pairs);
    QFETCH(QString, count);
    SrtListWidget w(nullptr);
    QTableWidget *table = tableOf(w);
    // A value that a scan of these lists would not produce, so an untouched label can be told from
    // a rewritten one.
    w.findChild<QLabel *>(QStringLiteral("label_ConflitNum"))->setText(QStringLiteral("7"));
    // A leftover pair that matches no row; the scan has to drop it, even for a list of one line.
    g_overlapPairs = {qMakePair(5, 6)};
    g_srtEntries = entries;
    w.slot_loadSrtData();
    setMediaOpened(true);
    QSignalSpy wave(g_signalProxy, &SignalProxy::signal_noticeUpdateWaveItem);

    // Refreshing row 0 sets off the scan, and its marks are expected on the other rows as well.
    emit g_signalProxy->signal_noticeUpdateSrtlistWidgetItem(0);

    QStringList found;
    for (const auto &pair : qAsConst(g_overlapPairs))
        found << QStringLiteral("%1-%2").arg(pair.first).arg(pair.second);
    QCOMPARE(found.join(QLatin1Char(' ')), pairs);
    QCOMPARE(conflictCount(w), count);
    for (int row = 0; row < entries.size(); ++row) {
        // Searches the joined pairs for the digit of the row, which works for single-digit rows
        // only: with "10-11", row 1 would count as marked.
        const bool marked = pairs.contains(QString::number(row));
        QCOMPARE(g_srtEntries[row].overlap, marked);
        QCOMPARE(table->item(row, 3)->foreground().color(), marked ? g_colorTagRed : entries[row].tagColor());
    }
    // Painting the marks is no edit.
    QCOMPARE(wave.count(), 0);
}

void TestSrtList::loadFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("texts");
    // Compared with int(g_textEncoding): 1 is expected for the UTF-8 files, 2 for the GBK and
    // GB18030 ones. The 0 of the unsupported suffix is not compared.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("tooLong");
    QTest::addColumn<bool>("tableShown");
    QTest::addColumn<QString>("message");

    const QString srt = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,500\r\n你好，世界\r\n\r\n"
                                       "2\r\n00:00:03,000 --> 00:00:04,000\r\n第二句\r\n\r\n");
    QTest::addRow("UTF-8 SubRip") << QStringLiteral("a.srt") << srt.toUtf8()
                                  << QStringList{QStringLiteral("你好，世界"), QStringLiteral("第二句")} << 1
                                  << false << true << QString();
    QTest::addRow("GBK SubRip, capital suffix")
        << QStringLiteral("b.SRT") << gbk(srt) << QStringList{QStringLiteral("你好，世界"), QStringLiteral("第二句")}
        << 2 << false << true << QString();
    // A .txt script has no times; each of its lines becomes one entry.
    QTest::addRow("GBK script") << QStringLiteral("c.txt") << gbk(QStringLiteral("第一行\r\n第二行\r\n第三行\r\n"))
                                << QStringList{QStringLiteral("第一行"), QStringLiteral("第二行"),
                                               QStringLiteral("第三行")}
                                << 2 << false << true << QString();
    // The line has 25 letters and 4 blanks, the fifth blank being the line break. It is accepted
    // although the 26 letters of the next case are refused, so blanks do not count towards the
    // limit.
    QTest::addRow("30 characters with 5 blanks")
        << QStringLiteral("d.txt") << QByteArray("abcde fghij klmno pqrst uvwxy\n")
        << QStringList{QStringLiteral("abcde fghij klmno pqrst uvwxy")} << 1 << false << true << QString();
    // One long line rejects the whole script: the short first line is not kept, the old entries
    // are gone and no message appears.
    QTest::addRow("UTF-8 script, line too long")
        << QStringLiteral("e.txt") << QStringLiteral("短句\nabcdefghijklmnopqrstuvwxyz\n").toUtf8() << QStringList()
        << 1 << true << false << QString();
    // Four-byte UTF-8 makes a file no less UTF-8; GB18030 holds what GBK cannot.
    const QString beyond = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,500\r\n第一行😀\r\n\r\n"
                                          "2\r\n00:00:03,000 --> 00:00:04,000\r\n笑𪚥 ß ñ 한국어\r\n\r\n");
    const QStringList beyondTexts{QStringLiteral("第一行😀"), QStringLiteral("笑𪚥 ß ñ 한국어")};
    QTest::addRow("UTF-8 SubRip with emoji") << QStringLiteral("g.srt") << beyond.toUtf8() << beyondTexts << 1
                                             << false << true << QString();
    QTest::addRow("GB18030 SubRip with emoji") << QStringLiteral("h.srt")
                                               << QTextCodec::codecForName("GB18030")->fromUnicode(beyond)
                                               << beyondTexts << 2 << false << true << QString();
    QTest::addRow("UTF-8 script with emoji") << QStringLiteral("i.txt") << QStringLiteral("笑😀\n𪚥\n").toUtf8()
                                             << QStringList{QStringLiteral("笑😀"), QStringLiteral("𪚥")} << 1
                                             << false << true << QString();
    // A refused file leaves the old entry and the old path in place, and the table stays hidden
    // because no rebuild takes place.
    QTest::addRow("unsupported suffix") << QStringLiteral("f.ass") << QByteArray("[Script Info]\n")
                                        << QStringList{QStringLiteral("旧的")} << 0 << false << false
                                        << QStringLiteral("文本格式不支持！");
}

void TestSrtList::loadFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, texts);
    QFETCH(int, encoding);
    QFETCH(bool, tooLong);
    QFETCH(bool, tableShown);
    QFETCH(QString, message);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = writeFile(folder.path(), name, bytes);
    QVERIFY(!path.isEmpty());
    // Old content and an old path make it visible whether a load replaced them or left them alone.
    g_srtEntries = {entryMs(0, 1000, QStringLiteral("旧的"))};
    g_textPath = QStringLiteral("/old/path.srt");
    SrtListWidget w(nullptr);
    // Has to stand before the signal is emitted, because the question texts raised during the load
    // are read from it afterwards.
    FakeDialogs dialogs;

    emit g_signalProxy->signal_SelectTxtfile(path);

    // No message must mean an empty list; a list holding one empty string would be a different
    // value.
    QCOMPARE(dialogs.questionTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QStringList loaded;
    for (const SrtEntry &entry : qAsConst(g_srtEntries))
        loaded << fromLocalText(entry.text);
    QCOMPARE(loaded, texts);
    QCOMPARE(g_scriptLineTooLong, tooLong);
    QCOMPARE(!tableOf(w)->isHidden(), tableShown);
    QCOMPARE(dropAreaOf(w)->isHidden(), tableShown);
    if (!message.isEmpty()) {
        QCOMPARE(g_textPath, QStringLiteral("/old/path.srt"));
        return;
    }
    QCOMPARE(int(g_textEncoding), encoding);
    if (encoding == 1) {
        // The copy, in a job folder of the work folder.
        QCOMPARE(QFileInfo(g_textPath).fileName(), name);
        // Strips two levels: from work/job-x/a.srt the inner call gives work/job-x and the outer
        // one work, which must be the work folder.
        QCOMPARE(QFileInfo(QFileInfo(g_textPath).absolutePath()).absolutePath(),
                 QFileInfo(g_tempWavFolder).absoluteFilePath());
    } else
        QCOMPARE(g_textPath, path);
    if (tableShown) {
        QCOMPARE(tableOf(w)->rowCount(), texts.size());
        for (int row = 0; row < texts.size(); ++row)
            QCOMPARE(tableOf(w)->item(row, 3)->text(), texts.at(row));
    }
}

// The files of the job folders in the work folder with this name.
int workCopiesOf(const QString &name)
{
    int copies = 0;
    // exists() adds 0 or 1 per job folder, so the sum is the number of folders holding a file of
    // this name.
    for (const QFileInfo &job : QDir(g_tempWavFolder).entryInfoList({QStringLiteral("job-*")}, QDir::Dirs))
        copies += QFileInfo::exists(job.filePath() + QLatin1Char('/') + name);
    return copies;
}

// UTF-8 files are read through a local copy in the work folder. Opening the
// next file drops the copy of the one before: none piles up, and files of one
// name in two folders never share a copy.
void TestSrtList::workCopyGoesWithItsDocument()
{
    QTemporaryDir first;
    QTemporaryDir second;
    const QByteArray subRip = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n第一行\r\n").toUtf8();
    // The process number keeps copies made by another test process running at the same time out of
    // the count.
    const QString name = QStringLiteral("讲座-%1.srt").arg(QCoreApplication::applicationPid());
    const QString utf8 = writeFile(first.path(), name, subRip);
    const QString sameName = writeFile(second.path(), name, subRip);
    // The variable hides the helper function gbk() within this test, so the bytes are made with
    // toLocalText().
    const QString gbk = writeFile(second.path(), QStringLiteral("gbk.srt"), toLocalText(QString::fromUtf8(subRip)));
    SrtListWidget w(nullptr);
    FakeDialogs dialogs;

    emit g_signalProxy->signal_SelectTxtfile(utf8);
    // Kept by value, because the next load overwrites g_textPath.
    const QString copy = g_textPath;
    QCOMPARE(workCopiesOf(name), 1);
    emit g_signalProxy->signal_SelectTxtfile(sameName);
    // The name is the same, so a different path means that the second file got a job folder of its
    // own.
    QVERIFY(g_textPath != copy);
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(workCopiesOf(name), 1);
    emit g_signalProxy->signal_SelectTxtfile(gbk);
    QCOMPARE(g_textPath, gbk);
    // A file in the local encoding is read in place and adds no copy, but opening it must still
    // remove that of the document before it.
    QCOMPARE(workCopiesOf(name), 0);
    QVERIFY(dialogs.questionTexts().isEmpty());
}

QTEST_MAIN(TestSrtList)
#include "test_srtlist.moc"
