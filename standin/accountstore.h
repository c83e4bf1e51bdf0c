#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QString>

// Accounts, balances, records and redemption codes, kept in one JSON file
// under the data folder. Sessions live in memory only.
class AccountStore
{
public:
    enum class Redeem { Done, UnknownUser, UnknownCode, AlreadyUsed };

    struct UsageRecord
    {
        QString kind;
        QString textName;
        qint64 textSize = 0;
        QString mediaName;
        qint64 mediaSize = 0;
        qint64 seconds = 0;
    };

    // Reads the data file; a missing file is an empty store.
    bool load(const QString &dataDir, QString *error);
    bool save(QString *error = nullptr) const;
    QString dataDir() const { return m_dataDir; }
    QString filePath() const;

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
    // False when the name is taken or unusable, the digest malformed or
    // the e-mail address too long.
    bool addUser(const QString &name, const QByteArray &digest, qint64 seconds, const QString &email = {});
    // addUser with the password hashed already.
    bool addHashedUser(const QString &name, const PasswordHash &hash, qint64 seconds, const QString &email = {});
    bool checkPassword(const QString &name, const QByteArray &digest) const;
    bool setPassword(const QString &name, const QByteArray &digest);
    bool setPasswordHash(const QString &name, const PasswordHash &hash);

    qint64 balance(const QString &name) const;
    // Adds (or with a negative amount, takes) seconds; never below 0.
    void changeBalance(const QString &name, qint64 seconds);

    QByteArray openSession(const QString &name);
    QString sessionUser(const QByteArray &token) const;
    bool closeSession(const QByteArray &token);

    void addCostRecord(const QString &name, const QString &sign, const QString &amount, qint64 seconds);
    void addUsageRecord(const QString &name, const UsageRecord &record);
    // Records from position start to end, counted from the newest (0);
    // the lines go oldest first, in the local code page.
    QByteArray costLogText(const QString &name, qint64 start, qint64 end) const;
    QByteArray usageText(const QString &name, qint64 start, qint64 end) const;

    bool addCode(const QString &code, qint64 seconds);
    Redeem redeemCode(const QString &name, const QString &code, qint64 *seconds);

private:
    struct Account
    {
        PasswordHash password;
        QString email;
        qint64 balance = 0;
        QString created;
        QJsonArray costLog;
        QJsonArray usage;
    };
    struct Code
    {
        qint64 seconds = 0;
        QString usedBy;
        QString usedAt;
    };

    static QByteArray linesOf(const QJsonArray &records, qint64 start, qint64 end,
                              QString (*line)(const QJsonObject &));

    QString m_dataDir;
    QMap<QString, Account> m_accounts;
    QMap<QString, Code> m_codes;
    QHash<QByteArray, QString> m_sessions;
};
