#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// How a burnt-in subtitle looks (libass style overrides).
struct SubtitleStyle
{
    QString fontName = QStringLiteral("Microsoft YaHei");
    int fontSize = 16;
    QString primaryColour = QStringLiteral("&Hffffff&");
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int marginV = 10;
    int outline = 0;
    QString outlineColour = QStringLiteral("&H000&");
};

// One conversion as the page's controls give it; an empty text keeps the
// source's own setting.
struct ConvertOptions
{
    QString source;
    QString subtitle;  // empty: nothing burnt in
    QString subtitleCharset;  // the subtitle file's encoding; empty: UTF-8
    QString output;
    QString videoSize;   // as the size list shows it, e.g. "720   X 576"
    QString videoRate;   // kbit/s
    QString frameRate;
    QString audioRate;   // kbit/s
    QString sampleRate;  // Hz
    QString profile;     // "baseline", "main" or "high"
    SubtitleStyle style;
};

// Escapes one option value of an ffmpeg filter (the level of "key=value:...").
QString escapeFilterOptionValue(const QString &value);
// Escapes a whole filter description so the filter graph parser leaves it in one piece.
QString escapeFilterGraphText(const QString &text);
// The "-vf" value that burns the subtitle file in with the given style;
// charset, when given, is the file's encoding (UTF-8 otherwise).
QString subtitleFilterArgument(const QString &subtitlePath, const SubtitleStyle &style,
                               const QString &charset = QString());
// "&H" + blue, green, red as two lowercase hex digits each + "&".
QString assColourText(const QColor &colour);
// The ffmpeg argument list (without the program name) of one conversion.
QStringList buildConvertArguments(const ConvertOptions &options);
// Percent of the source's duration that one line of ffmpeg's output says is
// written ("time=", the output's own clock whatever its frame rate), 0 to 99
// (the end is for the finished file); -1 when the line is not a progress line.
int convertProgressPercent(const QString &line, qint64 durationMs);
// The job name: the time stamp, with "-2", "-3", ... while a job of this
// session already has it.
QString uniqueJobName(const QString &stamp, const QStringList &usedNames);
// The file a conversion writes: its last argument ("file:" taken off a name
// that begins with '-'); empty when it writes no file of its own ("-").
QString conversionOutputPath(const QStringList &arguments);
// Where ffmpeg writes before the result gets the output's name: the same
// folder and extension (ffmpeg picks the container by it), token making it unique.
QString partialOutputPath(const QString &output, const QString &token);
// The arguments with the last one, the output, naming path instead.
QStringList withOutputPath(QStringList arguments, const QString &path);
