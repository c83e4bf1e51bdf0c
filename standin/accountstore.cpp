/*
 * Opens one named SQLite connection per store and runs every account operation through it. load
 * comes first: it reads the schema version and, for a new database, creates the tables and takes
 * over an earlier data file in one transaction. After that, methods fetch the connection by name,
 * bind values to a prepared statement and run it, and failures leave their text in m_lastError.
 * Changes that span several tables are passed as a lambda to transaction, which commits only when
 * it returns true. Password hashing stays apart from the database, and session tokens live in a
 * hash that is checked against the users table on lookup.
 */
#include "accountstore.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>
#include <QVariant>

namespace {

// Applies to newly made hashes only. Each row keeps its own count, so changing this leaves
// existing passwords verifiable.
const int kIterations = 10000;
// A data file may not ask for more: each login would hash for minutes.
const int kMaxIterations = 1000000;
const char kFileName[] = "standin.sqlite";
// The data file of earlier versions; renamed once imported.
const char kJsonFileName[] = "standin.json";
const char kImportedFileName[] = "standin.json.imported";
// Kept in the database as user_version. A new database reports 0 and gets its tables; a number
// above this one makes load refuse the file.
const int kSchemaVersion = 1;

// The result has two characters per byte: 16 bytes give 32 hex digits. The system generator draws
// on the operating system's randomness, as salts and session tokens need values that cannot be
// predicted.
QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}

// Goes through all bytes even after a difference, so the time taken does not tell how much of a
// hash matched. Only a differing length ends it early.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of each pair: 'a' against 'b' is 0x61 ^ 0x62 = 0x03, and once a
    // bit is set no later pair can clear it.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}

// A whole number of the earlier data file, clamped to what a double holds exactly:
// a huge or negative value must not overflow when it becomes an integer.
qint64 wholeNumber(const QJsonValue &value)
{
    const double number = value.toDouble();
    // A missing or non-numeric value reads as 0.0 and ends here together with the negative ones.
    if (!(number > 0))
        return 0;
    // The bound is 2^53. It is tested before the cast because converting a double outside the
    // integer's range is undefined: 12.9 becomes 12, 1e300 becomes 2^53.
    return number >= 9007199254740992.0 ? Q_INT64_C(9007199254740992) : qint64(number);
}

// SQL takes a null text for NULL; every text column holds a text.
QString nonNull(const QString &text)
{
    // Lookups need this as much as inserts: a comparison with NULL matches no row, and the NOT
    // NULL columns would reject the insert.
    return text.isNull() ? QStringLiteral("") : text;
}

// Local wall-clock time without a zone, so it can step back when the clock changes. The listings
// therefore order by id and not by this text.
QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// One field of a comma-separated record line: no separators inside.
QString field(QString text)
{
    // Works on a copy of the caller's text. "a,b" becomes "a b", which keeps the number of columns
    // in a line fixed.
    for (QChar &c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace


// Depends on m_dataDir, so it names the real file only after load has set the folder.
QString AccountStore::filePath() const
{
    return m_dataDir + QLatin1Char('/') + QLatin1String(kFileName);
}

QString AccountStore::importedFileName()
{
    return QLatin1String(kImportedFileName);
}

// Qt keeps connections in a registry shared by the whole process. The object's address in the name
// keeps two living stores from replacing each other's connection. Nothing is opened until load.
AccountStore::AccountStore()
    : m_connection(QStringLiteral("standin-") + QString::number(quintptr(this), 16))
{
}

AccountStore::~AccountStore()
{
    close();
}

// May be called before any load and more than once: an unregistered name ends it at once. load
// relies on this to start from a clean slate each time.
void AccountStore::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The handle must go out of scope before removeDatabase below, because Qt requires that no
        // handle or query still uses a connection being removed.
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase AccountStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

// True means only that the statement ran, not that it found or changed a row; callers check next()
// or numRowsAffected() for that. A success leaves an older m_lastError in place.
bool AccountStore::exec(QSqlQuery &query) const
{
    if (query.exec())
        return true;
    m_lastError = query.lastError().text();
    return false;
}

// The change reports through its return value, and false undoes everything it did. It must not
// call transaction itself, since SQLite does not nest BEGIN. When a statement inside fails,
// setting m_lastError is up to the change.
bool AccountStore::transaction(const std::function<bool()> &change)
{
    QSqlDatabase db = database();
    if (!db.transaction()) {
        m_lastError = db.lastError().text();
        return false;
    }
    if (!change()) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        m_lastError = db.lastError().text();
        // A commit that fails, for instance on a busy database, can leave the transaction open;
        // without the rollback the next one could not begin.
        db.rollback();
        return false;
    }
    return true;
}

// The caller passes error in empty: a failed begin or commit fills it only when nothing else has
// been written there. On failure the connection is closed again.
bool AccountStore::load(const QString &dataDir, QString *error)
{
    close();
    m_dataDir = dataDir;
    if (!QDir().mkpath(dataDir)) {
        *error = QStringLiteral("cannot create data folder ") + dataDir;
        return false;
    }
    // The folder holds password hashes, so only the owner may enter or list it.
    QFile::setPermissions(dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Has to be asked before openDatabase, because opening creates the file. The answer decides
    // whether a failed start may delete it.
    const bool fresh = !QFile::exists(filePath());
    const int version = openDatabase(error);
    if (version < 0) {
        // openDatabase registers the connection before it can fail, so it is closed on this path
        // too.
        close();
        return false;
    }
    if (version > kSchemaVersion) {
        close();
        *error = filePath() + QStringLiteral(" was written by a newer version");
        return false;
    }
    // A finished database never looks at the JSON file again, so one left behind by a failed
    // rename is not imported a second time.
    if (version == kSchemaVersion)
        return true;

    // Schema and import in one transaction: a failed or killed first start
    // leaves no half-filled database behind to be taken for a finished one.
    const QString json = dataDir + QLatin1Char('/') + QLatin1String(kJsonFileName);
    // The schema comes first because the import inserts into its tables. Without a JSON file the
    // schema alone is committed.
    const bool made = transaction([&] {
        return createSchema(error) && (!QFile::exists(json) || importDataFile(json, error));
    });
    if (!made) {
        if (error->isEmpty())
            *error = filePath() + QStringLiteral(": ") + m_lastError;
        // Closed before the removal below, so that the files are no longer in use when they are
        // deleted.
        close();
        // Only files that this call brought into being are removed. A database that was there
        // before stays, with the transaction rolled back.
        if (fresh) {
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(filePath() + QLatin1String(suffix));
        }
        return false;
    }
    // The rename follows the commit. A process killed between the two leaves both files, and the
    // stored version then prevents a second import.
    if (QFile::exists(json)) {
        const QString imported = dataDir + QLatin1Char('/') + QLatin1String(kImportedFileName);
        // QFile::rename does not overwrite, so a file of that name from before would block it.
        QFile::remove(imported);
        QFile::rename(json, imported);
    }
    return true;
}

// Leaves the connection registered whatever the outcome; load closes it when the result is
// unusable.
int AccountStore::openDatabase(QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(filePath());
    if (!db.open()) {
        *error = QStringLiteral("cannot open ") + filePath() + QStringLiteral(": ") + db.lastError().text();
        return -1;
    }
    // The log and shared-memory files take the database's permissions.
    QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner);
    QSqlQuery query(db);
    // A commit is on disk before the call returns: no kill or crash loses it.
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA busy_timeout=5000"}) {
        // The busy timeout lets a statement wait up to 5 seconds for a lock held elsewhere before
        // it fails. It and the synchronous setting belong to the connection, not to the file, so
        // they are set at each open.
        if (!query.exec(QLatin1String(pragma))) {
            *error = filePath() + QStringLiteral(": ") + query.lastError().text();
            return -1;
        }
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        *error = filePath() + QStringLiteral(" is not a usable database: ") + query.lastError().text();
        return -1;
    }
    // 0 for a database that was never given a version, which sends load on to create the schema.
    return query.value(0).toInt();
}

// Runs inside load's transaction. SQLite rolls back table creation and user_version like any other
// change, so a later failure in the import undoes this too.
bool AccountStore::createSchema(QString *error)
{
    // The integer keys are assigned by SQLite, each above the largest one present, so ordering by
    // id is ordering by insertion. The indexes on user and id serve the newest-first listings of
    // one user.
    static const char *const statements[] = {
        "CREATE TABLE IF NOT EXISTS users(name TEXT PRIMARY KEY, salt TEXT NOT NULL, hash TEXT NOT NULL,"
        " iterations INTEGER NOT NULL, email TEXT NOT NULL, balance INTEGER NOT NULL, created TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS costlog(id INTEGER PRIMARY KEY, user TEXT NOT NULL, time TEXT NOT NULL,"
        " sign TEXT NOT NULL, amount TEXT NOT NULL, seconds INTEGER NOT NULL)",
        "CREATE INDEX IF NOT EXISTS costlog_user ON costlog(user, id)",
        "CREATE TABLE IF NOT EXISTS usage(id INTEGER PRIMARY KEY, user TEXT NOT NULL, time TEXT NOT NULL,"
        " kind TEXT NOT NULL, text TEXT NOT NULL, textSize INTEGER NOT NULL, media TEXT NOT NULL,"
        " mediaSize INTEGER NOT NULL, seconds INTEGER NOT NULL)",
        "CREATE INDEX IF NOT EXISTS usage_user ON usage(user, id)",
        "CREATE TABLE IF NOT EXISTS codes(code TEXT PRIMARY KEY, seconds INTEGER NOT NULL,"
        " usedBy TEXT NOT NULL, usedAt TEXT NOT NULL)",
    };
    QSqlQuery query(database());
    for (const char *statement : statements) {
        if (!query.exec(QLatin1String(statement))) {
            *error = filePath() + QStringLiteral(": ") + query.lastError().text();
            return false;
        }
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version=") + QString::number(kSchemaVersion))) {
        *error = filePath() + QStringLiteral(": ") + query.lastError().text();
        return false;
    }
    return true;
}

// Runs inside load's transaction, so returning false at any point discards the accounts inserted
// so far. One unusable account stops the whole import.
bool AccountStore::importDataFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = path + QStringLiteral(" is not a valid data file: ") + parseError.errorString();
        return false;
    }
    // Reads m_lastError, so it must be called right after the exec that failed. It returns false
    // so that callers can return its result directly.
    const auto failed = [&] {
        *error = QStringLiteral("cannot import ") + path + QStringLiteral(": ") + m_lastError;
        return false;
    };
    // Each statement is prepared once and reused for all rows; after an exec, addBindValue starts
    // again at the first placeholder.
    QSqlQuery user(database()), cost(database()), usage(database()), code(database());
    user.prepare(QStringLiteral("INSERT INTO users VALUES(?, ?, ?, ?, ?, ?, ?)"));
    cost.prepare(QStringLiteral("INSERT INTO costlog(user, time, sign, amount, seconds) VALUES(?, ?, ?, ?, ?)"));
    usage.prepare(QStringLiteral("INSERT INTO usage(user, time, kind, text, textSize, media, mediaSize, seconds)"
                                 " VALUES(?, ?, ?, ?, ?, ?, ?, ?)"));
    code.prepare(QStringLiteral("INSERT INTO codes VALUES(?, ?, ?, ?)"));
    const QJsonObject users = doc.object().value(QStringLiteral("users")).toObject();
    for (auto it = users.constBegin(); it != users.constEnd(); ++it) {
        const QJsonObject u = it.value().toObject();
        const QJsonObject pw = u.value(QStringLiteral("password")).toObject();
        const QString hash = pw.value(QStringLiteral("hash")).toString();
        const int iterations = pw.value(QStringLiteral("iterations")).toInt();
        // matches rejects an empty hash or a count of 0, so such an account could never log in. A
        // count that is missing or no integer reads as 0 and is caught here as well.
        if (hash.isEmpty() || iterations <= 0 || iterations > kMaxIterations) {
            *error = path + QStringLiteral(": account ") + it.key() + QStringLiteral(" has no password");
            return false;
        }
        // The insert names no columns, so the binding order has to follow CREATE TABLE: name,
        // salt, hash, iterations, email, balance, created.
        user.addBindValue(nonNull(it.key()));
        user.addBindValue(nonNull(pw.value(QStringLiteral("salt")).toString()));
        user.addBindValue(hash);
        user.addBindValue(iterations);
        user.addBindValue(nonNull(u.value(QStringLiteral("email")).toString()));
        user.addBindValue(wholeNumber(u.value(QStringLiteral("balance"))));
        user.addBindValue(nonNull(u.value(QStringLiteral("created")).toString()));
        if (!exec(user))
            return failed();
        // Inserting in array order gives the last entry the highest id, which makes it the newest
        // record in the listings.
        for (const QJsonValue &value : u.value(QStringLiteral("costlog")).toArray()) {
            const QJsonObject r = value.toObject();
            cost.addBindValue(nonNull(it.key()));
            for (const char *key : {"time", "sign", "amount"})
                cost.addBindValue(nonNull(r.value(QLatin1String(key)).toString()));
            cost.addBindValue(wholeNumber(r.value(QStringLiteral("seconds"))));
            if (!exec(cost))
                return failed();
        }
        for (const QJsonValue &value : u.value(QStringLiteral("usage")).toArray()) {
            const QJsonObject r = value.toObject();
            usage.addBindValue(nonNull(it.key()));
            for (const char *key : {"time", "kind", "text"})
                usage.addBindValue(nonNull(r.value(QLatin1String(key)).toString()));
            usage.addBindValue(wholeNumber(r.value(QStringLiteral("textSize"))));
            usage.addBindValue(nonNull(r.value(QStringLiteral("media")).toString()));
            usage.addBindValue(wholeNumber(r.value(QStringLiteral("mediaSize"))));
            usage.addBindValue(wholeNumber(r.value(QStringLiteral("seconds"))));
            if (!exec(usage))
                return failed();
        }
    }
    const QJsonObject codes = doc.object().value(QStringLiteral("codes")).toObject();
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it) {
        const QJsonObject c = it.value().toObject();
        code.addBindValue(nonNull(it.key()));
        code.addBindValue(wholeNumber(c.value(QStringLiteral("seconds"))));
        // A missing usedBy becomes an empty text, the mark of an unused code that redeemCode tests
        // for; a NULL would not compare equal to it.
        code.addBindValue(nonNull(c.value(QStringLiteral("usedBy")).toString()));
        code.addBindValue(nonNull(c.value(QStringLiteral("usedAt")).toString()));
        if (!exec(code))
            return failed();
    }
    return true;
}

// Accepts both letter cases, since derive lowers them before hashing.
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
    // The 16 bytes of MD5 become 32 lower-case hex digits, the form that isDigest accepts.
    return QCryptographicHash::hash(gbk->fromUnicode(password), QCryptographicHash::Md5).toHex();
}

namespace {

// Lowering the digest makes "AB" and "ab" the same password. The salt goes in as its hex text, not
// as the bytes it stands for; changing either would invalidate the stored hashes. The 32 derived
// bytes become 64 hex digits.
QByteArray derive(const QByteArray &digest, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, digest.toLower(), salt, iterations, 32)
        .toHex();
}

} // namespace

// Does not check the digest; callers here test it with isDigest first. The fresh salt makes two
// results for one digest differ, so they are compared through matches and not with each other.
AccountStore::PasswordHash AccountStore::hashDigest(const QByteArray &digest)
{
    PasswordHash result;
    result.salt = randomHex(16);
    result.iterations = kIterations;
    result.hash = derive(digest, result.salt, result.iterations);
    return result;
}

// Derives again with the stored salt and count, so hashes made with another iteration count still
// verify. The empty hash of an unknown user fails before any derivation.
bool AccountStore::matches(const PasswordHash &stored, const QByteArray &digest)
{
    if (stored.hash.isEmpty() || stored.iterations <= 0 || !isDigest(digest))
        return false;
    return sameBytes(derive(digest, stored.salt, stored.iterations), stored.hash);
}

// A failed query gives the same empty result as an unknown name; only m_lastError tells them
// apart.
AccountStore::PasswordHash AccountStore::passwordHash(const QString &name) const
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT salt, hash, iterations FROM users WHERE name = ?"));
    query.addBindValue(nonNull(name));
    PasswordHash result;
    if (exec(query) && query.next()) {
        result.salt = query.value(0).toString().toLatin1();
        result.hash = query.value(1).toString().toLatin1();
        result.iterations = query.value(2).toInt();
    }
    return result;
}

// SQLite compares text byte for byte by default, so "Tom" and "tom" are two accounts. A failed
// query also answers false.
bool AccountStore::hasUser(const QString &name) const
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT 1 FROM users WHERE name = ?"));
    query.addBindValue(nonNull(name));
    return exec(query) && query.next();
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

// The cheap checks come first so that a request bound to fail does not cost the 10000 hashing
// rounds.
bool AccountStore::addUser(const QString &name, const QByteArray &digest, qint64 seconds, const QString &email)
{
    if (!isUsableName(name) || hasUser(name) || !isDigest(digest) || email.size() > MaxEmailLength)
        return false;
    return addHashedUser(name, hashDigest(digest), seconds, email);
}

// Does not look the name up first: the primary key decides at the moment of the insert, which also
// covers a name taken while the hash was being computed.
bool AccountStore::addHashedUser(const QString &name, const PasswordHash &hash, qint64 seconds, const QString &email)
{
    if (!isUsableName(name) || hash.hash.isEmpty() || email.size() > MaxEmailLength)
        return false;
    QSqlQuery query(database());
    // A taken name fails the insert: the key is the name.
    query.prepare(QStringLiteral("INSERT INTO users VALUES(?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(nonNull(name));
    query.addBindValue(nonNull(QString::fromLatin1(hash.salt)));
    query.addBindValue(nonNull(QString::fromLatin1(hash.hash)));
    query.addBindValue(hash.iterations);
    query.addBindValue(nonNull(email));
    // A negative starting amount becomes 0, in keeping with balances that never fall below it.
    query.addBindValue(qMax<qint64>(0, seconds));
    query.addBindValue(now());
    return exec(query);
}

// Derives the key in the calling thread. A caller that wants this elsewhere reads passwordHash
// here and runs matches on the other thread.
bool AccountStore::checkPassword(const QString &name, const QByteArray &digest) const
{
    return hasUser(name) && matches(passwordHash(name), digest);
}

// Does not ask for the old password; a caller that requires it has to check it beforehand. An
// unknown name is turned away before the hashing.
bool AccountStore::setPassword(const QString &name, const QByteArray &digest)
{
    return isDigest(digest) && hasUser(name) && setPasswordHash(name, hashDigest(digest));
}

// Salt, hash and count change in one statement, as a hash is useless with another salt or count.
// Open sessions of the user are left as they are.
bool AccountStore::setPasswordHash(const QString &name, const PasswordHash &hash)
{
    if (hash.hash.isEmpty())
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("UPDATE users SET salt = ?, hash = ?, iterations = ? WHERE name = ?"));
    query.addBindValue(nonNull(QString::fromLatin1(hash.salt)));
    query.addBindValue(nonNull(QString::fromLatin1(hash.hash)));
    query.addBindValue(hash.iterations);
    query.addBindValue(nonNull(name));
    // An UPDATE that finds no row still succeeds, so the row count is what shows that the user
    // exists.
    return exec(query) && query.numRowsAffected() == 1;
}

// 0 stands for an empty balance, an unknown user and a failed query alike.
qint64 AccountStore::balance(const QString &name) const
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT balance FROM users WHERE name = ?"));
    query.addBindValue(nonNull(name));
    return exec(query) && query.next() ? query.value(0).toLongLong() : 0;
}

// Adds (or with a negative amount, takes) seconds; never below 0.
static bool changeBalance(QSqlDatabase db, const QString &name, qint64 seconds, QString *error)
{
    QSqlQuery query(db);
    // The sum is made inside the statement from the stored balance, so no other change can slip
    // between reading and writing. A balance of 50 with -80 gives max(0, -30) = 0.
    query.prepare(QStringLiteral("UPDATE users SET balance = max(0, balance + ?) WHERE name = ?"));
    query.addBindValue(seconds);
    query.addBindValue(nonNull(name));
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    // An unknown name changes no row and gives false, which makes the surrounding transaction roll
    // back; error is not touched then.
    return query.numRowsAffected() == 1;
}

// Does not check that the user exists; its callers change the balance first, in the same
// transaction, and that step fails for an unknown name. The direction is held in sign, the seconds
// are never negative.
bool AccountStore::insertCostRecord(const QString &name, const QString &sign, const QString &amount, qint64 seconds)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT INTO costlog(user, time, sign, amount, seconds) VALUES(?, ?, ?, ?, ?)"));
    query.addBindValue(nonNull(name));
    query.addBindValue(now());
    query.addBindValue(nonNull(sign));
    query.addBindValue(nonNull(amount));
    query.addBindValue(qMax<qint64>(0, seconds));
    return exec(query);
}

bool AccountStore::recharge(const QString &name, qint64 seconds, const QString &amount)
{
    return transaction([&] {
        return changeBalance(database(), name, seconds, &m_lastError)
               && insertCostRecord(name, QStringLiteral("+"), amount, seconds);
    });
}

// The cost record keeps the full length even when the balance cannot cover it: with 50 seconds
// left, a job of 80 leaves 0 and a record of 80. The usage record takes its seconds from r,
// separately from the amount charged.
bool AccountStore::bookJob(const QString &name, qint64 seconds, const UsageRecord &r)
{
    return transaction([&] {
        if (!changeBalance(database(), name, -seconds, &m_lastError)
            || !insertCostRecord(name, QStringLiteral("-"), QStringLiteral("0"), seconds))
            return false;
        QSqlQuery query(database());
        query.prepare(QStringLiteral("INSERT INTO usage(user, time, kind, text, textSize, media, mediaSize, seconds)"
                                     " VALUES(?, ?, ?, ?, ?, ?, ?, ?)"));
        query.addBindValue(nonNull(name));
        query.addBindValue(now());
        query.addBindValue(nonNull(r.kind));
        query.addBindValue(nonNull(r.textName));
        query.addBindValue(qMax<qint64>(0, r.textSize));
        query.addBindValue(nonNull(r.mediaName));
        query.addBindValue(qMax<qint64>(0, r.mediaSize));
        query.addBindValue(qMax<qint64>(0, r.seconds));
        return exec(query);
    });
}

// The name is not checked here. Each call makes its own token, so one user can hold several
// sessions; an entry lasts until closeSession or the end of the store.
QByteArray AccountStore::openSession(const QString &name)
{
    const QByteArray token = randomHex(16);
    m_sessions.insert(token, name);
    return token;
}

// Asks the database on each call, so a token whose name is not in the users table gives an empty
// result, just as an unknown token does.
QString AccountStore::sessionUser(const QByteArray &token) const
{
    const QString name = m_sessions.value(token);
    return !name.isEmpty() && hasUser(name) ? name : QString();
}

// True only for a token that was open, so closing twice gives false the second time.
bool AccountStore::closeSession(const QByteArray &token)
{
    return m_sessions.remove(token) > 0;
}

namespace {

// The records of positions start to end, newest first, as SQL would give
// them: LIMIT and OFFSET from the window, clamped.
void bindWindow(QSqlQuery &query, qint64 start, qint64 end)
{
    // From -5 to 10 becomes LIMIT 10 OFFSET 0; from 20 to 5 becomes LIMIT 0. Without the second
    // clamp the limit could go negative, which SQLite takes as no limit at all.
    start = qMax<qint64>(0, start);
    end = qMax(start, end);
    // Bound by position, limit before offset, so the caller must have bound the user already.
    query.addBindValue(end - start);
    query.addBindValue(start);
}

// Turns the query's order round so that the oldest line comes first. Each line ends in a newline,
// the last one included; an empty list gives empty text.
QByteArray localLines(QStringList newestFirst)
{
    std::reverse(newestFirst.begin(), newestFirst.end());
    QString text;
    for (const QString &line : qAsConst(newestFirst))
        text += line + QLatin1Char('\n');
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

} // namespace

QByteArray AccountStore::costLogText(const QString &name, qint64 start, qint64 end) const
{
    QSqlQuery query(database());
    // Descending order makes the window count from the newest. Of five records, positions 0 to 2
    // select the fifth and the fourth, which localLines then puts out as fourth, fifth.
    query.prepare(QStringLiteral("SELECT time, sign, amount, seconds FROM costlog WHERE user = ?"
                                 " ORDER BY id DESC LIMIT ? OFFSET ?"));
    query.addBindValue(nonNull(name));
    bindWindow(query, start, end);
    QStringList lines;
    // A failed query yields empty text, the same as a user without records.
    if (exec(query)) {
        while (query.next())
            lines << QStringList{field(query.value(0).toString()), field(query.value(1).toString()),
                                 field(query.value(2).toString()), QString::number(query.value(3).toLongLong())}
                         .join(QLatin1Char(','));
    }
    return localLines(lines);
}

QByteArray AccountStore::usageText(const QString &name, qint64 start, qint64 end) const
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT time, user, kind, text, textSize, media, mediaSize, seconds FROM usage"
                                 " WHERE user = ? ORDER BY id DESC LIMIT ? OFFSET ?"));
    query.addBindValue(nonNull(name));
    bindWindow(query, start, end);
    QStringList lines;
    if (exec(query)) {
        while (query.next()) {
            QStringList fields;
            // The positions follow the SELECT list: 4, 6 and 7 are the two sizes and the seconds.
            // The others are text and go through field.
            for (int column = 0; column < 8; ++column) {
                const QVariant value = query.value(column);
                const bool number = column == 4 || column == 6 || column == 7;
                fields << (number ? QString::number(value.toLongLong()) : field(value.toString()));
            }
            lines << fields.join(QLatin1Char(','));
        }
    }
    return localLines(lines);
}

// hasCode turns away a known code without an SQL error, and the primary key still guards the
// insert. The empty usedBy marks the code as unused.
bool AccountStore::addCode(const QString &code, qint64 seconds)
{
    if (!isUsableCode(code) || seconds <= 0 || hasCode(code))
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT INTO codes VALUES(?, ?, '', '')"));
    query.addBindValue(nonNull(code));
    query.addBindValue(seconds);
    return exec(query);
}

bool AccountStore::hasCode(const QString &code) const
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT 1 FROM codes WHERE code = ?"));
    query.addBindValue(nonNull(code));
    return exec(query) && query.next();
}

// First reads the code to choose the right answer, then claims it in a transaction. The seconds
// are handed out only with Done.
AccountStore::Redeem AccountStore::redeemCode(const QString &name, const QString &code, qint64 *seconds)
{
    if (!hasUser(name))
        return Redeem::UnknownUser;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT seconds, usedBy FROM codes WHERE code = ?"));
    query.addBindValue(nonNull(code));
    if (code.isEmpty() || !exec(query) || !query.next())
        return Redeem::UnknownCode;
    if (!query.value(1).toString().isEmpty())
        return Redeem::AlreadyUsed;
    const qint64 gained = query.value(0).toLongLong();
    // Ends the read before the transaction starts, so that the open statement does not hold on to
    // its view of the database.
    query.finish();
    const bool stored = transaction([&] {
        QSqlQuery use(database());
        // Only an unused code is taken, even if another took it meanwhile.
        use.prepare(QStringLiteral("UPDATE codes SET usedBy = ?, usedAt = ? WHERE code = ? AND usedBy = ''"));
        use.addBindValue(nonNull(name));
        use.addBindValue(now());
        use.addBindValue(nonNull(code));
        // The claim comes first, so nothing is credited for a code that was taken in the meantime;
        // that case ends as NotStored. If a later step fails, the rollback also makes the code
        // unused again.
        return exec(use) && use.numRowsAffected() == 1 && changeBalance(database(), name, gained, &m_lastError)
               && insertCostRecord(name, QStringLiteral("*"), QStringLiteral("0"), gained);
    });
    if (!stored)
        return Redeem::NotStored;
    *seconds = gained;
    return Redeem::Done;
}
