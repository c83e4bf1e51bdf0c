/*
 * Converts subtitle entries and times between their compact stored form and text, and defines the
 * program-wide list with its mutex and generation. Times come in through secondsToTime,
 * millisecondsToTime or stringToTime, and go out through timeToString, which uses writeSrtTime
 * when each part fits its usual width. The two entry converters combine these with the code page
 * conversion of the text. No function here takes the mutex.
 */
#include "srtentry.h"

#include "localcodec.h"
#include "sharedcolors.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <limits>

SrtEntryList g_srtEntries;
QMutex g_srtEntriesMutex;
int g_srtListGeneration = 0;

// The constexpr grey lets an entry be built during static initialization, whatever the order of
// the QColor globals.
SrtEntry::SrtEntry()
    : tagRgb(kTagGrayRgb)
{
}

bool LocalText::contains(char c) const
{
    // The search is bounded by m_size, since the block may go on with other texts.
    return m_size > 0 && std::memchr(constData(), c, size_t(m_size));
}

QByteArray LocalText::toByteArray() const
{
    // A text that fills its block shares it without copying bytes; a part is copied, so the result
    // does not keep the whole block alive.
    if (m_offset == 0 && m_size == m_block.size())
        return m_block;
    return QByteArray(constData(), m_size);
}

static bool sameBytes(const LocalText &a, const char *b, size_t size)
{
    // The sizes are compared first, so memcmp stays within both texts, and zero bytes inside them
    // count like others.
    return size_t(a.size()) == size && std::memcmp(a.constData(), b, size) == 0;
}

bool operator==(const LocalText &a, const LocalText &b)
{
    return sameBytes(a, b.constData(), size_t(b.size()));
}

bool operator==(const LocalText &a, const QByteArray &b)
{
    return sameBytes(a, b.constData(), size_t(b.size()));
}

bool operator==(const LocalText &a, const char *b)
{
    // A null pointer equals an empty text, and strlen is not called on it.
    return b ? sameBytes(a, b, std::strlen(b)) : a.isEmpty();
}

// A value less than 5 ms below a whole second counts as that second; the
// carry goes on into minutes and hours, so no part is ever written as 60.
SrtTime secondsToTime(double seconds)
{
    SrtTime time;
    // Written as a negation so that NaN also gives the zero time, as negative values do.
    if (!(seconds > 0))
        return time;
    const double wholeDown = std::floor(seconds);
    const double whole = std::floor(seconds + 0.005);
    int64_t milliseconds = 0;
    // If the 0.005 carried into the next second, the milliseconds stay 0: 1.997 gives 2,000.
    // Otherwise the added 0.005 makes up for binary fractions just under a whole millisecond, so
    // 1.001 gives 1 and not 0.
    if (whole <= wholeDown)
        milliseconds = int64_t((seconds - whole) * 1000.0 + 0.005);
    const double maxSeconds = double(std::numeric_limits<int16_t>::max()) * 3600.0;
    const int64_t totalSeconds = int64_t(std::min(whole, maxSeconds));
    time.hour = int16_t(std::min<int64_t>(totalSeconds / 3600, std::numeric_limits<int16_t>::max()));
    time.minute = int16_t((totalSeconds % 3600) / 60);
    time.second = int16_t(totalSeconds % 60);
    time.millisecond = int16_t(std::min<int64_t>(milliseconds, 999));
    return time;
}

SrtTime millisecondsToTime(int64_t total)
{
    // Clamping first keeps the hours within int16_t. Nothing is rounded afterwards: 3725678 gives
    // 1 h, 2 min, 5 s and 678 ms, and 1996 stays 1,996.
    total = qBound<int64_t>(0, total, int64_t(std::numeric_limits<int16_t>::max()) * 3600000);
    SrtTime time;
    time.hour = int16_t(total / 3600000);
    time.minute = int16_t(total / 60000 % 60);
    time.second = int16_t(total / 1000 % 60);
    time.millisecond = int16_t(total % 1000);
    return time;
}

char *writePadded(char *o, int value, int width)
{
    // Negating as unsigned avoids overflow for the lowest int, whose ten digits just fit the
    // buffer.
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    if (value < 0) {
        *o++ = '-';
        // The sign takes one place of the width: -5 at width 3 becomes -05.
        --width;
    }
    char digits[10];
    int count = 0;
    // The loop runs at least once, so zero yields a digit; digits are collected from the last to
    // the first and written out in reverse.
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    for (; width > count; --width)
        *o++ = '0';
    while (count)
        *o++ = digits[--count];
    return o;
}

char *writeSrtTime(char *o, const SrtTime &time)
{
    o = writePadded(o, time.hour, 2);
    *o++ = ':';
    o = writePadded(o, time.minute, 2);
    *o++ = ':';
    o = writePadded(o, time.second, 2);
    *o++ = ',';
    // No terminating zero is written, so callers must use the returned end or a known length.
    return writePadded(o, time.millisecond, 3);
}

static QString lastDigits(int value, const QString &prefix, int count)
{
    // With prefix "0" and count 2, 5 gives "05" and 123 gives "23".
    return (prefix + QString::number(value)).right(count);
}

QString timeToString(const SrtTime &time)
{
    if (time.hour >= 0 && time.hour <= 99 && time.minute >= 0 && time.minute <= 99 && time.second >= 0
        && time.second <= 99 && time.millisecond >= 0 && time.millisecond <= 999) {
        // The range check guarantees exactly 2+1+2+1+2+1+3 = 12 characters, hence a buffer with no
        // room for a terminator and the explicit length below.
        char text[12];
        writeSrtTime(text, time);
        return QString::fromLatin1(text, sizeof text);
    }
    // Parts out of range keep their last digits only, as the table always
    // showed them.
    const QString zero = QStringLiteral("0");
    return QStringLiteral("%1:%2:%3,%4")
        .arg(lastDigits(time.hour, zero, 2), lastDigits(time.minute, zero, 2),
             lastDigits(time.second, zero, 2),
             lastDigits(time.millisecond, QStringLiteral("00"), 3));
}

SrtTime stringToTime(const QString &text)
{
    const QStringList halves = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    // value() gives an empty string for a missing part, which toInt turns into 0, so incomplete
    // text is accepted. Parts are read from the left: "5" means five hours, and ",5" means 5 ms,
    // not 500.
    const QStringList clock = halves.value(0).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    SrtTime time;
    time.hour = int16_t(clock.value(0).toInt());
    time.minute = int16_t(clock.value(1).toInt());
    time.second = int16_t(clock.value(2).toInt());
    time.millisecond = int16_t(halves.value(1).toInt());
    return time;
}

QString secondsToString(double seconds)
{
    return timeToString(secondsToTime(seconds));
}

// Tag colour and overlap mark have no place in SrtEntryText, so a trip through it and back resets
// them to grey and false.
SrtEntryText stdEntryToQtEntry(const SrtEntry &entry)
{
    SrtEntryText row;
    row.index = entry.index;
    row.secondIndex = entry.secondIndex;
    row.start = timeToString(entry.start);
    row.end = timeToString(entry.end);
    row.durationSeconds = entry.durationSeconds;
    row.text = fromLocalText(entry.text);
    return row;
}

SrtEntry qtEntryToStdEntry(const SrtEntryText &entryText)
{
    SrtEntry entry;
    entry.index = entryText.index;
    entry.secondIndex = entryText.secondIndex;
    entry.start = stringToTime(entryText.start);
    entry.end = stringToTime(entryText.end);
    entry.durationSeconds = entryText.durationSeconds;
    entry.text = toLocalText(entryText.text);
    return entry;
}

void formatDuration(int seconds, QString &text)
{
    // Parts that are not positive are left out: 3605 gives hours and seconds without minutes, and
    // zero or a negative value leaves the text empty.
    text.clear();
    const int hours = seconds / 3600;
    const int minutes = (seconds % 3600) / 60;
    const int rest = seconds % 60;
    if (hours > 0)
        text += QString::number(hours) + QStringLiteral("小时");
    if (minutes > 0)
        text += QString::number(minutes) + QStringLiteral("分");
    if (rest > 0)
        text += QString::number(rest) + QStringLiteral("秒");
}

QString currentTimeStamp()
{
    // Local time in 24-hour form, down to the second: two calls within one second give the same
    // text.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
}
