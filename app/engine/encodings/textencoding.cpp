#include "textencoding.h"

#include "appstate.h"
#include "localcodec.h"
#include "localutf8.h"
#include "safefilewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cstdint>
#include <cstring>
#include <limits>

static QByteArray upToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

QByteArray utf8ToLocal(const QByteArray &utf8)
{
    const QByteArray text = upToNul(utf8);
    QByteArray local;
    if (utf8ToLocalDirect(text.constData(), text.size(), local))
        return local;
    return toLocalText(QString::fromUtf8(text));
}

QByteArray localToUtf8(const QByteArray &local)
{
    const QByteArray text = upToNul(local);
    QByteArray utf8;
    if (localToUtf8Direct(text.constData(), text.size(), utf8))
        return utf8;
    return fromLocalText(text).toUtf8();
}

bool hasUtf8Bom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

static bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Where the run of ASCII bytes from i ends, eight bytes at a step.
static qint64 asciiRunEnd(const char *data, qint64 i, qint64 length)
{
    for (; length - i >= 8; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, data + i, 8);
        if (eight & 0x8080808080808080u)
            break;
    }
    while (i < length && static_cast<unsigned char>(data[i]) < 0x80)
        ++i;
    return i;
}

Utf8Detection detectUtf8(const char *data, qint64 length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return Utf8WithBom;
    qint64 i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            i = asciiRunEnd(data, i + 1, length);
        } else if (lead < 0xC0) {
            return NotUtf8;
        } else if (lead < 0xE0) {
            if (i + 1 >= length)
                return Utf8NoBom;
            if (!isContinuation(bytes[i + 1]))
                return NotUtf8;
            i += 2;
        } else if (lead < 0xF0) {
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

// The length of data up to its last whole UTF-8 sequence: a sequence cut by
// the end of a piece waits for the next piece.
static int wholeSequencesLength(const char *data, int size)
{
    for (int back = 1; back <= qMin(4, size); ++back) {
        const auto lead = static_cast<unsigned char>(data[size - back]);
        if (isContinuation(lead))
            continue;
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        return length > back ? size - back : size;
    }
    return size;
}

// Reads a UTF-8 file in pieces and converts each to the local code page on
// the way, so a long file is not held twice. False, with local unspecified,
// when the file is anything but well-formed UTF-8 without NUL bytes: the
// whole-file road decides then.
static bool readUtf8AsLocal(QFile &file, QByteArray &local, Utf8Detection *detection)
{
    constexpr int kPiece = 64 * 1024;
    QByteArray buffer(kPiece + 4, Qt::Uninitialized);
    char *piece = buffer.data();
    local.reserve(int(qBound<qint64>(0, file.size(), std::numeric_limits<int>::max() / 2)));
    *detection = Utf8NoBom;
    int carried = 0;
    for (bool first = true;; first = false) {
        const qint64 read = file.read(piece + carried, kPiece);
        if (read < 0)
            return false;
        const char *start = piece;
        int size = carried + int(read);
        if (first && size >= 3 && std::memcmp(piece, "\xEF\xBB\xBF", 3) == 0) {
            *detection = Utf8WithBom;
            start += 3;
            size -= 3;
        }
        if (std::memchr(start, '\0', size_t(size)))
            return false;
        const int whole = read == 0 ? size : wholeSequencesLength(start, size);
        if (!utf8ToLocalDirect(start, whole, local))
            return false;
        if (read == 0)
            return true;
        carried = size - whole;
        std::memmove(piece, start + whole, size_t(carried));
    }
}

// The text of a UTF-8 file (without its byte-order mark, up to a NUL) in codec.
static QByteArray convertedText(const QByteArray &bytes, Utf8Detection detection, QTextCodec *codec)
{
    const QByteArray utf8 = upToNul(detection == Utf8WithBom ? bytes.mid(3) : bytes);
    QByteArray converted;
    if (codec == localCodec() && utf8ToLocalDirect(utf8.constData(), utf8.size(), converted))
        return converted;
    return codec->fromUnicode(QString::fromUtf8(utf8));
}

// codec null: the local code page, converted directly where it can be (the
// codec is not even loaded then).
static TextFileConversion convertText(const QString &sourcePath, const QString &destinationPath,
                                      QTextCodec *codec, QByteArray *text)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return ConversionFailed;
    QByteArray bytes;
    Utf8Detection detection = NotUtf8;
    if (codec || !readUtf8AsLocal(source, bytes, &detection)) {
        if (!source.seek(0))
            return ConversionFailed;
        bytes = source.readAll();
        detection = detectUtf8(bytes.constData(), bytes.size());
        if (detection != NotUtf8)
            bytes = convertedText(bytes, detection, codec ? codec : localCodec());
    }
    source.close();
    if (text)
        *text = bytes;
    if (detection == NotUtf8)
        return AlreadyLocal;
    return writeFileSafely(destinationPath, bytes) ? ConvertedFromUtf8 : ConversionFailed;
}

TextFileConversion convertTextFile(const QString &sourcePath, const QString &destinationPath,
                                   QTextCodec *codec, QByteArray *text)
{
    return convertText(sourcePath, destinationPath, codec == localCodec() ? nullptr : codec, text);
}

TextFileConversion convertTextFileToLocal(const QString &sourcePath, const QString &destinationPath)
{
    return convertText(sourcePath, destinationPath, nullptr, nullptr);
}

TextFileConversion copyToTempFolder(QString &path, QByteArray *text, JobFolderHold *hold)
{
    // A folder of its own: copies of files of one name, of this run or of
    // another instance's, never meet.
    const QString folder = g_tempWavFolder.isEmpty() ? QString() : createJobFolder(g_tempWavFolder);
    const QString destination = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QFileInfo(path).fileName();
    const TextFileConversion code = convertText(path, destination, nullptr, text);
    if (code != ConvertedFromUtf8) {
        removeJobFolder(folder);
        return code;
    }
    path = destination;
    if (hold)
        *hold = holdJobFolder(folder);
    return code;
}
