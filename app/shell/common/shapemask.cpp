/*
 * Cuts a window to a painted shape: the rounded variant supplies a drawing callback, and the
 * general one turns its result into the window mask.
 */
#include "shapemask.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

void applyRoundedMask(QWidget *window, int radius)
{
    applyPaintedMask(window, [window, radius](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(window->rect(), radius, radius);
    });
}

void applyPaintedMask(QWidget *window, const std::function<void(QPainter &)> &paint)
{
    // Wayland always composites; elsewhere there is no portable compositor test.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    if (window->width() <= 0 || window->height() <= 0)
        return;
    QBitmap shape(window->size());
    // Color0 bits are masked out, so everything starts cut away and the color1 brush adds the
    // visible part.
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setBrush(Qt::color1);
    paint(painter);
    painter.end();
    window->setMask(shape);
}
