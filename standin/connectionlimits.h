#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

// Keeps a server's open connections under a total cap and a cap per peer
// address. Only idle connections are closed to make room: those answered
// already, and those that have sent nothing for QuietMs while no request of
// theirs is at work; never one with a reply still to send. When only connections in use stand in the way, the new
// one waits (not read, accepting paused) until room is made; a client in a
// crowd is served late rather than reset. While accept fails for want of
// descriptors the server pauses and retries shortly.
class ConnectionLimits : public QObject
{
    Q_OBJECT

public:
    ConnectionLimits(QTcpServer &server, QObject *parent = nullptr);

    // Caps derived from the process's descriptor limit (raised to its hard
    // limit first); each server gets at most a third of it.
    static int defaultTotal();
    static constexpr int DefaultPerAddress = 64;
    static constexpr int QuietMs = 1000;

    // Qt listens with a backlog of 50; a crowd connecting at once needs the
    // system's own limit, or its connections are dropped and retried late.
    static void widenBacklog(QTcpServer &server);

    void setCaps(int total, int perAddress);
    int openCount() const { return int(m_open.size()); }
    int waitingCount() const { return int(m_waiting.size()); }

    // Takes a new connection: admitted at once or once room is made, or
    // dropped when its peer leaves while it waits.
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
        qint64 lastActivity = 0;
        Use use = Use::Open;
    };

    bool tryAdmit(QTcpSocket *socket);
    void admitWaiting();
    void forget(QTcpSocket *socket);
    bool isIdle(const QTcpSocket *socket, const Entry &entry, qint64 now) const;
    QTcpSocket *oldestIdle(const QHostAddress *peer) const;
    bool makeRoom(const QHostAddress *peer, int cap);
    void onAcceptError();
    void resumeWhenFree();

    QTcpServer &m_server;
    QHash<QTcpSocket *, Entry> m_open;
    QList<QPointer<QTcpSocket>> m_waiting;
    QElapsedTimer m_clock;
    QTimer m_retry;
    bool m_acceptFailed = false;
    int m_total;
    int m_perAddress = DefaultPerAddress;
};
