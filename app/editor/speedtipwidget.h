#pragma once

#include <QWidget>

class QTimer;

namespace Ui {
class SpeedTipWidget;
}

// The speed pop-up: a dark bubble pointing down with seven speed choices. It
// hides 1000 ms after it is shown unless the pointer is over it.
class SpeedTipWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SpeedTipWidget(QWidget *parent = nullptr);
    ~SpeedTipWidget() override;

    bool isTimerActive() const;

public slots:
    void slot_timeout();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Ui::SpeedTipWidget *ui;
    QTimer *m_timer;
};
