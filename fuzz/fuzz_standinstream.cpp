// The stand-in's reading of a service connection: the input arrives in
// pieces (the first byte sets their length) and is cut into the request
// packet and, for an audio job, the upload its body announces.
#include "fuzzinput.h"
#include "requestbody.h"
#include "requeststream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = data[0] + 1;
    const QByteArray input = fuzzinput::bytes(data + 1, size - 1);
    RequestStream stream;
    qint64 taken = 0;
    for (int at = 0; at < input.size(); at += piece) {
        stream.append(input.mid(at, piece));
        for (RequestStream::Piece next = stream.next(); next.kind != RequestStream::Piece::Kind::None;
             next = stream.next()) {
            taken += next.bytes.size();
            if (next.kind == RequestStream::Piece::Kind::Request && next.header.command == 6) {
                RequestBody body;
                if (body.parse(next.bytes))
                    stream.expectUpload(qBound<qint64>(0, body.number("audio_size", 0), 1 << 20),
                                        qBound<qint64>(0, body.number("text_size", 0), 1 << 20));
            }
            if (next.kind == RequestStream::Piece::Kind::Request && next.bytes.size() > RequestStream::MaxBody)
                __builtin_trap();
        }
        if (stream.audioLeft() < 0 || stream.scriptLeft() < 0 || taken > input.size())
            __builtin_trap();
    }
    return 0;
}
