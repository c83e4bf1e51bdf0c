#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include "connectionlimits.h"

class AccountCommands;
class AccountStore;
class QTcpSocket;
struct HttpRequest;

// A minimal HTTP/1.0 server (small requests) for the code redemption
// endpoint, the update file, the registration page (GET and POST) and the
// payment note.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    HttpServer(AccountStore &store, AccountCommands &commands, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    void setUpdate(const QString &version, const QString &url);

    static QString durationText(qint64 seconds);

private slots:
    void onNewConnection();

private:
    struct Reply
    {
        int code = 200;
        QByteArray body;
        QByteArray allow = "GET";
        bool html = false;
        bool pending = false;  // answered later, when work in the pool is done
    };

    void serve(QTcpSocket *socket);
    void onReadyRead(QTcpSocket *socket);
    Reply answer(QTcpSocket *socket, const HttpRequest &request, QString *logText);
    Reply redeem(const QByteArray &query, QString *logText);
    Reply registration(QTcpSocket *socket, const HttpRequest &request, QString *logText);
    static Reply registrationReply(int status, const QString &name, const QString &title);
    void finish(QTcpSocket *socket, const Reply &reply, const QString &logText);
    void send(QTcpSocket *socket, const Reply &reply);

    AccountStore &m_store;
    AccountCommands &m_commands;
    QTcpServer m_server;
    ConnectionLimits m_limits{m_server};
    QHash<QTcpSocket *, QByteArray> m_requests;
    QString m_updateVersion;
    QString m_updateUrl;
};
