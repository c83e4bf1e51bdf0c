/*
 * Speaks the service's framed protocol and plain HTTP over short-lived blocking sockets. request()
 * and audio() each open a connection of their own, put a 24-byte header before a JSON body and
 * read the answers through readPacket(); login() and balance() are built on request(). The token
 * from login() is handed back in by the caller for balance() and audio(), as the object keeps
 * nothing but addresses and the port. Failures come back as default or sentinel values, not as
 * exceptions.
 */
#include "standinclient.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

namespace {

// Limits each single wait on a socket, not a whole call, so a peer that keeps sending a little can
// hold a call for longer.
const int kWaitMs = 30000;

// Tops buffer up to count bytes, counting what it already holds; later bytes stay in the socket
// for the next read.
bool readExactly(QTcpSocket &socket, QByteArray &buffer, int count)
{
    while (buffer.size() < count) {
        // Bytes may already be buffered from an earlier wait; waiting then would block for new
        // data that may not come.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kWaitMs))
            return false;
        buffer += socket.read(count - buffer.size());
    }
    return true;
}

// ok turns true last, so a reply with a cut-off body has its header fields filled but ok still
// false.
StandinClient::Reply readPacket(QTcpSocket &socket)
{
    StandinClient::Reply reply;
    QByteArray head;
    if (!readExactly(socket, head, 24))
        return reply;
    // Word i of the header starts at byte i * 4, so the command, word 2, is at byte 8.
    auto field = [&](int i) { return qFromLittleEndian<quint32>(head.constData() + i * 4); };
    reply.command = field(2);
    reply.status = qint32(field(3));
    reply.hasBody = field(4);
    reply.bodyLength = qint32(field(5));
    // The length counts as a body size just when hasBody is set; a non-zero length without a body
    // must not make the reader wait for bytes.
    if (reply.hasBody && reply.bodyLength > 0 && !readExactly(socket, reply.body, reply.bodyLength))
        return reply;
    reply.ok = true;
    return reply;
}

bool sendAll(QTcpSocket &socket, const QByteArray &data)
{
    // write() may only queue the bytes; the loop pushes them out without an event loop. True means
    // they left Qt's buffer, not that the peer has read them.
    socket.write(data);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWaitMs))
            return false;
    }
    return true;
}

QByteArray quoted(const QByteArray &text)
{
    QByteArray out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (uchar(c) < 0x20)
                out += QByteArray("\\u00") + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    return out + '"';
}

} // namespace

StandinClient::StandinClient(const QString &host, quint16 port) : m_host(host), m_port(port) {}

QByteArray StandinClient::json(const Members &members)
{
    QByteArray out = "{\n";
    for (int i = 0; i < members.size(); ++i) {
        const QVariant &v = members.at(i).second;
        out += '\t' + quoted(members.at(i).first) + ":\t";
        // Text has to be a QByteArray to print as a string; other types go through toLongLong(),
        // so a QString would print as a number, 0 for plain words.
        out += v.type() == QVariant::ByteArray ? quoted(v.toByteArray()) : QByteArray::number(v.toLongLong());
        out += i + 1 < members.size() ? ",\n" : "\n";
    }
    return out + '}';
}

QByteArray StandinClient::digest(const QByteArray &password)
{
    return QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex();
}

QByteArray StandinClient::header(quint32 command, qint32 status, quint32 hasBody, qint32 bodyLength)
{
    QByteArray out(24, '\0');
    // The casts keep the bit pattern: a status of -1 goes out as ff ff ff ff, which readPacket()
    // turns back into -1.
    const quint32 fields[] = {7099, 1, command, quint32(status), hasBody, quint32(bodyLength)};
    for (int i = 0; i < 6; ++i)
        qToLittleEndian<quint32>(fields[i], out.data() + i * 4);
    return out;
}

StandinClient::Reply StandinClient::request(quint32 command, const QByteArray &body) const
{
    QTcpSocket socket;
    // The bind has to come before connectToHost(), which would otherwise let the system choose the
    // local address.
    if (!m_localAddress.isEmpty() && !socket.bind(QHostAddress(m_localAddress)))
        return {};
    socket.connectToHost(m_host, m_port);
    if (!socket.waitForConnected(kWaitMs) || !sendAll(socket, header(command, 0, 1, body.size()) + body))
        return {};
    return readPacket(socket);
}

QByteArray StandinClient::login(const QByteArray &user, const QByteArray &password) const
{
    const Reply reply = request(2, json({{"username", user}, {"password", digest(password)}}));
    if (!reply.ok || reply.status != 0)
        return {};
    // Finds the token by position: the first colon after the key, then the text between the next
    // two quotes. From "session":"ab12" it takes ab12.
    const int key = reply.body.indexOf("\"session\"");
    const int open = reply.body.indexOf('"', reply.body.indexOf(':', key) + 1);
    const int close = reply.body.indexOf('"', open + 1);
    // The searches run even when the key is absent and may then hit other quotes, so key is
    // checked as well.
    return key < 0 || open < 0 || close < 0 ? QByteArray() : reply.body.mid(open + 1, close - open - 1);
}

qint64 StandinClient::balance(const QByteArray &session) const
{
    const Reply reply = request(10, json({{"session", session}}));
    // The body is read as a bare decimal number, not as JSON. -1 means a failed request; a body
    // that is no number gives 0.
    return reply.ok && reply.status == 0 ? reply.body.toLongLong() : -1;
}

QByteArray StandinClient::audioRequest(const QByteArray &user, const QByteArray &session, const QByteArray &wav,
                                       const QByteArray &script)
{
    // Sizes are ints and print as numbers, the rest as strings. An empty script sends an empty
    // textname and text_finger with text_size 0, matching audio(), which then sends no script
    // bytes.
    return json({
        {"username", user},
        {"session", session},
        {"filename", QByteArray("job.wav")},
        {"audio_size", wav.size()},
        {"fingerprint", QCryptographicHash::hash(wav, QCryptographicHash::Md5).toHex()},
        {"type", QByteArray("job.mp4")},
        {"size", 12345},
        {"source_finger", QByteArray("unknown")},
        {"textname", script.isEmpty() ? QByteArray() : QByteArray("job.txt")},
        {"text_finger", script.isEmpty() ? QByteArray() : QCryptographicHash::hash(script, QCryptographicHash::Md5).toHex()},
        {"text_size", script.size()},
        {"duration", QByteArray("0:0:4")},
        {"hours", 0},
        {"minutes", 0},
        {"seconds", 4},
    });
}

// Runs the whole job on one connection: request, acknowledgement, audio, script, then packets up
// to the final one. An early return leaves the outcome filled as far as the job got.
StandinClient::AudioOutcome StandinClient::audio(const QByteArray &user, const QByteArray &session,
                                                 const QByteArray &wav, const QByteArray &script,
                                                 qint64 stopAfter) const
{
    AudioOutcome outcome;
    const QByteArray body = audioRequest(user, session, wav, script);
    QTcpSocket socket;
    socket.connectToHost(m_host, m_port);
    if (!socket.waitForConnected(kWaitMs) || !sendAll(socket, header(6, 0, 1, body.size()) + body))
        return outcome;
    const Reply ack = readPacket(socket);
    if (!ack.ok || ack.command != 106)
        return outcome;
    outcome.acknowledged = true;
    outcome.ackStatus = ack.status;
    if (ack.status != 0)
        return outcome;
    // The acknowledgement's length word is the position to resume from. With 5000 bytes of audio
    // and offset 2048, the loop sends 1024, 1024 and 904 bytes, and audioSent ends at 2952, not
    // 5000.
    outcome.offset = ack.bodyLength;
    qint64 pos = ack.bodyLength;
    while (pos < wav.size()) {
        qint64 chunk = qMin<qint64>(1024, wav.size() - pos);
        // With stopAfter 1500 and enough audio the chunks are 1024 and 476; the next comes out as
        // 0 and ends the loop.
        if (stopAfter >= 0)
            chunk = qMin(chunk, stopAfter - outcome.audioSent);
        if (chunk <= 0)
            break;
        if (!sendAll(socket, wav.mid(int(pos), int(chunk))))
            return outcome;
        pos += chunk;
        outcome.audioSent += chunk;
    }
    // This also applies when the audio ended before the limit: the script is not sent and result
    // keeps its defaults.
    if (stopAfter >= 0) {
        socket.disconnectFromHost();
        // The disconnect may already be complete, and waitForDisconnected() is not meant for an
        // unconnected socket.
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(kWaitMs);
        return outcome;
    }
    if (!script.isEmpty() && !sendAll(socket, script))
        return outcome;
    while (true) {
        const Reply packet = readPacket(socket);
        // Status -1 marks progress. A failed read has ok false and ends the loop too, so result.ok
        // tells whether a final reply came.
        if (packet.ok && packet.status == -1) {
            outcome.progress << packet.body;
            continue;
        }
        outcome.result = packet;
        return outcome;
    }
}

QPair<int, QByteArray> StandinClient::httpGet(const QString &host, quint16 port, const QByteArray &target)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(kWaitMs) || !sendAll(socket, "GET " + target + " HTTP/1.0\r\nHost: x\r\n\r\n"))
        return {0, {}};
    QByteArray data;
    // The body has no length check: the response ends when the server closes the connection, or
    // when nothing arrives for one wait.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kWaitMs))
        data += socket.readAll();
    // Picks up bytes that were buffered when the connection closed and the loop ended.
    data += socket.readAll();
    const int split = data.indexOf("\r\n\r\n");
    if (split < 0)
        return {0, {}};
    // "HTTP/1.0 200 OK" splits into three words, the second being the code; a status line without
    // one gives 0.
    const QList<QByteArray> status = data.left(data.indexOf("\r\n")).split(' ');
    return {status.size() > 1 ? status.at(1).toInt() : 0, data.mid(split + 4)};
}
