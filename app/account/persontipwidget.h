#pragma once

#include "requestwait.h"

#include <QWidget>

class QTimer;

namespace Ui {
class PersonTipWidget;
}

// The account pop-up under a title bar's person button: remaining service
// time, recharge, consumption record, code redemption, password change,
// cancelling automatic login and logging out. It opens other windows only
// through the hub. It hides 1000 ms after showing unless the pointer came in,
// and as soon as a pointer that came in leaves.
class PersonTipWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PersonTipWidget(QWidget *parent = nullptr);
    ~PersonTipWidget() override;

    static constexpr int kHideDelayMs = 1000;

    // Before every showing: the cancel-auto-login item, then the balance.
    void refresh();
    // Remaining time from the service into the label, asked off the GUI
    // thread; the label stays empty until the answer is in.
    void refreshBalance();

public slots:
    void slot_timeout();
    void slot_clickChargeButton();
    void slot_clickLookupConsumeLabel();
    void slot_clickAlterPwdLabel();
    void slot_clickCancelAutoLogin();
    void slot_clickLoginoutLabel();
    void slot_clickInvitationCodeLabel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui::PersonTipWidget *ui;
    RequestWait m_wait{this};
};
