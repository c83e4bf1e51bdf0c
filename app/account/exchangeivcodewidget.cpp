#include "exchangeivcodewidget.h"
#include "ui_exchangeivcodewidget.h"

#include "accountrequests.h"
#include "appstate.h"
#include "dialogplacement.h"
#include "exchangetipwidget.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

ExchangeIvCodeWidget::ExchangeIvCodeWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ExchangeIvCodeWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    clickOnEnter(this, ui->pushButton_Exchange);
    setAttribute(Qt::WA_DeleteOnClose);
    m_manager = new QNetworkAccessManager(this);
    connect(m_manager, &QNetworkAccessManager::finished, this, &ExchangeIvCodeWidget::slot_NetAccessFinished);
    connect(ui->pushButton_Exchange, &QPushButton::clicked, this, &ExchangeIvCodeWidget::slot_clickExchangeButton);
}

ExchangeIvCodeWidget::~ExchangeIvCodeWidget()
{
    // Replies die with the manager; none of them may reach a half-destroyed dialog.
    m_manager->disconnect(this);
    delete ui;
}

void ExchangeIvCodeWidget::setReplyLimits(int timeoutMs, qint64 maxBytes)
{
    m_timeoutMs = timeoutMs;
    m_maxReplyBytes = maxBytes;
}

void ExchangeIvCodeWidget::slot_clickExchangeButton()
{
    const QString code = ui->lineEdit_InvitationCode->text().trimmed();
    QNetworkRequest request(redeemAddress(g_redeemHost, g_redeemPort, g_userName, code));
    request.setTransferTimeout(m_timeoutMs);
    // One request at a time: the button comes back with the answer.
    ui->pushButton_Exchange->setEnabled(false);
    setCursor(Qt::BusyCursor);
    QNetworkReply *reply = m_manager->get(request);
    const qint64 maxBytes = m_maxReplyBytes;
    // An oversized answer is abandoned; it then ends as a failed request.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
}

void ExchangeIvCodeWidget::slot_NetAccessFinished(QNetworkReply *reply)
{
    ui->pushButton_Exchange->setEnabled(true);
    unsetCursor();
    // A dialog closed before the answer shows nothing.
    if (!isVisible())
        return;
    const QByteArray body = reply->read(m_maxReplyBytes + 1);
    QString text;
    if (reply->error() != QNetworkReply::NoError || body.size() > m_maxReplyBytes)
        text = QStringLiteral("兑换失败!!!");
    else
        text = QString::fromUtf8(body);
    auto *tip = new ExchangeTipWidget(nullptr);
    tip->setTipText(text);
    // Where the code was typed; shown before that dialog closes, so the
    // window manager still has it to place the tip over.
    placeOverWindowOf(tip, this);
    tip->show();
    close();
}
