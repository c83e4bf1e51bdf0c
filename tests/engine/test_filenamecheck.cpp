/*
 * Checks two file name rules against tables of names: one for a whole file name, one for the base
 * name of a path. QtTest runs each test slot once per row added by the slot of the same name
 * ending in _data, and QFETCH hands over the row's columns.
 */
#include "filenamecheck.h"

#include <QtTest>

class TestFileNameCheck final : public QObject
{
    Q_OBJECT

private slots:
    void isValidFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addRow("empty") << QString() << false;
        QTest::addRow("chinese with spaces") << QStringLiteral("我的 字幕 文件") << true;
        QTest::addRow("plain") << QStringLiteral("a.srt") << true;
        // One row for each of nine characters, so that a failure names the character: ':' gives
        // the name a:b.srt.
        for (const char c : QByteArray("\\/:*?\"<>|"))
            QTest::addRow("contains %c", c) << QStringLiteral("a%1b.srt").arg(QLatin1Char(c)) << false;
    }
    void isValidFileName()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        // The leading :: picks the free function; without it the slot of the same name would be
        // found.
        QCOMPARE(::isValidFileName(name), valid);
    }

    // Only the name up to the first dot is checked.
    void localRoundTripOfBaseName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        QTest::addRow("chinese") << QStringLiteral("/媒体/讲座 第一课.mp4") << true;
        QTest::addRow("no GBK form") << QStringLiteral("/media/caf\u00e9\u0915.mp4") << false;  // Devanagari
        QTest::addRow("colon after the first dot") << QStringLiteral("/media/lecture.v2:final.mp4") << true;
        QTest::addRow("question mark after the first dot") << QStringLiteral("/media/a.b?c.mp4") << true;
        QTest::addRow("several dots") << QStringLiteral("/media/a.b.mp4") << true;
        // Nothing stands before the first dot here and in the next row, and an empty base name is
        // not valid.
        QTest::addRow("leading dot") << QStringLiteral("/media/.x.mp4") << false;
        QTest::addRow("only a suffix") << QStringLiteral("/media/.mp4") << false;
        QTest::addRow("colon before the first dot") << QStringLiteral("/media/a:b.v2.mp4") << false;
        QTest::addRow("no suffix") << QStringLiteral("/media/讲座") << true;
    }
    void localRoundTripOfBaseName()
    {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QCOMPARE(isLocallyValidBaseName(path), valid);
    }
};

QTEST_GUILESS_MAIN(TestFileNameCheck)
#include "test_filenamecheck.moc"
