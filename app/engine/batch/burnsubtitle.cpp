/*
 * Decides whether a subtitle file can be burnt in and which charset goes with it. The raw bytes
 * pick the encoding, a strict decode turns them into UTF-8, and that text is searched for at least
 * one subtitle. The first step that fails sets the problem text and ends the check.
 */
#include "burnsubtitle.h"

#include "subtitleformats.h"
#include "textencoding.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

namespace {

const char kLocalCharset[] = "GB18030";

// The marks of little-endian and big-endian UTF-16; the codec takes the byte order from them.
bool hasUtf16Mark(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// The text as UTF-8; false when the bytes are not text in the file's encoding.
bool decodedAsUtf8(const QByteArray &bytes, const QByteArray &charset, QByteArray *utf8)
{
    QTextCodec *codec = QTextCodec::codecForName(charset);
    if (!codec)
        return false;
    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // remainingChars counts input that stops inside a character, so a file cut off in the middle
    // of one is refused too.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return false;
    // The GB18030 decoder puts replacement characters in silently: text
    // that does not give its bytes back was not in this encoding.
    if (charset == kLocalCharset && codec->fromUnicode(text) != bytes)
        return false;
    *utf8 = text.toUtf8();
    return true;
}

bool isAssFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("ass") || suffix == QLatin1String("ssa");
}

bool hasSubtitles(const QString &path, const QByteArray &utf8)
{
    if (isAssFile(path)) {
        for (const QByteArray &line : utf8.split('\n')) {
            // One event line is enough; a script with only headers, styles or "Comment:" lines has
            // nothing to show.
            if (line.trimmed().startsWith("Dialogue:"))
                return true;
        }
        return false;
    }
    SrtEntryList entries;
    parseSubRipText(utf8, entries);
    return !entries.isEmpty();
}

} // namespace

BurnSubtitle inspectBurnSubtitle(const QString &path)
{
    BurnSubtitle result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = QStringLiteral("无法读取字幕文件，请检查文件是否存在！");
        return result;
    }
    const QByteArray bytes = file.readAll();
    QByteArray utf8;
    bool decoded = false;
    if (hasUtf16Mark(bytes)) {
        decoded = decodedAsUtf8(bytes, QByteArrayLiteral("UTF-16"), &utf8);
    } else if (detectUtf8(bytes.constData(), bytes.size()) != NotUtf8) {
        decoded = decodedAsUtf8(bytes, QByteArrayLiteral("UTF-8"), &utf8);
    } else {
        result.charset = QString::fromLatin1(kLocalCharset);
        decoded = decodedAsUtf8(bytes, kLocalCharset, &utf8);
    }
    // A NUL catches binary data and UTF-16 without its mark, which can decode without an error:
    // the bytes 41 00 are valid UTF-8.
    if (!decoded || utf8.contains('\0')) {
        result.problem = QStringLiteral("无法识别字幕文件的编码，请使用 UTF-8 或 GBK 编码的字幕文件！");
        return result;
    }
    if (!hasSubtitles(path, utf8))
        result.problem = QStringLiteral("字幕文件中没有可用的字幕，请检查文件格式！");
    return result;
}
