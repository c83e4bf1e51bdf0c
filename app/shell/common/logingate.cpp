/*
 * Checks the session once and does not look again after asking for login, so a refused action must
 * be started anew.
 */
#include "logingate.h"

#include "signalproxy.h"
#include "usersession.h"

bool passesLoginGate()
{
    if (UserSession::instance().isLogin())
        return true;
    emit g_signalProxy->signal_noticeShowLoginWidget();
    return false;
}
