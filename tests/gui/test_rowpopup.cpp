/*
 * Drives the subtitle table's right-click popup and the split dialog, and checks what they do to
 * the subtitle lines. A test usually fills g_srtEntries through showTable(), right-clicks a cell
 * or calls a slot of SrtListWidget, and then compares the results. The lines exist in three
 * places, the global list, the table and the project document, and the command and split tests
 * require all three to agree as one text form. Since that state is global, init() resets it before
 * each test function and data row.
 */
#include "srtfixtures.h"
#include "appstate.h"
#include "guitestsupport.h"
#include "localcodec.h"
#include "sharedcolors.h"
#include "signalproxy.h"
#include "splittimewidget.h"
#include "projectsave.h"
#include "srtentry.h"
#include "srtlistwidget.h"
#include "srtpopwidget.h"
#include "testenv.h"

#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {


// Rows 0 to 2 follow each other without a gap, while one second is free between row 2 (ends at
// 3000 ms) and row 3 (starts at 4000 ms); the insert tests depend on that gap. Row 2 is the only
// red one. Each call builds a new list, so it also serves as the expected value after a test has
// changed the global one.
SrtEntryList fourLines()
{
    return {entryMs(0, 1000, QStringLiteral("零"), g_colorTagGray, 1),
            entryMs(1000, 2000, QStringLiteral("CD"), g_colorTagGray, 1),
            entryMs(2000, 3000, QStringLiteral("AB"), g_colorTagRed, 1),
            entryMs(4000, 5000, QStringLiteral("末行"), g_colorTagGray, 1)};
}


// Columns 1, 2 and 3 hold begin, end and text, and each of these cells must have an item. The
// result looks like "00:00:00,000-00:00:01,000:零|...", the same form as describeProject(), so one
// expected string fits both. The three-argument arg() replaces in a single pass, so a "%1" inside
// a subtitle stays as it is.
QString describeTable(QTableWidget *table)
{
    QStringList lines;
    for (int row = 0; row < table->rowCount(); ++row)
        lines << QStringLiteral("%1-%2:%3").arg(table->item(row, 1)->text(), table->item(row, 2)->text(),
                                                table->item(row, 3)->text());
    return lines.join(QLatin1Char('|'));
}

QString describeProject()
{
    QStringList lines;
    for (const SubtitleLine &line : documentProjectLines())
        lines << QStringLiteral("%1-%2:%3").arg(line.begintime, line.endtime, line.text);
    return lines.join(QLatin1Char('|'));
}

QTableWidget *tableOf(SrtListWidget &w)
{
    return w.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

QString labelText(QWidget *w, const char *name)
{
    return child<QLabel>(w, name)->text();
}

// Sends the table's context menu signal itself instead of a mouse event. visualItemRect() gives
// viewport coordinates, which is what the signal carries, and the rectangle is only useful once
// the table has been laid out, so call showTable() first.
void rightClickCell(QTableWidget *table, int row, int column)
{
    const QRect cell = table->visualItemRect(table->item(row, column));
    emit table->customContextMenuRequested(cell.center());
}

} // namespace

// Lets the list be stored in a QVariant, which is how QSignalSpy keeps signal arguments.
Q_DECLARE_METATYPE(SrtEntryList)

class TestRowPopup final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void rightClick_data();
    void rightClick();
    void colorTag_data();
    void colorTag();
    void command_data();
    void command();
    void deleteOnlyRow();
    void staleRowsIgnored();
    void popupHides();
    void splitDialogOpens_data();
    void splitDialogOpens();
    void splitApplies_data();
    void splitApplies();
    void splitSlider();

private:
    void showTable(SrtListWidget &w, const SrtEntryList &entries);
};

void TestRowPopup::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    // Queued connections look argument types up at run time, so the registration comes before any
    // widget is built.
    qRegisterMetaType<SrtEntryList>();
}

void TestRowPopup::init()
{
    g_srtEntries.clear();
    g_overlapPairs.clear();
    g_projectSetting = _ProjectSetting();
    setMediaOpened(false);
    setPlayPaused(false);
}

// The widget must already exist, because it has to be there to receive the signal. The signal
// carries no arguments, so the list is assigned before it is emitted. Waiting for the window to be
// exposed gives the later visibility checks and cell positions a real, shown table.
void TestRowPopup::showTable(SrtListWidget &w, const SrtEntryList &entries)
{
    g_srtEntries = entries;
    emit g_signalProxy->signal_StartEditSrt();
    w.resize(800, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// Columns 0 and 2 colour the row without opening the popup, and column 3 opens it. The checked
// column stays empty where no popup is expected. QColor(1, 2, 3) equals none of the tag colours,
// so the popup falls back to the grey button.
void TestRowPopup::rightClick_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QColor>("tag");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<QString>("checked");
    QTest::addRow("number column only tints") << 1 << 0 << g_colorTagGray << false << "";
    QTest::addRow("time column only tints") << 2 << 2 << g_colorTagRed << false << "";
    QTest::addRow("text of a red line") << 2 << 3 << g_colorTagRed << true << "radioButton_Red";
    QTest::addRow("text of a blue line") << 0 << 3 << g_colorTagBlue << true << "radioButton_Blue";
    QTest::addRow("other colour checks grey") << 3 << 3 << QColor(1, 2, 3) << true << "radioButton_Gray";
}

void TestRowPopup::rightClick()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QColor, tag);
    QFETCH(bool, popup);
    QFETCH(QString, checked);
    SrtEntryList entries = fourLines();
    // The tag goes in before the table is filled, so the popup has to pick its button from the
    // line's stored colour.
    entries[row].setTagColor(tag);
    SrtListWidget w(nullptr);
    showTable(w, entries);
    QTableWidget *table = tableOf(w);
    rightClickCell(table, row, column);
    // All four cells take the selection colour, whether or not the popup opens.
    for (int c = 0; c < 4; ++c)
        QCOMPARE(table->item(row, c)->background().color(), g_colorRowSelected);
    SrtPopWidget *pop = w.popWidget();
    QCOMPARE(pop->isVisible(), popup);
    if (!popup)
        return;
    // The popup remembers the row it was opened for and sends that number with its signals.
    QCOMPARE(pop->row(), row);
    QVERIFY(child<QRadioButton>(pop, checked.toLatin1().constData())->isChecked());
    pop->hide();
}

void TestRowPopup::colorTag_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("mediaOpen");
    QTest::addRow("gray") << "radioButton_Gray" << g_colorTagGray << true;
    QTest::addRow("red") << "radioButton_Red" << g_colorTagRed << true;
    QTest::addRow("yellow") << "radioButton_Yellow" << g_colorTagYellow << false;
    QTest::addRow("green") << "radioButton_Green" << g_colorTagGreen << true;
    QTest::addRow("blue without media") << "radioButton_Blue" << g_colorTagBlue << false;
}

void TestRowPopup::colorTag()
{
    QFETCH(QString, button);
    QFETCH(QColor, color);
    QFETCH(bool, mediaOpen);
    SrtEntryList entries = fourLines();
    // Row 1 starts with a colour that no button offers. Otherwise the grey case would set the grey
    // it already had and prove nothing.
    entries[1].setTagColor(QColor(1, 2, 3));
    SrtListWidget w(nullptr);
    showTable(w, entries);
    setMediaOpened(mediaOpen);
    // The spy is in place before the right click, so the total checked below covers the row's tint
    // and the new tag colour together.
    QSignalSpy waveItem(g_signalProxy, &SignalProxy::signal_noticeUpdateWaveItem);
    rightClickCell(tableOf(w), 1, 3);
    SrtPopWidget *pop = w.popWidget();
    QVERIFY(pop->isVisible());
    QSignalSpy tags(pop, &SrtPopWidget::signal_noticeColorTag);
    child<QRadioButton>(pop, button.toLatin1().constData())->click();
    QCOMPARE(tags.count(), 1);
    QCOMPARE(tags.at(0).at(0).toInt(), 1);
    QVERIFY(!pop->isVisible());
    // The new colour must reach the entry, the project line and the table's text colour, while the
    // neighbouring row keeps its own.
    QCOMPARE(g_srtEntries.at(1).tagColor(), color);
    QCOMPARE(documentProjectLines().at(1).tagcolor, color);
    QCOMPARE(tableOf(w)->item(1, 3)->foreground().color(), color);
    QCOMPARE(g_srtEntries.at(0).tagColor(), g_colorTagGray);
    // The cell change runs the edit path, which stops without media.
    QCOMPARE(waveItem.count(), mediaOpen ? 1 : 0);
    // The described form holds times and text but no colour, so it must be unchanged after
    // retagging.
    QCOMPARE(describeEntries(g_srtEntries), describeEntries(fourLines()));
}

// The word column is what the popup sends for a clicked label. It is empty when a merge has no
// neighbour on that side, and the lines then stay as they were.
void TestRowPopup::command_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("result");
    const QString l0 = QStringLiteral("00:00:00,000-00:00:01,000:零");
    const QString l1 = QStringLiteral("00:00:01,000-00:00:02,000:CD");
    const QString l2 = QStringLiteral("00:00:02,000-00:00:03,000:AB");
    const QString l3 = QStringLiteral("00:00:04,000-00:00:05,000:末行");
    const QString all = QStringList{l0, l1, l2, l3}.join('|');
    QTest::addRow("merge into previous") << "label_MergePrev" << 2 << "mergeprev"
                                         << QStringList{l0, "00:00:01,000-00:00:03,000:CDAB", l3}.join('|');
    QTest::addRow("merge into previous on first row") << "label_MergePrev" << 0 << "" << all;
    QTest::addRow("merge next") << "label_MergeNext" << 1 << "mergenext"
                                << QStringList{l0, "00:00:01,000-00:00:03,000:CDAB", l3}.join('|');
    QTest::addRow("merge next on last row") << "label_MergeNext" << 3 << "" << all;
    // The new empty line fills the gap between its neighbours, from 3000 to 4000 ms. Inserting
    // after row 2 reaches the same gap from the other side.
    QTest::addRow("insert before") << "label_InsertLineBefore" << 3 << "insertlinebefore"
                                   << QStringList{l0, l1, l2, "00:00:03,000-00:00:04,000:", l3}.join('|');
    // With no line before it, the new one gets zero length at the start of the first line, here 0
    // to 0.
    QTest::addRow("insert before first") << "label_InsertLineBefore" << 0 << "insertlinebefore"
                                         << QStringList{"00:00:00,000-00:00:00,000:", l0, l1, l2, l3}.join('|');
    QTest::addRow("insert after") << "label_InsertLineAfter" << 2 << "insertlineafter"
                                  << QStringList{l0, l1, l2, "00:00:03,000-00:00:04,000:", l3}.join('|');
    // With no line after it, the new one gets zero length at the end of the last line, here 5000
    // to 5000.
    QTest::addRow("insert after last") << "label_InsertLineAfter" << 3 << "insertlineafter"
                                       << QStringList{l0, l1, l2, l3, "00:00:05,000-00:00:05,000:"}.join('|');
    QTest::addRow("delete") << "label_Delete" << 1 << "delete" << QStringList{l0, l2, l3}.join('|');
}

void TestRowPopup::command()
{
    QFETCH(QString, label);
    QFETCH(int, row);
    QFETCH(QString, word);
    QFETCH(QString, result);
    SrtListWidget w(nullptr);
    showTable(w, fourLines());
    rightClickCell(tableOf(w), row, 3);
    SrtPopWidget *pop = w.popWidget();
    QVERIFY(pop->isVisible());
    // Both spies start after the table is filled and the popup is open, so they count only what
    // the label click causes.
    QSignalSpy words(pop, &SrtPopWidget::signal_noticeCommand);
    QSignalSpy blocks(g_signalProxy, &SignalProxy::signal_updateTimeBlock);
    QTest::mouseClick(child<QLabel>(pop, label.toLatin1().constData()), Qt::LeftButton);
    // A label without a usable neighbour still sends one signal, with an empty word, and still
    // closes the popup.
    QCOMPARE(words.count(), 1);
    QCOMPARE(words.at(0).at(0).toInt(), row);
    QCOMPARE(words.at(0).at(1).toString(), word);
    QVERIFY(!pop->isVisible());
    QCOMPARE(describeEntries(g_srtEntries), result);
    QCOMPARE(describeTable(tableOf(w)), result);
    QCOMPARE(describeProject(), result);
    // Time blocks are refreshed once per real change and not at all for an empty word.
    QCOMPARE(blocks.count(), word.isEmpty() ? 0 : 1);
    // Either merge leaves the joined line at index 1. It spans 1000 to 3000 ms, so its stored
    // duration has to be worked out again as 2.
    if (word == QLatin1String("mergeprev") || word == QLatin1String("mergenext"))
        QCOMPARE(g_srtEntries.at(1).durationSeconds, 2);
}

void TestRowPopup::deleteOnlyRow()
{
    SrtListWidget w(nullptr);
    showTable(w, {entryMs(0, 1000, QStringLiteral("唯一"), g_colorTagGray, 1)});
    QSignalSpy blocks(g_signalProxy, &SignalProxy::signal_updateTimeBlock);
    // Calls the slot directly, without the popup. Deleting the last remaining line must empty the
    // list, the table and the project, and still announce the change once.
    w.slot_noticeCommand(0, QStringLiteral("delete"));
    QVERIFY(g_srtEntries.isEmpty());
    QCOMPARE(tableOf(w)->rowCount(), 0);
    QVERIFY(documentProjectLines().isEmpty());
    QCOMPARE(blocks.count(), 1);
}

void TestRowPopup::staleRowsIgnored()
{
    SrtListWidget w(nullptr);
    showTable(w, fourLines());
    QSignalSpy blocks(g_signalProxy, &SignalProxy::signal_updateTimeBlock);
    // Valid rows are 0 to 3, so these are one below the range, one past its end and far outside
    // it. Neither a command nor a colour may act on them.
    for (const int row : {-1, 4, 100}) {
        for (const char *word : {"mergeprev", "mergenext", "delete", "insertlinebefore", "insertlineafter", "split"})
            w.slot_noticeCommand(row, QLatin1String(word));
        w.slot_noticeColorTag(row, g_colorTagBlue);
    }
    // Row 1 exists, but an unknown or empty word must change nothing either.
    w.slot_noticeCommand(1, QStringLiteral("nonsense"));
    w.slot_noticeCommand(1, QString());
    QCOMPARE(describeEntries(g_srtEntries), describeEntries(fourLines()));
    QCOMPARE(blocks.count(), 0);
    QVERIFY(!w.splitWidget()->isVisible());
    // Colours are missing from the described form, so they are checked separately. No fixture line
    // is blue, which means a blue one could only come from the calls above.
    for (const SrtEntry &e : g_srtEntries)
        QVERIFY(e.tagColor() != g_colorTagBlue);
}

// Walks through the popup's closing rules in order: it closes by itself if the pointer never
// enters, ignores a leave without an earlier enter, stays open while the pointer is inside, and
// closes when the pointer leaves.
void TestRowPopup::popupHides()
{
    SrtListWidget w(nullptr);
    showTable(w, fourLines());
    SrtPopWidget *pop = w.popWidget();
    rightClickCell(tableOf(w), 0, 3);
    QVERIFY(pop->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!pop->isVisible(), 3000);

    rightClickCell(tableOf(w), 1, 3);
    QVERIFY(pop->isVisible());
    // A popup can appear without the pointer ever having been over it, so this first leave must
    // not close it.
    QEvent strayLeave(QEvent::Leave);
    QCoreApplication::sendEvent(pop, &strayLeave);
    QVERIFY(pop->isVisible());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(pop, &enter);
    // Past the second after which it would hide: a check that nothing
    // happens has no signal to wait for.
    QTest::qWait(1500);
    QVERIFY(pop->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(pop, &leave);
    // sendEvent() delivers the event before it returns, so the popup must be hidden at once and no
    // waiting is needed.
    QVERIFY(!pop->isVisible());
}

// The dialog opens at 50 percent and rounds half a character up: 5 characters give 2.5, so 3 go to
// the first part, and a single one goes there whole. Chinese text is counted in characters, not
// bytes. "<b>x</b>" is 8 characters long and is cut after the fourth, with its tags treated as
// ordinary text.
void TestRowPopup::splitDialogOpens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addRow("five rounds up") << "abcde" << "abc" << "de";
    QTest::addRow("four") << "abcd" << "ab" << "cd";
    QTest::addRow("one") << "x" << "x" << "";
    QTest::addRow("empty") << "" << "" << "";
    QTest::addRow("chinese by characters") << "中文字幕测" << "中文字" << "幕测";
    QTest::addRow("markup shown as text") << "<b>x</b>" << "<b>x" << "</b>";
}

void TestRowPopup::splitDialogOpens()
{
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, second);
    SrtEntryList entries = fourLines();
    // The entry stores the toLocalText() form, while the dialog's labels must show the original
    // text.
    entries[1].text = toLocalText(text);
    SrtListWidget w(nullptr);
    showTable(w, entries);
    SplitTimeWidget *dialog = w.splitWidget();
    QSlider *slider = child<QSlider>(dialog, "horizontalSlider");
    slider->setValue(80);  // a previous split elsewhere
    // Moving the slider before a line has been chosen must not fill in any text.
    QCOMPARE(labelText(dialog, "label_Orgin"), QString());
    rightClickCell(tableOf(w), 1, 3);
    QTest::mouseClick(child<QLabel>(w.popWidget(), "label_SPlit"), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("切分时间轴"));
    // Opening the dialog puts the slider back to the middle, whatever value was left there.
    QCOMPARE(slider->value(), 50);
    QCOMPARE(labelText(dialog, "label_Orgin"), text);
    QCOMPARE(labelText(dialog, "label_Prewhalf"), first);
    QCOMPARE(labelText(dialog, "label_Nexthalf"), second);
    // With automatic format detection a QLabel could render the tags instead of showing them.
    QCOMPARE(child<QLabel>(dialog, "label_Orgin")->textFormat(), Qt::PlainText);
    // Opening the dialog only previews the split. The entries must be the same here and again
    // after Cancel.
    QCOMPARE(describeEntries(g_srtEntries), describeEntries(entries));
    child<QToolButton>(dialog, "pushButton_Cancel")->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(describeEntries(g_srtEntries), describeEntries(entries));
}

// The slider value cuts time and text by the same percentage. For row 2 at 25, 1000 ms gives 250,
// so the cut is at 2250 ms, and 2 characters give 0.5, rounded up to 1, so "A" and "B" separate.
// At 100 the second part is empty and has zero length. At 0 no split takes place.
void TestRowPopup::splitApplies_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("result");
    const QString l0 = QStringLiteral("00:00:00,000-00:00:01,000:零");
    const QString l1 = QStringLiteral("00:00:01,000-00:00:02,000:CD");
    const QString l3 = QStringLiteral("00:00:04,000-00:00:05,000:末行");
    QTest::addRow("quarter")
        << 2 << 25 << QStringList{l0, l1, "00:00:02,000-00:00:02,250:A", "00:00:02,250-00:00:03,000:B", l3}.join('|');
    QTest::addRow("whole") << 2 << 100
                           << QStringList{l0, l1, "00:00:02,000-00:00:03,000:AB", "00:00:03,000-00:00:03,000:", l3}
                                  .join('|');
    QTest::addRow("zero only closes")
        << 2 << 0 << QStringList{l0, l1, "00:00:02,000-00:00:03,000:AB", l3}.join('|');
    QTest::addRow("last line appends")
        << 3 << 50
        << QStringList{l0, l1, "00:00:02,000-00:00:03,000:AB", "00:00:04,000-00:00:04,500:末",
                       "00:00:04,500-00:00:05,000:行"}
               .join('|');
}

void TestRowPopup::splitApplies()
{
    QFETCH(int, row);
    QFETCH(int, value);
    QFETCH(QString, result);
    SrtListWidget w(nullptr);
    showTable(w, fourLines());
    QSignalSpy blocks(g_signalProxy, &SignalProxy::signal_updateTimeBlock);
    w.slot_noticeCommand(row, QStringLiteral("split"));
    SplitTimeWidget *dialog = w.splitWidget();
    QVERIFY(dialog->isVisible());
    QSignalSpy updates(dialog, &SplitTimeWidget::signal_noticeUpdate);
    // The value is set after the dialog opens, because opening resets the slider to 50.
    child<QSlider>(dialog, "horizontalSlider")->setValue(value);
    child<QToolButton>(dialog, "pushButton_Split")->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(describeEntries(g_srtEntries), result);
    QCOMPARE(describeTable(tableOf(w)), result);
    QCOMPARE(describeProject(), result);
    // Value 0 closes the dialog without an update signal, so the time blocks are not refreshed
    // either.
    QCOMPARE(updates.count(), value == 0 ? 0 : 1);
    QCOMPARE(blocks.count(), value == 0 ? 0 : 1);
    if (value != 0) {
        // Column 0 counts from 1, so the new line at index row + 1 shows row + 2; splitting row 2
        // puts "4" at index 3.
        QCOMPARE(tableOf(w)->item(row + 1, 0)->text(), QString::number(row + 2));
        // The second half starts out grey even if the line was red, as row 2 is, while the first
        // half keeps its tag.
        QCOMPARE(g_srtEntries.at(row + 1).tagColor(), g_colorTagGray);
        QCOMPARE(g_srtEntries.at(row).tagColor(), fourLines().at(row).tagColor());
    }
}

// Tests the dialog alone, without the table. setEntry() takes an index into g_srtEntries, so the
// list has to be filled first.
void TestRowPopup::splitSlider()
{
    g_srtEntries = {entryMs(0, 1000, QStringLiteral("一二三四五"), g_colorTagGray, 1)};
    SplitTimeWidget dialog(nullptr);
    dialog.setEntry(0);
    QSlider *slider = child<QSlider>(&dialog, "horizontalSlider");
    const struct {
        int value;
        const char *first;
        // With five characters, 19 percent is 0.95 and rounds to 1, and 50 percent is 2.5 and
        // rounds to 3. Neighbouring steps differ in value because QSlider reports a change only
        // when its value really changes.
        const char *second;
    } steps[] = {{0, "", "一二三四五"}, {19, "一", "二三四五"}, {100, "一二三四五", ""}, {50, "一二三", "四五"}};
    for (const auto &step : steps) {
        slider->setValue(step.value);
        QCOMPARE(labelText(&dialog, "label_Prewhalf"), QString::fromUtf8(step.first));
        QCOMPARE(labelText(&dialog, "label_Nexthalf"), QString::fromUtf8(step.second));
    }
    // A row that vanished meanwhile is not split.
    g_srtEntries.clear();
    QSignalSpy updates(&dialog, &SplitTimeWidget::signal_noticeUpdate);
    child<QToolButton>(&dialog, "pushButton_Split")->click();
    QCOMPARE(updates.count(), 0);
    QVERIFY(g_srtEntries.isEmpty());
}

QTEST_MAIN(TestRowPopup)
#include "test_rowpopup.moc"
