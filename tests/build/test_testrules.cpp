// Rules the tests keep themselves: a test skips only through SKIP_OR_FAIL, so
// that where every tool is installed (CI) a skip fails the run; a test that
// connects to a default service port fails.
#include "loopback.h"
#include "testskip.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs one test function of this program in a child process; false when it
// did not end in time.
bool runInChild(QProcess &child, const QProcessEnvironment &env, const char *function)
{
    // The child inherits a full copy of the environment, so a caller adds its switches to
    // systemEnvironment instead of passing a bare set.
    child.setProcessEnvironment(env);
    // Qt Test takes a function name as an argument and runs that function instead of the whole
    // class, so the child does not start children of its own.
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(function)});
    // Also false when the child could not be started. A child still running after 60 seconds is
    // killed when the caller's QProcess is destroyed.
    return child.waitForFinished(60000);
}

} // namespace

class TestTestRules final : public QObject
{
    Q_OBJECT

private slots:
    void skipsGoThroughTheHelper();
    void skipFailsWhereSkipsFail_data();
    void skipFailsWhereSkipsFail();
    void skipInChild();
    void defaultServicePortFailsTheTest_data();
    void defaultServicePortFailsTheTest();
    void connectInChild();
};

void TestTestRules::skipsGoThroughTheHelper()
{
    // The word boundary keeps longer names that end in QSKIP from matching. This line does not
    // report itself: in the pattern each name is followed by a bar or a closing bracket, not by an
    // opening one. Comments are searched like code.
    const QRegularExpression direct(QStringLiteral("\\b(QSKIP|GTEST_SKIP)\\s*\\("));
    QStringList offenders;
    QDirIterator it(QStringLiteral(QUVEXA_SOURCE_DIR "/tests"), {"*.cpp", "*.h", "*.c"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The helper's own header is the one place where a direct skip may stand.
        if (path.endsWith(QLatin1String("/support/testskip.h")))
            continue;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            if (direct.match(QString::fromUtf8(file.readLine())).hasMatch())
                offenders << QStringLiteral("%1:%2").arg(path).arg(line);
        }
    }
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

void TestTestRules::skipFailsWhereSkipsFail_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<bool>("passes");
    // A null QByteArray means the variable is absent, which is a different case from the set value
    // 0 in the next row.
    QTest::addRow("not set") << QByteArray() << true;
    QTest::addRow("0") << QByteArray("0") << true;
    QTest::addRow("1") << QByteArray("1") << false;
    QTest::addRow("yes") << QByteArray("yes") << false;
}

// Runs skipInChild in a child process of this program.
void TestTestRules::skipFailsWhereSkipsFail()
{
    QFETCH(QByteArray, setting);
    QFETCH(bool, passes);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The run itself may have the variable set, as on CI; without the removal the "not set" row
    // would test the inherited value.
    env.remove(QStringLiteral("QUVEXA_SKIP_FAILS"));
    if (!setting.isNull())
        env.insert(QStringLiteral("QUVEXA_SKIP_FAILS"), QString::fromLatin1(setting));
    env.insert(QStringLiteral("QUVEXA_SKIP_CHILD"), QStringLiteral("1"));
    QProcess child;
    QVERIFY(runInChild(child, env, "skipInChild"));
    const QByteArray output = child.readAllStandardOutput();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // The exit code of a Qt Test program counts failed functions, so a plain skip ends with 0 and
    // a skip turned into a failure does not.
    QVERIFY2((child.exitCode() == 0) == passes, output.constData());
    QCOMPARE(output.contains("SKIP   : TestTestRules::skipInChild()"), passes);
}

void TestTestRules::skipInChild()
{
    // In the normal run this function is called too, without the variable, and must pass.
    if (!qEnvironmentVariableIsSet("QUVEXA_SKIP_CHILD"))
        return;  // only the child above skips
    SKIP_OR_FAIL("the tool this row needs is missing");
    // Reached only if the macro does not leave the function; the child would then fail in the rows
    // that expect it to pass.
    QFAIL("went on after the skip");
}

void TestTestRules::defaultServicePortFailsTheTest_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("fails");
    QTest::addRow("update and redemption default") << 9080 << true;
    QTest::addRow("service default") << 30000 << true;
    QTest::addRow("a port of the test's own") << int(closedPort()) << false;
}

// Runs connectInChild in a child process of this program.
void TestTestRules::defaultServicePortFailsTheTest()
{
    QFETCH(int, port);
    QFETCH(bool, fails);
    // Port 0 would make connectInChild return early, and the row would check nothing.
    QVERIFY(port > 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUVEXA_CONNECT_CHILD"), QString::number(port));
    QProcess child;
    QVERIFY(runInChild(child, env, "connectInChild"));
    const QByteArray errors = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode() != 0, fails);
    // The message is checked as well as the exit code, so that a child failing for another reason
    // does not count.
    QCOMPARE(errors.contains("default service port"), fails);
}

void TestTestRules::connectInChild()
{
    // Gives 0 when the variable is unset or not a number.
    const int port = qEnvironmentVariableIntValue("QUVEXA_CONNECT_CHILD");
    if (port == 0)
        return;  // only the child above connects
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    // Refused either way; the child's own function passes.
    QCOMPARE(result, -1);
    QCOMPARE(error, ECONNREFUSED);
}

QTEST_GUILESS_MAIN(TestTestRules)
#include "test_testrules.moc"
