/*
 * Offers three overlap rules as radio buttons and, on Apply, sends the chosen number through
 * g_signalProxy before closing. The widget deletes itself on close, so it has to be created with
 * new, and its pointer must not be used after either button has closed it.
 */
#include "removeoverlaywidget.h"
#include "ui_removeoverlaywidget.h"

#include "dialogplacement.h"
#include "signalproxy.h"

RemoveOverlayWidget::RemoveOverlayWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RemoveOverlayWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::Tool);
    setWindowModality(Qt::ApplicationModal);
    clickOnEnter(this, ui->pushButton_Apply);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->pushButton_Cancel, &QToolButton::clicked, this, &RemoveOverlayWidget::slot_clickCancelButton);
    connect(ui->pushButton_Apply, &QToolButton::clicked, this, &RemoveOverlayWidget::slot_clickApplyButton);
}

RemoveOverlayWidget::~RemoveOverlayWidget()
{
    delete ui;
}

int RemoveOverlayWidget::checkedRule() const
{
    if (ui->radioButton_one->isChecked())
        return 0;
    if (ui->radioButton_two->isChecked())
        return 1;
    if (ui->radioButton_three->isChecked())
        return 2;
    return -1;
}

void RemoveOverlayWidget::slot_clickCancelButton()
{
    close();
}

void RemoveOverlayWidget::slot_clickApplyButton()
{
    const int rule = checkedRule();
    // With no rule checked, Apply sends nothing and just closes, like Cancel.
    if (rule >= 0)
        emit g_signalProxy->signal_NoticeProcessOverlay(rule);
    close();
}
