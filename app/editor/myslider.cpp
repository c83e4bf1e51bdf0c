/*
 * Lets QSlider handle the press first, then maps a left click's x to a value, 50 of 200 pixels
 * giving 25, and reports it if the handle is elsewhere.
 */
#include "myslider.h"

#include <QMouseEvent>

MySlider::MySlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 100);
}

void MySlider::mousePressEvent(QMouseEvent *event)
{
    QSlider::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || width() <= 0)
        return;
    const double share = double(event->pos().x()) / width();
    const int v = int(minimum() + (maximum() - minimum()) * share);
    if (v != sliderPosition())
        emit signal_click(v);
}
