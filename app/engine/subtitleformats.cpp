/*
 * Converts between subtitle entries and the text formats SubRip, plain text, LRC, ASS and WebVTT.
 * Entry texts are held in the local code page with '\n' between lines. The writers build the whole
 * output in memory, split or join each text through textLines(), convert it to the chosen codec or
 * to UTF-8, and hand it to writeWholeFile(). The readers load the whole file: parseResultText()
 * walks it block by block with a LineReader, while loadTextLines() makes one entry of each line
 * and leaves its times unset.
 */
#include "subtitleformats.h"

#include "localcodec.h"
#include "textencoding.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCodec>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// The lines of an entry text; empty inner lines are dropped because an empty
// line ends a SubRip or WebVTT cue.
QList<QByteArray> textLines(const QByteArray &text)
{
    // Without a line feed the text is returned untouched. Otherwise "a\r\n\r\nb" splits into
    // "a\r", "\r" and "b", loses the carriage returns and then the empty middle line, and gives
    // "a" and "b".
    if (!text.contains('\n'))
        return {text};
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    lines.removeAll(QByteArray());
    // A text of nothing but line ends still yields one empty line, so callers can count on at
    // least one.
    if (lines.isEmpty())
        lines.append(QByteArray());
    return lines;
}

QByteArray joinedText(const QByteArray &text, const char *separator)
{
    return textLines(text).join(separator);
}

// Writes the whole file at once so a failed write never leaves half a file.
bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeEncoded(const QString &path, const QByteArray &codecName, const QString &text)
{
    // An unknown codec name fails here, before the target file is opened.
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    if (!codec)
        return false;
    return writeWholeFile(path, codec->fromUnicode(text));
}

QString linesEachEndedBy(const QByteArray &text, const QString &lineEnd)
{
    QString out;
    for (const QByteArray &line : textLines(text)) {
        out += fromLocalText(line);
        out += lineEnd;
    }
    return out;
}

QByteArray printed(const char *format, int a, int b, int c, int d, int e, int f, int g, int h)
{
    char buffer[128];
    // snprintf returns the length the full text would have had, or a negative value on error; the
    // bound keeps the count between 0 and 127, the characters the buffer can hold before its
    // terminator. The format must take exactly eight ints.
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f, g, h);
    return QByteArray(buffer, qBound(0, n, int(sizeof buffer) - 1));
}

// A decimal number as scanf's "%d" reads it: leading white space, a sign,
// digits; nothing readable leaves 0. Out-of-range values are clamped.
const char *readInt(const char *p, int32_t *value)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
        ++p;
    char *end = nullptr;
    // The wider type lets the clamp below see numbers beyond 32 bits: 3000000000 becomes
    // 2147483647.
    const long long n = std::strtoll(p, &end, 10);
    // Without digits the value keeps what the caller had in it, and the null result stops further
    // parsing of the line.
    if (end == p)
        return nullptr;
    *value = int32_t(qBound<long long>(std::numeric_limits<int32_t>::min(), n,
                                       std::numeric_limits<int32_t>::max()));
    return end;
}

void parseIndexLine(const QByteArray &line, bool withSecondIndex, SrtEntry &entry)
{
    // With withSecondIndex the line "12,7" gives index 12 and secondIndex 7; without it only the
    // 12 is taken. The comma must follow the first number directly.
    const char *p = readInt(line.constData(), &entry.index);
    if (p && withSecondIndex && *p == ',')
        readInt(p + 1, &entry.secondIndex);
}

bool isBlank(const QByteArray &line)
{
    return line.isEmpty() || line == "\r";
}

QByteArray cutAtCarriageReturn(const QByteArray &line)
{
    const int cr = line.indexOf('\r');
    return cr < 0 ? line : line.left(cr);
}

// Lines of a buffer: each ends at a line feed, a carriage return before it
// stays; a final piece without a line feed is a line when not empty.
class LineReader
{
public:
    explicit LineReader(const QByteArray &text, int from) : m_text(text), m_pos(from) {}
    bool next(QByteArray *line)
    {
        if (m_pos >= m_text.size())
            return false;
        int end = m_text.indexOf('\n', m_pos);
        if (end < 0)
            end = m_text.size();
        *line = m_text.mid(m_pos, end - m_pos);
        // After a last line without a line feed this lies one past the size, which the >= tests
        // above and in peekBlank() take as the end.
        m_pos = end + 1;
        return true;
    }
    // Looks at the next line without consuming it. It is false at the end of the text, which is
    // what ends the caller's skipping loop.
    bool peekBlank() const
    {
        if (m_pos >= m_text.size())
            return false;
        const char c = m_text.at(m_pos);
        return c == '\n' || (c == '\r' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == '\n');
    }

private:
    // A reference, not a copy: the buffer must outlive the reader.
    const QByteArray &m_text;
    int m_pos;
};

} // namespace

QByteArray srtTimeLine(const SrtTime &start, const SrtTime &end)
{
    return printed("%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d", start.hour, start.minute,
                   start.second, start.millisecond, end.hour, end.minute, end.second,
                   end.millisecond);
}

bool exportSrtFile(const SrtEntryList &entries, const QString &path, const QByteArray &codecName)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString out;
    // Blocks are numbered from 1 in list order; the index stored in an entry is not used.
    int number = 1;
    for (const SrtEntry &entry : entries) {
        out += QString::number(number++);
        out += lineEnd;
        out += QLatin1String(srtTimeLine(entry.start, entry.end));
        out += lineEnd;
        out += linesEachEndedBy(entry.text, lineEnd);
        // This second line end makes the empty line that closes the block.
        out += lineEnd;
    }
    return writeEncoded(path, codecName, out);
}

bool exportTxtFile(const SrtEntryList &entries, const QString &path, const QByteArray &codecName)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString out;
    for (const SrtEntry &entry : entries)
        out += linesEachEndedBy(entry.text, lineEnd);
    return writeEncoded(path, codecName, out);
}

bool exportLrcFile(const SrtEntryList &entries, const QString &path, const QByteArray &codecName)
{
    QString out;
    for (const SrtEntry &entry : entries) {
        char tag[64];
        // LRC counts hundredths, so the division cuts the last digit: 1 min 2 s 345 ms becomes
        // [01:02.34].
        std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", entry.start.minute, entry.start.second,
                      entry.start.millisecond / 10);
        out += QLatin1String(tag);
        // A lyric line has one tag and one line of text, so the lines of an entry are joined by
        // spaces.
        out += fromLocalText(joinedText(entry.text, " "));
        out += QStringLiteral("\r\n");
    }
    return writeEncoded(path, codecName, out);
}

int writeAssFile(const QString &path, const SrtEntryList &entries, const QString &title)
{
    QByteArray out =
        "[Script Info]\r\n; This is an Advanced Sub Station Alpha v4+ script.\r\nTitle: ";
    out += title.toUtf8();
    out += "\r\nScriptType: v4.00+\r\nCollisions: Normal\r\nPlayDepth: 0\r\n\r\n"
           "[V4+ Styles]\r\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
           "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
           "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
           "Style: Default, Arial, 20, &H00FFFFFF, &H0300FFFF, &H00000000, &H02000000, 0, 0, 0, "
           "0, 100, 100, 0, 0, 1, 2, 1, 2, 10, 10, 10, 1\r\n\r\n"
           "[Events]\r\n"
           "Format: Layer, Start, End, Style, Actor, MarginL, MarginR, MarginV, Effect, Text";
    out += "\r\n";
    for (const SrtEntry &entry : entries) {
        // The values follow the order of the Format line under [Events]: layer, start, end, style,
        // an empty actor, three zero margins and an empty effect. The text comes last because it
        // may itself contain commas.
        out += printed("Dialogue: 0,%01d:%02d:%02d.%02d,%01d:%02d:%02d.%02d,Default,,0,0,0,,",
                       entry.start.hour, entry.start.minute, entry.start.second,
                       entry.start.millisecond / 10, entry.end.hour, entry.end.minute,
                       entry.end.second, entry.end.millisecond / 10);
        // "\N" is the line break inside an ASS text; a real one would end the Dialogue line.
        out += localToUtf8(joinedText(entry.text, "\\N"));
        out += "\r\n";
    }
    return writeWholeFile(path, out) ? 0 : -1;
}

int writeVttFile(const QString &path, const SrtEntryList &entries)
{
    QByteArray out = "WEBVTT\r\n\r\n";
    for (const SrtEntry &entry : entries) {
        out += printed("%02d:%02d:%02d.%03d --> %02d:%02d:%02d.%03d", entry.start.hour,
                       entry.start.minute, entry.start.second, entry.start.millisecond,
                       entry.end.hour, entry.end.minute, entry.end.second,
                       entry.end.millisecond);
        out += "\r\n";
        for (const QByteArray &line : textLines(entry.text)) {
            out += localToUtf8(line);
            out += "\r\n";
        }
        out += "\r\n";
    }
    return writeWholeFile(path, out) ? 0 : -1;
}

SrtTime parseSrtTime(const QByteArray &word)
{
    int h = 0, m = 0, s = 0, ms = 0;
    // sscanf stops at the first mismatch and the remaining parts stay 0: "00:01:02" gives 1 min 2
    // s 0 ms, and an empty word gives time zero.
    std::sscanf(word.constData(), "%02d:%02d:%02d,%03d", &h, &m, &s, &ms);
    SrtTime time;
    time.hour = int16_t(h);
    time.minute = int16_t(m);
    time.second = int16_t(s);
    time.millisecond = int16_t(ms);
    return time;
}

// Appends to entries without clearing them. A block is an index line, a time line and one or more
// text lines up to an empty line; if the text ends before the first text line, the unfinished
// block is dropped.
void parseResultText(const QByteArray &text, SrtEntryList &entries, bool withSecondIndex)
{
    LineReader reader(text, hasUtf8Bom(text) ? 3 : 0);
    QByteArray line;
    for (;;) {
        // Extra blank lines between blocks are skipped so the blocks stay in step.
        while (reader.peekBlank())
            reader.next(&line);
        SrtEntry entry;
        if (!reader.next(&line))
            return;
        parseIndexLine(line, withSecondIndex, entry);

        if (!reader.next(&line))
            return;
        // simplified() folds runs of white space, so word 0 is the start, word 1 the arrow and
        // word 2 the end. value() gives an empty word where one is missing, hence time zero.
        const QList<QByteArray> words = line.simplified().split(' ');
        entry.start = parseSrtTime(words.value(0));
        entry.end = parseSrtTime(words.value(2));

        if (!reader.next(&line))
            return;
        QByteArray body = cutAtCarriageReturn(line);
        if (body.isEmpty()) {
            // An empty text drops the block; the separator after it is skipped.
            if (!reader.next(&line))
                return;
            continue;
        }
        // Further text lines up to the empty line that ends the block.
        while (reader.next(&line) && !isBlank(line)) {
            body += '\n';
            body += cutAtCarriageReturn(line);
        }
        entry.text = body;
        entries.append(entry);
    }
}

int loadResultFile(const QString &path, SrtEntryList &entries)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    file.close();
    // The result 1 says only that the file could be opened; it may have added no entries.
    parseResultText(bytes, entries, false);
    return 1;
}

bool loadSubtitleResultFile(const QString &path, SrtEntryList &entries)
{
    return loadResultFile(path, entries) == 1;
}

// The result reports an overlong line, not success: it is false for a file that cannot be opened
// too, with entries left empty.
bool loadTextLines(const QString &path, SrtEntryList &entries)
{
    entries.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    if (hasUtf8Bom(bytes))
        bytes.remove(0, 3);

    QStringList lines = fromLocalText(bytes).split(QLatin1Char('\n'));
    // The piece after a final line feed is not a line: "a\nb\n" gives two entries. Empty lines
    // further up stay as entries with empty text.
    if (lines.last().isEmpty())
        lines.removeLast();
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
    bool tooLong = false;
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        SrtEntry entry;
        entry.text = toLocalText(line);
        entries.append(entry);
        // Counts on a copy because remove() works in place and the line's own spaces must not be
        // lost. 25 characters besides white space still pass, 26 do not.
        if (!tooLong && QString(line).remove(whiteSpace).size() > 25)
            tooLong = true;
    }
    return tooLong;
}
