/*
 * Checks that stopWorkerThreads tells whether the threads below a window ended within the given
 * wait, and that quitApplication ends the event loop without closing windows. The first test runs
 * once per data row against a Worker, a thread held by a gate that the test itself opens, so it
 * can always be ended and joined.
 */
#include "guitestsupport.h"
#include "waitablevalue.h"
#include "workerthreads.h"

#include <QThread>
#include <QWidget>
#include <QtTest>

namespace {

// A worker that either honours interruption requests or keeps going until released.
class Worker : public QThread
{
public:
    Worker(bool honoursInterruption, QObject *parent)
        : QThread(parent), m_honours(honoursInterruption) {}
    Gate release;

protected:
    void run() override
    {
        if (!m_honours) {
            release.wait();
            return;
        }
        // An interruption request wakes nothing: it is looked at every 5 ms.
        while (!release.waitFor(std::chrono::milliseconds(5))) {
            if (isInterruptionRequested())
                return;
        }
    }

private:
    bool m_honours;
};

} // namespace

class TestWorkerThreads final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { failOnConnectWarnings(); }
    void stopBeforeTeardown_data();
    void stopBeforeTeardown();
    void quitEndsTheLoopOnly();
};

void TestWorkerThreads::stopBeforeTeardown_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("honours");
    QTest::addColumn<bool>("stopped");
    // A worker that was never started counts as stopped.
    QTest::addRow("no worker running") << false << true << true;
    QTest::addRow("worker stops on request") << true << true << true;
    // This worker looks only at its gate, so the 100 ms run out: the call gives false and
    // isRunning() stays true.
    QTest::addRow("worker busy past the wait") << true << false << false;
}

void TestWorkerThreads::stopBeforeTeardown()
{
    QFETCH(bool, running);
    QFETCH(bool, honours);
    QFETCH(bool, stopped);
    auto *window = new QWidget;
    // The worker sits two levels below the window, so a look at direct children alone would miss
    // it.
    auto *holder = new QObject(window);
    auto *worker = new Worker(honours, holder);
    if (running)
        worker->start();
    QCOMPARE(stopWorkerThreads(window, 100), stopped);
    QCOMPARE(worker->isRunning(), !stopped);
    // The caller keeps a busy worker alive; here it is released and joined.
    worker->release.open();
    // Joining comes before the delete, because destroying a QThread that still runs is fatal.
    QVERIFY(worker->wait(5000));
    delete window;
}

void TestWorkerThreads::quitEndsTheLoopOnly()
{
    QWidget window;
    window.show();
    // The zero timer fires only once exec() runs, so there is a loop to end.
    QTimer::singleShot(0, &window, []() { quitApplication(); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestWorkerThreads)
#include "test_workerthreads.moc"
