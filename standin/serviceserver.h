#pragma once

#include "accountcommands.h"
#include "connectionlimits.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class AccountStore;
class ServiceConnection;

// The recognition and account service: one request per connection, as many
// connections at once as the limits let in.
class ServiceServer : public QObject
{
    Q_OBJECT

public:
    ServiceServer(AccountStore &store, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    void setJobDelay(int ms) { m_jobDelay = ms; }
    int jobDelay() const { return m_jobDelay; }
    void setSignupSeconds(qint64 seconds) { m_commands.setSignupSeconds(seconds); }

    AccountStore &store() { return m_store; }
    ConnectionLimits &limits() { return m_limits; }
    AccountCommands &commands() { return m_commands; }

    // One upload per user and audio file at a time: a newer connection
    // takes the partial upload over from an older one.
    void claimUpload(const QString &key, ServiceConnection *connection);
    void releaseUpload(const QString &key, ServiceConnection *connection);

private slots:
    void onNewConnection();

private:
    AccountStore &m_store;
    AccountCommands m_commands;
    QTcpServer m_server;
    ConnectionLimits m_limits{m_server};
    QHash<QString, QPointer<ServiceConnection>> m_uploads;
    int m_jobDelay = 200;
};
