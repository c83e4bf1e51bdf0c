#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// A small blocking client of the stand-in for tests: the service's packets
// and JSON in the form the service library prints, and plain HTTP GETs.
class StandinClient
{
public:
    struct Reply
    {
        bool ok = false;  // a whole reply arrived
        quint32 command = 0;
        qint32 status = 0;
        quint32 hasBody = 0;
        qint32 bodyLength = 0;
        QByteArray body;
    };

    struct AudioOutcome
    {
        bool acknowledged = false;
        qint32 ackStatus = 0;
        qint32 offset = 0;
        qint64 audioSent = 0;
        QList<QByteArray> progress;  // bodies of the progress packets
        Reply result;
    };

    using Members = QList<QPair<QByteArray, QVariant>>;

    StandinClient(const QString &host, quint16 port);

    // Requests go out from this local address (another loopback address
    // stands for another client).
    void setLocalAddress(const QString &address) { m_localAddress = address; }

    // Formatted at depth 0: one member a line, tab-indented, tab after ':'.
    static QByteArray json(const Members &members);
    static QByteArray digest(const QByteArray &password);
    static QByteArray header(quint32 command, qint32 status, quint32 hasBody, qint32 bodyLength);

    // The body of an audio job request as the service library prints it.
    static QByteArray audioRequest(const QByteArray &user, const QByteArray &session, const QByteArray &wav,
                                   const QByteArray &script);

    Reply request(quint32 command, const QByteArray &body) const;
    // Logs in and returns the session token; empty on failure.
    QByteArray login(const QByteArray &user, const QByteArray &password) const;
    qint64 balance(const QByteArray &session) const;

    // Runs an audio job; with stopAfter >= 0 the connection is closed once
    // that many audio bytes are sent.
    AudioOutcome audio(const QByteArray &user, const QByteArray &session, const QByteArray &wav,
                       const QByteArray &script, qint64 stopAfter = -1) const;

    static QPair<int, QByteArray> httpGet(const QString &host, quint16 port, const QByteArray &target);

private:
    QString m_host;
    QString m_localAddress;
    quint16 m_port;
};
