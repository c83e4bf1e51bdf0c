/*
 * Answers account commands: parses the request body, asks or changes the account store, and
 * returns a framed reply plus one log line. Commands 1, 2 and 4 go through begin(), run() and
 * finish() in that order: begin() reads the store into a PasswordWork, run() hashes using that
 * object alone, and finish() checks the store again before changing it. A status of 0 or more in
 * the PasswordWork is a settled verdict that the later steps only pass on. handle() answers the
 * other commands directly.
 */
#include "accountcommands.h"

#include "accountstore.h"
#include "packetheader.h"
#include "requestbody.h"
#include "requestlog.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// 100 years of 365 days is 3153600000 seconds, more than a signed 32-bit number holds, so the LL
// is needed to multiply in 64 bits.
const qint64 kMaxRechargeSeconds = 100LL * 365 * 24 * 3600;

QString userOf(const QByteArray &bytes)
{
    // The client sends the Latin-1 bytes of what the user typed. A NUL is
    // kept (the name is then refused), never taken as the end of the name.
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

} // namespace

QString AccountCommands::commandName(uint32_t command)
{
    // The index is the command number. Numbers above 10 come out as "?", so an unknown command can
    // still be logged.
    static const char *const names[] = {"?", "register", "login", "recharge", "password", "session",
                                        "audio", "query", "logout", "costlog", "balance"};
    return QLatin1String(command <= 10 ? names[command] : names[0]);
}

int AccountCommands::stored(bool done)
{
    if (done)
        return Ok;
    logRequest(QStringLiteral("error: cannot store in ") + m_store.filePath() + QStringLiteral(": ")
               + m_store.lastError());
    return InternalError;
}

QString AccountCommands::logLine(uint32_t command, const QString &user, int status)
{
    // Joined, not formatted: a "%1" in the name must stay as it is.
    return commandName(command) + QStringLiteral(" user=")
        + (user.isEmpty() ? QStringLiteral("-") : user.left(AccountStore::MaxNameLength + 1))
        + QStringLiteral(" status=") + QString::number(status);
}

QByteArray AccountCommands::handle(uint32_t command, const QByteArray &body, QString *logText)
{
    if (hashesPassword(command)) {
        PasswordWork work = begin(command, body);
        work.run();
        return finish(work, logText);
    }
    RequestBody req;
    QString user;
    QByteArray replyBody;
    // Stands for a body that cannot be parsed and for a command the switch does not know.
    int status = InternalError;
    if (req.parse(body)) {
        const QByteArray session = req.text("session");
        switch (command) {
        case 3:
            status = recharge(req, &user);
            break;
        case 5:
            user = m_store.sessionUser(session);
            status = user.isEmpty() ? Refused : Ok;
            break;
        case 7:
        case 9:
            user = m_store.sessionUser(session);
            status = user.isEmpty() ? Refused : Ok;
            if (status == Ok) {
                const qint64 start = req.number("start"), end = req.number("end");
                replyBody = command == 7 ? m_store.usageText(user, start, end)
                                         : m_store.costLogText(user, start, end);
            }
            break;
        case 8:
            // Looked up before the session is closed, so that the log line can still name the
            // user.
            user = m_store.sessionUser(session);
            status = m_store.closeSession(session) ? Ok : Refused;
            break;
        case 10:
            user = m_store.sessionUser(session);
            status = user.isEmpty() ? Refused : Ok;
            if (status == Ok)
                replyBody = QByteArray::number(m_store.balance(user));
            break;
        default:
            break;
        }
    }
    *logText = logLine(command, user, status);
    return PacketHeader::reply(command, status, replyBody);
}

AccountCommands::PasswordWork AccountCommands::begin(uint32_t command, const QByteArray &body) const
{
    PasswordWork work;
    work.command = command;
    RequestBody req;
    if (!req.parse(body)) {
        work.status = InternalError;
        return work;
    }
    work.user = userOf(req.text("username"));
    work.digest = req.text("password");
    switch (command) {
    case 1:
        return beginRegistration(work.user, work.digest, QString::fromLatin1(req.text("E-mail")));
    case 2:
        // An unknown name gets a status of its own and is tested before the digest; a password
        // change answers Refused for either.
        if (!AccountStore::isUsableName(work.user) || !m_store.hasUser(work.user))
            work.status = UnknownUser;
        else if (!AccountStore::isDigest(work.digest))
            work.status = Refused;
        break;
    case 4:
        work.newDigest = req.text("new_password");
        if (!m_store.hasUser(work.user) || !AccountStore::isDigest(work.digest)
            || !AccountStore::isDigest(work.newDigest))
            work.status = Refused;
        break;
    default:
        work.status = InternalError;
        break;
    }
    // finishStatus() compares this hash's salt with the store's to notice a change made in
    // between.
    if (work.status < 0 && command != 1)
        work.stored = m_store.passwordHash(work.user);
    return work;
}

void AccountCommands::PasswordWork::run()
{
    if (status >= 0)
        return;
    if (command == 1) {
        fresh = AccountStore::hashDigest(digest);
        return;
    }
    // Without a match fresh is not computed, and finishStatus() refuses before it would store it.
    matched = AccountStore::matches(stored, digest);
    if (command == 4 && matched)
        fresh = AccountStore::hashDigest(newDigest);
}

QByteArray AccountCommands::finish(const PasswordWork &work, QString *logText)
{
    QByteArray replyBody;
    const int status = finishStatus(work, &replyBody);
    *logText = logLine(work.command, work.user, status);
    return PacketHeader::reply(work.command, status, replyBody);
}

// The store may have changed while the hash was made: a name taken in the
// meantime, or a password changed (its salt differs then).
int AccountCommands::finishStatus(const PasswordWork &work, QByteArray *body)
{
    if (work.status >= 0)
        return work.status;
    if (work.command == 1) {
        // Two registrations of one name can both pass begin(); the second to finish is refused
        // here and does not overwrite the first.
        if (m_store.hasUser(work.user))
            return Refused;
        return stored(m_store.addHashedUser(work.user, work.fresh, m_signupSeconds, work.email));
    }
    // If two changes start from the same old password, the first stores a new salt and the second,
    // though matched, is refused.
    if (!work.matched || m_store.passwordHash(work.user).salt != work.stored.salt)
        return Refused;
    if (work.command == 4)
        return stored(m_store.setPasswordHash(work.user, work.fresh));
    // What is left is login: the token goes back under the key "session", the one subtitle_login()
    // looks for.
    const QByteArray token = m_store.openSession(work.user);
    *body = QJsonDocument(QJsonObject{{QStringLiteral("session"), QString::fromLatin1(token)}})
                .toJson(QJsonDocument::Compact);
    return Ok;
}

// Malformed input is judged before the name is looked up: it gives InternalError, while a name
// already taken gives Refused.
AccountCommands::PasswordWork AccountCommands::beginRegistration(const QString &user, const QByteArray &digest,
                                                                 const QString &email) const
{
    PasswordWork work;
    work.command = 1;
    work.user = user;
    work.digest = digest;
    work.email = email;
    if (!AccountStore::isUsableName(user) || !AccountStore::isDigest(digest) || email.size() > AccountStore::MaxEmailLength)
        work.status = InternalError;
    else if (m_store.hasUser(user))
        work.status = Refused;
    return work;
}

// *user is filled in before any refusal, so the log line can name who asked. An amount of "100"
// arrives as duration 14400 and is within the limit; zero and negative durations are refused.
int AccountCommands::recharge(const RequestBody &req, QString *user)
{
    *user = m_store.sessionUser(req.text("session"));
    const qint64 seconds = req.number("duration");
    if (user->isEmpty() || seconds <= 0 || seconds > kMaxRechargeSeconds)
        return Refused;
    return stored(m_store.recharge(*user, seconds, QString::fromLatin1(req.text("money"))));
}
