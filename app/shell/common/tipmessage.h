#pragma once

#include <QString>

class QWidget;

// The usual notice: a modal MsgBox of 350x160 titled "提示" with the one button "好的".
void showTipMessage(const QString &text, QWidget *parent = nullptr);
