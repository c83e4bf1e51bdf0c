#pragma once

#include "srtentry.h"

#include <QGraphicsObject>
#include <QList>

// One time block on the waveform: spans its subtitle line's start and end,
// shows its text, and changes the line's times when its middle or an edge is
// dragged. Every applied drag step writes the times back into g_srtEntries
// and asks the table to refresh the row. A disabled block shows dimmed and
// takes no drag.
class MyItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit MyItem(const SrtEntry &entry);

    void setIndex(int index);
    int index() const { return m_index; }
    // Drawn from the list as it is now (not from one replaced since).
    bool isCurrent() const { return m_generation == g_srtListGeneration; }
    void setFromEntry(const SrtEntry &entry);
    void toEntry(SrtEntry &entry) const;
    // Scene x of a line's start and end: where its block's edges stand.
    static double startX(const SrtEntry &entry);
    static double endX(const SrtEntry &entry);
    // The scene x of a time at a zoom already made usable: a pass over a
    // million lines asks for the zoom once.
    static double xAt(const SrtTime &time, double zoom) { return timeToSeconds(time) * 100 * zoom + 0.0005; }

    QString text() const { return m_text; }
    QRectF rect() const { return m_rect; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void setRect(const QRectF &rect);
    double leftLimit() const;
    double rightLimit(bool *nextIsBlock) const;
    void writeBack();
    bool dragBody(const QPointF &scenePos);
    bool dragLeftEdge(const QPointF &itemPos, const QPointF &scenePos);
    bool dragRightEdge(const QPointF &itemPos, const QPointF &scenePos);

    QString m_text;
    QRectF m_rect;
    QPointF m_anchor;
    QPointF m_current;
    bool m_bodyDrag = false;
    bool m_hover = false;
    int m_index = -1;
    int m_generation = 0;
    QPointF m_delta;
    bool m_leftEdge = false;
    bool m_rightEdge = false;
};

// The blocks of the current waveform scene in subtitle order: block i shows
// g_srtEntries[i]. Only lines near the shown part of the waveform have a
// block; the others are null. GUI thread only: each writer asserts it.
extern QList<MyItem *> g_timeBlockItems;
