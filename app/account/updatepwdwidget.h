#pragma once

#include <QWidget>

class QRegExpValidator;

namespace Ui {
class UpdatePwdWidget;
}

// The change-password dialog: current, new and confirmed password, checked
// in field order and sent in one request on the GUI thread.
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
};
