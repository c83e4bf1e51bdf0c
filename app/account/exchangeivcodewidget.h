#pragma once

#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

namespace Ui {
class ExchangeIvCodeWidget;
}

// The redeem-code dialog: sends the code with the user name to the
// redemption web server, closes on the answer and shows it in a tip.
class ExchangeIvCodeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ExchangeIvCodeWidget(QWidget *parent = nullptr);
    ~ExchangeIvCodeWidget() override;

    static constexpr int kTimeoutMs = 15000;
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

    // Limits of the reply: time until it must have finished, body size.
    void setReplyLimits(int timeoutMs, qint64 maxBytes);

public slots:
    void slot_clickExchangeButton();
    void slot_NetAccessFinished(QNetworkReply *reply);

private:
    Ui::ExchangeIvCodeWidget *ui;
    QNetworkAccessManager *m_manager = nullptr;
    int m_timeoutMs = kTimeoutMs;
    qint64 m_maxReplyBytes = kMaxReplyBytes;
};
