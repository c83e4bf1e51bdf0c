/*
 * Edits rows of a subtitle list in place and works out the values such edits need. The list
 * operations check their rows before they touch the list, so a refusal leaves it unchanged. For a
 * split, splitTextPosition and splitTime turn a percentage into a text position and a time, while
 * splitEntryAt takes the finished time and both texts. Insertions, removals, merges and splits
 * shift later rows without renumbering their index fields.
 */
#include "rowcommands.h"

#include "sharedcolors.h"

#include <algorithm>
#include <cmath>

namespace {

bool hasRow(const SrtEntryList &entries, int row)
{
    return row >= 0 && row < entries.size();
}

// Through secondsToTime, whose rounding the other time edits share.
SrtTime timeViaSeconds(int64_t milliseconds)
{
    // The rounding can move a time: 1996 ms becomes 1.996 s and comes back as 2,000, while 1500 ms
    // stays 1,500.
    return secondsToTime(double(milliseconds) / 1000.0);
}

SrtEntry emptyEntry(const SrtTime &start, const SrtTime &end)
{
    SrtEntry entry;
    entry.start = start;
    entry.end = end;
    return entry;
}

} // namespace

bool mergeWithNext(SrtEntryList &entries, int row)
{
    if (!hasRow(entries, row) || !hasRow(entries, row + 1))
        return false;
    SrtEntry merged = entries.at(row);
    const SrtEntry &next = entries.at(row + 1);
    // The joined bytes form a new block, so texts sharing the old block are unaffected.
    merged.text = merged.text.toByteArray() + next.text.toByteArray();
    merged.end = next.end;
    merged.durationSeconds += next.durationSeconds;
    entries[row] = merged;
    entries.remove(row + 1);
    return true;
}

bool removeEntry(SrtEntryList &entries, int row)
{
    if (!hasRow(entries, row))
        return false;
    entries.remove(row);
    return true;
}

bool insertEntryBefore(SrtEntryList &entries, int row)
{
    if (!hasRow(entries, row))
        return false;
    const SrtTime start = row > 0 ? entries.at(row - 1).end : SrtTime();
    // The new entry is built before insert runs, so at(row) still means the entry that is about to
    // move down.
    entries.insert(row, emptyEntry(start, entries.at(row).start));
    return true;
}

bool insertEntryAfter(SrtEntryList &entries, int row)
{
    if (!hasRow(entries, row))
        return false;
    const SrtTime start = entries.at(row).end;
    const SrtTime end = hasRow(entries, row + 1) ? entries.at(row + 1).start : start;
    entries.insert(row + 1, emptyEntry(start, end));
    return true;
}

bool setEntryColor(SrtEntryList &entries, int row, const QColor &color)
{
    if (!hasRow(entries, row))
        return false;
    entries[row].setTagColor(color);
    return true;
}

int splitTextPosition(int length, int percent)
{
    const int k = int(length * (percent / 100.0) + 0.5);
    // The upper bound is kept at zero or more because std::clamp needs its low bound not above its
    // high one. Length 7 at 50 percent gives 3.5 + 0.5, so 4.
    return std::clamp(k, 0, std::max(length, 0));
}

SrtTime splitTime(const SrtEntry &entry, int percent)
{
    const int64_t start = timeToMilliseconds(entry.start);
    const int64_t span = timeToMilliseconds(entry.end) - start;
    const double ratio = std::clamp(percent, 0, 100) / 100.0;
    // The offset is truncated, not the sum, so a reversed span also rounds toward its start: 1001
    // ms at 50 percent gives 500.
    return timeViaSeconds(start + int64_t(std::trunc(double(span) * ratio)));
}

bool splitEntryAt(SrtEntryList &entries, int row, const SrtTime &at, const QByteArray &first,
                  const QByteArray &second)
{
    if (!hasRow(entries, row))
        return false;
    SrtEntry entry = entries.at(row);
    const int64_t start = timeToMilliseconds(entry.start);
    const int64_t end = timeToMilliseconds(entry.end);
    const int64_t cut = timeToMilliseconds(at);
    // Both ends count as inside, which allows a half of zero length; min and max let an entry
    // whose end precedes its start be cut too.
    if (cut < std::min(start, end) || cut > std::max(start, end))
        return false;
    SrtEntry tail = emptyEntry(at, entry.end);
    tail.text = second;
    entry.end = at;
    entry.text = first;
    entries[row] = entry;
    entries.insert(row + 1, tail);
    return true;
}

QColor tagColorForName(const QString &objectName)
{
    const QString name = objectName.toLower();
    static const struct {
        const char *word;
        QColor color;
    } kColors[] = {
        {"gray", g_colorTagGray},   {"red", g_colorTagRed},   {"yellow", g_colorTagYellow},
        {"green", g_colorTagGreen}, {"blue", g_colorTagBlue},
    };
    // The first word found wins, and it may sit inside a longer word: "shared" matches red.
    for (const auto &tag : kColors) {
        if (name.contains(QLatin1String(tag.word)))
            return tag.color;
    }
    return g_colorTagGray;
}

QString commandForName(const QString &objectName, int row, int lastRow)
{
    const QString name = objectName.toLower();
    static const char *const kWords[] = {"mergeprev", "mergenext", "split",
                                         "delete",    "insertlinebefore", "insertlineafter"};
    for (const char *word : kWords) {
        const QString command = QLatin1String(word);
        if (!name.contains(command))
            continue;
        // A refused merge returns at once, without trying the later words.
        if (command == QLatin1String("mergeprev") && row == 0)
            return QString();
        if (command == QLatin1String("mergenext") && row == lastRow)
            return QString();
        return command;
    }
    return QString();
}
