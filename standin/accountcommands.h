#pragma once

#include <QByteArray>
#include <QString>

class AccountStore;
class RequestBody;

// The nine account commands: a request body in, a whole reply packet out.
class AccountCommands
{
public:
    explicit AccountCommands(AccountStore &store) : m_store(store) {}

    void setSignupSeconds(qint64 seconds) { m_signupSeconds = seconds; }

    // logText receives a one-line account of the request for the log.
    QByteArray handle(uint32_t command, const QByteArray &body, QString *logText);

    static QString commandName(uint32_t command);

private:
    int registerUser(const RequestBody &req, QString *user);
    int login(const RequestBody &req, QString *user, QByteArray *body);
    int recharge(const RequestBody &req, QString *user);
    int changePassword(const RequestBody &req, QString *user);
    int saved(int status);

    AccountStore &m_store;
    qint64 m_signupSeconds = 0;
};
