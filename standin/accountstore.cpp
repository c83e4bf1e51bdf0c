#include "accountstore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextCodec>

namespace {

const int kIterations = 10000;
// A data file may not ask for more: each login would hash for minutes.
const int kMaxIterations = 1000000;
const char kFileName[] = "standin.json";

QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}

// A whole number of the data file, clamped to what a double holds exactly:
// a huge or negative value must not overflow when it becomes an integer.
qint64 wholeNumber(const QJsonValue &value)
{
    const double number = value.toDouble();
    if (!(number > 0))
        return 0;
    return number >= 9007199254740992.0 ? Q_INT64_C(9007199254740992) : qint64(number);
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// One field of a comma-separated record line: no separators inside.
QString field(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}

QString costLine(const QJsonObject &r)
{
    return QStringList{field(r.value(QStringLiteral("time")).toString()),
                       field(r.value(QStringLiteral("sign")).toString()),
                       field(r.value(QStringLiteral("amount")).toString()),
                       QString::number(wholeNumber(r.value(QStringLiteral("seconds"))))}
        .join(QLatin1Char(','));
}

QString usageLine(const QJsonObject &r)
{
    auto n = [&](const char *key) { return QString::number(wholeNumber(r.value(QLatin1String(key)))); };
    auto t = [&](const char *key) { return field(r.value(QLatin1String(key)).toString()); };
    return QStringList{t("time"), t("user"), t("kind"), t("text"), n("textSize"),
                       t("media"), n("mediaSize"), n("seconds")}
        .join(QLatin1Char(','));
}

} // namespace

QString AccountStore::filePath() const
{
    return m_dataDir + QLatin1Char('/') + QLatin1String(kFileName);
}

bool AccountStore::load(const QString &dataDir, QString *error)
{
    m_dataDir = dataDir;
    if (!QDir().mkpath(dataDir)) {
        *error = QStringLiteral("cannot create data folder %1").arg(dataDir);
        return false;
    }
    QFile::setPermissions(dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(filePath());
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("%1 is not a valid data file: %2").arg(file.fileName(), parseError.errorString());
        return false;
    }
    const QJsonObject users = doc.object().value(QStringLiteral("users")).toObject();
    for (auto it = users.constBegin(); it != users.constEnd(); ++it) {
        const QJsonObject u = it.value().toObject();
        const QJsonObject pw = u.value(QStringLiteral("password")).toObject();
        Account a;
        a.password.salt = pw.value(QStringLiteral("salt")).toString().toLatin1();
        a.password.hash = pw.value(QStringLiteral("hash")).toString().toLatin1();
        a.password.iterations = pw.value(QStringLiteral("iterations")).toInt();
        a.email = u.value(QStringLiteral("email")).toString();
        a.balance = wholeNumber(u.value(QStringLiteral("balance")));
        a.created = u.value(QStringLiteral("created")).toString();
        a.costLog = u.value(QStringLiteral("costlog")).toArray();
        a.usage = u.value(QStringLiteral("usage")).toArray();
        if (a.password.hash.isEmpty() || a.password.iterations <= 0 || a.password.iterations > kMaxIterations) {
            *error = QStringLiteral("%1: account %2 has no password").arg(file.fileName(), it.key());
            return false;
        }
        m_accounts.insert(it.key(), a);
    }
    const QJsonObject codes = doc.object().value(QStringLiteral("codes")).toObject();
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it) {
        const QJsonObject c = it.value().toObject();
        m_codes.insert(it.key(), Code{wholeNumber(c.value(QStringLiteral("seconds"))),
                                      c.value(QStringLiteral("usedBy")).toString(),
                                      c.value(QStringLiteral("usedAt")).toString()});
    }
    return true;
}

bool AccountStore::save(QString *error) const
{
    QJsonObject users;
    for (auto it = m_accounts.constBegin(); it != m_accounts.constEnd(); ++it) {
        const Account &a = it.value();
        users.insert(it.key(), QJsonObject{
            {QStringLiteral("password"), QJsonObject{{QStringLiteral("salt"), QString::fromLatin1(a.password.salt)},
                                                     {QStringLiteral("hash"), QString::fromLatin1(a.password.hash)},
                                                     {QStringLiteral("iterations"), a.password.iterations}}},
            {QStringLiteral("email"), a.email},
            {QStringLiteral("balance"), double(a.balance)},
            {QStringLiteral("created"), a.created},
            {QStringLiteral("costlog"), a.costLog},
            {QStringLiteral("usage"), a.usage}});
    }
    QJsonObject codes;
    for (auto it = m_codes.constBegin(); it != m_codes.constEnd(); ++it) {
        codes.insert(it.key(), QJsonObject{{QStringLiteral("seconds"), double(it.value().seconds)},
                                           {QStringLiteral("usedBy"), it.value().usedBy},
                                           {QStringLiteral("usedAt"), it.value().usedAt}});
    }
    const QJsonObject root{{QStringLiteral("version"), 1},
                           {QStringLiteral("users"), users},
                           {QStringLiteral("codes"), codes}};
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool AccountStore::isDigest(const QByteArray &digest)
{
    if (digest.size() != 32)
        return false;
    for (char c : digest) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

QByteArray AccountStore::digestOfPassword(const QString &password)
{
    // The client digests the GBK bytes of what the user typed.
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    return QCryptographicHash::hash(gbk->fromUnicode(password), QCryptographicHash::Md5).toHex();
}

namespace {

QByteArray derive(const QByteArray &digest, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, digest.toLower(), salt, iterations, 32)
        .toHex();
}

} // namespace

AccountStore::PasswordHash AccountStore::hashDigest(const QByteArray &digest)
{
    PasswordHash result;
    result.salt = randomHex(16);
    result.iterations = kIterations;
    result.hash = derive(digest, result.salt, result.iterations);
    return result;
}

bool AccountStore::matches(const PasswordHash &stored, const QByteArray &digest)
{
    if (stored.hash.isEmpty() || stored.iterations <= 0 || !isDigest(digest))
        return false;
    return sameBytes(derive(digest, stored.salt, stored.iterations), stored.hash);
}

AccountStore::PasswordHash AccountStore::passwordHash(const QString &name) const
{
    return m_accounts.value(name).password;
}

bool AccountStore::hasUser(const QString &name) const
{
    return m_accounts.contains(name);
}

bool AccountStore::isUsableName(const QString &name)
{
    // A NUL would end the name early in any C reader of the log or data file.
    return !name.isEmpty() && name.size() <= MaxNameLength && !name.contains(QChar(0));
}

bool AccountStore::isUsableCode(const QString &code)
{
    return !code.isEmpty() && code.size() <= MaxCodeLength;
}

bool AccountStore::addUser(const QString &name, const QByteArray &digest, qint64 seconds, const QString &email)
{
    if (!isUsableName(name) || m_accounts.contains(name) || !isDigest(digest) || email.size() > MaxEmailLength)
        return false;
    return addHashedUser(name, hashDigest(digest), seconds, email);
}

bool AccountStore::addHashedUser(const QString &name, const PasswordHash &hash, qint64 seconds, const QString &email)
{
    if (!isUsableName(name) || m_accounts.contains(name) || hash.hash.isEmpty() || email.size() > MaxEmailLength)
        return false;
    Account a;
    a.password = hash;
    a.email = email;
    a.balance = qMax<qint64>(0, seconds);
    a.created = now();
    m_accounts.insert(name, a);
    return true;
}

bool AccountStore::checkPassword(const QString &name, const QByteArray &digest) const
{
    return m_accounts.contains(name) && matches(passwordHash(name), digest);
}

bool AccountStore::setPassword(const QString &name, const QByteArray &digest)
{
    return isDigest(digest) && m_accounts.contains(name) && setPasswordHash(name, hashDigest(digest));
}

bool AccountStore::setPasswordHash(const QString &name, const PasswordHash &hash)
{
    auto it = m_accounts.find(name);
    if (it == m_accounts.end() || hash.hash.isEmpty())
        return false;
    it->password = hash;
    return true;
}

qint64 AccountStore::balance(const QString &name) const
{
    return m_accounts.value(name).balance;
}

void AccountStore::changeBalance(const QString &name, qint64 seconds)
{
    auto it = m_accounts.find(name);
    if (it != m_accounts.end())
        it->balance = qMax<qint64>(0, it->balance + seconds);
}

QByteArray AccountStore::openSession(const QString &name)
{
    const QByteArray token = randomHex(16);
    m_sessions.insert(token, name);
    return token;
}

QString AccountStore::sessionUser(const QByteArray &token) const
{
    const QString name = m_sessions.value(token);
    return m_accounts.contains(name) ? name : QString();
}

bool AccountStore::closeSession(const QByteArray &token)
{
    return m_sessions.remove(token) > 0;
}

void AccountStore::addCostRecord(const QString &name, const QString &sign, const QString &amount, qint64 seconds)
{
    auto it = m_accounts.find(name);
    if (it == m_accounts.end())
        return;
    it->costLog.append(QJsonObject{{QStringLiteral("time"), now()},
                                   {QStringLiteral("sign"), sign},
                                   {QStringLiteral("amount"), amount},
                                   {QStringLiteral("seconds"), double(seconds)}});
}

void AccountStore::addUsageRecord(const QString &name, const UsageRecord &r)
{
    auto it = m_accounts.find(name);
    if (it == m_accounts.end())
        return;
    it->usage.append(QJsonObject{{QStringLiteral("time"), now()},
                                 {QStringLiteral("user"), name},
                                 {QStringLiteral("kind"), r.kind},
                                 {QStringLiteral("text"), r.textName},
                                 {QStringLiteral("textSize"), double(r.textSize)},
                                 {QStringLiteral("media"), r.mediaName},
                                 {QStringLiteral("mediaSize"), double(r.mediaSize)},
                                 {QStringLiteral("seconds"), double(r.seconds)}});
}

QByteArray AccountStore::linesOf(const QJsonArray &records, qint64 start, qint64 end,
                                 QString (*line)(const QJsonObject &))
{
    const qint64 count = records.size();
    start = qBound<qint64>(0, start, count);
    end = qBound<qint64>(start, end, count);
    QString text;
    // Position 0 is the newest record; the body lists the range oldest first.
    for (qint64 pos = end - 1; pos >= start; --pos)
        text += line(records.at(int(count - 1 - pos)).toObject()) + QLatin1Char('\n');
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

QByteArray AccountStore::costLogText(const QString &name, qint64 start, qint64 end) const
{
    return linesOf(m_accounts.value(name).costLog, start, end, costLine);
}

QByteArray AccountStore::usageText(const QString &name, qint64 start, qint64 end) const
{
    return linesOf(m_accounts.value(name).usage, start, end, usageLine);
}

bool AccountStore::addCode(const QString &code, qint64 seconds)
{
    if (!isUsableCode(code) || seconds <= 0 || m_codes.contains(code))
        return false;
    m_codes.insert(code, Code{seconds, {}, {}});
    return true;
}

AccountStore::Redeem AccountStore::redeemCode(const QString &name, const QString &code, qint64 *seconds)
{
    if (!m_accounts.contains(name))
        return Redeem::UnknownUser;
    auto it = m_codes.find(code);
    if (code.isEmpty() || it == m_codes.end())
        return Redeem::UnknownCode;
    if (!it->usedBy.isEmpty())
        return Redeem::AlreadyUsed;
    it->usedBy = name;
    it->usedAt = now();
    *seconds = it->seconds;
    changeBalance(name, it->seconds);
    addCostRecord(name, QStringLiteral("*"), QStringLiteral("0"), it->seconds);
    return Redeem::Done;
}
