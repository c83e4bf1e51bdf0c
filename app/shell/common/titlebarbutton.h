#pragma once

#include <QString>

class QToolButton;
class QWidget;

// A flat title-bar button; the style sheet selects it by its "name" property.
QToolButton *makeTitleBarButton(QWidget *bar, const char *name, const QString &text = QString());
