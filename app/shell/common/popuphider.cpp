/*
 * Watches the pop-up's own events and keeps one flag and one timer for its current showing. Being
 * a child of the pop-up, the watcher is destroyed with it.
 */
#include "popuphider.h"

#include <QEvent>
#include <QWidget>

PopupHider::PopupHider(QWidget *popup, int delayMs)
    : QObject(popup)
    , m_popup(popup)
    , m_delayMs(delayMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PopupHider::timeout);
    popup->installEventFilter(this);
}

bool PopupHider::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // Each showing starts afresh; an enter from an earlier one must not make a stray leave
        // count.
        m_pointerEntered = false;
        m_timer.start(m_delayMs);
        break;
    case QEvent::Enter:
        m_pointerEntered = true;
        m_timer.stop();
        break;
    case QEvent::Leave:
        // No timer needs stopping here, as the enter already did that.
        if (m_pointerEntered)
            m_popup->hide();
        break;
    default:
        break;
    }
    // The base filter returns false, so the pop-up still handles these events itself.
    return QObject::eventFilter(watched, event);
}
