/*
 * Finds the screen a window sits on and fits the window to its usable area, or back to 1280x720 in
 * the middle.
 */
#include "windowgeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect availableAreaOf(const QWidget *window)
{
    const QRect frame = window->geometry();
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    // A window whose centre lies outside the screens counts as on the primary one.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
}

static void restoreWindowSize(QWidget *window, const QRect &area)
{
    // An area of 1920x1040 at the origin gives 320, 160.
    window->move(area.x() + (area.width() - 1280) / 2, area.y() + (area.height() - 720) / 2);
    window->resize(1280, 720);
}

QRect setWindowMaximised(QWidget *window, bool maximised)
{
    const QRect area = availableAreaOf(window);
    if (maximised)
        window->setGeometry(area);
    else
        restoreWindowSize(window, area);
    return area;
}
