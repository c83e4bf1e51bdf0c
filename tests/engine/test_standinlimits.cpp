// The stand-in under hostile clients: many idle connections, forged log
// lines, over-long fields; and its registration and payment pages.
#include "standinclient.h"
#include "standinprocess.h"
#include "testbytes.h"
#include "testenv.h"
#include "testskip.h"

#include "quvexasvc.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QScopeGuard>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const int kIdleConnections = 300;
const int kPerAddressCap = 64;
const int kCrowd = 200;
// The stand-in keeps an eighth of its descriptor limit open.
const int kDescriptorLimit = 256;

// Connections to serverPort from peer that wait for the server to take them:
// the kernel's table gives a socket an inode once a process has accepted it.
int notYetAccepted(quint16 serverPort, const char *peer)
{
    // The result is -1 when the table cannot be read. Callers poll for 0, so an unreadable table
    // shows up as a timeout and not as an empty queue.
    in_addr address{};
    inet_pton(AF_INET, peer, &address);
    // The table prints ports as four upper-case hex digits, so port 8080 is matched as ":1F90".
    // Matching the port on the local side picks the server's end of a connection; the client's end
    // has the same port in its remote column.
    const QByteArray local = ":" + QByteArray::number(serverPort, 16).toUpper().rightJustified(4, '0');
    const QByteArray remote = QByteArray::number(address.s_addr, 16).toUpper().rightJustified(8, '0') + ':';
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    int waiting = 0;
    table.readLine();  // the column names
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // The columns used are 1 for the local address, 2 for the remote one, 3 for the state and
        // 9 for the inode. State "01" is an established connection, so the listening socket and
        // connections already being closed are not counted. The size check keeps a short last line
        // from being indexed past its end.
        if (fields.size() > 9 && fields.at(1).endsWith(local) && fields.at(2).startsWith(remote)
            && fields.at(3) == "01" && fields.at(9) == "0")
            ++waiting;
    }
    return waiting;
}

// count connections to host:port from address, made at once with plain
// sockets. Fewer when one fails.
std::vector<int> connectFrom(const QByteArray &address, const QString &host, quint16 port, int count)
{
    // The caller owns the returned descriptors and has to close them. A short result is not
    // reported in any other way, so callers compare its size with the count they asked for.
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    inet_pton(AF_INET, host.toLatin1().constData(), &server.sin_addr);
    // The port in this address stays 0, so bind fixes the source address and leaves the kernel to
    // pick a free port for each socket. Linux accepts any 127.x.x.x address here, which lets one
    // machine appear to the server as several clients.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address.constData(), &local.sin_addr);
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        // Close-on-exec keeps a process started later from inheriting the descriptor. An inherited
        // copy would hold the connection open after the test has closed its own.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        // This connect blocks until the kernel has completed the handshake, which can happen
        // before the server process accepts the connection. Tests that need the server to have
        // taken the connections therefore wait on notYetAccepted afterwards.
        if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
            || ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0) {
            ::close(fd);
            break;
        }
        fds.push_back(fd);
    }
    return fds;
}

// The server closed it (end of stream or reset); it never writes to these.
bool isClosedByServer(int fd)
{
    char byte;
    // MSG_DONTWAIT makes this a poll: an open connection with nothing to read fails with EAGAIN
    // and counts as open. After a reset has been reported once, later reads return 0, so a closed
    // connection keeps counting as closed however often it is asked.
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Slow clients: connections from one address that each send a login
// request a byte every half second, for at most 15 s.
class Drippers
{
public:
    // The connections are made in the initializer list, before the thread starts, and the list of
    // descriptors does not change until the destructor. That is why the sending thread and
    // closedCount can both read it without a lock.
    Drippers(const QByteArray &address, const QString &host, quint16 port, int count)
        : m_fds(connectFrom(address, host, port, count)), m_wanted(count)
    {
        m_thread = std::thread([this] {
            // The header announces 200 bytes of body, but 30 rounds send at most 30 bytes in
            // total, so the request can never be complete. The server has to end these connections
            // by its own deadline or to make room.
            const QByteArray request = StandinClient::header(2, 0, 1, 200) + QByteArray(200, ' ');
            for (int round = 0; round < 30 && !m_stop.load(); ++round) {
                for (const int fd : m_fds)
                    ::send(fd, request.constData() + round, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
    }
    ~Drippers()
    {
        // The thread must be joined before the descriptors are closed, or it could send into a
        // number the system has already given to another socket. The join can take up to the half
        // second of the current sleep. Destroying a thread that is still joinable would end the
        // program.
        m_stop = true;
        m_thread.join();
        for (const int fd : m_fds)
            ::close(fd);
    }
    // A copy would own the same descriptors and close them a second time.
    Drippers(const Drippers &) = delete;
    Drippers &operator=(const Drippers &) = delete;

    bool allConnected() const { return int(m_fds.size()) == m_wanted; }
    int closedCount() const
    {
        return int(std::count_if(m_fds.begin(), m_fds.end(), isClosedByServer));
    }

private:
    std::vector<int> m_fds;
    int m_wanted;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A code of 0 means that no connection was made or that no status line could be read, so a
// comparison with an expected code fails by itself.
struct HttpReply
{
    int code = 0;
    QByteArray head;
    QByteArray body;
};

// Sends one HTTP/1.0 request and collects the answer until the server closes the connection, so
// the end of the stream marks the end of the body and no length is read from the reply. A silence
// of 5 s ends the loop too, with whatever has arrived by then.
HttpReply httpPost(const QString &host, quint16 port, const QByteArray &target, const QByteArray &form)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("POST " + target + " HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form);
    QByteArray data;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        data += socket.readAll();
    // Bytes that arrive together with the close can still be in the buffer when the loop ends on
    // the changed state, so they are fetched here.
    data += socket.readAll();
    const int split = data.indexOf("\r\n\r\n");
    HttpReply reply;
    // The status is the second word of the first line: "HTTP/1.0 200 OK" gives 200. A missing word
    // yields an empty value, which converts to 0.
    reply.code = data.left(data.indexOf("\r\n")).split(' ').value(1).toInt();
    reply.head = data.left(split);
    reply.body = split < 0 ? QByteArray() : data.mid(split + 4);
    return reply;
}

// Percent-encoding keeps the separators of the form out of the values: a password of "a&b" is sent
// as "a%26b" and cannot start a new field, and "+" is sent as "%2B", so it is not read as a blank.
// An empty value still sends its field name, as in "password=".
QByteArray form(const QString &user, const QString &password, const QString &email)
{
    return "username=" + user.toUtf8().toPercentEncoding() + "&password=" + password.toUtf8().toPercentEncoding()
           + "&email=" + email.toUtf8().toPercentEncoding();
}

} // namespace

class TestStandinLimits final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void idleConnectionsGiveWay_data();
    void idleConnectionsGiveWay();
    void crowdOfLoginsFromOneAddress();
    void logLinesCannotBeForged();
    void logLinesKeepPercentTexts_data();
    void logLinesKeepPercentTexts();
    void slowClientsStopNoOne();
    void slowFloodOverTotalCap();
    void totalCapHoldsWhileAllWork();
    void overlongFieldsRefused_data();
    void overlongFieldsRefused();
    void registrationPage();
    void registrationPageRefusals_data();
    void registrationPageRefusals();
    void registrationPagePasswords_data();
    void registrationPagePasswords();
    void paymentPage();
    void helpPages_data();
    void helpPages();
    void overlongCodeRefused();

private:
    StandinClient client() const { return StandinClient(m_standin.host(), m_standin.servicePort()); }
    // Reads the whole file again on every call, since another process is writing it. A file that
    // cannot be opened reads as empty, so a check inside QTRY_VERIFY simply tries again.
    QByteArray log(const QString &name = QStringLiteral("standin.log")) const;
    QByteArray cappedLog() const { return log(QStringLiteral("capped.log")); }
    bool startCapped(StandinProcess &capped) const;

    // Members are destroyed in reverse order, so the process object goes before the folder that
    // holds its log.
    QTemporaryDir m_work;
    StandinProcess m_standin;
};

void TestStandinLimits::initTestCase()
{
    initTestFolders();
    if (StandinProcess::program().isEmpty())
        SKIP_OR_FAIL("QUVEXA_STANDIN is not set");
    QVERIFY(m_work.isValid());
    m_standin.setLogFile(m_work.filePath(QStringLiteral("standin.log")));
    // The account alice with password pw is the one the login tests use, and GIFT is the code used
    // by the redemption row and by overlongCodeRefused. The log file is set before the start so
    // that it covers the whole run.
    QVERIFY2(m_standin.start({QStringLiteral("--add-user"), QStringLiteral("alice:pw:60"),
                              QStringLiteral("--add-code"), QStringLiteral("GIFT:60")}),
             qPrintable(m_standin.errorString()));
}

void TestStandinLimits::cleanupTestCase()
{
    m_standin.stop();
}

// A second stand-in under kDescriptorLimit, with a log of its own.
bool TestStandinLimits::startCapped(StandinProcess &capped) const
{
    // Two tests use the same file name. Removing the old file first means that a refusal found in
    // the log comes from the current process and not from the test before.
    QFile::remove(m_work.filePath(QStringLiteral("capped.log")));
    capped.setLogFile(m_work.filePath(QStringLiteral("capped.log")));
    capped.setDescriptorLimit(kDescriptorLimit);
    return capped.start({QStringLiteral("--add-user"), QStringLiteral("alice:pw:60")});
}

QByteArray TestStandinLimits::log(const QString &name) const
{
    QFile file(m_work.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestStandinLimits::idleConnectionsGiveWay_data()
{
    QTest::addColumn<bool>("service");
    QTest::addRow("service port") << true;
    QTest::addRow("web port") << false;
}

// Hundreds of connections that send a few bytes and then nothing: the
// oldest are closed to make room, and a real request is still answered.
void TestStandinLimits::idleConnectionsGiveWay()
{
    QFETCH(bool, service);
    const quint16 port = service ? m_standin.servicePort() : m_standin.httpPort();
    // The sockets are held by pointer because a QTcpSocket can be neither copied nor moved, and
    // the vector relocates its elements as it grows.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < kIdleConnections; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(m_standin.host(), port);
        QVERIFY(idle.back()->waitForConnected(5000));
        // The length is given explicitly because the last of the three bytes is a NUL, which would
        // end a plain C string. The flush hands the bytes to the kernel at once, without waiting
        // for the event loop.
        idle.back()->write("\xbb\x1b\0", 3);
        idle.back()->flush();
    }

    // The genuine request has to speak the protocol of the port under test, so the service port
    // gets a login and the web port a file request.
    if (service) {
        QVERIFY(!client().login("alice", "pw").isEmpty());
    } else {
        const auto reply = StandinClient::httpGet(m_standin.host(), port, "/Quvexa/update/version2.0.ini");
        QCOMPARE(reply.first, 200);
    }

    const auto stillOpen = [&idle] {
        int open = 0;
        for (const auto &socket : idle)
            open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return open;
    };
    // A QTcpSocket notices a close by the server only when its events are processed. The retry
    // macro runs the event loop between attempts; a plain loop over state() would keep seeing 300
    // open sockets.
    QTRY_VERIFY_WITH_TIMEOUT(stillOpen() <= kPerAddressCap, 20000);
    // The first and the last socket together show the order: the oldest connection has been given
    // up and the newest one is still open.
    QCOMPARE(idle.front()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(idle.back()->state(), QAbstractSocket::ConnectedState);
}

// Many more logins at once than the per-address cap: none is reset, every
// one is answered (each with its own session), while every password hash
// runs beside the others.
void TestStandinLimits::crowdOfLoginsFromOneAddress()
{
    // The threads use the raw pointer into this array, so it has to outlive them; it does, because
    // they are joined in this function.
    const QByteArray host = m_standin.host().toLatin1();
    const int port = m_standin.servicePort();
    // The variable is set before the first thread starts and removed after the last one has been
    // joined, because changing the environment while other threads read it is a data race.
    // Removing it also keeps the longer limit away from later tests.
    qputenv("QUVEXA_SVC_REPLY_LIMIT_MS", "30000");
    std::atomic<bool> go{false};
    // The vectors get their full size in advance and each thread writes only to its own index, so
    // no lock is needed and no element moves while the threads run.
    std::vector<int> codes(kCrowd, 0);
    std::vector<QByteArray> sessions(kCrowd);
    std::vector<qint64> elapsedMs(kCrowd, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kCrowd; ++i) {
        threads.emplace_back([&, i] {
            // The threads spin here until all 200 exist. Without this gate the first logins could
            // be finished before the last thread was created, and the crowd would never form.
            while (!go.load())
                std::this_thread::yield();
            QElapsedTimer timer;
            timer.start();
            ServiceContext *context = subtitle_start(host.constData(), port);
            char *session = nullptr;
            subtitle_login(context, "alice", "pw", &session);
            // The code is read straight after the login and before subtitle_end, so that no other
            // call of this thread stands between the login and its result.
            codes[i] = errnum;
            // The session text is copied before it is freed. After a failed login the pointer is
            // still null, which gives an empty entry here, and freeing null does nothing.
            sessions[i] = session ? QByteArray(session) : QByteArray();
            std::free(session);
            subtitle_end(context);
            elapsedMs[i] = timer.elapsed();
        });
    }
    go = true;
    for (std::thread &thread : threads)
        thread.join();
    qunsetenv("QUVEXA_SVC_REPLY_LIMIT_MS");

    int succeeded = 0;
    QSet<QByteArray> distinct;
    for (int i = 0; i < kCrowd; ++i) {
        succeeded += codes[i] == 20 && !sessions[i].isEmpty() ? 1 : 0;
        // Equal sessions collapse into one entry, so the set reaches 200 only when no two logins
        // were given the same session.
        distinct.insert(sessions[i]);
    }
    qInfo("%d logins at once: slowest %lld ms", kCrowd, *std::max_element(elapsedMs.begin(), elapsedMs.end()));
    QMap<int, int> byCode;
    for (int code : codes)
        ++byCode[code];
    // The failure text counts the logins by code: "codes 5x1 20x199" would mean one login that
    // ended with 5 and 199 that ended with 20, the code counted as success.
    QVERIFY2(succeeded == kCrowd, qPrintable(QStringLiteral("codes %1").arg(
        [&] { QStringList parts; for (auto it = byCode.cbegin(); it != byCode.cend(); ++it)
                  parts << QStringLiteral("%1x%2").arg(it.key()).arg(it.value()); return parts.join(' '); }())));
    QCOMPARE(distinct.size(), kCrowd);
    // The log reaches back to initTestCase, so this check also covers the connections of
    // idleConnectionsGiveWay: they may be closed, but not refused with this text.
    QVERIFY(!log().contains("refused: too many connections"));
}

void TestStandinLimits::logLinesCannotBeForged()
{
    // The name carries a line break followed by a complete imitation of a successful login by
    // alice, then a carriage return and the terminal sequence that clears the screen. Written out
    // raw, it would add a false line and could hide others from someone reading the log in a
    // terminal.
    const QByteArray forged = "mallory\n2026-01-01 00:00:00.000 127.0.0.1 login user=alice status=0\r\x1b[2J";
    const auto reply = client().request(
        2, StandinClient::json({{"username", forged}, {"password", StandinClient::digest("x")}}));
    QVERIFY(reply.ok);
    QCOMPARE(reply.status, 3);
    // The line break must appear as the four visible characters \x0a. The log is written by
    // another process, so the text is waited for; the loop below can then rely on the line being
    // there.
    QTRY_VERIFY(log().contains("mallory\\x0a2026-01-01"));
    const QList<QByteArray> lines = log().split('\n');
    for (const QByteArray &line : lines) {
        QVERIFY2(!line.startsWith("2026-01-01 00:00:00.000"), line.constData());
        QVERIFY(!line.contains('\r'));
        QVERIFY(!line.contains('\x1b'));
    }
}

void TestStandinLimits::logLinesKeepPercentTexts_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("logged");
    // QString::arg shows what could go wrong. If the name were put into "user=%1 status=%2" first
    // and the status 3 in a second call, "victim%2" would come out as "victim3". The expected text
    // keeps the marker and has the real status after it.
    QTest::addRow("login") << QByteArray("login") << QByteArray("victim%2")
                           << QByteArray("login user=victim%2 status=3");
    QTest::addRow("login, every marker") << QByteArray("login") << QByteArray("%1%2%3%99%L1")
                                         << QByteArray("login user=%1%2%3%99%L1 status=3");
    QTest::addRow("register") << QByteArray("register") << QByteArray("new%1%2")
                              << QByteArray("register user=new%1%2 status=2");
    QTest::addRow("web path") << QByteArray("path") << QByteArray("/x%1%2%3")
                              << QByteArray("http GET /x%1%2%3 404");
    QTest::addRow("redemption") << QByteArray("redeem") << QByteArray("who%2")
                                << QByteArray("user=who%2 result=1 200");
}

// A "%N" in a name or path is logged as it came, never filled in.
void TestStandinLimits::logLinesKeepPercentTexts()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, logged);
    const QByteArray digest = StandinClient::digest("x");
    if (kind == "login") {
        QCOMPARE(client().request(2, StandinClient::json({{"username", text}, {"password", digest}})).status, 3);
    } else if (kind == "register") {
        // The password is a bare "x" and not a digest as in the login branch. The expected status
        // 2 is the one an over-long name gets in overlongFieldsRefused.
        QCOMPARE(client().request(1, StandinClient::json({{"username", text}, {"password", QByteArray("x")}})).status,
                 2);
    } else if (kind == "path") {
        QCOMPARE(StandinClient::httpGet(m_standin.host(), m_standin.httpPort(), text).first, 404);
    } else {
        // The name is encoded for the URL, so "who%2" travels as "who%252" and is logged in its
        // decoded form. The path branch sends its text unencoded, because there the log must show
        // the path just as it came. This name has no account, and overlongCodeRefused later
        // expects GIFT to work for alice.
        const QByteArray target = "/codeWebService/interfaceDoCharge.vantor?id=" + text.toPercentEncoding() + ",GIFT";
        QCOMPARE(StandinClient::httpGet(m_standin.host(), m_standin.httpPort(), target).first, 200);
    }
    QTRY_VERIFY2(log().contains(logged), logged.constData());
}

// 65 connections from one address that each drip a byte every half second:
// logins from another address and from that one are answered meanwhile, and
// the drippers are closed once their request deadline has passed.
void TestStandinLimits::slowClientsStopNoOne()
{
    // One more than the per-address cap, so the slow connections alone are enough to use up
    // everything their address may hold.
    const int drippers = kPerAddressCap + 1;
    const QByteArray slowAddress = "127.0.0.2";
    Drippers slow(slowAddress, m_standin.host(), m_standin.servicePort(), drippers);
    QVERIFY(slow.allConnected());
    // Every dripper taken in by the stand-in, admitted or waiting.
    QTRY_COMPARE_WITH_TIMEOUT(notYetAccepted(m_standin.servicePort(), slowAddress.constData()), 0, 30000);

    QElapsedTimer timer;
    timer.start();
    StandinClient other = client();
    QVERIFY(!other.login("alice", "pw").isEmpty());
    // restart returns the time so far and sets the timer back to zero, so the second login is
    // measured on its own.
    const qint64 otherMs = timer.restart();
    StandinClient same = client();
    // The second login comes from the address of the drippers and so competes with them for the
    // same 64 places, while the first one has an address that holds none.
    same.setLocalAddress(QString::fromLatin1(slowAddress));
    QVERIFY(!same.login("alice", "pw").isEmpty());
    const qint64 sameMs = timer.elapsed();
    qInfo("while %d connections drip: login from another address %lld ms, from theirs %lld ms", drippers, otherMs,
          sameMs);
    // Five seconds is well under the 15 s for which the drippers send, so a login within this
    // limit was answered while they were still active and not after they had gone.
    QVERIFY2(otherMs < 5000, qPrintable(QString::number(otherMs)));
    QVERIFY2(sameMs < 5000, qPrintable(QString::number(sameMs)));

    // Past the request deadline every dripper has been closed.
    QTRY_COMPARE_WITH_TIMEOUT(slow.closedCount(), drippers, 15000);
}

// A stand-in under a descriptor limit holds an eighth of it open. A flood
// of slow clients from one address, more than it keeps open and waiting,
// fills it: the flood beyond its share of the queue is refused, and a login
// from another address still gets in as the slow ones go idle.
void TestStandinLimits::slowFloodOverTotalCap()
{
    StandinProcess capped;
    QVERIFY2(startCapped(capped), qPrintable(capped.errorString()));
    // An eighth of 256 is 32, so the flood below has 96 connections. With 32 open and at most 32
    // waiting for one address, about 32 are left without a place, and these are the ones that must
    // be refused.
    const int total = kDescriptorLimit / 8;
    const QByteArray slowAddress = "127.0.0.3";
    Drippers flood(slowAddress, capped.host(), capped.servicePort(), 3 * total);
    QVERIFY(flood.allConnected());
    QTRY_COMPARE_WITH_TIMEOUT(notYetAccepted(capped.servicePort(), slowAddress.constData()), 0, 30000);

    QElapsedTimer timer;
    timer.start();
    QVERIFY(!StandinClient(capped.host(), capped.servicePort()).login("alice", "pw").isEmpty());
    const qint64 loginMs = timer.elapsed();
    qInfo("while %d slow connections flood a cap of %d: login %lld ms", 3 * total, total, loginMs);
    QVERIFY2(loginMs < 5000, qPrintable(QString::number(loginMs)));
    QTRY_VERIFY(cappedLog().contains(slowAddress + " refused: too many connections waiting from this address"));
    QVERIFY(!cappedLog().contains("127.0.0.1 refused"));
}

// Uploads under way fill a capped stand-in (they are never closed to make
// room): a login waits unanswered, the queue holds twice the cap and refuses
// the next newcomer, and the login is answered once an upload ends.
void TestStandinLimits::totalCapHoldsWhileAllWork()
{
    StandinProcess capped;
    QVERIFY2(startCapped(capped), qPrintable(capped.errorString()));
    const int total = kDescriptorLimit / 8;
    const QString host = capped.host();
    const quint16 port = capped.servicePort();
    const QByteArray session = StandinClient(host, port).login("alice", "pw");
    QVERIFY(!session.isEmpty());

    std::vector<std::unique_ptr<QTcpSocket>> uploads;
    for (int i = 0; i < total; ++i) {
        // The number at the end makes the uploads differ: the first is 1000 times "a" followed by
        // "0". The sockets stay in the vector, so the connections remain open for the rest of the
        // test.
        const QByteArray wav = QByteArray(1000, 'a') + QByteArray::number(i);
        const QByteArray body = StandinClient::audioRequest("alice", session, wav, QByteArray());
        uploads.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket &upload = *uploads.back();
        upload.connectToHost(host, port);
        QVERIFY(upload.waitForConnected(5000));
        upload.write(StandinClient::header(6, 0, 1, body.size()) + body);
        // Each upload is acknowledged before the next one starts, so after the loop all 32 places
        // are known to be in use. The reply header is 24 bytes long and has its status as a
        // little-endian 32-bit number at offset 12, where 0 means success.
        while (upload.bytesAvailable() < 24)
            QVERIFY2(upload.waitForReadyRead(10000), qPrintable(QStringLiteral("upload %1 not acknowledged").arg(i)));
        QCOMPARE(qFromLittleEndian<qint32>(upload.read(24).constData() + 12), 0);
    }

    const QByteArray loginBody =
        StandinClient::json({{"username", QByteArray("alice")}, {"password", StandinClient::digest("pw")}});
    // A plain socket is used in place of StandinClient because the test has to observe the
    // silence: the request is sent in full, and then no reply may come for a second. The state is
    // checked too, since waitForReadyRead also returns false when the server has closed the
    // connection.
    QTcpSocket login;
    QVERIFY(login.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    login.connectToHost(host, port);
    QVERIFY(login.waitForConnected(5000));
    login.write(StandinClient::header(2, 0, 1, loginBody.size()) + loginBody);
    QVERIFY(login.waitForBytesWritten(5000));
    QVERIFY(!login.waitForReadyRead(1000));
    QCOMPARE(login.state(), QAbstractSocket::ConnectedState);

    // With the login, twice the cap waits; one address holds at most the cap.
    const std::vector<int> first = connectFrom("127.0.0.3", host, port, total);
    // The login already waits, so 1 + 32 + 31 makes 64, twice the cap of 32. Two addresses are
    // needed because a single one may not have more than 32 waiting.
    const std::vector<int> second = connectFrom("127.0.0.4", host, port, total - 1);
    // The check macros leave the function as soon as they fail, so the descriptors are closed by a
    // guard, set up before the first check that could return.
    const auto closeAll = qScopeGuard([&] {
        for (const std::vector<int> *fds : {&first, &second})
            for (const int fd : *fds)
                ::close(fd);
    });
    QCOMPARE(int(first.size() + second.size()), 2 * total - 1);
    // The queue must be full before the next client arrives. Otherwise the newcomer could still
    // find a place, and nothing would be refused.
    QTRY_COMPARE_WITH_TIMEOUT(notYetAccepted(port, "127.0.0.3") + notYetAccepted(port, "127.0.0.4"), 0, 30000);
    const std::vector<int> oneMore = connectFrom("127.0.0.5", host, port, 1);
    // This check has to stay ahead of the guard below, which calls front() and needs a vector that
    // is not empty.
    QCOMPARE(int(oneMore.size()), 1);
    const auto closeOneMore = qScopeGuard([&] { ::close(oneMore.front()); });
    QTRY_VERIFY_WITH_TIMEOUT(isClosedByServer(oneMore.front()), 10000);
    QTRY_VERIFY(cappedLog().contains("127.0.0.5 refused: too many connections waiting"));
    // The newcomer is the one to go: connections that were already waiting, the login among them,
    // keep their places.
    QVERIFY(std::none_of(first.begin(), first.end(), isClosedByServer));
    QCOMPARE(login.state(), QAbstractSocket::ConnectedState);

    // abort drops the connection at once, which frees a single place. The login has waited
    // longest, so it is the one expected to get it.
    uploads.front()->abort();
    while (login.bytesAvailable() < 24)
        QVERIFY2(login.waitForReadyRead(10000), "the waiting login was not answered after an upload ended");
    QCOMPARE(qFromLittleEndian<qint32>(login.read(24).constData() + 12), 0);
}

void TestStandinLimits::overlongFieldsRefused_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("registerStatus");
    QTest::addColumn<int>("loginStatus");
    // 64 bytes is the longest name accepted on the service port, and 65 is refused. The first row
    // really creates its account, which is why the login after it succeeds with 0; the others get
    // 2 for the registration and 3 for the login.
    QTest::addRow("longest name") << QByteArray(64, 'n') << 0 << 0;
    QTest::addRow("name one too long") << QByteArray(65, 'm') << 2 << 3;
    QTest::addRow("huge name") << QByteArray(60000, 'h') << 2 << 3;
    // The length 4 is given so that the NUL and the "l" after it belong to the name. Without it
    // the array would end at "nu", which is an ordinary name.
    QTest::addRow("NUL in the name") << QByteArray("nu\0l", 4) << 2 << 3;
}

void TestStandinLimits::overlongFieldsRefused()
{
    QFETCH(QByteArray, name);
    QFETCH(int, registerStatus);
    QFETCH(int, loginStatus);
    const QByteArray digest = StandinClient::digest("pw");
    QCOMPARE(client().request(1, StandinClient::json({{"username", name}, {"password", digest}})).status,
             registerStatus);
    QCOMPARE(client().request(2, StandinClient::json({{"username", name}, {"password", digest}})).status,
             loginStatus);
}

void TestStandinLimits::registrationPage()
{
    const auto page = StandinClient::httpGet(m_standin.host(), m_standin.httpPort(), "/toRegister");
    QCOMPARE(page.first, 200);
    const QString html = QString::fromUtf8(page.second);
    QVERIFY(html.contains(QStringLiteral("注册")));
    for (const char *field : {"name=\"username\"", "name=\"password\"", "name=\"email\"", "method=\"post\"",
                              "maxlength=\"40\"", "pattern=\"[A-Za-z0-9@_]+\""})
        QVERIFY2(html.contains(QLatin1String(field)), field);

    const QString name = QStringLiteral("web_user@1");
    // The password has Chinese characters, blanks and an "&", so it survives only if the form is
    // decoded correctly and then converted from UTF-8 to GBK.
    const QString password = QStringLiteral("密码 & more");
    HttpReply reply = httpPost(m_standin.host(), m_standin.httpPort(), "/toRegister",
                               form(name, password, QStringLiteral("web@example.org")));
    QCOMPARE(reply.code, 200);
    QVERIFY(reply.head.contains("text/html; charset=utf-8"));
    QString text = QString::fromUtf8(reply.body);
    QVERIFY2(text.contains(QStringLiteral("注册成功")), qPrintable(text));
    QVERIFY(text.contains(name));

    // The program logs in with the GBK bytes of what the user typed.
    const QByteArray session = client().login(gbk(name), gbk(password));
    QVERIFY(!session.isEmpty());
    QCOMPARE(client().balance(session), 0);

    // A name already taken is answered with 200 as well, so the text on the page tells the two
    // cases apart. The failed login with "x" shows that the second attempt did not replace the
    // first password.
    reply = httpPost(m_standin.host(), m_standin.httpPort(), "/toRegister", form(name, QStringLiteral("x"), {}));
    QCOMPARE(reply.code, 200);
    QVERIFY(QString::fromUtf8(reply.body).contains(QStringLiteral("已被注册")));
    QVERIFY(client().login(gbk(name), "x").isEmpty());
}

void TestStandinLimits::registrationPageRefusals_data()
{
    // Names on the page are held to 40 characters, which is stricter than the 64 bytes of the
    // service port. The names of 41 and of 65 characters therefore get the same message.
    const QString nameRule = QStringLiteral("用户名只能由英文字母、数字、“@”和“_”组成，最多40个字符");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    QTest::addRow("no password") << form(QStringLiteral("nopw"), {}, {}) << 400
                                 << QStringLiteral("请填写用户名和密码");
    QTest::addRow("name of 41 characters") << form(QString(41, QLatin1Char('a')), QStringLiteral("pw"), {}) << 400
                                           << nameRule;
    QTest::addRow("name of 65 bytes") << form(QString(65, QLatin1Char('a')), QStringLiteral("pw"), {}) << 400
                                      << nameRule;
    QTest::addRow("Chinese name") << form(QStringLiteral("中文"), QStringLiteral("pw"), {}) << 400 << nameRule;
    QTest::addRow("name of 33 Chinese characters (66 bytes)")
        << form(QString(33, QChar(0x4e2d)), QStringLiteral("pw"), {}) << 400 << nameRule;
    QTest::addRow("blank inside the name") << form(QStringLiteral("a b"), QStringLiteral("pw"), {}) << 400 << nameRule;
    QTest::addRow("markup in the name") << form(QStringLiteral("网页<b>用户</b>"), QStringLiteral("pw"), {}) << 400
                                        << nameRule;
    // The body is written by hand so that it contains a literal "%00", which becomes a NUL only
    // when the server decodes it.
    QTest::addRow("NUL in the name") << QByteArray("username=nu%00l&password=pw&email=") << 400 << nameRule;
    const QString lengthRule = QStringLiteral("密码最多40个字符，与程序登录框的要求相同");
    const QString blankRule = QStringLiteral("密码的开头和结尾不能有空格，程序登录时会去掉它们");
    const QString charRule = QStringLiteral("密码含有程序登录框不能输入的字符");
    // From here on most rows use a valid name of their own, so the password is the sole reason for
    // the refusal. Its length is counted in characters and not in bytes: 41 Chinese characters get
    // the same message as 41 letters.
    QTest::addRow("password of 41 characters") << form(QStringLiteral("pw41"), QString(41, QLatin1Char('p')), {})
                                               << 400 << lengthRule;
    QTest::addRow("password of 129 characters") << form(QStringLiteral("longpw"), QString(129, QLatin1Char('p')), {})
                                                << 400 << lengthRule;
    QTest::addRow("password of 41 Chinese characters")
        << form(QStringLiteral("pwcn41"), QString(41, QChar(0x5bc6)), {}) << 400 << lengthRule;
    QTest::addRow("blank before the password") << form(QStringLiteral("pwlead"), QStringLiteral(" secret"), {})
                                               << 400 << blankRule;
    QTest::addRow("blank after the password") << form(QStringLiteral("pwtrail"), QStringLiteral("secret "), {})
                                              << 400 << blankRule;
    QTest::addRow("tab after the password") << form(QStringLiteral("pwtab"), QStringLiteral("secret\t"), {}) << 400
                                            << blankRule;
    QTest::addRow("ideographic blank before the password")
        << form(QStringLiteral("pwwide"), QStringLiteral("\u3000secret"), {}) << 400 << blankRule;
    // A password of blanks also begins and ends with one, so it could match two rules. The row
    // fixes that the more specific message is shown.
    QTest::addRow("password of blanks only") << form(QStringLiteral("pwblank"), QStringLiteral("   "), {}) << 400
                                             << QStringLiteral("密码不能只由空格组成");
    QTest::addRow("control character in the password")
        << form(QStringLiteral("pwctrl"), QStringLiteral("sec\x01ret"), {}) << 400 << charRule;
    QTest::addRow("NUL in the password") << QByteArray("username=pwnul&password=se%00cret&email=") << 400 << charRule;
    QTest::addRow("password without a GBK form")
        << form(QStringLiteral("pwemoji"), QStringLiteral("secret\U0001F600"), {}) << 400 << charRule;
    QTest::addRow("e-mail of 129 characters")
        << form(QStringLiteral("longmail"), QStringLiteral("pw"), QString(129, QLatin1Char('e'))) << 400
        << QStringLiteral("电子邮箱最多128个字符");
    QTest::addRow("name without a GBK form") << form(QStringLiteral("\U0001F600"), QStringLiteral("pw"), {}) << 400
                                             << nameRule;
    QTest::addRow("body over the limit") << QByteArray(5000, 'x') << 413 << QStringLiteral("请求过大");
}

void TestStandinLimits::registrationPageRefusals()
{
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QString, reason);
    const HttpReply reply = httpPost(m_standin.host(), m_standin.httpPort(), "/toRegister", body);
    QCOMPARE(reply.code, code);
    const QString page = QString::fromUtf8(reply.body);
    QVERIFY2(page.contains(reason), qPrintable(page));
    // One row has markup in the name. The page must not send it back as live HTML, whatever else
    // it says about the refusal.
    QVERIFY(!page.contains(QLatin1String("<b>")));
    const auto fields = body.split('&');
    // "username=" is 9 characters long, so mid(9) leaves the encoded value: "username=a%20b" gives
    // "a b" after decoding. The row without a password skips nothing here, since its name is
    // present; an empty name would have no login to try.
    const QByteArray name = QByteArray::fromPercentEncoding(fields.value(0).mid(9));
    if (!name.isEmpty())
        QCOMPARE(client().request(2, StandinClient::json({{"username", gbk(QString::fromUtf8(name))},
                                                          {"password", StandinClient::digest("pw")}})).status,
                 3);
}

void TestStandinLimits::registrationPagePasswords_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addRow("40 characters") << QStringLiteral("pwok40") << QString(40, QLatin1Char('x'));
    QTest::addRow("blanks inside") << QStringLiteral("pwokblank") << QStringLiteral("a b  c");
    // These signs have a meaning in a form body or in QString::arg, so a missing step of encoding
    // or a second round of substitution would change the password and make the login fail.
    QTest::addRow("Chinese and signs") << QStringLiteral("pwokcn") << QStringLiteral("密码%1&+=?");
    QTest::addRow("one character") << QStringLiteral("pwokone") << QStringLiteral("z");
}

// Passwords the login box takes as they are: registered, and the program's
// login with the same typing works.
void TestStandinLimits::registrationPagePasswords()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    const HttpReply reply = httpPost(m_standin.host(), m_standin.httpPort(), "/toRegister", form(name, password, {}));
    QCOMPARE(reply.code, 200);
    QVERIFY2(QString::fromUtf8(reply.body).contains(QStringLiteral("现在可以在程序中登录")), reply.body.constData());
    QVERIFY(!client().login(gbk(name), gbk(password)).isEmpty());
}

void TestStandinLimits::paymentPage()
{
    const auto page = StandinClient::httpGet(m_standin.host(), m_standin.httpPort(), "/alipay/index.php?id=abc");
    QCOMPARE(page.first, 200);
    QVERIFY(QString::fromUtf8(page.second).contains(QStringLiteral("不收取任何费用")));
}

void TestStandinLimits::helpPages_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("title");
    QTest::addRow("web site") << QByteArray("/") << QStringLiteral("Quvexa 字幕制作");
    QTest::addRow("question") << QByteArray("/askQuestion") << QStringLiteral("问题反馈");
    QTest::addRow("help") << QByteArray("/faq.html") << QStringLiteral("常见问题");
}

// The addresses the program opens in the browser answer with a page.
void TestStandinLimits::helpPages()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, title);
    const auto page = StandinClient::httpGet(m_standin.host(), m_standin.httpPort(), path);
    QCOMPARE(page.first, 200);
    QVERIFY(QString::fromUtf8(page.second).contains(QStringLiteral("<h1>%1</h1>").arg(title)));
    // The same path with one more letter must not be found, as with "/faq.htmlx". This shows that
    // paths are matched whole and that no general page answers for unknown ones.
    QCOMPARE(StandinClient::httpGet(m_standin.host(), m_standin.httpPort(), path + "x").first, 404);
}

void TestStandinLimits::overlongCodeRefused()
{
    // The id parameter holds the user and the code, separated by a comma. The refusal of 65
    // characters is followed by a valid code for the same user, which shows that the length and
    // not the form of the request caused the 400.
    const QByteArray target = "/codeWebService/interfaceDoCharge.vantor?id=alice,";
    QCOMPARE(StandinClient::httpGet(m_standin.host(), m_standin.httpPort(), target + QByteArray(65, 'C')).first, 400);
    const auto known = StandinClient::httpGet(m_standin.host(), m_standin.httpPort(), target + "GIFT");
    QCOMPARE(known.first, 200);
    QVERIFY(QString::fromUtf8(known.second).startsWith(QStringLiteral("兑换成功")));
}

// The main function without a GUI sets up a core application only, which provides the event loop
// the sockets and retry macros need and lets the tests run without a display.
QTEST_GUILESS_MAIN(TestStandinLimits)
#include "test_standinlimits.moc"
