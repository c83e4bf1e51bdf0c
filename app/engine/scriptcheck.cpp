/*
 * Tells whether a script file holds nothing but white space and, if so, builds the message that
 * refuses it. An empty result means no refusal.
 */
#include "scriptcheck.h"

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

QString emptyScriptRefusal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Reads only until the first character of text.
    const int kBlock = 64 * 1024;
    // An empty file gives an empty block, which counts as blank. Only this first block can start
    // with the byte order mark, so later ones go straight to allBlank.
    QByteArray block = file.read(kBlock);
    if (!isBlankScriptText(block))
        return QString();
    while (!(block = file.read(kBlock)).isEmpty()) {
        if (!allBlank(block))
            return QString();
    }
    // A read error ends the loop just like the end of the file.
    if (file.error() != QFileDevice::NoError)
        return QString();
    return QStringLiteral("文本文件“%1”没有内容，请选择有字幕文稿的文本文件！").arg(QFileInfo(path).fileName());
}
