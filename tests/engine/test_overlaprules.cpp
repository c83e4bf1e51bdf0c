/*
 * These tests cover how overlapping subtitle lines are pulled apart and how all lines are shifted
 * in time. Times are written as text such as "0-1500;1000-2500", in milliseconds; linesAt turns
 * that into entries, and spansOf turns the result back into text for comparison. For overlaps,
 * checkOverlap first collects the pairs of indexes, and resolveOverlapPairs then works through
 * that list and empties it.
 */
#include "srtfixtures.h"
#include "overlapcheck.h"
#include "overlaprules.h"
#include "sharedcolors.h"
#include "srtentry.h"

#include <QtTest>

namespace {

// Every entry gets the text "line", which shift() later expects to find unchanged.
SrtEntryList linesAt(const QString &spans)
{
    return entriesFromSpans(spans, QStringLiteral("line"));
}

} // namespace

// Each test builds its own entries and the class holds no state, so the tests do not depend on
// their order.
class TestOverlapRules final : public QObject
{
    Q_OBJECT

private slots:
    // Rule 0 keeps the second line's start and cuts the first line's end, rule 1 keeps the first
    // line's end and moves the second line's start, and rule 2 lets both meet halfway.
    void resolveAll_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("pairs");

        // An end equal to the next start is no overlap; one millisecond more, as in the next row,
        // is.
        QTest::addRow("touching lines: no pair") << "1000-2000;2000-3000" << 0 << "1000-2000;2000-3000" << 0;
        QTest::addRow("start first") << "1000-2001;2000-3000" << 0 << "1000-2000;2000-3000" << 1;
        QTest::addRow("end first") << "1000-2001;2000-3000" << 1 << "1000-2001;2001-3000" << 1;
        // The overlap is 10000 - 9001 = 999 ms. The end moves back by 499 and the start forward by
        // 500, so both land on 9501 with no gap left by rounding.
        QTest::addRow("divide evenly, odd gap") << "0-10000;9001-12000" << 2 << "0-9501;9501-12000" << 1;
        QTest::addRow("divide evenly, even gap") << "0-10000;9000-12000" << 2 << "0-9500;9500-12000" << 1;
        QTest::addRow("end first past own end") << "0-10000;2000-5000" << 1 << "0-10000;10000-5000" << 1;
        QTest::addRow("unknown rule moves nothing") << "1000-2001;2000-3000" << 7 << "1000-2001;2000-3000" << 1;
        QTest::addRow("chain, start first") << "0-1500;1000-2500;2000-3000" << 0 << "0-1000;1000-2000;2000-3000" << 2;
        QTest::addRow("chain, end first") << "0-1500;1000-2500;2000-3000" << 1 << "0-1500;1500-2500;2500-3000" << 2;
        // The shared middle line is resolved twice, the second time as the first left it.
        QTest::addRow("chain, divide evenly") << "0-1500;1000-2500;2000-3000" << 2 << "0-1250;1250-2250;2250-3000" << 2;
        // The one pair is the first line with the zero-length one, which is why the end is cut to
        // 1000 and not to 1500. The first and third lines overlap too, but are not reported as a
        // pair.
        QTest::addRow("zero-length line inside") << "0-2000;1000-1000;1500-3000" << 0 << "0-1000;1000-1000;1500-3000" << 1;
        QTest::addRow("single line") << "0-2000" << 0 << "0-2000" << 0;
    }
    void resolveAll()
    {
        QFETCH(QString, lines);
        QFETCH(int, rule);
        QFETCH(QString, expected);
        QFETCH(int, pairs);

        SrtEntryList entries = linesAt(lines);
        QVector<QPair<int, int>> found;
        checkOverlap(entries, found);
        QCOMPARE(found.size(), pairs);
        // resolveOverlapPairs empties the list it is given, so a copy is kept for the tag and flag
        // checks.
        const QVector<QPair<int, int>> scanned = found;
        resolveOverlapPairs(entries, found, rule);
        QCOMPARE(spansOf(entries), expected);
        QVERIFY(found.isEmpty());
        for (int i = 0; i < entries.size(); ++i) {
            bool inPair = false;
            for (const auto &pair : scanned)
                inPair = inPair || pair.first == i || pair.second == i;
            // Every line of a pair turns grey, whatever the rule; the others keep their tag.
            QCOMPARE(entries.at(i).tagColor(), inPair ? g_colorTagGray : g_colorTagBlue);
            // A known rule clears the overlap flag of both lines. With an unknown rule, such as 7,
            // the times still overlap and the flag stays set.
            const bool known = rule >= 0 && rule <= 2;
            QCOMPARE(entries.at(i).overlap, inPair && !known);
        }
    }

    void stalePairsAreSkipped()
    {
        SrtEntryList entries = linesAt(QStringLiteral("0-1500;1000-2500"));
        // With two entries only indexes 0 and 1 exist, so the first two pairs are out of range.
        // The valid pair comes last to show that a bad one is skipped and does not end the work.
        QVector<QPair<int, int>> pairs{{1, 2}, {-1, 0}, {0, 1}};
        resolveOverlapPairs(entries, pairs, OverlapStartFirst);
        QCOMPARE(spansOf(entries), QStringLiteral("0-1000;1000-2500"));
        QVERIFY(pairs.isEmpty());
        // For a single pair the return value tells the caller that an index was out of range and
        // nothing was changed.
        QVERIFY(!resolveOverlapPair(entries, 1, 2, OverlapEndFirst));
        QVERIFY(!resolveOverlapPair(entries, -1, 0, OverlapEndFirst));
        QCOMPARE(spansOf(entries), QStringLiteral("0-1000;1000-2500"));
        // A pair of one line leaves its times as they are, for every rule.
        for (int rule : {OverlapStartFirst, OverlapEndFirst, OverlapDivideEvenly})
            QVERIFY(resolveOverlapPair(entries, 1, 1, rule));
        QCOMPARE(spansOf(entries), QStringLiteral("0-1000;1000-2500"));
    }

    void resolveKeepsTextAndOtherFields()
    {
        SrtEntryList entries = linesAt(QStringLiteral("0-1500;1000-2500"));
        entries[0].text = "\xc4\xe3\xba\xc3";
        // Index 9 does not fit the position, nor 3 seconds the 1500 ms span, so recalculating
        // either field would show up below.
        entries[1].index = 9;
        entries[1].durationSeconds = 3;
        QVERIFY(resolveOverlapPair(entries, 0, 1, OverlapDivideEvenly));
        QCOMPARE(entries.at(0).text, QByteArray("\xc4\xe3\xba\xc3"));
        QCOMPARE(entries.at(1).index, 9);
        QCOMPARE(entries.at(1).durationSeconds, 3);
        // A single pair keeps its tags; only the resolution of all pairs greys them.
        QCOMPARE(entries.at(0).tagColor(), g_colorTagBlue);
    }

    // startShift is added to every start and endShift to every end, independently; negative values
    // move a boundary earlier.
    void shift_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("startShift");
        QTest::addColumn<int>("endShift");
        QTest::addColumn<QString>("expected");

        QTest::addRow("nothing") << "300-1000;2000-3000" << 0 << 0 << "300-1000;2000-3000";
        QTest::addRow("both later") << "300-1000;2000-3000" << 250 << 1000 << "550-2000;2250-4000";
        QTest::addRow("both earlier") << "1300-2000;2000-3000" << -1000 << -500 << "300-1500;1000-2500";
        // 300 - 500 would be -200 and becomes 0. The clamp works per boundary: the second line
        // still moves the full 500, from 2000 to 1500.
        QTest::addRow("start clamped at zero") << "300-1000;2000-3000" << -500 << 0 << "0-1000;1500-3000";
        QTest::addRow("end clamped at zero") << "0-400;2000-3000" << 0 << -1000 << "0-0;2000-2000";
        QTest::addRow("end before start stays") << "1000-1200" << 1000 << -1000 << "2000-200";
        // 59500 + 600 = 60100, which is 1 minute and 100 ms, so the seconds must carry into the
        // minutes.
        QTest::addRow("across a minute") << "59500-59900" << 600 << 600 << "60100-60500";
    }
    void shift()
    {
        QFETCH(QString, lines);
        QFETCH(int, startShift);
        QFETCH(int, endShift);
        QFETCH(QString, expected);

        SrtEntryList entries = linesAt(lines);
        shiftBoundaries(entries, startShift, endShift);
        QCOMPARE(spansOf(entries), expected);
        for (const SrtEntry &entry : qAsConst(entries)) {
            QCOMPARE(entry.text, QByteArray("line"));
            QCOMPARE(entry.tagColor(), g_colorTagBlue);
        }
    }
};

QTEST_GUILESS_MAIN(TestOverlapRules)
#include "test_overlaprules.moc"
