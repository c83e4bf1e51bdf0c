#include "filesizelimit.h"
#include "standinclient.h"
#include "standinprocess.h"
#include "testbytes.h"
#include "testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPasswordDigestor>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

const QByteArray kUser = "alice";
// Requests carry StandinClient::digest() of it; the clear form of this password reaches the
// service only through --add-user.
const QByteArray kPassword = "s3cret pass";

// QUVEXA_FFMPEG names the program to use; without it ffmpeg must be on the search path.
QString ffmpeg()
{
    const QString fromEnv = qEnvironmentVariable("QUVEXA_FFMPEG");
    return fromEnv.isEmpty() ? QStringLiteral("ffmpeg") : fromEnv;
}

// Three 1 s tone bursts at 0, 1.5 and 3 s, each followed by 0.5 s of silence.
QByteArray makeBurstWav(const QString &folder)
{
    const QString out = folder + QStringLiteral("/bursts.wav");
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    // Each round adds two inputs, a tone and a silence, so the six inputs [0] to [5] are already
    // in playing order for concat. Changing the number of rounds means changing the filter text
    // and n=6 too.
    for (int i = 0; i < 3; ++i) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=f=440:d=1:sample_rate=16000");
        // The silence source never ends by itself; -t stands before -i because there it limits the
        // input.
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-t") << QStringLiteral("0.5")
             << QStringLiteral("-i") << QStringLiteral("anullsrc=r=16000:cl=mono");
    }
    // 16000 samples a second of 2 bytes in one channel make 32000 bytes a second, so the 4.5 s
    // take 144000 bytes plus the header. The byte counts in the upload tests lie well inside that.
    args << QStringLiteral("-filter_complex") << QStringLiteral("[0][1][2][3][4][5]concat=n=6:v=0:a=1")
         << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-ar") << QStringLiteral("16000")
         << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << out;
    QProcess process;
    process.start(ffmpeg(), args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the subtitle text expected from the service. The first number counts the subtitles, the
// second is the line of the script, blank lines included: the second subtitle, if it comes from
// the third line, begins "2,3". Lines end in CR LF and an empty line closes the block.
QByteArray block(int n, int m, const char *start, const char *end, const QByteArray &text)
{
    return QByteArray::number(n) + ',' + QByteArray::number(m) + "\r\n" + start + " --> " + end + "\r\n" + text
           + "\r\n\r\n";
}

} // namespace

class TestStandin final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void login_data();
    void login();
    void registration();
    void sessionCommands_data();
    void sessionCommands();
    void passwordChange();
    void alignment_data();
    void alignment();
    void recognition();
    void interruptedUploadResumes();
    void newerUploadTakesOver();
    void servesOtherConnectionsMeanwhile();
    void jobRefusals_data();
    void jobRefusals();
    void records();
    void redemption_data();
    void redemption();
    void httpFiles_data();
    void httpFiles();
    void stateSurvivesRestart();
    void unreadableDataFileIsKept();
    void earlierDataFileImportedOnce();
    void killedWhileWritingKeepsAccounts();
    void fullDiskKeepsWhatWasStored_data();
    void fullDiskKeepsWhatWasStored();

private:
    // Makes a new client for each call, so only the session token links one request to the next.
    StandinClient client() const { return StandinClient(m_standin.host(), m_standin.servicePort()); }
    // Registers an account with the given balance in seconds on the shared service and returns its
    // name, or an empty name if registration fails.
    QByteArray freshUser(qint64 seconds);

    StandinProcess m_standin;
    QTemporaryDir m_work;
    QByteArray m_wav;
    // Numbers the names made by freshUser(), because a name can be registered once only.
    int m_users = 0;
};

void TestStandin::initTestCase()
{
    initTestFolders();
    QVERIFY(m_work.isValid());
    m_wav = makeBurstWav(m_work.path());
    QVERIFY2(!m_wav.isEmpty(), "ffmpeg could not make the test audio");
    // An account is given as name:password:seconds and a code as code:seconds. The second code
    // holds characters with a meaning in a web address, and a comma, for the encoded row of
    // redemption_data().
    QVERIFY2(m_standin.start({QStringLiteral("--add-user"), QString::fromLatin1(kUser + ':' + kPassword + ":600"),
                              QStringLiteral("--add-code"), QStringLiteral("HALFHOUR:1800"),
                              QStringLiteral("--add-code"), QStringLiteral("A&B #?/%,:60")}),
             qPrintable(m_standin.errorString()));
}

void TestStandin::cleanupTestCase()
{
    m_standin.stop();
}

QByteArray TestStandin::freshUser(qint64 seconds)
{
    const QByteArray name = "user" + QByteArray::number(++m_users);
    const StandinClient::Reply reply = client().request(
        1, StandinClient::json({{"username", name}, {"password", StandinClient::digest(kPassword)},
                                {"E-mail", QByteArray("u@example.org")}}));
    if (reply.status != 0)
        return {};
    // A new account has no time, so the balance comes from a recharge, command 3, which needs a
    // session.
    if (seconds > 0) {
        const QByteArray session = client().login(name, kPassword);
        client().request(3, StandinClient::json({{"session", session}, {"money", QByteArray("x")},
                                                 {"duration", seconds}}));
    }
    return name;
}

void TestStandin::login_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("status");
    // A wrong or empty password gives 1, an unknown name 3.
    QTest::addRow("right password") << kUser << kPassword << 0;
    QTest::addRow("wrong password") << kUser << QByteArray("s3cret") << 1;
    QTest::addRow("empty password") << kUser << QByteArray() << 1;
    QTest::addRow("unknown user") << QByteArray("nobody") << kPassword << 3;
}

void TestStandin::login()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(int, status);
    const StandinClient::Reply reply = client().request(
        2, StandinClient::json({{"username", user}, {"password", StandinClient::digest(password)}}));
    QVERIFY(reply.ok);
    // The answer to a command carries its number plus 100, here 2 + 100.
    QCOMPARE(reply.command, 102u);
    QCOMPARE(reply.status, status);
    if (status == 0) {
        QVERIFY(reply.body.startsWith("{\"session\":\""));
        // The text before the token has 12 characters and the text after it 2, so 12 + 32 + 2 =
        // 46.
        QCOMPARE(reply.body.size(), 46);  // a token of 32 hex digits
    } else {
        QCOMPARE(reply.hasBody, 0u);
    }
}

void TestStandin::registration()
{
    const QByteArray body = StandinClient::json(
        {{"username", QByteArray("newcomer")}, {"password", StandinClient::digest("pw")}, {"E-mail", QByteArray("n@x")}});
    QCOMPARE(client().request(1, body).status, 0);
    QCOMPARE(client().request(1, body).status, 1);  // name taken
    const QByteArray session = client().login("newcomer", "pw");
    QVERIFY(!session.isEmpty());
    QCOMPARE(client().balance(session), 0);
    // Members are matched without regard to case; a clear password is refused.
    QCOMPARE(client().request(1, StandinClient::json({{"USERNAME", QByteArray("other")},
                                                      {"Password", StandinClient::digest("pw")}})).status, 0);
    QCOMPARE(client().request(1, StandinClient::json({{"username", QByteArray("third")},
                                                      {"password", QByteArray("pw")}})).status, 2);
    // Status 2 marks a request the service cannot use, be it the password's form or broken JSON; 1
    // stands for a name already taken.
    QCOMPARE(client().request(1, "not json").status, 2);
}

void TestStandin::sessionCommands_data()
{
    QTest::addColumn<bool>("loggedOut");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("session check") << false << 5 << 0 << QByteArray();
    // Holds only while no earlier test has used or added time for kUser; a test that does so must
    // be declared later.
    QTest::addRow("balance") << false << 10 << 0 << QByteArray("600");
    QTest::addRow("logout") << false << 8 << 0 << QByteArray();
    QTest::addRow("session check after logout") << true << 5 << 1 << QByteArray();
    QTest::addRow("balance after logout") << true << 10 << 1 << QByteArray();
    QTest::addRow("cost log after logout") << true << 9 << 1 << QByteArray();
    QTest::addRow("logout twice") << true << 8 << 1 << QByteArray();
}

void TestStandin::sessionCommands()
{
    QFETCH(bool, loggedOut);
    QFETCH(int, command);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const QByteArray session = client().login(kUser, kPassword);
    QVERIFY(!session.isEmpty());
    // One body serves every command in the table; start and end are there for the cost log.
    const QByteArray request = StandinClient::json({{"session", session}, {"start", 0}, {"end", 200}});
    // Ends the session through another client first, so the token itself must have become invalid,
    // not just a connection.
    if (loggedOut)
        QCOMPARE(client().request(8, StandinClient::json({{"session", session}})).status, 0);
    const StandinClient::Reply reply = client().request(quint32(command), request);
    QCOMPARE(reply.command, quint32(100 + command));
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.body, body);
}

void TestStandin::passwordChange()
{
    const QByteArray user = freshUser(0);
    // The request has no session: the name and the old password entitle to the change.
    auto change = [&](const QByteArray &from, const QByteArray &to) {
        return client().request(4, StandinClient::json({{"username", user}, {"password", StandinClient::digest(from)},
                                                        {"new_password", StandinClient::digest(to)}})).status;
    };
    QCOMPARE(change("wrong", "next"), 1);
    QCOMPARE(change(kPassword, "next"), 0);
    QVERIFY(client().login(user, kPassword).isEmpty());
    QVERIFY(!client().login(user, "next").isEmpty());
}

void TestStandin::alignment_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("expected");
    QTest::addRow("one line per burst")
        << QByteArray("first line\nsecond line\nthird line\n")
        << block(1, 1, "00:00:00,000", "00:00:01,000", "first line")
               + block(2, 2, "00:00:01,500", "00:00:02,500", "second line")
               + block(3, 3, "00:00:03,000", "00:00:04,000", "third line");
    // A single line runs from the start of the first burst to the end of the last, 0 to 4 s; the
    // silence after it is left out.
    QTest::addRow("one line spans every burst")
        << QByteArray("all of it") << block(1, 1, "00:00:00,000", "00:00:04,000", "all of it");
    // Six lines on three bursts put two on each, and the 1 s burst is cut in half: 0 to 0.5 and
    // 0.5 to 1 for the first.
    QTest::addRow("two lines per burst")
        << QByteArray("aa\nbb\ncc\ndd\nee\nff")
        << block(1, 1, "00:00:00,000", "00:00:00,500", "aa") + block(2, 2, "00:00:00,500", "00:00:01,000", "bb")
               + block(3, 3, "00:00:01,500", "00:00:02,000", "cc") + block(4, 4, "00:00:02,000", "00:00:02,500", "dd")
               + block(5, 5, "00:00:03,000", "00:00:03,500", "ee") + block(6, 6, "00:00:03,500", "00:00:04,000", "ff");
    // Blank lines make no subtitle but count in the second number, so "2,3" is followed by "3,4".
    // Text comes back in the bytes it was sent in.
    QTest::addRow("blank lines skipped, CR LF, GBK kept")
        << QByteArray("one\r\n\r\n") + gbk(QStringLiteral("第二行")) + "\r\nsix\r\n"
        << block(1, 1, "00:00:00,000", "00:00:01,000", "one")
               + block(2, 3, "00:00:01,500", "00:00:02,500", gbk(QStringLiteral("第二行")))
               + block(3, 4, "00:00:03,000", "00:00:04,000", "six");
}

void TestStandin::alignment()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, expected);
    const QByteArray user = freshUser(60);
    const QByteArray session = client().login(user, kPassword);
    const StandinClient::AudioOutcome job = client().audio(user, session, m_wav, script);
    QCOMPARE(job.ackStatus, 0);
    QCOMPARE(job.offset, 0);
    QCOMPARE(job.progress, (QList<QByteArray>{"3,1", "3,2", "3,3"}));
    QVERIFY(job.result.ok);
    QCOMPARE(job.result.status, 0);
    QCOMPARE(job.result.body, expected);
    QCOMPARE(client().balance(session), 60 - 5);  // 4.5 s of audio, whole seconds up
}

void TestStandin::recognition()
{
    const QByteArray session = client().login(kUser, kPassword);
    const qint64 before = client().balance(session);
    // Without a script the service makes up the text itself: a numbered label for each burst,
    // encoded in GBK.
    const StandinClient::AudioOutcome job = client().audio(kUser, session, m_wav, {});
    QCOMPARE(job.result.status, 0);
    QCOMPARE(job.result.body,
             block(1, 1, "00:00:00,000", "00:00:01,000", gbk(QStringLiteral("语音片段 1")))
                 + block(2, 2, "00:00:01,500", "00:00:02,500", gbk(QStringLiteral("语音片段 2")))
                 + block(3, 3, "00:00:03,000", "00:00:04,000", gbk(QStringLiteral("语音片段 3"))));
    QCOMPARE(client().balance(session), before - 5);
}

void TestStandin::interruptedUploadResumes()
{
    const QByteArray user = freshUser(60);
    const QByteArray session = client().login(user, kPassword);
    // The last argument breaks the upload off after 50000 bytes, about a third of the recording.
    const StandinClient::AudioOutcome first = client().audio(user, session, m_wav, "line", 50000);
    QCOMPARE(first.offset, 0);
    QCOMPARE(first.audioSent, 50000);
    QCOMPARE(client().balance(session), 60);  // nothing booked yet
    QThread::msleep(300);  // let the stand-in take in the last bytes

    const StandinClient::AudioOutcome second = client().audio(user, session, m_wav, "line");
    // How much of the 50000 bytes arrived before the break is not certain, so a range is accepted.
    // The client must then send exactly the rest.
    QVERIFY2(second.offset > 0 && second.offset <= 50000, qPrintable(QString::number(second.offset)));
    QCOMPARE(second.audioSent, m_wav.size() - second.offset);
    QCOMPARE(second.result.status, 0);
    // Audio repeated or missing at the seam would move the end of the last burst away from 4 s.
    QCOMPARE(second.result.body, block(1, 1, "00:00:00,000", "00:00:04,000", "line"));
    // The whole job is charged once, 60 - 5, though it came in two parts.
    QCOMPARE(client().balance(session), 55);

    // A finished job starts the next one from the beginning.
    QCOMPARE(client().audio(user, session, m_wav, {}).offset, 0);
}

void TestStandin::newerUploadTakesOver()
{
    const QByteArray user = freshUser(60);
    const QByteArray session = client().login(user, kPassword);
    // The upload is done by hand here, so that the connection stays open after part of the audio.
    const QByteArray request = StandinClient::audioRequest(user, session, m_wav, {});
    QTcpSocket stale;
    stale.connectToHost(m_standin.host(), m_standin.servicePort());
    QVERIFY(stale.waitForConnected(5000));
    stale.write(StandinClient::header(6, 0, 1, request.size()) + request);
    // The 24 bytes are the header of the acknowledgement; the audio is sent only after it.
    QVERIFY(stale.waitForReadyRead(5000));
    QCOMPARE(stale.read(24).size(), 24);
    stale.write(m_wav.left(30000));
    while (stale.bytesToWrite() > 0)
        QVERIFY(stale.waitForBytesWritten(5000));
    QThread::msleep(300);

    // The stale connection stays open; a new one for the same audio resumes.
    const StandinClient::AudioOutcome job = client().audio(user, session, m_wav, {});
    // An exact offset can be expected here, because all 30000 bytes had been passed on before the
    // pause.
    QCOMPARE(job.offset, 30000);
    QCOMPARE(job.result.status, 0);
    // The service drops the older connection. It may already be closed by now, and
    // waitForDisconnected() reports failure in that state, so the state is checked first.
    QVERIFY(stale.state() == QAbstractSocket::UnconnectedState || stale.waitForDisconnected(5000));
}

void TestStandin::servesOtherConnectionsMeanwhile()
{
    QTcpSocket idle;
    idle.connectToHost(m_standin.host(), m_standin.servicePort());
    QVERIFY(idle.waitForConnected(5000));
    // Sends 10 of the 24 header bytes and then falls silent. The login must be answered while the
    // service still waits for the rest, so one slow client may not hold up the others.
    idle.write(StandinClient::header(2, 0, 1, 100).left(10));
    QVERIFY(idle.waitForBytesWritten(5000));
    QVERIFY(!client().login(kUser, kPassword).isEmpty());
}

void TestStandin::jobRefusals_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<bool>("validSession");
    QTest::addColumn<int>("ackStatus");
    // The recording costs 5 s, so a balance of 3 is too low. Both balance rows get 300, a bad
    // session gets 1.
    QTest::addRow("balance too low") << qint64(3) << true << 300;
    QTest::addRow("empty balance") << qint64(0) << true << 300;
    QTest::addRow("no session") << qint64(60) << false << 1;
}

void TestStandin::jobRefusals()
{
    QFETCH(qint64, seconds);
    QFETCH(bool, validSession);
    QFETCH(int, ackStatus);
    const QByteArray user = freshUser(seconds);
    // Too short for a token, which has 32 digits, so it cannot match a real session by chance.
    const QByteArray session = validSession ? client().login(user, kPassword) : QByteArray("0123456789abcdef");
    const StandinClient::AudioOutcome job = client().audio(user, session, m_wav, {});
    QVERIFY(job.acknowledged);
    QCOMPARE(job.ackStatus, ackStatus);
    // Nothing is charged for a refused job. An invalid session cannot ask for a balance, so that
    // row skips the check.
    if (validSession)
        QCOMPARE(client().balance(session), seconds);
}

void TestStandin::records()
{
    const QByteArray user = freshUser(0);
    const QByteArray session = client().login(user, kPassword);
    QCOMPARE(client().request(3, StandinClient::json({{"session", session}, {"money", QByteArray("25")},
                                                      {"duration", 3600}})).status, 0);
    QCOMPARE(client().audio(user, session, m_wav, "a\nb").result.status, 0);
    const QByteArray window = StandinClient::json({{"session", session}, {"start", 0}, {"end", 200}});

    const QList<QByteArray> cost = client().request(9, window).body.split('\n');
    QCOMPARE(cost.size(), 3);  // two lines and the empty rest after the last "\n"
    // The first field, the time, is cut off as it differs in each run. The window counts from the
    // newest record but its lines are printed oldest first, so the recharge stands before the job.
    QCOMPARE(cost.at(0).split(',').mid(1), (QList<QByteArray>{"+", "25", "3600"}));
    QCOMPARE(cost.at(1).split(',').mid(1), (QList<QByteArray>{"-", "0", "5"}));

    const QList<QByteArray> usage = client().request(7, window).body.split('\n');
    QCOMPARE(usage.size(), 2);
    // The script "a\nb" has 3 bytes, and 5 is the charge for 4.5 s. The names and the media size
    // of 12345 are those that audio() sends along.
    QCOMPARE(usage.at(0).split(',').mid(1),
             (QList<QByteArray>{user, "align", "job.txt", "3", "job.mp4", "12345", "5"}));

    // Position 0 is the newest record.
    QCOMPARE(client().request(9, StandinClient::json({{"session", session}, {"start", 0}, {"end", 1}}))
                 .body.split(',').value(1), QByteArray("-"));
}

void TestStandin::redemption_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<qint64>("gained");
    // The rows build on each other: the first uses up the code that the second finds used, so the
    // second fails if run alone.
    QTest::addRow("valid code") << QByteArray("id=alice,HALFHOUR")
                                << QStringLiteral("兑换成功！\n您已获得30分钟使用时长") << qint64(1800);
    QTest::addRow("code used already") << QByteArray("id=alice,HALFHOUR")
                                       << QStringLiteral("兑换失败：兑换码已被使用") << qint64(0);
    QTest::addRow("unknown code") << QByteArray("id=alice,NOPE") << QStringLiteral("兑换失败：兑换码无效") << qint64(0);
    // The code is used up by now, yet the answer is about the user, so the user is looked up
    // first.
    QTest::addRow("unknown user") << QByteArray("id=nobody,HALFHOUR") << QStringLiteral("兑换失败：用户不存在")
                                  << qint64(0);
    // After decoding, the code ends in a comma of its own; only the plain comma before the code
    // separates it from the name.
    QTest::addRow("encoded code") << QByteArray("id=alice,A%26B%20%23%3F%2F%25%2C")
                                  << QStringLiteral("兑换成功！\n您已获得1分钟使用时长") << qint64(60);
}

void TestStandin::redemption()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, answer);
    QFETCH(qint64, gained);
    const QByteArray session = client().login(kUser, kPassword);
    const qint64 before = client().balance(session);
    const auto reply = StandinClient::httpGet(m_standin.host(), m_standin.httpPort(),
                                              "/codeWebService/interfaceDoCharge.vantor?" + query);
    // A refusal also comes with status 200; only the text tells them apart.
    QCOMPARE(reply.first, 200);
    QCOMPARE(QString::fromUtf8(reply.second), answer);
    QCOMPARE(client().balance(session), before + gained);
}

void TestStandin::httpFiles_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("update file") << QByteArray("GET /Quvexa/update/version2.0.ini") << 200
                                 << QByteArray("version=311\nurl=\n");
    QTest::addRow("unknown path") << QByteArray("GET /etc/passwd") << 404 << QByteArray();
    QTest::addRow("not GET") << QByteArray("POST /Quvexa/update/version2.0.ini") << 405 << QByteArray();
    QTest::addRow("redemption without id") << QByteArray("GET /codeWebService/interfaceDoCharge.vantor?x=1") << 400
                                           << QByteArray();
    QTest::addRow("request too large") << QByteArray("GET /") + QByteArray(9000, 'a') << 431 << QByteArray();
}

void TestStandin::httpFiles()
{
    QFETCH(QByteArray, request);
    QFETCH(int, code);
    QFETCH(QByteArray, body);
    const int space = request.indexOf(' ');
    QPair<int, QByteArray> reply;
    // httpGet() takes only a path and sends a GET, so other methods are written to a socket by
    // hand.
    if (request.startsWith("GET ")) {
        reply = StandinClient::httpGet(m_standin.host(), m_standin.httpPort(), request.mid(space + 1));
    } else {
        QTcpSocket socket;
        socket.connectToHost(m_standin.host(), m_standin.httpPort());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(request + " HTTP/1.0\r\n\r\n");
        // Reads until the service closes the connection, or until nothing has come for 5 s.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000)) {}
        const QByteArray data = socket.readAll();
        // The second word of the status line is the code; with no answer it becomes 0 and the
        // comparison fails.
        reply.first = data.split(' ').value(1).toInt();
    }
    QCOMPARE(reply.first, code);
    if (!body.isEmpty())
        QCOMPARE(reply.second, body);
}

void TestStandin::stateSurvivesRestart()
{
    // A service of its own: what it finds after the restart is what it did before.
    StandinProcess standin;
    QVERIFY2(standin.start({QStringLiteral("--add-user"), QString::fromLatin1(kUser + ':' + kPassword + ":600"),
                            QStringLiteral("--add-code"), QStringLiteral("ONCE:60")}),
             qPrintable(standin.errorString()));
    // The port is asked for at each call because a restart may change it.
    const auto service = [&standin] { return StandinClient(standin.host(), standin.servicePort()); };
    const auto costLog = [&service](const QByteArray &session) {
        return service().request(9, StandinClient::json({{"session", session}, {"start", 0}, {"end", 200}})).body;
    };
    QCOMPARE(service().request(1, StandinClient::json({{"username", QByteArray("carol")},
                                                       {"password", StandinClient::digest(kPassword)},
                                                       {"E-mail", QByteArray("c@example.org")}})).status, 0);
    QCOMPARE(service().request(4, StandinClient::json({{"username", QByteArray("carol")},
                                                       {"password", StandinClient::digest(kPassword)},
                                                       {"new_password", StandinClient::digest("changed")}})).status, 0);
    // Used before and after the restart, to show that a spent code stays spent.
    const QByteArray redeem = "/codeWebService/interfaceDoCharge.vantor?id=alice,ONCE";
    QCOMPARE(QString::fromUtf8(StandinClient::httpGet(standin.host(), standin.httpPort(), redeem).second),
             QStringLiteral("兑换成功！\n您已获得1分钟使用时长"));
    QByteArray session = service().login(kUser, kPassword);
    QCOMPARE(service().balance(session), qint64(660));
    const QByteArray records = costLog(session);
    QVERIFY(!records.isEmpty());

    standin.stop();
    const QString users = m_work.path() + QStringLiteral("/users.txt");
    QFile usersFile(users);
    QVERIFY(usersFile.open(QIODevice::WriteOnly));
    // The name ends at the first colon and the seconds begin after the last, so bob's password is
    // "pass:word". The line with # is a comment.
    usersFile.write("# demo accounts\nbob:pass:word:42\n");
    usersFile.close();
    // Names alice again with another password and balance; both must be ignored because the
    // account exists.
    QVERIFY2(standin.start({QStringLiteral("--add-user"), QString::fromLatin1(kUser + ":other:99"),
                            QStringLiteral("--users"), users,
                            QStringLiteral("--update-version"), QStringLiteral("312"),
                            QStringLiteral("--update-url"), QStringLiteral("http://127.0.0.1/setup.exe")}),
             qPrintable(standin.errorString()));
    QCOMPARE(service().balance(session), -1);  // sessions end with the process
    session = service().login(kUser, kPassword);  // an existing account is left as it was
    QCOMPARE(service().balance(session), qint64(660));
    QCOMPARE(costLog(session), records);
    QVERIFY(!service().login("carol", "changed").isEmpty());
    QCOMPARE(service().balance(service().login("bob", "pass:word")), qint64(42));
    QCOMPARE(QString::fromUtf8(StandinClient::httpGet(standin.host(), standin.httpPort(), redeem).second),
             QStringLiteral("兑换失败：兑换码已被使用"));
    QCOMPARE(StandinClient::httpGet(standin.host(), standin.httpPort(), "/Quvexa/update/version2.0.ini").second,
             QByteArray("version=312\nurl=http://127.0.0.1/setup.exe\n"));

    // Neither the database nor its log holds a password or its digest.
    QByteArray stored;
    // The files are read while the service runs, when recent changes may still be in SQLite's
    // write-ahead log and not in the main file. The log may be absent, the main file may not.
    for (const char *suffix : {"", "-wal"}) {
        QFile data(standin.dataDir() + QStringLiteral("/standin.sqlite") + QLatin1String(suffix));
        if (!data.exists() && *suffix)
            continue;
        QVERIFY2(data.open(QIODevice::ReadOnly), suffix);
        stored += data.readAll();
        QCOMPARE(data.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
    // Proves that the search can find stored text at all; without it the two checks below would
    // also pass on the wrong bytes.
    QVERIFY(stored.contains("bob"));
    QVERIFY(!stored.contains(kPassword));
    QVERIFY(!stored.contains(StandinClient::digest(kPassword)));
    standin.stop();
}

void TestStandin::unreadableDataFileIsKept()
{
    const QString folder = m_work.path() + QStringLiteral("/broken");
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/standin.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // JSON that breaks off in the middle. The start has to fail and leave these bytes alone, since
    // they may be the only copy of the accounts.
    file.write("{\"users\": {\"x\": ");
    file.close();
    StandinProcess broken;
    QVERIFY(!broken.start({QStringLiteral("--data"), folder, QStringLiteral("--add-user"), QStringLiteral("y:z")}));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{\"users\": {\"x\": "));
    // No empty database is left to be taken for the imported one next time.
    QVERIFY(!QFile::exists(folder + QStringLiteral("/standin.sqlite")));
}

// A data file of the earlier form is imported once: accounts with their
// password, balance and records, codes used and unused.
void TestStandin::earlierDataFileImportedOnce()
{
    const QString folder = m_work.path() + QStringLiteral("/earlier");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray salt = "0123456789abcdef0123456789abcdef";
    // The stored hash is PBKDF2 over the digest, not over the password, because the digest is what
    // clients send. The salt goes in as its 32 text characters, not decoded from hex.
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, StandinClient::digest("old pw"),
                                                               salt, 1000, 32)
                                .toHex();
    QFile file(folder + QStringLiteral("/standin.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"version\": 1, \"users\": {\"veteran\": {\"password\": {\"salt\": \"" + salt + "\", \"hash\": \"" + hash
               + "\", \"iterations\": 1000}, \"email\": \"v@x\", \"balance\": 77, \"created\": \"2025-01-01 10:00:00\","
                 " \"costlog\": [{\"time\": \"2025-01-02 10:00:00\", \"sign\": \"+\", \"amount\": \"5\", \"seconds\": 100}],"
                 " \"usage\": [{\"time\": \"2025-01-03 10:00:00\", \"user\": \"veteran\", \"kind\": \"align\", \"text\": \"a.txt\","
                 " \"textSize\": 3, \"media\": \"a.mp4\", \"mediaSize\": 9, \"seconds\": 23}]}},"
                 " \"codes\": {\"FRESH\": {\"seconds\": 60, \"usedBy\": \"\", \"usedAt\": \"\"},"
                 " \"SPENT\": {\"seconds\": 60, \"usedBy\": \"veteran\", \"usedAt\": \"2025-01-02 11:00:00\"}}}");
    file.close();

    StandinProcess earlier;
    // The first start imports the file, the second finds the database. Redeeming FRESH in between
    // raises the balance from 77 to 77 + 60 = 137 and adds a second cost line; another import
    // would undo or double this.
    for (int start = 0; start < 2; ++start) {
        QVERIFY2(earlier.start({QStringLiteral("--data"), folder}), qPrintable(earlier.errorString()));
        StandinClient veteran(earlier.host(), earlier.servicePort());
        const QByteArray session = veteran.login("veteran", "old pw");
        QVERIFY(!session.isEmpty());
        QCOMPARE(veteran.balance(session), start == 0 ? 77 : 137);
        const QByteArray window = StandinClient::json({{"session", session}, {"start", 0}, {"end", 200}});
        QCOMPARE(veteran.request(9, window).body.count('\n'), start == 0 ? 1 : 2);
        QCOMPARE(veteran.request(7, window).body,
                 QByteArray("2025-01-03 10:00:00,veteran,align,a.txt,3,a.mp4,9,23\n"));
        const auto redeem = [&](const QByteArray &code) {
            return QString::fromUtf8(StandinClient::httpGet(earlier.host(), earlier.httpPort(),
                                                            "/codeWebService/interfaceDoCharge.vantor?id=veteran," + code)
                                         .second);
        };
        QCOMPARE(redeem("SPENT"), QStringLiteral("兑换失败：兑换码已被使用"));
        if (start == 0)
            QVERIFY(redeem("FRESH").startsWith(QStringLiteral("兑换成功")));
        earlier.stop();
        QVERIFY(!file.exists());
        QVERIFY(QFile::exists(folder + QStringLiteral("/standin.json.imported")));
    }
}

// Accounts whose registration was answered survive a kill in the middle of
// more registrations.
void TestStandin::killedWhileWritingKeepsAccounts()
{
    StandinProcess victim;
    QVERIFY2(victim.start(), qPrintable(victim.errorString()));
    const QString host = victim.host();
    const quint16 port = victim.servicePort();
    // The main thread follows the progress through the counter only; the list is not locked, so it
    // may be read after join() and not before.
    std::atomic<bool> stop{false};
    std::atomic<int> answeredCount{0};
    QList<QByteArray> answered;  // the writer's until it has ended
    std::thread writer([&] {
        StandinClient client(host, port);
        for (int i = 0; i < 5000 && !stop.load(); ++i) {
            const QByteArray name = "killed" + QByteArray::number(i);
            const StandinClient::Reply reply = client.request(
                1, StandinClient::json({{"username", name}, {"password", StandinClient::digest("pw")}}));
            // The kill breaks the connection and ends the loop. A name whose answer was lost is
            // not listed, as it may or may not have been stored.
            if (!reply.ok)
                break;
            if (reply.status == 0) {
                answered << name;
                ++answeredCount;
            }
        }
    });
    // Killed while registrations go on, once a few have been answered.
    for (int wait = 0; wait < 600 && answeredCount.load() < 5; ++wait)
        QThread::msleep(100);
    // The kill comes before stop is set, so that the writer is still sending when it strikes.
    victim.kill();
    stop = true;
    writer.join();
    QVERIFY2(answered.size() >= 5, qPrintable(QString::number(answered.size())));

    QVERIFY2(victim.start(), qPrintable(victim.errorString()));
    StandinClient client(victim.host(), victim.servicePort());
    for (const QByteArray &name : qAsConst(answered)) {
        // Taken already: the account was kept.
        QCOMPARE(client.request(1, StandinClient::json({{"username", name}, {"password", StandinClient::digest("pw")}}))
                     .status,
                 1);
    }
    // Status 1 proves only that the name exists; the login shows that the password was stored with
    // it.
    QVERIFY(!client.login(answered.last(), "pw").isEmpty());
    victim.stop();
}

void TestStandin::fullDiskKeepsWhatWasStored_data()
{
    QTest::addColumn<int>("earlierRecords");  // usage records imported before
    QTest::addRow("small database") << 0;
    QTest::addRow("large database") << 20000;
}

// Under a file-size limit the stand-in answers changes it cannot store with
// an error, goes on serving, and loses nothing it had answered as stored.
void TestStandin::fullDiskKeepsWhatWasStored()
{
    QFETCH(int, earlierRecords);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    QByteArray usage;
    for (int i = 0; i < earlierRecords; ++i)
        usage += QByteArray(i ? "," : "") + "{\"time\": \"2025-01-03 10:00:00\", \"kind\": \"align\", \"text\": \"text"
                 + QByteArray::number(i) + ".txt\", \"textSize\": 3, \"media\": \"media" + QByteArray::number(i)
                 + ".mp4\", \"mediaSize\": 9, \"seconds\": 1}";
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                               StandinClient::digest(kPassword), "salt", 1000, 32)
                                .toHex();
    QVERIFY(writeFileBytes(folder + QStringLiteral("/standin.json"),
                           "{\"users\": {\"alice\": {\"password\": {\"salt\": \"salt\", \"hash\": \"" + hash
                               + "\", \"iterations\": 1000}, \"balance\": 100, \"usage\": [" + usage + "]}},"
                               " \"codes\": {\"ONCE\": {\"seconds\": 60, \"usedBy\": \"\", \"usedAt\": \"\"}}}"));
    StandinProcess standin;
    // A first run without the limit does the import, so that later failures come from changes and
    // not from it.
    QVERIFY2(standin.start({QStringLiteral("--data"), folder}), qPrintable(standin.errorString()));
    standin.stop();

    // No file of the database may grow much past the largest one now.
    qint64 largest = 0;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
        largest = qMax(largest, file.size());
    const QString log = dir.filePath(QStringLiteral("standin.log"));
    standin.setLogFile(log);
    {
        // 64 KiB of room lets some recharges through before writing fails. The limit is set around
        // the start only, so the test process itself can write freely afterwards.
        FileSizeLimit limit(rlim_t(largest + 64 * 1024));  // the child keeps it
        QVERIFY(limit.isSet());
        QVERIFY2(standin.start({QStringLiteral("--data"), folder}), qPrintable(standin.errorString()));
    }
    StandinClient client(standin.host(), standin.servicePort());
    const QByteArray session = client.login(kUser, kPassword);
    QVERIFY(!session.isEmpty());
    const QByteArray recharge = StandinClient::json({{"session", session}, {"money", QByteArray("1")}, {"duration", 10}});
    int stored = 0;
    StandinClient::Reply reply;
    // Recharges of 10 s go on until one is refused. Each must be answered, the refused one too.
    for (int i = 0; i < 20000; ++i) {
        reply = client.request(3, recharge);
        QVERIFY(reply.ok);
        if (reply.status != 0)
            break;
        ++stored;
    }
    QCOMPARE(reply.status, 2);  // the service's own error
    QVERIFY(stored > 0);  // the limit was reached by growing
    // It goes on serving: reads answer, a change still fails, the balance is what was stored.
    QCOMPARE(client.balance(session), qint64(100 + 10 * stored));
    QCOMPARE(client.request(3, recharge).status, 2);
    const auto redeem = [&] {
        return QString::fromUtf8(
            StandinClient::httpGet(standin.host(), standin.httpPort(), "/codeWebService/interfaceDoCharge.vantor?id=alice,ONCE")
                .second);
    };
    // The failed redemption must not use up the code; the last check redeems it with room to
    // write.
    QCOMPARE(redeem(), QStringLiteral("兑换失败：服务内部错误"));
    QCOMPARE(client.balance(session), qint64(100 + 10 * stored));
    standin.stop();
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    QVERIFY(logFile.readAll().contains("error: cannot store in"));

    // Starts again without the limit, so that balance and records now come from disk alone.
    QVERIFY2(standin.start({QStringLiteral("--data"), folder}), qPrintable(standin.errorString()));
    StandinClient after(standin.host(), standin.servicePort());
    const QByteArray again = after.login(kUser, kPassword);
    QCOMPARE(after.balance(again), qint64(100 + 10 * stored));
    const QByteArray window = StandinClient::json({{"session", again}, {"start", 0}, {"end", 100000}});
    // One cost line for each recharge answered as stored; a refused one that was kept after all
    // would make one too many.
    QCOMPARE(after.request(9, window).body.count('\n'), stored);
    QCOMPARE(after.request(7, window).body.count('\n'), earlierRecords);
    QVERIFY(redeem().startsWith(QStringLiteral("兑换成功")));
    standin.stop();
}

QTEST_GUILESS_MAIN(TestStandin)
#include "test_standin.moc"
