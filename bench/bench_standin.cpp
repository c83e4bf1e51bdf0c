// Load test of the stand-in (quvexa-standin beside this program, or the one
// QUVEXA_STANDIN names), on loopback:
//   - 200 and 1,000 logins at once: how many are served, the slowest;
//   - logins from another address while 65 connections from one address
//     drip a byte every half second;
//   - registrations per second with an empty store and with 20,000
//     accounts stored, and the logins answered meanwhile.
//
//   bench_standin [--accounts N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "quvexasvc.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy because sorting reorders the list. With an even count it returns the upper of the
// two middle values: for 40 logins that is index 20, the 21st in order. An empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Standin
{
public:
    ~Standin()
    {
        // A kill follows only when 10 seconds were not enough for a normal end. The last wait
        // collects a killed process, so that QProcess is not destroyed while it still runs.
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool start(const QString &program, const QString &dataDir)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // The log is not what is measured.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        // The port actually in use is read back from the output below. The account added here,
        // alice with password pw, is the one login() uses.
        m_process.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--http-port"),
                                  QStringLiteral("0"), QStringLiteral("--data"), dataDir,
                                  QStringLiteral("--add-user"), QStringLiteral("alice:pw:60")});
        // The import of a large earlier data file takes a while.
        for (int i = 0; i < 600 && !m_process.canReadLine(); ++i)
            m_process.waitForReadyRead(1000);
        // The line must have exactly four words, beginning with "listening"; the third is the
        // port. If the process exits early, the waits above return at once instead of lasting up
        // to 600 seconds, the line is empty and start fails.
        const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
        if (words.size() != 4 || words[0] != "listening")
            return false;
        m_port = words[2].toInt();
        return true;
    }

    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

struct Outcome
{
    int served = 0;
    std::vector<double> ms;
};

// Success takes return code 0, errnum 20 and a session string together. The caller owns the
// session, hence the free, which does nothing on a null left by a failed login.
bool login(int port)
{
    ServiceContext *ctx = subtitle_start("127.0.0.1", port);
    char *session = nullptr;
    const int rc = subtitle_login(ctx, "alice", "pw", &session);
    const bool ok = rc == 0 && errnum == 20 && session;
    std::free(session);
    subtitle_end(ctx);
    return ok;
}

// The threads wait on one flag and then log in together; without it the first logins could be over
// before the last thread exists. Each thread starts its clock after the flag, so that wait is not
// counted.
Outcome crowdOfLogins(int port, int count)
{
    std::atomic<bool> go{false};
    std::vector<double> ms(size_t(count), 0);
    // char and not bool: std::vector<bool> packs several flags into one byte, and threads writing
    // neighbouring flags would race. Both vectors have their full size from the start, so each
    // thread writes its own element without a lock.
    std::vector<char> ok(size_t(count), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            const auto start = Clock::now();
            ok[size_t(i)] = login(port);
            ms[size_t(i)] = msSince(start);
        });
    }
    go = true;
    for (std::thread &thread : threads)
        thread.join();
    Outcome outcome;
    outcome.served = int(std::count(ok.begin(), ok.end(), 1));
    outcome.ms = ms;
    return outcome;
}

// Connections from 127.0.0.2 that each send one byte of a login request
// every half second, for at most rounds rounds.
void drip(int port, int connections, int rounds, const std::atomic<bool> &stop)
{
    std::vector<int> fds;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    for (int i = 0; i < connections; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.2", &local.sin_addr);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
            || ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0) {
            std::perror("slow connection");
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        fds.push_back(fd);
    }
    const unsigned char header[24] = {0xbb, 0x1b, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 100, 0, 0, 0};
    // Round r sends byte r % 24: rounds 0 to 23 send the header once, round 24 begins again at
    // byte 0. stop is looked at once a round, so the loop can run about half a second past it.
    for (int round = 0; round < rounds && !stop.load(); ++round) {
        // MSG_DONTWAIT keeps one full send buffer from holding up the other connections;
        // MSG_NOSIGNAL keeps a connection closed by the server from ending the bench with SIGPIPE.
        for (const int fd : fds)
            ::send(fd, header + round % 24, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (const int fd : fds)
        ::close(fd);
}

void slowClients(int port)
{
    const int slow = 65;
    std::atomic<bool> stop{false};
    // 40 rounds of half a second last 20 s. The logins begin after 1.5 s and their pauses take 8
    // s, which leaves about 10.5 s for 40 logins, some 260 ms each, before the drip runs out.
    std::thread dripper([&] { drip(port, slow, 40, stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::vector<double> ms;
    int served = 0;
    const int logins = 40;
    for (int i = 0; i < logins; ++i) {
        const auto start = Clock::now();
        served += login(port) ? 1 : 0;
        ms.push_back(msSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    stop = true;
    dripper.join();
    std::printf("while %d slow connections from one address drip: %d of %d logins answered, slowest %.0f ms, "
                "median %.0f ms\n",
                slow, served, logins, *std::max_element(ms.begin(), ms.end()), median(ms));
}

// Registers 16 times 40 names, load0x0 to load15x39, 640 in all. The names are the same on every
// call, so each call needs a store that has not seen them; main gives each its own data folder.
void registrations(int port, const char *label)
{
    const int threads = 16, each = 40;
    std::atomic<int> done{0}, failed{0};
    std::atomic<bool> finished{false};
    std::vector<double> loginMs;
    int loginsServed = 0;
    // loginsServed and loginMs need no lock: only this thread writes them, and they are read after
    // its join.
    std::thread watcher([&] {
        while (!finished.load()) {
            const auto start = Clock::now();
            loginsServed += login(port) ? 1 : 0;
            loginMs.push_back(msSince(start));
        }
    });
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                const std::string name = "load" + std::to_string(t) + "x" + std::to_string(i);
                ServiceContext *ctx = subtitle_start("127.0.0.1", port);
                const int rc = subtitle_regist(ctx, name.c_str(), "secret", "load@example.org");
                subtitle_end(ctx);
                (rc == 0 ? done : failed)++;
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    // Taken before watcher.join(), so a login still under way does not lengthen the registration
    // time.
    const double seconds = msSince(start) / 1000;
    finished = true;
    watcher.join();
    // The rate counts successes only: 600 done and 40 failed in 2 s print as 300 per second.
    // loginMs stays empty if the workers finish before the watcher first looks at finished, hence
    // the test before max_element.
    std::printf("registrations with %s: %.0f per second (%d in %.1f s, %d failed); logins meanwhile: %d, "
                "median %.0f ms, slowest %.0f ms\n",
                label, done / seconds, done.load(), seconds, failed.load(), loginsServed, median(loginMs),
                loginMs.empty() ? 0.0 : *std::max_element(loginMs.begin(), loginMs.end()));
}

// An earlier data file with count accounts; the stand-in imports it.
bool writeAccounts(const QString &dataDir, int count)
{
    QDir().mkpath(dataDir);
    QFile file(dataDir + QStringLiteral("/standin.json"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("{\"version\": 1, \"users\": {");
    for (int i = 0; i < count; ++i) {
        // The comma goes before each entry but the first, since JSON allows none after the last.
        // The names stored0, stored1 and so on do not collide with alice or with the names
        // registrations uses.
        file.write((i ? ",\n\"stored" : "\n\"stored") + QByteArray::number(i)
                   + "\": {\"password\": {\"salt\": \"00\", \"hash\": \"00\", \"iterations\": 1}, \"email\": \"\","
                     " \"balance\": 60, \"created\": \"2025-01-01 00:00:00\", \"costlog\": [], \"usage\": []}");
    }
    file.write("}, \"codes\": {}}\n");
    return file.error() == QFile::NoError;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int accounts = 20000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--accounts") == 0)
            accounts = std::atoi(argv[++i]);
    }
    QString program = qEnvironmentVariable("QUVEXA_STANDIN");
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/quvexa-standin");
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // Logins wait in the stand-in's queue instead of failing early.
    qputenv("QUVEXA_SVC_REPLY_LIMIT_MS", "120000");

    {
        // The logins are measured before registrations adds its accounts; until then alice is the
        // only account this program has asked for.
        Standin standin;
        if (!standin.start(program, work.filePath(QStringLiteral("empty")))) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
            return 1;
        }
        for (const int count : {200, 1000}) {
            const Outcome outcome = crowdOfLogins(standin.port(), count);
            std::printf("%d concurrent logins: %d served, slowest %.0f ms, median %.0f ms\n", count, outcome.served,
                        *std::max_element(outcome.ms.begin(), outcome.ms.end()), median(outcome.ms));
        }
        slowClients(standin.port());
        registrations(standin.port(), "an empty store");
    }
    {
        const QString dataDir = work.filePath(QStringLiteral("full"));
        if (!writeAccounts(dataDir, accounts)) {
            std::fprintf(stderr, "cannot write the accounts\n");
            return 1;
        }
        Standin standin;
        if (!standin.start(program, dataDir)) {
            std::fprintf(stderr, "cannot start %s with %d accounts\n", qPrintable(program), accounts);
            return 1;
        }
        registrations(standin.port(), qPrintable(QStringLiteral("%1 accounts stored").arg(accounts)));
    }
    return 0;
}
