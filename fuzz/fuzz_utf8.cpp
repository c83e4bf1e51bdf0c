// UTF-8 detection and the conversions to and from the local code page: the
// direct conversions give the codec road's bytes for any input.
#include "fuzzinput.h"
#include "localcodec.h"
#include "textencoding.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    detectUtf8(reinterpret_cast<const char *>(data), qint64(size));
    const QByteArray bytes = fuzzinput::bytes(data, size);
    const int nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    if (utf8ToLocal(bytes) != toLocalText(QString::fromUtf8(text)))
        std::abort();
    if (localToUtf8(bytes) != fromLocalText(text).toUtf8())
        std::abort();
    return 0;
}
