/*
 * Turns a failed request into a check of the login: the session is queried in the background, and
 * the answer either logs the user out or runs the caller's fallback.
 */
#include "sessionexpiry.h"

#include "accountrequests.h"
#include "signalproxy.h"
#include "userdialogs.h"
#include "usersession.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

QString sessionEndedText()
{
    return QStringLiteral("会话错误：登录已失效，请重新登录！");
}

void logOutLocally()
{
    UserSession::instance().setLogin(false);
    emit g_signalProxy->signal_NoticeLogout();
}

void checkSessionAfterFailure(int code, QWidget *context, std::function<void()> ended,
                              std::function<void()> otherwise)
{
    UserSession &user = UserSession::instance();
    if (!user.isLogin() || !isServiceStatus(code)) {
        if (otherwise)
            otherwise();
        return;
    }
    // Copied before the request starts, so the answer can be matched to the login it was asked
    // for.
    const QString session = user.session();
    // Without a context the application object receives the answer, so it still arrives.
    QObject *receiver = context ? static_cast<QObject *>(context) : QCoreApplication::instance();
    // The box opens after ended, which may destroy the context; this pointer is then null.
    QPointer<QWidget> parent = context;
    runAccountRequest<SessionState>(
        receiver, [session] { return checkSession(session); },
        [session, parent, ended, otherwise](const SessionState &state) {
            // A login made meanwhile is not ended by the old session's answer.
            UserSession &now = UserSession::instance();
            if (state != SessionState::Ended || !now.isLogin() || now.session() != session) {
                if (otherwise)
                    otherwise();
                return;
            }
            logOutLocally();
            if (ended)
                ended();
            userDialogs().notice(sessionEndedText(), parent);
        });
}
