#pragma once

#include <QWidget>

namespace Ui {
class ExchangeTipWidget;
}

// The small window with the redemption server's answer; deletes itself on close.
class ExchangeTipWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ExchangeTipWidget(QWidget *parent = nullptr);
    ~ExchangeTipWidget() override;

    void setTipText(const QString &text);
    QString tipText() const;

public slots:
    void slot_clickOkButton();

private:
    Ui::ExchangeTipWidget *ui;
};
