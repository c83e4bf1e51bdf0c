/*
 * Takes connections from the listening socket, offers them to the connection limits and gives an
 * admitted socket its own ServiceConnection, while a table keyed by upload records which
 * connection holds it.
 */
#include "serviceserver.h"

#include "accountstore.h"
#include "requestlog.h"
#include "serviceconnection.h"

#include <QTcpSocket>

ServiceServer::ServiceServer(AccountStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_commands(store)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ServiceServer::onNewConnection);
    connect(&m_limits, &ConnectionLimits::admitted, this,
            [this](QTcpSocket *socket) { new ServiceConnection(socket, this); });
}

bool ServiceServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_server.listen(address, port))
        return false;
    ConnectionLimits::widenBacklog(m_server);
    return true;
}

void ServiceServer::claimUpload(const QString &key, ServiceConnection *connection)
{
    QPointer<ServiceConnection> old = m_uploads.value(key);
    if (old && old != connection)
        old->abandonUpload();
    m_uploads.insert(key, connection);
}

void ServiceServer::releaseUpload(const QString &key, ServiceConnection *connection)
{
    auto it = m_uploads.find(key);
    // After a takeover the key names the newer connection, so a late release by the older one must
    // leave the entry alone. An entry whose connection is already destroyed reads as null and goes
    // too.
    if (it != m_uploads.end() && (it.value() == connection || it.value().isNull()))
        m_uploads.erase(it);
}

void ServiceServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection())
        m_limits.offer(socket);
}
