/*
 * Checks that a script file without text stops a job on three roads: the start page, the editor
 * and the batch list. Each data row writes the script into a temporary folder, prepares the dialog
 * answers and hands the road to startJob, which tells whether a job began. The row compares that
 * with what it expects and then looks at the message shown. In the editor and batch roads a driver
 * that fails at once replaces the real job, so an accepted script costs no recognition.
 */
#include "appstate.h"
#include "batchautoalignwidget.h"
#include "batchqueue.h"
#include "batchthread.h"
#include "fakedialogs.h"
#include "fileselectwidget.h"
#include "guitestsupport.h"
#include "loopback.h"
#include "mainwidget.h"
#include "signalproxy.h"
#include "srtprogresswidget.h"
#include "srtthread.h"
#include "testenv.h"
#include "usersession.h"
#include "videosrtwidget.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Ends a started job at once with a failure code; the entries and the error text are left
// untouched.
int failingDriver(const SrtJobInput &, SrtEntryList &, SrtProgressCallback, void *, QString *)
{
    return 3;
}

} // namespace

// Every road that starts a job with a script refuses one without text
// before anything is sent.
class TestEmptyScript final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void refusedBeforeTheJob_data();
    void refusedBeforeTheJob();

private:
    // Runs the road with the script; true when a job was started.
    bool startJob(const QString &road, const QString &script);

    QTemporaryDir m_dir;
    QString m_media;
};

void TestEmptyScript::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    QVERIFY(m_dir.isValid());
    m_media = m_dir.filePath(QStringLiteral("talk.mp4"));
    // A failed job asks the service about the session: let it be unreachable.
    g_serviceHost = QStringLiteral("127.0.0.1");
    g_servicePort = closedPort();
}

void TestEmptyScript::init()
{
    // The roads share globals, so each row starts logged in, with no task marked as running and no
    // queued media. startJob reads g_batchTasks.at(0) and relies on its own row being the first.
    UserSession::instance().setLogin(true);
    g_taskRunning = false;
    batchQueue().clear();
    g_srtEntries.clear();
}

bool TestEmptyScript::startJob(const QString &road, const QString &script)
{
    if (road == QLatin1String("start page")) {
        VideoSrtWidget page;
        // Each selector asks the dialogs for its file, in this order.
        for (const char *name : {"widget_VideoSelect", "widget_TxtSelect"})
            page.findChild<FileSelectWidget *>(QLatin1String(name))->slot_OpenFileDialog();
        // Set up after both files are chosen, so it counts just what the click sends.
        QSignalSpy request(g_signalProxy, &SignalProxy::signal_RequestAutoalignment);
        page.findChild<QPushButton *>(QStringLiteral("pushButton_Start"))->click();
        return request.count() == 1;
    }
    if (road == QLatin1String("editor")) {
        MainWidget page(nullptr);
        SrtThread *thread = page.progressWidget()->srtThread();
        thread->setJobDriver(failingDriver);
        g_mediaPath = m_media;
        g_textPath = script;
        // The signal carries no arguments, so both paths have to be in the globals before it is
        // sent.
        emit g_signalProxy->signal_NoticeAutoalignment();
        const bool started = g_taskRunning;
        // The thread belongs to a page about to go out of scope, so a started job is waited for
        // first.
        if (started)
            thread->wait();
        g_taskRunning = false;
        return started;
    }
    BatchAutoalignWidget page;
    page.batchThread()->setJobDriver(failingDriver);
    batchQueue().addMedia(m_media, script);
    page.slot_clickAllStartButton();
    // Read before the wait: it tells whether the row was handed out, not how it ended.
    const bool started = g_batchTasks.at(0).taken;
    page.batchThread()->wait();
    QCoreApplication::processEvents();
    return started;
}

void TestEmptyScript::refusedBeforeTheJob_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("refused");

    for (const char *road : {"start page", "editor", "batch"}) {
        // The blank-lines script is 7 bytes long and still refused, so a check of the file size
        // alone would not pass.
        QTest::addRow("%s, 0 bytes", road) << road << QByteArray() << true;
        QTest::addRow("%s, blank lines", road) << road << QByteArray("\r\n \r\n\t\n") << true;
        QTest::addRow("%s, text", road) << road << QByteArray("第一行\n") << false;
    }
}

void TestEmptyScript::refusedBeforeTheJob()
{
    QFETCH(QString, road);
    QFETCH(QByteArray, contents);
    QFETCH(bool, refused);

    const QString script = m_dir.filePath(QStringLiteral("讲座.txt"));
    QFile file(script);
    // The rows share one file name; truncating keeps an earlier row's text out of the 0-byte case.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    file.close();

    // The answers go out in order, media first and script second, as the start page asks for them.
    FakeDialogs fake({m_media, script});
    const bool started = startJob(road, script);

    QCOMPARE(started, !refused);
    const QStringList expected{QStringLiteral("文本文件“讲座.txt”没有内容，请选择有字幕文稿的文本文件！")};
    QCOMPARE(fake.questionTexts(), refused ? expected : QStringList());
}

QTEST_MAIN(TestEmptyScript)
#include "test_emptyscript.moc"
