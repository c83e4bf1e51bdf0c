#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

// Keeps a server's open connections under a total cap and a cap per peer
// address, and never stops accepting for either: a crowd or a slow client
// from one address cannot hold the others up.
//
// Only idle connections are closed to make room: those answered already,
// those quiet for QuietMs and those open that long without a whole request,
// while no request of theirs is at work; never one with a reply still to
// send. When only connections in use stand in the way, the newcomer waits
// (not read) until room is made, at most WaitMs. The queue holds twice the
// total cap, one address at most half of it; a newcomer beyond that is
// refused. A newcomer whose address has room goes in at once while the
// server has room, whoever waits. While accept fails for want of
// descriptors the server pauses and retries shortly.
class ConnectionLimits : public QObject
{
    Q_OBJECT

public:
    ConnectionLimits(QTcpServer &server, QObject *parent = nullptr);

    // Caps derived from the process's descriptor limit (raised to its hard
    // limit first): an eighth of it open, twice that waiting, for each of
    // the two servers.
    static int defaultTotal();
    static constexpr int DefaultPerAddress = 64;
    static constexpr int QuietMs = 1000;
    static constexpr int WaitMs = 120 * 1000;

    // Qt listens with a backlog of 50; a crowd connecting at once needs the
    // system's own limit, or its connections are dropped and retried late.
    static void widenBacklog(QTcpServer &server);

    void setCaps(int total, int perAddress);
    int openCount() const { return int(m_open.size()); }
    int waitingCount() const { return int(m_waiting.size()); }

    // Takes a new connection: admitted at once or once room is made;
    // refused when the queue has no room for it, dropped when its peer
    // leaves or its wait ends first.
    void offer(QTcpSocket *socket);

    enum class Use { Open, Working, Answered };
    // Working: a request at work, never closed to make room. Answered:
    // closable at once.
    void setUse(QTcpSocket *socket, Use use);

signals:
    void admitted(QTcpSocket *socket);

private:
    struct Entry
    {
        QHostAddress peer;
        qint64 since = 0;
        qint64 lastActivity = 0;
        Use use = Use::Open;
    };
    struct Waiting
    {
        QPointer<QTcpSocket> socket;
        QHostAddress peer;
        qint64 since = 0;
    };

    enum class Admission { Admitted, AddressFull, ServerFull };

    Admission tryAdmit(QTcpSocket *socket, const QHostAddress &peer);
    void admitWaiting();
    void removeWaiting(int index);
    void scheduleAdmit();
    void refuse(QTcpSocket *socket, const char *why);
    void forget(QTcpSocket *socket);
    bool isIdle(const QTcpSocket *socket, const Entry &entry, qint64 now) const;
    QTcpSocket *oldestIdle(const QHostAddress *peer) const;
    bool makeRoom(const QHostAddress *peer, int cap);
    void close(QTcpSocket *victim);
    void onAcceptError();

    QTcpServer &m_server;
    QHash<QTcpSocket *, Entry> m_open;
    QHash<QHostAddress, int> m_openPerPeer;
    QList<Waiting> m_waiting;
    QHash<QHostAddress, int> m_waitingPerPeer;
    QElapsedTimer m_clock;
    QTimer m_retry;
    bool m_admitQueued = false;
    int m_total;
    int m_perAddress = DefaultPerAddress;
};
