#include "appstate.h"
#include "audioprepare.h"
#include "cvtvideowrapper.h"
#include "platformpaths.h"
#include "runrecord.h"
#include "testenv.h"
#include "testmedia.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>

namespace {

// The holder: a small program that starts ffmpeg as the program does and
// then waits to be killed. Modes: "prepare <work> <source>" prepares audio,
// "convert <work> <source> <output>" converts a video.
int holdChildren(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    if (args.size() < 3)
        return 2;
    g_tempWavFolder = args.at(1);
    if (!runRecord().open(g_tempWavFolder))
        return 3;
    if (args.at(0) == QLatin1String("prepare"))
        return prepareAudio(programAudioTools(), args.at(2), args.at(1) + QStringLiteral("/out.wav"));
    if (args.size() < 4)
        return 2;
    // Real-time reading of an endless loop: running until killed.
    const QStringList endless{"-y", "-re", "-stream_loop", "-1", "-i", args.at(2), "-c:v", "libx264", args.at(3)};
    if (!CvtVideoWrapper::instance()->start(args.at(2), endless, QStringLiteral("held")))
        return 4;
    return app.exec();
}

struct ProcessState
{
    qint64 parent = 0;
    QByteArray name;
    char state = 0;
};

// From /proc; state 0 when there is no such process.
ProcessState processState(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    ProcessState process;
    if (!file.open(QIODevice::ReadOnly))
        return process;
    const QByteArray stat = file.readAll();
    const int open = stat.indexOf('(');
    const int close = stat.lastIndexOf(')');
    if (open < 0 || close < 0)
        return process;
    process.name = stat.mid(open + 1, close - open - 1);
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() > 1) {
        process.state = fields.at(0).at(0);
        process.parent = fields.at(1).toLongLong();
    }
    return process;
}

// A zombie has ended; only its parent's wait is missing.
bool isAlive(qint64 pid)
{
    const char state = processState(pid).state;
    return state != 0 && state != 'Z' && state != 'X';
}

QList<qint64> ffmpegChildrenOf(qint64 parent)
{
    QList<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const ProcessState process = processState(pid);
        if (process.parent == parent && process.name == "ffmpeg" && isAlive(pid))
            children << pid;
    }
    return children;
}

QStringList leftovers(const QString &work, const QString &outputFolder)
{
    return QDir(work).entryList({QStringLiteral("job-*")}, QDir::Dirs)
           + QDir(outputFolder).entryList({QStringLiteral("*.partial-*")}, QDir::Files);
}

} // namespace

class TestChildProcess final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedProgramTakesFfmpegAlong_data();
    void killedProgramTakesFfmpegAlong();

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

void TestChildProcess::initTestCase()
{
    initTestFolders();
    m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(makeNoiseVideo(m_clip, 1));
}

void TestChildProcess::killedProgramTakesFfmpegAlong_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("children");
    QTest::addColumn<QString>("leftover");
    // A source that never sends a byte, as a stalled device: ffmpeg hangs.
    QTest::addRow("audio preparation") << "prepare" << 2 << "job-";
    QTest::addRow("video conversion") << "convert" << 1 << "out.partial-";
}

// kill -9 of the program: its ffmpeg children end with it, a second
// instance started meanwhile leaves the run's files alone, and the next
// start removes them.
void TestChildProcess::killedProgramTakesFfmpegAlong()
{
    QFETCH(QString, mode);
    QFETCH(int, children);
    QFETCH(QString, leftover);
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString outputs = dir.filePath(QStringLiteral("outputs"));
    // The work folder is private, as the program makes it.
    QVERIFY(::mkdir(QFile::encodeName(work).constData(), S_IRWXU) == 0 && QDir().mkpath(outputs));
    QStringList args{QStringLiteral("--hold"), mode, work};
    if (mode == QLatin1String("prepare")) {
        const QString stalled = dir.filePath(QStringLiteral("stalled.mkv"));
        QCOMPARE(::mkfifo(QFile::encodeName(stalled).constData(), S_IRUSR | S_IWUSR), 0);
        args << stalled;
    } else {
        args << m_clip << outputs + QStringLiteral("/out.mp4");
    }

    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedChannels);
    holder.start(QCoreApplication::applicationFilePath(), args);
    QVERIFY(holder.waitForStarted());
    QList<qint64> ffmpegs;
    QTRY_VERIFY_WITH_TIMEOUT((ffmpegs = ffmpegChildrenOf(holder.processId())).size() == children, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!leftovers(work, outputs).isEmpty(), 30000);
    QVERIFY(leftovers(work, outputs).first().startsWith(leftover));

    {
        RunRecord second;
        QVERIFY(second.open(work));
        QCOMPARE(leftovers(work, outputs).size(), 1);
        second.finish();
    }

    QCOMPARE(::kill(pid_t(holder.processId()), SIGKILL), 0);
    QVERIFY(holder.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!isAlive(ffmpegs.first()) && !isAlive(ffmpegs.last()), 1000);

    RunRecord next;
    QVERIFY(next.open(work));
    QCOMPARE(leftovers(work, outputs), QStringList());
    next.finish();
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--hold") == 0)
        return holdChildren(argc, argv);
    QApplication app(argc, argv);
    TestChildProcess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_childprocess.moc"
