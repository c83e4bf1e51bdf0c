#pragma once

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Makes the widget's window the active one, as the user's click on it does,
// and waits until it is: keys and the focus widget go to the active window
// only. The offscreen platform hands the activation to every window shown
// (the editor's tool box takes it each time the editor page comes up) and
// delivers it later, in order; one request can come before a show's
// activation and lose. QWidget::activateWindow() asks nothing while the
// window's own QWindow counts as active, so the request goes to the QWindow
// and is repeated until the widget is the application's active window.
// False, with a warning naming the window holding the activation, after
// timeoutMs (generous: a loaded machine may be slow to deliver).
inline bool activateForKeys(QWidget *widget, int timeoutMs = 30000)
{
    QWidget *window = widget->window();
    const bool active = QTest::qWaitFor(
        [window] {
            if (window->isActiveWindow())
                return true;
            if (QWindow *handle = window->windowHandle())
                handle->requestActivate();
            return false;
        },
        timeoutMs);
    if (!active) {
        qWarning() << "activateForKeys:" << window << "not active after" << timeoutMs << "ms; active:"
                   << QApplication::activeWindow() << "focus window:" << QGuiApplication::focusWindow()
                   << "popup:" << QApplication::activePopupWidget();
    }
    return active;
}
