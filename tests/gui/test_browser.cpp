/*
 * Checks both outcomes of sending the user to a web address: the desktop opens it, or a question
 * shows the address to copy. Failure is the normal state here, because init removes the http
 * handler before each test and one test alone installs its own. FakeDialogs collects the questions
 * asked, so a test creates it before calling the code that may ask. The last two tests use a real
 * MsgBox to check its label and address field.
 */
#include "appstate.h"
#include "browser.h"
#include "fakedialogs.h"
#include "guitestsupport.h"
#include "moreoperate.h"
#include "msgbox.h"
#include "subtitleprojectpage.h"
#include "systemtipwidget.h"
#include "testenv.h"
#include "urlcatcher.h"
#include "usersession.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

using Road = std::function<void()>;
// Lets a Road be a test data column, since addColumn and QFETCH work through Qt's meta-type
// system.
Q_DECLARE_METATYPE(Road)

class TestBrowser final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opensWhenTheDesktopCan();
    void showsTheAddressWhenItCannot();
    void everyRoadShowsItsAddress_data();
    void everyRoadShowsItsAddress();
    void messageTextCanBeSelected();
    void addressFieldHoldsItWhole();
};

void TestBrowser::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    // Must be set before the data function runs, because the expected addresses there are built at
    // that moment and use this host.
    g_webSiteHost = QStringLiteral("127.0.0.1:9080");
}

void TestBrowser::init()
{
    // The offscreen platform opens nothing: openUrl fails like a desktop without a browser.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // The session is a singleton and the payment row logs in. init also runs before every data
    // row, so that login does not carry over to the next one.
    UserSession::instance().setLogin(false);
}

void TestBrowser::opensWhenTheDesktopCan()
{
    UrlCatcher catcher;
    // Qt calls the slot named "open" on catcher for http addresses, which makes openUrl succeed
    // without a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    FakeDialogs fake;
    const QUrl address(QStringLiteral("http://127.0.0.1:9080/faq.html"));
    QVERIFY(openInBrowser(address));
    // A failed check returns from the function at once, so the handler is removed before the
    // remaining checks; catcher is a local and dies with the function.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(catcher.urls, QList<QUrl>{address});
    QVERIFY(fake.asked.isEmpty());
}

void TestBrowser::showsTheAddressWhenItCannot()
{
    FakeDialogs fake;
    const QUrl address(QStringLiteral("http://127.0.0.1:9080/Quvexa/update/Quvexa-3.1.2.zip"));
    QVERIFY(!openInBrowser(address));
    QCOMPARE(fake.asked.size(), 1);
    const Question &question = fake.asked.first().question;
    QCOMPARE(question.text, QStringLiteral("无法打开浏览器。请复制下面的地址，在浏览器中打开："));
    // The address travels in a field of its own, apart from the message text.
    QCOMPARE(question.address, address.toString());
    QVERIFY(question.selectableText);
    QCOMPARE(question.title, QStringLiteral("提示"));
}

void TestBrowser::everyRoadShowsItsAddress_data()
{
    // A row stores the action without running it. The test runs it later, after init and with
    // FakeDialogs in place.
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("address");

    QTest::addRow("web site") << Road([] { MoreOperate().slot_clickWebLabel(); })
                              << MoreOperate::webSiteUrl().toString();
    QTest::addRow("help") << Road([] { MoreOperate().slot_clickHelpLabel(); }) << MoreOperate::helpUrl().toString();
    QTest::addRow("system tip") << Road([] { SystemTipWidget().slot_clickMoreButton(); })
                                << SystemTipWidget::helpPageUrl().toString();
    QTest::addRow("registration") << Road([] { SubtitleProjectPage(nullptr).slot_noticeShowRegWidget(); })
                                  << QStringLiteral("http://127.0.0.1:9080/toRegister");
    // The login, session and user name are set inside the action, since init would undo an earlier
    // login. The empty expected address tells the test to check just the form of what is shown.
    QTest::addRow("payment") << Road([] {
        UserSession::instance().setLogin(true);
        UserSession::instance().setSession(QStringLiteral("token"));
        g_userName = QStringLiteral("alice");
        openPaymentPage();
    }) << QString();
}

void TestBrowser::everyRoadShowsItsAddress()
{
    QFETCH(Road, road);
    QFETCH(QString, address);

    FakeDialogs fake;
    road();
    const QStringList texts = fake.questionTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().startsWith(QStringLiteral("无法打开浏览器。")), qPrintable(texts.first()));
    const QString shown = fake.asked.first().question.address;
    // Without a fixed expected address, a strictly valid URL that starts with http is enough; the
    // other rows must match exactly.
    if (address.isEmpty())
        QVERIFY2(QUrl(shown, QUrl::StrictMode).isValid() && shown.startsWith(QLatin1String("http")), qPrintable(shown));
    else
        QCOMPARE(shown, address);
}

void TestBrowser::messageTextCanBeSelected()
{
    MsgBox box;
    auto *tip = box.findChild<QLabel *>(QStringLiteral("label_tip"));
    // Checked before the call as well, to prove that the setter makes the text selectable and that
    // it is not so by default.
    QVERIFY(!(tip->textInteractionFlags() & Qt::TextSelectableByMouse));
    box.setTipTextSelectable();
    QVERIFY(tip->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// A payment address with its query is far wider than the box: the field
// shows its start, scrolls, and copies it whole.
void TestBrowser::addressFieldHoldsItWhole()
{
    // The 120 filler characters bring the address to 183 characters, too long to fit in the field
    // at the box size set below.
    const QString address = QStringLiteral("http://127.0.0.1:9080/pay/alipay?user=alice&session=%1&amount=100")
                                .arg(QString(120, QLatin1Char('f')));
    MsgBox box;
    box.setFixedSize(562, 200);
    box.setTipText(QStringLiteral("无法打开浏览器。请复制下面的地址，在浏览器中打开："));
    box.setAddress(address);
    box.show();
    // The layout must have been applied before the positions and sizes below mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *field = box.findChild<QLineEdit *>(QStringLiteral("lineEdit_address"));
    QVERIFY(field);
    QVERIFY(field->isVisible());
    QVERIFY(field->isReadOnly());
    QCOMPARE(field->text(), address);
    QCOMPARE(field->selectedText(), address);
    // The whole text is selected, yet the cursor is at the start. A plain selectAll would leave it
    // at the end and scroll the beginning of the address out of view.
    QCOMPARE(field->cursorPosition(), 0);
    QCOMPARE(field->toolTip(), address);
    auto *tip = box.findChild<QLabel *>(QStringLiteral("label_tip"));
    auto *ok = box.findChild<QPushButton *>(QStringLiteral("pushButton_Ok"));
    // Widget positions are relative to the parent, so they are mapped to the box before being
    // compared.
    const QRect fieldRect(field->mapTo(&box, QPoint()), field->size());
    // The field must start at least one text line below the top of the tip, and end above the OK
    // button.
    QVERIFY(fieldRect.top() >= tip->mapTo(&box, QPoint()).y() + QFontMetrics(tip->font()).height());
    QVERIFY(fieldRect.bottom() < ok->mapTo(&box, QPoint()).y());
    QVERIFY(box.rect().contains(fieldRect));
    QVERIFY(fieldRect.width() >= 480);
    QVERIFY(fieldRect.height() >= QFontMetrics(field->font()).height());
    // copy takes just the selected text, so this relies on the full selection checked above.
    field->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), address);
}

QTEST_MAIN(TestBrowser)
#include "test_browser.moc"
