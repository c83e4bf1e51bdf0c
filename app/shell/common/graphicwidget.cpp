/*
 * Drops wheel events by leaving out the base class handler, which would scroll.
 */
#include "graphicwidget.h"

GraphicWidget::GraphicWidget(QWidget *parent)
    : QGraphicsView(parent)
{
}

void GraphicWidget::wheelEvent(QWheelEvent *)
{
}
