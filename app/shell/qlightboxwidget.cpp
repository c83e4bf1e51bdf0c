/*
 * Dims a widget by drawing a grabbed picture of it under translucent black. Showing the overlay
 * takes a new picture, and so does a resize of the watched parent while the overlay is visible.
 */
#include "qlightboxwidget.h"

#include <QChildEvent>
#include <QPainter>

QLightBoxWidget::QLightBoxWidget(QWidget *parent, bool followToHead)
    : QWidget(parent)
{
    Q_UNUSED(followToHead)
    if (parent) {
        // The grandparent is covered if there is one, but the filter still watches the direct
        // parent.
        m_covered = parent->parentWidget() ? parent->parentWidget() : parent;
        parent->installEventFilter(this);
    }
    hide();
}

void QLightBoxWidget::refreshBackground()
{
    QWidget *covered = m_covered.data();
    // The show() below enters showEvent() again; the flag ends that second call here.
    if (m_inRefresh || !covered)
        return;
    m_inRefresh = true;
    // Hidden first, or the grab would contain the overlay itself.
    hide();
    resize(covered->size());
    m_background = covered->grab(QRect(QPoint(0, 0), QSize(-1, -1)));
    show();
    m_inRefresh = false;
}

void QLightBoxWidget::showEvent(QShowEvent *event)
{
    refreshBackground();
    QWidget::showEvent(event);
}

bool QLightBoxWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        auto *childEvent = static_cast<QChildEvent *>(event);
        if (childEvent->child() != this && m_covered) {
            // Become the topmost child of the covered widget (hidden until shown).
            setParent(nullptr);
            setParent(m_covered.data());
        }
    } else if (isVisible() && event->type() == QEvent::Resize) {
        refreshBackground();
    }
    return QWidget::eventFilter(watched, event);
}

void QLightBoxWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_background);
    // Alpha 204 of 255 is 80% black.
    painter.setBrush(QColor(0, 0, 0, 204));
    painter.drawRect(rect());
    painter.end();
    QWidget::paintEvent(event);
}
