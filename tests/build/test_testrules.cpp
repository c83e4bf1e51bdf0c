// Rules the tests keep themselves: a test skips only through SKIP_OR_FAIL, so
// that where every tool is installed (CI) a skip fails the run.
#include "testskip.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class TestTestRules final : public QObject
{
    Q_OBJECT

private slots:
    void skipsGoThroughTheHelper();
    void skipFailsWhereSkipsFail_data();
    void skipFailsWhereSkipsFail();
    void skipInChild();
};

void TestTestRules::skipsGoThroughTheHelper()
{
    const QRegularExpression direct(QStringLiteral("\\b(QSKIP|GTEST_SKIP)\\s*\\("));
    QStringList offenders;
    QDirIterator it(QStringLiteral(QUVEXA_SOURCE_DIR "/tests"), {"*.cpp", "*.h", "*.c"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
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
    env.remove(QStringLiteral("QUVEXA_SKIP_FAILS"));
    if (!setting.isNull())
        env.insert(QStringLiteral("QUVEXA_SKIP_FAILS"), QString::fromLatin1(setting));
    env.insert(QStringLiteral("QUVEXA_SKIP_CHILD"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("skipInChild")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2((child.exitCode() == 0) == passes, output.constData());
    QCOMPARE(output.contains("SKIP   : TestTestRules::skipInChild()"), passes);
}

void TestTestRules::skipInChild()
{
    if (!qEnvironmentVariableIsSet("QUVEXA_SKIP_CHILD"))
        return;  // only the child above skips
    SKIP_OR_FAIL("the tool this row needs is missing");
    QFAIL("went on after the skip");
}

QTEST_GUILESS_MAIN(TestTestRules)
#include "test_testrules.moc"
