#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

// Every account request of the program, one service context each. They
// block until the service answers or the library gives up (up to minutes),
// so windows run them through runAccountRequest, never on the GUI thread.
// On failure they return -1 with error = the library's text for the status
// code; reply bodies are copied out before the context ends.

// 0 with message = the session token; -1 with message = "登录失败：" + reason.
// A reply without a session is a failure: nobody is logged in with it.
int userLogin(const QString &user, const QString &password, QString &message);
// 0 with the activation hint; -1 with message = "注册失败：" + reason.
int userRegister(const QString &user, const QString &password, const QString &email,
                 QString &message);
// Ends the session at the service; 0 when it said so.
int userLogout(const QString &session);

// Remaining service time of the session, in whole seconds. A body that is
// not an integer fails with the library's text for an unreadable body.
int queryBalance(const QString &session, int &seconds, QString &error);
// The cost-log body of records start to end, decoded from GBK.
int queryCostLog(const QString &session, int start, int end, QString &body, QString &error);
// The usage-history body of records start to end, decoded from GBK.
int queryUsageHistory(const QString &session, int start, int end, QString &body, QString &error);
// Changes the password of user; both passwords as typed.
int changePassword(const QString &user, const QString &current, const QString &newPassword,
                   QString &error);

// Address of the payment page for this session and user; empty when the
// library cannot make one. Never print it: it carries the session.
QUrl paymentAddress(const QString &session, const QString &user);

enum class SessionState { Valid, Ended, Unknown };
// Asks the service whether a session still holds. Ended only when the service
// says so (its "会话错误"); Unknown when it could not be asked or gave
// another answer.
SessionState checkSession(const QString &session);

// http://host:port/codeWebService/interfaceDoCharge.vantor?id=USER,CODE with
// user and code percent-encoded each, so neither can add query parts.
QUrl redeemAddress(const QString &host, int port, const QString &user, const QString &code);

// The library's status code of the calling thread's last request.
int lastStatusCode();

// Whether a status code of the library stands for a status the service sent
// in its reply (a refusal), not a failure of the network or of this side.
// Only after such a failure can the session have ended.
bool isServiceStatus(int code);

// Whether a status code stands for the network failing on the way: no
// connection, a send or a read that failed or timed out. The next request
// may well work again.
bool isNetworkFailure(int code);

// What a request run off the GUI thread hands back.
struct AccountOutcome
{
    int result = -1;  // the request's result: 0 or -1
    int code = 0;     // the library's status code of the request
    QString text;     // its message, error text or reply body
    int seconds = 0;  // a balance
};

// The requests as outcomes, text = the message (login, registration) or the
// error (password change).
AccountOutcome loginOutcome(const QString &user, const QString &password);
AccountOutcome registrationOutcome(const QString &user, const QString &password, const QString &email);
AccountOutcome passwordChangeOutcome(const QString &user, const QString &current, const QString &newPassword);
// The queries as outcomes with their status code: seconds (the balance) or
// text (the body) on success, text = the error on failure.
AccountOutcome balanceOutcome(const QString &session);
AccountOutcome costLogOutcome(const QString &session, int start, int end);
AccountOutcome usageHistoryOutcome(const QString &session, int start, int end);

// Requests running through runAccountRequest whose outcome has not been
// handed over yet.
int accountRequestsPending();
void noteAccountRequest(int change);

// Runs request on a thread of its own and hands its outcome to done on
// receiver's thread by a queued signal, as the job threads do; the outcome
// is dropped when receiver is destroyed first. The thread is never waited
// for: a stalled service holds it until the library's own limits.
template <typename Outcome>
void runAccountRequest(QObject *receiver, std::function<Outcome()> request,
                       std::function<void(const Outcome &)> done)
{
    auto outcome = std::make_shared<Outcome>();
    QThread *thread = QThread::create([request, outcome] { *outcome = request(); });
    noteAccountRequest(1);
    QObject::connect(thread, &QThread::finished, receiver, [done, outcome] { done(*outcome); });
    // Queued after done, on the GUI thread, so the count drops once done ran.
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        noteAccountRequest(-1);
        thread->deleteLater();
    });
    thread->start();
}
