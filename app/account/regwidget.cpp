/*
 * Registers a new account from the typed fields. A click checks the input locally, and only when
 * that finds no problem does the request run, with the values copied into its lambda; the second
 * lambda shows the outcome text whatever the result. m_wait blocks a second click until the answer
 * is in.
 */
#include "regwidget.h"
#include "ui_regwidget.h"

#include "accountinput.h"
#include "accountrequests.h"
#include "userdialogs.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

bool isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(
            QStringLiteral("^([a-zA-Z0-9_-])+@([a-zA-Z0-9_-])+((.[a-zA-Z0-9_-]{2,3}){1,2})$")));
    return pattern.match(email).hasMatch();
}

} // namespace

RegWidget::RegWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RegWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);

    connect(ui->pushButton_Reg, &QPushButton::clicked, this, &RegWidget::slot_clickRegButton);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &RegWidget::slot_clickCancelButton);

    // One validator serves four fields and limits just the first character to the listed set. The
    // dialog is the parent of both validators and so deletes them.
    m_fieldValidator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[A-Za-z0-9@_].+$")), this);
    m_phoneValidator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), this);
    ui->lineEdit_UserName->setValidator(m_fieldValidator);
    ui->lineEdit_Pwd->setValidator(m_fieldValidator);
    ui->lineEdit_ConfirmPwd->setValidator(m_fieldValidator);
    ui->lineEdit_Email->setValidator(m_fieldValidator);
    ui->lineEdit_PhoneNumber->setValidator(m_phoneValidator);
}

RegWidget::~RegWidget()
{
    delete ui;
}

void RegWidget::slot_clickRegButton()
{
    if (m_wait.isActive())
        return;
    const QString user = ui->lineEdit_UserName->text().trimmed();
    const QString password = ui->lineEdit_Pwd->text().trimmed();
    const QString confirm = ui->lineEdit_ConfirmPwd->text().trimmed();
    const QString email = ui->lineEdit_Email->text().trimmed();

    // The list order is the order of notices: with an empty name and differing passwords, only the
    // name is reported. confirm is not listed, since an empty one already differs from a non-empty
    // password.
    const QString problem = accountInputProblem({{user, QStringLiteral("用户名不能为空！")},
                                                 {password, QStringLiteral("密码不能为空！")},
                                                 {email, QStringLiteral("邮箱不能为空！")}},
                                                password, confirm);
    if (!problem.isEmpty()) {
        userDialogs().notice(problem, this);
        return;
    }
    if (!isValidEmail(email)) {
        userDialogs().notice(QStringLiteral("请输入有效的邮箱！"), this);
        return;
    }

    m_wait.begin({ui->pushButton_Reg});
    runAccountRequest<AccountOutcome>(
        this,
        [user, password, email] { return registrationOutcome(user, password, email); },
        [this](const AccountOutcome &outcome) {
            m_wait.end();
            // After a failure the dialog stays open with its fields, so the input can be corrected
            // and sent again.
            if (outcome.result == 0)
                hide();
            Question result = Question::notice(outcome.text);
            result.title = QStringLiteral("注册结果");
            userDialogs().ask(this, result);
        });
}

void RegWidget::slot_clickCancelButton()
{
    // Emptied before hiding, so the next showing starts blank and no typed password stays in the
    // form.
    ui->lineEdit_UserName->clear();
    ui->lineEdit_Pwd->clear();
    ui->lineEdit_ConfirmPwd->clear();
    ui->lineEdit_Email->clear();
    ui->lineEdit_PhoneNumber->clear();
    hide();
}
