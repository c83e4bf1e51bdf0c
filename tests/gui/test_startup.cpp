/*
 * Runs the built screenshot tool as a child process and judges its start-up from outside: by exit
 * code, standard error, saved pictures and the folders left behind. Each test lays out a folder
 * tree under one shared temporary folder, passes the paths to runProgram() as environment
 * variables and reads the outcome from a Run. The refusal rows spoil the temporary location or the
 * work folder in it, named Quvexa- plus the user id, and expect exit code 1. The good start
 * expects 0, a repaired work folder and four page pictures.
 */
#include "guitestsupport.h"
#include "loopback.h"
#include "testbytes.h"
#include "testskip.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The screenshot tool runs the program's own start-up, then saves what it shows.
QString programPath()
{
    return QStringLiteral(QUVEXA_BINARY_DIR "/bin/quvexa-screenshots");
}

// The defaults describe a failed run, so a field that was never filled in cannot pass for success.
struct Run {
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString errors;  // standard error, as UTF-8
};

// The child inherits this process's environment with the listed variables replaced. An empty
// shotDir removes QUVEXA_SCREENSHOT_DIR, so a value set in the caller's shell cannot reach the
// child.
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
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(programPath(), QStringList());
    Run run;
    // Only a guard against a hang: a loaded machine with the sanitizers may
    // need far longer than the few seconds a start usually takes.
    run.finished = process.waitForFinished(240000);
    // After kill() the second wait lets the process end before the QProcess is destroyed.
    // run.finished stays false, which is how a test tells a hang from a crash.
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestStartup final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void failingWorkFolderRefusesToStart_data();
    void failingWorkFolderRefusesToStart();
    void startsAndShowsEveryPage();

private:
    // Shared by both tests and by the refusal rows; each works in its own subfolder ("file",
    // "missing", "taken", "foreign", "good"), so none finds another's leftovers.
    QTemporaryDir m_dir;
};

void TestStartup::initTestCase()
{
    failOnConnectWarnings();
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(programPath()), qPrintable(programPath()));
}

void TestStartup::failingWorkFolderRefusesToStart_data()
{
    // kind selects which obstacle the test builds and also names its subfolder; reason is a piece
    // of text that standard error must contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addRow("temp location is a file") << "file" << QStringLiteral("TMPDIR");
    QTest::addRow("temp location is missing") << "missing" << QStringLiteral("TMPDIR");
    QTest::addRow("work folder name taken by a file") << "taken" << QStringLiteral("文件或符号链接");
    QTest::addRow("work folder of another user") << "foreign" << QStringLiteral("属于其他用户");
}

// The reason goes to standard error and into a message box (saved and
// closed by the screenshot hook), and the exit code says it failed.
void TestStartup::failingWorkFolderRefusesToStart()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    if (kind == QLatin1String("foreign") && ::getuid() != 0)
        SKIP_OR_FAIL("needs root to hand a folder to another user");
    const QString base = m_dir.filePath(kind);
    QVERIFY(QDir().mkpath(base));
    QString tmp = base + QStringLiteral("/tmp");
    // Built from tmp before the "missing" case changes it, and used only by the "taken" and
    // "foreign" cases. For user id 1000 it ends in /tmp/Quvexa-1000.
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
            // This row runs only as root, so an owner other than 0 is enough to make the folder
            // foreign to the started program.
            QCOMPARE(::chown(QFile::encodeName(work).constData(), 65534, 65534), 0);
        }
    }
    const QString appData = base + QStringLiteral("/appdata");
    const QString runtime = base + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(runtime));
    // mkpath() leaves the mode to the umask; the XDG specification asks for a runtime folder that
    // only its owner can access.
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString shots = base + QStringLiteral("/shots");
    const Run run = runProgram(tmp, appData, runtime, shots);
    QVERIFY2(run.finished, "the program kept running: it must stop before any window");
    // An exit code means something only after a normal exit, so the status is compared first.
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(reason), qPrintable(run.errors));
    // A null image covers both a missing file and an unreadable one.
    QVERIFY(!QImage(shots + QStringLiteral("/startup-refused.png")).isNull());
    QVERIFY(!QFile::exists(shots + QStringLiteral("/page-1.png")));
    // Nothing past the work folder ran: the data root was never touched.
    QVERIFY(!QFile::exists(appData));
    // If the missing location were treated as an empty path, "%1/Quvexa-%2" would give a folder
    // directly under the root, such as /Quvexa-1000.
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFile::exists(QStringLiteral("/Quvexa-%1").arg(::getuid())));
}

// Starts with a work folder of ours left open to others: it is closed to 0700.
void TestStartup::startsAndShowsEveryPage()
{
    const QString base = m_dir.filePath(QStringLiteral("good"));
    const QString tmp = base + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(tmp));
    const QString workPath = QStringLiteral("%1/Quvexa-%2").arg(tmp).arg(::getuid());
    QVERIFY(QDir().mkpath(workPath));
    // Set explicitly because the mode mkpath() gives depends on the umask; the later check for
    // 0700 needs a different mode to start from.
    QCOMPARE(::chmod(QFile::encodeName(workPath).constData(), 0755), 0);
    // The services at a port of this test that refuses connections, not the machine's.
    QVERIFY(QDir().mkpath(base + QStringLiteral("/appdata/Quvexa")));
    const QByteArray port = QByteArray::number(closedPort());
    QVERIFY(writeFileBytes(base + QStringLiteral("/appdata/Quvexa/Config.ini"),
                           "[BaseSet]\nServicePort=" + port + "\nRedeemPort=" + port + "\nUpdatePort=" + port + "\n"));
    const QString shots = base + QStringLiteral("/shots");
    const QString runtime = base + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const Run run = runProgram(tmp, base + QStringLiteral("/appdata"), runtime, shots);
    QVERIFY(run.finished);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    const QFileInfo work(workPath);
    QVERIFY(work.isDir());
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(workPath).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries: 040700 becomes 0700.
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QVERIFY2(run.errors.contains(QStringLiteral("0700")), qPrintable(run.errors));
    for (int page = 1; page <= 4; ++page) {
        const QImage image(QStringLiteral("%1/page-%2.png").arg(shots).arg(page));
        // A missing picture loads as a null image of size 0 by 0, so this comparison catches it
        // too.
        QCOMPARE(image.size(), QSize(1280, 720));
    }
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
