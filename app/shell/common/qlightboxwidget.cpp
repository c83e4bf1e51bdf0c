#include "qlightboxwidget.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>

QLightBoxWidget::QLightBoxWidget(QWidget *parent, bool followToHead)
    : QWidget(parent)
{
    Q_UNUSED(followToHead)
    // The box covers exactly the widget it sits on: covering that widget's
    // parent instead put a shifted copy of the page's title bar under the
    // content area and ran past its bottom.
    if (parent) {
        m_covered = parent;
        parent->installEventFilter(this);
    }
    hide();
}

void QLightBoxWidget::refreshBackground()
{
    QWidget *covered = m_covered.data();
    if (m_inRefresh || !covered)
        return;
    m_inRefresh = true;
    setGeometry(QRect(QPoint(0, 0), covered->size()));
    raise();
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
        if (childEvent->child() != this)
            raise();  // stay above children added later
    } else if (isVisible() && event->type() == QEvent::Resize) {
        refreshBackground();
    }
    return QWidget::eventFilter(watched, event);
}

void QLightBoxWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(0, 0, 0, 204));
    painter.end();
    QWidget::paintEvent(event);
}
