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

    enum Status { Ok = 0, Refused = 1, InternalError = 2, UnknownUser = 3 };

    // The register command's rules and storage, for every way in: Refused
    // when the name is taken, InternalError for unusable input or when the
    // store cannot be saved. user is keyed as the client sends it (its
    // local code page bytes as Latin-1).
    int registerAccount(const QString &user, const QByteArray &digest, const QString &email);

private:
    int registerUser(const RequestBody &req, QString *user);
    int login(const RequestBody &req, QString *user, QByteArray *body);
    int recharge(const RequestBody &req, QString *user);
    int changePassword(const RequestBody &req, QString *user);
    int saved(int status);

    AccountStore &m_store;
    qint64 m_signupSeconds = 0;
};
