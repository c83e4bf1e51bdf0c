#include "scriptcheck.h"

#include "subtitleformats.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool allBlank(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (!isBlankByte(c))
            return false;
    return true;
}

} // namespace

bool isBlankScriptText(const QByteArray &bytes)
{
    return allBlank(bytes.startsWith(kUtf8Bom) ? bytes.mid(kUtf8Bom.size()) : bytes);
}

namespace {

// False only when the file was read to its end and held no text.
bool textFileHasText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    // Reads only until the first character of text.
    const int kBlock = 64 * 1024;
    QByteArray block = file.read(kBlock);
    if (!isBlankScriptText(block))
        return true;
    while (!(block = file.read(kBlock)).isEmpty()) {
        if (!allBlank(block))
            return true;
    }
    return file.error() != QFileDevice::NoError;
}

// A SubRip script is sent as its entries' texts, so those must hold text.
bool subRipHasText(const QString &path)
{
    SrtEntryList entries;
    if (!loadSubtitleResultFile(path, entries))
        return true;
    for (const SrtEntry &entry : qAsConst(entries))
        if (!isBlankScriptText(entry.text))
            return true;
    return false;
}

} // namespace

QString emptyScriptRefusal(const QString &path)
{
    const QFileInfo info(path);
    const bool subRip = info.suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive) == 0;
    if (!info.isFile() || (subRip ? subRipHasText(path) : textFileHasText(path)))
        return QString();
    return QStringLiteral("文本文件“%1”没有内容，请选择有字幕文稿的文本文件！").arg(info.fileName());
}
