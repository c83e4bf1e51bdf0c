#pragma once

#include "packetheader.h"
#include "requeststream.h"
#include "resultbuilder.h"

#include <QFile>
#include <QObject>
#include <QTimer>

class QTcpSocket;
class ServiceServer;

// One client connection: reads one request packet and answers it. The
// audio job goes on on the same connection: acknowledgement with the
// resume offset, the raw audio and script bytes, progress packets, result.
class ServiceConnection : public QObject
{
    Q_OBJECT

public:
    ServiceConnection(QTcpSocket *socket, ServiceServer *server);

    // Another connection took the upload over: stop at once, keep the bytes.
    void abandonUpload();

private slots:
    void onReadyRead();
    void onDisconnected();
    void onIdle();
    void onRequestDeadline();
    void sendProgress();

private:
    // Request: reading the request packet; Handling: answering it; Upload:
    // taking the audio job's bytes.
    enum class State { Request, Handling, Upload, Working, Closing };

    void process();
    void startPasswordWork(const QByteArray &body);
    void startAudioJob(const QByteArray &body);
    bool takeAudio(const QByteArray &bytes);
    void startWork();
    void finishJob();
    void endJob(int status, const QString &detail, const QByteArray &body = {});
    void closeSoon();
    void log(const QString &text);

    QTcpSocket *m_socket;
    ServiceServer *m_server;
    QTimer m_idle;
    QTimer m_work;
    QTimer m_requestDeadline;
    State m_state = State::Request;
    RequestStream m_stream;
    PacketHeader m_header;
    QString m_peer;

    // The audio job.
    QString m_user;
    QString m_uploadKey;
    QFile m_partial;
    QByteArray m_fingerprint;
    qint64 m_offset = 0;
    QByteArray m_script;
    QString m_mediaName;
    qint64 m_mediaSize = 0;
    QString m_scriptName;
    QVector<ResultBuilder::Line> m_lines;
    qint64 m_durationMs = 0;
    int m_progress = 0;
};
