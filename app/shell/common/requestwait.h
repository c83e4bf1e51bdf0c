#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// Shows that a window waits for the service: a busy pointer over it, and
// the controls that would send the request again disabled until it ends.
class RequestWait
{
public:
    explicit RequestWait(QWidget *window) : m_window(window) {}

    bool isActive() const { return m_active; }
    void begin(const QList<QWidget *> &controls);
    void end();

private:
    QWidget *m_window;
    QList<QPointer<QWidget>> m_controls;
    bool m_active = false;
};
