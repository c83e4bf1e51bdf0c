#pragma once

class QWidget;

// Without a compositing manager a translucent top-level window paints its
// transparent area black; a mask of the painted rounded shape cuts that area
// away. Call it whenever the window's size changes.
void applyRoundedMask(QWidget *window, int radius);
