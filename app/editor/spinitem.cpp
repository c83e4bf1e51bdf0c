/*
 * Paints a fixed shape around x = 0 in item coordinates, so the marker is moved by placing the
 * item.
 */
#include "spinitem.h"

#include <QPainter>
#include <QPolygonF>

SpinItem::SpinItem()
{
    setZValue(1);
}

QRectF SpinItem::boundingRect() const
{
    // Spans x from -12 to 10 and y from -102 to 100; a shape enlarged in paint() needs this
    // enlarged too.
    return QRectF(-12, -102, 22, 202);
}

void SpinItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QColor blue(71, 179, 249);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(blue);
    const QPolygonF head({QPointF(0, -78), QPointF(-10, -88), QPointF(-10, -100), QPointF(10, -100),
                          QPointF(10, -88)});
    painter->drawPolygon(head, Qt::OddEvenFill);
    painter->setPen(QPen(QColor(42, 42, 42), 1));
    painter->drawLine(QPointF(0, -88), QPointF(0, -78));
    painter->setPen(QPen(blue, 2));
    painter->drawLine(QPointF(0, -78), QPointF(0, 100));
}
