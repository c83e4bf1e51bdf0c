/*
 * Shows one subtitle line as a block on the waveform scene and turns mouse drags into new start
 * and end times. Hover moves pick the edge under the pointer, a press picks the body, and
 * mouseMoveEvent hands each move to the matching drag method. That method gets a step bounded by
 * leftLimit() or rightLimit(), changes the geometry and calls writeBack(), which stores the times
 * through subtitleDocument(). Position and width hold for the zoom they were made at, so after
 * g_zoomFactor changes a block needs setFromEntry() before toEntry() can give correct times.
 */
#include "myitem.h"

#include "appstate.h"
#include "localcodec.h"
#include "signalproxy.h"
#include "subtitledocument.h"
#include "waveaxis.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMutexLocker>
#include <QPainter>
#include <QTextOption>

QList<MyItem *> g_timeBlockItems;

// The list generation is taken once here and setFromEntry() does not renew it: when
// g_srtListGeneration moves on, the block stays stale and writeBack() ignores it.
MyItem::MyItem(const SrtEntry &entry)
    : m_generation(g_srtListGeneration)
{
    setZValue(0);
    // Selectable but not movable by the scene: the drag methods do the moving themselves, so that
    // the neighbours' limits hold.
    setFlags(QGraphicsItem::ItemIsSelectable);
    setAcceptHoverEvents(true);
    setFromEntry(entry);
}

void MyItem::setIndex(int index)
{
    m_index = index;
}

double MyItem::startX(const SrtEntry &entry)
{
    // At zoom 1 a second is 100 scene units: a start of 2 s stands at 2 * 100 * 1 + 0.0005 =
    // 200.0005.
    return xAt(entry.start, usableZoom(g_zoomFactor));
}

double MyItem::endX(const SrtEntry &entry)
{
    return xAt(entry.end, usableZoom(g_zoomFactor));
}

void MyItem::setFromEntry(const SrtEntry &entry)
{
    const double xs = startX(entry);
    const double xe = endX(entry);
    setRect(QRectF(0, 0, xe - xs, g_waveTrackHeight));
    // Needed even when setRect() returns early: the text may change while the width stays the
    // same.
    update();
    m_text = fromLocalText(entry.text);
    setPos(xs, WaveAxis::RulerHeight);
}

// The inverse of setFromEntry() for the times; the entry's text is left alone. At zoom 1, x
// 200.0005 goes to secondsToTime() as 2.000005 s, and a width of 350 gives 3.5 s, which
// durationSeconds cuts to 3.
void MyItem::toEntry(SrtEntry &entry) const
{
    const double zoom = usableZoom(g_zoomFactor);
    const double x = pos().x();
    const double w = m_rect.width();
    entry.start = secondsToTime(x / zoom * 0.01);
    entry.end = secondsToTime((x + w) / zoom * 0.01);
    entry.durationSeconds = int32_t(w / zoom * 0.01);
}

QRectF MyItem::boundingRect() const
{
    return m_rect;
}

QPainterPath MyItem::shape() const
{
    QPainterPath path;
    path.addRect(m_rect);
    return path;
}

void MyItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = m_rect;
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 30));
    // One unit stays free on each side, so blocks that touch can still be told apart.
    painter->drawRect(int(r.x() + 1), int(r.y()), int(r.width() - 2), int(r.height()));

    QFont font = painter->font();
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(16);
    font.setBold(true);
    painter->setFont(font);
    const bool enabled = isEnabled();
    painter->setPen(QColor(255, 255, 255, enabled ? 255 : 90));
    painter->drawText(QRectF(r.left() + 30, r.top() + 20, r.width() - 30, r.height() - 4), m_text,
                      QTextOption());

    // Disabled is tested before hover, so a dimmed block never shows the drag zones. The coloured
    // bands are EdgeZone wide, the same measure the edge drags use for their nearest distance to
    // the opposite edge.
    const int edge = int(WaveAxis::EdgeZone);
    if (!enabled) {
        painter->setPen(QPen(QColor(160, 160, 160, 90), 2));
        painter->drawLine(int(r.left()), int(r.top()), int(r.left()), int(r.top() + r.height()));
        painter->drawLine(int(r.right()), int(r.top()), int(r.right()), int(r.top() + r.height()));
    } else if (m_hover) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(106, 168, 79, 120));
        painter->drawRect(QRectF(r.left(), r.top(), edge, r.height()));
        painter->setBrush(QColor(224, 102, 102, 123));
        painter->drawRect(QRectF(int(r.right() - edge), r.top(), edge, r.height()));
    } else {
        painter->setPen(QPen(QColor(0, 255, 0, 120), 2));
        painter->drawLine(int(r.left()), int(r.top()), int(r.left()), int(r.top() + r.height()));
        painter->setPen(QPen(QColor(255, 0, 0, 120), 2));
        painter->drawLine(int(r.right()), int(r.top()), int(r.right()), int(r.top() + r.height()));
    }
}

void MyItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    m_hover = true;
    update();
    QGraphicsObject::hoverEnterEvent(event);
}

void MyItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    // The zone found here decides what a later press will drag: mousePressEvent() does not set the
    // edge flags. The anchor follows the pointer while it is over an edge, so the first drag step
    // is measured from the last hover point.
    switch (blockZoneAt(event->pos().x(), m_rect.left(), m_rect.right())) {
    case BlockZone::RightEdge:
        m_rightEdge = true;
        m_leftEdge = false;
        setCursor(Qt::SizeHorCursor);
        m_anchor = event->scenePos();
        break;
    case BlockZone::LeftEdge:
        m_leftEdge = true;
        m_rightEdge = false;
        setCursor(Qt::SizeHorCursor);
        m_anchor = event->scenePos();
        break;
    case BlockZone::Middle:
        m_leftEdge = m_rightEdge = false;
        setCursor(Qt::ArrowCursor);
        break;
    }
    QGraphicsObject::hoverMoveEvent(event);
}

void MyItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    m_hover = false;
    m_leftEdge = m_rightEdge = false;
    setCursor(Qt::ArrowCursor);
    update();
    QGraphicsObject::hoverLeaveEvent(event);
}

// A disabled block gets no hover leave: it forgets the hover itself.
QVariant MyItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemEnabledHasChanged && !value.toBool()) {
        m_hover = false;
        m_bodyDrag = m_leftEdge = m_rightEdge = false;
        setCursor(Qt::ArrowCursor);
    }
    return QGraphicsObject::itemChange(change, value);
}

void MyItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Only a body drag begins here; an edge drag already has its flag and anchor from
    // hoverMoveEvent().
    if (startsBodyDrag(event->pos().x(), m_rect.left(), m_rect.right())) {
        m_bodyDrag = true;
        m_anchor = event->scenePos();
    }
    QGraphicsObject::mousePressEvent(event);
}

void MyItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The edge flags stay as they are, since the pointer may still be over the edge; the next
    // hover move sets them anew.
    m_bodyDrag = false;
    update();
    QGraphicsObject::mouseReleaseEvent(event);
}

void MyItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // A drag method that returns true ends the event; one that returns false lets the move go on
    // to the next flag and finally to the base class.
    if (m_bodyDrag && dragBody(event->scenePos()))
        return;
    if (m_leftEdge && dragLeftEdge(event->pos(), event->scenePos()))
        return;
    if (m_rightEdge && dragRightEdge(event->pos(), event->scenePos()))
        return;
    QGraphicsObject::mouseMoveEvent(event);
}

// Returns true when the step ends here (a clamp).
bool MyItem::dragBody(const QPointF &scenePos)
{
    m_current = scenePos;
    m_delta = m_current - m_anchor;
    const BlockStep step = bodyDragStep(pos().x(), m_rect.width(), m_delta.x(), leftLimit(),
                                        rightLimit(nullptr));
    // After a clamp the anchor stays at the last free step. With the anchor at 100 and the pointer
    // clamped at 130, a move back to 125 gives a delta of 25, not -5.
    if (!step.clamped)
        m_anchor = m_current;
    moveBy(step.move, 0);
    writeBack();
    return step.clamped;
}

// Returns true when the step ends here (ignored or clamped).
bool MyItem::dragLeftEdge(const QPointF &itemPos, const QPointF &scenePos)
{
    // The pointer has to stay at least EdgeZone left of the right edge. A nearer move is dropped
    // before the anchor, the geometry or the times change, which keeps the block from being
    // squeezed flat.
    if (itemPos.x() > m_rect.right() || itemPos.x() - m_rect.right() > -WaveAxis::EdgeZone)
        return true;
    m_current = scenePos;
    m_delta = m_current - m_anchor;
    const BlockStep step = leftEdgeDragStep(pos().x(), m_rect.width(), m_delta.x(), leftLimit());
    if (!step.clamped)
        m_anchor = m_current;
    // The rect starts at 0 in item coordinates, so shifting the left edge takes both a new width
    // and a move of the item.
    setRect(QRectF(m_rect.x(), m_rect.y(), step.width, m_rect.height()));
    moveBy(step.move, 0);
    writeBack();
    return step.clamped;
}

bool MyItem::dragRightEdge(const QPointF &itemPos, const QPointF &scenePos)
{
    // The mirror of the check in dragLeftEdge(): the pointer has to stay at least EdgeZone right
    // of the left edge.
    if (itemPos.x() < m_rect.left() || itemPos.x() - m_rect.left() < WaveAxis::EdgeZone)
        return true;
    m_current = scenePos;
    m_delta = m_current - m_anchor;
    bool nextIsBlock = false;
    // nextIsBlock tells a following line from the end of the scene. It is also true when that line
    // has no block and the limit comes from its entry.
    const double limit = rightLimit(&nextIsBlock);
    const BlockStep step = rightEdgeDragStep(pos().x(), m_rect.width(), m_delta.x(), limit, nextIsBlock,
                                             g_zoomFactor);
    setRect(QRectF(m_rect.x(), m_rect.y(), step.width, m_rect.height()));
    if (step.clamped) {
        if (nextIsBlock) {
            // Unlike the other drags, a clamp at the next line puts the anchor on the limit
            // itself: with the limit at 500, a pointer back at 498 gives a delta of -2.
            m_anchor = QPointF(limit, WaveAxis::RulerHeight);  // the next block's top left
            m_current = m_anchor;
        }
    } else {
        m_anchor = m_current;
    }
    writeBack();
    if (!step.clamped && scene()) {
        for (QGraphicsView *view : scene()->views())
            view->viewport()->update();
    }
    return step.clamped;
}

void MyItem::setRect(const QRectF &rect)
{
    if (rect == m_rect)
        return;
    // Has to come before m_rect changes, because the scene still needs the old boundingRect() to
    // update its index and repaint the area left behind.
    prepareGeometryChange();
    m_rect = rect;
}

// This block's place in the block list, or -1 when it is not listed there.
static int listedIndex(const MyItem *item)
{
    // The pointer is compared as well as the range, since an index left from an earlier list could
    // name another block.
    const int i = item->index();
    return i >= 0 && i < g_timeBlockItems.size() && g_timeBlockItems.at(i) == item ? i : -1;
}

// A neighbour without a block of its own (far from the shown part) stands
// where its line says.
double MyItem::leftLimit() const
{
    const int i = listedIndex(this);
    // The first block and an unlisted one (-1) are both bounded by the scene's x 0.
    if (i <= 0)
        return 0;
    if (const MyItem *previous = g_timeBlockItems.at(i - 1))
        return previous->pos().x() + previous->rect().width();
    QMutexLocker lock(&g_srtEntriesMutex);
    return i - 1 < g_srtEntries.size() ? endX(g_srtEntries.at(i - 1)) : 0;
}

double MyItem::rightLimit(bool *nextIsBlock) const
{
    const int i = listedIndex(this);
    // Without i >= 0 an unlisted block (-1) would take block 0 as its next neighbour.
    bool hasNext = i >= 0 && i + 1 < g_timeBlockItems.size();
    double nextStart = 0;
    if (hasNext) {
        if (const MyItem *next = g_timeBlockItems.at(i + 1)) {
            nextStart = next->pos().x();
        } else {
            QMutexLocker lock(&g_srtEntriesMutex);
            hasNext = i + 1 < g_srtEntries.size();
            if (hasNext)
                nextStart = startX(g_srtEntries.at(i + 1));
        }
    }
    // dragBody() passes null, as it needs only the limit.
    if (nextIsBlock)
        *nextIsBlock = hasNext;
    if (hasNext)
        return nextStart;
    // The last block may reach the scene's right end; without a scene its own right edge is the
    // limit, so it has no room to grow.
    return scene() ? scene()->sceneRect().right() : pos().x() + m_rect.width();
}

void MyItem::writeBack()
{
    // A stale block or an index outside the list writes nothing, even though the block has already
    // moved on the screen.
    if (!isCurrent() || m_index < 0 || m_index >= g_srtEntries.size())
        return;
    // Starting from a copy of the stored line keeps the fields that toEntry() does not set.
    SrtEntry entry = g_srtEntries.at(m_index);
    toEntry(entry);
    const int index = m_index;
    // entry is captured by reference, so this function is valid only while writeBack() runs.
    subtitleDocument().edit([index, &entry](SrtEntryList &lines) {
        lines[index] = entry;
        return true;
    });
    // Sent after the edit, so that a receiver reading the list finds the new times.
    emit g_signalProxy->signal_noticeUpdateSrtlistWidgetItem(m_index);
}
