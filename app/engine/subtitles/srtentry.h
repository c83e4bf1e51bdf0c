#pragma once

#include <QByteArray>
#include <QColor>
#include <QRgb>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVector>

#include <cstdint>

struct SrtTime
{
    int16_t hour = 0;
    int16_t minute = 0;
    int16_t second = 0;
    int16_t millisecond = 0;
};

// An entry's text in the local code page (GB18030). The texts of a file
// read share one block, so a million short lines are not a million heap
// blocks; a text set later (an edit) has a block of its own.
class LocalText
{
public:
    LocalText() = default;
    LocalText(const QByteArray &bytes)
        : m_block(bytes)
        , m_size(bytes.size())
    {
    }
    LocalText(const char *bytes)
        : LocalText(QByteArray(bytes))
    {
    }
    // size bytes at offset of block, which other texts may share.
    LocalText(const QByteArray &block, int offset, int size)
        : m_block(block)
        , m_offset(offset)
        , m_size(size)
    {
    }

    const char *constData() const { return m_block.constData() + m_offset; }
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool contains(char c) const;
    // The bytes as an array of their own (the block itself when it holds
    // only this text).
    QByteArray toByteArray() const;
    operator QByteArray() const { return toByteArray(); }

private:
    QByteArray m_block;
    int m_offset = 0;
    int m_size = 0;
};

bool operator==(const LocalText &a, const LocalText &b);
bool operator==(const LocalText &a, const QByteArray &b);
bool operator==(const LocalText &a, const char *b);
inline bool operator==(const QByteArray &a, const LocalText &b) { return b == a; }
inline bool operator!=(const LocalText &a, const LocalText &b) { return !(a == b); }
inline bool operator!=(const LocalText &a, const QByteArray &b) { return !(a == b); }
inline bool operator!=(const LocalText &a, const char *b) { return !(a == b); }
inline bool operator!=(const QByteArray &a, const LocalText &b) { return !(b == a); }

Q_DECLARE_TYPEINFO(LocalText, Q_MOVABLE_TYPE);

// A million lines are held at once: the tag colour is kept as its 32-bit
// value instead of a QColor.
struct SrtEntry
{
    SrtEntry();

    QColor tagColor() const { return QColor::fromRgba(tagRgb); }
    void setTagColor(const QColor &color) { tagRgb = color.rgba(); }

    QRgb tagRgb;
    int32_t index = 0;
    int32_t secondIndex = 0;
    SrtTime start;
    SrtTime end;
    int32_t durationSeconds = 0;
    bool overlap = false;
    LocalText text;  // local code page (GB18030)
};

struct SrtEntryText
{
    int32_t index = 0;
    int32_t secondIndex = 0;
    QString start;
    QString end;
    int32_t durationSeconds = 0;
    QString text;
};

struct SubtitleLine
{
    QString begintime;
    QString endtime;
    QString text;
    QColor tagcolor;
};

// Its members move as plain bytes: a growing list is reallocated, not copied.
Q_DECLARE_TYPEINFO(SrtEntry, Q_MOVABLE_TYPE);

using SrtEntryList = QVector<SrtEntry>;

// The program-wide subtitle list, the open document's lines. Only
// SubtitleDocument writes it, on the GUI thread, which may read it unlocked.
// The mutex guards the lines, the write-back target and the document's
// revision against the write-back thread, which copies the lines and notes
// what it wrote. g_textPath and g_textEncoding are the GUI thread's alone.
extern SrtEntryList g_srtEntries;
extern QMutex g_srtEntriesMutex;
// The list's generation (GUI thread, SubtitleDocument): it moves whenever
// rows may have come, gone or been replaced, so a time block drawn from an
// older list never writes into the current one. It is coupled to the
// document's revision, which moves at every change: a replacement moves
// both, since the write-back follows the revision and the time blocks the
// generation, and neither may take a new list for the old one.
extern int g_srtListGeneration;

inline double timeToSeconds(const SrtTime &time)
{
    return time.hour * 3600.0 + time.minute * 60.0 + time.second + time.millisecond * 0.001;
}
SrtTime secondsToTime(double seconds);
// Exact, clamped to 0 .. 32767 hours.
SrtTime millisecondsToTime(int64_t milliseconds);
// value as "%0*d" prints it with the given width, at o; returns the end.
char *writePadded(char *o, int value, int width);
// "hh:mm:ss,mmm" at o, each part as "%02d" ("%03d") prints it, the form of a
// SubRip file (at most 27 bytes); returns the end.
char *writeSrtTime(char *o, const SrtTime &time);
// The same as text; a part out of its range (hours past 99, ...) keeps only
// its last digits.
QString timeToString(const SrtTime &time);
SrtTime stringToTime(const QString &text);
QString secondsToString(double seconds);
inline int64_t timeToMilliseconds(const SrtTime &t)
{
    return ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

SrtEntryText stdEntryToQtEntry(const SrtEntry &entry);
SrtEntry qtEntryToStdEntry(const SrtEntryText &entryText);
SrtEntry qtEntryToStdEntry2(const SubtitleLine &line);
SubtitleLine stdEntryToQtEntry2(const SrtEntry &entry);
// The line a project keeps of an entry: its times, text and tag colour.
SubtitleLine projectLineOf(const SrtEntry &entry);
// A project's lines as entries of the editor's list.
SrtEntryList entriesOfProjectLines(const QVector<SubtitleLine> &lines);

void formatDuration(int seconds, QString &text);
QString currentTimeStamp();
