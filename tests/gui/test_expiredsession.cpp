/*
 * Runs requests against a local service process and checks what the program does when they fail:
 * an ended session logs the user out with one message, while an unreachable service leaves the
 * login in place. runRoad drives one window or job to its end and returns the text it left behind.
 * init logs in afresh before each test; restartService then makes that session unknown to the
 * service, and closedPort makes the service unreachable. The login state, the service port and the
 * batch queue are shared by the tests, so each has to be put back.
 */
#include "accountrequests.h"
#include "appstate.h"
#include "batchautoalignwidget.h"
#include "batchqueue.h"
#include "consumerecordwidget.h"
#include "fakedialogs.h"
#include "guitestsupport.h"
#include "historywidget.h"
#include "loopback.h"
#include "persontipwidget.h"
#include "recognitionjob.h"
#include "sessionexpiry.h"
#include "signalproxy.h"
#include "srtprogresswidget.h"
#include "standinprocess.h"
#include "testenv.h"
#include "testmedia.h"
#include "usersession.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

// What a failed request leaves behind: the session check's verdict acted on.
class TestExpiredSession final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sessionStates_data();
    void sessionStates();
    void endedSessionLogsOut_data();
    void endedSessionLogsOut();
    void unreachableServiceKeepsLogin_data();
    void unreachableServiceKeepsLogin();
    void loggedOutFailureAsksNothing();
    void batchRowsStillWaitingPause();
    void networkOutagePausesWaitingRows();

private:
    void restartService();
    // Runs one road; returns what it left in its value field or tip line.
    QString runRoad(const QString &road);

    StandinProcess m_standin;
    QTemporaryDir m_dir;
    QString m_media;
    QString m_script;
};

void TestExpiredSession::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    QVERIFY(m_dir.isValid());
    m_media = m_dir.filePath(QStringLiteral("talk.wav"));
    QVERIFY(makeToneBurstMedia(m_media, 2));
    m_script = m_dir.filePath(QStringLiteral("talk.txt"));
    QFile script(m_script);
    // The script needs text: a batch row with an empty one would be refused before a request went
    // out, and these tests need the request to fail.
    QVERIFY(script.open(QIODevice::WriteOnly) && script.write("第一句\n第二句\n") > 0);
    script.close();
    // The account given here has to match the name and password that init logs in with.
    QVERIFY2(m_standin.start({QStringLiteral("--add-user"), QStringLiteral("alice:secret:36000")}),
             qPrintable(m_standin.errorString()));
    g_serviceHost = m_standin.host();
}

void TestExpiredSession::init()
{
    // The port comes first, because an earlier row may have left it on a closed one and the login
    // below needs the running service.
    g_servicePort = m_standin.servicePort();
    QString token;
    QCOMPARE(userLogin(QStringLiteral("alice"), QStringLiteral("secret"), token), 0);
    // The login hands the token back through its argument; the test itself marks the user as
    // logged in and stores the token, where sessionStates reads it again.
    UserSession::instance().setLogin(true);
    UserSession::instance().setSession(token);
    g_userName = QStringLiteral("alice");
}

// Sessions live only as long as the service runs.
void TestExpiredSession::restartService()
{
    // UserSession is left alone on purpose: it still says logged in and holds a token that the new
    // process has not issued. The port is read again because the new process may listen on another
    // one.
    m_standin.stop();
    QVERIFY2(m_standin.start({QStringLiteral("--add-user"), QStringLiteral("alice:secret:36000")}),
             qPrintable(m_standin.errorString()));
    g_servicePort = m_standin.servicePort();
}

// Each branch waits for its requests to end before it returns, since its window is a local object
// and goes away with the branch. A wait that runs out returns a sentence instead of the field's
// text, so the comparison in endedSessionLogsOut fails and prints which step got stuck. A name
// that matches no branch runs the editor job at the end.
QString TestExpiredSession::runRoad(const QString &road)
{
    if (road == QLatin1String("account pop-up")) {
        PersonTipWidget tip;
        tip.show();
        tip.refresh();
        if (!waitForAccountRequests())
            return QStringLiteral("the requests did not end");
        return child<QLabel>(&tip, "label_LeftTime")->text();
    }
    if (road == QLatin1String("record window balance")) {
        ConsumeRecordWidget window(nullptr);
        window.showBalance();
        if (!waitForAccountRequests())
            return QStringLiteral("the requests did not end");
        return child<QLineEdit>(&window, "lineEdit_leftTime")->text();
    }
    if (road == QLatin1String("record window lookup")) {
        ConsumeRecordWidget window(nullptr);
        child<QPushButton>(&window, "pushButton_lookup")->click();
        if (!waitForAccountRequests())
            return QStringLiteral("the requests did not end");
        // There is no single value to read on this road, so the empty string just says that it
        // ended in time.
        return QString();
    }
    if (road == QLatin1String("usage history")) {
        HistoryWidget window(nullptr);
        window.loadHistory();
        if (!waitForAccountRequests())
            return QStringLiteral("the requests did not end");
        return QString();
    }
    if (road == QLatin1String("batch job")) {
        BatchAutoalignWidget page;
        const int key = batchQueue().addMedia(m_media, m_script);
        page.slot_clickAllStartButton();
        if (!QTest::qWaitFor([&] { return batchQueue().state(key) == BatchQueue::State::Failed; }, 60000))
            return QStringLiteral("the row did not fail");
        // Failed is not yet the end: the worker may still be finishing and the session check may
        // still be under way, so both are waited for before the page is destroyed.
        if (!QTest::qWaitFor([&] { return !page.isBusy(); }, 10000) || !waitForAccountRequests())
            return QStringLiteral("the worker did not end");
        return QString();
    }
    // The editor's job, sent to the service for real.
    g_mediaPath = m_media;
    g_textPath.clear();
    g_taskType = true;
    SrtProgressWidget progress;
    // Connected before the job starts, so that the error signal cannot slip past it.
    QSignalSpy failed(g_signalProxy, &SignalProxy::signal_noticeGenerateSrtError);
    progress.startTask();
    if (!failed.wait(60000))
        return QStringLiteral("the job did not fail");
    // The error signal comes before the session check has answered. The tip line is read after
    // that answer, because an ended session replaces its text.
    if (!waitForAccountRequests())
        return QStringLiteral("the requests did not end");
    return progress.tipText();
}

void TestExpiredSession::sessionStates_data()
{
    // An empty session stands for the one init obtained. It cannot be put in the table, because Qt
    // Test builds the rows before init runs for the first of them.
    QTest::addColumn<QString>("session");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("state");

    QTest::addRow("logged in") << QString() << true << int(SessionState::Valid);
    QTest::addRow("unknown to the service") << QStringLiteral("not-a-session") << true << int(SessionState::Ended);
    QTest::addRow("service unreachable") << QString() << false << int(SessionState::Unknown);
}

void TestExpiredSession::sessionStates()
{
    QFETCH(QString, session);
    QFETCH(bool, reachable);
    QFETCH(int, state);

    // Just the port changes and the session stays good, so Unknown can come from the lost
    // connection alone.
    if (!reachable)
        g_servicePort = closedPort();
    const QString asked = session.isEmpty() ? UserSession::instance().session() : session;
    QCOMPARE(int(checkSession(asked)), state);
}

void TestExpiredSession::endedSessionLogsOut_data()
{
    // The left column is what runRoad should return. Value fields end up empty, the editor's tip
    // line shows the session message, and the lookup, history and batch roads return an empty
    // string because runRoad reads no text there.
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("left");

    QTest::addRow("account pop-up") << QStringLiteral("account pop-up") << QString();
    QTest::addRow("record window balance") << QStringLiteral("record window balance") << QString();
    QTest::addRow("record window lookup") << QStringLiteral("record window lookup") << QString();
    QTest::addRow("usage history") << QStringLiteral("usage history") << QString();
    QTest::addRow("editor job") << QStringLiteral("editor job") << sessionEndedText();
    QTest::addRow("batch job") << QStringLiteral("batch job") << QString();
}

void TestExpiredSession::endedSessionLogsOut()
{
    QFETCH(QString, road);
    QFETCH(QString, left);

    // After this the program believes it is logged in while the service no longer knows the
    // session, which is the state each road has to discover by itself.
    restartService();
    FakeDialogs fake;
    QSignalSpy logout(g_signalProxy, &SignalProxy::signal_NoticeLogout);

    QCOMPARE(runRoad(road), left);

    // Comparing the whole list means the session message comes exactly once, with no second box
    // about the failed request itself.
    QCOMPARE(fake.questionTexts(), QStringList{sessionEndedText()});
    QVERIFY(sessionEndedText().startsWith(QStringLiteral("会话错误")));
    QVERIFY(!UserSession::instance().isLogin());
    QCOMPARE(logout.count(), 1);
}

void TestExpiredSession::unreachableServiceKeepsLogin_data()
{
    // The two account windows report a failed query in a box, hence 1. The editor shows the
    // failure in its tip line and the batch in its row, so neither opens a box.
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("messages");

    QTest::addRow("account pop-up") << QStringLiteral("account pop-up") << 1;
    QTest::addRow("record window balance") << QStringLiteral("record window balance") << 1;
    QTest::addRow("editor job") << QStringLiteral("editor job") << 0;
    QTest::addRow("batch job") << QStringLiteral("batch job") << 0;
}

void TestExpiredSession::unreachableServiceKeepsLogin()
{
    QFETCH(QString, road);
    QFETCH(int, messages);

    g_servicePort = closedPort();
    FakeDialogs fake;
    QSignalSpy logout(g_signalProxy, &SignalProxy::signal_NoticeLogout);

    const QString left = runRoad(road);

    const QStringList texts = fake.questionTexts();
    QCOMPARE(texts.size(), messages);
    // The prefix is 5 characters long, so a size above 5 means that a reason follows it.
    for (const QString &text : texts)
        QVERIFY2(text.startsWith(QStringLiteral("查询失败：")) && text.size() > 5, qPrintable(text));
    // The tip line has to give some reason, but not the session message: with the service
    // unreachable, nobody has said that the session ended.
    if (road == QLatin1String("editor job"))
        QVERIFY2(!left.isEmpty() && left != sessionEndedText(), qPrintable(left));
    else
        QCOMPARE(left, QString());  // never the form's placeholder or an old number
    QVERIFY(UserSession::instance().isLogin());
    QCOMPARE(logout.count(), 0);
}

// After the first row finds the session ended, the rows still waiting do not
// go out one by one on it: they pause, and the user is told once.
void TestExpiredSession::batchRowsStillWaitingPause()
{
    restartService();
    FakeDialogs fake;
    BatchAutoalignWidget page;
    const int first = batchQueue().addMedia(m_media, m_script);
    const int second = batchQueue().addMedia(m_media, m_script);
    // The box comes up over rows that already say what happened.
    QString firstUnderBox;
    QString secondUnderBox;
    // The texts are read while the box is open. A check after the run would see the same final
    // rows even if they had been updated only once the user had closed the box.
    fake.whenAsked = [&](const AskedDialog &) {
        const QAbstractItemModel *rows = child<QTableView>(&page, "tableView")->model();
        firstUnderBox = rows->index(0, 5).data().toString();
        secondUnderBox = rows->index(1, 5).data().toString();
    };
    child<QToolButton>(&page, "toolButton_AllStart")->click();
    QTRY_COMPARE_WITH_TIMEOUT(batchQueue().state(first), BatchQueue::State::Failed, 60000);
    // The second row and the message are settled only when the worker has stopped, so the checks
    // wait for more than the first row's failure.
    QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 10000);
    QCOMPARE(firstUnderBox, QStringLiteral("操作失败：") + sessionEndedText());
    // Here the waiting row says no more than that it is paused; after a network outage it also
    // names the cause, as networkOutagePausesWaitingRows checks.
    QCOMPARE(secondUnderBox, QStringLiteral("已暂停"));
    QCOMPARE(batchQueue().state(second), BatchQueue::State::Paused);
    // The row says why: the session, not the network error the refusal came as.
    QCOMPARE(batchQueue().task(first).statusText, QStringLiteral("操作失败：") + sessionEndedText());
    QCOMPARE(fake.questionTexts(), QStringList{sessionEndedText()});
    QVERIFY(!UserSession::instance().isLogin());
    // init does not empty the batch queue, so the test takes its own rows out.
    batchQueue().clear();
}

// The service gone for a moment: the row it failed under says why, the rows
// still waiting pause saying why, and one start afterwards runs them all.
void TestExpiredSession::networkOutagePausesWaitingRows()
{
    FakeDialogs fake;
    BatchAutoalignWidget page;
    QList<int> keys;
    for (int i = 0; i < 3; ++i)
        keys << batchQueue().addMedia(m_media, m_script);
    // Stopped after the login and before the start, so the first row is the one to meet the lost
    // connection.
    m_standin.stop();
    child<QToolButton>(&page, "toolButton_AllStart")->click();
    QTRY_COMPARE_WITH_TIMEOUT(batchQueue().state(keys[0]), BatchQueue::State::Failed, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 10000);
    QCOMPARE(batchQueue().task(keys[0]).statusText, QStringLiteral("操作失败：无法申请到网络套接字"));
    // Of the three rows, mid(1) leaves the second and the third. They were still waiting when the
    // first failed, so they must be paused, not failed.
    for (int key : keys.mid(1)) {
        QCOMPARE(batchQueue().state(key), BatchQueue::State::Paused);
        QCOMPARE(batchQueue().task(key).statusText, QStringLiteral("已暂停：网络连接失败"));
    }
    // Without an answer from the service there is no verdict on the session, so no box appears and
    // the login stays.
    QVERIFY(fake.questionTexts().isEmpty());
    QVERIFY(UserSession::instance().isLogin());

    // Back again; its sessions went with it.
    QVERIFY2(m_standin.start({QStringLiteral("--add-user"), QStringLiteral("alice:secret:36000")}),
             qPrintable(m_standin.errorString()));
    // Called by hand to take over the new port and log in again. Without it, the second start
    // would go to the old port or carry a session that the new process does not know.
    init();
    child<QToolButton>(&page, "toolButton_AllStart")->click();
    for (int key : keys)
        QTRY_COMPARE_WITH_TIMEOUT(batchQueue().state(key), BatchQueue::State::Done, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 10000);
    batchQueue().clear();
}

void TestExpiredSession::loggedOutFailureAsksNothing()
{
    // The restart makes the stored session a dead one: if the check asked the service in spite of
    // the logout, the verdict would be Ended and the test would notice.
    restartService();
    UserSession::instance().setLogin(false);
    FakeDialogs fake;
    QSignalSpy logout(g_signalProxy, &SignalProxy::signal_NoticeLogout);
    bool ended = false;
    bool otherwise = false;
    // One callback is for an ended session, the other for the remaining outcomes. While logged out
    // the second one has run by the time the call returns, so the checks below need no wait.
    checkSessionAfterFailure(31, nullptr, [&] { ended = true; }, [&] { otherwise = true; });
    QCOMPARE(accountRequestsPending(), 0);  // nothing to ask while logged out
    QVERIFY(!ended);
    QVERIFY(otherwise);
    QVERIFY(fake.asked.isEmpty());
    QCOMPARE(logout.count(), 0);
}

QTEST_MAIN(TestExpiredSession)
#include "test_expiredsession.moc"
