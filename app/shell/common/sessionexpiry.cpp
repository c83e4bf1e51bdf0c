#include "sessionexpiry.h"

#include "accountrequests.h"
#include "signalproxy.h"
#include "userdialogs.h"
#include "usersession.h"

QString sessionEndedText()
{
    return QStringLiteral("会话错误：登录已失效，请重新登录！");
}

void logOutLocally()
{
    UserSession::instance().setLogin(false);
    emit g_signalProxy->signal_NoticeLogout();
}

bool endExpiredSession(QWidget *parent)
{
    UserSession &user = UserSession::instance();
    if (!user.isLogin() || checkSession(user.session()) != SessionState::Ended)
        return false;
    logOutLocally();
    userDialogs().notice(sessionEndedText(), parent);
    return true;
}
