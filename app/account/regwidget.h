#pragma once

#include "requestwait.h"

#include <QWidget>

class QRegularExpressionValidator;

namespace Ui {
class RegWidget;
}

// The registration form: user name, password twice, e-mail and phone number.
// Checks the fields in order and registers the account with the service,
// off the GUI thread, with the register button disabled meanwhile.
class RegWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RegWidget(QWidget *parent = nullptr);
    ~RegWidget() override;

public slots:
    void slot_clickRegButton();
    void slot_clickCancelButton();

private:

    Ui::RegWidget *ui;
    QRegularExpressionValidator *m_fieldValidator = nullptr;
    QRegularExpressionValidator *m_phoneValidator = nullptr;
    RequestWait m_wait{this};
};
