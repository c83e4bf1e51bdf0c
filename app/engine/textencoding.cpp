/*
 * Tells UTF-8 from local code page bytes by their structure and converts between the two through
 * QString. A file is read whole, classified by detectUtf8 and written to the destination only when
 * it is UTF-8. The result code tells the caller which file to go on with.
 */
#include "textencoding.h"

#include "appstate.h"
#include "localcodec.h"
#include "safefilewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

// Cuts at the first zero byte, so "ab", a zero and "cd" give "ab"; without one the bytes come back
// whole.
static QByteArray upToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

QByteArray utf8ToLocal(const QByteArray &utf8)
{
    return toLocalText(QString::fromUtf8(upToNul(utf8)));
}

QByteArray localToUtf8(const QByteArray &local)
{
    return fromLocalText(upToNul(local)).toUtf8();
}

bool hasUtf8Bom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

static bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Steps from lead byte to lead byte, checking that the continuation bytes each one calls for
// follow it. Plain ASCII and empty input end as Utf8NoBom.
int detectUtf8(const char *data, qint64 length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return Utf8WithBom;
    qint64 i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
        } else if (lead < 0xC0) {
            return NotUtf8;
        } else if (lead < 0xE0) {
            if (i + 1 >= length)
                return Utf8NoBom;
            if (!isContinuation(bytes[i + 1]))
                return NotUtf8;
            i += 2;
        } else if (lead < 0xF0) {
            // A sequence cut off by the end of the data still counts as UTF-8: a final lone E4
            // gives Utf8NoBom, while E4 41 42 gives NotUtf8.
            if (length - i < 3)
                return Utf8NoBom;
            if (!isContinuation(bytes[i + 1]) || !isContinuation(bytes[i + 2]))
                return NotUtf8;
            i += 3;
        } else if (lead <= 0xF4) {
            // Four bytes: emoji, CJK Extension B and the other supplementary planes.
            if (length - i < 4)
                return Utf8NoBom;
            if (!isContinuation(bytes[i + 1]) || !isContinuation(bytes[i + 2])
                || !isContinuation(bytes[i + 3]))
                return NotUtf8;
            i += 4;
        } else {
            return NotUtf8;
        }
    }
    return Utf8NoBom;
}

int convertTextFile(const QString &sourcePath, const QString &destinationPath, QTextCodec *codec)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return ConversionFailed;
    const QByteArray bytes = source.readAll();
    source.close();

    const int code = detectUtf8(bytes.constData(), bytes.size());
    // Returns before any write, so the destination is left untouched and the source stays the file
    // to read.
    if (code == NotUtf8)
        return AlreadyLocal;
    const QByteArray utf8 = upToNul(code == Utf8WithBom ? bytes.mid(3) : bytes);
    const QByteArray converted = codec->fromUnicode(QString::fromUtf8(utf8));
    return writeFileSafely(destinationPath, converted) ? ConvertedFromUtf8 : ConversionFailed;
}

int convertTextFileToLocal(const QString &sourcePath, const QString &destinationPath)
{
    return convertTextFile(sourcePath, destinationPath, localCodec());
}

int copyToTempFolder(QString &path)
{
    const QString destination =
        QStringLiteral("%1/%2").arg(g_tempWavFolder, QFileInfo(path).fileName());
    const int code = convertTextFileToLocal(path, destination);
    // Only a conversion moves path to the copy; otherwise it still names the source.
    if (code == ConvertedFromUtf8)
        path = destination;
    return code;
}
