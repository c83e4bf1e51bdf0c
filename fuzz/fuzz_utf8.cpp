// UTF-8 detection and the conversion to the local code page.
#include "fuzzinput.h"
#include "textencoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    detectUtf8(reinterpret_cast<const char *>(data), qint64(size));
    const QByteArray bytes = fuzzinput::bytes(data, size);
    utf8ToLocal(bytes);
    localToUtf8(bytes);
    return 0;
}
