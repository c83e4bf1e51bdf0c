/*
 * Builds the shape of a pop-up with a pointer on top and uses it twice: maskToBubble cuts the
 * window to it and paintBubble draws it. Both take box and notch from the same two helpers, so the
 * mask and the picture stay in step when a measure changes.
 */
#include "pathmask.h"

#include "shapemask.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QWidget>

void applyPathMask(QWidget *window, const QPainterPath &shape)
{
    applyPaintedMask(window, [&shape](QPainter &painter) {
        // Stroking the path as well keeps its outline inside the mask.
        painter.setPen(QPen(Qt::color1, 1));
        painter.drawPath(shape);
    });
}

namespace {

QPainterPath bubbleBox(int w, int h)
{
    QPainterPath box;
    // The top 12 pixels stay free for the notch.
    box.addRoundedRect(QRectF(0, 12, w, h - 12), 5, 5);
    return box;
}

QPolygonF bubbleNotch(int w)
{
    // Width 200 gives the points (88,13), (100,0) and (112,13). The base lies 1 pixel inside the
    // box, so the two shapes join without a gap.
    const int half = w / 2;
    return QPolygonF({QPointF(half - 12, 13), QPointF(half, 0), QPointF(half + 12, 13)});
}

} // namespace

void maskToBubble(QWidget *popup)
{
    QPainterPath notch;
    notch.addPolygon(bubbleNotch(popup->width()));
    applyPathMask(popup, bubbleBox(popup->width(), popup->height()).united(notch));
}

void paintBubble(QWidget *popup)
{
    QPainter painter(popup);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(105, 105, 105), 1));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawPath(bubbleBox(popup->width(), popup->height()));
    // Drawn last and without a pen, the notch wipes out the box's outline beneath it and opens
    // into the box.
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(bubbleNotch(popup->width()), Qt::OddEvenFill);
}
