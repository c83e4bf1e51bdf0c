#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// Keeps a server's open connections under a total cap and a cap per peer
// address: a new connection closes the oldest idle ones in its way, and is
// refused when only busy ones are. Reads count as activity. While accept
// fails for want of descriptors the server pauses and retries shortly.
class ConnectionLimits : public QObject
{
    Q_OBJECT

public:
    ConnectionLimits(QTcpServer &server, QObject *parent = nullptr);

    // Caps derived from the process's descriptor limit (raised to its hard
    // limit first); each server gets at most a third of it.
    static int defaultTotal();
    static constexpr int DefaultPerAddress = 64;

    void setCaps(int total, int perAddress);
    int openCount() const { return int(m_open.size()); }

    // Takes the new connection in, closing what must make room; false
    // (and the socket aborted) when it cannot be let in.
    bool admit(QTcpSocket *socket);
    // A busy connection (a job at work) is never closed to make room.
    void setBusy(QTcpSocket *socket, bool busy);

private:
    struct Entry
    {
        QHostAddress peer;
        quint64 lastActivity = 0;
        bool busy = false;
    };

    void forget(QTcpSocket *socket);
    QTcpSocket *oldestIdle(const QHostAddress *peer) const;
    bool makeRoom(const QHostAddress *peer, int cap);
    void onAcceptError();

    QTcpServer &m_server;
    QHash<QTcpSocket *, Entry> m_open;
    quint64 m_clock = 0;
    int m_total;
    int m_perAddress = DefaultPerAddress;
};
