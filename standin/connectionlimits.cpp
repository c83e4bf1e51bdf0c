#include "connectionlimits.h"

#include "requestlog.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/resource.h>

namespace {

const int kMaxTotal = 1000;
const int kAcceptRetryMs = 200;

} // namespace

ConnectionLimits::ConnectionLimits(QTcpServer &server, QObject *parent)
    : QObject(parent), m_server(server), m_total(defaultTotal())
{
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

void ConnectionLimits::setCaps(int total, int perAddress)
{
    m_total = qMax(1, total);
    m_perAddress = qMax(1, perAddress);
}

bool ConnectionLimits::admit(QTcpSocket *socket)
{
    const QHostAddress peer = socket->peerAddress();
    if (!makeRoom(&peer, m_perAddress) || !makeRoom(nullptr, m_total)) {
        logRequest(QStringLiteral("%1 refused: too many connections").arg(peer.toString()));
        socket->abort();
        return false;
    }
    m_open.insert(socket, Entry{peer, ++m_clock, false});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        auto it = m_open.find(socket);
        if (it != m_open.end())
            it->lastActivity = ++m_clock;
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    return true;
}

void ConnectionLimits::setBusy(QTcpSocket *socket, bool busy)
{
    auto it = m_open.find(socket);
    if (it != m_open.end())
        it->busy = busy;
}

void ConnectionLimits::forget(QTcpSocket *socket)
{
    m_open.remove(socket);
}

QTcpSocket *ConnectionLimits::oldestIdle(const QHostAddress *peer) const
{
    QTcpSocket *oldest = nullptr;
    quint64 when = 0;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        if (it->busy || (peer && it->peer != *peer))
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
        forget(victim);
        victim->abort();
    }
}

void ConnectionLimits::onAcceptError()
{
    // Out of descriptors: close the oldest idle connection and retry later
    // instead of waking up again at once for the same pending connection.
    logRequest(QStringLiteral("accept failed: %1").arg(m_server.errorString()));
    m_server.pauseAccepting();
    if (QTcpSocket *victim = oldestIdle(nullptr)) {
        forget(victim);
        victim->abort();
    }
    QTimer::singleShot(kAcceptRetryMs, &m_server, [this] { m_server.resumeAccepting(); });
}
