#include "subtitleformats.h"

#include "localcodec.h"
#include "localutf8.h"
#include "safefilewrite.h"
#include "textencoding.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int kUtf8Mib = 106;

// The lines of an entry text; empty inner lines are dropped because an empty
// line ends a SubRip or WebVTT cue.
QList<QByteArray> textLines(const QByteArray &text)
{
    if (!text.contains('\n'))
        return {text};
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    lines.removeAll(QByteArray());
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
    return writeFileSafely(path, bytes, InPlaceRewrite::Allowed);
}

// The output is built in the local code page, turned into Unicode once and
// encoded with the chosen codec once.
bool writeEncoded(const QString &path, const QByteArray &codecName, const QByteArray &local,
                  const QByteArray &mark = QByteArray())
{
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    if (!codec)
        return false;
    QByteArray utf8 = mark;
    if (codec->mibEnum() == kUtf8Mib && localToUtf8Direct(local.constData(), local.size(), utf8))
        return writeWholeFile(path, utf8);
    return writeWholeFile(path, mark + codec->fromUnicode(fromLocalText(local)));
}

// Appends text to an output being built: as it is (the local code page), or
// converted to UTF-8; false when a text is left to the codec road.
using TextAppender = bool (*)(QByteArray &out, const char *text, int size);

bool appendLocal(QByteArray &out, const char *text, int size)
{
    out.append(text, size);
    return true;
}

bool appendAsUtf8(QByteArray &out, const char *text, int size)
{
    return localToUtf8Direct(text, size, out);
}

bool appendLines(QByteArray &out, const LocalText &text, TextAppender append = appendLocal,
                 const QByteArray &lineEnd = QByteArrayLiteral("\r\n"))
{
    if (!text.contains('\n')) {
        if (!append(out, text.constData(), text.size()))
            return false;
        out += lineEnd;
        return true;
    }
    for (const QByteArray &line : textLines(text)) {
        if (!append(out, line.constData(), line.size()))
            return false;
        out += lineEnd;
    }
    return true;
}

QByteArray printed(const char *format, int a, int b, int c, int d, int e, int f, int g, int h)
{
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f, g, h);
    return QByteArray(buffer, qBound(0, n, int(sizeof buffer) - 1));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// One "%d" (width 0: unlimited) as scanf reads it, within [p, end): leading
// white space, a sign, digits. False when no digit is there. Large values
// are clamped.
bool scanInt(const char *&p, const char *end, int width, int32_t *value)
{
    while (p < end && isSpace(*p))
        ++p;
    const char *limit = width > 0 && end - p > width ? p + width : end;
    bool negative = false;
    if (p < limit && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    if (p >= limit || *p < '0' || *p > '9')
        return false;
    long long n = 0;
    while (p < limit && *p >= '0' && *p <= '9') {
        n = qMin<long long>(n * 10 + (*p++ - '0'), 1LL << 32);
    }
    if (negative)
        n = -n;
    *value = int32_t(qBound<long long>(std::numeric_limits<int32_t>::min(), n,
                                       std::numeric_limits<int32_t>::max()));
    return true;
}

// "%02d:%02d:%02d,%03d" over [p, end); fields after the first mismatch stay 0.
SrtTime scanSrtTime(const char *p, const char *end)
{
    int32_t fields[4] = {0, 0, 0, 0};
    static const char separators[3] = {':', ':', ','};
    for (int i = 0; i < 4; ++i) {
        if (!scanInt(p, end, i == 3 ? 3 : 2, &fields[i]))
            break;
        if (i < 3) {
            if (p >= end || *p != separators[i])
                break;
            ++p;
        }
    }
    SrtTime time;
    time.hour = int16_t(fields[0]);
    time.minute = int16_t(fields[1]);
    time.second = int16_t(fields[2]);
    time.millisecond = int16_t(fields[3]);
    return time;
}

struct Line
{
    const char *begin;
    const char *end;  // before the line feed; a carriage return stays
    bool isBlank() const { return begin == end || (end - begin == 1 && *begin == '\r'); }
    int lengthToCarriageReturn() const
    {
        const void *cr = std::memchr(begin, '\r', size_t(end - begin));
        return int((cr ? static_cast<const char *>(cr) : end) - begin);
    }
};

// Lines of a buffer: each ends at a line feed; a final piece without one is a
// line when not empty.
class LineReader
{
public:
    LineReader(const char *begin, const char *end) : m_pos(begin), m_end(end) {}
    bool next(Line *line)
    {
        if (m_pos >= m_end)
            return false;
        const void *lf = std::memchr(m_pos, '\n', size_t(m_end - m_pos));
        const char *stop = lf ? static_cast<const char *>(lf) : m_end;
        *line = {m_pos, stop};
        m_pos = stop + 1;
        return true;
    }
    bool peekBlank() const
    {
        return m_pos < m_end
               && (*m_pos == '\n' || (*m_pos == '\r' && m_pos + 1 < m_end && m_pos[1] == '\n'));
    }

private:
    const char *m_pos;
    const char *m_end;
};

// The start of the n-th white-space separated word of a line (empty at the end).
Line word(const Line &line, int n)
{
    const char *p = line.begin;
    for (int i = 0;; ++i) {
        while (p < line.end && isSpace(*p))
            ++p;
        const char *start = p;
        while (p < line.end && !isSpace(*p))
            ++p;
        if (i == n || start == line.end)
            return {start, p};
    }
}

// SubRip file lines: a line ends at CR or LF; the CRs after it and one LF
// belong to the same line end, so CR LF, LF, CR and CR CR LF all end one line.
// The line taken holds none of its line end.
bool nextSubRipLine(const char *&p, const char *end, Line *line)
{
    if (p >= end)
        return false;
    const char *start = p;
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    *line = {start, p};
    if (p < end && *p == '\r') {
        while (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
    } else if (p < end) {
        ++p;
    }
    return true;
}

bool isBlankLine(const Line &line)
{
    for (const char *p = line.begin; p < line.end; ++p)
        if (!isSpace(*p))
            return false;
    return true;
}

// A line holding one whole number and nothing else: a block's index.
bool isNumberLine(const Line &line, int32_t *number)
{
    const char *p = line.begin;
    const char *end = line.end;
    int32_t value = 0;
    if (!scanInt(p, end, 0, &value) || p != end)
        return false;
    *number = value;
    return true;
}

// "h:m:s,ms --> h:m:s,ms" (a dot may stand for the comma; blanks around the
// arrow are optional; anything after the end time is ignored).
bool scanTimeLine(const Line &line, int64_t *startMs, int64_t *endMs)
{
    const char *p = line.begin;
    const char *end = line.end;
    int64_t times[2] = {0, 0};
    for (int t = 0; t < 2; ++t) {
        if (t == 1) {
            while (p < end && isSpace(*p))
                ++p;
            if (end - p < 3 || std::memcmp(p, "-->", 3) != 0)
                return false;
            p += 3;
        }
        int32_t fields[4] = {0, 0, 0, 0};
        static const char *const separators[3] = {":", ":", ",."};
        for (int i = 0; i < 4; ++i) {
            if (!scanInt(p, end, 0, &fields[i]))
                return false;
            if (i < 3) {
                if (p >= end || !std::strchr(separators[i], *p))
                    return false;
                ++p;
            }
        }
        times[t] = ((int64_t(fields[0]) * 60 + fields[1]) * 60 + fields[2]) * 1000 + fields[3];
    }
    *startMs = times[0];
    *endMs = times[1];
    return true;
}

// Blocks are found by their time lines, so stray, missing or blank-looking
// separator lines never merge or shift blocks. A number alone on the line
// before a time line is that block's index; elsewhere it is text.
class SubRipReader
{
public:
    explicit SubRipReader(SrtEntryList &entries)
        : m_entries(entries)
        , m_first(entries.size())
    {
        m_textPlaces.reserve(entries.capacity() - entries.size());
    }

    void read(const char *p, const char *bufferEnd)
    {
        Line line;
        while (nextSubRipLine(p, bufferEnd, &line)) {
            if (isBlankLine(line))
                continue;
            int64_t startMs = 0;
            int64_t endMs = 0;
            if (scanTimeLine(line, &startMs, &endMs)) {
                finishBlock();
                m_inBlock = true;
                m_entry = SrtEntry();
                if (m_hasPendingNumber)
                    m_entry.index = m_pendingNumber;
                m_hasPendingNumber = false;
                m_entry.start = millisecondsToTime(startMs);
                m_entry.end = millisecondsToTime(endMs);
                continue;
            }
            flushPendingNumber();
            int32_t number = 0;
            if (isNumberLine(line, &number)) {
                m_hasPendingNumber = true;
                m_pendingNumber = number;
                m_pendingLine = line;
            } else {
                appendText(line);
            }
        }
        // A number after the last block is its text (a year, say), not an index.
        flushPendingNumber();
        finishBlock();
        shareTexts();
    }

private:
    // Lines before the first block are no one's text.
    void appendText(const Line &line)
    {
        if (!m_inBlock)
            return;
        if (m_texts.size() > m_textStart)
            m_texts += '\n';
        m_texts.append(line.begin, int(line.end - line.begin));
    }
    void flushPendingNumber()
    {
        if (m_hasPendingNumber)
            appendText(m_pendingLine);
        m_hasPendingNumber = false;
    }
    // A block without text is dropped. Its text goes into the texts' block;
    // the entry gets it once the block is complete.
    void finishBlock()
    {
        if (m_inBlock && m_texts.size() > m_textStart) {
            m_textPlaces.append({m_textStart, m_texts.size() - m_textStart});
            m_entries.append(std::move(m_entry));
        }
        m_textStart = m_texts.size();
    }
    void shareTexts()
    {
        m_texts.squeeze();
        for (int i = 0; i < m_textPlaces.size(); ++i)
            m_entries[m_first + i].text = LocalText(m_texts, m_textPlaces[i].offset, m_textPlaces[i].size);
    }

    struct TextPlace
    {
        int offset;
        int size;
    };
    SrtEntryList &m_entries;
    const int m_first;
    QByteArray m_texts;
    QVector<TextPlace> m_textPlaces;
    int m_textStart = 0;  // where the block's text begins in m_texts
    SrtEntry m_entry;
    Line m_pendingLine = {nullptr, nullptr};
    int32_t m_pendingNumber = 0;
    bool m_hasPendingNumber = false;
    bool m_inBlock = false;
};

int arrowCount(const char *begin, const char *end)
{
    int count = 0;
    for (const char *p = begin; const void *found = std::memchr(p, '>', size_t(end - p));) {
        const char *arrowHead = static_cast<const char *>(found);
        if (arrowHead - begin >= 2 && arrowHead[-1] == '-' && arrowHead[-2] == '-')
            ++count;
        p = arrowHead + 1;
    }
    return count;
}

} // namespace

void parseSubRipText(const QByteArray &text, SrtEntryList &entries)
{
    const char *begin = text.constData();
    const char *start = hasUtf8Bom(text) ? begin + 3 : begin;
    // Every block has a time line: room for one entry per arrow found.
    entries.reserve(entries.size() + qMin(arrowCount(start, begin + text.size()), text.size() / 16));
    SubRipReader(entries).read(start, begin + text.size());
}

namespace {

// "hh:mm:ss,mmm --> hh:mm:ss,mmm" at o (at most 59 bytes).
char *writeTimeLine(char *o, const SrtTime &start, const SrtTime &end)
{
    o = writeSrtTime(o, start);
    std::memcpy(o, " --> ", 5);
    return writeSrtTime(o + 5, end);
}

} // namespace

QByteArray srtTimeLine(const SrtTime &start, const SrtTime &end)
{
    char line[64];
    return QByteArray(line, int(writeTimeLine(line, start, end) - line));
}

namespace {

// Room for a whole SubRip file: numbers, times and line ends, and the texts
// even when each two bytes become three.
int wholeSrtRoom(const SrtEntryList &entries)
{
    qint64 textBytes = 0;
    for (const SrtEntry &entry : entries)
        textBytes += entry.text.size();
    return int(qMin<qint64>(entries.size() * 48LL + textBytes * 3 / 2, std::numeric_limits<int>::max() / 2));
}

// What building a SubRip file came to.
enum class SrtBuild { Built, TextLeftToCodec, WriteFailed };

// The SubRip file's bytes, each text appended by append, into out; with a
// device, out is written to it a piece at a time instead.
SrtBuild buildSrt(const SrtEntryList &entries, TextAppender append, QByteArray &out, QIODevice *device = nullptr,
                  const QByteArray &lineEnd = QByteArrayLiteral("\r\n"))
{
    constexpr int kWritePiece = 256 * 1024;
    out.reserve(device ? kWritePiece * 2 : wholeSrtRoom(entries));
    const int endSize = qMin(lineEnd.size(), 2);
    char line[80];
    int number = 1;
    for (const SrtEntry &entry : entries) {
        char *o = writePadded(line, number++, 1);
        std::memcpy(o, lineEnd.constData(), endSize);
        o = writeTimeLine(o + endSize, entry.start, entry.end);
        std::memcpy(o, lineEnd.constData(), endSize);
        out.append(line, int(o + endSize - line));
        if (!appendLines(out, entry.text, append, lineEnd))
            return SrtBuild::TextLeftToCodec;
        out += lineEnd;
        if (device && out.size() >= kWritePiece) {
            if (device->write(out) != out.size())
                return SrtBuild::WriteFailed;
            out.resize(0);
        }
    }
    if (device && device->write(out) != out.size())
        return SrtBuild::WriteFailed;
    return SrtBuild::Built;
}

bool isUtf8Codec(const QByteArray &codecName)
{
    const QTextCodec *codec = QTextCodec::codecForName(codecName);
    return codec && codec->mibEnum() == kUtf8Mib;
}

} // namespace

bool exportSrtFile(const SrtEntryList &entries, const QString &path, const QByteArray &codecName,
                   const SrtFileForm &form)
{
    const QByteArray lineEnd = form.lineEnd == "\n" ? form.lineEnd : QByteArrayLiteral("\r\n");
    const bool utf8 = isUtf8Codec(codecName);
    const QByteArray mark = utf8 && form.byteOrderMark ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
    // UTF-8 is written straight from the local code page, a piece at a time.
    if (utf8) {
        SrtBuild build = SrtBuild::Built;
        const bool written = writeFileSafely(
            path,
            [&](QIODevice &device) {
                if (device.write(mark) != mark.size())
                    return false;
                QByteArray piece;
                build = buildSrt(entries, appendAsUtf8, piece, &device, lineEnd);
                return build == SrtBuild::Built;
            },
            InPlaceRewrite::Allowed);
        if (build != SrtBuild::TextLeftToCodec)
            return written;
    }
    QByteArray out;
    buildSrt(entries, appendLocal, out, nullptr, lineEnd);
    return writeEncoded(path, codecName, out, mark);
}

bool exportTxtFile(const SrtEntryList &entries, const QString &path, const QByteArray &codecName)
{
    QByteArray out;
    for (const SrtEntry &entry : entries)
        appendLines(out, entry.text);
    return writeEncoded(path, codecName, out);
}

bool exportLrcFile(const SrtEntryList &entries, const QString &path, const QByteArray &codecName)
{
    QByteArray out;
    for (const SrtEntry &entry : entries) {
        char tag[64];
        const int n = std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", entry.start.minute,
                                    entry.start.second, entry.start.millisecond / 10);
        out.append(tag, n);
        out += joinedText(entry.text, " ");
        out += "\r\n";
    }
    return writeEncoded(path, codecName, out);
}

int firstEntryNotHeld(const SrtEntryList &entries, const QByteArray &codecName)
{
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    // Unicode forms and GB18030 hold every character.
    static const int kHoldsAll[] = {106, 1013, 1014, 1015, 1017, 1018, 1019, 114};
    if (!codec || std::find(std::begin(kHoldsAll), std::end(kHoldsAll), codec->mibEnum()) != std::end(kHoldsAll))
        return -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (!codecHolds(codec, fromLocalText(entries.at(i).text)))
            return i;
    }
    return -1;
}

static bool isReadAsLocal(const QByteArray &codecName)
{
    return codecName == "GBK";
}

bool writeBackSrtFile(const SrtEntryList &entries, const QString &path, const QByteArray &codecName,
                      const SrtFileForm &form)
{
    if (!isReadAsLocal(codecName))
        return exportSrtFile(entries, path, codecName, form);
    QByteArray out;
    buildSrt(entries, appendLocal, out, nullptr, form.lineEnd == "\n" ? form.lineEnd : QByteArrayLiteral("\r\n"));
    return writeWholeFile(path, out);
}

int firstEntryNotWrittenBack(const SrtEntryList &entries, const QByteArray &codecName)
{
    if (!isReadAsLocal(codecName))
        return firstEntryNotHeld(entries, codecName);
    for (int i = 0; i < entries.size(); ++i) {
        if (!heldInTwoByteForms(entries.at(i).text))
            return i;
    }
    return -1;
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
        out += printed("Dialogue: 0,%01d:%02d:%02d.%02d,%01d:%02d:%02d.%02d,Default,,0,0,0,,",
                       entry.start.hour, entry.start.minute, entry.start.second,
                       entry.start.millisecond / 10, entry.end.hour, entry.end.minute,
                       entry.end.second, entry.end.millisecond / 10);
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
    return scanSrtTime(word.constData(), word.constData() + word.size());
}

void parseResultText(const QByteArray &text, SrtEntryList &entries, bool withSecondIndex)
{
    const char *begin = text.constData();
    LineReader reader(hasUtf8Bom(text) ? begin + 3 : begin, begin + text.size());
    Line line;
    for (;;) {
        // Extra blank lines between blocks are skipped so the blocks stay in step.
        while (reader.peekBlank())
            reader.next(&line);
        SrtEntry entry;
        if (!reader.next(&line))
            return;
        const char *p = line.begin;
        if (scanInt(p, line.end, 0, &entry.index) && withSecondIndex && p < line.end && *p == ',') {
            ++p;
            scanInt(p, line.end, 0, &entry.secondIndex);
        }

        if (!reader.next(&line))
            return;
        const Line startWord = word(line, 0);
        const Line endWord = word(line, 2);
        entry.start = scanSrtTime(startWord.begin, startWord.end);
        entry.end = scanSrtTime(endWord.begin, endWord.end);

        if (!reader.next(&line))
            return;
        QByteArray body(line.begin, line.lengthToCarriageReturn());
        if (body.isEmpty()) {
            // An empty text drops the block; the separator after it is skipped.
            if (!reader.next(&line))
                return;
            continue;
        }
        // Further text lines up to the empty line that ends the block.
        while (reader.next(&line) && !line.isBlank()) {
            body += '\n';
            body.append(line.begin, line.lengthToCarriageReturn());
        }
        entry.text = std::move(body);
        entries.append(std::move(entry));
    }
}

int loadResultFile(const QString &path, SrtEntryList &entries)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    file.close();
    parseSubRipText(bytes, entries);
    return 1;
}

bool loadSubtitleResultFile(const QString &path, SrtEntryList &entries)
{
    return loadResultFile(path, entries) == 1;
}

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
        if (!tooLong && QString(line).remove(whiteSpace).size() > 25)
            tooLong = true;
    }
    return tooLong;
}
