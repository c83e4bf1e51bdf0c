/*
 * Covers the widget's full rectangle with a brush and no pen.
 */
#include "widgetfill.h"

#include <QPainter>
#include <QWidget>

void fillWidget(QWidget *widget, const QColor &color)
{
    QPainter painter(widget);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(widget->rect());
}
