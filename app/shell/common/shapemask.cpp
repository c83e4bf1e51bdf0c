#include "shapemask.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

void applyRoundedMask(QWidget *window, int radius)
{
    // Wayland always composites; elsewhere there is no portable compositor test.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    if (window->width() <= 0 || window->height() <= 0)
        return;
    QBitmap shape(window->size());
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(window->rect(), radius, radius);
    painter.end();
    window->setMask(shape);
}
