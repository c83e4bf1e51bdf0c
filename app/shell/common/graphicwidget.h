#pragma once

#include <QGraphicsView>

// A graphics view that the mouse wheel never scrolls.
class GraphicWidget : public QGraphicsView
{
    Q_OBJECT
public:
    explicit GraphicWidget(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
