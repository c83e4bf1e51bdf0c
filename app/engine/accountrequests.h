#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Account requests of the GUI thread, one service context each. On failure
// they return -1 with error = the library's text for the status code; reply
// bodies are copied out before the context ends.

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
