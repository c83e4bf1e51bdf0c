#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

class QSqlDatabase;
class QSqlQuery;

// Accounts, balances, records and redemption codes, kept in an SQLite
// database under the data folder: write-ahead log, one transaction per
// change, so a change is on disk when its call returns and a killed process
// loses none. A data file of the earlier JSON form found there is imported
// once. Sessions live in memory only. Used from one thread.
class AccountStore
{
public:
    enum class Redeem { Done, UnknownUser, UnknownCode, AlreadyUsed, NotStored };

    struct UsageRecord
    {
        QString kind;
        QString textName;
        qint64 textSize = 0;
        QString mediaName;
        qint64 mediaSize = 0;
        qint64 seconds = 0;
    };

    AccountStore();
    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    // Opens (or makes) the database, importing an earlier data file the
    // first time; false with a reason when it cannot.
    bool load(const QString &dataDir, QString *error);
    QString dataDir() const { return m_dataDir; }
    QString filePath() const;
    static QString importedFileName();
    // The reason the latest change was not stored.
    QString lastError() const { return m_lastError; }

    // Longest user name and redemption code (characters as the service keys
    // them), clear password (web form and command line) and e-mail address.
    static constexpr int MaxNameLength = 64;
    static constexpr int MaxPasswordLength = 128;
    static constexpr int MaxCodeLength = 64;
    static constexpr int MaxEmailLength = 128;
    static bool isUsableName(const QString &name);
    static bool isUsableCode(const QString &code);

    // The digest is the 32 hex digits the client sends for a password.
    static bool isDigest(const QByteArray &digest);
    static QByteArray digestOfPassword(const QString &password);

    // A salted PBKDF2 hash of a password digest. Making and checking one
    // touch no store, so they may run on any thread.
    struct PasswordHash
    {
        QByteArray salt;
        QByteArray hash;
        int iterations = 0;
    };
    static PasswordHash hashDigest(const QByteArray &digest);
    static bool matches(const PasswordHash &stored, const QByteArray &digest);
    // The stored hash of name's password; empty when there is no such user.
    PasswordHash passwordHash(const QString &name) const;

    bool hasUser(const QString &name) const;
    // False when the name is taken or unusable, the digest malformed, the
    // e-mail address too long, or the account could not be stored.
    bool addUser(const QString &name, const QByteArray &digest, qint64 seconds, const QString &email = {});
    // addUser with the password hashed already.
    bool addHashedUser(const QString &name, const PasswordHash &hash, qint64 seconds, const QString &email = {});
    bool checkPassword(const QString &name, const QByteArray &digest) const;
    bool setPassword(const QString &name, const QByteArray &digest);
    bool setPasswordHash(const QString &name, const PasswordHash &hash);

    qint64 balance(const QString &name) const;

    // Each of these is one transaction: all of it stored, or none.
    // Seconds added with a cost record "+" of the amount paid.
    bool recharge(const QString &name, qint64 seconds, const QString &amount);
    // A finished job: its seconds taken (never below 0), a cost record "-"
    // and the usage record.
    bool bookJob(const QString &name, qint64 seconds, const UsageRecord &record);

    QByteArray openSession(const QString &name);
    QString sessionUser(const QByteArray &token) const;
    bool closeSession(const QByteArray &token);

    // Records from position start to end, counted from the newest (0);
    // the lines go oldest first, in the local code page.
    QByteArray costLogText(const QString &name, qint64 start, qint64 end) const;
    QByteArray usageText(const QString &name, qint64 start, qint64 end) const;

    // False when the code is unusable, known already or not stored.
    bool addCode(const QString &code, qint64 seconds);
    bool hasCode(const QString &code) const;
    Redeem redeemCode(const QString &name, const QString &code, qint64 *seconds);

private:
    QSqlDatabase database() const;
    bool exec(QSqlQuery &query) const;
    bool transaction(const std::function<bool()> &change);
    // The schema version of the opened database; -1 when it cannot be used.
    int openDatabase(QString *error);
    bool createSchema(QString *error);
    bool importDataFile(const QString &path, QString *error);
    bool insertCostRecord(const QString &name, const QString &sign, const QString &amount, qint64 seconds);
    void close();

    QString m_dataDir;
    QString m_connection;
    mutable QString m_lastError;
    QHash<QByteArray, QString> m_sessions;
};
