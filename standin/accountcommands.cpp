#include "accountcommands.h"

#include "accountstore.h"
#include "packetheader.h"
#include "requestbody.h"
#include "requestlog.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const qint64 kMaxRechargeSeconds = 100LL * 365 * 24 * 3600;

QString userOf(const QByteArray &bytes)
{
    // The client sends the Latin-1 bytes of what the user typed.
    return QString::fromLatin1(bytes);
}

} // namespace

QString AccountCommands::commandName(uint32_t command)
{
    static const char *const names[] = {"?", "register", "login", "recharge", "password", "session",
                                        "audio", "query", "logout", "costlog", "balance"};
    return QLatin1String(command <= 10 ? names[command] : names[0]);
}

int AccountCommands::saved(int status)
{
    QString error;
    if (status == Ok && !m_store.save(&error)) {
        logRequest(QStringLiteral("error: cannot save %1: %2").arg(m_store.filePath(), error));
        return InternalError;
    }
    return status;
}

QByteArray AccountCommands::handle(uint32_t command, const QByteArray &body, QString *logText)
{
    RequestBody req;
    QString user;
    QByteArray replyBody;
    int status = InternalError;
    if (req.parse(body)) {
        const QByteArray session = req.text("session");
        switch (command) {
        case 1:
            status = registerUser(req, &user);
            break;
        case 2:
            status = login(req, &user, &replyBody);
            break;
        case 3:
            status = recharge(req, &user);
            break;
        case 4:
            status = changePassword(req, &user);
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
    *logText = QStringLiteral("%1 user=%2 status=%3")
                   .arg(commandName(command),
                        user.isEmpty() ? QStringLiteral("-") : user.left(AccountStore::MaxNameLength + 1))
                   .arg(status);
    return PacketHeader::reply(command, status, replyBody);
}

int AccountCommands::registerUser(const RequestBody &req, QString *user)
{
    *user = userOf(req.text("username"));
    return registerAccount(*user, req.text("password"), QString::fromLatin1(req.text("E-mail")));
}

int AccountCommands::registerAccount(const QString &user, const QByteArray &digest, const QString &email)
{
    if (!AccountStore::isUsableName(user) || !AccountStore::isDigest(digest)
        || email.size() > AccountStore::MaxEmailLength)
        return InternalError;
    if (m_store.hasUser(user))
        return Refused;
    m_store.addUser(user, digest, m_signupSeconds, email);
    return saved(Ok);
}

int AccountCommands::login(const RequestBody &req, QString *user, QByteArray *body)
{
    *user = userOf(req.text("username"));
    if (!AccountStore::isUsableName(*user) || !m_store.hasUser(*user))
        return UnknownUser;
    if (!m_store.checkPassword(*user, req.text("password")))
        return Refused;
    const QByteArray token = m_store.openSession(*user);
    *body = QJsonDocument(QJsonObject{{QStringLiteral("session"), QString::fromLatin1(token)}})
                .toJson(QJsonDocument::Compact);
    return Ok;
}

int AccountCommands::recharge(const RequestBody &req, QString *user)
{
    *user = m_store.sessionUser(req.text("session"));
    const qint64 seconds = req.number("duration");
    if (user->isEmpty() || seconds <= 0 || seconds > kMaxRechargeSeconds)
        return Refused;
    m_store.changeBalance(*user, seconds);
    m_store.addCostRecord(*user, QStringLiteral("+"), QString::fromLatin1(req.text("money")), seconds);
    return saved(Ok);
}

int AccountCommands::changePassword(const RequestBody &req, QString *user)
{
    *user = userOf(req.text("username"));
    const QByteArray newDigest = req.text("new_password");
    if (!m_store.checkPassword(*user, req.text("password")) || !AccountStore::isDigest(newDigest))
        return Refused;
    m_store.setPassword(*user, newDigest);
    return saved(Ok);
}
