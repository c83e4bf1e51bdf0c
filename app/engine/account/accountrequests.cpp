/*
 * Wraps the service library's account calls in functions that take and return Qt types. Apart from
 * paymentAddress, a call to the library follows one path: convert the texts, clear errnum, open a
 * session, send the command, read the error and end the session. The query functions return 0 or
 * -1 with their results in reference parameters, and the Outcome functions pack the same results
 * into one value. The code tests at the end sort what lastStatusCode returns into refusals and
 * network failures.
 */
#include "accountrequests.h"

#include "localcodec.h"
#include "quvexasvc.h"
#include "servicecontext.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>

namespace {

// Library status codes: the service refused the session; a reply body that
// could not be understood.
const int kSessionErrorCode = 31;
// Used by queryBalance when the reply arrived but holds no number.
const int kUnreadableBodyCode = 68;

// Signature shared by the two list requests of the library.
using ListRequest = int (*)(ServiceContext *, const char *, int, int, char **);

// Runs one body-returning request; body gets a GBK-decoded copy.
int bodyRequest(const QString &session, QString &body, QString &error,
                int (*call)(ServiceContext *, const char *, char **, void *), void *data)
{
    const QByteArray sessionBytes = toServiceText(session);
    // Cleared first, so that a code left by an earlier request is not reported for this one.
    errnum = 0;
    ServiceContext *context = openServiceSession();
    char *reply = nullptr;
    if (!context || call(context, sessionBytes.constData(), &reply, data) < 0) {
        // The text is made before the session is ended, so ending it cannot change which error is
        // described.
        error = serviceErrorText(errnum);
        if (context)
            subtitle_end(context);
        return -1;
    }
    // A success without a reply gives an empty body, not an error.
    body = fromServiceText(QByteArray(reply ? reply : ""));
    subtitle_end(context);
    return 0;
}

// Carries a list request and its bounds through bodyRequest's untyped data pointer. It can live on
// the caller's stack because bodyRequest is done with it on return.
struct Range
{
    ListRequest request;
    int start;
    int end;
};

int callRange(ServiceContext *context, const char *session, char **reply, void *data)
{
    const Range *range = static_cast<const Range *>(data);
    return range->request(context, session, range->start, range->end, reply);
}

// text holds the body on success and the error otherwise, so result has to be looked at before
// text is used.
AccountOutcome listOutcome(ListRequest request, const QString &session, int start, int end)
{
    AccountOutcome outcome;
    QString body, error;
    Range range{request, start, end};
    outcome.result = bodyRequest(session, body, error, callRange, &range);
    outcome.code = lastStatusCode();
    outcome.text = outcome.result < 0 ? error : body;
    return outcome;
}

int callBalance(ServiceContext *context, const char *session, char **reply, void *)
{
    return subtitle_balance(context, session, reply);
}

} // namespace

// message has two uses: the session token when 0 is returned, and the text to show when -1 is. A
// login the service accepts without sending a token counts as failed, since later requests need
// one.
int userLogin(const QString &user, const QString &password, QString &message)
{
    const QByteArray userBytes = toServiceText(user);
    const QByteArray passwordBytes = toServiceText(password);
    errnum = 0;
    ServiceContext *context = openServiceSession();
    char *session = nullptr;
    const bool ok = context
        && subtitle_login(context, userBytes.constData(), passwordBytes.constData(), &session) == 0;
    const QString token = session ? fromServiceText(QByteArray(session)) : QString();
    // The token was copied above. On a failed login the pointer may still be null, which free
    // accepts.
    std::free(session);
    if (!ok)
        message = QStringLiteral("登录失败：") + serviceErrorText(errnum);
    else if (token.isEmpty())
        message = QStringLiteral("登录失败：服务的答复中没有登录会话，请稍后再试！");
    else
        message = token;
    if (context)
        subtitle_end(context);
    return ok && !token.isEmpty() ? 0 : -1;
}

int userRegister(const QString &user, const QString &password, const QString &email,
                 QString &message)
{
    message.clear();
    const QByteArray userBytes = toServiceText(user);
    const QByteArray passwordBytes = toServiceText(password);
    const QByteArray emailBytes = toServiceText(email);
    errnum = 0;
    ServiceContext *context = openServiceSession();
    const bool ok = context
        && subtitle_regist(context, userBytes.constData(), passwordBytes.constData(),
                           emailBytes.constData()) == 0;
    // The three values are filled in by one arg call, so a "%1" inside the e-mail address is not
    // taken for a place marker.
    if (!ok)
        message = QStringLiteral("注册失败：") + serviceErrorText(errnum);
    else
        message = QStringLiteral("%1%2%3").arg(QStringLiteral("注册成功！请前往邮箱"), email, QStringLiteral("激活"));
    if (context)
        subtitle_end(context);
    return ok ? 0 : -1;
}

// Gives no error text: a session that could not be opened and a refused logout both return -1.
int userLogout(const QString &session)
{
    const QByteArray sessionBytes = toServiceText(session);
    errnum = 0;
    ServiceContext *context = openServiceSession();
    const int result = context ? subtitle_logout(context, sessionBytes.constData()) : -1;
    if (context)
        subtitle_end(context);
    return result < 0 ? -1 : 0;
}

int queryBalance(const QString &session, int &seconds, QString &error)
{
    QString body;
    if (bodyRequest(session, body, error, callBalance, nullptr) < 0)
        return -1;
    bool ok = false;
    // The body has to be a whole decimal number apart from surrounding blanks: "3600" and a line
    // break give 3600, while "12a" or an empty body fails. seconds keeps its old value on failure.
    const int value = body.trimmed().toInt(&ok, 10);
    if (!ok) {
        error = serviceErrorText(kUnreadableBodyCode);
        return -1;
    }
    seconds = value;
    return 0;
}

int queryCostLog(const QString &session, int start, int end, QString &body, QString &error)
{
    Range range{subtitle_costlog, start, end};
    return bodyRequest(session, body, error, callRange, &range);
}

int queryUsageHistory(const QString &session, int start, int end, QString &body, QString &error)
{
    Range range{subtitle_query, start, end};
    return bodyRequest(session, body, error, callRange, &range);
}

// error is written only on failure and otherwise keeps what the caller had in it.
int changePassword(const QString &user, const QString &current, const QString &newPassword,
                   QString &error)
{
    const QByteArray userBytes = toServiceText(user);
    const QByteArray currentBytes = toServiceText(current);
    const QByteArray newBytes = toServiceText(newPassword);
    errnum = 0;
    ServiceContext *context = openServiceSession();
    const int result = subtitle_update(context, userBytes.constData(), currentBytes.constData(),
                                       newBytes.constData());
    if (result < 0)
        error = serviceErrorText(errnum);
    if (context)
        subtitle_end(context);
    return result < 0 ? -1 : 0;
}

// text is the session token or the failure message, as userLogin leaves it; code is not filled in
// here, unlike in balanceOutcome and listOutcome.
AccountOutcome loginOutcome(const QString &user, const QString &password)
{
    AccountOutcome outcome;
    outcome.result = userLogin(user, password, outcome.text);
    return outcome;
}

AccountOutcome registrationOutcome(const QString &user, const QString &password, const QString &email)
{
    AccountOutcome outcome;
    outcome.result = userRegister(user, password, email, outcome.text);
    return outcome;
}

AccountOutcome passwordChangeOutcome(const QString &user, const QString &current, const QString &newPassword)
{
    AccountOutcome outcome;
    outcome.result = changePassword(user, current, newPassword, outcome.text);
    return outcome;
}

AccountOutcome balanceOutcome(const QString &session)
{
    AccountOutcome outcome;
    outcome.result = queryBalance(session, outcome.seconds, outcome.text);
    outcome.code = lastStatusCode();
    return outcome;
}

AccountOutcome costLogOutcome(const QString &session, int start, int end)
{
    return listOutcome(subtitle_costlog, session, start, end);
}

AccountOutcome usageHistoryOutcome(const QString &session, int start, int end)
{
    return listOutcome(subtitle_query, session, start, end);
}

// Needs no session context, unlike the other requests, and returns an empty QUrl when the library
// fails.
QUrl paymentAddress(const QString &session, const QString &user)
{
    const QByteArray sessionBytes = toServiceText(session);
    const QByteArray userBytes = toServiceText(user);
    char buffer[4096] = {};
    if (subtitle_alipay(sessionBytes.constData(), userBytes.constData(), buffer) < 0)
        return QUrl();
    // Ends the text inside the buffer even if the library filled it to the last byte, since
    // fromUtf8 reads up to the first zero.
    buffer[sizeof buffer - 1] = '\0';
    return QUrl(QString::fromUtf8(buffer), QUrl::TolerantMode);
}

// Ended is returned only when the service itself refuses the session. A missing connection or
// another error gives Unknown, so a caller need not treat network trouble as a lost login.
SessionState checkSession(const QString &session)
{
    const QByteArray sessionBytes = toServiceText(session);
    errnum = 0;
    ServiceContext *context = openServiceSession();
    if (!context)
        return SessionState::Unknown;
    const int result = subtitle_session(context, sessionBytes.constData());
    // Copied before subtitle_end, which could change errnum.
    const int code = errnum;
    subtitle_end(context);
    if (result == 0)
        return SessionState::Valid;
    return code == kSessionErrorCode ? SessionState::Ended : SessionState::Unknown;
}

QUrl redeemAddress(const QString &host, int port, const QString &user, const QString &code)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/codeWebService/interfaceDoCharge.vantor"));
    // User and code are encoded one by one, so the bare comma between them stays the only
    // separator: user "a,b" with code "c" gives "id=a%2Cb,c". StrictMode then takes the query as
    // already encoded.
    const QByteArray query = "id=" + QUrl::toPercentEncoding(user) + ',' + QUrl::toPercentEncoding(code);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

int lastStatusCode()
{
    return errnum;
}

// Both bounds of a range belong to it: 25 and 27 are refusals, 26 is not. 13 is true here and in
// isNetworkFailure, so a caller using both decides by the order in which it asks.
bool isServiceStatus(int code)
{
    // Refusals of the account commands (the reply check's table), and the
    // audio job's: its acknowledgement refused (13, which a send failure
    // shares), a service out of work (69 to 73) or no balance left (74).
    static const int ranges[][2] = {{13, 13}, {21, 25}, {27, 29}, {31, 33}, {35, 37}, {39, 41},
                                    {43, 45}, {47, 49}, {51, 53}, {55, 57}, {69, 74}};
    for (const auto &range : ranges) {
        if (code >= range[0] && code <= range[1])
            return true;
    }
    return false;
}

bool isNetworkFailure(int code)
{
    // No socket or connection (5), a failed or timed-out send (8, 13, 65),
    // a reply that never came (11, 66).
    static const int codes[] = {5, 8, 11, 13, 65, 66};
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

namespace {

// Atomic, so that threads can change and read the count without a lock.
std::atomic<int> s_pendingRequests{0};

} // namespace

int accountRequestsPending()
{
    return s_pendingRequests.load();
}

// Takes a signed change: a rise when a request begins needs an equal fall when it ends, on failure
// too, or accountRequestsPending never returns to 0.
void noteAccountRequest(int change)
{
    s_pendingRequests += change;
}
