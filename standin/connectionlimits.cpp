#include "connectionlimits.h"

#include "requestlog.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/resource.h>
#include <sys/socket.h>

namespace {

const int kMaxTotal = 1000;
const int kAcceptRetryMs = 200;
const int kWaitRetryMs = 100;

} // namespace

ConnectionLimits::ConnectionLimits(QTcpServer &server, QObject *parent)
    : QObject(parent), m_server(server), m_total(defaultTotal())
{
    m_clock.start();
    m_retry.setInterval(kWaitRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &ConnectionLimits::admitWaiting);
    connect(&m_server, &QTcpServer::acceptError, this, &ConnectionLimits::onAcceptError);
}

int ConnectionLimits::defaultTotal()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 256;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    const rlim_t third = limit.rlim_cur / 3;
    return int(qBound<rlim_t>(16, third, kMaxTotal));
}

void ConnectionLimits::widenBacklog(QTcpServer &server)
{
    if (server.isListening())
        ::listen(int(server.socketDescriptor()), SOMAXCONN);
}

void ConnectionLimits::setCaps(int total, int perAddress)
{
    m_total = qMax(1, total);
    m_perAddress = qMax(1, perAddress);
}

void ConnectionLimits::offer(QTcpSocket *socket)
{
    // Earlier arrivals go first.
    if (m_waiting.isEmpty() && tryAdmit(socket)) {
        emit admitted(socket);
        return;
    }
    if (m_waiting.isEmpty())
        logRequest(QStringLiteral("%1 waits: connections busy").arg(socket->peerAddress().toString()));
    m_waiting.append(socket);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (m_waiting.removeOne(socket))
            socket->deleteLater();
    });
    m_server.pauseAccepting();
    m_retry.start();
}

bool ConnectionLimits::tryAdmit(QTcpSocket *socket)
{
    const QHostAddress peer = socket->peerAddress();
    if (!makeRoom(&peer, m_perAddress) || !makeRoom(nullptr, m_total))
        return false;
    m_open.insert(socket, Entry{peer, m_clock.elapsed(), Use::Open});
    disconnect(socket, nullptr, this, nullptr);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        auto it = m_open.find(socket);
        if (it != m_open.end())
            it->lastActivity = m_clock.elapsed();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    return true;
}

void ConnectionLimits::admitWaiting()
{
    while (!m_waiting.isEmpty()) {
        QTcpSocket *socket = m_waiting.first();
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            m_waiting.removeFirst();
            if (socket)
                socket->deleteLater();
            continue;
        }
        if (!tryAdmit(socket))
            return;
        m_waiting.removeFirst();
        emit admitted(socket);
    }
    m_retry.stop();
    resumeWhenFree();
}

void ConnectionLimits::resumeWhenFree()
{
    if (m_waiting.isEmpty() && !m_acceptFailed)
        m_server.resumeAccepting();
}

void ConnectionLimits::setUse(QTcpSocket *socket, Use use)
{
    auto it = m_open.find(socket);
    if (it == m_open.end())
        return;
    it->use = use;
    it->lastActivity = m_clock.elapsed();
    if (use == Use::Answered && !m_waiting.isEmpty())
        QTimer::singleShot(0, this, &ConnectionLimits::admitWaiting);
}

void ConnectionLimits::forget(QTcpSocket *socket)
{
    if (m_open.remove(socket) && !m_waiting.isEmpty())
        QTimer::singleShot(0, this, &ConnectionLimits::admitWaiting);
}

bool ConnectionLimits::isIdle(const QTcpSocket *socket, const Entry &entry, qint64 now) const
{
    // A reply still in Qt's buffer would be lost by closing now.
    if (socket->bytesToWrite() > 0)
        return false;
    switch (entry.use) {
    case Use::Answered:
        return true;
    case Use::Working:
        return false;
    case Use::Open:
        break;
    }
    return now - entry.lastActivity >= QuietMs;
}

QTcpSocket *ConnectionLimits::oldestIdle(const QHostAddress *peer) const
{
    const qint64 now = m_clock.elapsed();
    QTcpSocket *oldest = nullptr;
    qint64 when = 0;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        if ((peer && it->peer != *peer) || !isIdle(it.key(), *it, now))
            continue;
        if (!oldest || it->lastActivity < when) {
            oldest = it.key();
            when = it->lastActivity;
        }
    }
    return oldest;
}

// Closes the oldest idle connections (of the peer, or of all) until one
// more fits under cap.
bool ConnectionLimits::makeRoom(const QHostAddress *peer, int cap)
{
    for (;;) {
        int count = 0;
        if (peer) {
            for (const Entry &entry : qAsConst(m_open))
                count += entry.peer == *peer ? 1 : 0;
        } else {
            count = m_open.size();
        }
        if (count < cap)
            return true;
        QTcpSocket *victim = oldestIdle(peer);
        if (!victim)
            return false;
        m_open.remove(victim);
        victim->abort();
    }
}

void ConnectionLimits::onAcceptError()
{
    // Out of descriptors: close the oldest idle connection and retry later
    // instead of waking up again at once for the same pending connection.
    logRequest(QStringLiteral("accept failed: %1").arg(m_server.errorString()));
    m_server.pauseAccepting();
    m_acceptFailed = true;
    if (QTcpSocket *victim = oldestIdle(nullptr)) {
        m_open.remove(victim);
        victim->abort();
    }
    QTimer::singleShot(kAcceptRetryMs, this, [this] {
        m_acceptFailed = false;
        resumeWhenFree();
    });
}
