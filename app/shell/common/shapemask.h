#pragma once

#include <functional>

class QPainter;
class QWidget;

// Without a compositing manager a translucent top-level window paints its
// transparent area black; a mask of the painted rounded shape cuts that area
// away. Call it whenever the window's size changes.
void applyRoundedMask(QWidget *window, int radius);

// The same for any shape: paint draws it in the brush it is given; what it
// leaves unpainted is cut away. Nothing happens on Wayland (it always
// composites) or while the window has no area.
void applyPaintedMask(QWidget *window, const std::function<void(QPainter &)> &paint);
