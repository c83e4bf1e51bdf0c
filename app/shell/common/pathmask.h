#pragma once

class QPainterPath;
class QWidget;

// Like applyRoundedMask, for a window painted as an arbitrary shape (a box
// with a pointer): cuts away what the path does not cover.
void applyPathMask(QWidget *window, const QPainterPath &shape);

// The pop-ups under a button: a white rounded box with a notch centred on its
// top edge. maskToBubble goes in resizeEvent, paintBubble in paintEvent.
void maskToBubble(QWidget *popup);
void paintBubble(QWidget *popup);
