/*
 * Checks three path functions with tables: whether a suffix marks a path as batch media, and which
 * wav path and project name come from a media path. Each _data method fills the rows that the test
 * slot of the same name fetches by column name.
 */
#include "batchpaths.h"

#include <QtTest>

class TestBatchPaths final : public QObject
{
    Q_OBJECT
private slots:
    void mediaSuffix_data();
    void mediaSuffix();
    void projectNames_data();
    void projectNames();
};

void TestBatchPaths::mediaSuffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");
    QTest::addRow("mp4") << "/v/a.mp4" << true;
    QTest::addRow("wav of a video") << "/v/a.mp4.wav" << true;
    QTest::addRow("upper case") << "/v/a.MP4" << true;
    QTest::addRow("mixed case wav") << "/v/a.Wav" << true;
    // Here "mp" begins mp4 and the "a" below occurs in wav, so a substring search over the
    // suffixes would wrongly accept both.
    QTest::addRow("part of a suffix") << "/v/x.mp" << false;
    QTest::addRow("one letter of a suffix") << "/v/x.a" << false;
    QTest::addRow("txt") << "/v/a.txt" << false;
    QTest::addRow("dot in folder only") << "/v.d/noext" << false;
    QTest::addRow("trailing dot") << "/v/a." << false;
}

void TestBatchPaths::mediaSuffix()
{
    QFETCH(QString, path);
    QFETCH(bool, taken);
    QCOMPARE(isBatchMediaSuffix(path), taken);
}

void TestBatchPaths::projectNames_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("wav");
    QTest::addColumn<QString>("name");
    QTest::addRow("mp4") << "/v/talk.mp4" << "/v/talk.mp4.wav" << "talk";
    QTest::addRow("upper wav") << "/v/TALK.WAV" << "/v/TALK.WAV" << "TALK";
    // The name ends at the first dot, not the last: a.b.mp4 gives "a", while the wav path keeps
    // the whole file name.
    QTest::addRow("two dots") << "/v/a.b.mp4" << "/v/a.b.mp4.wav" << "a";
    QTest::addRow("chinese") << "/视频/讲座.mkv" << "/视频/讲座.mkv.wav" << "讲座";
}

void TestBatchPaths::projectNames()
{
    QFETCH(QString, media);
    QFETCH(QString, wav);
    QFETCH(QString, name);
    QCOMPARE(batchWavPath(media), wav);
    QCOMPARE(batchProjectName(media), name);
}

QTEST_GUILESS_MAIN(TestBatchPaths)
#include "test_batchpaths.moc"
