/*
 * Shows one line of text on a dark rounded box. The window background is translucent, so
 * paintEvent supplies the whole backdrop, and resizeEvent cuts the window to the same corner
 * radius.
 */
#include "infotipwidget.h"
#include "ui_infotipwidget.h"

#include "shapemask.h"

#include <QPainter>

InfoTipWidget::InfoTipWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::InfoTipWidget)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Popup | Qt::Tool);
    // Set before the first show, since a modality change has no effect on a visible window.
    setWindowModality(Qt::ApplicationModal);
}

InfoTipWidget::~InfoTipWidget()
{
    delete ui;
}

void InfoTipWidget::setTipText(const QString &text)
{
    ui->label_Tip->setText(text);
}

QString InfoTipWidget::tipText() const
{
    return ui->label_Tip->text();
}

void InfoTipWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Alpha 200 of 255 lets the content below shine through.
    painter.setBrush(QColor(50, 50, 50, 200));
    painter.drawRoundedRect(rect(), 5, 5);
}

void InfoTipWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The mask depends on the size, so each resize renews it; its radius must match the one in
    // paintEvent.
    applyRoundedMask(this, 5);
}
