#include "browser.h"

#include "accountrequests.h"
#include "appstate.h"
#include "userdialogs.h"
#include "usersession.h"

#include <QDesktopServices>

Question unopenedAddressQuestion(const QUrl &address)
{
    // The address goes in a field of its own: a long one would be cut in the text.
    Question question = Question::notice(QStringLiteral("无法打开浏览器。请复制下面的地址，在浏览器中打开："));
    question.address = address.toString();
    question.size = QSize(562, 200);
    question.selectableText = true;
    return question;
}

bool openInBrowser(const QUrl &address, QWidget *parent)
{
    if (QDesktopServices::openUrl(address))
        return true;
    userDialogs().ask(parent, unopenedAddressQuestion(address));
    return false;
}

void openPaymentPage(QWidget *parent)
{
    const QUrl address = paymentAddress(UserSession::instance().session(), g_userName);
    if (!address.isEmpty())
        openInBrowser(address, parent);
}
