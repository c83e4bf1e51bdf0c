#include "addressbox.h"
#include "appstate.h"
#include "fakedialogs.h"
#include "filedownloader.h"
#include "guitestsupport.h"
#include "settings.h"
#include "standinprocess.h"
#include "subtitleprojectpage.h"
#include "testenv.h"
#include "updatecheck.h"

#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers every connection with one fixed HTTP reply, then closes.
class OneReplyServer : public QTcpServer
{
public:
    explicit OneReplyServer(QByteArray reply)
        : m_reply(std::move(reply))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // drained until it returns null.
            while (QTcpSocket *socket = nextPendingConnection()) {
                // Replies once the request head is complete, however it arrives.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The bytes so far are kept on the socket itself, so connections do not mix.
                    // Searching the joined text also finds an end mark split across two reads.
                    const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
                    socket->setProperty("head", head);
                    // A request head ends with an empty line. The "answered" flag stops later
                    // bytes on the same connection from triggering a second reply.
                    if (!head.contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write(m_reply);
                    // Closes only after the queued bytes have been written, so even the oversized
                    // reply is sent in full while the client keeps reading.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    QByteArray m_reply;
};

// Answers a request with a head, then sends body bytes for as long as the
// client keeps reading.
class EndlessServer : public QTcpServer
{
public:
    explicit EndlessServer(QByteArray head)
        : m_head(std::move(head))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Unlike OneReplyServer, this one answers on the first bytes and discards the
                    // request.
                    socket->readAll();
                    if (socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write(m_head);
                    sendMore(socket);
                });
                // Keeps the stream going: each chunk is queued only when the previous one has left
                // the buffer. The client's reading sets the pace and memory use stays small.
                connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                    if (socket->bytesToWrite() == 0)
                        sendMore(socket);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
private:
    void sendMore(QTcpSocket *socket)
    {
        // Ends the chain once the client hangs up; the disconnected signal then deletes the
        // socket.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->write(QByteArray(64 * 1024, 'v'));
    }

    QByteArray m_head;
};

// Content-Length is taken from the body, so a reply built here is always consistent; "abc" gives
// 3. The row with a wrong length therefore writes its reply by hand.
QByteArray httpReply(const QByteArray &status, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A stand-in updater: writes its arguments, one per line, to a file.
QString writeRecordingUpdater(const QTemporaryDir &dir, const QString &record)
{
    // Both offer tests use this same path, so the second call overwrites the script of the first.
    // An empty return value means the file could not be opened.
    const QString path = dir.filePath(QStringLiteral("updater.sh"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    // The script writes to a ".part" file and renames it at the end, so the record appears under
    // its final name only when complete. The quoted "$@" keeps each argument whole, and printf
    // repeats its format for each one.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + QFile::encodeName(record) + ".part\"\nmv \""
                 + QFile::encodeName(record) + ".part\" \"" + QFile::encodeName(record) + "\"\n");
    // The script must be closed before it is run: that flushes its text, and Linux refuses to
    // execute a file still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestUpdateCheck final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void versionOrder_data();
    void versionOrder();
    void fileAddress();
    void addressBoxAnswersInChinese();
    void downloadKeepsOnlyGoodReplies_data();
    void downloadKeepsOnlyGoodReplies();
    void endlessReplyIsCutOff_data();
    void endlessReplyIsCutOff();
    void updaterRefusesOtherAddresses_data();
    void updaterRefusesOtherAddresses();
    void declinedOfferStartsNothing();
    // Leaves the event loops marked as quitting: keep it last.
    void acceptedOfferStartsUpdaterAndExits();

private:
    bool startStandin();

    StandinProcess m_standin;
    // Holds the updater script and the records, and is removed with its contents when the test
    // object is destroyed.
    QTemporaryDir m_dir;
};

void TestUpdateCheck::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    setConfigValue(QStringLiteral("/BaseSet/ShowSystemTip"), QStringLiteral("0"));
    // A failure in initTestCase() makes Qt Test skip all the tests, so none of them runs without a
    // folder.
    QVERIFY(m_dir.isValid());
}

void TestUpdateCheck::parse_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");
    QTest::addRow("plain") << QByteArray("version=312\nurl=http://h/x.zip\n") << "312" << "http://h/x.zip";
    QTest::addRow("crlf") << QByteArray("version=312\r\nurl=http://h/x.zip\r\n") << "312" << "http://h/x.zip";
    // The value is only the piece between the first and second "=", so "=a.zip" is dropped from
    // the address.
    QTest::addRow("url cut at second =") << QByteArray("url=http://h/get?f=a.zip\nversion=4")
                                         << "4" << "http://h/get?f";
    // A repeated key replaces the earlier value, and a missing url is reported as an empty string.
    QTest::addRow("later line wins") << QByteArray("version=312\nversion=313\n") << "313" << "";
    QTest::addRow("spaces around the line") << QByteArray("  version=312  \n") << "312" << "";
    // Spaces are trimmed around the line but not around the key, so "version " with its space is
    // not recognised.
    QTest::addRow("space before =") << QByteArray("version =999\n") << "" << "";
    QTest::addRow("key case matters") << QByteArray("Version=999\nURL=x\n") << "" << "";
    QTest::addRow("empty body") << QByteArray() << "" << "";
    // The length is passed because the text starts with a zero byte, where a plain C string would
    // already end.
    QTest::addRow("garbage") << QByteArray("\x00\xff\xfe<html>error</html>\n===\n", 27) << "" << "";
    QTest::addRow("empty value") << QByteArray("version=\nurl=") << "" << "";
}

void TestUpdateCheck::parse()
{
    QFETCH(QByteArray, body);
    const UpdateInfo info = parseUpdateFile(body);
    QTEST(info.version, "version");
    QTEST(info.url, "url");
}

void TestUpdateCheck::versionOrder_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("newer");
    // The results fit an order by characters, not by number, against "311". "4" is newer because 4
    // sorts after 3, "1000" is not because 1 sorts before 3, and "3110" is newer because it
    // continues "311".
    QTest::addRow("312") << "312" << true;
    QTest::addRow("3110") << "3110" << true;
    QTest::addRow("311a") << "311a" << true;
    QTest::addRow("4") << "4" << true;
    QTest::addRow("same") << "311" << false;
    QTest::addRow("1000") << "1000" << false;
    QTest::addRow("3.0.0.2") << "3.0.0.2" << false;
    QTest::addRow("empty") << "" << false;
}

void TestUpdateCheck::versionOrder()
{
    QFETCH(QString, offered);
    // The rows have meaning only against this version, so a change of g_appVersion stops here and
    // calls for new rows.
    QCOMPARE(g_appVersion, QStringLiteral("311"));
    QTEST(isNewerVersion(g_appVersion, offered), "newer");
}

void TestUpdateCheck::fileAddress()
{
    // Host and port are the variable parts of the address; the download tests use the same
    // function to reach their local servers.
    QCOMPARE(updateFileUrl(QStringLiteral("127.0.0.1"), 9080).toString(),
             QStringLiteral("http://127.0.0.1:9080/Quvexa/update/version2.0.ini"));
}

// The updater's own box, shown when no browser opens: its one button reads
// as in every other dialog of the program, whatever Qt translations exist.
void TestUpdateCheck::addressBoxAnswersInChinese()
{
    AddressBox box(QUrl(QStringLiteral("http://127.0.0.1:9080/Quvexa/update/QuvexaV3.1.2.zip")));
    const QList<QAbstractButton *> buttons = box.buttons();
    // The count is checked first because at(0) needs a button to exist.
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("好的"));
    QCOMPARE(box.buttonRole(buttons.at(0)), QMessageBox::AcceptRole);
    // The qualified call reads the base class's text, even if AddressBox declares a text() of its
    // own.
    QVERIFY(box.QMessageBox::text().endsWith(QStringLiteral("http://127.0.0.1:9080/Quvexa/update/QuvexaV3.1.2.zip")));
}

void TestUpdateCheck::downloadKeepsOnlyGoodReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("kept");
    const QByteArray body("version=312\nurl=http://127.0.0.1/x.zip\n");
    QTest::addRow("200") << httpReply("200 OK", body) << body;
    // The body is the good one from the first row, so only the status can cause the rejection.
    QTest::addRow("404 with a version body") << httpReply("404 Not Found", body) << QByteArray();
    QTest::addRow("500") << httpReply("500 Internal Server Error", body) << QByteArray();
    // One byte over the cap, the smallest body that is too large.
    QTest::addRow("too large") << httpReply("200 OK", QByteArray(FileDownloader::kMaxBytes + 1, 'v'))
                               << QByteArray();
    // Announces 100 bytes but sends 11 and closes. The fragment looks like a valid version line,
    // so it must be dropped rather than kept in part.
    QTest::addRow("short body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nversion=312")
                                << QByteArray();
}

void TestUpdateCheck::downloadKeepsOnlyGoodReplies()
{
    QFETCH(QByteArray, reply);
    OneReplyServer server(reply);
    // Port 0 lets the system choose a free port, which serverPort() can report only after
    // listen().
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    FileDownloader downloader(updateFileUrl(QStringLiteral("127.0.0.1"), server.serverPort()));
    // The download needs no start call. The spy is attached before wait() runs the event loop, so
    // it cannot miss the reply.
    QSignalSpy done(&downloader, &FileDownloader::downloaded);
    QVERIFY(done.wait(15000));
    // Leaves time for a second signal to show up. Exactly one is expected for failed downloads
    // too, which report empty data.
    QTest::qWait(50);
    QCOMPARE(done.count(), 1);
    QTEST(downloader.downloadedData(), "kept");
}

void TestUpdateCheck::endlessReplyIsCutOff_data()
{
    QTest::addColumn<QByteArray>("head");
    // A client could give up on this one from the announced length alone. The next row gives no
    // length, so only counting the received bytes can stop it.
    QTest::addRow("a gigabyte announced") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n");
    QTest::addRow("no length, never ending") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
}

// A reply past the cap is cut off as it arrives, not read to its end (it
// has none).
void TestUpdateCheck::endlessReplyIsCutOff()
{
    QFETCH(QByteArray, head);
    EndlessServer server(head);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    FileDownloader downloader(updateFileUrl(QStringLiteral("127.0.0.1"), server.serverPort()));
    QSignalSpy done(&downloader, &FileDownloader::downloaded);
    QVERIFY(done.wait(30000));
    QVERIFY(downloader.downloadedData().isEmpty());
}

void TestUpdateCheck::updaterRefusesOtherAddresses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // Exit code 2 stands for a wrong number of arguments, 1 for an address that was refused.
    QTest::addRow("no address") << QStringList() << 2;
    QTest::addRow("two addresses") << QStringList{"http://127.0.0.1/a", "http://127.0.0.1/b"} << 2;
    // An empty string is still one argument, so this gives 1 and not 2.
    QTest::addRow("empty") << QStringList{""} << 1;
    QTest::addRow("local file") << QStringList{"file:///etc/passwd"} << 1;
    QTest::addRow("ftp") << QStringList{"ftp://127.0.0.1/x.zip"} << 1;
    // The scheme is acceptable here, but nothing stands between the second and third slash, so the
    // host is empty.
    QTest::addRow("no host") << QStringList{"http:///x.zip"} << 1;
    QTest::addRow("script") << QStringList{"javascript:alert(1)"} << 1;
}

// The updater hands only web addresses to the desktop.
void TestUpdateCheck::updaterRefusesOtherAddresses()
{
    QFETCH(QStringList, args);
    QProcess updater;
    updater.start(QStringLiteral(QUVEXA_BINARY_DIR "/bin/quvexa-updater"), args);
    // Also false when the program could not be started at all.
    QVERIFY(updater.waitForFinished(30000));
    // An exit code means nothing after a crash, so a crash is ruled out first.
    QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
    QTEST(updater.exitCode(), "exitCode");
}

// Can be called by each offer test, so either one also works when run alone. The update host and
// port are set only after a successful start, because the server's port is not known earlier, and
// must be in place before a page is created.
bool TestUpdateCheck::startStandin()
{
    if (m_standin.isRunning())
        return true;
    if (!m_standin.start({QStringLiteral("--update-version"), QStringLiteral("312"), QStringLiteral("--update-url"),
                          QStringLiteral("http://127.0.0.1/x.zip")}))
        return false;
    g_updateHost = m_standin.host();
    g_updatePort = m_standin.httpPort();
    return true;
}

void TestUpdateCheck::declinedOfferStartsNothing()
{
    QVERIFY2(startStandin(), qPrintable(m_standin.errorString()));
    const QString record = m_dir.filePath(QStringLiteral("declined.txt"));
    // Set before the page exists, so that any updater it starts is the recording script.
    qputenv("QUVEXA_UPDATER", QFile::encodeName(writeRecordingUpdater(m_dir, record)));

    FakeDialogs dialogs;
    dialogs.defaultReply = Reply::Cancel;
    SubtitleProjectPage page(nullptr);
    // The page looks for an update by itself once the event loop runs; the test only waits for its
    // question.
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.questionTexts().size(), 1, 15000);
    QCOMPARE(dialogs.questionsSeen(), QStringList{QStringLiteral("软件更新|软件有新版本，是否更新？")});
    const Question &question = dialogs.asked.first().question;
    QCOMPARE(question.okText, QStringLiteral("好的"));
    QCOMPARE(question.cancelText, QStringLiteral("下次吧"));
    QCOMPARE(question.size, QSize(350, 160));
    // A missing file proves something only after a wait: a script started in spite of the refusal
    // gets 300 ms to leave its record.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(record));
}

void TestUpdateCheck::acceptedOfferStartsUpdaterAndExits()
{
    QVERIFY2(startStandin(), qPrintable(m_standin.errorString()));
    const QString record = m_dir.filePath(QStringLiteral("accepted.txt"));
    qputenv("QUVEXA_UPDATER", QFile::encodeName(writeRecordingUpdater(m_dir, record)));

    // No reply is set here, so the test relies on FakeDialogs accepting by default.
    FakeDialogs dialogs;
    SubtitleProjectPage page(nullptr);
    QEventLoop loop;
    // Keeps the test from hanging if the page never quits. The code 7 differs from the expected 0,
    // so a timeout fails the comparison below.
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(7); });
    QCOMPARE(loop.exec(), 0);  // the page ended the event loop with code 0
    QCOMPARE(dialogs.questionTexts().size(), 1);
    // The updater is a separate process and may still be at work after the loop has ended.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The exact match shows that the address arrived unchanged and was the only argument.
    QCOMPARE(file.readAll(), QByteArray("http://127.0.0.1/x.zip\n"));
}

QTEST_MAIN(TestUpdateCheck)
#include "test_updatecheck.moc"
