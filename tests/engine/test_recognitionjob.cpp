/*
 * Drives runRecognitionJob, the login and register calls and their message helpers against a
 * ScriptedServer on the loopback address. Each server test starts a server with a canned reply,
 * stores its port in g_servicePort, runs the call, and in most cases waits for the server before
 * checking what was sent and returned. Progress comes back through a C-style callback whose owner
 * pointer leads to a Recorder, so the tests can check the order of the stages as well as the final
 * list. Media and script files live in one temporary folder shared by the whole class.
 */
#include "accountrequests.h"
#include "../svc/scriptedserver.h"

#include "appstate.h"
#include "localcodec.h"
#include "preparedwav.h"
#include "recognitionjob.h"
#include "runrecord.h"
#include "servicecontext.h"
#include "testenv.h"
#include "testmedia.h"

#include "quvexasvc.h"

#include <QtTest>

using namespace svctest;

namespace {

// Creates or truncates the file and returns the same path, so a call can be used directly as an
// argument. The QFile closes on return, which flushes the bytes before another reader opens the
// path.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Emits the lowest byte first whatever the host's byte order, as RIFF fields require: 16000 is
// 0x3E80 and becomes 80 3E 00 00.
QByteArray le32(quint32 v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
    return out;
}

// The low half of a little-endian 32-bit value comes first, so its first two bytes are the 16-bit
// encoding.
QByteArray le16(quint16 v)
{
    return le32(v).left(2);
}

// A 16 kHz mono 16-bit WAV holding dataBytes of a quiet ramp.
QByteArray wav16kMono(quint32 dataBytes)
{
    // Starts as silence; the loop sets just the low byte of each sample, so values stay between 0
    // and 126 and an odd last byte remains zero.
    QByteArray data(int(dataBytes), '\0');
    for (int i = 0; i + 1 < data.size(); i += 2)
        data[i] = char(i & 0x7f);
    // The RIFF size counts what follows it, 36 header bytes plus the data. The byte rate 32000 is
    // 16000 samples of 2 bytes, so 3,200,000 data bytes last 100 seconds.
    return "RIFF" + le32(36 + dataBytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(16000)
        + le32(32000) + le16(2) + le16(16) + "data" + le32(dataBytes) + data;
}

// Collects what one job reports. The test owns it and passes its address as the callback owner, so
// it must outlive the run.
struct Recorder
{
    QVector<SrtProgressInfo> steps;
    // Must point at the list given to the job before the run starts, because record() dereferences
    // it at stage 4.
    SrtEntryList *entries = nullptr;
    // Stays -1 if stage 4 is never reported, which tells that case apart from finishing with an
    // empty list.
    int entriesAtFinish = -1;
};

// Copies each report and, at stage 4, notes the list size at that very moment. Checking the size
// after the job returns could not show whether the list was filled before the end was announced.
int record(SrtProgressInfo *info)
{
    auto *recorder = static_cast<Recorder *>(info->owner);
    recorder->steps.append(*info);
    if (info->stage == 4)
        recorder->entriesAtFinish = recorder->entries->size();
    return 0;
}

// Two entries in SRT form with an extra number after the index. The text of the first is 中文 as GBK
// bytes, so reading it back correctly depends on the local codec and not on UTF-8.
const std::string kResult =
    "1,4\r\n00:00:01,000 --> 00:00:02,500\r\n\xD6\xD0\xCE\xC4\r\n\r\n"
    "2,5\r\n00:00:03,000 --> 00:00:04,000\r\nB\r\n\r\n";

// Acknowledges from offset 0, takes the upload, then answers with the packets.
ScriptedServer::Handler conversation(std::vector<std::string> after, std::string *request = nullptr)
{
    // Captures by copy, but request is copied as a pointer: the string behind it has to outlive
    // the server, and tests read it only after server.wait().
    return [=](Connection &c) {
        WireHeader h;
        std::string body;
        if (!c.readPacket(&h, &body))
            return;
        if (request)
            *request = body;
        // The acknowledgement goes out before any audio is read, since the client holds its upload
        // until it knows the offset.
        c.send(header(106, 0, 0, 0));
        // Whatever the client streams is read until it waits for the reply.
        char buffer[65536];
        pollfd pfd{c.fd(), POLLIN, 0};
        // The upload counts as finished once nothing arrives for 300 ms or the peer closes.
        // Draining it first keeps the replies behind the audio and stops the client from blocking
        // on a full socket buffer.
        while (poll(&pfd, 1, 300) > 0 && recv(c.fd(), buffer, sizeof buffer, 0) > 0) {
        }
        for (const std::string &bytes : after)
            c.send(bytes);
    };
}

}  // namespace

class TestRecognitionJob final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_media;

private slots:
    // Qt Test runs this once before the other slots, so the folders and the service host are in
    // place for all of them. The shared WAV holds 100 seconds of audio, and its non-ASCII name
    // exercises path and request encoding.
    void initTestCase()
    {
        initTestFolders();
        g_serviceHost = QStringLiteral("127.0.0.1");
        m_media = writeFile(m_dir.filePath(QStringLiteral("讲座.wav")), wav16kMono(3200000));
    }

    // The fields arrive as total, position, stage, with blanks allowed after a comma. Missing or
    // unreadable fields become 0, so "57,3" gives total 57, position 3 and stage 0.
    void progressText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("pos");
        QTest::addRow("upload") << QByteArray("3000, 1024,1") << 1 << 3000 << 1024;
        QTest::addRow("finished") << QByteArray("1,1,4") << 4 << 1 << 1;
        QTest::addRow("no stage") << QByteArray("57,3") << 0 << 57 << 3;
        QTest::addRow("garbage") << QByteArray("x") << 0 << 0 << 0;
    }
    void progressText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, stage);
        QFETCH(int, total);
        QFETCH(int, pos);
        const SrtProgressInfo info = parseProgressText(text.constData());
        QCOMPARE(info.stage, stage);
        QCOMPARE(info.total, total);
        QCOMPARE(info.pos, pos);
    }

    // Rows cover the order of the checks: a missing media file is named before a missing script,
    // and the plain message remains when everything opens. Other codes, such as 74, keep their own
    // text even if the media is gone.
    void failureText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("media");   // in the test folder; "" none
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("wav");
        QTest::addColumn<QString>("text");
        const QString open = serviceErrorText(kSrtJobFileOpenError);
        QCOMPARE(open, QStringLiteral("文件打开错误"));
        QTest::addRow("media missing") << 9 << "gone.mp4" << "" << "" << open + "：“gone.mp4”不存在";
        QTest::addRow("media is a folder") << 9 << "folder.mp4" << "" << "" << open + "：“folder.mp4”无法读取";
        QTest::addRow("no audio made from it") << 9 << "讲座.wav" << "" << "none.wav"
                                               << open + "：“讲座.wav”不是可用的音视频文件";
        QTest::addRow("empty audio made from it") << 9 << "讲座.wav" << "" << "empty.wav"
                                                  << open + "：“讲座.wav”不是可用的音视频文件";
        QTest::addRow("WAV not known") << 9 << "讲座.wav" << "剧本.txt" << ""
                                       << open + "：“讲座.wav”不是可用的音视频文件";
        QTest::addRow("script missing") << 9 << "讲座.wav" << "gone.txt" << "讲座.wav" << open + "：“gone.txt”不存在";
        QTest::addRow("media missing before script") << 9 << "gone.mp4" << "gone.txt" << ""
                                                     << open + "：“gone.mp4”不存在";
        QTest::addRow("everything opens") << 9 << "讲座.wav" << "剧本.txt" << "讲座.wav" << open;
        QTest::addRow("other code, media missing") << 74 << "gone.mp4" << "" << "" << serviceErrorText(74);
        QTest::addRow("no code") << -2 << "gone.mp4" << "" << "" << "数据格式错误！";
    }
    void failureText()
    {
        QFETCH(int, code);
        QFETCH(QString, media);
        QFETCH(QString, script);
        QFETCH(QString, wav);
        QFETCH(QString, text);
        // A folder with a media name exists but cannot be opened as a file, which separates
        // "cannot be read" from "does not exist".
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("folder.mp4"))));
        writeFile(m_dir.filePath(QStringLiteral("剧本.txt")), "A\nB\n");
        writeFile(m_dir.filePath(QStringLiteral("empty.wav")), QByteArray());
        // An empty name stays empty, because joining it to the folder would yield the folder's own
        // path instead of "no file given".
        const auto inDir = [this](const QString &name) { return name.isEmpty() ? name : m_dir.filePath(name); };
        QCOMPARE(jobFailureText(code, inDir(media), inDir(script), inDir(wav)), text);
    }

    // Follows a whole alignment job: request, audio, script, two progress packets with status -1,
    // and then the result with status 0.
    void alignmentFillsListAfterUpload()
    {
        std::string request;
        ScriptedServer server(conversation({packet(106, -1, "40,10"), packet(106, -1, "40,20"),
                                            packet(106, 0, kResult)}, &request));
        g_servicePort = server.port();
        const QString script = writeFile(m_dir.filePath(QStringLiteral("剧本.txt")),
                                         QStringLiteral("中文\nB\n").toUtf8());
        // Begins with three entries while the result has two, so a final size of 2 shows that the
        // list is replaced and not appended to.
        SrtEntryList entries(3);
        Recorder recorder;
        recorder.entries = &entries;
        QString wav;
        const int rc = runRecognitionJob(m_media, script, QStringLiteral("tok"), QStringLiteral("alice"),
                                         false, entries, record, &recorder, &wav);
        server.wait();
        QCOMPARE(rc, 0);
        QCOMPARE(wav, m_media);  // a 16 kHz mono WAV is sent as it is
        QCOMPARE(entries.size(), 2);
        QCOMPARE(fromLocalText(entries[0].text), QStringLiteral("中文"));
        QCOMPARE(entries[0].index, 1);
        QCOMPARE(entries[0].secondIndex, 4);
        QCOMPARE(timeToMilliseconds(entries[1].end), int64_t(4000));

        // Progress: one step per whole percent of the upload, the script, the
        // service's own steps, and the end only once the list is filled.
        QVERIFY(recorder.steps.size() <= 101 + 1 + 2 + 1);
        QCOMPARE(recorder.steps.last().stage, 4);
        QCOMPARE(recorder.entriesAtFinish, 2);
        // Collapses runs of equal stages. A stage that came back later would add another element,
        // so the comparison also proves that stages never go backwards.
        QVector<int> stages;
        for (const SrtProgressInfo &step : recorder.steps) {
            if (stages.isEmpty() || stages.last() != step.stage)
                stages.append(step.stage);
        }
        QCOMPARE(stages, (QVector<int>{1, 2, 3, 4}));

        const QString body = QString::fromStdString(request);
        // The length is split into minutes and remaining seconds: 100 s is sent as 1 and 40.
        QVERIFY(body.contains(QStringLiteral("\"seconds\":\t40")));  // 3,200,000 bytes = 100 s
        QVERIFY(body.contains(QStringLiteral("\"minutes\":\t1,")));
        QVERIFY(body.contains(QStringLiteral("\"textname\":\t\"剧本.txt.txt\"")));  // the GBK copy
        // Four bytes for 中文, then a newline, B and a newline make 7. The UTF-8 file on disk has 9,
        // so this also proves the conversion.
        QVERIFY(body.contains(QStringLiteral("\"text_size\":\t7,")));  // 中文 in GBK + \nB\n
        QVERIFY(body.contains(QStringLiteral("\"type\":\t\"讲座.wav\"")) ||
                request.find(toLocalText(QStringLiteral("讲座.wav")).toStdString()) != std::string::npos);
    }

    // A script path is passed along with the flag set to true, yet the request must carry an empty
    // textname and stage 2 must not appear.
    void recognitionSendsNoScript()
    {
        std::string request;
        ScriptedServer server(conversation({packet(106, 0, kResult)}, &request));
        g_servicePort = server.port();
        const QString script = writeFile(m_dir.filePath(QStringLiteral("s.txt")), "A\n");
        SrtEntryList entries;
        Recorder recorder;
        recorder.entries = &entries;
        QCOMPARE(runRecognitionJob(m_media, script, QStringLiteral("tok"), QStringLiteral("alice"), true,
                                   entries, record, &recorder), 0);
        server.wait();
        QCOMPARE(entries.size(), 2);
        QVERIFY(QString::fromStdString(request).contains(QStringLiteral("\"textname\":\t\"\"")));
        for (const SrtProgressInfo &step : recorder.steps)
            QVERIFY(step.stage != 2);
    }

    void failuresLeaveListAlone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addRow("balance too low") << 300 << 74 << QStringLiteral("您的账户余额不足，请及时充值");
    }
    // Service status 300 has to surface as code 74 with its own message. The list keeps its size
    // and text, and stage 4 is not reported for a failed job.
    void failuresLeaveListAlone()
    {
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(QString, text);
        ScriptedServer server([status](Connection &c) {
            if (c.readPacket())
                c.send(header(106, status, 0, 0));
        });
        g_servicePort = server.port();
        SrtEntryList entries(2);
        entries[0].text = "keep";
        Recorder recorder;
        recorder.entries = &entries;
        errnum = 20;  // a stale success code must not survive
        const int rc = runRecognitionJob(m_media, QString(), QStringLiteral("tok"), QStringLiteral("alice"),
                                         false, entries, record, &recorder);
        server.wait();
        QCOMPARE(rc, code);
        QCOMPARE(serviceErrorText(rc), text);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].text, QByteArray("keep"));
        for (const SrtProgressInfo &step : recorder.steps)
            QVERIFY(step.stage != 4);
    }

    // The service may charge once it has the request: the upload stage is
    // reported before the first block of audio is through.
    void uploadStageComesWithTheRequest()
    {
        // The server takes the request and ends without acknowledging it, so no audio can get
        // through and the single step must be stage 1 at position 0.
        ScriptedServer server([](Connection &c) { c.readPacket(); });
        g_servicePort = server.port();
        SrtEntryList entries;
        Recorder recorder;
        recorder.entries = &entries;
        const int rc = runRecognitionJob(m_media, QString(), QStringLiteral("tok"), QStringLiteral("alice"),
                                         false, entries, record, &recorder);
        server.wait();
        QVERIFY(rc != 0);
        QCOMPARE(recorder.steps.size(), 1);
        QCOMPARE(recorder.steps.first().stage, 1);
        QCOMPARE(recorder.steps.first().pos, 0);
    }

    // The WAV prepared in the work folder is listed as in use while it goes
    // out, so that clearing the cache in any instance leaves it; afterwards
    // it is a cache file again.
    void preparedWavListedWhileSent()
    {
        // The run record is shared by the process, so it is opened only if nothing has opened it
        // yet.
        if (!runRecord().isOpen())
            QVERIFY(runRecord().open(g_tempWavFolder));
        const QString media = m_dir.filePath(QStringLiteral("talk.mkv"));
        QVERIFY(makeToneBurstMedia(media, 1));
        // Made absolute because the path is compared as a string with those listed by
        // pathsOfLiveRuns.
        const QString wav = QFileInfo(preparedWavPath(g_tempWavFolder, media)).absoluteFilePath();
        ScriptedServer server([](Connection &c) { c.readPacket(); });
        g_servicePort = server.port();
        SrtEntryList entries;
        // Once listed turns true it stays true, so one callback that finds the file both present
        // and listed is enough, whatever later callbacks see.
        struct Probe
        {
            QString wav;
            bool listed;
        } probe{wav, false};
        const int rc = runRecognitionJob(
            media, QString(), QStringLiteral("tok"), QStringLiteral("alice"), false, entries,
            [](SrtProgressInfo *info) {
                auto *p = static_cast<Probe *>(info->owner);
                p->listed = p->listed
                    || (QFileInfo::exists(p->wav) && RunRecord::pathsOfLiveRuns(g_tempWavFolder).contains(p->wav));
                return 0;
            },
            &probe);
        server.wait();
        QVERIFY(rc != 0);
        QVERIFY(probe.listed);
        QVERIFY(QFileInfo::exists(wav));
        QVERIFY(!RunRecord::pathsOfLiveRuns(g_tempWavFolder).contains(wav));
    }

    void closedPortIsAFailureCode()
    {
        // The inner scope destroys the server before the job runs, leaving a port number that was
        // valid a moment ago but no longer has a listener. The null callback also checks that a
        // job runs without progress reports.
        int port = 0;
        {
            ScriptedServer server([](Connection &) {}, 0);
            port = server.port();
        }
        g_servicePort = port;
        SrtEntryList entries;
        const int rc = runRecognitionJob(m_media, QString(), QStringLiteral("tok"), QStringLiteral("alice"),
                                         false, entries, nullptr, nullptr);
        QVERIFY(rc != 0);
        QVERIFY(!serviceErrorText(rc).isEmpty());
    }

    // Three exchanges, each with its own server: a login whose message becomes the session value
    // from the JSON reply, a refused login, and a registration whose message repeats the given
    // mail address.
    void loginAndRegisterMessages()
    {
        {
            ScriptedServer server([](Connection &c) {
                if (c.readPacket())
                    c.send(packet(102, 0, "{\"session\":\"abc123\"}"));
            });
            g_servicePort = server.port();
            QString message;
            QCOMPARE(userLogin(QStringLiteral("alice"), QStringLiteral("密码"), message), 0);
            QCOMPARE(message, QStringLiteral("abc123"));
        }
        {
            ScriptedServer server([](Connection &c) {
                if (c.readPacket())
                    c.send(packet(102, 1));
            });
            g_servicePort = server.port();
            QString message;
            QCOMPARE(userLogin(QStringLiteral("alice"), QStringLiteral("x"), message), -1);
            QVERIFY(message.startsWith(QStringLiteral("登录失败：")));
            // The prefix is five characters long, so a longer message means that a reason follows
            // it.
            QVERIFY(message.size() > 5);
        }
        {
            ScriptedServer server([](Connection &c) {
                if (c.readPacket())
                    c.send(packet(101, 0));
            });
            g_servicePort = server.port();
            QString message;
            QCOMPARE(userRegister(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("b@x.org"), message), 0);
            QCOMPARE(message, QStringLiteral("注册成功！请前往邮箱b@x.org激活"));
        }
    }
};

// Runs the slots under a QCoreApplication, with no display needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRecognitionJob)
#include "test_recognitionjob.moc"
