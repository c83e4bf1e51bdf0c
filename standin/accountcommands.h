#pragma once

#include "accountstore.h"

#include <QByteArray>
#include <QString>

class RequestBody;

// The nine account commands: a request body in, a whole reply packet out.
class AccountCommands
{
public:
    explicit AccountCommands(AccountStore &store) : m_store(store) {}

    void setSignupSeconds(qint64 seconds) { m_signupSeconds = seconds; }

    // logText receives a one-line account of the request for the log.
    QByteArray handle(uint32_t command, const QByteArray &body, QString *logText);

    // Register, login and password change hash passwords, which takes tens
    // of milliseconds each: they run in three steps so that the hashing can
    // leave the event thread. begin and finish use the store; run does not
    // and may run on any thread.
    struct PasswordWork
    {
        uint32_t command = 0;
        QString user;
        QByteArray digest;
        QByteArray newDigest;
        QString email;
        int status = -1;                      // when >= 0, decided without hashing
        AccountStore::PasswordHash stored;    // login, change: what digest must match
        bool matched = false;
        AccountStore::PasswordHash fresh;     // register, change: the new password

        void run();
    };
    static bool hashesPassword(uint32_t command) { return command == 1 || command == 2 || command == 4; }
    PasswordWork begin(uint32_t command, const QByteArray &body) const;
    QByteArray finish(const PasswordWork &work, QString *logText);

    static QString commandName(uint32_t command);

    enum Status { Ok = 0, Refused = 1, InternalError = 2, UnknownUser = 3 };

    // A registration from another way in (the web page): the register
    // command's rules, its hashing left to run, then finished here. user is
    // keyed as the client sends it (its local code page bytes as Latin-1).
    PasswordWork beginRegistration(const QString &user, const QByteArray &digest, const QString &email) const;
    // Ok, Refused when the name is taken, InternalError for unusable input
    // or when the account cannot be stored.
    int finishRegistration(const PasswordWork &work) { return finishStatus(work, nullptr); }

private:
    int finishStatus(const PasswordWork &work, QByteArray *body);
    int recharge(const RequestBody &req, QString *user);
    int stored(bool done);
    static QString logLine(uint32_t command, const QString &user, int status);

    AccountStore &m_store;
    qint64 m_signupSeconds = 0;
};
