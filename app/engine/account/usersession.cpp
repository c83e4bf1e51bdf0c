#include "usersession.h"

#include <QMutexLocker>

UserSession &UserSession::instance()
{
    // Never destroyed, so threads still running at exit can read it.
    static UserSession *session = new UserSession;
    return *session;
}

QString UserSession::session() const
{
    QMutexLocker locker(&m_mutex);
    return m_session;
}

void UserSession::setSession(const QString &session)
{
    QMutexLocker locker(&m_mutex);
    m_session = session;
}
