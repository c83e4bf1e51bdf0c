// A script or subtitle file turned into the local code page: UTF-8
// detection, BOM and conversion, written to a file of its own; the text
// handed back is the whole-file codec road's.
#include "fuzzinput.h"
#include "localcodec.h"
#include "textencoding.h"

#include <QDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzinput::quiet();
    static const QString destination = QDir::tempPath() + QStringLiteral("/converted.txt");
    QByteArray text;
    const TextFileConversion code = convertTextFile(fuzzinput::asFile(data, size), destination, localCodec(), &text);
    const QByteArray bytes = fuzzinput::bytes(data, size);
    const Utf8Detection detection = detectUtf8(bytes.constData(), bytes.size());
    QByteArray expected = bytes;
    if (detection != NotUtf8) {
        const QByteArray utf8 = detection == Utf8WithBom ? bytes.mid(3) : bytes;
        const int nul = utf8.indexOf('\0');
        expected = toLocalText(QString::fromUtf8(nul < 0 ? utf8 : utf8.left(nul)));
    }
    if (code != ConversionFailed && text != expected)
        std::abort();
    return 0;
}
