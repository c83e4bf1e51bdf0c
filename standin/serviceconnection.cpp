/*
 * Serves one client socket from its request packet to the close. Bytes go from onReadyRead()
 * through the request stream to process(), which answers account commands directly, sends password
 * hashing to the thread pool, or starts an audio job. Such a job is checked and acknowledged, its
 * upload is stored in a resumable part file, startWork() verifies and analyses it, and timer ticks
 * send progress until finishJob() books and delivers the result. m_state tells the handlers and
 * timers which phase the connection is in.
 */
#include "serviceconnection.h"

#include "accountcommands.h"
#include "accountstore.h"
#include "requestbody.h"
#include "requestlog.h"
#include "serviceserver.h"
#include "speechsegmenter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTextCodec>

#include <cmath>

namespace {

const qint64 kMaxScript = 8 * 1024 * 1024;
const qint64 kMaxAudio = 0x7FFFFFFF;  // the client's sizes are 32-bit
const int kIdleMs = 120 * 1000;
// A client sends its request packet at once; one that drips it is closed.
const int kRequestMs = 10 * 1000;
const int kProgressSteps = 3;

enum AckStatus { AckOk = 0, AckRefused = 1, AckBadRequest = 2, AckBalanceLow = 300 };
enum JobStatus { JobDone = 0, JobProgress = -1, JobEngineError = -2, JobWriteError = -3 };

QString fromLocal(const QByteArray &bytes)
{
    return QTextCodec::codecForName("GBK")->toUnicode(bytes);
}

// The hex is lower case, as startAudioJob() makes the client's fingerprint, so the two compare
// byte by byte. An unreadable file gives an empty result.
QByteArray fileMd5(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

QByteArray afterLastSeparator(const QByteArray &path)
{
    const int cut = qMax(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

} // namespace

ServiceConnection::ServiceConnection(QTcpSocket *socket, ServiceServer *server)
    : QObject(server), m_socket(socket), m_server(server)
{
    socket->setParent(this);
    // Read now, because Qt gives no peer address once the socket is disconnected, and log() still
    // needs it then.
    m_peer = socket->peerAddress().toString();
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleMs);
    connect(&m_idle, &QTimer::timeout, this, &ServiceConnection::onIdle);
    m_requestDeadline.setSingleShot(true);
    connect(&m_requestDeadline, &QTimer::timeout, this, &ServiceConnection::onRequestDeadline);
    // Unlike the idle timer, this one is not restarted by arriving bytes.
    m_requestDeadline.start(kRequestMs);
    connect(&m_work, &QTimer::timeout, this, &ServiceConnection::sendProgress);
    connect(socket, &QTcpSocket::readyRead, this, &ServiceConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &ServiceConnection::onDisconnected);
    m_idle.start();
    // Bytes that came before readyRead was connected may raise no further signal, so they are read
    // from the event loop, after construction.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &ServiceConnection::onReadyRead);
}

void ServiceConnection::log(const QString &text)
{
    logRequest(m_peer + QLatin1Char(' ') + text);
}

void ServiceConnection::onReadyRead()
{
    // While working the idle timer is stopped, and a stray byte must not start it again and cut
    // the job off; while closing it counts the 10 seconds set by closeSoon().
    if (m_state != State::Working && m_state != State::Closing)
        m_idle.start();
    m_stream.append(m_socket->readAll());
    process();
}

void ServiceConnection::process()
{
    // One read may hold several pieces, so this runs until the stream gives None. Handlers that
    // end the connection through closeSoon() finish the stream, which ends the loop as well.
    for (;;) {
        const RequestStream::Piece piece = m_stream.next();
        switch (piece.kind) {
        case RequestStream::Piece::Kind::None:
            return;
        case RequestStream::Piece::Kind::BadHeader:
            log(QStringLiteral("bad packet header, command ") + QString::number(piece.header.command));
            m_state = State::Closing;
            m_socket->abort();
            return;
        case RequestStream::Piece::Kind::Request:
            m_header = piece.header;
            m_requestDeadline.stop();
            m_state = State::Handling;
            if (m_header.command == 6) {
                startAudioJob(piece.bytes);
            } else if (AccountCommands::hashesPassword(m_header.command)) {
                startPasswordWork(piece.bytes);
            } else {
                QString logText;
                m_socket->write(m_server->commands().handle(m_header.command, piece.bytes, &logText));
                log(logText);
                closeSoon();
            }
            break;
        case RequestStream::Piece::Kind::Audio:
            if (!takeAudio(piece.bytes))
                return;
            break;
        case RequestStream::Piece::Kind::Script:
            m_script += piece.bytes;
            if (m_stream.uploadComplete())
                startWork();
            break;
        }
    }
}

// The hashing runs in the thread pool so that other clients are served
// meanwhile; the reply is made back on this thread. A watcher that dies
// with a closed connection drops the result.
void ServiceConnection::startPasswordWork(const QByteArray &body)
{
    m_state = State::Working;
    m_idle.stop();
    m_server->limits().setUse(m_socket, ConnectionLimits::Use::Working);
    AccountCommands::PasswordWork work = m_server->commands().begin(m_header.command, body);
    auto *watcher = new QFutureWatcher<AccountCommands::PasswordWork>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        QString logText;
        m_socket->write(m_server->commands().finish(watcher->result(), &logText));
        log(logText);
        watcher->deleteLater();
        closeSoon();
    });
    // Only run() works in the pool, on a copy of the work; the lambda captures no pointer to this
    // connection, which may be gone before the hashing ends.
    watcher->setFuture(QtConcurrent::run([work]() mutable {
        work.run();
        return work;
    }));
}

// Checks the request, session, sizes, balance and part file in that order, and refuses through
// endJob() while the state is still Handling. Only when all have passed is the acknowledgement
// sent and the state moved to Upload.
void ServiceConnection::startAudioJob(const QByteArray &body)
{
    RequestBody req;
    if (!req.parse(body)) {
        endJob(AckBadRequest, QStringLiteral("unreadable job request"));
        return;
    }
    m_user = m_server->store().sessionUser(req.text("session"));
    const QByteArray namedBytes = req.text("username");
    const QString named = QString::fromLatin1(namedBytes.constData(), namedBytes.size());
    if (m_user.isEmpty() || (!named.isEmpty() && named != m_user)) {
        m_user = named;
        endJob(AckRefused, QStringLiteral("no valid session"));
        return;
    }
    const qint64 audioSize = req.number("audio_size", -1);
    const qint64 scriptSize = req.number("text_size", 0);
    m_fingerprint = req.text("fingerprint").toLower();
    if (audioSize <= 44 || audioSize > kMaxAudio || scriptSize < 0 || scriptSize > kMaxScript
        || !AccountStore::isDigest(m_fingerprint)) {
        endJob(AckBadRequest, QStringLiteral("bad job description"));
        return;
    }
    m_mediaName = fromLocal(afterLastSeparator(req.text("type")));
    m_mediaSize = req.number("size", 0);
    m_scriptName = fromLocal(afterLastSeparator(req.text("textname")));

    // Enough balance for the declared length and for what the size implies.
    const qint64 declared = req.number("hours") * 3600 + req.number("minutes") * 60 + req.number("seconds");
    // Rounds up after leaving out the first 44 bytes: 32044 bytes imply 1 second, 32045 imply 2.
    const qint64 implied = (audioSize - 44 + 31999) / 32000;
    const qint64 needed = qMax<qint64>(1, qMax(declared, implied));
    if (m_server->store().balance(m_user) < needed) {
        endJob(AckBalanceLow, QStringLiteral("balance too low for ") + QString::number(needed) + QStringLiteral(" s"));
        return;
    }

    const QString folder = m_server->store().dataDir() + QStringLiteral("/uploads");
    QDir().mkpath(folder);
    // The same user with the same fingerprint gets the same part file, which is what lets a later
    // connection resume.
    m_uploadKey = QString::fromLatin1(
        QCryptographicHash::hash(m_user.toUtf8() + '\n' + m_fingerprint, QCryptographicHash::Sha1).toHex());
    m_server->claimUpload(m_uploadKey, this);
    m_partial.setFileName(folder + QLatin1Char('/') + m_uploadKey + QStringLiteral(".part"));
    if (!m_partial.open(QIODevice::ReadWrite | QIODevice::Append)) {
        endJob(AckBadRequest, QStringLiteral("cannot store upload: ") + m_partial.errorString());
        return;
    }
    // More bytes than declared cannot be the beginning of this audio, so the upload starts anew.
    if (m_partial.size() > audioSize)
        m_partial.resize(0);
    m_offset = m_partial.size();

    PacketHeader ack;
    ack.command = 106;
    ack.status = AckOk;
    ack.hasBody = 0;
    // With 1000000 bytes declared and 400000 on disk, the client is told 400000 and the stream
    // awaits 600000. The cast fits, since the offset is at most audioSize and that at most
    // kMaxAudio.
    ack.bodyLength = int32_t(m_offset);  // the resume offset travels in the length field
    m_socket->write(ack.encode());
    // The upload is work under way, not a slow request: never closed to make room.
    m_server->limits().setUse(m_socket, ConnectionLimits::Use::Working);
    // Has to come before process() asks for the next piece, as the stream would otherwise drop
    // upload bytes already buffered.
    m_stream.expectUpload(audioSize - m_offset, scriptSize);
    m_state = State::Upload;
    // takeAudio() normally closes the file after the last byte; when the audio is already complete
    // it is not called, so the closing happens here.
    if (m_stream.audioLeft() == 0)
        m_partial.close();
    if (m_stream.uploadComplete())
        startWork();
}

bool ServiceConnection::takeAudio(const QByteArray &bytes)
{
    // Flushing makes a failed write show up here, while the client can still be told.
    if (m_partial.write(bytes) != bytes.size() || !m_partial.flush()) {
        m_partial.close();
        endJob(JobWriteError, QStringLiteral("cannot store upload"));
        return false;
    }
    if (m_stream.audioLeft() == 0) {
        m_partial.close();
        if (m_stream.uploadComplete())
            startWork();
    }
    return true;
}

void ServiceConnection::startWork()
{
    m_state = State::Working;
    m_idle.stop();
    m_server->limits().setUse(m_socket, ConnectionLimits::Use::Working);
    const QString path = m_partial.fileName();
    // The hash covers the whole file, including parts from earlier connections. A bad file has to
    // go: at full size it would be resumed with nothing left to send and fail again on each retry.
    if (fileMd5(path) != m_fingerprint) {
        QFile::remove(path);
        endJob(JobEngineError, QStringLiteral("audio does not match its fingerprint"));
        return;
    }
    SpeechSegmenter segmenter;
    QString error;
    if (!segmenter.analyse(path, &error)) {
        QFile::remove(path);
        endJob(JobEngineError, QStringLiteral("unusable audio: ") + error);
        return;
    }
    m_durationMs = segmenter.durationMs();
    m_lines = m_script.isEmpty() ? ResultBuilder::transcribe(segmenter.segments(), m_durationMs)
                                 : ResultBuilder::align(segmenter.segments(), m_durationMs, m_script);
    if (m_lines.isEmpty()) {
        QFile::remove(path);
        endJob(JobEngineError, QStringLiteral("no audio to work on"));
        return;
    }
    m_progress = 0;
    m_work.start(m_server->jobDelay());
}

void ServiceConnection::sendProgress()
{
    // The timer repeats: ticks one to three send "3,1", "3,2" and "3,3", and the fourth finishes
    // the job.
    if (m_progress == kProgressSteps) {
        m_work.stop();
        finishJob();
        return;
    }
    ++m_progress;
    PacketHeader packet;
    packet.command = 106;
    packet.status = JobProgress;
    packet.hasBody = 1;
    const QByteArray body = QByteArray::number(kProgressSteps) + ',' + QByteArray::number(m_progress);
    packet.bodyLength = body.size();
    m_socket->write(packet.encode() + body);
}

void ServiceConnection::finishJob()
{
    AccountStore &store = m_server->store();
    // Charged by the measured length, not the declared one, in started seconds: 12001 ms cost 13.
    const qint64 charge = qMax<qint64>(1, (m_durationMs + 999) / 1000);
    AccountStore::UsageRecord usage;
    usage.kind = m_script.isEmpty() ? QStringLiteral("recognize") : QStringLiteral("align");
    usage.textName = m_scriptName;
    usage.textSize = m_script.size();
    usage.mediaName = m_mediaName;
    usage.mediaSize = m_mediaSize;
    usage.seconds = charge;
    // Booked before the result is sent, so no result goes out without a booking. If it fails the
    // part file stays, and a retry finds its audio already there.
    if (!store.bookJob(m_user, charge, usage)) {
        logRequest(QStringLiteral("error: cannot store in ") + store.filePath() + QStringLiteral(": ") + store.lastError());
        endJob(JobWriteError, QStringLiteral("cannot book the job"));
        return;
    }
    QFile::remove(m_partial.fileName());
    endJob(JobDone, QString::number(m_lines.size()) + QStringLiteral(" lines, ") + QString::number(charge)
                        + QStringLiteral(" s charged"),
           ResultBuilder::resultText(m_lines));
}

void ServiceConnection::endJob(int status, const QString &detail, const QByteArray &body)
{
    // Before the acknowledgement a refusal is the acknowledgement itself.
    const bool acknowledged = m_state != State::Handling;
    PacketHeader packet;
    packet.command = 106;
    packet.status = status;
    packet.hasBody = body.isEmpty() ? 0 : 1;
    packet.bodyLength = body.size();
    m_socket->write(packet.encode() + body);
    log(QStringLiteral("audio user=") + (m_user.isEmpty() ? QStringLiteral("-") : m_user) + QStringLiteral(" offset=")
        + QString::number(acknowledged ? m_offset : 0) + QStringLiteral(" status=") + QString::number(status)
        + QLatin1Char(' ') + detail);
    if (!m_uploadKey.isEmpty())
        m_server->releaseUpload(m_uploadKey, this);
    closeSoon();
}

void ServiceConnection::closeSoon()
{
    // Set before the socket is closed, so that onDisconnected() does not take the end of an
    // answered job for an interruption.
    m_state = State::Closing;
    m_stream.finish();
    m_work.stop();
    m_server->limits().setUse(m_socket, ConnectionLimits::Use::Answered);
    m_idle.start(10 * 1000);  // the client closes first; do not wait for ever
    // Qt first sends what is still waiting to be written, so the reply gets out; abort() would
    // discard it.
    m_socket->disconnectFromHost();
}

void ServiceConnection::abandonUpload()
{
    if (m_partial.isOpen())
        m_partial.close();
    log(QStringLiteral("audio user=") + m_user + QStringLiteral(" upload taken over by a newer connection"));
    // Without the key, onDisconnected() does not release an upload that now belongs to the newer
    // connection.
    m_uploadKey.clear();
    m_state = State::Closing;
    m_stream.finish();
    m_work.stop();
    m_socket->abort();
}

void ServiceConnection::onDisconnected()
{
    // Read before the state is overwritten below. Password work is also in state Working, hence
    // the check for command 6.
    const bool jobAtWork = m_state == State::Upload || m_state == State::Working;
    if (m_header.command == 6 && jobAtWork) {
        if (m_partial.isOpen()) {
            // Keep whatever arrived before the connection broke.
            m_stream.append(m_socket->readAll());
            // Stops at the first piece that is not audio. Script bytes are not kept, and a resumed
            // upload expects the whole script again.
            for (RequestStream::Piece piece = m_stream.next(); piece.kind == RequestStream::Piece::Kind::Audio;
                 piece = m_stream.next())
                m_partial.write(piece.bytes);
        }
        if (m_partial.isOpen())
            m_partial.close();
        log(QStringLiteral("audio user=") + m_user + QStringLiteral(" interrupted, ")
            + QString::number(QFileInfo(m_partial).size()) + QStringLiteral(" bytes kept"));
    }
    if (!m_uploadKey.isEmpty())
        m_server->releaseUpload(m_uploadKey, this);
    m_state = State::Closing;
    m_work.stop();
    m_idle.stop();
    m_requestDeadline.stop();
    // Deferred, because this slot runs from a signal of the socket, a child of this object that
    // would otherwise be destroyed while emitting.
    deleteLater();
}

void ServiceConnection::onIdle()
{
    // In Closing the outcome has already been logged, so the wait for the client ends silently.
    if (m_state != State::Closing)
        log(AccountCommands::commandName(m_header.command) + QStringLiteral(" timed out"));
    m_socket->abort();
}

void ServiceConnection::onRequestDeadline()
{
    if (m_state == State::Request) {
        log(QStringLiteral("closed: no whole request within ") + QString::number(kRequestMs / 1000) + QStringLiteral(" s"));
        m_state = State::Closing;
        m_socket->abort();
    }
}
