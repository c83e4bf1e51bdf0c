#pragma once

#include <QWidget>

namespace Ui {
class InfoTipWidget;
}

// A short-lived translucent tip with one white line; its users show it and
// hide it again with a single-shot timer.
class InfoTipWidget : public QWidget
{
    Q_OBJECT
public:
    explicit InfoTipWidget(QWidget *parent = nullptr);
    ~InfoTipWidget() override;

    void setTipText(const QString &text);
    QString tipText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui::InfoTipWidget *ui;
};
