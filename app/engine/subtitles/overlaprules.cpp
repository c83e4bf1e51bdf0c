#include "overlaprules.h"

#include "sharedcolors.h"

namespace {

bool inList(const SrtEntryList &entries, int i)
{
    return i >= 0 && i < entries.size();
}

SrtTime fromMilliseconds(int64_t milliseconds)
{
    return secondsToTime(double(milliseconds) / 1000.0);
}

} // namespace

bool resolveOverlapPair(SrtEntryList &entries, int a, int b, int rule)
{
    if (!inList(entries, a) || !inList(entries, b))
        return false;
    SrtEntry first = entries.at(a);
    SrtEntry second = entries.at(b);
    switch (rule) {
    case OverlapStartFirst:
        first.end = second.start;
        break;
    case OverlapEndFirst:
        second.start = first.end;
        break;
    case OverlapDivideEvenly: {
        const int64_t end = timeToMilliseconds(first.end);
        const int64_t start = timeToMilliseconds(second.start);
        // Truncated toward zero: for an overlap the middle may lie half a millisecond late.
        const int64_t half = int64_t(double(start - end) * 0.5);
        const SrtTime middle = fromMilliseconds(end + half);
        first.end = middle;
        second.start = middle;
        break;
    }
    default:
        return false;
    }
    first.overlap = false;
    second.overlap = false;
    entries[a] = first;
    entries[b] = second;
    return true;
}

void resolveOverlapPairs(SrtEntryList &entries, QVector<QPair<int, int>> &pairs, int rule)
{
    for (const QPair<int, int> &pair : qAsConst(pairs)) {
        if (!inList(entries, pair.first) || !inList(entries, pair.second))
            continue;
        resolveOverlapPair(entries, pair.first, pair.second, rule);
        entries[pair.first].setTagColor(g_colorTagGray);
        entries[pair.second].setTagColor(g_colorTagGray);
    }
    pairs.clear();
}

void shiftBoundaries(SrtEntryList &entries, int64_t startShift, int64_t endShift)
{
    for (SrtEntry &entry : entries) {
        entry.start = fromMilliseconds(timeToMilliseconds(entry.start) + startShift);
        entry.end = fromMilliseconds(timeToMilliseconds(entry.end) + endShift);
    }
}
