/*
 * Turns clicks on three buttons of a frameless tool window into signals on g_signalProxy, and cuts
 * the window to the outline of those buttons, once at construction and again after each resize.
 */
#include "bottomtoolwidget.h"
#include "ui_bottomtoolwidget.h"

#include "signalproxy.h"

#include <QRegion>
#include <QGuiApplication>
#include <QLayout>
#include <QToolButton>

BottomToolWidget::BottomToolWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::BottomToolWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(ui->toolButton_margin, &QToolButton::clicked, this, &BottomToolWidget::slot_clickSwitchButton);
    connect(ui->toolButton_zoomin, &QToolButton::clicked, this, &BottomToolWidget::slot_clickZoomInButton);
    connect(ui->toolButton_zoomout, &QToolButton::clicked, this, &BottomToolWidget::slot_clickZoomOutButton);
    updateMask();
}

BottomToolWidget::~BottomToolWidget()
{
    delete ui;
}

void BottomToolWidget::slot_clickSwitchButton()
{
    emit g_signalProxy->signal_NoticeShowMargintimeAdjustWidget();
}

void BottomToolWidget::slot_clickZoomInButton()
{
    emit g_signalProxy->signal_NoticeZoomIn();
}

void BottomToolWidget::slot_clickZoomOutButton()
{
    emit g_signalProxy->signal_NoticeZoomOut();
}

void BottomToolWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

// Without a compositor the transparent gaps would paint black: keep only the
// three buttons.
void BottomToolWidget::updateMask()
{
    // The prefix test also matches variants such as "wayland-egl". Wayland surfaces are always
    // composited, so the translucent background is enough there and no mask is set.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    // Button geometries are only current once the layout has run. The constructor calls this
    // before the window is first shown, and without the activation the mask would be cut from
    // positions not yet laid out.
    layout()->activate();
    QRegion shape;
    for (QToolButton *button : {ui->toolButton_margin, ui->toolButton_zoomin, ui->toolButton_zoomout})
        shape += button->geometry();
    setMask(shape);
}
