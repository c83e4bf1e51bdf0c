/*
 * Tests the commands that edit a subtitle list by row: merge, insert, delete, colour and split,
 * along with the helpers that map widget names to commands and colours. Most tests build a small
 * list, apply one command and compare the list's one-line description with the expected text, in
 * which entries are separated by "|". Refused commands must return false and leave the list as it
 * was. Times are given in milliseconds, and texts are held in the local encoding.
 */
#include "srtfixtures.h"
#include "localcodec.h"
#include "rowcommands.h"
#include "sharedcolors.h"
#include "srtentry.h"

#include <QtTest>

namespace {



// Rows one and two are 500 ms apart while two and three touch, and only the middle row is red, so
// a merge shows which times and which colour survive. Each row stores a duration of 1.
SrtEntryList threeLines()
{
    return {entryMs(0, 1500, QStringLiteral("甲"), g_colorTagGray, 1),
            entryMs(2000, 3000, QStringLiteral("CD"), g_colorTagRed, 1),
            entryMs(3000, 4000, QStringLiteral("AB"), g_colorTagGray, 1)};
}

} // namespace

// Lets addColumn and QFETCH carry whole lists through QVariant. The macro specializes a Qt
// template, so it has to stand outside the unnamed namespace and ahead of the first use.
Q_DECLARE_METATYPE(SrtEntryList)

class TestRowCommands final : public QObject
{
    Q_OBJECT

private slots:
    // A merged row takes the first start, the second end and both texts with nothing between them.
    // Its stored duration is the sum 1 + 1 = 2, even for the first two rows, whose span is 3
    // seconds.
    void merge_data()
    {
        QTest::addColumn<SrtEntryList>("entries");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("duration");
        const QString unchanged = describeEntries(threeLines());
        QTest::addRow("middle with next") << threeLines() << 1 << true
                                          << "00:00:00,000-00:00:01,500:甲|00:00:02,000-00:00:04,000:CDAB" << 2;
        QTest::addRow("first with next") << threeLines() << 0 << true
                                         << "00:00:00,000-00:00:03,000:甲CD|00:00:03,000-00:00:04,000:AB" << 2;
        QTest::addRow("last row has no next") << threeLines() << 2 << false << unchanged << 1;
        QTest::addRow("before the list") << threeLines() << -1 << false << unchanged << 1;
        QTest::addRow("single line") << SrtEntryList{entryMs(0, 1000, QStringLiteral("x"))} << 0 << false
                                     << "00:00:00,000-00:00:01,000:x" << 0;
    }
    void merge()
    {
        QFETCH(SrtEntryList, entries);
        QFETCH(int, row);
        QFETCH(bool, changed);
        QFETCH(QString, result);
        QFETCH(int, duration);
        const int before = entries.size();
        QCOMPARE(mergeWithNext(entries, row), changed);
        QCOMPARE(describeEntries(entries), result);
        QCOMPARE(entries.size(), changed ? before - 1 : before);
        // Row -1 cannot be used as an index, so the refused case looks at the first entry instead.
        const int kept = qMax(row, 0);
        QCOMPARE(entries.at(kept).durationSeconds, duration);
        // Red merged with gray stays red: the upper row's colour wins.
        if (changed && row == 1)
            QCOMPARE(entries.at(1).tagColor(), g_colorTagRed);
    }

    // A new row fills the gap between its neighbours: after a row ending at 1.5 s and before one
    // starting at 2 s, it spans exactly that half second. At either end of the list, where one
    // neighbour is absent, the expected span here has zero length.
    void insertAndDelete_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<SrtEntryList>("entries");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("result");
        const SrtEntryList two{entryMs(0, 1500, QStringLiteral("a")), entryMs(2000, 3000, QStringLiteral("b"))};
        const SrtEntryList crossing{entryMs(0, 1500, QStringLiteral("a")), entryMs(1200, 3000, QStringLiteral("b"))};
        const QString a = QStringLiteral("00:00:00,000-00:00:01,500:a");
        const QString b = QStringLiteral("00:00:02,000-00:00:03,000:b");
        QTest::addRow("after first") << "after" << two << 0 << true
                                     << a + "|00:00:01,500-00:00:02,000:|" + b;
        // The next row starts at 1.2 s, before the previous one ends at 1.5 s. The new row takes
        // both times unchanged, so its end lies before its start.
        QTest::addRow("after first, next starts earlier")
            << "after" << crossing << 0 << true
            << a + "|00:00:01,500-00:00:01,200:|00:00:01,200-00:00:03,000:b";
        QTest::addRow("after last") << "after" << two << 1 << true
                                    << a + "|" + b + "|00:00:03,000-00:00:03,000:";
        QTest::addRow("before second") << "before" << two << 1 << true
                                       << a + "|00:00:01,500-00:00:02,000:|" + b;
        QTest::addRow("before first") << "before" << two << 0 << true
                                      << "00:00:00,000-00:00:00,000:|" + a + "|" + b;
        // Two rows make 1 the last valid index, so row 2 is refused and does not append.
        QTest::addRow("insert past the end") << "after" << two << 2 << false << a + "|" + b;
        QTest::addRow("delete second") << "delete" << two << 1 << true << a;
        QTest::addRow("delete only row") << "delete" << SrtEntryList{entryMs(0, 1500, QStringLiteral("a"))} << 0
                                         << true << "";
        QTest::addRow("delete in empty list") << "delete" << SrtEntryList() << 0 << false << "";
        QTest::addRow("delete negative row") << "delete" << two << -1 << false << a + "|" + b;
    }
    void insertAndDelete()
    {
        QFETCH(QString, command);
        QFETCH(SrtEntryList, entries);
        QFETCH(int, row);
        QFETCH(bool, changed);
        QFETCH(QString, result);
        bool done = false;
        if (command == QLatin1String("after"))
            done = insertEntryAfter(entries, row);
        else if (command == QLatin1String("before"))
            done = insertEntryBefore(entries, row);
        else
            done = removeEntry(entries, row);
        QCOMPARE(done, changed);
        QCOMPARE(describeEntries(entries), result);
        // Fixture rows all have text, so an empty one must be the inserted row. It has to be gray
        // with no duration and no overlap mark, even where its neighbours cross.
        for (const SrtEntry &e : entries) {
            if (!e.text.isEmpty())
                continue;
            QCOMPARE(e.tagColor(), g_colorTagGray);
            QCOMPARE(e.durationSeconds, 0);
            QVERIFY(!e.overlap);
        }
    }

    void color_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("color");
        QTest::addRow("gray") << "radioButton_Gray" << g_colorTagGray;
        QTest::addRow("red") << "radioButton_Red" << g_colorTagRed;
        QTest::addRow("yellow") << "radioButton_Yellow" << g_colorTagYellow;
        QTest::addRow("green") << "radioButton_Green" << g_colorTagGreen;
        QTest::addRow("blue") << "radioButton_Blue" << g_colorTagBlue;
        // A name that matches no colour falls back to gray, so callers receive a usable tag colour
        // here too.
        QTest::addRow("unknown name") << "radioButton_Purple" << g_colorTagGray;
    }
    void color()
    {
        QFETCH(QString, name);
        QFETCH(QColor, color);
        QCOMPARE(tagColorForName(name), color);
        SrtEntryList entries = threeLines();
        QVERIFY(setEntryColor(entries, 2, tagColorForName(name)));
        QCOMPARE(entries.at(2).tagColor(), color);
        // Three entries make row 3 the first index out of range.
        QVERIFY(!setEntryColor(entries, 3, color));
    }

    // A merge needs a neighbour, so merging upwards on row 0 or downwards on the last row gives an
    // empty word, as an unknown label does. Split, insert and delete have no such limit in these
    // rows.
    void command_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("word");
        QTest::addRow("merge prev") << "label_MergePrev" << 1 << "mergeprev";
        QTest::addRow("merge prev on first row") << "label_MergePrev" << 0 << "";
        QTest::addRow("merge next") << "label_MergeNext" << 1 << "mergenext";
        QTest::addRow("merge next on last row") << "label_MergeNext" << 2 << "";
        QTest::addRow("split") << "label_SPlit" << 2 << "split";
        QTest::addRow("insert before") << "label_InsertLineBefore" << 0 << "insertlinebefore";
        QTest::addRow("insert after") << "label_InsertLineAfter" << 2 << "insertlineafter";
        QTest::addRow("delete") << "label_Delete" << 0 << "delete";
        QTest::addRow("unknown label") << "label" << 1 << "";
    }
    void command()
    {
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(QString, word);
        // The 2 is the index of the last row, not the number of rows: "merge next" is refused when
        // row equals it.
        QCOMPARE(commandForName(name, row, 2), word);
    }

    // Halves round up: 5 characters at 50 percent give 2.5 and so 3, and 10 at 25 percent also
    // give 3. A single character at 50 percent therefore goes entirely to the first part.
    void splitPosition_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("position");
        QTest::addRow("five at half rounds up") << 5 << 50 << 3;
        QTest::addRow("four at half") << 4 << 50 << 2;
        QTest::addRow("one at half") << 1 << 50 << 1;
        QTest::addRow("empty") << 0 << 50 << 0;
        QTest::addRow("all") << 7 << 100 << 7;
        QTest::addRow("none") << 7 << 0 << 0;
        QTest::addRow("ten at 25") << 10 << 25 << 3;
    }
    void splitPosition()
    {
        QFETCH(int, length);
        QFETCH(int, percent);
        QFETCH(int, position);
        QCOMPARE(splitTextPosition(length, percent), position);
    }

    // The time is the start plus a percentage of the span: 1000 + 25% of 2000 = 1500 ms. Unlike
    // text positions, fractions are cut off, so half of 1001 ms is 500. With start and end
    // reversed the span is negative: 3000 - 1000 = 2000.
    void split_data()
    {
        QTest::addColumn<int>("startMs");
        QTest::addColumn<int>("endMs");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("at");
        QTest::addRow("quarter") << 1000 << 3000 << 25 << "00:00:01,500";
        QTest::addRow("across a minute") << 59000 << 60000 << 70 << "00:00:59,700";
        QTest::addRow("all of it") << 1000 << 3000 << 100 << "00:00:03,000";
        QTest::addRow("truncated ms") << 0 << 1001 << 50 << "00:00:00,500";
        QTest::addRow("start after end") << 3000 << 1000 << 50 << "00:00:02,000";
    }
    // The first part keeps the row's colour, index and stored duration, while the second is a new
    // row with gray, 0 and 0. The "all of it" row also shows that a split exactly at the end time
    // is accepted.
    void split()
    {
        QFETCH(int, startMs);
        QFETCH(int, endMs);
        QFETCH(int, percent);
        QFETCH(QString, at);
        SrtEntryList entries{entryMs(startMs, endMs, QStringLiteral("中文字幕"), g_colorTagBlue, 4),
                             entryMs(90000, 91000, QStringLiteral("z"))};
        // A value other than the default 0, so keeping the index can be told apart from resetting
        // it.
        entries[0].index = 7;
        const SrtTime time = splitTime(entries.at(0), percent);
        QCOMPARE(timeToString(time), at);
        QVERIFY(splitEntryAt(entries, 0, time, toLocalText(QStringLiteral("中文")),
                             toLocalText(QStringLiteral("字幕"))));
        QCOMPARE(entries.size(), 3);
        QCOMPARE(timeToString(entries.at(0).end), at);
        QCOMPARE(fromLocalText(entries.at(0).text), QStringLiteral("中文"));
        QCOMPARE(entries.at(0).tagColor(), g_colorTagBlue);
        QCOMPARE(entries.at(0).index, 7);
        QCOMPARE(entries.at(0).durationSeconds, 4);
        QCOMPARE(timeToString(entries.at(1).start), at);
        // The second part must end where the original row ended, which holds for the reversed span
        // as well.
        QCOMPARE(timeToMilliseconds(entries.at(1).end), qint64(endMs));
        QCOMPARE(fromLocalText(entries.at(1).text), QStringLiteral("字幕"));
        QCOMPARE(entries.at(1).tagColor(), g_colorTagGray);
        QCOMPARE(entries.at(1).index, 0);
        QCOMPARE(entries.at(1).durationSeconds, 0);
        // The row that followed moves from index 1 to 2, so the new part was inserted directly
        // after the first and not at the end of the list.
        QCOMPARE(fromLocalText(entries.at(2).text), QStringLiteral("z"));
    }

    // The span is 1000 to 3000 ms, so 990 and 3001 fall just outside it. The other two rows use a
    // time inside the span, which leaves the row index as the only reason to refuse.
    void splitRefused_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("atMs");
        QTest::addRow("before the span") << 0 << 990;
        QTest::addRow("after the span") << 0 << 3001;
        QTest::addRow("row past the end") << 1 << 2000;
        QTest::addRow("negative row") << -1 << 2000;
    }
    void splitRefused()
    {
        QFETCH(int, row);
        QFETCH(int, atMs);
        SrtEntryList entries{entryMs(1000, 3000, QStringLiteral("ab"))};
        // Dividing by 1000.0 keeps the milliseconds; integer division would turn 3001 into 3
        // seconds, which lies on the edge of the span.
        QVERIFY(!splitEntryAt(entries, row, secondsToTime(atMs / 1000.0), "a", "b"));
        QCOMPARE(describeEntries(entries), QStringLiteral("00:00:01,000-00:00:03,000:ab"));
    }

    // With no row after it, the second part must become the new last entry. The split point is
    // 3000 + half of 1000 = 3500 ms.
    void splitLastLineAppends()
    {
        SrtEntryList entries = threeLines();
        QVERIFY(splitEntryAt(entries, 2, splitTime(entries.at(2), 50), "A", "B"));
        // Drops the first two descriptions and keeps everything from the third on, so an
        // unexpected extra row would show up in the comparison.
        QCOMPARE(describeEntries(entries).section(QLatin1Char('|'), 2),
                 QStringLiteral("00:00:03,000-00:00:03,500:A|00:00:03,500-00:00:04,000:B"));
    }
};

// QColor values need no GUI application, so a core application is enough for these slots.
QTEST_GUILESS_MAIN(TestRowCommands)
#include "test_rowcommands.moc"
