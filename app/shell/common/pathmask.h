#pragma once

class QPainterPath;
class QWidget;

// Like applyRoundedMask, for a window painted as an arbitrary shape (a box
// with a pointer): cuts away what the path does not cover.
void applyPathMask(QWidget *window, const QPainterPath &shape);
