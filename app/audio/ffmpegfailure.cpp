/*
 * Turns the tail of an ffmpeg log into one sentence for the user. ffmpegFailureReason picks the
 * line that explains the failure, relying on ffmpegErrorText to recognise system and libav error
 * texts, and failureInUserWords translates the result where it has a translation. Nothing is kept
 * between calls except the table of known texts, built on first use.
 */
#include "ffmpegfailure.h"

#include <QRegularExpression>

extern "C" {
#include <libavutil/error.h>
}

namespace {

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The texts ffmpeg puts after "<file>: " or "<what failed>: ".
const QStringList &knownErrorTexts()
{
    static const QStringList texts = [] {
        QStringList list;
        // errno values: 1 to 133 on Linux.
        for (int code = 1; code <= 133; ++code)
            list << errorText(AVERROR(code));
        // libav's own codes lie outside the errno range and have to be listed one by one.
        for (int code : {AVERROR_BSF_NOT_FOUND, AVERROR_BUG, AVERROR_BUFFER_TOO_SMALL, AVERROR_DECODER_NOT_FOUND,
                         AVERROR_DEMUXER_NOT_FOUND, AVERROR_ENCODER_NOT_FOUND, AVERROR_EOF, AVERROR_EXIT,
                         AVERROR_EXTERNAL, AVERROR_FILTER_NOT_FOUND, AVERROR_INVALIDDATA, AVERROR_MUXER_NOT_FOUND,
                         AVERROR_OPTION_NOT_FOUND, AVERROR_PATCHWELCOME, AVERROR_PROTOCOL_NOT_FOUND,
                         AVERROR_STREAM_NOT_FOUND, AVERROR_UNKNOWN})
            list << errorText(code);
        list.removeAll(QString());
        return list;
    }();
    return texts;
}

// "[libx264 @ 0x55d0c2e4] kb/s:35.11": an encoder's closing statistics.
bool isComponentReport(const QString &line)
{
    // A report that mentions "Error" or "error" is not skipped, since it may be the reason itself;
    // "rror" matches both spellings.
    static const QRegularExpression report(QStringLiteral("^\\[[^\\]]* @ 0x[0-9a-f]+\\] "));
    return report.match(line).hasMatch() && !line.contains(QLatin1String("rror"));
}

} // namespace

QString failureInUserWords(const QString &error)
{
    static const struct
    {
        const char *ffmpeg;
        const char *shown;
    } texts[] = {
        {"No such file or directory", "找不到文件或文件夹"},
        {"Permission denied", "没有访问权限"},
        {"Operation not permitted", "不允许的操作"},
        {"No space left on device", "磁盘空间不足"},
        {"File too large", "文件超出了允许的大小"},
        {"Read-only file system", "文件系统只读，无法写入"},
        {"Is a directory", "同名的文件夹已存在"},
        {"Invalid data found when processing input", "文件数据无效，无法读取"},
        {"Conversion failed!", "转换失败"},
    };
    // Only an exact match is translated, so a text with a file name or other detail in it comes
    // back unchanged.
    for (const auto &text : texts) {
        if (error == QLatin1String(text.ffmpeg))
            return QString::fromUtf8(text.shown);
    }
    return error;
}

QString ffmpegFailureText(const QStringList &lines)
{
    return failureInUserWords(ffmpegFailureReason(lines));
}

QString ffmpegErrorText(const QString &line)
{
    const QString text = line.trimmed();
    // Splitting at the last ": " drops all prefixes: "Error opening input: a.mp4: Permission
    // denied" leaves "Permission denied".
    const int colon = text.lastIndexOf(QLatin1String(": "));
    if (colon < 0 || !knownErrorTexts().contains(text.mid(colon + 2)))
        return QString();
    return text.mid(colon + 2);
}

QString ffmpegFailureReason(const QStringList &lines)
{
    // Known error texts win over position: with "a.wav: Permission denied" followed by "Conversion
    // failed!", this pass returns "Permission denied" and the closing line is never considered.
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QString error = ffmpegErrorText(lines.at(i));
        if (!error.isEmpty())
            return error;
    }
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QString &line = lines.at(i);
        // The emptiness test comes first because at(0) needs a character; indentation is judged on
        // the untrimmed line.
        if (line.trimmed().isEmpty() || line.at(0).isSpace() || isComponentReport(line))
            continue;
        return line.trimmed();
    }
    return QString();
}
