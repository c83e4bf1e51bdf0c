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

const int kMaxBody = 64 * 1024;
const qint64 kMaxScript = 8 * 1024 * 1024;
const qint64 kMaxAudio = 0x7FFFFFFF;  // the client's sizes are 32-bit
const int kIdleMs = 120 * 1000;
const int kProgressSteps = 3;

enum AckStatus { AckOk = 0, AckRefused = 1, AckBadRequest = 2, AckBalanceLow = 300 };
enum JobStatus { JobDone = 0, JobProgress = -1, JobEngineError = -2, JobWriteError = -3 };

QString fromLocal(const QByteArray &bytes)
{
    return QTextCodec::codecForName("GBK")->toUnicode(bytes);
}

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
    m_peer = socket->peerAddress().toString();
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleMs);
    connect(&m_idle, &QTimer::timeout, this, &ServiceConnection::onIdle);
    connect(&m_work, &QTimer::timeout, this, &ServiceConnection::sendProgress);
    connect(socket, &QTcpSocket::readyRead, this, &ServiceConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &ServiceConnection::onDisconnected);
    m_idle.start();
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &ServiceConnection::onReadyRead);
}

void ServiceConnection::log(const QString &text)
{
    logRequest(m_peer + QLatin1Char(' ') + text);
}

void ServiceConnection::onReadyRead()
{
    if (m_state != State::Working && m_state != State::Closing)
        m_idle.start();
    m_buffer += m_socket->readAll();
    process();
}

void ServiceConnection::process()
{
    while (true) {
        switch (m_state) {
        case State::Header:
            if (m_buffer.size() < PacketHeader::Size)
                return;
            PacketHeader::decode(m_buffer, m_header);
            m_buffer.remove(0, PacketHeader::Size);
            if (!m_header.hasBody)
                m_header.bodyLength = 0;
            if (m_header.magic != PacketHeader::Magic || m_header.command < 1 || m_header.command > 10
                || m_header.bodyLength < 0 || m_header.bodyLength > kMaxBody) {
                log(QStringLiteral("bad packet header, command %1").arg(m_header.command));
                m_state = State::Closing;
                m_socket->abort();
                return;
            }
            m_state = State::Body;
            break;
        case State::Body: {
            if (m_buffer.size() < m_header.bodyLength)
                return;
            const QByteArray body = m_buffer.left(m_header.bodyLength);
            m_buffer.remove(0, m_header.bodyLength);
            if (m_header.command == 6) {
                startAudioJob(body);
            } else if (AccountCommands::hashesPassword(m_header.command)) {
                startPasswordWork(body);
            } else {
                QString logText;
                m_socket->write(m_server->commands().handle(m_header.command, body, &logText));
                log(logText);
                closeSoon();
            }
            break;
        }
        case State::Audio:
            if (m_buffer.isEmpty() || !takeAudio())
                return;
            break;
        case State::Script: {
            const qint64 n = qMin<qint64>(m_buffer.size(), m_scriptLeft);
            m_script += m_buffer.left(int(n));
            m_buffer.remove(0, int(n));
            m_scriptLeft -= n;
            if (m_scriptLeft > 0)
                return;
            startWork();
            break;
        }
        case State::Working:
        case State::Closing:
            m_buffer.clear();
            return;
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
    watcher->setFuture(QtConcurrent::run([work]() mutable {
        work.run();
        return work;
    }));
}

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
    m_scriptLeft = scriptSize;

    // Enough balance for the declared length and for what the size implies.
    const qint64 declared = req.number("hours") * 3600 + req.number("minutes") * 60 + req.number("seconds");
    const qint64 implied = (audioSize - 44 + 31999) / 32000;
    const qint64 needed = qMax<qint64>(1, qMax(declared, implied));
    if (m_server->store().balance(m_user) < needed) {
        endJob(AckBalanceLow, QStringLiteral("balance too low for %1 s").arg(needed));
        return;
    }

    const QString folder = m_server->store().dataDir() + QStringLiteral("/uploads");
    QDir().mkpath(folder);
    m_uploadKey = QString::fromLatin1(
        QCryptographicHash::hash(m_user.toUtf8() + '\n' + m_fingerprint, QCryptographicHash::Sha1).toHex());
    m_server->claimUpload(m_uploadKey, this);
    m_partial.setFileName(folder + QLatin1Char('/') + m_uploadKey + QStringLiteral(".part"));
    if (!m_partial.open(QIODevice::ReadWrite | QIODevice::Append)) {
        endJob(AckBadRequest, QStringLiteral("cannot store upload: %1").arg(m_partial.errorString()));
        return;
    }
    if (m_partial.size() > audioSize)
        m_partial.resize(0);
    m_offset = m_partial.size();
    m_audioLeft = audioSize - m_offset;

    PacketHeader ack;
    ack.command = 106;
    ack.status = AckOk;
    ack.hasBody = 0;
    ack.bodyLength = int32_t(m_offset);  // the resume offset travels in the length field
    m_socket->write(ack.encode());
    if (m_audioLeft > 0) {
        m_state = State::Audio;
    } else {
        m_partial.close();
        m_state = State::Script;
        if (m_scriptLeft == 0)
            startWork();
    }
}

bool ServiceConnection::takeAudio()
{
    const qint64 n = qMin<qint64>(m_buffer.size(), m_audioLeft);
    if (m_partial.write(m_buffer.constData(), n) != n || !m_partial.flush()) {
        m_partial.close();
        endJob(JobWriteError, QStringLiteral("cannot store upload"));
        return false;
    }
    m_buffer.remove(0, int(n));
    m_audioLeft -= n;
    if (m_audioLeft == 0) {
        m_partial.close();
        m_state = State::Script;
        if (m_scriptLeft == 0)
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
    if (fileMd5(path) != m_fingerprint) {
        QFile::remove(path);
        endJob(JobEngineError, QStringLiteral("audio does not match its fingerprint"));
        return;
    }
    SpeechSegmenter segmenter;
    QString error;
    if (!segmenter.analyse(path, &error)) {
        QFile::remove(path);
        endJob(JobEngineError, QStringLiteral("unusable audio: %1").arg(error));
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
    const qint64 charge = qMax<qint64>(1, (m_durationMs + 999) / 1000);
    store.changeBalance(m_user, -charge);
    store.addCostRecord(m_user, QStringLiteral("-"), QStringLiteral("0"), charge);
    AccountStore::UsageRecord usage;
    usage.kind = m_script.isEmpty() ? QStringLiteral("recognize") : QStringLiteral("align");
    usage.textName = m_scriptName;
    usage.textSize = m_script.size();
    usage.mediaName = m_mediaName;
    usage.mediaSize = m_mediaSize;
    usage.seconds = charge;
    store.addUsageRecord(m_user, usage);
    if (!m_server->saveStore()) {
        store.changeBalance(m_user, charge);
        endJob(JobWriteError, QStringLiteral("cannot book the job"));
        return;
    }
    QFile::remove(m_partial.fileName());
    endJob(JobDone, QStringLiteral("%1 lines, %2 s charged").arg(m_lines.size()).arg(charge),
           ResultBuilder::resultText(m_lines));
}

void ServiceConnection::endJob(int status, const QString &detail, const QByteArray &body)
{
    // Before the acknowledgement a refusal is the acknowledgement itself.
    const bool acknowledged = m_state != State::Body;
    PacketHeader packet;
    packet.command = 106;
    packet.status = status;
    packet.hasBody = body.isEmpty() ? 0 : 1;
    packet.bodyLength = body.size();
    m_socket->write(packet.encode() + body);
    log(QStringLiteral("audio user=%1 offset=%2 status=%3 %4")
            .arg(m_user.isEmpty() ? QStringLiteral("-") : m_user)
            .arg(acknowledged ? m_offset : 0)
            .arg(status)
            .arg(detail));
    if (!m_uploadKey.isEmpty())
        m_server->releaseUpload(m_uploadKey, this);
    closeSoon();
}

void ServiceConnection::closeSoon()
{
    m_state = State::Closing;
    m_work.stop();
    m_server->limits().setUse(m_socket, ConnectionLimits::Use::Answered);
    m_idle.start(10 * 1000);  // the client closes first; do not wait for ever
    m_socket->disconnectFromHost();
}

void ServiceConnection::abandonUpload()
{
    if (m_partial.isOpen())
        m_partial.close();
    log(QStringLiteral("audio user=%1 upload taken over by a newer connection").arg(m_user));
    m_uploadKey.clear();
    m_state = State::Closing;
    m_work.stop();
    m_socket->abort();
}

void ServiceConnection::onDisconnected()
{
    const bool jobAtWork = m_state == State::Audio || m_state == State::Script || m_state == State::Working;
    if (m_header.command == 6 && jobAtWork) {
        if (m_state == State::Audio && m_partial.isOpen()) {
            // Keep whatever arrived before the connection broke.
            m_buffer += m_socket->readAll();
            m_partial.write(m_buffer.constData(), qMin<qint64>(m_buffer.size(), m_audioLeft));
        }
        if (m_partial.isOpen())
            m_partial.close();
        log(QStringLiteral("audio user=%1 interrupted, %2 bytes kept").arg(m_user).arg(QFileInfo(m_partial).size()));
    }
    if (!m_uploadKey.isEmpty())
        m_server->releaseUpload(m_uploadKey, this);
    m_state = State::Closing;
    m_work.stop();
    m_idle.stop();
    deleteLater();
}

void ServiceConnection::onIdle()
{
    if (m_state != State::Closing)
        log(QStringLiteral("%1 timed out").arg(AccountCommands::commandName(m_header.command)));
    m_socket->abort();
}
