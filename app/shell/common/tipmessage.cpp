/*
 * Passes the text to the dialogs in use as a notice.
 */
#include "tipmessage.h"

#include "userdialogs.h"

void showTipMessage(const QString &text, QWidget *parent)
{
    userDialogs().notice(text, parent);
}
