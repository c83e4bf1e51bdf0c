#include "pathmask.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

void applyPathMask(QWidget *window, const QPainterPath &shape)
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    if (window->width() <= 0 || window->height() <= 0)
        return;
    QBitmap bits(window->size());
    bits.fill(Qt::color0);
    QPainter painter(&bits);
    painter.setPen(QPen(Qt::color1, 1));
    painter.setBrush(Qt::color1);
    painter.drawPath(shape);
    painter.end();
    window->setMask(bits);
}
