#include "accountrequests.h"
#include "appstate.h"
#include "clicklabel.h"
#include "fakedialogs.h"
#include "fakepasswordstore.h"
#include "guitestsupport.h"
#include "loopback.h"
#include "persontipwidget.h"
#include "recognitionjob.h"
#include "settings.h"
#include "signalproxy.h"
#include "standinprocess.h"
#include "subtitleprojectpage.h"
#include "testenv.h"
#include "urlcatcher.h"
#include "usersession.h"

#include <QDesktopServices>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

ClickLabel *item(QWidget *w, const char *name)
{
    return w->findChild<ClickLabel *>(QLatin1String(name));
}

QString leftTime(QWidget *w)
{
    return w->findChild<QLabel *>(QStringLiteral("label_LeftTime"))->text();
}

void click(ClickLabel *label)
{
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
}

} // namespace

class TestPersonTip final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void balanceText_data();
    void balanceText();
    void balanceFailureClearsText();
    void loggedOutItemsAskForLogin_data();
    void loggedOutItemsAskForLogin();
    void loggedInItemsOpenWindows_data();
    void loggedInItemsOpenWindows();
    void chargeOpensPaymentPage();
    void cancelAutoLogin();
    void logout_data();
    void logout();
    void hidesAfterTimeoutUnlessEntered();
    void leaveWithoutEnterKeepsItOpen();
    void startPageOpensItUnderTheButton();

private:
    void loginAs(const QString &user, const QString &password);

    StandinProcess m_standin;
    quint16 m_servicePort = 0;
    UrlCatcher m_urls;
};

void TestPersonTip::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    // Each string holds name, password and remaining seconds, so alice has 36000 seconds, which is
    // ten hours.
    const QStringList users{QStringLiteral("alice:secret:36000"), QStringLiteral("b3725:pw:3725"),
                            QStringLiteral("b60:pw:60"), QStringLiteral("b3600:pw:3600"),
                            QStringLiteral("b0:pw:0")};
    QStringList args;
    for (const QString &user : users)
        args << QStringLiteral("--add-user") << user;
    QVERIFY2(m_standin.start(args), qPrintable(m_standin.errorString()));
    // Read only after the start has succeeded. The host stays set for the whole run, while init()
    // sets the port again for each test.
    g_serviceHost = m_standin.host();
    m_servicePort = m_standin.servicePort();
    // From here on http addresses opened through desktop services go to the slot named "open" on
    // m_urls instead of a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
}

void TestPersonTip::cleanupTestCase()
{
    // The handler is registered for the whole process, so it is taken back once the tests are
    // done.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void TestPersonTip::init()
{
    // A failure test may have left a closed port behind. Login and session are dropped as well, so
    // a test that needs them has to call loginAs().
    g_servicePort = m_servicePort;
    g_isAutoLogin = false;
    g_userName.clear();
    UserSession::instance().setLogin(false);
    UserSession::instance().setSession(QString());
    m_urls.urls.clear();
}

// Logs in at the service, where 0 means success, and then sets the session state by hand because
// no login window is involved. If the login fails, QCOMPARE leaves only this helper, and the
// calling test goes on logged out.
void TestPersonTip::loginAs(const QString &user, const QString &password)
{
    QString token;
    QCOMPARE(userLogin(user, password, token), 0);
    UserSession::instance().setLogin(true);
    UserSession::instance().setSession(token);
    g_userName = user;
}

void TestPersonTip::balanceText_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("text");

    QTest::addRow("10 hours") << QStringLiteral("alice") << QStringLiteral("10小时");
    // 3725 seconds are 3600 plus 120 plus 5. Parts that are zero are left out, so 3600 shows hours
    // alone and 60 minutes alone; for 0 the seconds stay, or the text would be empty.
    QTest::addRow("all parts") << QStringLiteral("b3725") << QStringLiteral("1小时2分5秒");
    QTest::addRow("one minute") << QStringLiteral("b60") << QStringLiteral("1分");
    QTest::addRow("one hour") << QStringLiteral("b3600") << QStringLiteral("1小时");
    QTest::addRow("nothing left reads zero") << QStringLiteral("b0") << QStringLiteral("0秒");
}

void TestPersonTip::balanceText()
{
    QFETCH(QString, user);
    QFETCH(QString, text);

    loginAs(user, user == QLatin1String("alice") ? QStringLiteral("secret") : QStringLiteral("pw"));
    PersonTipWidget tip;
    // Until the first refresh the label holds its preset text, leading spaces included, so the
    // later comparison proves that refresh() replaced it.
    QCOMPARE(leftTime(&tip), QStringLiteral("  100小时47分"));
    // In place before the request starts, so that an error message raised by it would be recorded
    // and fail the check below.
    FakeDialogs dialogs;
    tip.refresh();
    QVERIFY(waitForAccountRequests());
    QVERIFY(dialogs.questionTexts().isEmpty());
    QCOMPARE(leftTime(&tip), text);
}

// A balance that could not be read is never shown as a number, not even
// the last one read.
void TestPersonTip::balanceFailureClearsText()
{
    loginAs(QStringLiteral("b3725"), QStringLiteral("pw"));
    PersonTipWidget tip;
    tip.refresh();
    QVERIFY(waitForAccountRequests());
    QCOMPARE(leftTime(&tip), QStringLiteral("1小时2分5秒"));

    // A real balance is on show by now, so an empty label afterwards proves that the old number
    // was removed, not that none was ever set.
    g_servicePort = closedPort();
    FakeDialogs dialogs;
    tip.refresh();
    QVERIFY(waitForAccountRequests());

    QCOMPARE(dialogs.questionTexts().size(), 1);
    const QString text = dialogs.questionTexts().first();
    // The prefix is five characters long; a longer text means that a reason follows it.
    QVERIFY2(text.startsWith(QStringLiteral("查询失败：")) && text.size() > 5, qPrintable(text));
    QCOMPARE(dialogs.questionTitles().at(0), QStringLiteral("提示"));
    QCOMPARE(leftTime(&tip), QString());
    // A balance that cannot be read says nothing about the session, so the user must stay logged
    // in.
    QVERIFY(UserSession::instance().isLogin());
}

void TestPersonTip::loggedOutItemsAskForLogin_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("loginRequests");
    QTest::addColumn<int>("redeemRequests");

    // The action is either "refresh", which stands for the method, or the object name of the item
    // to click.
    QTest::addRow("balance") << QStringLiteral("refresh") << 1 << 0;
    QTest::addRow("charge") << QStringLiteral("toolButton_Charge") << 1 << 0;
    QTest::addRow("consumption") << QStringLiteral("label_LookConsumeRecord") << 1 << 0;
    QTest::addRow("password") << QStringLiteral("label_AlterPwd") << 1 << 0;
    // Redeeming a code is the one item here that needs no login: it asks for its own window
    // straight away.
    QTest::addRow("redeem") << QStringLiteral("label_InvitationCode") << 0 << 1;
}

void TestPersonTip::loggedOutItemsAskForLogin()
{
    QFETCH(QString, action);
    QFETCH(int, loginRequests);
    QFETCH(int, redeemRequests);

    PersonTipWidget tip;
    tip.show();
    QSignalSpy login(g_signalProxy, &SignalProxy::signal_noticeShowLoginWidget);
    QSignalSpy redeem(g_signalProxy, &SignalProxy::signal_NoticeShowExchangeIvCodeWidget);
    QSignalSpy record(g_signalProxy, &SignalProxy::signal_NoticeShowConsumeRecordWidget);
    QSignalSpy password(g_signalProxy, &SignalProxy::signal_NoticeShowUpdatePwdWidget);

    // The charge item is a tool button, so the search for a ClickLabel of that name finds nothing
    // and the last branch clicks it.
    if (action == QLatin1String("refresh"))
        tip.refresh();
    else if (auto *label = tip.findChild<ClickLabel *>(action))
        click(label);
    else
        tip.findChild<QToolButton *>(action)->click();

    QCOMPARE(login.count(), loginRequests);
    QCOMPARE(redeem.count(), redeemRequests);
    QCOMPARE(record.count() + password.count(), 0);
    QVERIFY(m_urls.urls.isEmpty());
    // Asking for a login must leave the pop-up open and its preset text untouched; with a login
    // the same items close it.
    QVERIFY(tip.isVisible());
    QCOMPARE(leftTime(&tip), QStringLiteral("  100小时47分"));
}

void TestPersonTip::loggedInItemsOpenWindows_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("record");

    QTest::addRow("consumption") << QStringLiteral("label_LookConsumeRecord") << true;
    QTest::addRow("password") << QStringLiteral("label_AlterPwd") << false;
}

void TestPersonTip::loggedInItemsOpenWindows()
{
    QFETCH(QString, label);
    QFETCH(bool, record);

    loginAs(QStringLiteral("alice"), QStringLiteral("secret"));
    PersonTipWidget tip;
    tip.show();
    QSignalSpy login(g_signalProxy, &SignalProxy::signal_noticeShowLoginWidget);
    QSignalSpy records(g_signalProxy, &SignalProxy::signal_NoticeShowConsumeRecordWidget);
    QSignalSpy password(g_signalProxy, &SignalProxy::signal_NoticeShowUpdatePwdWidget);

    click(tip.findChild<ClickLabel *>(label));

    // Exactly one of the two signals is expected and the other must stay silent, which would
    // reveal swapped connections.
    QCOMPARE(records.count(), record ? 1 : 0);
    QCOMPARE(password.count(), record ? 0 : 1);
    QCOMPARE(login.count(), 0);
    QVERIFY(!tip.isVisible());
}

void TestPersonTip::chargeOpensPaymentPage()
{
    loginAs(QStringLiteral("alice"), QStringLiteral("secret"));
    PersonTipWidget tip;
    tip.show();
    tip.findChild<QToolButton *>(QStringLiteral("toolButton_Charge"))->click();
    QVERIFY(!tip.isVisible());
    // The address arrives through the handler set in initTestCase(), so its number and path can be
    // checked without a browser.
    QCOMPARE(m_urls.urls.size(), 1);
    QVERIFY(m_urls.urls.at(0).isValid());
    QVERIFY(m_urls.urls.at(0).path().endsWith(QStringLiteral("index.php")));
}

void TestPersonTip::cancelAutoLogin()
{
    loginAs(QStringLiteral("alice"), QStringLiteral("secret"));
    // Stored as 1 beforehand, so the check further down shows that cancelling auto-login leaves
    // the remembered password setting alone.
    setConfigValue(QStringLiteral("/BaseSet/IsRememberPwd"), QStringLiteral("1"));
    PersonTipWidget tip;
    ClickLabel *cancel = item(&tip, "label_CancelAutoLogin");

    tip.refresh();
    QVERIFY(waitForAccountRequests());
    tip.show();
    QVERIFY(!cancel->isVisible());
    click(cancel);  // hidden items take no clicks; the slot itself does nothing
    tip.slot_clickCancelAutoLogin();
    QVERIFY(tip.isVisible());

    // With the flag set, the item is visible after a refresh while the pop-up stays open, with no
    // new show().
    g_isAutoLogin = true;
    tip.refresh();
    QVERIFY(waitForAccountRequests());
    QVERIFY(cancel->isVisible());
    click(cancel);
    QVERIFY(!g_isAutoLogin);
    // The cancellation has to reach the stored setting as well as the flag in memory, since the
    // flag alone would be lost when the program ends.
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/IsAutoLogin")), QStringLiteral("0"));
    QCOMPARE(getConfigValue(QStringLiteral("/BaseSet/IsRememberPwd")), QStringLiteral("1"));
    QVERIFY(!tip.isVisible());
    tip.refresh();
    QVERIFY(waitForAccountRequests());
    tip.show();
    QVERIFY(!cancel->isVisible());
}

void TestPersonTip::logout_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addRow("service answers") << true;
    QTest::addRow("service unreachable") << false;
}

void TestPersonTip::logout()
{
    QFETCH(bool, reachable);

    loginAs(QStringLiteral("alice"), QStringLiteral("secret"));
    g_isAutoLogin = true;
    const QString token = UserSession::instance().session();
    // The port is changed only after loginAs(), which needs the service to answer.
    if (!reachable)
        g_servicePort = closedPort();
    PersonTipWidget tip;
    tip.show();
    QSignalSpy logout(g_signalProxy, &SignalProxy::signal_NoticeLogout);
    FakeDialogs dialogs;

    click(item(&tip, "label_Loginout"));
    QVERIFY(waitForAccountRequests());

    // An unreachable service must not raise a message: the logout completes locally in both rows.
    QVERIFY(dialogs.questionTexts().isEmpty());
    QVERIFY(!UserSession::instance().isLogin());
    // Logging out clears the login state but keeps the token, the user name and the auto-login
    // flag, so code that runs later must ask isLogin() and not test for an empty token.
    QCOMPARE(UserSession::instance().session(), token);
    QCOMPARE(logout.count(), 1);
    QVERIFY(!tip.isVisible());
    QVERIFY(g_isAutoLogin);
    QCOMPARE(g_userName, QStringLiteral("alice"));
    // With the service in reach, the kept token is used to ask it directly, which proves that the
    // session was ended there too and not just in the program.
    if (reachable) {
        g_servicePort = m_servicePort;
        QCOMPARE(int(checkSession(token)), int(SessionState::Ended));
    }
}

void TestPersonTip::hidesAfterTimeoutUnlessEntered()
{
    PersonTipWidget idle;
    PersonTipWidget entered;
    QElapsedTimer clock;
    // Started before show(), so the time measured is never shorter than the pop-up's own wait.
    clock.start();
    idle.show();
    entered.show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&entered, &enter);

    QTRY_VERIFY_WITH_TIMEOUT(!idle.isVisible(), 3000);
    // The tenth of slack allows for a timer that fires slightly early.
    QVERIFY(clock.elapsed() >= PersonTipWidget::kHideDelayMs * 9 / 10);
    // At least nine tenths of the delay have passed, so another half takes the entered pop-up well
    // past the point where it would have hidden itself.
    QTest::qWait(PersonTipWidget::kHideDelayMs / 2);
    QVERIFY(entered.isVisible());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&entered, &leave);
    // Once the pointer has been inside, leaving hides the pop-up at once, without a further delay.
    QVERIFY(!entered.isVisible());
}

void TestPersonTip::leaveWithoutEnterKeepsItOpen()
{
    PersonTipWidget tip;
    tip.show();
    // No enter event comes before this one, so the pop-up must ignore it.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&tip, &leave);
    QVERIFY(tip.isVisible());
    QVERIFY(tip.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(tip.testAttribute(Qt::WA_TranslucentBackground));
}

void TestPersonTip::startPageOpensItUnderTheButton()
{
    // Declared before the page, so it is in place while the page is built and is destroyed after
    // it.
    ScopedFakePasswordStore store;
    loginAs(QStringLiteral("b3725"), QStringLiteral("pw"));
    SubtitleProjectPage page;
    QVERIFY(page.personTip());
    QVERIFY(!page.personTip()->isVisible());

    emit g_signalProxy->signal_NoticeShowPersonCenterWidget(QPoint(500, 10));
    QVERIFY(waitForAccountRequests());

    QVERIFY(page.personTip()->isVisible());
    // The pop-up's corner is placed 71 pixels left of the point sent and 32 below it: (500, 10)
    // gives (429, 42).
    QCOMPARE(page.personTip()->pos(), QPoint(429, 42));
    QCOMPARE(page.personTip()->windowModality(), Qt::ApplicationModal);
    // The test never calls refresh() itself, so the request to show the pop-up must also have
    // fetched the balance.
    QCOMPARE(leftTime(page.personTip()), QStringLiteral("1小时2分5秒"));
    page.personTip()->hide();
}

QTEST_MAIN(TestPersonTip)
#include "test_persontip.moc"
