/*
 * Sends a password change from a small modal tool window and applies the answer to the stored
 * login. The confirm slot reads the three fields, stops at the first input problem, then hands
 * copies of the values to a request whose answer comes back to the widget. m_wait brackets that
 * request: begun before it starts, ended first thing in the answer.
 */
#include "updatepwdwidget.h"
#include "ui_updatepwdwidget.h"

#include "accountinput.h"
#include "accountrequests.h"
#include "appstate.h"
#include "dialogplacement.h"
#include "msgbox.h"
#include "passwordstore.h"
#include "userdialogs.h"

#include <QRegExpValidator>

UpdatePwdWidget::UpdatePwdWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::UpdatePwdWidget)
{
    // Creates the child widgets, so it must precede every use of ui-> below.
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    clickOnEnter(this, ui->pushButton_Confirm);

    // The validator keeps other characters out while typing but lets a field stay empty, so
    // emptiness is checked on confirm.
    m_validator = new QRegExpValidator(QRegExp(QStringLiteral("^[A-Za-z0-9@_]+$")), this);
    ui->lineEdit_OriginPwd->setValidator(m_validator);
    ui->lineEdit_NewPwd->setValidator(m_validator);
    ui->lineEdit_ConfirmPwd->setValidator(m_validator);

    connect(ui->pushButton_Confirm, &QPushButton::clicked, this, &UpdatePwdWidget::slot_clickConfirmButton);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &UpdatePwdWidget::slot_clickCacelButton);
}

UpdatePwdWidget::~UpdatePwdWidget()
{
    delete ui;
}

void UpdatePwdWidget::slot_clickConfirmButton()
{
    // A second trigger while a request is outstanding is dropped, so one change is never sent
    // twice.
    if (m_wait.isActive())
        return;
    const QString current = ui->lineEdit_OriginPwd->text().trimmed();
    const QString newPassword = ui->lineEdit_NewPwd->text().trimmed();
    const QString confirm = ui->lineEdit_ConfirmPwd->text().trimmed();
    const QString problem = accountInputProblem({{current, QStringLiteral("原密码不能为空！")},
                                                 {newPassword, QStringLiteral("新密码不能为空！")},
                                                 {confirm, QStringLiteral("确认密码不能为空！")}},
                                                newPassword, confirm);
    if (!problem.isEmpty()) {
        userDialogs().notice(problem, this);
        return;
    }

    // Copied now because g_userName may differ when the answer arrives; the comparison below then
    // leaves the other user's remembered password alone.
    const QString user = g_userName;
    m_wait.begin({ui->pushButton_Confirm});
    runAccountRequest<AccountOutcome>(
        this,
        [user, current, confirm] { return passwordChangeOutcome(user, current, confirm); },
        [this, user, confirm](const AccountOutcome &outcome) {
            assertGuiThread();
            // Ended before the result is looked at, so failure and success both free the form.
            m_wait.end();
            if (outcome.result < 0) {
                userDialogs().notice(QStringLiteral("更新密码失败") + outcome.text, this);
                return;
            }
            // A remembered password must follow the change, or the next
            // automatic login fails; it goes to the protected store only.
            if (g_isRememberPwd && user == g_userName) {
                g_userPwd = confirm;
                passwordStore()->save(user, confirm);
            }
            hide();
            userDialogs().notice(QStringLiteral("更新密码成功！"), this);
        });
}

void UpdatePwdWidget::slot_clickCacelButton()
{
    hide();
}
