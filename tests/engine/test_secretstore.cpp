/*
 * Saves, reads and removes passwords through SecretPasswordStore, and checks that it gives up in
 * time when the bus is absent or the service hangs. main() first restarts the program under
 * dbus-run-session, initTestCase() then starts a keyring daemon on that bus, and the tests talk to
 * this daemon. If any of this fails, the reason is kept in m_skipReason and the tests that need
 * the service report it.
 */
#include "secretpasswordstore.h"
#include "testskip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

// Runs against a real Secret Service: the program re-executes itself under a
// private session bus (dbus-run-session) and starts its own unlocked
// gnome-keyring with a throw-away keyring folder.
class TestSecretStore final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() first wherever it is declared, so a keyring may already be up
    // when this test hides the bus.
    void noBusGivesUpAtOnce();
    void initTestCase();
    void cleanupTestCase();
    void saveLoadRemove_data();
    void saveLoadRemove();
    void stalledServiceTimesOut();

private:
    bool waitForSecretService();
    void stopKeyring();
    // Stopped in cleanupTestCase(), before the two folders below are deleted with the object.
    QProcess m_keyring;
    QTemporaryDir m_home;
    // The daemon's control socket lives in the runtime folder: a socket path
    // holds at most 107 bytes, too few below a deep build folder's TMPDIR.
    QTemporaryDir m_runtime{QStringLiteral("/tmp/quvexa-keyring-XXXXXX")};
    // Empty means that the service is up; otherwise it tells why not.
    QString m_skipReason;
};

void TestSecretStore::noBusGivesUpAtOnce()
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Both variables must go: without an address the client library can still find a bus socket in
    // the runtime folder.
    qunsetenv("XDG_RUNTIME_DIR");
    SecretPasswordStore store;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!SecretPasswordStore::sessionBusAvailable());
    QCOMPARE(store.load(QStringLiteral("user")), QString());
    // A value set beforehand shows that a failed lookup() clears the output instead of leaving it
    // alone.
    QString password = QStringLiteral("stale");
    QVERIFY(!store.lookup(QStringLiteral("user"), &password));
    QCOMPARE(password, QString());
    QVERIFY(!store.save(QStringLiteral("user"), QStringLiteral("pw")));
    QVERIFY(!store.remove(QStringLiteral("user")));
    // Five calls within a second: none of them waits for a service that cannot answer.
    QVERIFY(timer.elapsed() < 1000);
    if (!bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    // A variable that was unset or empty before stays unset. The later tests need the bus address
    // back.
    if (!runtime.isEmpty())
        qputenv("XDG_RUNTIME_DIR", runtime);
}

bool TestSecretStore::waitForSecretService()
{
    // Asking libsecret before the daemon owns its name would start a second,
    // locked keyring through bus activation.
    const QStringList args{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                           QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                           QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                           QStringLiteral("string:org.freedesktop.secrets")};
    // A loaded machine can take long to start the daemon: a minute, not a count of tries.
    QElapsedTimer waited;
    waited.start();
    // Also ends as soon as the daemon has exited, so a failed start does not cost the whole
    // minute.
    while (waited.elapsed() < 60000 && m_keyring.state() == QProcess::Running) {
        QProcess query;
        query.start(QStringLiteral("dbus-send"), args);
        if (query.waitForFinished(5000) && query.readAllStandardOutput().contains("boolean true"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

void TestSecretStore::initTestCase()
{
    // Skipping here would skip every test: the reason is kept for the ones
    // that need the service.
    m_skipReason = QStringLiteral("no Secret Service could be started");
    // Any other value, such as the "none" set by main(), means that the bus may be the user's own
    // session, where a second keyring daemon must not be started.
    if (qgetenv("QUVEXA_SECRET_BUS") != "private" || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        m_skipReason = QStringLiteral("dbus-run-session could not start a private session bus");
        return;
    }
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty()) {
        m_skipReason = QStringLiteral("gnome-keyring-daemon or dbus-send is not installed");
        return;
    }
    QVERIFY(m_home.isValid());
    QVERIFY(m_runtime.isValid());
    const QString runtime = m_runtime.path();
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Puts the keyring files below the temporary folder, so the user's own keyrings are not
    // touched.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_keyring.setProcessEnvironment(env);
    m_keyring.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                             QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000)) {
        m_skipReason = QStringLiteral("gnome-keyring-daemon could not be started");
        return;
    }
    // The daemon reads the keyring password up to the end of its input.
    m_keyring.write("quvexa-test-keyring");
    m_keyring.waitForBytesWritten(5000);
    m_keyring.closeWriteChannel();
    if (!waitForSecretService()) {
        m_skipReason = QStringLiteral("gnome-keyring-daemon did not offer the Secret Service: %1")
                           .arg(QString::fromLocal8Bit(m_keyring.readAllStandardError()));
        return;
    }
    m_skipReason.clear();
}

void TestSecretStore::cleanupTestCase()
{
    stopKeyring();
}

// Asks the daemon to end and kills it only after five seconds. The second wait collects the killed
// process and returns at once if it has already ended.
void TestSecretStore::stopKeyring()
{
    if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.terminate();
        if (!m_keyring.waitForFinished(5000))
            m_keyring.kill();
        m_keyring.waitForFinished(5000);
    }
}

void TestSecretStore::saveLoadRemove_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addRow("ascii") << "alice" << "p@ss word";
    QTest::addRow("chinese") << "李雷" << "密码123";
}

void TestSecretStore::saveLoadRemove()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    if (!m_skipReason.isEmpty())
        SKIP_OR_FAIL(qPrintable(m_skipReason));
    SecretPasswordStore store(10000);
    QString found = QStringLiteral("stale");
    // True says that the store answered, not that a password was found. load() gives an empty
    // string in both cases, so only lookup() can tell them apart.
    QVERIFY(store.lookup(user, &found));  // the store answers: nothing kept
    QCOMPARE(found, QString());
    QVERIFY(store.save(user, password));
    QCOMPARE(store.load(user), password);
    QCOMPARE(store.load(user + QStringLiteral("-other")), QString());
    // Saving again for the same user must replace the password: the next load gives the one ending
    // in "2".
    QVERIFY(store.save(user, password + QStringLiteral("2")));
    QCOMPARE(store.load(user), password + QStringLiteral("2"));
    QVERIFY(store.remove(user));
    QCOMPARE(store.load(user), QString());
}

void TestSecretStore::stalledServiceTimesOut()
{
    if (!m_skipReason.isEmpty())
        SKIP_OR_FAIL(qPrintable(m_skipReason));
    SecretPasswordStore store(300);
    const QString user = QStringLiteral("stalled");
    // Something is kept before the stall, so an empty result later comes from the missing answer
    // and not from an empty store.
    QVERIFY(store.save(user, QStringLiteral("before")));

    // A stopped process keeps its bus connection and its name, so calls still go out to it but get
    // no reply. Ending the daemon would test a different failure.
    QCOMPARE(::kill(pid_t(m_keyring.processId()), SIGSTOP), 0);
    QElapsedTimer timer;
    timer.start();
    QString loaded;
    const bool answered = store.lookup(user, &loaded);
    const bool saved = store.save(user, QStringLiteral("after"));
    const qint64 elapsed = timer.elapsed();
    // Comes before the checks because a failing one leaves the test at once, and a daemon still
    // stopped would not react to terminate() later.
    QCOMPARE(::kill(pid_t(m_keyring.processId()), SIGCONT), 0);

    QCOMPARE(loaded, QString());
    QVERIFY(!answered);
    QVERIFY(!saved);
    // If the two calls each wait out their 300 ms, about 600 ms pass, which leaves ample room
    // below 3000 on a slow machine.
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    // The store keeps working once the service answers again.
    SecretPasswordStore patient(10000);
    QVERIFY(patient.save(user, QStringLiteral("again")));
    QCOMPARE(patient.load(user), QStringLiteral("again"));
    QVERIFY(patient.remove(user));
}

int main(int argc, char **argv)
{
    // The variable marks the second start. Without it the program would find no sign of having
    // been restarted and would do so again and again.
    if (qEnvironmentVariableIsEmpty("QUVEXA_SECRET_BUS")) {
        qputenv("QUVEXA_SECRET_BUS", "private");
        // Builds "dbus-run-session -- program arguments"; the "--" keeps the test's own options
        // from being read by dbus-run-session.
        std::vector<char *> args{const_cast<char *>("dbus-run-session"), const_cast<char *>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        // execvp() finds the end of the list by this null pointer.
        args.push_back(nullptr);
        // Looks the command up in PATH and replaces this process, so the lines after it run only
        // when that failed.
        execvp(args[0], args.data());
        qputenv("QUVEXA_SECRET_BUS", "none");  // exec failed: the tests skip
    }
    QCoreApplication app(argc, argv);
    TestSecretStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_secretstore.moc"
