#pragma once

class QColor;
class QWidget;

// Paints the whole widget in one colour without an outline: the flat
// background of a panel, from its paintEvent.
void fillWidget(QWidget *widget, const QColor &color);
