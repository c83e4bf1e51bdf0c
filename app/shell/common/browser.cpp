#include "browser.h"

#include "accountrequests.h"
#include "appstate.h"
#include "userdialogs.h"
#include "usersession.h"

#include <QDesktopServices>

bool openInBrowser(const QUrl &address, QWidget *parent)
{
    if (QDesktopServices::openUrl(address))
        return true;
    Question question = Question::notice(
        QStringLiteral("无法打开浏览器。请复制下面的地址，在浏览器中打开：\n%1").arg(address.toString()));
    question.size = QSize(562, 200);
    question.selectableText = true;
    userDialogs().ask(parent, question);
    return false;
}

void openPaymentPage(QWidget *parent)
{
    const QUrl address = paymentAddress(UserSession::instance().session(), g_userName);
    if (!address.isEmpty())
        openInBrowser(address, parent);
}
