/*
 * Builds the ffmpeg argument list of a conversion, reads progress from ffmpeg's output lines and
 * derives the names of jobs and output files. The output path is the last argument by rule:
 * buildConvertArguments puts it there, conversionOutputPath reads it and withOutputPath replaces
 * it. A path that begins with '-' gets a "file:" prefix on its way into the list, and
 * conversionOutputPath takes it off again.
 */
#include "convertarguments.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Backslashes are escaped whatever specials holds, so a second pass preserves the escapes of the
// first: "C:/a" becomes "C\:/a" as an option value and "C\\:/a" in the filter graph.
QString backslashEscaped(const QString &text, const QString &specials)
{
    QString result;
    result.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || specials.contains(c))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

// A path that ffmpeg would read as an option is made a plain file name.
QString fileArgument(const QString &path)
{
    return path.startsWith(QLatin1Char('-')) ? QStringLiteral("file:") + path : path;
}

// Style values are split on commas by the subtitles filter; a comma or a
// line break in a font name would start a new style field.
QString styleText(const QString &text)
{
    QString result = text;
    result.remove(QRegularExpression(QStringLiteral("[,\\r\\n]")));
    return result;
}

} // namespace

QString escapeFilterOptionValue(const QString &value)
{
    return backslashEscaped(value, QStringLiteral("':="));
}

QString escapeFilterGraphText(const QString &text)
{
    return backslashEscaped(text, QStringLiteral("'[],;"));
}

QString subtitleFilterArgument(const QString &subtitlePath, const SubtitleStyle &style, const QString &charset)
{
    // The subtitles filter reads SRT and ASS alike and takes the style overrides.
    const QString force = QStringLiteral("FontName=%1,FontSize=%2,PrimaryColour=%3,Bold=%4,")
                              .arg(styleText(style.fontName))
                              .arg(style.fontSize)
                              .arg(styleText(style.primaryColour))
                              .arg(style.bold ? 1 : 0)
        + QStringLiteral("Italic=%1,Underline=%2,Outline=0,Shadow=0,MarginV=%3,Outline=%4,OutlineColour=%5")
              .arg(style.italic ? 1 : 0)
              .arg(style.underline ? 1 : 0)
              .arg(style.marginV)
              .arg(style.outline)
              .arg(styleText(style.outlineColour));
    // The order matters: each value is escaped on its own before the colons that separate the
    // options are put between them, so those colons stay bare. The commas inside the style text
    // are escaped only by the last pass over the whole filter.
    QString filter = QStringLiteral("subtitles=") + escapeFilterOptionValue(subtitlePath);
    if (!charset.isEmpty())
        filter += QStringLiteral(":charenc=") + escapeFilterOptionValue(charset);
    filter += QStringLiteral(":force_style=") + escapeFilterOptionValue(force);
    return escapeFilterGraphText(filter);
}

// Red 255, green 128, blue 0 gives "&H0080ff&"; the field width of 2 with '0' as fill keeps the
// zero digits.
QString assColourText(const QColor &colour)
{
    return QStringLiteral("&H%1%2%3&")
        .arg(colour.blue(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.red(), 2, 16, QLatin1Char('0'));
}

QStringList buildConvertArguments(const ConvertOptions &options)
{
    // With -y ffmpeg overwrites an existing output instead of asking first.
    QStringList args{QStringLiteral("-y"), QStringLiteral("-i"), fileArgument(options.source)};
    if (!options.videoSize.isEmpty()) {
        QString size = options.videoSize;
        // The list's "720   X 576" becomes "720*576", one argument without blanks.
        size.replace(QLatin1Char('X'), QLatin1Char('*'));
        size.remove(QRegularExpression(QStringLiteral("\\s")));
        args << QStringLiteral("-s") << size;
    }
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
         << QStringLiteral("slower");
    // A constant quality would override the bit rate: it is the default only.
    if (options.videoRate.isEmpty())
        args << QStringLiteral("-crf") << QStringLiteral("23");
    if (!options.subtitle.isEmpty())
        args << QStringLiteral("-vf")
             << subtitleFilterArgument(options.subtitle, options.style, options.subtitleCharset);
    // The lists show kbit/s; ffmpeg reads a bare number as bit/s.
    if (!options.videoRate.isEmpty()) {
        const QString rate = options.videoRate + QLatin1Char('k');
        // The buffer holds two seconds at the top rate: "1500" gives -b:v 1500k, -maxrate 1500k
        // and -bufsize 3000k.
        args << QStringLiteral("-b:v") << rate << QStringLiteral("-maxrate") << rate << QStringLiteral("-bufsize")
             << QString::number(options.videoRate.toLongLong() * 2) + QLatin1Char('k');
    }
    if (!options.frameRate.isEmpty())
        args << QStringLiteral("-r") << options.frameRate;
    if (!options.audioRate.isEmpty())
        args << QStringLiteral("-ab") << options.audioRate + QLatin1Char('k');
    if (!options.sampleRate.isEmpty())
        args << QStringLiteral("-ar") << options.sampleRate;
    // Sound is mixed down to one channel in every conversion; ConvertOptions has no field for it.
    args << QStringLiteral("-ac") << QStringLiteral("1");
    if (!options.profile.isEmpty())
        args << QStringLiteral("-profile:v") << options.profile;
    args << fileArgument(options.output);
    return args;
}

int convertProgressPercent(const QString &line, qint64 durationMs)
{
    // "frame=  50 fps=... time=00:00:01.96 bitrate=...", or "size=... time=..." without video.
    static const QRegularExpression progress(QStringLiteral("^\\s*(frame|size)=.*\\btime=(-?)(\\d+):(\\d+):(\\d+(\\.\\d*)?)"));
    const QRegularExpressionMatch match = progress.match(line);
    if (!match.hasMatch()) {
        // Before the first frame is written the time is "N/A".
        static const QRegularExpression waiting(QStringLiteral("^\\s*(frame|size)="));
        return waiting.match(line).hasMatch() ? 0 : -1;
    }
    // With an unknown duration or a negative time the line is still a progress line, so the answer
    // is 0 and not -1.
    if (durationMs <= 0 || !match.captured(2).isEmpty())
        return 0;
    const double ms = (match.captured(3).toDouble() * 3600.0 + match.captured(4).toDouble() * 60.0
                       + match.captured(5).toDouble())
        * 1000.0;
    // In double until clamped: a time far past the duration must not overflow the int.
    const double percent = ms / double(durationMs) * 100.0;
    // The cast drops the fraction: time=00:00:01.96 of 8000 ms is 24.5 and gives 24.
    return static_cast<int>(qBound(0.0, percent, 99.0));
}

QString uniqueJobName(const QString &stamp, const QStringList &usedNames)
{
    QString name = stamp;
    // The bare stamp is tried first, then numbers from 2 upward: with T and T-2 taken the result
    // is T-3.
    for (int n = 2; usedNames.contains(name); ++n)
        name = QStringLiteral("%1-%2").arg(stamp).arg(n);
    return name;
}

QString conversionOutputPath(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return QString();
    const QString last = arguments.last();
    if (last == QLatin1String("-"))
        return QString();
    // Only "file:-" is unwrapped, the form fileArgument makes; "file:" before any other name is
    // returned as it stands. mid(5) drops the five characters of the prefix.
    if (last.startsWith(QLatin1String("file:-")))
        return last.mid(5);
    return last;
}

QString partialOutputPath(const QString &output, const QString &token)
{
    const QFileInfo info(output);
    const QString suffix = info.suffix();
    const QString fileName = info.fileName();
    // suffix() is the text after the last dot, so the token lands just before it: "v/a.b.mp4" with
    // token 7 gives "v/a.b.partial-7.mp4". A name without a suffix gets the token at its end.
    QString name = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    name += QStringLiteral(".partial-") + token;
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    // The folder part is copied from output as written, so a relative path stays relative.
    const int slash = output.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? name : output.left(slash + 1) + name;
}

QStringList withOutputPath(QStringList arguments, const QString &path)
{
    // The list was taken by value, so the caller's own arguments still name the final output; an
    // empty list comes back empty.
    if (!arguments.isEmpty())
        arguments.last() = fileArgument(path);
    return arguments;
}
