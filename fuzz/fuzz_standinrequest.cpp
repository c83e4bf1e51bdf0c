// The stand-in's request readers: a packet header and JSON body of the
// service, and an HTTP request with its form body.
#include "fuzzinput.h"
#include "httprequest.h"
#include "packetheader.h"
#include "requestbody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzinput::bytes(data, size);
    PacketHeader header;
    PacketHeader::decode(bytes, header);
    RequestBody body;
    if (body.parse(bytes.mid(PacketHeader::Size))) {
        for (const char *key : {"username", "password", "session", "duration", "audio_size"}) {
            body.text(key);
            body.number(key, -1);
        }
    }
    HttpRequest request;
    if (HttpRequest::parse(bytes, &request) == HttpRequest::State::Complete)
        HttpRequest::formFields(request.body);
    return 0;
}
