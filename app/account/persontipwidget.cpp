/*
 * Runs the account pop-up, which shows the remaining time and turns clicks into actions elsewhere.
 * refresh() sets the automatic-login item and starts the balance request, whose answer fills the
 * label later. The charge, record and password items pass the login gate first, then open the
 * payment page or signal through g_signalProxy, and hide the pop-up. Logging out and cancelling
 * automatic login skip the gate and act on the shared login state directly.
 */
#include "persontipwidget.h"
#include "ui_persontipwidget.h"

#include "accountrecords.h"
#include "accountrequests.h"
#include "appstate.h"
#include "browser.h"
#include "logingate.h"
#include "pathmask.h"
#include "popuphider.h"
#include "sessionexpiry.h"
#include "settings.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "userdialogs.h"
#include "usersession.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

PersonTipWidget::PersonTipWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PersonTipWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);

    connect(new PopupHider(this, kHideDelayMs), &PopupHider::timeout, this, &PersonTipWidget::slot_timeout);
    connect(ui->toolButton_Charge, &QToolButton::clicked, this, &PersonTipWidget::slot_clickChargeButton);
    connect(ui->label_LookConsumeRecord, &ClickLabel::signal_click, this,
            &PersonTipWidget::slot_clickLookupConsumeLabel);
    connect(ui->label_AlterPwd, &ClickLabel::signal_click, this, &PersonTipWidget::slot_clickAlterPwdLabel);
    connect(ui->label_CancelAutoLogin, &ClickLabel::signal_click, this,
            &PersonTipWidget::slot_clickCancelAutoLogin);
    connect(ui->label_Loginout, &ClickLabel::signal_click, this, &PersonTipWidget::slot_clickLoginoutLabel);
    connect(ui->label_InvitationCode, &ClickLabel::signal_click, this,
            &PersonTipWidget::slot_clickInvitationCodeLabel);
}

PersonTipWidget::~PersonTipWidget()
{
    delete ui;
}

void PersonTipWidget::refresh()
{
    // The item is offered only while there is an automatic login to cancel.
    ui->label_CancelAutoLogin->setVisible(g_isAutoLogin);
    refreshBalance();
}

void PersonTipWidget::refreshBalance()
{
    // If the gate refuses or a request is pending, the label keeps its text.
    if (!passesLoginGate())
        return;
    if (m_wait.isActive())
        return;
    // A balance not read (yet) is never shown as a number.
    ui->label_LeftTime->clear();
    m_wait.begin({});
    const QString session = UserSession::instance().session();
    runAccountRequest<AccountOutcome>(
        this,
        [session] { return balanceOutcome(session); },
        [this](const AccountOutcome &outcome) {
            m_wait.end();
            if (outcome.result < 0) {
                // Copied, because outcome is only a reference passed to this callback and the
                // notice lambda needs a text of its own.
                const QString error = outcome.text;
                checkSessionAfterFailure(
                    outcome.code, this, [this] { hide(); },
                    [this, error] { userDialogs().notice(QStringLiteral("查询失败：") + error, this); });
                return;
            }
            ui->label_LeftTime->setText(balanceText(outcome.seconds));
        });
}

void PersonTipWidget::slot_timeout()
{
    hide();
}

void PersonTipWidget::slot_clickChargeButton()
{
    if (!passesLoginGate())
        return;
    // Hidden before the page opens, which is given the pop-up's parent rather than the pop-up
    // itself.
    hide();
    openPaymentPage(parentWidget());
}

void PersonTipWidget::slot_clickLookupConsumeLabel()
{
    qDebug() << "click lookup";
    if (!passesLoginGate())
        return;
    emit g_signalProxy->signal_NoticeShowConsumeRecordWidget();
    hide();
}

void PersonTipWidget::slot_clickAlterPwdLabel()
{
    if (!passesLoginGate())
        return;
    qDebug() << "click alter pwd label";
    emit g_signalProxy->signal_NoticeShowUpdatePwdWidget();
    hide();
}

void PersonTipWidget::slot_clickCancelAutoLogin()
{
    assertGuiThread();
    if (!g_isAutoLogin)
        return;
    // The flag serves the running program and the setting is its stored copy; changing one alone
    // would leave them at odds.
    g_isAutoLogin = false;
    setConfigValue(QStringLiteral("/BaseSet/IsAutoLogin"), QStringLiteral("0"));
    hide();
}

// The local logout happens whatever the service answers.
void PersonTipWidget::slot_clickLoginoutLabel()
{
    qDebug() << "click login out";
    // The service is told off the GUI thread; nobody waits for its answer.
    const QString session = UserSession::instance().session();
    // The request holds its own copy of the session, whatever logOutLocally() does to the local
    // state; the empty callback drops the answer.
    runAccountRequest<int>(
        this, [session] { return userLogout(session); }, [](const int &) {});
    logOutLocally();
    hide();
}

void PersonTipWidget::slot_clickInvitationCodeLabel()
{
    // Unlike the record and password items, this one passes no login gate here and leaves the
    // pop-up showing.
    emit g_signalProxy->signal_NoticeShowExchangeIvCodeWidget();
}

void PersonTipWidget::resizeEvent(QResizeEvent *)
{
    // Done at every resize, since a mask made for the old size would not fit the new one.
    maskToBubble(this);
}

void PersonTipWidget::paintEvent(QPaintEvent *)
{
    paintBubble(this);
}
