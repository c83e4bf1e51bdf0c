/*
 * Checks the tools that find and remove overlaps between subtitle entries and shift their start
 * and end times in bulk. The entry list, the overlap pairs and the signal proxy are global: the
 * table scans the list into pairs, a dialog sends a rule or shift amounts through the proxy, and
 * the table changes the list in answer. Tests of the table therefore fill the list first, load it
 * into the table and only then emit a signal or click. Most cases are written as spans such as
 * 0-1500, in milliseconds, and compared in the same form afterwards. The last test joins the parts
 * by running both dialogs from the editing page.
 */
#include "srtfixtures.h"
#include "appstate.h"
#include "guitestsupport.h"
#include "localcodec.h"
#include "mainwidget.h"
#include "margintimeadjustwidget.h"
#include "removeoverlaywidget.h"
#include "sharedcolors.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "srtlistwidget.h"
#include "testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {



QTableWidget *tableOf(QWidget &w)
{
    return w.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

QString conflictCount(QWidget &w)
{
    return w.findChild<QLabel *>(QStringLiteral("label_ConflitNum"))->text();
}

// Shows the lines in a fresh table and scans them, as an edit would.
void loadAndScan(SrtListWidget &w, const QString &lines)
{
    // The table reads the global list, so the list has to be set before the load. The scan leaves
    // its pairs in a global too, where a later resolution picks them up.
    g_srtEntries = entriesFromSpans(lines);
    w.slot_loadSrtData();
    w.checkOverlap(g_overlapPairs);
}

// Every table row shows its entry's times and tag colour.
void verifyTableMatchesList(QWidget &w)
{
    QTableWidget *table = tableOf(w);
    // QCOMPARE returns on a mismatch, so the loop below never asks for a row the table lacks, for
    // which item() would return null.
    QCOMPARE(table->rowCount(), g_srtEntries.size());
    for (int row = 0; row < g_srtEntries.size(); ++row) {
        QCOMPARE(table->item(row, 1)->text(), timeToString(g_srtEntries.at(row).start));
        QCOMPARE(table->item(row, 2)->text(), timeToString(g_srtEntries.at(row).end));
        QCOMPARE(table->item(row, 3)->foreground().color(), g_srtEntries.at(row).tagColor());
    }
}

// Carries out pending deleteLater() requests at once. They would otherwise wait for an event loop,
// and these tests return to none before they check that a dialog is gone.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestOverlapTools final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        failOnConnectWarnings();
        initTestFolders();
    }
    // Qt Test calls this before each data row, not just once per function, so no row sees the
    // entries, pairs or media state of the row before it.
    void init()
    {
        g_srtEntries.clear();
        g_overlapPairs.clear();
        setMediaOpened(false);
        setPlayPaused(false);
    }

    void processOverlay_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("scanCount");
        QTest::addColumn<QString>("expected");

        // The first entry runs one millisecond into the second. Rule 0 keeps the later entry's
        // start and cuts the first to end at 2000; rule 1 keeps the earlier entry's end, so the
        // second starts at 2001.
        QTest::addRow("start first") << "1000-2001;2000-3000;5000-6000" << 0 << "1" << "1000-2000;2000-3000;5000-6000";
        QTest::addRow("end first") << "1000-2001;2000-3000;5000-6000" << 1 << "1" << "1000-2001;2001-3000;5000-6000";
        // The overlap runs from 9001 to 10000. Its middle is 9500.5, and both entries meet at
        // 9501, so the odd half goes up.
        QTest::addRow("divide evenly") << "0-10000;9001-12000" << 2 << "1" << "0-9501;9501-12000";
        // The middle entry belongs to both pairs: it loses its tail to the third entry, while the
        // first is cut back to the middle one's start.
        QTest::addRow("chain") << "0-1500;1000-2500;2000-3000" << 0 << "2" << "0-1000;1000-2000;2000-3000";
        // Entries that merely touch, one ending at 1000 and the next starting there, do not count
        // as overlapping.
        QTest::addRow("no overlap still redraws") << "0-1000;1000-2000" << 2 << "0" << "0-1000;1000-2000";
    }
    void processOverlay()
    {
        QFETCH(QString, lines);
        QFETCH(int, rule);
        QFETCH(QString, scanCount);
        QFETCH(QString, expected);

        SrtListWidget w(nullptr);
        loadAndScan(w, lines);
        QCOMPARE(conflictCount(w), scanCount);
        // Copied because the resolution empties the global pairs, and the colour checks below
        // still need to know which entries had overlapped.
        const auto pairs = g_overlapPairs;
        // Created after the load and the scan, so redraws they may cause are not counted.
        QSignalSpy redraw(g_signalProxy, &SignalProxy::signal_updateTimeBlock);

        // The results are read right after this line, so the test holds only while the table
        // handles the signal directly. A queued connection would leave the list unchanged at that
        // point.
        emit g_signalProxy->signal_NoticeProcessOverlay(rule);

        QCOMPARE(spansOf(g_srtEntries), expected);
        QCOMPARE(conflictCount(w), QStringLiteral("0"));
        QVERIFY(g_overlapPairs.isEmpty());
        QCOMPARE(redraw.count(), 1);
        // Both sides of each former pair must end up gray in the list; the table check that
        // follows then proves the same colour is on show.
        for (const auto &pair : pairs) {
            QCOMPARE(g_srtEntries.at(pair.first).tagColor(), g_colorTagGray);
            QCOMPARE(g_srtEntries.at(pair.second).tagColor(), g_colorTagGray);
        }
        verifyTableMatchesList(w);
    }

    // The resolution uses the pairs of the last scan; a pair past the end of a
    // list that has since shrunk is skipped.
    void processOverlayUsesLastScan()
    {
        SrtListWidget w(nullptr);
        loadAndScan(w, QStringLiteral("0-1500;1000-2500;2000-3000"));
        // The scan paired rows 0 and 1 and rows 1 and 2. Without row 2 the second pair points past
        // the end, so rule 1 settles only the first: row 1 now starts at 1500 and keeps its end at
        // 2500.
        g_srtEntries.removeLast();
        w.slot_loadSrtData();
        emit g_signalProxy->signal_NoticeProcessOverlay(1);
        QCOMPARE(spansOf(g_srtEntries), QStringLiteral("0-1500;1500-2500"));
        verifyTableMatchesList(w);
    }

    void marginAdjustment_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("redrawn");

        // A list of one entry is left alone altogether: the start stays at 300 although the shift
        // is -500, and no redraw is sent.
        QTest::addRow("single line: nothing") << "300-1000" << -500 << 0 << 0 << "300-1000" << false;
        // 300 minus 500 would be negative, so the first start stops at 0, while the second moves
        // the full distance from 2000 to 1500.
        QTest::addRow("start earlier, clamped at zero") << "300-1000;2000-3000" << -500 << 0 << 0 << "0-1000;1500-3000" << true;
        // The shift comes first and the rule settles what it causes. Ends move to 1800 and 3300,
        // so the first entry now runs past the second start at 1500. Rule 0 cuts it back to 1500,
        // rule 1 moves the second start to 1800, and rule 2 lets them meet halfway at 1650.
        QTest::addRow("ends longer, start first") << "0-1000;1500-2500" << 0 << 800 << 0 << "0-1500;1500-3300" << true;
        QTest::addRow("ends longer, end first") << "0-1000;1500-2500" << 0 << 800 << 1 << "0-1800;1800-3300" << true;
        QTest::addRow("ends longer, divided") << "0-1000;1500-2500" << 0 << 800 << 2 << "0-1650;1650-3300" << true;
        // With two or more entries a zero shift is still a real request: the overlap from 1000 to
        // 1200 was there before and is removed.
        QTest::addRow("zero shift resolves old overlaps") << "0-1200;1000-2000" << 0 << 0 << 1 << "0-1200;1200-2000" << true;
        QTest::addRow("all later") << "0-1000;2000-3000" << 1000 << 1000 << 0 << "1000-2000;3000-4000" << true;
    }
    void marginAdjustment()
    {
        QFETCH(QString, lines);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, rule);
        QFETCH(QString, expected);
        QFETCH(bool, redrawn);

        SrtListWidget w(nullptr);
        // Loaded without a call to checkOverlap(), unlike the resolution tests, because most
        // overlaps here arise only from the shift and cannot be known beforehand.
        g_srtEntries = entriesFromSpans(lines);
        w.slot_loadSrtData();
        QSignalSpy redraw(g_signalProxy, &SignalProxy::signal_updateTimeBlock);

        emit g_signalProxy->signal_NoticeMarginTimeAdjustment(start, end, rule);

        QCOMPARE(spansOf(g_srtEntries), expected);
        QCOMPARE(redraw.count(), redrawn ? 1 : 0);
        if (redrawn) {
            QCOMPARE(conflictCount(w), QStringLiteral("0"));
            verifyTableMatchesList(w);
        }
    }

    void navigation_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("visits");

        // Overlapping rows: 1 and 2, and 4 and 5, of six rows.
        const QString lines = QStringLiteral("0-500;1000-2500;2000-3000;4000-4500;5000-6500;6000-7000");
        // Rows 0 and 3 overlap nothing and are skipped. After row 5 the search wraps, so the fifth
        // click lands on row 1 again.
        QTest::addRow("next from none") << lines << "toolButton_Next" << QList<int>{1, 2, 4, 5, 1};
        // Row 0 is looked at first but has no overlap, so the search goes on from the end and the
        // first stop is row 5.
        QTest::addRow("prev from none looks at row 0 then wraps") << lines << "toolButton_Prev" << QList<int>{5, 4, 2, 1, 5};
        QTest::addRow("next past last row starts at 0")
            << QStringLiteral("0-1500;1000-2000") << "toolButton_Next" << QList<int>{0, 1, 0};
        // Here row 0 does overlap, so the first click stops there instead of wrapping, and the
        // second goes to the last row.
        QTest::addRow("prev from row 0 wraps to last") << QStringLiteral("0-1500;1000-2000") << "toolButton_Prev"
                                                       << QList<int>{0, 1, 0};
        // -1 means no position. With nothing to find, repeated clicks have to leave it so rather
        // than select some row.
        QTest::addRow("no marks") << QStringLiteral("0-1000;2000-3000") << "toolButton_Next" << QList<int>{-1, -1};
        QTest::addRow("no marks, prev") << QStringLiteral("0-1000;2000-3000") << "toolButton_Prev" << QList<int>{-1};
    }
    void navigation()
    {
        QFETCH(QString, lines);
        QFETCH(QString, button);
        QFETCH(QList<int>, visits);

        SrtListWidget w(nullptr);
        loadAndScan(w, lines);
        QTableWidget *table = tableOf(w);
        QToolButton *arrow = w.findChild<QToolButton *>(button);
        QVERIFY(arrow);
        for (int expected : visits) {
            arrow->click();
            QCOMPARE(w.overlapCursor(), expected);
            // A cursor of -1 names no row; item() would return null for it, so the row checks are
            // left out.
            if (expected >= 0) {
                QCOMPARE(table->currentRow(), expected);
                QCOMPARE(table->item(expected, 0)->background().color(), g_colorRowSelected);
            }
        }
    }

    void navigationSeeksWhenMediaOpen()
    {
        SrtListWidget w(nullptr);
        loadAndScan(w, QStringLiteral("0-1500;1000-2000"));
        setMediaOpened(true);
        QSignalSpy seek(g_signalProxy, &SignalProxy::signal_SpinposChanged);
        child<QToolButton>(&w, "toolButton_Next")->click();
        child<QToolButton>(&w, "toolButton_Next")->click();
        QCOMPARE(seek.count(), 2);
        // The two clicks visit rows 0 and 1. The second entry starts at 1000 milliseconds and the
        // signal carries seconds, hence 1.0.
        QCOMPARE(seek.at(1).at(0).toDouble(), 1.0);
        // A resolution forgets the position.
        emit g_signalProxy->signal_NoticeProcessOverlay(0);
        QCOMPARE(w.overlapCursor(), -1);
    }

    // Covers the table's half of the exchange, the request. That the page answers it by showing
    // the dialog is checked in editingPageRoad().
    void processButtonAsksForDialog()
    {
        SrtListWidget w(nullptr);
        QSignalSpy ask(g_signalProxy, &SignalProxy::signal_NoticeShowProcessOverlayWidget);
        child<QToolButton>(&w, "toolButton_Process")->click();
        QCOMPARE(ask.count(), 1);
    }

    void overlayDialog_data()
    {
        // An empty radio name keeps the dialog's default choice, and an empty button name closes
        // the window through close(), as its title bar would.
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("sent");  // -1: nothing sent

        // The number sent is the same rule the table applies: 0 start first, 1 end first, 2 divide
        // evenly.
        QTest::addRow("apply unchanged sends 0") << "" << "pushButton_Apply" << 0;
        QTest::addRow("end first") << "radioButton_two" << "pushButton_Apply" << 1;
        QTest::addRow("divide evenly") << "radioButton_three" << "pushButton_Apply" << 2;
        QTest::addRow("start first again") << "radioButton_one" << "pushButton_Apply" << 0;
        QTest::addRow("cancel") << "radioButton_three" << "pushButton_Cancel" << -1;
        QTest::addRow("title-bar close") << "radioButton_two" << "" << -1;
    }
    void overlayDialog()
    {
        QFETCH(QString, radio);
        QFETCH(QString, button);
        QFETCH(int, sent);

        // Created on the heap because the dialog deletes itself when it closes; an object on the
        // stack would be destroyed twice. The QPointer turns null once it is gone.
        QPointer<RemoveOverlayWidget> dialog = new RemoveOverlayWidget(nullptr);
        QVERIFY(dialog->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("去除重叠"));
        QCOMPARE(dialog->size(), QSize(586, 280));
        dialog->show();
        QVERIFY(child<QRadioButton>(dialog, "radioButton_one")->isChecked());
        if (!radio.isEmpty())
            child<QRadioButton>(dialog, qPrintable(radio))->click();
        QSignalSpy rule(g_signalProxy, &SignalProxy::signal_NoticeProcessOverlay);
        if (button.isEmpty())
            dialog->close();
        else
            child<QToolButton>(dialog, qPrintable(button))->click();
        QCOMPARE(rule.count(), sent < 0 ? 0 : 1);
        if (sent >= 0)
            QCOMPARE(rule.at(0).at(0).toInt(), sent);
        // Each way out, cancel and close included, must free the dialog, and the deletion is only
        // pending until it is flushed here.
        flushDeletes();
        QVERIFY(dialog.isNull());
    }

    void amountText_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // The number is padded on the left to four characters and loses its sign, so -50 gives two
        // spaces and 50ms. The direction is shown by a separate label.
        QTest::addRow("zero") << 0 << "   0ms";
        QTest::addRow("one") << 1 << "   1ms";
        QTest::addRow("fifty") << -50 << "  50ms";
        QTest::addRow("five hundred") << 500 << " 500ms";
        QTest::addRow("thousand") << -1000 << "1000ms";
    }
    void amountText()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(MarginTimeAdjustWidget::amountText(value), text);
    }

    void marginDialogLabels_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("amount");
        // The sign chooses the direction text, and its meaning depends on the slider: above zero
        // the start slider moves starts later, while the end slider makes entries longer.
        QTest::addRow("start later") << "horizontalSlider_StartTime" << 5 << "延后" << "   5ms";
        QTest::addRow("start earlier") << "horizontalSlider_StartTime" << -1000 << "提前" << "1000ms";
        QTest::addRow("end longer") << "horizontalSlider_EndTime" << 1000 << "延长" << "1000ms";
        QTest::addRow("end shorter") << "horizontalSlider_EndTime" << -50 << "缩短" << "  50ms";
    }
    void marginDialogLabels()
    {
        QFETCH(QString, slider);
        QFETCH(int, value);
        QFETCH(QString, direction);
        QFETCH(QString, amount);

        MarginTimeAdjustWidget dialog(nullptr);
        // The slider's name decides which pair of labels to check, so the data needs no further
        // column for it.
        const bool start = slider.contains(QLatin1String("Start"));
        QLabel *state = child<QLabel>(&dialog, start ? "label_state1" : "label_state2");
        QLabel *tip = child<QLabel>(&dialog, start ? "label_tip1" : "label_tip2");
        QCOMPARE(state->text(), QString());
        QCOMPARE(tip->text(), QStringLiteral("   0ms"));
        QSlider *bar = child<QSlider>(&dialog, qPrintable(slider));
        QCOMPARE(bar->minimum(), -1000);
        QCOMPARE(bar->maximum(), 1000);
        bar->setValue(value);
        QCOMPARE(state->text(), direction);
        QCOMPARE(tip->text(), amount);
        // Back at zero the direction label holds two spaces, not the empty text it had before the
        // slider first moved.
        bar->setValue(0);
        QCOMPARE(state->text(), QStringLiteral("  "));
        QCOMPARE(tip->text(), QStringLiteral("   0ms"));
    }

    void marginDialogSends_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("sent");
        // Confirming untouched sliders still sends zeros. That matters because a zero shift
        // resolves overlaps already in the list.
        QTest::addRow("confirm at rest") << 0 << 0 << 0 << "pushButton_Confirm" << true;
        QTest::addRow("confirm values") << -300 << 700 << 2 << "pushButton_Confirm" << true;
        // Index -1 clears the selection in the combo box. Confirm then sends nothing, yet the
        // dialog must close all the same.
        QTest::addRow("no rule chosen") << 100 << 100 << -1 << "pushButton_Confirm" << false;
        QTest::addRow("cancel") << -300 << 700 << 1 << "pushButton_Cancel" << false;
        QTest::addRow("title-bar close") << 10 << 10 << 1 << "" << false;
    }
    void marginDialogSends()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, rule);
        QFETCH(QString, button);
        QFETCH(bool, sent);

        // May live on the stack, unlike the overlap dialog, because closing does not delete this
        // one; the visibility check after the click relies on that.
        MarginTimeAdjustWidget dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("字幕边界时间批量调整"));
        QVERIFY(dialog.windowFlags().testFlag(Qt::Tool));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        dialog.show();
        QComboBox *rules = child<QComboBox>(&dialog, "comboBox_Type");
        QCOMPARE(rules->currentIndex(), 0);
        QCOMPARE(rules->count(), 3);
        QCOMPARE(rules->itemText(2), QStringLiteral("平均划分"));
        child<QSlider>(&dialog, "horizontalSlider_StartTime")->setValue(start);
        child<QSlider>(&dialog, "horizontalSlider_EndTime")->setValue(end);
        rules->setCurrentIndex(rule);
        QSignalSpy values(g_signalProxy, &SignalProxy::signal_NoticeMarginTimeAdjustment);
        if (button.isEmpty())
            dialog.close();
        else
            child<QToolButton>(&dialog, qPrintable(button))->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(values.count(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(values.at(0), (QList<QVariant>{start, end, rule}));
    }

    // The editing page opens the dialogs; the table applies what they send.
    void editingPageRoad()
    {
        MainWidget page(nullptr);
        SrtListWidget *table = page.findChild<SrtListWidget *>();
        QVERIFY(table);
        g_srtEntries = entriesFromSpans(QStringLiteral("0-1000;1500-2500;3000-4000"));
        table->slot_loadSrtData();

        emit g_signalProxy->signal_NoticeShowMargintimeAdjustWidget();
        // Searches the application's top-level windows for the dialogs now alive. It is called
        // anew after each request, since a request changes the set.
        auto margins = [] {
            QList<MarginTimeAdjustWidget *> found;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *m = qobject_cast<MarginTimeAdjustWidget *>(w))
                    found << m;
            return found;
        };
        QCOMPARE(margins().size(), 1);
        QPointer<MarginTimeAdjustWidget> first = margins().first();
        QVERIFY(first->isVisible());
        // A second request replaces the open dialog. The first must be gone at once, without a
        // flush of deferred deletes, and exactly one must remain.
        emit g_signalProxy->signal_NoticeShowMargintimeAdjustWidget();
        QVERIFY(first.isNull());
        QCOMPARE(margins().size(), 1);
        MarginTimeAdjustWidget *dialog = margins().first();
        child<QSlider>(dialog, "horizontalSlider_EndTime")->setValue(600);
        child<QComboBox>(dialog, "comboBox_Type")->setCurrentIndex(1);
        child<QToolButton>(dialog, "pushButton_Confirm")->click();
        // The ends move by 600 to 1600, 3100 and 4600. Rule 1 keeps each end, so the second start
        // goes from 1500 to 1600 and the third from 3000 to 3100.
        QCOMPARE(spansOf(g_srtEntries), QStringLiteral("0-1600;1600-3100;3100-4600"));
        verifyTableMatchesList(*table);

        child<QToolButton>(table, "toolButton_Process")->click();
        RemoveOverlayWidget *overlay = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *o = qobject_cast<RemoveOverlayWidget *>(w))
                overlay = o;
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        child<QToolButton>(overlay, "pushButton_Cancel")->click();
        // The cancelled dialog is still waiting for its deferred deletion; this completes it
        // before the page is destroyed.
        flushDeletes();
    }
};

QTEST_MAIN(TestOverlapTools)
#include "test_overlaptools.moc"
