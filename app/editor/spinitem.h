#pragma once

#include <QGraphicsItem>

// The play-position marker: a blue pentagon head in the ruler band and a
// vertical line down through the time blocks.
class SpinItem : public QGraphicsItem
{
public:
    SpinItem();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};
