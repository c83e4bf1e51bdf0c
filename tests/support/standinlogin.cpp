/*
 * Sets the service address before the login request, and stores the session, login flag and user
 * name just when it returns 0; a failure still leaves the new address set.
 */
#include "standinlogin.h"

#include "accountrequests.h"
#include "appstate.h"
#include "standinprocess.h"
#include "usersession.h"

int logInToStandin(const StandinProcess &standin, const QString &user, const QString &password)
{
    g_serviceHost = standin.host();
    g_servicePort = standin.servicePort();
    QString session;
    const int result = userLogin(user, password, session);
    if (result != 0)
        return result;
    UserSession::instance().setSession(session);
    UserSession::instance().setLogin(true);
    g_userName = user;
    return result;
}
