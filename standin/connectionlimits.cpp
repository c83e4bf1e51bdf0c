/*
 * Decides which accepted sockets are served now, which wait and which are turned away. offer
 * admits a socket or queues it; admitted sockets are handed on through the admitted signal, and
 * their users report progress through setUse. Both the open connections and the waiting ones are
 * counted per address, and each count must change together with its list. At a cap, makeRoom
 * closes idle connections; an answered or ended connection triggers another pass over the queue.
 */
#include "connectionlimits.h"

#include "requestlog.h"

#include <QSet>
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
    // The timer catches what no event announces: a connection that has become quiet for long
    // enough, or a waiting one whose time is up.
    m_retry.setInterval(kWaitRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &ConnectionLimits::admitWaiting);
    connect(&m_server, &QTcpServer::acceptError, this, &ConnectionLimits::onAcceptError);
}

// Raises the soft descriptor limit to the hard one and reads it back, since the raise may fail. An
// eighth becomes the cap, within 16 and 1000: 1024 descriptors give 128, 65536 give 1000.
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
    const rlim_t eighth = limit.rlim_cur / 8;
    return int(qBound<rlim_t>(16, eighth, kMaxTotal));
}

// Calling listen again on a listening socket only changes the length of its queue. It has no
// effect before the server listens.
void ConnectionLimits::widenBacklog(QTcpServer &server)
{
    if (server.isListening())
        ::listen(int(server.socketDescriptor()), SOMAXCONN);
}

// Lowering a cap closes nothing by itself; the next admission at a full cap closes idle
// connections until one more fits.
void ConnectionLimits::setCaps(int total, int perAddress)
{
    m_total = qMax(1, total);
    m_perAddress = qMax(1, perAddress);
}

void ConnectionLimits::offer(QTcpSocket *socket)
{
    const QHostAddress peer = socket->peerAddress();
    // Earlier arrivals of the same address, and of a full server, go first.
    const bool queueAhead = m_waitingPerPeer.value(peer) > 0 || (!m_waiting.isEmpty() && m_open.size() >= m_total);
    if (!queueAhead && tryAdmit(socket, peer) == Admission::Admitted) {
        emit admitted(socket);
        return;
    }
    // With a cap of 128, up to 256 sockets wait, at most 128 of them from one address, so a single
    // address cannot fill the queue.
    if (m_waiting.size() >= 2 * m_total) {
        refuse(socket, "too many connections waiting");
        return;
    }
    if (m_waitingPerPeer.value(peer) >= m_total) {
        refuse(socket, "too many connections waiting from this address");
        return;
    }
    m_waiting.append(Waiting{socket, peer, m_clock.elapsed()});
    ++m_waitingPerPeer[peer];
    if (!m_retry.isActive())
        m_retry.start();
}

void ConnectionLimits::refuse(QTcpSocket *socket, const char *why)
{
    // Logged before the abort, which clears the peer address.
    logRequest(socket->peerAddress().toString() + QStringLiteral(" refused: ") + QLatin1String(why));
    socket->abort();
    socket->deleteLater();
}

ConnectionLimits::Admission ConnectionLimits::tryAdmit(QTcpSocket *socket, const QHostAddress &peer)
{
    // An address at its own cap has to give up one of its own idle connections, before anyone
    // else's is considered.
    if (m_openPerPeer.value(peer) >= m_perAddress && !makeRoom(&peer, m_perAddress))
        return Admission::AddressFull;
    if (m_open.size() >= m_total && !makeRoom(nullptr, m_total))
        return Admission::ServerFull;
    const qint64 now = m_clock.elapsed();
    m_open.insert(socket, Entry{peer, now, now, Use::Open});
    ++m_openPerPeer[peer];
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        auto it = m_open.find(socket);
        if (it != m_open.end())
            it->lastActivity = m_clock.elapsed();
    });
    // Both signals may arrive for one socket; forget ignores the second. It uses the pointer only
    // as a key, which matters once the socket is being destroyed.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    return Admission::Admitted;
}

// One pass over the queue in arrival order. An address found full is
// skipped for the rest of the pass, so its waiting crowd costs one check.
void ConnectionLimits::admitWaiting()
{
    // Cleared at the start, so that a connection ending during this pass can schedule the next
    // one.
    m_admitQueued = false;
    const qint64 now = m_clock.elapsed();
    QSet<QHostAddress> full;
    bool serverFull = false;
    // The index moves on only when an entry stays; a removal brings the next entry to the same
    // position.
    for (int i = 0; i < m_waiting.size();) {
        const Waiting waiting = m_waiting.at(i);
        QTcpSocket *const socket = waiting.socket;
        const bool gone = !socket || socket->state() != QAbstractSocket::ConnectedState;
        if (gone || now - waiting.since >= WaitMs) {
            removeWaiting(i);
            if (socket) {
                if (!gone)
                    logRequest(waiting.peer.toString() + QStringLiteral(" closed: waited too long"));
                socket->abort();
                socket->deleteLater();
            }
            continue;
        }
        // The pass goes on even with the server full, so that dead and expired entries further
        // back are still cleared.
        if (serverFull || full.contains(waiting.peer)) {
            ++i;
            continue;
        }
        switch (tryAdmit(socket, waiting.peer)) {
        case Admission::Admitted:
            // Taken out before the signal, so that whatever the signal runs finds the queue up to
            // date.
            removeWaiting(i);
            emit admitted(socket);
            break;
        case Admission::AddressFull:
            full.insert(waiting.peer);
            ++i;
            break;
        case Admission::ServerFull:
            serverFull = true;
            ++i;
            break;
        }
    }
    if (m_waiting.isEmpty())
        m_retry.stop();
}

void ConnectionLimits::removeWaiting(int index)
{
    const QHostAddress peer = m_waiting.at(index).peer;
    m_waiting.removeAt(index);
    auto it = m_waitingPerPeer.find(peer);
    if (it != m_waitingPerPeer.end() && --it.value() <= 0)
        m_waitingPerPeer.erase(it);
}

// Several endings in a row lead to one pass. It runs from the event loop because forget can be
// called in the middle of a pass, when makeRoom closes a connection.
void ConnectionLimits::scheduleAdmit()
{
    if (m_waiting.isEmpty() || m_admitQueued)
        return;
    m_admitQueued = true;
    QTimer::singleShot(0, this, &ConnectionLimits::admitWaiting);
}

void ConnectionLimits::setUse(QTcpSocket *socket, Use use)
{
    auto it = m_open.find(socket);
    if (it == m_open.end())
        return;
    it->use = use;
    it->lastActivity = m_clock.elapsed();
    // An answered connection counts as idle at once, so a waiting one may now take its place.
    if (use == Use::Answered)
        scheduleAdmit();
}

void ConnectionLimits::forget(QTcpSocket *socket)
{
    auto it = m_open.find(socket);
    // A socket already forgotten ends here, which keeps its address from being counted down twice.
    if (it == m_open.end())
        return;
    const QHostAddress peer = it->peer;
    m_open.erase(it);
    auto count = m_openPerPeer.find(peer);
    if (count != m_openPerPeer.end() && --count.value() <= 0)
        m_openPerPeer.erase(count);
    scheduleAdmit();
}

bool ConnectionLimits::isIdle(const QTcpSocket *socket, const Entry &entry, qint64 now) const
{
    // A reply still in Qt's buffer would be lost by closing now.
    if (socket->bytesToWrite() > 0)
        return false;
    // Answered may be closed right away, Working not at all, and Open only after QuietMs.
    switch (entry.use) {
    case Use::Answered:
        return true;
    case Use::Working:
        return false;
    case Use::Open:
        break;
    }
    // Quiet, or dripping its request: a real client sends it at once.
    return now - entry.lastActivity >= QuietMs || now - entry.since >= QuietMs;
}

// Oldest means longest without activity, not longest connected. Without a peer all connections are
// candidates; the result is null when none is idle.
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
    // Each round takes one connection off the counts at once, so the loop ends when one more fits
    // or no idle one is left.
    for (;;) {
        const int count = peer ? m_openPerPeer.value(*peer) : int(m_open.size());
        if (count < cap)
            return true;
        QTcpSocket *victim = oldestIdle(peer);
        if (!victim)
            return false;
        close(victim);
    }
}

void ConnectionLimits::close(QTcpSocket *victim)
{
    // Forgotten first, so the counts have already dropped when abort emits disconnected and forget
    // is called again.
    forget(victim);
    victim->abort();
}

void ConnectionLimits::onAcceptError()
{
    // Out of descriptors: close the oldest idle connection and retry later
    // instead of waking up again at once for the same pending connection.
    logRequest(QStringLiteral("accept failed: ") + m_server.errorString());
    m_server.pauseAccepting();
    if (QTcpSocket *victim = oldestIdle(nullptr))
        close(victim);
    QTimer::singleShot(kAcceptRetryMs, &m_server, &QTcpServer::resumeAccepting);
}
