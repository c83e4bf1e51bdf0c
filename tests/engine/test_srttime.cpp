/*
 * Checks the conversions between subtitle times as seconds, as SrtTime fields and as text, and
 * between SrtEntry and the two text forms of an entry. Rounding happens on the way from seconds to
 * fields, whereas text is split into fields as it stands, without carrying. What an entry keeps
 * depends on the form it passes through: the duration survives a round trip through SrtEntryText
 * but not through SubtitleLine, and a colour tag comes back only from SubtitleLine.
 */
#include "localcodec.h"
#include "sharedcolors.h"
#include "srtentry.h"

#include <QtTest>

class TestSrtTime final : public QObject
{
    Q_OBJECT

private slots:
    void secondsToTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addRow("half") << 1.5 << "00:00:01,500";
        QTest::addRow("truncated ms") << 0.1234 << "00:00:00,123";
        QTest::addRow("negative") << -3.0 << "00:00:00,000";
        QTest::addRow("zero") << 0.0 << "00:00:00,000";
        // Within a few milliseconds of the next second the time is raised to it, and the carry may
        // run on through minutes and hours. 12.996 becomes 13,000, while 12.994 in a later row
        // keeps its milliseconds.
        QTest::addRow("carry into second") << 12.996 << "00:00:13,000";
        QTest::addRow("carry into minute") << 59.997 << "00:01:00,000";
        QTest::addRow("carry into hour") << 3599.999 << "01:00:00,000";
        QTest::addRow("ten seconds before hour") << 3590.0 << "00:59:50,000";
        QTest::addRow("just below carry") << 12.994 << "00:00:12,994";
        // 1.001 - 1 in binary floating point is slightly below 0.001, so cutting it to whole
        // milliseconds without a small correction would print 000.
        QTest::addRow("one millisecond") << 1.001 << "00:00:01,001";
        QTest::addRow("hundredths") << 83.27 << "00:01:23,270";
        QTest::addRow("hour and a half") << 5400.5 << "01:30:00,500";
    }
    void secondsToTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // The slot hides the function of the same name, hence the leading ::.
        const SrtTime time = ::secondsToTime(seconds);
        QCOMPARE(timeToString(time), text);
        QVERIFY(time.minute < 60 && time.second < 60 && time.millisecond < 1000);
        // Raising to the next second may move the time, 12.996 by 4 ms, so up to 5 ms is allowed,
        // plus a little for floating-point error. Negative input is left out because it becomes
        // zero.
        if (seconds > 0)
            QVERIFY(qAbs(timeToSeconds(time) - seconds) <= 0.005 + 1e-9);
    }

    void stringRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("printed");
        QTest::addRow("full") << "01:02:03,456" << 1 << 2 << 3 << 456 << "01:02:03,456";
        QTest::addRow("short parts") << "1:2:3,4" << 1 << 2 << 3 << 4 << "01:02:03,004";
        QTest::addRow("no ms") << "01:02:03" << 1 << 2 << 3 << 0 << "01:02:03,000";
        // Digits after the comma are a count of milliseconds, not a decimal fraction: ",5" is 5
        // ms, not 500.
        QTest::addRow("ms as number") << "00:00:05,5" << 0 << 0 << 5 << 5 << "00:00:05,005";
        QTest::addRow("minutes not normalised") << "00:75:00,000" << 0 << 75 << 0 << 0 << "00:75:00,000";
        QTest::addRow("no digits") << "abc" << 0 << 0 << 0 << 0 << "00:00:00,000";
        QTest::addRow("empty") << "" << 0 << 0 << 0 << 0 << "00:00:00,000";
        QTest::addRow("edited cell") << "00:01:02,5" << 0 << 1 << 2 << 5 << "00:01:02,005";
        // The field keeps the full 123; only the printed text is cut to its last two digits.
        // Milliseconds are cut likewise, 1234 to 234.
        QTest::addRow("hours cut to two digits") << "123:00:00,000" << 123 << 0 << 0 << 0 << "23:00:00,000";
        QTest::addRow("largest whole parts") << "99:99:99,999" << 99 << 99 << 99 << 999 << "99:99:99,999";
        QTest::addRow("milliseconds cut to three digits") << "00:00:01,1234" << 0 << 0 << 1 << 1234 << "00:00:01,234";
        QTest::addRow("negative second") << "00:00:-5,000" << 0 << 0 << -5 << 0 << "00:00:-5,000";
    }
    void stringRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(int, s);
        QFETCH(int, ms);
        QFETCH(QString, printed);
        const SrtTime time = stringToTime(text);
        QCOMPARE(int(time.hour), h);
        QCOMPARE(int(time.minute), m);
        QCOMPARE(int(time.second), s);
        QCOMPARE(int(time.millisecond), ms);
        QCOMPARE(timeToString(time), printed);
    }

    void timeToSecondsAndMilliseconds()
    {
        const SrtTime time = stringToTime(QStringLiteral("01:00:00,500"));
        QCOMPARE(timeToSeconds(time), 3600.5);
        QCOMPARE(timeToMilliseconds(time), int64_t(3600500));
        QCOMPARE(secondsToString(61.25), QStringLiteral("00:01:01,250"));
    }

    void formatDuration_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // Parts that are zero are left out: 3601 s has no minutes and gives hour and second only.
        // Zero and negative durations give empty text.
        QTest::addRow("minute and second") << 61 << QStringLiteral("1分1秒");
        QTest::addRow("hour and second") << 3601 << QStringLiteral("1小时1秒");
        QTest::addRow("all three") << 3725 << QStringLiteral("1小时2分5秒");
        QTest::addRow("whole hour") << 3600 << QStringLiteral("1小时");
        QTest::addRow("seconds only") << 59 << QStringLiteral("59秒");
        QTest::addRow("zero") << 0 << QString();
        QTest::addRow("negative") << -5 << QString();
    }
    void formatDuration()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        // Old text in the output parameter must be replaced, also when the result is empty.
        QString out = QStringLiteral("old");
        ::formatDuration(seconds, out);
        QCOMPARE(out, text);
    }

    void entryConverters()
    {
        SrtEntry entry;
        QCOMPARE(entry.tagColor(), g_colorTagGray);
        entry.index = 7;
        entry.secondIndex = 3;
        entry.start = stringToTime(QStringLiteral("00:00:01,000"));
        entry.end = stringToTime(QStringLiteral("00:00:02,500"));
        entry.durationSeconds = 2;
        entry.text = toLocalText(QStringLiteral("中文"));
        entry.setTagColor(g_colorTagRed);

        const SrtEntryText row = stdEntryToQtEntry(entry);
        QCOMPARE(row.index, 7);
        QCOMPARE(row.secondIndex, 3);
        QCOMPARE(row.start, QStringLiteral("00:00:01,000"));
        QCOMPARE(row.end, QStringLiteral("00:00:02,500"));
        QCOMPARE(row.text, QStringLiteral("中文"));

        const SubtitleLine line = stdEntryToQtEntry2(entry);
        QCOMPARE(line.tagcolor, g_colorTagGray);  // the project line never carries the entry's tag
        QCOMPARE(line.begintime, QStringLiteral("00:00:01,000"));

        SubtitleLine red = line;
        red.tagcolor = g_colorTagRed;
        const SrtEntry back = qtEntryToStdEntry2(red);
        QCOMPARE(back.tagColor(), g_colorTagRed);
        QCOMPARE(back.text, entry.text);
        // The project line brings back neither the duration nor the index, so both are zero here.
        QCOMPARE(back.durationSeconds, 0);
        QCOMPARE(back.index, 0);
        QVERIFY(!back.overlap);

        const SrtEntry fromRow = qtEntryToStdEntry(row);
        // The red tag is lost on this way: the entry was red, the one made from its row is gray
        // again.
        QCOMPARE(fromRow.tagColor(), g_colorTagGray);
        QCOMPARE(fromRow.durationSeconds, 2);
        QCOMPARE(timeToMilliseconds(fromRow.end), int64_t(2500));
    }

    void timeStamp()
    {
        const QString stamp = currentTimeStamp();
        // Four digits for the year and two for each of the five other parts make 14.
        QCOMPARE(stamp.size(), 14);
        QVERIFY(QDateTime::fromString(stamp, QStringLiteral("yyyyMMddhhmmss")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestSrtTime)
#include "test_srttime.moc"
