/*
 * Shows the account's remaining time and its cost log through two independent requests, each with
 * its own RequestWait, so one can run while the other is pending. Each copies the session on the
 * GUI thread, makes its service call in the first lambda and touches the widgets in the second. A
 * negative result goes to showFailure(), anything else into the line edit or, parsed, into the
 * table.
 */
#include "consumerecordwidget.h"
#include "ui_consumerecordwidget.h"

#include "accountrecords.h"
#include "accountrequests.h"
#include "dialogplacement.h"
#include "logingate.h"
#include "msgbox.h"
#include "recordtable.h"
#include "sessionexpiry.h"
#include "srtentry.h"
#include "userdialogs.h"
#include "usersession.h"

ConsumeRecordWidget::ConsumeRecordWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ConsumeRecordWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    clickOnEnter(this, ui->pushButton_lookup);
    connect(ui->pushButton_lookup, &QPushButton::clicked, this, &ConsumeRecordWidget::slot_clickLookupButton);
    initTable();
}

ConsumeRecordWidget::~ConsumeRecordWidget()
{
    delete ui;
}

void ConsumeRecordWidget::initTable()
{
    setUpRecordTable(ui->tableWidget, {QStringLiteral("时间"), QStringLiteral("类型"), QStringLiteral("金额"),
                                       QStringLiteral("时长")});
}

void ConsumeRecordWidget::showFailure(int code, const QString &error)
{
    // The notice is handed over as a callback and not shown here, since checkSessionAfterFailure()
    // works from the code; error is captured by value, so the callback does not depend on the
    // caller's outcome.
    checkSessionAfterFailure(code, this, {},
                             [this, error] { userDialogs().notice(QStringLiteral("查询失败：") + error, this); });
}

void ConsumeRecordWidget::showBalance()
{
    if (!passesLoginGate())
        return;
    if (m_balanceWait.isActive())
        return;
    ui->lineEdit_leftTime->clear();
    m_balanceWait.begin({});
    const QString session = UserSession::instance().session();
    runAccountRequest<AccountOutcome>(
        this,
        [session] { return balanceOutcome(session); },
        [this](const AccountOutcome &outcome) {
            m_balanceWait.end();
            if (outcome.result < 0) {
                showFailure(outcome.code, outcome.text);
                return;
            }
            ui->lineEdit_leftTime->setText(balanceText(outcome.seconds));
        });
}

void ConsumeRecordWidget::slot_clickLookupButton()
{
    if (m_lookupWait.isActive())
        return;
    // Old rows go before the request starts, so a failed lookup leaves an empty table and not an
    // outdated one.
    ui->tableWidget->setRowCount(0);
    m_lookupWait.begin({ui->pushButton_lookup});
    const QString session = UserSession::instance().session();
    runAccountRequest<AccountOutcome>(
        this,
        [session] { return costLogOutcome(session, 0, 200); },
        [this](const AccountOutcome &outcome) {
            m_lookupWait.end();
            if (outcome.result < 0)
                showFailure(outcome.code, outcome.text);
            else
                fillTable(parseCostLog(outcome.text));
        });
}

void ConsumeRecordWidget::fillTable(const QVector<ConsumeRecord> &records)
{
    ui->tableWidget->setRowCount(records.size());
    for (int i = 0; i < records.size(); ++i) {
        // Reads the list from its end: with 3 records, row 0 takes index 2 and row 2 takes index
        // 0.
        const ConsumeRecord &record = records.at(records.size() - 1 - i);
        setRecordRow(ui->tableWidget, i, {record.time, record.type, record.amount, record.duration});
    }
}
