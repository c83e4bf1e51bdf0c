#include "guitestsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QString programPath()
{
    return QStringLiteral(QUVEXA_BINARY_DIR "/bin/quvexa");
}

struct Run {
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
};

Run runProgram(const QString &tmpDir, const QString &appData, const QString &runtimeDir,
               const QString &shotDir = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmpDir);
    env.insert(QStringLiteral("APPDATA"), appData);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    if (shotDir.isEmpty())
        env.remove(QStringLiteral("QUVEXA_SCREENSHOT_DIR"));
    else
        env.insert(QStringLiteral("QUVEXA_SCREENSHOT_DIR"), shotDir);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(programPath(), QStringList());
    Run run;
    // Only a guard against a hang: a loaded machine with the sanitizers may
    // need far longer than the few seconds a start usually takes.
    run.finished = process.waitForFinished(240000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    return run;
}

} // namespace

class TestStartup final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void failingWorkFolderExitsQuietly_data();
    void failingWorkFolderExitsQuietly();
    void startsAndShowsEveryPage();

private:
    QTemporaryDir m_dir;
};

void TestStartup::initTestCase()
{
    failOnConnectWarnings();
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(programPath()), qPrintable(programPath()));
}

void TestStartup::failingWorkFolderExitsQuietly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("temp location is a file") << "file";
    QTest::addRow("temp location is missing") << "missing";
    QTest::addRow("work folder name taken by a file") << "taken";
    QTest::addRow("work folder open to others") << "open";
}

void TestStartup::failingWorkFolderExitsQuietly()
{
    QFETCH(QString, kind);
    const QString base = m_dir.filePath(kind);
    QVERIFY(QDir().mkpath(base));
    QString tmp = base + QStringLiteral("/tmp");
    const QString work = QStringLiteral("%1/Quvexa-%2").arg(tmp).arg(::getuid());
    if (kind == QLatin1String("file")) {
        QFile file(tmp);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("missing")) {
        tmp = base + QStringLiteral("/no/such/folder");
    } else {
        QVERIFY(QDir().mkpath(tmp));
        if (kind == QLatin1String("taken")) {
            QFile file(work);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(work));
            QVERIFY(QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                    | QFileDevice::ExeOther));
        }
    }
    const QString appData = base + QStringLiteral("/appdata");
    const QString runtime = base + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const Run run = runProgram(tmp, appData, runtime);
    QVERIFY2(run.finished, "the program kept running: it must stop before any window");
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    // Nothing past the work folder ran: the data root was never touched.
    QVERIFY(!QFile::exists(appData));
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFile::exists(QStringLiteral("/Quvexa-%1").arg(::getuid())));
}

void TestStartup::startsAndShowsEveryPage()
{
    const QString base = m_dir.filePath(QStringLiteral("good"));
    const QString tmp = base + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(tmp));
    const QString shots = base + QStringLiteral("/shots");
    const QString runtime = base + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const Run run = runProgram(tmp, base + QStringLiteral("/appdata"), runtime, shots);
    QVERIFY(run.finished);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    const QFileInfo work(QStringLiteral("%1/Quvexa-%2").arg(tmp).arg(::getuid()));
    QVERIFY(work.isDir());
    QCOMPARE(int(work.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)), 0);
    QVERIFY(QFileInfo(base + QStringLiteral("/appdata/Quvexa")).isDir());
    for (int page = 1; page <= 4; ++page) {
        const QImage image(QStringLiteral("%1/page-%2.png").arg(shots).arg(page));
        QCOMPARE(image.size(), QSize(1280, 720));
    }
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
