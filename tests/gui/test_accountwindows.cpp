/*
 * Drives the account dialogs for password change, code redemption, balance, records and usage
 * history through their own widgets, and compares what they show with the answers of one service
 * process started for the whole run. Before each test, init() points the global addresses at that
 * process and logs alice in again, so a test may redirect them to a closed port or to a canned
 * local server without restoring them. Requests finish asynchronously, so results are read after
 * waitForAccountRequests() or inside a QTRY check. The password, the spent codes and the records
 * stay in the process from test to test.
 */
#include "accountrequests.h"
#include "appstate.h"
#include "browser.h"
#include "consumerecordwidget.h"
#include "fakedialogs.h"
#include "exchangeivcodewidget.h"
#include "exchangetipwidget.h"
#include "fakepasswordstore.h"
#include "guitestsupport.h"
#include "historywidget.h"
#include "loopback.h"
#include "recognitionjob.h"
#include "settings.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "standinprocess.h"
#include "subtitleprojectpage.h"
#include "testenv.h"
#include "testmedia.h"
#include "updatepwdwidget.h"
#include "urlcatcher.h"
#include "usersession.h"

#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// One-shot HTTP server on loopback: records the request line and answers
// with the given reply bytes (or never, when they are empty).
class CaptureServer : public QObject
{
public:
    // A held server keeps its answer until release().
    explicit CaptureServer(QByteArray reply, bool held = false) : m_reply(std::move(reply)), m_held(held)
    {
        // Port 0 lets the system pick a free port, which port() reports afterwards, so tests need
        // no fixed number that could already be taken.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_closed; });
            // The request can arrive in several pieces, so the bytes gather in m_request until the
            // blank line that ends an HTTP header has come. Answering on the first piece could
            // leave target() with half a request line.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                m_request += socket->readAll();
                // With an empty reply the connection stays open and silent, which is how
                // redemptionFailures() produces its case without an answer.
                if (!m_request.contains("\r\n\r\n") || m_reply.isEmpty())
                    return;
                if (m_held)
                    m_waiting = socket;
                else
                    answer(socket);
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // For a first line such as "GET /a?b HTTP/1.1" the part at index 1 is "/a?b", still
    // percent-encoded as it was sent. value(1) gives an empty array instead of an access out of
    // range when there is no such part.
    QByteArray target() const { return m_request.left(m_request.indexOf('\n')).split(' ').value(1); }
    bool isAnswerHeld() const { return !m_waiting.isNull(); }
    // The flag is cleared first, so a request that completes after this call is answered at once,
    // while one already waiting is answered here.
    void release()
    {
        m_held = false;
        if (m_waiting)
            answer(m_waiting);
    }
    // Connections ended, by either side.
    int closedConnections() const { return m_closed; }

private:
    void answer(QTcpSocket *socket)
    {
        socket->write(m_reply);
        // Qt closes the socket after the pending bytes are written, so the reply just queued is
        // not cut off. The client also sees the connection end, as it expects after an HTTP/1.0
        // answer.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_reply;
    bool m_held;
    // Turns null when the socket is deleted, so release() does not write to a connection that has
    // gone in the meantime.
    QPointer<QTcpSocket> m_waiting;
    QByteArray m_request;
    int m_closed = 0;
};

// An empty body still gives a complete answer with "Content-Length: 0". That differs from giving
// CaptureServer empty reply bytes, which means no answer at all.
QByteArray httpReply(const QByteArray &status, const QByteArray &body)
{
    return "HTTP/1.0 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Hidden tips are left out, because a widget that was closed can stay among the top-level widgets
// until it is deleted.
QList<ExchangeTipWidget *> visibleTips()
{
    QList<ExchangeTipWidget *> tips;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *tip = qobject_cast<ExchangeTipWidget *>(w))
            if (tip->isVisible())
                tips << tip;
    return tips;
}

void closeTips()
{
    for (ExchangeTipWidget *tip : visibleTips())
        tip->close();
    // Deletions requested by deleteLater() normally wait for the event loop. Running them now
    // keeps closed windows from being found by the next look at the top-level widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Qt Test runs these slots in the order declared. A redeemed code is refused the next time, so a
// new test must not spend GIFT1, GIFT2 or "a&b,c" ahead of the tests that redeem them.
class TestAccountWindows final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void passwordChecks_data();
    void passwordChecks();
    void passwordFieldsTakeOnlyAllowedCharacters();
    void passwordChangeTakesEffect_data();
    void passwordChangeTakesEffect();
    void redemptionAgainstService_data();
    void redemptionAgainstService();
    void redemptionRequestIsEncoded_data();
    void redemptionRequestIsEncoded();
    void redemptionFailures_data();
    void redemptionFailures();
    void closedDialogShowsNoTip();
    void recordTableAfterJobAndRedemption();
    void balanceAndLookupFailures();
    void loggedOutGates();
    void usageHistoryFromService();
    void startPageReplacesWindows();
    void paymentPageOpensAddress();

private:
    void login(const QString &password);
    bool runJob();

    StandinProcess m_standin;
    // Lives as long as the test object, so the recording made by the first runJob() is reused by
    // the later ones.
    QTemporaryDir m_dir;
};

void TestAccountWindows::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    // The number after each code is its worth in seconds: the 1800 of GIFT1 appears later as 30分
    // and the 60 of GIFT2 as 1分钟. The expected texts of the redemption tests depend on these
    // values.
    QVERIFY2(m_standin.start({"--add-user", "alice:secret:36000", "--add-code", "GIFT1:1800", "--add-code",
                              "GIFT2:60", "--add-code", "a&b,c:120"}),
             qPrintable(m_standin.errorString()));
    g_userName = QStringLiteral("alice");
    g_isAutoLogin = false;
    // The update address is on loopback too, so a lookup started by some window would not leave
    // this machine.
    g_updateHost = QStringLiteral("127.0.0.1");
    g_updatePort = closedPort();
}

void TestAccountWindows::init()
{
    // A test that fails halfway leaves its tip on screen, and the next test that waits for exactly
    // one visible tip would then fail as well.
    closeTips();
    g_serviceHost = m_standin.host();
    g_servicePort = m_standin.servicePort();
    g_redeemHost = m_standin.host();
    g_redeemPort = m_standin.httpPort();
    g_userName = QStringLiteral("alice");
    // The addresses above must be set first, since the test before may have left them on a closed
    // port or on a server that no longer exists.
    login(QStringLiteral("secret"));
}

void TestAccountWindows::login(const QString &password)
{
    QString session;
    // On failure QCOMPARE returns from this method, so the login flag and the session below are
    // set only after the service has accepted the password.
    QCOMPARE(userLogin(QStringLiteral("alice"), password, session), 0);
    UserSession::instance().setLogin(true);
    UserSession::instance().setSession(session);
}

// One recognition job on a short recording: a usage and a cost record, the newest.
bool TestAccountWindows::runJob()
{
    const QString media = m_dir.filePath(QStringLiteral("talk.wav"));
    if (!QFile::exists(media) && !makeToneBurstMedia(media, 2))
        return false;
    SrtEntryList entries;
    return runRecognitionJob(media, QString(), UserSession::instance().session(), g_userName, true, entries, nullptr,
                             nullptr)
        == 0;
}

void TestAccountWindows::passwordChecks_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    // With all three fields empty the message about the current password must win, so this row
    // also fixes the order of the checks.
    QTest::addRow("all empty") << "" << "" << "" << "原密码不能为空！";
    QTest::addRow("new empty") << "secret" << "" << "x" << "新密码不能为空！";
    QTest::addRow("confirm empty") << "secret" << "abc" << "" << "确认密码不能为空！";
    // "Abc" against "abc" shows that the two new passwords are compared with regard to case.
    QTest::addRow("case differs") << "secret" << "Abc" << "abc" << "两次输入密码不一致！";
    // The one row whose input is complete and consistent, so the refusal has to come from the
    // check of the current password.
    QTest::addRow("wrong current") << "wrong" << "abc" << "abc" << "更新密码失败";
}

void TestAccountWindows::passwordChecks()
{
    QFETCH(QString, current);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    UpdatePwdWidget dialog(nullptr);
    dialog.show();
    child<QLineEdit>(&dialog, "lineEdit_OriginPwd")->setText(current);
    child<QLineEdit>(&dialog, "lineEdit_NewPwd")->setText(newPassword);
    child<QLineEdit>(&dialog, "lineEdit_ConfirmPwd")->setText(confirm);
    // Must exist before the click, so that the message the dialog brings up is recorded instead of
    // waiting for a user.
    FakeDialogs dialogs;
    child<QPushButton>(&dialog, "pushButton_Confirm")->click();
    QVERIFY(waitForAccountRequests());
    const QStringList texts = dialogs.questionTexts();
    QCOMPARE(texts.size(), 1);
    // Only the start is compared, because a refused change carries a reason after the fixed text.
    QVERIFY2(texts.first().startsWith(message), qPrintable(texts.first()));
    if (message == QStringLiteral("更新密码失败"))
        QVERIFY(texts.first().size() > message.size());  // the library's reason follows
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QLineEdit>(&dialog, "lineEdit_OriginPwd")->text(), current);
    QString session;
    // Logging in with the old password proves that the refused attempt changed nothing in the
    // service, whatever the dialog says.
    QCOMPARE(userLogin(QStringLiteral("alice"), QStringLiteral("secret"), session), 0);
}

void TestAccountWindows::passwordFieldsTakeOnlyAllowedCharacters()
{
    UpdatePwdWidget dialog(nullptr);
    dialog.show();
    for (const char *name : {"lineEdit_OriginPwd", "lineEdit_NewPwd", "lineEdit_ConfirmPwd"}) {
        auto *edit = child<QLineEdit>(&dialog, name);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        // The text is typed key by key, as a user would enter it. Of the twelve characters the
        // space, "-", "!" and "#" are dropped and the other eight stay in order.
        QTest::keyClicks(edit, QStringLiteral("a b-c@d_E9!#"));
        QCOMPARE(edit->text(), QStringLiteral("abc@d_E9"));
    }
    child<QPushButton>(&dialog, "pushButton_Cancel")->click();
    QVERIFY(dialog.isHidden());
}

void TestAccountWindows::passwordChangeTakesEffect_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addRow("remembered") << true;
    QTest::addRow("not remembered") << false;
}

void TestAccountWindows::passwordChangeTakesEffect()
{
    QFETCH(bool, remember);
    ScopedFakePasswordStore store;
    g_isRememberPwd = remember;
    g_userPwd = QStringLiteral("secret");
    // The store starts with the old password in both rows, so the check below can tell an updated
    // entry from one left alone.
    store.store.passwords.insert(QStringLiteral("alice"), QStringLiteral("secret"));

    UpdatePwdWidget dialog(nullptr);
    dialog.show();
    // The blanks around the current password must not matter: the change is expected to succeed
    // although the account's password is "secret".
    child<QLineEdit>(&dialog, "lineEdit_OriginPwd")->setText(QStringLiteral(" secret "));
    child<QLineEdit>(&dialog, "lineEdit_NewPwd")->setText(QStringLiteral("n3w_Pass"));
    child<QLineEdit>(&dialog, "lineEdit_ConfirmPwd")->setText(QStringLiteral("n3w_Pass"));
    bool hiddenBeforeMessage = false;
    FakeDialogs dialogs;
    // Records the state at the moment the message comes up. After the click the dialog is hidden
    // in any case, so a later check could not show that it was hidden before the message.
    dialogs.whenAsked = [&](const AskedDialog &) { hiddenBeforeMessage = dialog.isHidden(); };
    child<QPushButton>(&dialog, "pushButton_Confirm")->click();
    QVERIFY(waitForAccountRequests());
    QCOMPARE(dialogs.questionTexts(), QStringList{QStringLiteral("更新密码成功！")});
    QVERIFY(hiddenBeforeMessage);
    QVERIFY(dialog.isHidden());

    QString message;
    QCOMPARE(userLogin(QStringLiteral("alice"), QStringLiteral("secret"), message), -1);
    QCOMPARE(userLogin(QStringLiteral("alice"), QStringLiteral("n3w_Pass"), message), 0);
    // With remembering on, both the store and g_userPwd follow the change. With it off, both keep
    // the old value, because the new password must not be kept anywhere without consent.
    const QString stored = remember ? QStringLiteral("n3w_Pass") : QStringLiteral("secret");
    QCOMPARE(store.store.passwords.value(QStringLiteral("alice")), stored);
    QCOMPARE(g_userPwd, stored);
    // The file need not exist, so it is looked at only when it opens. The new password must not
    // stand in it as plain text in either row.
    QFile config(g_dataRootPath + QStringLiteral("/Quvexa/Config.ini"));
    if (config.open(QIODevice::ReadOnly))
        QVERIFY(!config.readAll().contains("n3w_Pass"));

    QString error;
    // Puts the old password back in the service, because init() logs in with "secret" before the
    // next row and the tests after it.
    QCOMPARE(changePassword(QStringLiteral("alice"), QStringLiteral("n3w_Pass"), QStringLiteral("secret"), error), 0);
    g_isRememberPwd = false;
}

void TestAccountWindows::redemptionAgainstService_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("tip");
    // The row order matters: this row spends GIFT2, with blanks around it that must be trimmed,
    // and the next row relies on the code being used up.
    QTest::addRow("good code") << "  GIFT2 " << "兑换成功！\n您已获得1分钟使用时长";
    QTest::addRow("used code") << "GIFT2" << "兑换失败：兑换码已被使用";
    QTest::addRow("unknown code") << "NOPE" << "兑换失败：兑换码无效";
    QTest::addRow("empty code") << "" << "兑换失败：兑换码无效";
    QTest::addRow("code with & and ,") << "a&b,c" << "兑换成功！\n您已获得2分钟使用时长";
}

void TestAccountWindows::redemptionAgainstService()
{
    QFETCH(QString, code);
    QFETCH(QString, tip);
    // The dialog deletes itself on close, so it is watched through a QPointer and must not be a
    // stack object or be deleted here.
    QPointer<ExchangeIvCodeWidget> dialog = new ExchangeIvCodeWidget(nullptr);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    dialog->show();
    child<QLineEdit>(dialog, "lineEdit_InvitationCode")->setText(code);
    child<QPushButton>(dialog, "pushButton_Exchange")->click();
    QTRY_COMPARE(visibleTips().size(), 1);
    QCOMPARE(visibleTips().first()->tipText(), tip);
    QTRY_VERIFY(dialog.isNull());
    closeTips();
}

void TestAccountWindows::redemptionRequestIsEncoded_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("target");
    // The outer blanks are trimmed and the delimiters in the code are percent-encoded: "%" becomes
    // %25, "," becomes %2C and the inner blank %20. The plain comma after alice thus remains the
    // one separator between user name and code.
    QTest::addRow("delimiters") << " x&y=1#z?w/v%u,t s "
                                << QByteArray("/codeWebService/interfaceDoCharge.vantor?id=alice,"
                                              "x%26y%3D1%23z%3Fw%2Fv%25u%2Ct%20s");
    // An empty code is still sent, so the address ends right after the comma and the service
    // decides on the answer.
    QTest::addRow("empty") << "" << QByteArray("/codeWebService/interfaceDoCharge.vantor?id=alice,");
}

void TestAccountWindows::redemptionRequestIsEncoded()
{
    QFETCH(QString, code);
    CaptureServer server(httpReply("200 OK", ""));
    g_redeemHost = QStringLiteral("127.0.0.1");
    g_redeemPort = server.port();
    auto *dialog = new ExchangeIvCodeWidget(nullptr);
    dialog->show();
    child<QLineEdit>(dialog, "lineEdit_InvitationCode")->setText(code);
    child<QPushButton>(dialog, "pushButton_Exchange")->click();
    QTRY_COMPARE(visibleTips().size(), 1);
    // Read after the tip has appeared, when the request has surely been received in full. QTEST
    // compares it with the data column of that name.
    QTEST(server.target(), "target");
    QCOMPARE(visibleTips().first()->tipText(), QString());  // an empty answer, not the form's text
    closeTips();
}

void TestAccountWindows::redemptionFailures_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("listening");
    // Without a listener the request goes to a closed port; the CaptureServer of the test still
    // exists but is not contacted.
    QTest::addRow("refused connection") << QByteArray() << false;
    QTest::addRow("HTTP error") << httpReply("500 Internal Server Error", "oops") << true;
    // The server accepts the connection and stays silent, so only the dialog's own time limit can
    // end the request.
    QTest::addRow("no answer in time") << QByteArray() << true;
    QTest::addRow("oversized answer") << httpReply("200 OK", QByteArray(4096, 'x')) << true;
}

void TestAccountWindows::redemptionFailures()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, listening);
    CaptureServer server(reply);
    g_redeemHost = QStringLiteral("127.0.0.1");
    g_redeemPort = listening ? server.port() : closedPort();
    auto *dialog = new ExchangeIvCodeWidget(nullptr);
    // Low limits keep the test short: the silent row must end within the five seconds QTRY_COMPARE
    // waits, and the 4096-byte body has to exceed the size allowed.
    dialog->setReplyLimits(300, 1024);
    dialog->show();
    child<QLineEdit>(dialog, "lineEdit_InvitationCode")->setText(QStringLiteral("C"));
    child<QPushButton>(dialog, "pushButton_Exchange")->click();
    QTRY_COMPARE(visibleTips().size(), 1);
    // All four causes lead to the same text; neither "oops" nor the long body may reach the user.
    QCOMPARE(visibleTips().first()->tipText(), QStringLiteral("兑换失败!!!"));
    closeTips();
}

void TestAccountWindows::closedDialogShowsNoTip()
{
    CaptureServer server(httpReply("200 OK", "late"), true);
    g_redeemHost = QStringLiteral("127.0.0.1");
    g_redeemPort = server.port();
    QPointer<ExchangeIvCodeWidget> dialog = new ExchangeIvCodeWidget(nullptr);
    dialog->show();
    child<QPushButton>(dialog, "pushButton_Exchange")->click();
    // The request must have arrived before the dialog closes. Otherwise the test could pass
    // because no answer was ever on its way.
    QTRY_VERIFY(server.isAnswerHeld());
    dialog->close();
    server.release();
    QTRY_VERIFY(dialog.isNull());
    // Once the connection is over no answer is left to come.
    QTRY_COMPARE(server.closedConnections(), 1);
    // One more pass through the event loop gives a tip queued by the end of the connection its
    // chance to appear before the check.
    QCoreApplication::processEvents();
    QVERIFY(visibleTips().isEmpty());
}

void TestAccountWindows::recordTableAfterJobAndRedemption()
{
    // The job comes before the redemption because the table lists the newest record first: row 0
    // must be the 兑换 entry and row 1 the 消费 entry.
    QVERIFY(runJob());

    auto *dialog = new ExchangeIvCodeWidget(nullptr);
    dialog->show();
    child<QLineEdit>(dialog, "lineEdit_InvitationCode")->setText(QStringLiteral("GIFT1"));
    child<QPushButton>(dialog, "pushButton_Exchange")->click();
    QTRY_COMPARE(visibleTips().size(), 1);
    closeTips();

    ConsumeRecordWidget window(nullptr);
    window.showBalance();
    QVERIFY(waitForAccountRequests());
    int seconds = 0;
    QString error;
    // The balance is asked for separately because jobs and redemptions of earlier tests have
    // changed it, so no fixed text could be expected.
    QCOMPARE(queryBalance(UserSession::instance().session(), seconds, error), 0);
    QString expected;
    formatDuration(seconds, expected);
    // Guards the next comparison, which would also hold if both texts were empty.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(child<QLineEdit>(&window, "lineEdit_leftTime")->text(), expected);

    auto *table = child<QTableWidget>(&window, "tableWidget");
    QCOMPARE(table->columnCount(), 4);
    QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("时长"));
    QVERIFY(!table->verticalHeader()->isVisible());
    for (int round = 0; round < 2; ++round) {  // a second lookup replaces the rows
        child<QPushButton>(&window, "pushButton_lookup")->click();
        QVERIFY(waitForAccountRequests());
        // At least two, not exactly two: records of earlier tests are listed as well.
        QVERIFY(table->rowCount() >= 2);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("兑换"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("30分"));
        QCOMPARE(table->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("消费"));
    }
    const int rows = table->rowCount();
    child<QPushButton>(&window, "pushButton_lookup")->click();
    QVERIFY(waitForAccountRequests());
    // Appended rows would have raised the count, so equal numbers show that a lookup replaces the
    // table's content.
    QCOMPARE(table->rowCount(), rows);
}

void TestAccountWindows::balanceAndLookupFailures()
{
    QVERIFY(runJob());
    ConsumeRecordWidget window(nullptr);
    // Fills the table first, so that its being empty after the failed lookup means something.
    child<QPushButton>(&window, "pushButton_lookup")->click();
    QVERIFY(waitForAccountRequests());
    auto *table = child<QTableWidget>(&window, "tableWidget");
    QVERIFY(table->rowCount() > 0);

    g_servicePort = closedPort();
    FakeDialogs dialogs;
    window.showBalance();
    child<QPushButton>(&window, "pushButton_lookup")->click();
    QVERIFY(waitForAccountRequests());
    // One message comes from showBalance() and one from the lookup, so neither failure is
    // swallowed or reported twice.
    QCOMPARE(dialogs.questionTexts().size(), 2);
    for (const QString &text : dialogs.questionTexts()) {
        QVERIFY2(text.startsWith(QStringLiteral("查询失败：")), qPrintable(text));
        // The prefix 查询失败： has five characters, so a longer text means that a reason follows it.
        QVERIFY(text.size() > 5);
    }
    QCOMPARE(dialogs.asked.first().caption, QStringLiteral("提示"));
    QVERIFY(child<QLineEdit>(&window, "lineEdit_leftTime")->text().isEmpty());
    QCOMPARE(table->rowCount(), 0);
}

void TestAccountWindows::loggedOutGates()
{
    UserSession::instance().setLogin(false);
    QSignalSpy spy(g_signalProxy, &SignalProxy::signal_noticeShowLoginWidget);
    ConsumeRecordWidget window(nullptr);
    window.showBalance();
    // Without a login the window asks for the login window once and leaves the balance field
    // empty. The next init() logs in again.
    QCOMPARE(spy.count(), 1);
    QVERIFY(child<QLineEdit>(&window, "lineEdit_leftTime")->text().isEmpty());
}

void TestAccountWindows::usageHistoryFromService()
{
    QVERIFY(runJob());
    HistoryWidget window(nullptr);
    auto *table = child<QTableWidget>(&window, "tableWidget");
    QCOMPARE(table->columnCount(), 6);
    window.loadHistory();
    QVERIFY(waitForAccountRequests());
    const int rows = table->rowCount();
    QVERIFY(rows >= 1);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("talk.wav"));
    window.loadHistory();  // new rows go on top, the old ones stay
    QVERIFY(waitForAccountRequests());
    // Loading adds the full set again above the old rows, so 3 rows become 6.
    QCOMPARE(table->rowCount(), 2 * rows);

    g_servicePort = closedPort();
    FakeDialogs dialogs;
    window.loadHistory();
    QVERIFY(waitForAccountRequests());
    QCOMPARE(dialogs.questionTexts(), QStringList{QStringLiteral("查询失败")});
    // A failed load leaves the rows in place, unlike the record window, which empties its table.
    QCOMPARE(table->rowCount(), 2 * rows);
}

void TestAccountWindows::startPageReplacesWindows()
{
    SubtitleProjectPage page(nullptr);
    auto count = [](const char *className) {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits(className))
                ++n;
        return n;
    };
    // The second round finds both windows already open. The old ones must be replaced, not joined
    // by another, so the counts below stay at one.
    for (int i = 0; i < 2; ++i) {
        emit g_signalProxy->signal_NoticeShowUpdatePwdWidget();
        emit g_signalProxy->signal_NoticeShowConsumeRecordWidget();
    }
    QVERIFY(waitForAccountRequests());
    QCOMPARE(count("UpdatePwdWidget"), 1);
    QCOMPARE(count("ConsumeRecordWidget"), 1);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("ConsumeRecordWidget")) {
            QVERIFY(w->isVisible());
            QCOMPARE(w->windowModality(), Qt::ApplicationModal);
            QVERIFY(!w->findChild<QLineEdit *>(QStringLiteral("lineEdit_leftTime"))->text().isEmpty());
        }
    }
    emit g_signalProxy->signal_NoticeShowExchangeIvCodeWidget();
    QCOMPARE(count("ExchangeIvCodeWidget"), 1);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("ExchangeIvCodeWidget"))
            w->close();
    // The closed dialog deletes itself through a posted event, so the count would still find it
    // without this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(count("ExchangeIvCodeWidget"), 0);
}

void TestAccountWindows::paymentPageOpensAddress()
{
    UrlCatcher handler;
    // Both schemes are caught, so the page is recorded and no browser starts whichever of the two
    // the address uses.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &handler, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &handler, "open");
    openPaymentPage();
    // Unset before the checks, because a failing check returns at once and would leave Qt with a
    // pointer to the destroyed local handler.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(handler.urls.size(), 1);
    QVERIFY(handler.urls.first().isValid());
}

QTEST_MAIN(TestAccountWindows)
#include "test_accountwindows.moc"
