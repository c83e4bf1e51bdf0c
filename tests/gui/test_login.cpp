#include "accountrequests.h"
#include "appstate.h"
#include "fakedialogs.h"
#include "fakepasswordstore.h"
#include "guitestsupport.h"
#include "loginwidget.h"
#include "loopback.h"
#include "recognitionjob.h"
#include "regwidget.h"
#include "servicecontext.h"
#include "settings.h"
#include "signalproxy.h"
#include "standinprocess.h"
#include "subtitleprojectpage.h"
#include "testenv.h"
#include "usersession.h"
#include "windowactivation.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

namespace {

const QString kUserNameKey = QStringLiteral("/BaseSet/UserName");
const QString kRememberKey = QStringLiteral("/BaseSet/IsRememberPwd");
const QString kAutoKey = QStringLiteral("/BaseSet/IsAutoLogin");
// Written into a settings key before an action: if it is still there afterwards, the action did
// not write that key, which a plain "0" or "1" could not show.
const QString kUntouched = QStringLiteral("-");

// This helper and the two below look up a child by type and object name and give null when either
// does not match.
QLineEdit *edit(QWidget *w, const char *name)
{
    return w->findChild<QLineEdit *>(QLatin1String(name));
}

QCheckBox *box(QWidget *w, const char *name)
{
    return w->findChild<QCheckBox *>(QLatin1String(name));
}

QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QLatin1String(name));
}

// Gives an empty array when the file cannot be opened. A test that looks for the absence of a text
// must first check that the array is not empty, or a lacking file would pass.
QByteArray configBytes()
{
    QFile file(configFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers every login with the given status and body (none when empty); a
// held answerer keeps the requests until release(), as a slow service does.
class LoginAnswerer : public QObject
{
public:
    // Port 0 lets the system choose a free port, which port() then reports. Status 0 stands for an
    // accepted login, so the default with a body that lacks a session gives the "yes, but no
    // session" case.
    explicit LoginAnswerer(const QByteArray &body, qint32 status = 0, bool held = false)
        : m_body(body), m_status(status), m_held(held)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several connections, so the loop takes them
            // until none is pending.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int waiting() const { return m_waiting.size(); }
    // m_held is cleared first, so requests that come after the release are answered at once;
    // cancelledLoginStaysCancelled() relies on this for its second login.
    void release()
    {
        m_held = false;
        for (QTcpSocket *socket : qAsConst(m_waiting))
            reply(socket);
        m_waiting.clear();
    }

private:
    // A request may arrive in pieces, so the bytes are collected per socket until it is complete:
    // a 24-byte header whose last field, at offset 20, gives the length of the body. With a length
    // of 30 nothing happens until 54 bytes are there.
    void answer(QTcpSocket *socket)
    {
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        // The first half of the test guards the second: the length at offset 20 can be read only
        // once 24 bytes have come.
        if (request.size() < 24 || request.size() < 24 + qFromLittleEndian<qint32>(request.constData() + 20))
            return;
        if (m_held)
            m_waiting << socket;
        else
            reply(socket);
    }
    // Sends six little-endian 32-bit fields and the body. Field i lies at offset 4 * i, so the
    // status is at 12, the 0 or 1 for a body at 16 and the body size at 20. The body
    // {"session":"late"} has 18 bytes, which makes an answer of 42.
    void reply(QTcpSocket *socket)
    {
        const qint32 fields[6] = {7099, 1, 102, m_status, m_body.isEmpty() ? 0 : 1, qint32(m_body.size())};
        QByteArray reply(24, '\0');
        for (int i = 0; i < 6; ++i)
            qToLittleEndian(fields[i], reply.data() + 4 * i);
        socket->write(reply + m_body);
        // Closes only after the bytes written above have gone out, as Qt holds the disconnect back
        // while data is pending.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_body;
    qint32 m_status;
    bool m_held;
    // Bytes received so far, by connection; the entry is created empty at the first read.
    QHash<QTcpSocket *, QByteArray> m_requests;
    // Complete requests whose answer is held back until release().
    QList<QTcpSocket *> m_waiting;
};

// The dialog as the start page shows it: refilled, then shown and active,
// coming from the main window as the user's click on 登录 does. (The
// offscreen platform keeps a hidden window as the focus window otherwise.)
bool showAsAsked(LoginWidget &login)
{
    // Lives until the function returns, so it is still there when the dialog takes the activation
    // over from it.
    QWidget mainWindow;
    mainWindow.show();
    if (!activateForKeys(&mainWindow))
        return false;
    login.fillRemembered();
    login.show();
    return activateForKeys(&login);
}

// Types into whatever has the keyboard focus, as the user does.
void typeText(const QString &text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}

void pressKey(Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key);
}

// alice's login typed into the shown dialog and sent with Enter.
void typeLogin()
{
    typeText(QStringLiteral("alice"));
    pressKey(Qt::Key_Tab);
    typeText(QStringLiteral("secret"));
    pressKey(Qt::Key_Return);
}

// What the settings kept from an earlier run: the name alice, a password
// (empty: none stored) and the two boxes.
void rememberAlice(const QString &password, bool remember, bool autoLogin)
{
    g_userName = QStringLiteral("alice");
    g_userPwd = password;
    g_isRememberPwd = remember;
    g_isAutoLogin = autoLogin;
}

} // namespace

class TestLogin final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void loginSucceeds_data();
    void loginSucceeds();
    void loginRefused_data();
    void loginRefused();
    void loginWithoutSessionFails_data();
    void loginWithoutSessionFails();
    void windowWorksWhileLoginWaits();
    void emptyFieldsAreRefused_data();
    void emptyFieldsAreRefused();
    void enterPressesTheFocusedOrLoginButton_data();
    void enterPressesTheFocusedOrLoginButton();
    void userNameFieldLimits();
    void checkBoxesKeepFlagsInStep_data();
    void checkBoxesKeepFlagsInStep();
    void initAutoLogin_data();
    void initAutoLogin();
    void fillRememberedReplacesTypedText();
    void typingLandsInFirstEmptyField_data();
    void typingLandsInFirstEmptyField();
    void cancelledLoginStaysCancelled_data();
    void cancelledLoginStaysCancelled();
    void missingPasswordStoreIsToldOnce_data();
    void missingPasswordStoreIsToldOnce();
    void missingPasswordStoreIsToldOnceAcrossStarts_data();
    void missingPasswordStoreIsToldOnceAcrossStarts();
    void registration_data();
    void registration();
    void registrationCancelClearsFields();
    void startPageLogsInAndShowsDialog();

private:
    StandinProcess m_standin;
    quint16 m_servicePort = 0;
};

void TestLogin::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    QVERIFY2(m_standin.start({QStringLiteral("--add-user"), QStringLiteral("alice:secret:36000")}),
             qPrintable(m_standin.errorString()));
    g_serviceHost = m_standin.host();
    m_servicePort = m_standin.servicePort();
}

void TestLogin::init()
{
    g_servicePort = m_servicePort;
    g_userName.clear();
    g_userPwd.clear();
    g_isRememberPwd = false;
    g_isAutoLogin = false;
    UserSession::instance().setLogin(false);
    UserSession::instance().setSession(QString());
    // Has to come before the setConfigValue() calls below, which would otherwise be deleted with
    // the file. From here on an unset key reads as an empty string.
    QFile::remove(configFilePath());
    // loadBaseSettings() reads these: the machine's default ports stay out of reach.
    g_redeemPort = g_updatePort = closedPort();
    setConfigValue(QStringLiteral("/BaseSet/RedeemPort"), QString::number(closedPort()));
    setConfigValue(QStringLiteral("/BaseSet/UpdatePort"), QString::number(closedPort()));
}

// The last row types "  secret " and expects the login to go through with "secret", both at the
// service and in g_userPwd.
void TestLogin::loginSucceeds_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("autoLogin");

    QTest::addRow("neither box") << QStringLiteral("secret") << false << false;
    QTest::addRow("remembered") << QStringLiteral("secret") << true << false;
    QTest::addRow("automatic, blanks trimmed") << QStringLiteral("  secret ") << true << true;
}

void TestLogin::loginSucceeds()
{
    QFETCH(QString, password);
    QFETCH(bool, remember);
    QFETCH(bool, autoLogin);

    ScopedFakePasswordStore store;
    // An older password is already stored, so both outcomes can be seen: a remembered login must
    // replace "old" with "secret", any other must remove the entry, for which value() gives an
    // empty string.
    store.store.passwords.insert(QStringLiteral("alice"), QStringLiteral("old"));
    LoginWidget login;
    login.show();
    box(&login, "checkBox_RememberPwd")->setChecked(remember);
    box(&login, "checkBox_AutoLogin")->setChecked(autoLogin);
    edit(&login, "lineEdit_UserName")->setText(QStringLiteral("alice"));
    edit(&login, "lineEdit_UserPwd")->setText(password);
    QSignalSpy success(g_signalProxy, &SignalProxy::signal_LoginSuccess);

    FakeDialogs dialogs;
    button(&login, "pushButton_Login")->click();
    QVERIFY(waitForAccountRequests());

    QVERIFY(dialogs.questionTexts().isEmpty());
    QVERIFY(UserSession::instance().isLogin());
    QVERIFY(!UserSession::instance().session().isEmpty());
    QCOMPARE(g_userName, QStringLiteral("alice"));
    QCOMPARE(g_userPwd, QStringLiteral("secret"));
    QCOMPARE(getConfigValue(kUserNameKey), QStringLiteral("alice"));
    QCOMPARE(success.count(), 1);
    QCOMPARE(success.at(0).at(0).toString(), QStringLiteral("alice"));
    QVERIFY(!login.isVisible());
    // Kept in the protected store only while it is to be remembered.
    QCOMPARE(store.store.passwords.value(QStringLiteral("alice")), remember ? QStringLiteral("secret") : QString());
    // The config file must exist, since the user name was just written to it, and may hold neither
    // the password nor the session.
    const QByteArray config = configBytes();
    QVERIFY(!config.isEmpty());
    QVERIFY(!config.contains("secret"));
    QVERIFY(!config.contains(UserSession::instance().session().toLatin1()));
}

void TestLogin::loginRefused_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("reachable");

    QTest::addRow("wrong password") << QStringLiteral("wrong") << true;
    QTest::addRow("service unreachable") << QStringLiteral("secret") << false;
}

void TestLogin::loginRefused()
{
    QFETCH(QString, password);
    QFETCH(bool, reachable);

    ScopedFakePasswordStore store;
    if (!reachable)
        g_servicePort = closedPort();
    // Another user was known before, in memory and in the settings. A refused login as alice must
    // leave bob in both places.
    g_userName = QStringLiteral("bob");
    setConfigValue(kUserNameKey, g_userName);
    LoginWidget login;
    login.show();
    edit(&login, "lineEdit_UserName")->setText(QStringLiteral("alice"));
    edit(&login, "lineEdit_UserPwd")->setText(password);
    QSignalSpy success(g_signalProxy, &SignalProxy::signal_LoginSuccess);

    FakeDialogs dialogs;
    button(&login, "pushButton_Login")->click();
    QVERIFY(waitForAccountRequests());

    const QStringList texts = dialogs.questionTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(QStringLiteral("登录失败：")), qPrintable(texts.at(0)));
    // The prefix 登录失败： is 5 characters long, so a longer text means that a reason follows it.
    QVERIFY(texts.at(0).size() > 5);
    QCOMPARE(dialogs.questionTitles().at(0), QStringLiteral("提示"));
    // A refusal by the service closes the dialog, unlike the empty-field messages, which leave it
    // open.
    QVERIFY(!login.isVisible());
    QVERIFY(!UserSession::instance().isLogin());
    QVERIFY(UserSession::instance().session().isEmpty());
    QCOMPARE(g_userName, QStringLiteral("bob"));
    QVERIFY(g_userPwd.isEmpty());
    QCOMPARE(getConfigValue(kUserNameKey), QStringLiteral("bob"));
    QVERIFY(store.store.passwords.isEmpty());
    QCOMPARE(success.count(), 0);
}

// Four bodies that yield no session although the status says success; each must lead to the same
// message.
void TestLogin::loginWithoutSessionFails_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("no body") << QByteArray();
    QTest::addRow("no session member") << QByteArray("{\"token\":\"abc\"}");
    QTest::addRow("empty session") << QByteArray("{\"session\":\"\"}");
    QTest::addRow("not JSON") << QByteArray("session=abc");
}

// A service that says yes but hands out no session logs nobody in.
void TestLogin::loginWithoutSessionFails()
{
    QFETCH(QByteArray, body);
    ScopedFakePasswordStore store;
    LoginAnswerer service(body);
    g_servicePort = service.port();
    LoginWidget login;
    login.show();
    edit(&login, "lineEdit_UserName")->setText(QStringLiteral("alice"));
    edit(&login, "lineEdit_UserPwd")->setText(QStringLiteral("secret"));
    QSignalSpy success(g_signalProxy, &SignalProxy::signal_LoginSuccess);

    FakeDialogs dialogs;
    button(&login, "pushButton_Login")->click();
    QVERIFY(waitForAccountRequests());

    QCOMPARE(dialogs.questionTexts(), QStringList{QStringLiteral("登录失败：服务的答复中没有登录会话，请稍后再试！")});
    QVERIFY(!UserSession::instance().isLogin());
    QVERIFY(UserSession::instance().session().isEmpty());
    QCOMPARE(success.count(), 0);
    QVERIFY(g_userName.isEmpty());
    QVERIFY(!login.isVisible());
}

// A service that takes the request and never answers: the window goes on
// painting and taking events, shows that it waits, sends nothing twice,
// and ends with the library's reason once its limit has passed.
void TestLogin::windowWorksWhileLoginWaits()
{
    ScopedFakePasswordStore store;
    QTcpServer stalled;  // listens, never accepts, never answers
    QVERIFY(stalled.listen(QHostAddress::LocalHost, 0));
    g_servicePort = stalled.serverPort();
    LoginWidget login;
    login.show();
    edit(&login, "lineEdit_UserName")->setText(QStringLiteral("alice"));
    edit(&login, "lineEdit_UserPwd")->setText(QStringLiteral("secret"));
    FakeDialogs dialogs;

    // A 10 ms timer measures how the event loop fares during the wait. restart() gives the time
    // since the last tick, so a blocked GUI thread would show up as one long gap. The timer is
    // declared after the variables its lambda refers to and is therefore destroyed before them.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, sinceTick.restart());
        ++ticks;
    });
    // Set before the click, so that this request runs under the short limit, and removed
    // afterwards, so that later tests get the usual one.
    qputenv("QUVEXA_SVC_REPLY_LIMIT_MS", "1500");
    sinceTick.start();
    ticker.start();
    QPushButton *loginButton = button(&login, "pushButton_Login");
    loginButton->click();
    QVERIFY(!loginButton->isEnabled());
    QCOMPARE(login.cursor().shape(), Qt::BusyCursor);
    // The slot is called directly because a disabled button ignores click(): this checks the
    // slot's own guard, and one request must still be pending.
    login.slot_clickLoginButton();  // a second request is not sent
    QCOMPARE(accountRequestsPending(), 1);
    QVERIFY(waitForAccountRequests());
    ticker.stop();
    qunsetenv("QUVEXA_SVC_REPLY_LIMIT_MS");

    qInfo("login on a stalled service: longest GUI-thread gap %lld ms, %d ticks", longestGap, ticks);
    // In 1500 ms a 10 ms timer fires about 150 times at best, so 50 leaves room for a slow
    // machine. A thread blocked for the whole wait would show a gap of about 1500 ms, well over
    // the 1000 allowed.
    QVERIFY2(ticks >= 50, qPrintable(QString::number(ticks)));
    QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
    QCOMPARE(dialogs.questionTexts(), QStringList{QStringLiteral("登录失败：") + serviceErrorText(11)});
    // The waiting state has to end with the request, on failure too, or the user could not try
    // again.
    QVERIFY(loginButton->isEnabled());
    QCOMPARE(login.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!UserSession::instance().isLogin());
}

// With both fields empty the user name is complained about first. The three blanks count as an
// empty password because it is trimmed before the check.
void TestLogin::emptyFieldsAreRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    QTest::addRow("both empty") << QString() << QString() << QStringLiteral("用户名不能为空！");
    QTest::addRow("no user") << QString() << QStringLiteral("secret") << QStringLiteral("用户名不能为空！");
    QTest::addRow("blank password") << QStringLiteral("alice") << QStringLiteral("   ")
                                    << QStringLiteral("密码不能为空！");
}

void TestLogin::emptyFieldsAreRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);

    g_servicePort = closedPort();  // a request would fail with another message
    LoginWidget login;
    login.show();
    edit(&login, "lineEdit_UserName")->setText(user);
    edit(&login, "lineEdit_UserPwd")->setText(password);

    FakeDialogs dialogs;
    button(&login, "pushButton_Login")->click();
    QVERIFY(waitForAccountRequests());

    QCOMPARE(dialogs.questionTexts(), QStringList{message});
    // The dialog stays open, so the missing entry can be typed at once.
    QVERIFY(login.isVisible());
    QVERIFY(!UserSession::instance().isLogin());
}

// Enter presses the login button from a field or a check box, but a focused cancel button takes
// the key for itself. The keypad's Enter is a key code of its own, hence its row.
void TestLogin::enterPressesTheFocusedOrLoginButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<bool>("logsIn");
    QTest::addRow("Return in the password field") << "lineEdit_UserPwd" << int(Qt::Key_Return) << false << true;
    QTest::addRow("keypad Enter in the user name field") << "lineEdit_UserName" << int(Qt::Key_Enter) << true << true;
    QTest::addRow("Return on the remember box") << "checkBox_RememberPwd" << int(Qt::Key_Return) << false << true;
    QTest::addRow("Return on the cancel button") << "pushButton_Cancel" << int(Qt::Key_Return) << false << false;
}

void TestLogin::enterPressesTheFocusedOrLoginButton()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(bool, logsIn);

    ScopedFakePasswordStore store;
    LoginWidget login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    QTest::keyClicks(edit(&login, "lineEdit_UserName"), QStringLiteral("alice"));
    QTest::keyClicks(edit(&login, "lineEdit_UserPwd"), QStringLiteral("secret"));
    // Looked up as a plain QWidget, because the rows name line edits, a check box and a button.
    auto *target = login.findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QSignalSpy success(g_signalProxy, &SignalProxy::signal_LoginSuccess);
    FakeDialogs dialogs;

    QTest::keyClick(target, Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
    QVERIFY(waitForAccountRequests());

    QVERIFY(dialogs.questionTexts().isEmpty());
    QCOMPARE(success.count(), logsIn ? 1 : 0);
    QCOMPARE(UserSession::instance().isLogin(), logsIn);
    // Holds for both outcomes: a successful login closes the dialog, and so does cancelling.
    QVERIFY(!login.isVisible());
}

void TestLogin::userNameFieldLimits()
{
    LoginWidget login;
    QLineEdit *user = edit(&login, "lineEdit_UserName");
    // Typed key by key, since setText() does not pass through a line edit's validator. The blank,
    // #, the dot and + are dropped, which leaves "abc@d_9".
    QTest::keyClicks(user, QStringLiteral("a b#c@d_9.+"));
    QCOMPARE(user->text(), QStringLiteral("abc@d_9"));
    user->clear();
    QTest::keyClicks(user, QString(41, QLatin1Char('x')));
    QCOMPARE(user->text().size(), 40);
    QLineEdit *password = edit(&login, "lineEdit_UserPwd");
    // Blanks are accepted in the password field, unlike in the name; only the length is cut, from
    // 41 to 40.
    QTest::keyClicks(password, QString(41, QLatin1Char(' ')));
    QCOMPARE(password->text().size(), 40);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(login.windowFlags() & Qt::Tool);
    QVERIFY(login.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(login.windowModality(), Qt::ApplicationModal);
    QCOMPARE(login.size(), QSize(310, 150));
}

// The boxes depend on each other: automatic login needs a remembered password, so switching it on
// switches remember on, and switching remember off switches it off. The key columns hold what the
// settings contain after the click, "-" meaning that the click did not write the key. stored tells
// whether the password store has an entry for alice at the end.
void TestLogin::checkBoxesKeepFlagsInStep_data()
{
    QTest::addColumn<bool>("rememberBefore");
    QTest::addColumn<bool>("autoBefore");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<QString>("rememberKey");
    QTest::addColumn<QString>("autoKey");
    QTest::addColumn<bool>("stored");

    const QString r = QStringLiteral("checkBox_RememberPwd");
    const QString a = QStringLiteral("checkBox_AutoLogin");
    const QString on = QStringLiteral("1");
    const QString off = QStringLiteral("0");
    QTest::addRow("remember on") << false << false << r << true << false << on << kUntouched << true;
    QTest::addRow("auto on checks remember") << false << false << a << true << true << on << on << true;
    QTest::addRow("remember off drops auto") << true << true << r << false << false << off << off << false;
    QTest::addRow("auto off keeps remember") << true << true << a << true << false << kUntouched << off << true;
    QTest::addRow("remember off alone") << true << false << r << false << false << off << off << false;
}

void TestLogin::checkBoxesKeepFlagsInStep()
{
    QFETCH(bool, rememberBefore);
    QFETCH(bool, autoBefore);
    QFETCH(QString, clicked);
    QFETCH(bool, remember);
    QFETCH(bool, autoLogin);
    QFETCH(QString, rememberKey);
    QFETCH(QString, autoKey);
    QFETCH(bool, stored);

    ScopedFakePasswordStore store;
    rememberAlice(QStringLiteral("secret"), rememberBefore, autoBefore);
    LoginWidget login;
    login.fillRemembered();
    login.show();
    // Marked after fillRemembered() and show(), so whatever those wrote is covered and only the
    // click can replace the markers.
    setConfigValue(kRememberKey, kUntouched);
    setConfigValue(kAutoKey, kUntouched);

    // A point near the top left corner, as the middle of a wide check box can lie outside the part
    // that reacts to the mouse.
    QTest::mouseClick(login.findChild<QCheckBox *>(clicked), Qt::LeftButton, {}, QPoint(5, 5));
    login.hide();  // cancelling keeps what the boxes wrote

    QCOMPARE(box(&login, "checkBox_RememberPwd")->isChecked(), remember);
    QCOMPARE(box(&login, "checkBox_AutoLogin")->isChecked(), autoLogin);
    QCOMPARE(g_isRememberPwd, remember);
    QCOMPARE(g_isAutoLogin, autoLogin);
    QCOMPARE(getConfigValue(kRememberKey), rememberKey);
    QCOMPARE(getConfigValue(kAutoKey), autoKey);
    QCOMPARE(store.store.passwords.contains(QStringLiteral("alice")), stored);
}

// An automatic login needs both flags and a password. Without a stored password nothing is sent
// and nothing is said; with a wrong one the refusal is shown. messages holds only the beginnings
// of the expected texts.
void TestLogin::initAutoLogin_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QStringList>("messages");

    QTest::addRow("automatic") << true << true << QStringLiteral("secret") << true << QStringList();
    QTest::addRow("automatic, refused") << true << true << QStringLiteral("wrong") << false
                                        << QStringList{QStringLiteral("登录失败：")};
    QTest::addRow("automatic, no stored password") << true << true << QString() << false << QStringList();
    QTest::addRow("remembered only") << true << false << QStringLiteral("secret") << false << QStringList();
    QTest::addRow("nothing remembered") << false << false << QStringLiteral("secret") << false << QStringList();
}

void TestLogin::initAutoLogin()
{
    QFETCH(bool, remember);
    QFETCH(bool, autoLogin);
    QFETCH(QString, password);
    QFETCH(bool, loggedIn);
    QFETCH(QStringList, messages);

    ScopedFakePasswordStore store;
    rememberAlice(password, remember, autoLogin);
    QSignalSpy success(g_signalProxy, &SignalProxy::signal_LoginSuccess);
    FakeDialogs dialogs;

    // The dialog is not shown here: initAutoLogin() fills its fields and starts the login while it
    // stays hidden.
    LoginWidget login;
    login.initAutoLogin();
    QVERIFY(waitForAccountRequests());

    // The equal sizes checked here keep at(i) in the loop below within range.
    QCOMPARE(dialogs.questionTexts().size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY(dialogs.questionTexts().at(i).startsWith(messages.at(i)));
    QCOMPARE(UserSession::instance().isLogin(), loggedIn);
    QCOMPARE(success.count(), loggedIn ? 1 : 0);
    QVERIFY(!login.isVisible());
    QCOMPARE(edit(&login, "lineEdit_UserName")->text(), remember ? g_userName : QString());
    QCOMPARE(edit(&login, "lineEdit_UserPwd")->text(), remember ? password : QString());
    QCOMPARE(box(&login, "checkBox_RememberPwd")->isChecked(), remember);
    QCOMPARE(box(&login, "checkBox_AutoLogin")->isChecked(), autoLogin);
    // The flags stay set, so a refused start-up login is tried again next time.
    QCOMPARE(g_isAutoLogin, autoLogin);
    // init() removed the config file, so an empty value means that the key was not written: only
    // flags that are set get a "1".
    QCOMPARE(getConfigValue(kAutoKey), autoLogin ? QStringLiteral("1") : QString());
    QCOMPARE(getConfigValue(kRememberKey), remember ? QStringLiteral("1") : QString());
}

// Each row offers up to three occasions for the notice, the start and two logins, and tips is the
// total over all of them.
void TestLogin::missingPasswordStoreIsToldOnce_data()
{
    QTest::addColumn<bool>("storeAnswers");
    QTest::addColumn<QString>("remembered");  // flags found at start: "", "remember", "auto"
    QTest::addColumn<int>("tips");

    QTest::addRow("automatic login, no store") << false << QStringLiteral("auto") << 1;
    QTest::addRow("remembered password, no store") << false << QStringLiteral("remember") << 1;
    QTest::addRow("ticked at login, no store") << false << QString() << 1;
    QTest::addRow("automatic login, store answers") << true << QStringLiteral("auto") << 0;
    QTest::addRow("ticked at login, store answers") << true << QString() << 0;
}

// Whether the password is to be read at start or kept after a login, a
// missing Secret Service is told once, not once per attempt.
void TestLogin::missingPasswordStoreIsToldOnce()
{
    QFETCH(bool, storeAnswers);
    QFETCH(QString, remembered);
    QFETCH(int, tips);

    ScopedFakePasswordStore store;
    // The entry for alice is in the store even when the store does not answer, so a row without a
    // store shows that it is neither read nor changed.
    store.store.available = storeAnswers;
    store.store.passwords.insert(QStringLiteral("alice"), QStringLiteral("secret"));
    setConfigValue(kUserNameKey, QStringLiteral("alice"));
    setConfigValue(kRememberKey, remembered.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    setConfigValue(kAutoKey, remembered == QLatin1String("auto") ? QStringLiteral("1") : QStringLiteral("0"));
    loadBaseSettings();
    g_serviceHost = m_standin.host();
    g_servicePort = m_servicePort;

    FakeDialogs fake;
    LoginWidget login;
    login.initAutoLogin();
    QVERIFY(waitForAccountRequests());
    QCOMPARE(UserSession::instance().isLogin(), storeAnswers && remembered == QLatin1String("auto"));
    // Two logins in a row, since the second would bring a repeated notice to light. Both must
    // succeed without a store too: only remembering the password depends on it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        login.show();
        box(&login, "checkBox_RememberPwd")->setChecked(true);
        edit(&login, "lineEdit_UserName")->setText(QStringLiteral("alice"));
        edit(&login, "lineEdit_UserPwd")->setText(QStringLiteral("secret"));
        button(&login, "pushButton_Login")->click();
        QVERIFY(waitForAccountRequests());
        QVERIFY(UserSession::instance().isLogin());
    }

    const QStringList texts = fake.questionTexts();
    QCOMPARE(texts.size(), tips);
    for (const QString &text : texts)
        QVERIFY2(text.startsWith(QStringLiteral("未能连接系统的密钥服务（Secret Service）")), qPrintable(text));
    QCOMPARE(store.store.passwords.value(QStringLiteral("alice")), QStringLiteral("secret"));
}

// The three strings of a row run side by side, one character per start. For "-+-" the tips are
// "101": the store answered at the second start, so its absence at the third is news again and is
// told once more.
void TestLogin::missingPasswordStoreIsToldOnceAcrossStarts_data()
{
    QTest::addColumn<QString>("starts");  // per start: '-' no store, '+' the store answers
    QTest::addColumn<QString>("tips");    // per start: how many notices
    QTest::addColumn<QString>("loggedIn");  // per start: '1' logged in by itself

    QTest::addRow("never a store") << "---" << "100" << "000";
    QTest::addRow("store comes back") << "-+" << "10" << "01";
    QTest::addRow("back, then gone again") << "-+-" << "101" << "010";
    QTest::addRow("store all along") << "++" << "00" << "11";
}

// With 记住密码 and 自动登录 kept but no Secret Service, the first start says
// so; later starts go on quietly without the password until a store answers.
void TestLogin::missingPasswordStoreIsToldOnceAcrossStarts()
{
    QFETCH(QString, starts);
    QFETCH(QString, tips);
    QFETCH(QString, loggedIn);

    ScopedFakePasswordStore store;
    store.store.passwords.insert(QStringLiteral("alice"), QStringLiteral("secret"));
    setConfigValue(kUserNameKey, QStringLiteral("alice"));
    setConfigValue(kRememberKey, QStringLiteral("1"));
    setConfigValue(kAutoKey, QStringLiteral("1"));
    // Each pass plays one start of the program: logged out, settings read again, a new
    // LoginWidget. The config file and the fake store are not reset in between, so they carry over
    // from pass to pass.
    for (int i = 0; i < starts.size(); ++i) {
        UserSession::instance().setLogin(false);
        store.store.available = starts.at(i) == QLatin1Char('+');
        loadBaseSettings();
        g_serviceHost = m_standin.host();
        g_servicePort = m_servicePort;
        // Made anew in each pass, so the number of texts belongs to this start alone.
        FakeDialogs dialogs;
        LoginWidget login;
        login.initAutoLogin();
        QVERIFY(waitForAccountRequests());
        QCOMPARE(QString::number(dialogs.questionTexts().size()), QString(tips.at(i)));
        QCOMPARE(UserSession::instance().isLogin(), loggedIn.at(i) == QLatin1Char('1'));
        // The boxes stay ticked: the password works again once the store is back.
        QVERIFY(box(&login, "checkBox_RememberPwd")->isChecked());
        QVERIFY(box(&login, "checkBox_AutoLogin")->isChecked());
    }
    QCOMPARE(store.store.passwords.value(QStringLiteral("alice")), QStringLiteral("secret"));
    QVERIFY(!configBytes().contains("secret"));
}

void TestLogin::fillRememberedReplacesTypedText()
{
    ScopedFakePasswordStore store;
    rememberAlice(QStringLiteral("secret"), true, false);
    LoginWidget login;
    login.fillRemembered();
    // Text left over from an earlier showing must give way to the remembered login at the next
    // fill.
    edit(&login, "lineEdit_UserName")->setText(QStringLiteral("typed"));
    edit(&login, "lineEdit_UserPwd")->setText(QStringLiteral("typed"));
    login.fillRemembered();
    QCOMPARE(edit(&login, "lineEdit_UserName")->text(), QStringLiteral("alice"));
    QCOMPARE(edit(&login, "lineEdit_UserPwd")->text(), QStringLiteral("secret"));

    // With the flag off the next fill must empty both fields, although a name and a password were
    // filled in before.
    g_isRememberPwd = false;
    box(&login, "checkBox_RememberPwd")->setChecked(false);
    login.fillRemembered();
    QVERIFY(edit(&login, "lineEdit_UserName")->text().isEmpty());
    QVERIFY(edit(&login, "lineEdit_UserPwd")->text().isEmpty());
}

// The user name field is chosen when nothing is remembered, the password field when a name is,
// also when both are known. focusedBefore plays an earlier showing that ended with the focus
// elsewhere, which must not influence the next one.
void TestLogin::typingLandsInFirstEmptyField_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("storedPassword");
    QTest::addColumn<QString>("focusedBefore");  // left focused at the last showing
    QTest::addColumn<QString>("typedInto");

    QTest::addRow("nothing remembered") << false << QString() << QString() << "lineEdit_UserName";
    QTest::addRow("name remembered, no password") << true << QString() << QString() << "lineEdit_UserPwd";
    QTest::addRow("name left focused before") << true << QString() << "lineEdit_UserName" << "lineEdit_UserPwd";
    QTest::addRow("cancel left focused before") << true << QString() << "pushButton_Cancel" << "lineEdit_UserPwd";
    QTest::addRow("both remembered") << true << QStringLiteral("secret") << QString() << "lineEdit_UserPwd";
    QTest::addRow("name typed, then cancelled") << false << QString() << "lineEdit_UserName" << "lineEdit_UserName";
}

// A password typed at once never lands in the visible name field; Esc
// closes the dialog like 取消.
void TestLogin::typingLandsInFirstEmptyField()
{
    QFETCH(bool, remember);
    QFETCH(QString, storedPassword);
    QFETCH(QString, focusedBefore);
    QFETCH(QString, typedInto);

    ScopedFakePasswordStore store;
    rememberAlice(storedPassword, remember, false);
    LoginWidget login;
    // The earlier showing: the focus is moved, in one row "bob" is typed, and Esc closes the
    // dialog. As the same widget is shown again, its focus and text could leak into the second
    // showing.
    if (!focusedBefore.isEmpty()) {
        QVERIFY(showAsAsked(login));
        login.findChild<QWidget *>(focusedBefore)->setFocus();
        if (focusedBefore == QLatin1String("lineEdit_UserName") && !remember)
            typeText(QStringLiteral("bob"));
        pressKey(Qt::Key_Escape);
        QVERIFY(!login.isVisible());
    }

    QVERIFY(showAsAsked(login));
    QCOMPARE(QApplication::focusWidget(), login.findChild<QWidget *>(typedInto));
    typeText(QStringLiteral("demonewpass99"));

    QLineEdit *user = edit(&login, "lineEdit_UserName");
    QLineEdit *password = edit(&login, "lineEdit_UserPwd");
    // With "secret" remembered, the typed text is added behind it and gives "secretdemonewpass99".
    // In the name field it must stand alone: "bobdemonewpass99" would mean that the cancelled
    // entry had survived.
    if (typedInto == QLatin1String("lineEdit_UserPwd")) {
        QCOMPARE(user->text(), QStringLiteral("alice"));
        QCOMPARE(password->text(), storedPassword + QStringLiteral("demonewpass99"));
    } else {
        QCOMPARE(user->text(), QStringLiteral("demonewpass99"));
        QVERIFY(password->text().isEmpty());
    }
    pressKey(Qt::Key_Escape);
    QVERIFY(!login.isVisible());
    QVERIFY(!UserSession::instance().isLogin());
}

// Three ways to cancel times two late answers, six rows in all. Success and failure are both
// needed, as the one could log in unasked and the other could pop up a message.
void TestLogin::cancelledLoginStaysCancelled_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("status");  // of the late answer: 0 logs in

    for (const char *way : {"取消", "Esc", "×"}) {
        QTest::addRow("%s, late success", way) << QString::fromUtf8(way) << 0;
        QTest::addRow("%s, late failure", way) << QString::fromUtf8(way) << 1;
    }
}

// After 取消, Esc or the close button a late answer is dropped: nobody is
// logged in, nothing pops up, and the reopened dialog logs in at once.
void TestLogin::cancelledLoginStaysCancelled()
{
    QFETCH(QString, way);
    QFETCH(int, status);

    ScopedFakePasswordStore store;
    // Held, so the answer comes only at release(), after the dialog has been cancelled and opened
    // again.
    LoginAnswerer service("{\"session\":\"late\"}", status, true);
    g_servicePort = service.port();
    QSignalSpy success(g_signalProxy, &SignalProxy::signal_LoginSuccess);
    FakeDialogs dialogs;
    LoginWidget login;
    QVERIFY(showAsAsked(login));
    typeLogin();
    // Waits until the service has the complete request, so the cancelling below hits a login that
    // is really under way.
    QTRY_COMPARE(service.waiting(), 1);
    QPushButton *loginButton = button(&login, "pushButton_Login");
    QVERIFY(!loginButton->isEnabled());

    if (way == QLatin1String("取消"))
        QTest::mouseClick(button(&login, "pushButton_Cancel"), Qt::LeftButton);
    else if (way == QLatin1String("Esc"))
        pressKey(Qt::Key_Escape);
    else
        QVERIFY(login.close());  // what the window manager's close asks
    QVERIFY(!login.isVisible());

    // Reopened while the old request is still unanswered: the button and the cursor must already
    // be back to normal, without waiting for it.
    QVERIFY(showAsAsked(login));
    QVERIFY(loginButton->isEnabled());
    QCOMPARE(login.cursor().shape(), Qt::ArrowCursor);
    // Now the answer to the cancelled request arrives, with the dialog open again. It may neither
    // log in, nor show a message, nor close the dialog.
    service.release();
    QVERIFY(waitForAccountRequests());
    QVERIFY(dialogs.questionTexts().isEmpty());
    QVERIFY(!UserSession::instance().isLogin());
    QCOMPARE(success.count(), 0);
    QVERIFY(g_userName.isEmpty());
    QVERIFY(login.isVisible());

    // The same dialog, asked again, sends a new request and takes its answer.
    QVERIFY(showAsAsked(login));
    // release() ended the holding, so this request is answered at once with the same status: 0
    // logs alice in, 1 brings one message. Either way the dialog closes.
    typeLogin();
    QVERIFY(waitForAccountRequests());
    QCOMPARE(UserSession::instance().isLogin(), status == 0);
    QCOMPARE(success.count(), status == 0 ? 1 : 0);
    QCOMPARE(dialogs.questionTexts().size(), status == 0 ? 0 : 1);
    QVERIFY(!login.isVisible());
}

// The rows titled 提示 are turned down by the dialog itself; those titled 注册结果 carry the service's
// answer. message is the beginning of the expected text, and visible tells whether the dialog
// stays open, as it does after each failure.
void TestLogin::registration_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("visible");

    const QString notice = QStringLiteral("提示");
    const QString result = QStringLiteral("注册结果");
    QTest::addRow("no user") << "" << "pw1" << "pw1" << "a@b.cd" << notice << "用户名不能为空！" << true;
    QTest::addRow("no password") << "carol" << " " << "" << "a@b.cd" << notice << "密码不能为空！" << true;
    QTest::addRow("no e-mail") << "carol" << "pw1" << "pw1" << "" << notice << "邮箱不能为空！" << true;
    QTest::addRow("empty confirmation") << "carol" << "pw1" << "" << "a@b.cd" << notice << "两次输入密码不一致！" << true;
    QTest::addRow("case differs") << "carol" << "pw1" << "PW1" << "a@b.cd" << notice << "两次输入密码不一致！" << true;
    // The next three rows fix the accepted e-mail form: no dot before the @, and neither "b.c" nor
    // "bcd.ef.g" as the domain. A domain without a dot passes, as "d@abcd" shows further down.
    QTest::addRow("dot before at") << "carol" << "pw1" << "pw1" << "a.b@cd.ef" << notice << "请输入有效的邮箱！" << true;
    QTest::addRow("short domain") << "carol" << "pw1" << "pw1" << "a@b.c" << notice << "请输入有效的邮箱！" << true;
    QTest::addRow("single last letter") << "carol" << "pw1" << "pw1" << "a@bcd.ef.g" << notice << "请输入有效的邮箱！" << true;
    QTest::addRow("registered") << " carol " << "pw1" << "pw1" << "c@b.cd" << result
                                << "注册成功！请前往邮箱c@b.cd激活" << false;
    QTest::addRow("no dot accepted") << "dave x" << "pw1" << "pw1" << "d@abcd" << result
                                     << "注册成功！请前往邮箱d@abcd激活" << false;
    QTest::addRow("name taken") << "alice" << "pw1" << "pw1" << "e@b.cd" << result << "注册失败：" << true;
}

void TestLogin::registration()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, email);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(bool, visible);

    RegWidget reg;
    reg.show();
    edit(&reg, "lineEdit_UserName")->setText(user);
    edit(&reg, "lineEdit_Pwd")->setText(password);
    edit(&reg, "lineEdit_ConfirmPwd")->setText(confirm);
    edit(&reg, "lineEdit_Email")->setText(email);

    FakeDialogs dialogs;
    button(&reg, "pushButton_Reg")->click();
    QVERIFY(waitForAccountRequests());

    QCOMPARE(dialogs.questionTitles(), QStringList{title});
    QVERIFY2(dialogs.questionTexts().at(0).startsWith(message), qPrintable(dialogs.questionTexts().at(0)));
    QCOMPARE(reg.isVisible(), visible);
    // A closed dialog claims success, so the account is proved by logging in with it; userLogin()
    // gives 0 for that. " carol " was registered without its outer blanks, while the one inside
    // "dave x" is kept.
    if (!visible) {
        QString token;
        QCOMPARE(userLogin(user.trimmed(), password, token), 0);
    }
}

void TestLogin::registrationCancelClearsFields()
{
    RegWidget reg;
    reg.show();
    const char *names[] = {"lineEdit_UserName", "lineEdit_Pwd", "lineEdit_ConfirmPwd", "lineEdit_Email",
                           "lineEdit_PhoneNumber"};
    for (const char *name : names)
        QTest::keyClicks(edit(&reg, name), QStringLiteral("a1b2"));
    // The phone field takes digits only, so "a1b2" leaves "12". The check also shows that the
    // fields were not empty before cancelling.
    QCOMPARE(edit(&reg, "lineEdit_PhoneNumber")->text(), QStringLiteral("12"));
    button(&reg, "pushButton_Cancel")->click();
    QVERIFY(!reg.isVisible());
    for (const char *name : names)
        QVERIFY2(edit(&reg, name)->text().isEmpty(), name);
    QCOMPARE(reg.windowModality(), Qt::ApplicationModal);
}

void TestLogin::startPageLogsInAndShowsDialog()
{
    ScopedFakePasswordStore store;
    // Must come before the page is built, as its construction alone starts the automatic login;
    // the test makes no call for it.
    rememberAlice(QStringLiteral("secret"), true, true);
    SubtitleProjectPage page;
    QVERIFY(waitForAccountRequests());
    QVERIFY(UserSession::instance().isLogin());
    QVERIFY(page.regWidget() && !page.regWidget()->isVisible());
    LoginWidget *login = page.loginWidget();
    QVERIFY(login && !login->isVisible());

    // Text typed into the hidden dialog must be gone when the signal shows it: the page refills
    // the remembered login first.
    edit(login, "lineEdit_UserName")->setText(QStringLiteral("typed"));
    emit g_signalProxy->signal_noticeShowLoginWidget();
    QVERIFY(login->isVisible());
    QCOMPARE(edit(login, "lineEdit_UserName")->text(), QStringLiteral("alice"));
    QVERIFY(box(login, "checkBox_AutoLogin")->isChecked());
    button(login, "pushButton_Cancel")->click();
    QVERIFY(!login->isVisible());
}

QTEST_MAIN(TestLogin)
#include "test_login.moc"
