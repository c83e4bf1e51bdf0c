#pragma once

#include <QRect>

class QWidget;

// Available area of the screen under the window's centre (the primary
// screen when none holds it; 1280x720 when there is no screen at all).
QRect availableAreaOf(const QWidget *window);

// Restore: 1280x720 centred in the area.
void restoreWindowSize(QWidget *window, const QRect &area);
