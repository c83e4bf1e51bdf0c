#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

// The pop-up rule: a pop-up goes away a while after it is shown unless the
// pointer is over it, and at once when a pointer that came in leaves. A leave
// without an enter (the window system reporting, right after showing, where
// the pointer is not) is ignored.
class PopupHider : public QObject
{
    Q_OBJECT
public:
    PopupHider(QWidget *popup, int delayMs);

signals:
    // Time is up; the pop-up hides itself.
    void timeout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_popup;
    QTimer m_timer;
    int m_delayMs;
    bool m_pointerEntered = false;
};
