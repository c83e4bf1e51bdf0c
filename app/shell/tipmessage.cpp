/*
 * Shows the text in a box with its cancel button hidden, and returns after exec() ends.
 */
#include "tipmessage.h"

#include "msgbox.h"

void showTipMessage(const QString &text, QWidget *parent)
{
    MsgBox box(parent);
    box.setFixedSize(350, 160);
    box.setTitle(QStringLiteral("提示"));
    box.setTipText(text);
    box.setCancelButtonHidden(true);
    box.setOkButtonText(QStringLiteral("好的"));
    box.exec();
}
