/*
 * Drives the two title bars and the popup with mouse and widget events and signals from the shared
 * g_signalProxy, then checks what is visible, what text is shown and which signals come out. Most
 * tests build a bar inside a shown window, because a child counts as visible only while its
 * ancestors are shown. The login state lives outside the bars, in the session object and
 * g_userName, so both are reset before each test. Signal spies are created before the events they
 * count, since a spy records only what is emitted after it exists.
 */
#include "appstate.h"
#include "guitestsupport.h"
#include "maintitlewidget.h"
#include "moreoperate.h"
#include "mouseevents.h"
#include "projecttitlewidget.h"
#include "signalproxy.h"
#include "testenv.h"
#include "usersession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// A title bar inside a page inside a window, as the pages place it.
struct TitleBarHost
{
    // Root of the parent chain: destroying the host deletes the page and the bar with it. It must
    // stay declared before them, because their initialisers run in this order.
    QWidget window;
    QWidget *page = new QWidget(&window);
    ProjectTitleWidget *bar = new ProjectTitleWidget(page);

    // The bar's width of 1280 is the base for the press positions in the drag tests. show() comes
    // last and shows the existing children too.
    TitleBarHost()
    {
        window.resize(1280, 720);
        page->resize(1280, 665);
        bar->resize(1280, 54);
        window.show();
    }
    // Turns a short key into the object name, so "max" finds toolButton_max. findChild gives null
    // when nothing has that name, so the keys must follow the bar's object names exactly.
    QToolButton *button(const char *name) const
    {
        return bar->findChild<QToolButton *>(QStringLiteral("toolButton_%1").arg(QLatin1String(name)));
    }
    QLabel *userLabel() const { return bar->findChild<QLabel *>(QStringLiteral("label_UserName")); }
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table of
// rows for the slot of the same name without that ending.
class TestTitleBar final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void freshBarIsLoggedOut();
    void loginShowsElidedName_data();
    void loginShowsElidedName();
    void refreshFollowsSession_data();
    void refreshFollowsSession();
    void personButtonAsksForLoginWhenLoggedOut_data();
    void personButtonAsksForLoginWhenLoggedOut();
    void dragMovesOnlyOutsideButtonZone_data();
    void dragMovesOnlyOutsideButtonZone();
    void maximiseAndRestoreToggle();
    void bothBarsShareDragAndAccount_data();
    void bothBarsShareDragAndAccount();
    void moreButtonReportsItsPosition();
    void morePopupHidesAfterItsTime();
    void morePopupStaysWhilePointerOver();
    void morePopupAddresses();
};

void TestTitleBar::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
}

// Qt Test calls this before each test function and again before each data row, so a login or name
// left by one row cannot show in the next.
void TestTitleBar::init()
{
    UserSession::instance().setLogin(false);
    g_userName.clear();
}

void TestTitleBar::freshBarIsLoggedOut()
{
    TitleBarHost host;
    // The host asks for a height of 54. Size limits of the bar itself would override that request,
    // and then this check fails.
    QCOMPARE(host.bar->height(), 54);
    QVERIFY(host.button("login")->isVisible());
    QVERIFY(host.button("reg")->isVisible());
    QVERIFY(host.button("max")->isVisible());
    QVERIFY(!host.button("normal")->isVisible());
    QVERIFY(!host.userLabel()->isVisible());
    QCOMPARE(host.button("login")->text(), QStringLiteral("登录"));
    QCOMPARE(host.button("reg")->text(), QStringLiteral("注册"));
    // The "name" property is a second handle beside the object name. bothBarsShareDragAndAccount()
    // finds the person button through it.
    QCOMPARE(host.button("more")->property("name").toString(), QStringLiteral("more"));
    QCOMPARE(QString::fromLatin1(host.bar->metaObject()->className()), QStringLiteral("ProjectTitleWidget"));
}

void TestTitleBar::loginShowsElidedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("elided");
    // "bob" must fit unchanged. The Chinese name has only 12 characters against 33 in the Latin
    // one, but its wide glyphs still need cutting.
    QTest::addRow("short") << "bob" << false;
    QTest::addRow("long latin") << "a-very-long-user-name@example.com" << true;
    QTest::addRow("long chinese") << QStringLiteral("一个非常非常长的用户名字") << true;
}

void TestTitleBar::loginShowsElidedName()
{
    QFETCH(QString, name);
    QFETCH(bool, elided);
    TitleBarHost host;
    // The checks follow without a wait, so the bar has to update itself before emit returns.
    emit g_signalProxy->signal_LoginSuccess(name);
    QLabel *label = host.userLabel();
    QVERIFY(label->isVisible());
    QVERIFY(!host.button("login")->isVisible());
    QVERIFY(!host.button("reg")->isVisible());
    QCOMPARE(label->toolTip(), name);
    QCOMPARE(g_userName, name);
    // For "bob" the text equals the name, so both sides are false; for a cut name both are true.
    QCOMPARE(label->text() != name, elided);
    // The limit is in pixels, measured with the label's own font, and holds for the uncut name as
    // well.
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= 74);
    if (elided)
        QVERIFY(label->text().endsWith(QChar(0x2026)));

    // Logging out swaps the label for the two buttons again but leaves g_userName as it was.
    emit g_signalProxy->signal_NoticeLogout();
    QVERIFY(!label->isVisible());
    QVERIFY(host.button("login")->isVisible());
    QVERIFY(host.button("reg")->isVisible());
    QCOMPARE(g_userName, name);
}

void TestTitleBar::refreshFollowsSession_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addRow("logged in") << true;
    QTest::addRow("logged out") << false;
}

void TestTitleBar::refreshFollowsSession()
{
    QFETCH(bool, loggedIn);
    TitleBarHost host;
    // Puts the bar into its maximised state first, so that the later check on "normal" proves the
    // refresh resets that button as well.
    QTest::mouseClick(host.button("max"), Qt::LeftButton);
    // The test emits no login signal here. The name and the session are set directly, and
    // refreshLoginState() has to pick them up.
    g_userName = QStringLiteral("someone-with-a-long-long-name");
    UserSession::instance().setLogin(loggedIn);
    host.bar->refreshLoginState();
    QCOMPARE(host.userLabel()->isVisible(), loggedIn);
    QCOMPARE(host.button("login")->isVisible(), !loggedIn);
    QCOMPARE(host.button("reg")->isVisible(), !loggedIn);
    QVERIFY(!host.button("normal")->isVisible());
    if (loggedIn) {
        QCOMPARE(host.userLabel()->toolTip(), g_userName);
        QVERIFY(host.userLabel()->text().endsWith(QChar(0x2026)));
    } else {
        // The label must be empty although g_userName still holds a name.
        QVERIFY(host.userLabel()->text().isEmpty());
    }
}

void TestTitleBar::personButtonAsksForLoginWhenLoggedOut_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addRow("logged in") << true;
    QTest::addRow("logged out") << false;
}

void TestTitleBar::personButtonAsksForLoginWhenLoggedOut()
{
    QFETCH(bool, loggedIn);
    TitleBarHost host;
    UserSession::instance().setLogin(loggedIn);
    // Both signals are watched in both rows, so a click that asked for the login and the person
    // centre together would fail either way.
    QSignalSpy login(g_signalProxy, &SignalProxy::signal_noticeShowLoginWidget);
    QSignalSpy person(g_signalProxy, &SignalProxy::signal_NoticeShowPersonCenterWidget);
    QTest::mouseClick(host.button("personcenter"), Qt::LeftButton);
    QCOMPARE(login.count(), loggedIn ? 0 : 1);
    QCOMPARE(person.count(), loggedIn ? 1 : 0);
    if (loggedIn) {
        // The expected point is the button's top left corner on the screen. pos() is relative to
        // the button's parent, so mapping it through the bar works only while that parent's origin
        // is the bar's.
        const QPoint expected = host.bar->mapToGlobal(host.button("personcenter")->pos());
        QCOMPARE(person.first().first().toPoint(), expected);
    }
}

void TestTitleBar::dragMovesOnlyOutsideButtonZone_data()
{
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    QTest::addRow("left part") << 300 << int(Qt::LeftButton) << true;
    // These two rows pin the boundary to the pixel: a press at 1280 - 171 = 1109 still drags, one
    // at 1280 - 170 = 1110 does not.
    QTest::addRow("just left of the zone") << 1280 - 171 << int(Qt::LeftButton) << true;
    QTest::addRow("zone edge") << 1280 - 170 << int(Qt::LeftButton) << false;
    QTest::addRow("inside the zone") << 1280 - 20 << int(Qt::LeftButton) << false;
    QTest::addRow("right button") << 300 << int(Qt::RightButton) << false;
}

void TestTitleBar::dragMovesOnlyOutsideButtonZone()
{
    QFETCH(int, pressX);
    QFETCH(int, button);
    QFETCH(bool, moves);
    TitleBarHost host;
    QSignalSpy moved(g_signalProxy, &SignalProxy::signal_moveWidget);
    const auto b = Qt::MouseButton(button);
    const QPoint press(pressX, 20);
    sendMouse(host.bar, QEvent::MouseButtonPress, press, b, b);
    sendMouse(host.bar, QEvent::MouseMove, press + QPoint(15, -7), Qt::NoButton, b);
    sendMouse(host.bar, QEvent::MouseButtonRelease, press + QPoint(15, -7), b, Qt::NoButton);
    // This move still claims a held left button, but the release before it has ended the drag. If
    // it counted, the spy would hold two signals instead of one.
    sendMouse(host.bar, QEvent::MouseMove, press + QPoint(30, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(moved.count(), moves ? 1 : 0);
    if (moves) {
        // The signal carries the offset from the press point, not a position: 315 - 300 = 15 and
        // 13 - 20 = -7 in the "left part" row.
        QCOMPARE(moved.first().at(0).toInt(), 15);
        QCOMPARE(moved.first().at(1).toInt(), -7);
    }
}

void TestTitleBar::maximiseAndRestoreToggle()
{
    TitleBarHost host;
    QSignalSpy own(host.bar, &ProjectTitleWidget::signal_Maxnormal);
    QSignalSpy table(g_signalProxy, &SignalProxy::signal_taskManageTableResize);
    QTest::mouseClick(host.button("max"), Qt::LeftButton);
    QVERIFY(host.button("normal")->isVisible());
    QVERIFY(!host.button("max")->isVisible());
    QTest::mouseClick(host.button("normal"), Qt::LeftButton);
    QVERIFY(!host.button("normal")->isVisible());
    QVERIFY(host.button("max")->isVisible());
    // The two signals carry opposite values for the same click: maximising sends false on the
    // bar's own signal and true on the table's, and restoring sends the reverse.
    QCOMPARE(own.count(), 2);
    QCOMPARE(own.at(0).first().toBool(), false);
    QCOMPARE(own.at(1).first().toBool(), true);
    QCOMPARE(table.at(0).first().toBool(), true);
    QCOMPARE(table.at(1).first().toBool(), false);
}

void TestTitleBar::bothBarsShareDragAndAccount_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addRow("start page") << false;
    QTest::addRow("editing page") << true;
}

// The two title bars drag, show the user and ask for the account alike.
void TestTitleBar::bothBarsShareDragAndAccount()
{
    QFETCH(bool, editing);
    QWidget window;
    auto *page = new QWidget(&window);
    // One cast to QWidget is enough to give both branches a common type. The rest of the test then
    // uses only what the two bars share.
    QWidget *bar = editing ? static_cast<QWidget *>(new MainTitleWidget(page)) : new ProjectTitleWidget(page);
    window.resize(1280, 720);
    page->resize(1280, 665);
    bar->resize(1280, 54);
    window.show();

    QSignalSpy moved(g_signalProxy, &SignalProxy::signal_moveWidget);
    // This first drag starts 20 pixels from the right edge and must report nothing. The second
    // starts at 300, so the single signal expected below is its own, with 312 - 300 = 12 and 25 -
    // 20 = 5.
    sendMouse(bar, QEvent::MouseButtonPress, QPoint(1280 - 20, 20), Qt::LeftButton, Qt::LeftButton);
    sendMouse(bar, QEvent::MouseMove, QPoint(1280 - 10, 20), Qt::NoButton, Qt::LeftButton);
    sendMouse(bar, QEvent::MouseButtonRelease, QPoint(1280 - 10, 20), Qt::LeftButton, Qt::NoButton);
    sendMouse(bar, QEvent::MouseButtonPress, QPoint(300, 20), Qt::LeftButton, Qt::LeftButton);
    sendMouse(bar, QEvent::MouseMove, QPoint(312, 25), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().at(0).toInt(), 12);
    QCOMPARE(moved.first().at(1).toInt(), 5);

    // A name that looks like markup is shown as it is.
    const QString name = QStringLiteral("<b>bob</b>");
    emit g_signalProxy->signal_LoginSuccess(name);
    QLabel *label = nullptr;
    // The tooltip holds the full name even when the label text is shortened, so it identifies the
    // label in either bar.
    for (QLabel *candidate : bar->findChildren<QLabel *>())
        if (candidate->toolTip() == name)
            label = candidate;
    QVERIFY(label);
    QVERIFY(label->isVisible());
    // QLabel's default format guesses rich text from the tags and would show a bold "bob".
    QCOMPARE(label->textFormat(), Qt::PlainText);

    // The session must be logged in for the click to lead to the person centre and not to the
    // login request.
    UserSession::instance().setLogin(true);
    QSignalSpy person(g_signalProxy, &SignalProxy::signal_NoticeShowPersonCenterWidget);
    QToolButton *personButton = nullptr;
    for (QToolButton *button : bar->findChildren<QToolButton *>())
        if (button->property("name").toString() == QLatin1String("personcenter"))
            personButton = button;
    QVERIFY(personButton);
    QTest::mouseClick(personButton, Qt::LeftButton);
    QCOMPARE(person.count(), 1);
    // Mapping the button's own origin gives its top left corner however deeply it is nested in the
    // bar.
    QCOMPARE(person.first().first().toPoint(), personButton->mapToGlobal(QPoint(0, 0)));
}

void TestTitleBar::moreButtonReportsItsPosition()
{
    TitleBarHost host;
    UserSession::instance().setLogin(false);
    QSignalSpy more(g_signalProxy, &SignalProxy::signal_NoticeShowMoreOperateWidget);
    QTest::mouseClick(host.button("more"), Qt::LeftButton);
    QCOMPARE(more.count(), 1);
    QCOMPARE(more.first().first().toPoint(), host.bar->mapToGlobal(host.button("more")->pos()));
}

void TestTitleBar::morePopupHidesAfterItsTime()
{
    MoreOperate popup(nullptr);
    QCOMPARE(popup.size(), QSize(115, 121));
    // Keep the pointer well away, so no enter or leave event cuts the wait short.
    QCursor::setPos(5, 5);
    popup.move(600, 400);
    // Handles the pending events of the pointer move before the popup appears and the clock
    // starts.
    QCoreApplication::processEvents();
    // Started before show(), so the measured time includes the popup's whole visible time and
    // cannot come out shorter because of the order.
    QElapsedTimer shown;
    shown.start();
    popup.show();
    QVERIFY(popup.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!popup.isVisible(), 5000);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(shown.elapsed() >= MoreOperate::kHideDelayMs * 95 / 100 - 10, qPrintable(QString::number(shown.elapsed())));
}

void TestTitleBar::morePopupStaysWhilePointerOver()
{
    MoreOperate popup(nullptr);
    popup.show();
    QEvent enter(QEvent::Enter);
    // Sent straight to the popup, so the result does not hang on where the real pointer is. It has
    // to arrive before the hide delay runs out.
    QCoreApplication::sendEvent(&popup, &enter);
    // Waits 300 ms past the delay, by which time a timer still running would have hidden the
    // popup.
    QTest::qWait(MoreOperate::kHideDelayMs + 300);
    QVERIFY(popup.isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&popup, &leave);
    // No wait comes before this check: leaving hides the popup at once, without a new delay.
    QVERIFY(!popup.isVisible());
}

void TestTitleBar::morePopupAddresses()
{
    // The port is part of the host string. init() does not put this global back, so a test added
    // after this one would see the same host.
    g_webSiteHost = QStringLiteral("127.0.0.1:9080");
    QCOMPARE(MoreOperate::webSiteUrl().toString(), QStringLiteral("http://127.0.0.1:9080"));
    QCOMPARE(MoreOperate::helpUrl().toString(), QStringLiteral("http://127.0.0.1:9080/faq.html"));
    const QUrl manual = MoreOperate::manualUrl();
    QVERIFY(manual.isLocalFile());
    QCOMPARE(manual.toLocalFile(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/[QuvexaV3.0] 使用手册.pdf"));
}

// Supplies main() with the application object that widgets need before they are created. The moc
// include follows because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestTitleBar)
#include "test_titlebar.moc"
