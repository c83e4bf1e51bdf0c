#pragma once

#include <QMutex>
#include <QString>

#include <atomic>

// The one login state: logged-in flag and the token of the last login.
// Job threads read it while the GUI thread may change it, hence the guard.
class UserSession
{
public:
    static UserSession &instance();

    bool isLogin() const { return m_isLogin.load(); }
    void setLogin(bool login) { m_isLogin.store(login); }
    QString session() const;
    void setSession(const QString &session);

    UserSession(const UserSession &) = delete;
    UserSession &operator=(const UserSession &) = delete;

private:
    UserSession() = default;
    ~UserSession() = default;

    std::atomic<bool> m_isLogin{false};
    mutable QMutex m_mutex;
    QString m_session;
};
