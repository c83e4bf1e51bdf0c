/*
 * Creates a flat title-bar button, tagged before it is first shown so that property selectors in
 * the style sheet match.
 */
#include "titlebarbutton.h"

#include <QToolButton>
#include <QVariant>

QToolButton *makeTitleBarButton(QWidget *bar, const char *name, const QString &text)
{
    auto *button = new QToolButton(bar);
    button->setProperty("name", QString::fromLatin1(name));
    button->setText(text);
    button->setAutoRaise(true);
    return button;
}
