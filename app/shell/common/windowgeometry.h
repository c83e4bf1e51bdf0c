#pragma once

#include <QRect>

class QWidget;

// Available area of the screen under the window's centre (the primary
// screen when none holds it; 1280x720 when there is no screen at all).
QRect availableAreaOf(const QWidget *window);

// The title bars' maximise button: maximise fills the available area,
// restore gives 1280x720 centred in it. Returns the area used.
QRect setWindowMaximised(QWidget *window, bool maximised);
