/*
 * Cuts the incoming bytes into pieces with a small state machine: append() collects them and
 * next() takes from the front of the buffer what the current state can use. After a request the
 * state is Done, in which append() ignores bytes and next() empties the buffer. The owner must
 * therefore call expectUpload() before either of them, or upload bytes that came along with the
 * request are lost.
 */
#include "requeststream.h"

void RequestStream::append(const QByteArray &bytes)
{
    if (m_state == State::Done || m_state == State::Broken)
        return;
    m_buffer += bytes;
}

RequestStream::Piece RequestStream::next()
{
    Piece piece;
    switch (m_state) {
    case State::Header:
        if (m_buffer.size() < PacketHeader::Size)
            break;
        PacketHeader::decode(m_buffer, m_header);
        m_buffer.remove(0, PacketHeader::Size);
        // A length sent without the body flag is ignored; otherwise the Body state would wait for
        // bytes that are not part of the request.
        if (!m_header.hasBody)
            m_header.bodyLength = 0;
        if (m_header.magic != PacketHeader::Magic || m_header.command < 1 || m_header.command > 10
            || m_header.bodyLength < 0 || m_header.bodyLength > MaxBody) {
            m_state = State::Broken;
            m_buffer.clear();
            piece.kind = Piece::Kind::BadHeader;
            piece.header = m_header;
            break;
        }
        m_state = State::Body;
        // Goes straight on, since a request without a body needs no further bytes.
        return next();
    case State::Body:
        if (m_buffer.size() < m_header.bodyLength)
            break;
        piece.kind = Piece::Kind::Request;
        piece.header = m_header;
        piece.bytes = m_buffer.left(m_header.bodyLength);
        m_buffer.remove(0, m_header.bodyLength);
        // One request per connection: what follows is an upload or nothing.
        m_state = State::Done;
        break;
    case State::Audio:
        return takeUpload(Piece::Kind::Audio, &m_audioLeft);
    case State::Script:
        return takeUpload(Piece::Kind::Script, &m_scriptLeft);
    case State::Done:
    case State::Broken:
        m_buffer.clear();
        break;
    }
    return piece;
}

void RequestStream::expectUpload(qint64 audioBytes, qint64 scriptBytes)
{
    m_uploading = true;
    m_audioLeft = qMax<qint64>(0, audioBytes);
    m_scriptLeft = qMax<qint64>(0, scriptBytes);
    // With nothing to come the state is Done and uploadComplete() is true at once.
    m_state = m_audioLeft > 0 ? State::Audio : m_scriptLeft > 0 ? State::Script : State::Done;
}

void RequestStream::finish()
{
    m_state = State::Done;
    m_buffer.clear();
}

RequestStream::Piece RequestStream::takeUpload(Piece::Kind kind, qint64 *left)
{
    Piece piece;
    if (m_buffer.isEmpty())
        return piece;
    // With 100 bytes buffered and 60 audio bytes left, 60 are taken and 40 stay for the script.
    const int n = int(qMin<qint64>(m_buffer.size(), *left));
    piece.kind = kind;
    piece.bytes = m_buffer.left(n);
    m_buffer.remove(0, n);
    *left -= n;
    if (*left == 0)
        m_state = kind == Piece::Kind::Audio && m_scriptLeft > 0 ? State::Script : State::Done;
    return piece;
}
