/*
 * Paints the bubble and controls how long it stays: showing starts the timer, entering stops it,
 * and leaving or a timeout hides the widget. bubbleShape() serves both the painting and the window
 * mask, so the two outlines agree.
 */
#include "speedtipwidget.h"
#include "ui_speedtipwidget.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

namespace {
// A rectangle with a 12 px arrow pointing down from the middle of its bottom.
QPolygon bubbleShape(int w, int h)
{
    // For 200 by 62 the body is 50 high and the arrow runs from x 88 to 112, with its tip at (100,
    // 62).
    return QPolygon({QPoint(0, 0), QPoint(w, 0), QPoint(w, h - 12), QPoint(w / 2 + 12, h - 12), QPoint(w / 2, h),
                     QPoint(w / 2 - 12, h - 12), QPoint(0, h - 12)});
}
} // namespace

SpeedTipWidget::SpeedTipWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SpeedTipWidget)
    , m_timer(new QTimer(this))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_timer, &QTimer::timeout, this, &SpeedTipWidget::slot_timeout);
}

SpeedTipWidget::~SpeedTipWidget()
{
    delete ui;
}

bool SpeedTipWidget::isTimerActive() const
{
    return m_timer->isActive();
}

void SpeedTipWidget::slot_timeout()
{
    // A QTimer repeats unless set to single shot, so it has to be stopped here.
    m_timer->stop();
    hide();
}

void SpeedTipWidget::enterEvent(QEvent *)
{
    // The timer is not started again after this; from here on, leaving hides the bubble at once.
    m_timer->stop();
}

void SpeedTipWidget::leaveEvent(QEvent *)
{
    m_timer->stop();
    hide();
}

void SpeedTipWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(51, 51, 51));
    painter.drawPolygon(bubbleShape(width(), height()), Qt::OddEvenFill);
}

void SpeedTipWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without a compositor the transparent corners would paint black.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        setMask(QRegion(bubbleShape(width(), height())));
    m_timer->start(1000);
}
