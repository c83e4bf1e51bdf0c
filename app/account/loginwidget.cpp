/*
 * Logs the user in and keeps the user name, password and two flags in step between the form, the
 * globals, the settings and the password store. initAutoLogin() fills the form and may start the
 * login itself; a click reads the form, runs the request off the GUI thread and lets finishLogin()
 * publish the session and then the success signal. The check box handlers write flags and
 * settings, and keepPassword() saves or removes the password according to the remember flag.
 * m_attempt separates the current attempt from cancelled ones.
 */
#include "loginwidget.h"
#include "ui_loginwidget.h"

#include "accountrequests.h"
#include "appstate.h"
#include "dialogplacement.h"
#include "msgbox.h"
#include "passwordstore.h"
#include "settings.h"
#include "signalproxy.h"
#include "userdialogs.h"
#include "usersession.h"

#include <QCloseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>

namespace {

const QString kUserNameKey = QStringLiteral("/BaseSet/UserName");
const QString kRememberKey = QStringLiteral("/BaseSet/IsRememberPwd");
const QString kAutoLoginKey = QStringLiteral("/BaseSet/IsAutoLogin");
// "1" once the user was told that no password store answers; cleared when
// one answers again.
const QString kNoStoreToldKey = QStringLiteral("/BaseSet/NoPasswordStoreTold");

QString flagText(bool on)
{
    return QString::number(on ? 1 : 0);
}

} // namespace

LoginWidget::LoginWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::LoginWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    clickOnEnter(this, ui->pushButton_Login);

    m_userNameValidator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[A-Za-z0-9@_]+$")), this);
    ui->lineEdit_UserName->setValidator(m_userNameValidator);

    connect(ui->pushButton_Login, &QPushButton::clicked, this, &LoginWidget::slot_clickLoginButton);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &LoginWidget::slot_clickCancelButton);
    connect(ui->checkBox_RememberPwd, &QCheckBox::toggled, this, &LoginWidget::slot_RememberPwdCheckState);
    connect(ui->checkBox_AutoLogin, &QCheckBox::toggled, this, &LoginWidget::slot_AutoLoginCheckState);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &LoginWidget::slot_clickCancelButton);
}

LoginWidget::~LoginWidget()
{
    delete ui;
}

// Without a password store the password is not remembered: automatic login
// then waits for the user instead of greeting every start with a message.
void LoginWidget::initAutoLogin()
{
    // Must come first: slot_clickLoginButton() reads the form, not the globals, so automatic login
    // depends on the fields being filled.
    fillRemembered();
    if (!passwordStoreUnanswered() && !g_userName.isEmpty())
        passwordStoreAnswered();
    if ((g_isAutoLogin || g_isRememberPwd) && passwordStoreUnanswered())
        tellNoPasswordStore();
    if (g_isAutoLogin && !g_userName.trimmed().isEmpty() && !g_userPwd.trimmed().isEmpty())
        slot_clickLoginButton();
}

void LoginWidget::fillRemembered()
{
    if (g_isAutoLogin || g_isRememberPwd) {
        // Copied before the boxes change, as their toggled handlers write the global flags.
        const bool autoLogin = g_isAutoLogin;
        ui->lineEdit_UserName->setText(g_userName);
        ui->lineEdit_UserPwd->setText(g_userPwd);
        ui->checkBox_RememberPwd->setChecked(true);
        ui->checkBox_AutoLogin->setChecked(autoLogin);
    } else {
        ui->lineEdit_UserName->clear();
        ui->lineEdit_UserPwd->clear();
        ui->checkBox_RememberPwd->setChecked(false);
        ui->checkBox_AutoLogin->setChecked(false);
    }
}

void LoginWidget::slot_clickLoginButton()
{
    if (m_wait.isActive())
        return;
    const QString user = ui->lineEdit_UserName->text().trimmed();
    const QString password = ui->lineEdit_UserPwd->text().trimmed();
    if (user.isEmpty()) {
        userDialogs().notice(QStringLiteral("用户名不能为空！"), this);
        return;
    }
    if (password.isEmpty()) {
        userDialogs().notice(QStringLiteral("密码不能为空！"), this);
        return;
    }

    m_wait.begin({ui->pushButton_Login});
    const int attempt = ++m_attempt;
    runAccountRequest<AccountOutcome>(
        this,
        [user, password] { return loginOutcome(user, password); },
        [this, user, password, attempt](const AccountOutcome &outcome) {
            // Say attempt 1 is cancelled, which makes m_attempt 2: its answer no longer matches
            // and is dropped, without ending the wait that a new attempt 3 may have begun.
            if (attempt == m_attempt)
                finishLogin(user, password, outcome);
        });
}

void LoginWidget::finishLogin(const QString &user, const QString &password, const AccountOutcome &outcome)
{
    assertGuiThread();
    m_wait.end();
    if (outcome.result != 0) {
        userDialogs().notice(outcome.text, this);
        hide();
        return;
    }

    // Session and globals are in place before signal_LoginSuccess is emitted, so directly
    // connected receivers find the new login.
    UserSession::instance().setLogin(true);
    UserSession::instance().setSession(outcome.text);
    // Kept before g_userName is overwritten, to find the other user's stored password. Switching
    // from ann to bob removes ann's entry, then keepPassword() treats bob's by the remember flag.
    const QString previousUser = g_userName;
    g_userName = user;
    setConfigValue(kUserNameKey, g_userName);
    g_userPwd = password;
    if (!previousUser.isEmpty() && previousUser != user)
        passwordStore()->remove(previousUser);
    keepPassword(user, password);
    emit g_signalProxy->signal_LoginSuccess(user);
    hide();
}

// The request itself runs on until the library gives up; its outcome is
// dropped, and the dialog opens ready for the next attempt.
void LoginWidget::slot_clickCancelButton()
{
    // Both steps are needed: the new number makes the late answer stale, and ending the wait lets
    // the next click through, as the dropped answer will not end it.
    ++m_attempt;
    m_wait.end();
    hide();
}

void LoginWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusFirstEmptyField();
}

void LoginWidget::closeEvent(QCloseEvent *event)
{
    slot_clickCancelButton();
    event->accept();
}

// The password field when a name is there already, so that typing never
// lands a password in the visible name field.
void LoginWidget::focusFirstEmptyField()
{
    if (ui->lineEdit_UserName->text().trimmed().isEmpty())
        ui->lineEdit_UserName->setFocus(Qt::OtherFocusReason);
    else
        ui->lineEdit_UserPwd->setFocus(Qt::OtherFocusReason);
}

void LoginWidget::slot_RememberPwdCheckState(bool b)
{
    assertGuiThread();
    if (b) {
        g_isRememberPwd = true;
        setConfigValue(kRememberKey, flagText(true));
        // Uses the globals, not the form: a password typed but not yet logged in with is stored by
        // finishLogin(), after success.
        keepPassword(g_userName, g_userPwd);
        return;
    }
    g_isRememberPwd = false;
    // Automatic login needs a remembered password, so it goes off too. Unchecking a box that is
    // already clear emits no toggled signal, hence the flag and setting are also written here.
    ui->checkBox_AutoLogin->setChecked(false);
    g_isAutoLogin = false;
    setConfigValue(kAutoLoginKey, flagText(false));
    setConfigValue(kRememberKey, flagText(false));
    // The remember flag is false by now, so this removes the stored password.
    keepPassword(g_userName, g_userPwd);
}

void LoginWidget::slot_AutoLoginCheckState(bool b)
{
    assertGuiThread();
    if (!b) {
        g_isAutoLogin = false;
        setConfigValue(kAutoLoginKey, flagText(false));
        return;
    }
    g_isAutoLogin = true;
    // Checking the remember box runs its handler, which stores the password. If the box was
    // checked already no signal comes, so the flag and setting are written here in either case.
    ui->checkBox_RememberPwd->setChecked(true);
    g_isRememberPwd = true;
    setConfigValue(kAutoLoginKey, flagText(true));
    setConfigValue(kRememberKey, flagText(true));
}

// The password stays in the protected store only while it is to be
// remembered; otherwise any earlier copy is taken out.
void LoginWidget::keepPassword(const QString &user, const QString &password)
{
    if (user.isEmpty())
        return;
    // Remembering with an empty password does neither: it saves nothing and leaves an earlier
    // entry alone.
    if (g_isRememberPwd && !password.isEmpty()) {
        if (!passwordStore()->save(user, password))
            tellNoPasswordStore();
        else
            passwordStoreAnswered();
    } else if (!g_isRememberPwd)
        passwordStore()->remove(user);
}

void LoginWidget::passwordStoreAnswered()
{
    m_toldNoPasswordStore = false;
    // Read first, so the setting is written only when there is a mark to clear.
    if (!getConfigValue(kNoStoreToldKey).isEmpty())
        setConfigValue(kNoStoreToldKey, QString());
}

void LoginWidget::tellNoPasswordStore()
{
    if (m_toldNoPasswordStore || getConfigValue(kNoStoreToldKey) == QLatin1String("1"))
        return;
    // The member covers this run, the setting later starts. Both are set before the question is
    // shown, so another failure meanwhile does not ask again.
    m_toldNoPasswordStore = true;
    setConfigValue(kNoStoreToldKey, QStringLiteral("1"));
    Question question = Question::notice(QStringLiteral("未能连接系统的密钥服务（Secret Service），记住的密码无法读取或保存，"
                                                        "“记住密码”和“自动登录”暂时无法使用，请手动登录。"));
    question.size = QSize(562, 170);  // the notice's usual size cuts the last line
    userDialogs().ask(this, question);
}
