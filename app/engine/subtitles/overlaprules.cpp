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
    SrtTime firstEnd = entries.at(a).end;
    SrtTime secondStart = entries.at(b).start;
    switch (rule) {
    case OverlapStartFirst:
        firstEnd = secondStart;
        break;
    case OverlapEndFirst:
        secondStart = firstEnd;
        break;
    case OverlapDivideEvenly: {
        const int64_t end = timeToMilliseconds(firstEnd);
        const int64_t start = timeToMilliseconds(secondStart);
        // Truncated toward zero: for an overlap the middle may lie half a millisecond late.
        const int64_t half = int64_t(double(start - end) * 0.5);
        firstEnd = fromMilliseconds(end + half);
        secondStart = firstEnd;
        break;
    }
    default:
        return false;
    }
    // The times change in place: a copy of each entry would touch its text's
    // shared block twice, a cost that shows with a million pairs. A pair of
    // one line keeps its times, as the second entry written last always did.
    if (a != b) {
        entries[a].end = firstEnd;
        entries[b].start = secondStart;
    }
    entries[a].overlap = false;
    entries[b].overlap = false;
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
