#include "consumerecordwidget.h"
#include "ui_consumerecordwidget.h"

#include "accountrecords.h"
#include "accountrequests.h"
#include "dialogplacement.h"
#include "msgbox.h"
#include "recordtable.h"
#include "sessionexpiry.h"
#include "signalproxy.h"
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

namespace {

// A failed query: the session may have ended, else the library's reason.
void showFailure(const QString &message, QWidget *parent)
{
    if (!endExpiredSession(parent))
        userDialogs().notice(QStringLiteral("查询失败：") + message, parent);
}

} // namespace

void ConsumeRecordWidget::showBalance()
{
    if (!UserSession::instance().isLogin()) {
        emit g_signalProxy->signal_noticeShowLoginWidget();
        return;
    }
    int seconds = 0;
    QString error;
    if (queryBalance(UserSession::instance().session(), seconds, error) < 0) {
        ui->lineEdit_leftTime->clear();
        showFailure(error, this);
        return;
    }
    ui->lineEdit_leftTime->setText(balanceText(seconds));
}

void ConsumeRecordWidget::slot_clickLookupButton()
{
    ui->tableWidget->setRowCount(0);
    QString body;
    QString error;
    if (queryCostLog(UserSession::instance().session(), 0, 200, body, error) < 0) {
        showFailure(error, this);
        return;
    }
    fillTable(parseCostLog(body));
}

void ConsumeRecordWidget::fillTable(const QVector<ConsumeRecord> &records)
{
    ui->tableWidget->setRowCount(records.size());
    for (int i = 0; i < records.size(); ++i) {
        const ConsumeRecord &record = records.at(records.size() - 1 - i);
        setRecordRow(ui->tableWidget, i, {record.time, record.type, record.amount, record.duration});
    }
}
