/*
 * Fetches usage records and adds them to a table without clearing what it holds. loadHistory()
 * copies the session, makes the service call in its first lambda and, in the second, hands the
 * parsed text to insertRecords() or the error code to checkSessionAfterFailure(). The labels in
 * initTable() and the texts given to setRecordRow() must keep the same order.
 */
#include "historywidget.h"
#include "ui_historywidget.h"

#include "accountrecords.h"
#include "accountrequests.h"
#include "recordtable.h"
#include "sessionexpiry.h"
#include "userdialogs.h"
#include "usersession.h"

HistoryWidget::HistoryWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::HistoryWidget)
{
    ui->setupUi(this);
    initTable();
    connect(ui->pushButton_Confirm, &QPushButton::clicked, this, &HistoryWidget::slot_clickConfirmButton);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &HistoryWidget::slot_clickCancelButton);
}

HistoryWidget::~HistoryWidget()
{
    delete ui;
}

void HistoryWidget::initTable()
{
    setUpRecordTable(ui->tableWidget, {QStringLiteral("时间"), QStringLiteral("音视频"), QStringLiteral("音视频大小"),
                                       QStringLiteral("音视频时长"), QStringLiteral("文本"), QStringLiteral("文本大小")});
}

void HistoryWidget::loadHistory()
{
    // A call while one is pending is dropped, so overlapping calls cannot insert the same history
    // twice.
    if (m_wait.isActive())
        return;
    m_wait.begin({});
    const QString session = UserSession::instance().session();
    runAccountRequest<AccountOutcome>(
        this,
        [session] { return usageHistoryOutcome(session, 0, 100); },
        [this](const AccountOutcome &outcome) {
            m_wait.end();
            if (outcome.result < 0)
                checkSessionAfterFailure(outcome.code, this, {},
                                         [] { userDialogs().notice(QStringLiteral("查询失败")); });
            else
                insertRecords(parseUsageHistory(outcome.text));
        });
}

void HistoryWidget::insertRecords(const QVector<UsageRecord> &records)
{
    for (int row = 0; row < records.size(); ++row) {
        const UsageRecord &r = records.at(row);
        // insertRow(row) pushes the older rows down: records A, B over a shown row X give A, B, X.
        ui->tableWidget->insertRow(row);
        setRecordRow(ui->tableWidget, row, {r.time, r.media, r.mediaSize, r.mediaDuration, r.text, r.textSize});
    }
}

void HistoryWidget::slot_clickConfirmButton()
{
    close();
}

void HistoryWidget::slot_clickCancelButton()
{
    close();
}
