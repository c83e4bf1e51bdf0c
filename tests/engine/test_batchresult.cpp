/*
 * Writes batch results into temporary folders and reads both files back: the srt file and the
 * .qvpro project next to the media file. Two more cases make one of them unwritable and show that
 * the returned ProjectItem reports each failure on its own: state tells about the srt file, an
 * empty path about the project.
 */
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
    void writesSrtAndProject();
    void unwritableSrtStillWritesProject();
    void unwritableProjectIsNotListed();
};

void TestBatchResult::initTestCase()
{
    initTestFolders();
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
    // The file was opened without text mode, so the line ends are compared as written. Each cue is
    // followed by a blank line, the last one too; 2.5 s becomes 00:00:02,500.
    QCOMPARE(QString::fromUtf8(srt.readAll()),
             QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,500\r\n第一句\r\n\r\n"
                            "2\r\n00:00:03,000 --> 00:00:04,250\r\nsecond\r\n\r\n"));

    _ProjectSetting project;
    QVERIFY(XmlOperate().ReadProjectSetting(item.path, project));
    QCOMPARE(project.MultimediaFile, media);
    // No wav file exists in this folder: the path is worked out from the media path.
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
    // The folder "missing" is not there, so the srt file cannot be created, while the project's
    // folder exists.
    const ProjectItem item = writeBatchResult(media, dir.filePath("missing/talk.mp4.srt"), twoLines(), 1.0);
    QVERIFY(!item.state);
    QVERIFY(QFile::exists(media + ".qvpro"));
}

void TestBatchResult::unwritableProjectIsNotListed()
{
    QTemporaryDir dir;
    // Now the media folder is the one that does not exist, so it is the project that fails.
    const QString media = dir.filePath(QStringLiteral("gone/talk.mp4"));
    const ProjectItem item = writeBatchResult(media, dir.filePath("talk.mp4.srt"), twoLines(), 1.0);
    QVERIFY(item.state);
    QVERIFY(item.path.isEmpty());
    QVERIFY(!QFile::exists(media + ".qvpro"));
}

QTEST_GUILESS_MAIN(TestBatchResult)
#include "test_batchresult.moc"
