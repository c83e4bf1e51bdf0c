#include "appstate.h"
#include "batchresult.h"
#include "localcodec.h"
#include "testenv.h"
#include "xmloperate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

SrtEntryList twoLines()
{
    SrtEntryList entries(2);
    entries[0].start = secondsToTime(1.0);
    entries[0].end = secondsToTime(2.5);
    entries[0].text = toLocalText(QStringLiteral("第一句"));
    entries[1].start = secondsToTime(3.0);
    entries[1].end = secondsToTime(4.25);
    entries[1].text = toLocalText(QStringLiteral("second"));
    return entries;
}

} // namespace

class TestBatchResult final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mediaSuffix_data();
    void mediaSuffix();
    void percent_data();
    void percent();
    void projectNames_data();
    void projectNames();
    void writesSrtAndProject();
    void unwritableSrtStillWritesProject();
    void unwritableProjectIsNotListed();
};

void TestBatchResult::initTestCase()
{
    initTestFolders();
}

void TestBatchResult::mediaSuffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");
    QTest::addRow("mp4") << "/v/a.mp4" << true;
    QTest::addRow("wav of a video") << "/v/a.mp4.wav" << true;
    QTest::addRow("upper case") << "/v/a.MP4" << true;
    QTest::addRow("mixed case wav") << "/v/a.Wav" << true;
    QTest::addRow("part of a suffix") << "/v/x.mp" << false;
    QTest::addRow("one letter of a suffix") << "/v/x.a" << false;
    QTest::addRow("txt") << "/v/a.txt" << false;
    QTest::addRow("dot in folder only") << "/v.d/noext" << false;
    QTest::addRow("trailing dot") << "/v/a." << false;
}

void TestBatchResult::mediaSuffix()
{
    QFETCH(QString, path);
    QFETCH(bool, taken);
    QCOMPARE(isBatchMediaSuffix(path), taken);
}

void TestBatchResult::percent_data()
{
    QTest::addColumn<qint64>("pos");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::addRow("half") << qint64(5) << qint64(10) << 50;
    QTest::addRow("truncated") << qint64(2) << qint64(3) << 66;
    QTest::addRow("large sizes") << qint64(2000000000) << qint64(2100000000) << 95;
    QTest::addRow("negative") << qint64(-5) << qint64(10) << 0;
    QTest::addRow("no total") << qint64(3) << qint64(0) << 0;
    QTest::addRow("done") << qint64(1) << qint64(1) << 100;
}

void TestBatchResult::percent()
{
    QFETCH(qint64, pos);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(batchPercent(pos, total), percent);
}

void TestBatchResult::projectNames_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("wav");
    QTest::addColumn<QString>("name");
    QTest::addRow("mp4") << "/v/talk.mp4" << "/v/talk.mp4.wav" << "talk";
    QTest::addRow("upper wav") << "/v/TALK.WAV" << "/v/TALK.WAV" << "TALK";
    QTest::addRow("two dots") << "/v/a.b.mp4" << "/v/a.b.mp4.wav" << "a";
    QTest::addRow("chinese") << "/视频/讲座.mkv" << "/视频/讲座.mkv.wav" << "讲座";
}

void TestBatchResult::projectNames()
{
    QFETCH(QString, media);
    QFETCH(QString, wav);
    QFETCH(QString, name);
    QCOMPARE(batchWavPath(media), wav);
    QCOMPARE(batchProjectName(media), name);
}

void TestBatchResult::writesSrtAndProject()
{
    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("talk.mp4"));
    const ProjectItem item = writeBatchResult(media, media + ".srt", twoLines(), 2.5);
    QCOMPARE(item.name, QStringLiteral("talk"));
    QCOMPARE(item.path, media + ".qvpro");
    QVERIFY(item.state);

    QFile srt(media + ".srt");
    QVERIFY(srt.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(srt.readAll()),
             QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,500\r\n第一句\r\n\r\n"
                            "2\r\n00:00:03,000 --> 00:00:04,250\r\nsecond\r\n\r\n"));

    _ProjectSetting project;
    QVERIFY(XmlOperate().ReadProjectSetting(item.path, project));
    QCOMPARE(project.MultimediaFile, media);
    QCOMPARE(project.WavFilePath, media + ".wav");
    QCOMPARE(project.TimeScaleValue, 2.5);
    QCOMPARE(project.ExportSrtFilePath, QString());
    QCOMPARE(project.SrtListData.size(), 2);
    QCOMPARE(project.SrtListData.at(0).text, QStringLiteral("第一句"));
    QCOMPARE(project.SrtListData.at(1).endtime, QStringLiteral("00:00:04,250"));
}

void TestBatchResult::unwritableSrtStillWritesProject()
{
    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("talk.mp4"));
    const ProjectItem item = writeBatchResult(media, dir.filePath("missing/talk.mp4.srt"), twoLines(), 1.0);
    QVERIFY(!item.state);
    QVERIFY(QFile::exists(media + ".qvpro"));
}

void TestBatchResult::unwritableProjectIsNotListed()
{
    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("gone/talk.mp4"));
    const ProjectItem item = writeBatchResult(media, dir.filePath("talk.mp4.srt"), twoLines(), 1.0);
    QVERIFY(item.state);
    QVERIFY(item.path.isEmpty());
    QVERIFY(!QFile::exists(media + ".qvpro"));
}

QTEST_GUILESS_MAIN(TestBatchResult)
#include "test_batchresult.moc"
