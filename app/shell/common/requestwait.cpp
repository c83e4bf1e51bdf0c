/*
 * Disables a window's request controls and sets a busy cursor, then undoes both.
 */
#include "requestwait.h"

void RequestWait::begin(const QList<QWidget *> &controls)
{
    m_active = true;
    m_window->setCursor(Qt::BusyCursor);
    m_controls.clear();
    for (QWidget *control : controls) {
        control->setEnabled(false);
        m_controls.append(control);
    }
}

void RequestWait::end()
{
    if (!m_active)
        return;
    m_active = false;
    m_window->unsetCursor();
    // Controls destroyed during the wait have become null and are skipped.
    for (const QPointer<QWidget> &control : qAsConst(m_controls)) {
        if (control)
            control->setEnabled(true);
    }
    m_controls.clear();
}
