#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class AccountStore;
class QTcpSocket;

// A minimal HTTP/1.0 server (GET only, small requests) for the code
// redemption endpoint and the update file.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    HttpServer(AccountStore &store, QObject *parent = nullptr);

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
    };

    void onReadyRead(QTcpSocket *socket);
    Reply answer(const QByteArray &method, const QByteArray &target, QString *logText);
    Reply redeem(const QByteArray &query, QString *logText);
    void send(QTcpSocket *socket, const Reply &reply);

    AccountStore &m_store;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_requests;
    QString m_updateVersion;
    QString m_updateUrl;
};
