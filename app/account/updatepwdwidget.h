#pragma once

#include "requestwait.h"

#include <QWidget>

class QRegExpValidator;

namespace Ui {
class UpdatePwdWidget;
}

// The change-password dialog: current, new and confirmed password, checked
// in field order and sent in one request off the GUI thread, with the
// confirm button disabled until the answer is in.
class UpdatePwdWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UpdatePwdWidget(QWidget *parent = nullptr);
    ~UpdatePwdWidget() override;

public slots:
    void slot_clickConfirmButton();
    void slot_clickCacelButton();

private:
    Ui::UpdatePwdWidget *ui;
    QRegExpValidator *m_validator = nullptr;
    RequestWait m_wait{this};
};
