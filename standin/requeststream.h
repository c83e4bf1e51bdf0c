#pragma once

#include "packetheader.h"

#include <QByteArray>

// What a client sends on one service connection, cut into pieces as the
// bytes arrive: a request packet (header and body); after an audio request
// the owner announces the upload, and its raw audio and script bytes follow.
// Holds at most one unread packet.
class RequestStream
{
public:
    static constexpr int MaxBody = 64 * 1024;

    enum class State { Header, Body, Audio, Script, Done, Broken };
    struct Piece
    {
        enum class Kind { None, Request, BadHeader, Audio, Script };
        Kind kind = Kind::None;
        PacketHeader header;  // Request, BadHeader
        QByteArray bytes;     // Request: its body; Audio, Script: the next bytes
    };

    void append(const QByteArray &bytes);
    // The next piece; None when more bytes are needed or nothing more is read.
    Piece next();

    // After a request: this many audio bytes, then script bytes, follow.
    void expectUpload(qint64 audioBytes, qint64 scriptBytes);
    // Nothing more is read; what comes is dropped.
    void finish();

    State state() const { return m_state; }
    qint64 audioLeft() const { return m_audioLeft; }
    qint64 scriptLeft() const { return m_scriptLeft; }
    // The upload has arrived whole.
    bool uploadComplete() const { return m_uploading && m_audioLeft == 0 && m_scriptLeft == 0; }

private:
    Piece takeUpload(Piece::Kind kind, qint64 *left);

    State m_state = State::Header;
    QByteArray m_buffer;
    PacketHeader m_header;
    qint64 m_audioLeft = 0;
    qint64 m_scriptLeft = 0;
    bool m_uploading = false;
};
