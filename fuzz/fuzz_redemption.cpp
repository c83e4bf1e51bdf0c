// The stand-in's redemption query: "id=USER,CODE", each side percent-encoded.
#include "fuzzinput.h"
#include "httprequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray query = fuzzinput::bytes(data, size);
    QString user, code;
    if (HttpRequest::redemptionOf(query, &user, &code)) {
        if (!query.contains("id=") || !query.contains(','))
            __builtin_trap();
        if (code != code.trimmed())
            __builtin_trap();
    }
    // The same query inside a whole request line.
    HttpRequest request;
    if (HttpRequest::parse("GET /codeWebService/interfaceDoCharge.vantor?" + query + " HTTP/1.0\r\n\r\n", &request)
        == HttpRequest::State::Complete)
        HttpRequest::redemptionOf(request.query, &user, &code);
    return 0;
}
