/*
 * Runs the subtitle job of SrtProgressWidget and its SrtThread with a scripted driver in place of
 * the real service, then checks what reaches the GUI. A test installs the driver on the panel's
 * thread, and runJob starts the task and waits for the thread to finish. Progress reports and the
 * result then show up in the bar, the tip, the signals of g_signalProxy and the g_ variables.
 * init() puts those variables back to known values first, so a changed or kept value can be
 * recognised.
 */
#include "appstate.h"
#include "guitestsupport.h"
#include "recognitionjob.h"
#include "servicecontext.h"
#include "signalproxy.h"
#include "signalrecorder.h"
#include "srtentry.h"
#include "srtfixtures.h"
#include "srtprogresswidget.h"
#include "srtthread.h"
#include "testenv.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

// The "reports" column of progressReports_data carries this type, and QtTest stores column values
// through the metatype system.
Q_DECLARE_METATYPE(QVector<int>)

namespace {

// Reports the given stages as (stage, pos, total) triples, then returns result
// with two entries in its list and a WAV path.
SrtJobDriver scriptedDriver(QVector<int> reports, int result)
{
    // The lambda holds its own copies of reports and result, because it runs later on the job's
    // thread, when the parameters of scriptedDriver are gone.
    return [reports, result](const SrtJobInput &, SrtEntryList &entries, SrtProgressCallback callback,
                             void *owner, QString *wavPath) {
        // Steps by whole triples, and an incomplete one at the end is skipped: six values give i =
        // 0 and 3, seven values give the same two reports.
        for (int i = 0; i + 2 < reports.size(); i += 3) {
            SrtProgressInfo info;
            info.stage = reports[i];
            info.pos = reports[i + 1];
            info.total = reports[i + 2];
            // Handed back exactly as received, since the callback gets no other argument than this
            // struct.
            info.owner = owner;
            callback(&info);
        }
        // Any other code leaves the list and the path as the caller passed them, which is how a
        // failed job with no output is played.
        if (result == 0) {
            entries = {entryMs(1000, 2000, "one"), entryMs(3000, 4500, "two")};
            *wavPath = QStringLiteral("/job/audio.wav");
        }
        return result;
    };
}

} // namespace

class TestSrtThread final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void percent_data();
    void percent();
    void progressReports_data();
    void progressReports();
    void completionSwapsListThenRebuilds();
    void failureKeepsList_data();
    void failureKeepsList();
    void jobCopiesItsInputs();

private:
    // Kept out of the private slots, because QtTest runs those as test functions.
    void runJob(SrtProgressWidget &panel);
};

void TestSrtThread::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
}

// QtTest calls this before each test function and again before each data row. The single "old"
// entry and "/before.wav" differ from what the driver delivers, so a test can tell a replaced list
// from a kept one.
void TestSrtThread::init()
{
    g_srtEntries = {entryMs(0, 500, "old")};
    g_wavPath = QStringLiteral("/before.wav");
    g_mediaPath = QStringLiteral("/media/a.mp4");
    g_textPath = QStringLiteral("/media/a.txt");
    // The state of a job already under way: a successful end has to clear both flags, a failed one
    // just g_taskType.
    g_taskRunning = true;
    g_taskType = true;
}

// Returns once the worker has ended, so a caller may then replace the driver or read what it
// wrote. A timeout fails the test but leaves just this helper; the caller's remaining lines still
// run.
void TestSrtThread::runJob(SrtProgressWidget &panel)
{
    // Connected before the start, or a quick job could end unrecorded and the wait below would
    // time out.
    SignalRecorder finished(panel.srtThread(), &QThread::finished);
    panel.startTask();
    // Recorded after everything the worker queued to the GUI thread before it ended.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 20000);
}

// The result is a whole number cut off, not rounded: 2 of 3 gives 66. A zero total or a negative
// position gives 0, while 150 of 100 stays 150, so the caller has to deal with values above 100.
// The row with 60000000 needs 64-bit arithmetic, as 60000000 * 100 does not fit in 32 bits.
void TestSrtThread::percent_data()
{
    QTest::addColumn<qint64>("pos");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::addRow("final report") << qint64(1) << qint64(1) << 100;
    QTest::addRow("quarter") << qint64(50) << qint64(200) << 25;
    QTest::addRow("truncated") << qint64(2) << qint64(3) << 66;
    QTest::addRow("total 0") << qint64(5) << qint64(0) << 0;
    QTest::addRow("nothing parsed") << qint64(0) << qint64(0) << 0;
    QTest::addRow("negative") << qint64(-3) << qint64(10) << 0;
    QTest::addRow("tens of megabytes") << qint64(60000000) << qint64(80000000) << 75;
    QTest::addRow("past the total") << qint64(150) << qint64(100) << 150;
}

void TestSrtThread::percent()
{
    QFETCH(qint64, pos);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(SrtProgressWidget::percentOf(pos, total), percent);
}

// The last report decides the tip, even when its value is not taken into the bar. In "above 100
// keeps the bar", 2 of 5 sets 40, then 7 of 5 would be 140 and is dropped. In "negative shows 0",
// 3 of 5 sets 60 and the next report pulls it back to 0.
void TestSrtThread::progressReports_data()
{
    QTest::addColumn<QVector<int>>("reports");  // stage, pos, total
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("tip");
    QTest::addRow("audio upload") << QVector<int>{1, 30000000, 60000000} << 50 << "正在上传音频...";
    QTest::addRow("script upload") << QVector<int>{1, 10, 10, 2, 1, 4} << 25 << "正在上传文本...";
    QTest::addRow("service") << QVector<int>{3, 9, 10} << 90 << "正在生成字幕...";
    QTest::addRow("unparsed keeps 0") << QVector<int>{0, 0, 0} << 0 << "正在生成字幕...";
    QTest::addRow("above 100 keeps the bar") << QVector<int>{1, 2, 5, 3, 7, 5} << 40 << "正在生成字幕...";
    QTest::addRow("negative shows 0") << QVector<int>{1, 3, 5, 3, -1, 5} << 0 << "正在生成字幕...";
    QTest::addRow("final report") << QVector<int>{3, 5, 10, 4, 1, 1} << 100 << "正在生成字幕...";
}

// Plays the same reports twice on one panel: first with error 3, to read the bar and the error
// text that ends up in the tip, then with success, to read the tips from the signal itself.
void TestSrtThread::progressReports()
{
    QFETCH(QVector<int>, reports);
    QFETCH(int, bar);
    QFETCH(QString, tip);
    SrtProgressWidget panel(nullptr);
    panel.srtThread()->setJobDriver(scriptedDriver(reports, 3));
    runJob(panel);
    QCoreApplication::processEvents();
    QCOMPARE(panel.progressValue(), bar);
    // The error arrives after the reports and replaces the tip.
    QCOMPARE(panel.tipText(), serviceErrorText(3));
    // Attached after the first run, so the count below covers the second run alone.
    SignalRecorder progress(panel.srtThread(), &SrtThread::signal_noticeProgress);
    panel.srtThread()->setJobDriver(scriptedDriver(reports, 0));
    runJob(panel);
    // One signal per triple, including those whose percentage the bar refuses.
    QCOMPARE(progress.size(), reports.size() / 3);
    QCOMPARE(progress.last().at(2).toString(), tip);
}

// The order matters to the receivers: the new list must be in g_srtEntries before
// signal_srtListReplaced tells them to rebuild from it.
void TestSrtThread::completionSwapsListThenRebuilds()
{
    QWidget overlay;
    // Owned by the overlay as its child, so it must not be deleted here.
    auto *panel = new SrtProgressWidget(&overlay);
    overlay.show();
    QStringList order;
    int rowsAtRebuild = -1;
    QString waveFile;
    // The overlay is the context object of these connections, which ends them with the test; the
    // proxy lives on, and the lambdas refer to local variables.
    connect(g_signalProxy, &SignalProxy::signal_noticeShowBottomtoolWidget, &overlay,
            [&]() { order << "bottom"; });
    connect(g_signalProxy, &SignalProxy::signal_srtListReplaced, &overlay, [&]() {
        order << "table";
        // Read inside the handler: 2 means the swap came first, 1 would mean the old list was
        // still there.
        rowsAtRebuild = g_srtEntries.size();
    });
    connect(g_signalProxy, &SignalProxy::signal_showJobMedia, &overlay, [&](const QString &file) {
        order << "media";
        waveFile = file;
    });
    QSignalSpy errors(g_signalProxy, &SignalProxy::signal_noticeGenerateSrtError);
    panel->srtThread()->setJobDriver(scriptedDriver({1, 5, 10, 3, 1, 2, 4, 1, 1}, 0));
    runJob(*panel);

    // The thread's end is not the end of the job: the flag drops later, on the GUI thread, so it
    // is polled.
    QTRY_VERIFY(!g_taskRunning);
    // The views follow the list at once; the player and waveform once the
    // overlay goes.
    QCOMPARE(order, QStringList({"table", "bottom", "media"}));
    QCOMPARE(rowsAtRebuild, 2);
    QCOMPARE(g_srtEntries.size(), 2);
    QCOMPARE(g_srtEntries.at(1).text, QByteArray("two"));
    QCOMPARE(g_wavPath, QStringLiteral("/job/audio.wav"));
    // The signal carries the media file, not the WAV path the job delivered.
    QCOMPARE(waveFile, g_mediaPath);
    QCOMPARE(g_taskType, false);
    QVERIFY(overlay.isHidden());
    QCOMPARE(panel->progressValue(), 100);
    QCOMPARE(errors.size(), 0);
}

// A code without a text of its own, such as 999, falls back to the text of code 1.
void TestSrtThread::failureKeepsList_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addRow("no status code") << -2 << "数据格式错误！";
    QTest::addRow("status 3") << 3 << serviceErrorText(3);
    QTest::addRow("unknown status") << 999 << serviceErrorText(1);
}

void TestSrtThread::failureKeepsList()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QWidget overlay;
    auto *panel = new SrtProgressWidget(&overlay);
    overlay.show();
    QSignalSpy errors(g_signalProxy, &SignalProxy::signal_noticeGenerateSrtError);
    QSignalSpy rebuilds(g_signalProxy, &SignalProxy::signal_StartEditSrt);
    panel->srtThread()->setJobDriver(scriptedDriver({1, 5, 10}, code));
    runJob(*panel);

    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(panel->tipText(), text);
    // Plain text keeps the label from reading markup in a message.
    QCOMPARE(panel->findChild<QLabel *>("label_Tip")->textFormat(), Qt::PlainText);
    QCOMPARE(g_taskType, false);
    // Unlike success, failure leaves the running flag set while the overlay stays up.
    QVERIFY(g_taskRunning);
    QVERIFY(overlay.isVisible());
    // Past the pause after which a finished job hides its overlay: a failed
    // one stays up, and nothing rebuilds the list meanwhile. Nothing happens
    // to wait for, so this one waits out the time.
    QTest::qWait(300);
    QVERIFY(g_taskRunning);
    QVERIFY(overlay.isVisible());
    QCOMPARE(rebuilds.size(), 0);
    QCOMPARE(g_srtEntries.size(), 1);
    QCOMPARE(g_srtEntries.at(0).text, QByteArray("old"));
    QCOMPARE(g_wavPath, QStringLiteral("/before.wav"));
}

// The driver writes to a local variable from the worker thread; reading it is in order because
// runJob has waited for that thread to finish. The result 5 ends the job as a failure, so no list
// is delivered.
void TestSrtThread::jobCopiesItsInputs()
{
    SrtProgressWidget panel(nullptr);
    SrtJobInput seen;
    panel.srtThread()->setJobDriver([&seen](const SrtJobInput &input, SrtEntryList &, SrtProgressCallback,
                                            void *, QString *) {
        seen = input;
        return 5;
    });
    UserSession::instance().setSession(QStringLiteral("token"));
    g_userName = QStringLiteral("alice");
    for (bool recognition : {false, true}) {
        // Set on each pass, since the end of a job resets it to false.
        g_taskType = recognition;
        runJob(panel);
        QCOMPARE(seen.mediaPath, QStringLiteral("/media/a.mp4"));
        // Recognition works without a script, so the path arrives empty although g_textPath is
        // still set.
        QCOMPARE(seen.scriptPath, recognition ? QString() : QStringLiteral("/media/a.txt"));
        QCOMPARE(seen.session, QStringLiteral("token"));
        QCOMPARE(seen.userName, QStringLiteral("alice"));
        QCOMPARE(seen.recognition, recognition);
    }
}

// Supplies main() with a Qt application object. The moc include after it is needed because a class
// with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestSrtThread)
#include "test_srtthread.moc"
