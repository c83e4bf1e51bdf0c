#include "overlapcheck.h"

bool checkOverlap(SrtEntryList &entries, QVector<QPair<int, int>> &pairs)
{
    pairs.clear();
    if (entries.size() < 2)
        return false;
    const auto overlapsNext = [&entries](int j) {
        return timeToMilliseconds(entries[j].end) > timeToMilliseconds(entries[j + 1].start);
    };
    // Counted first: a million pairs appended one by one would be copied
    // over and over as the list grows.
    int count = 0;
    for (int j = 0; j + 1 < entries.size(); ++j) {
        entries[j].overlap = false;
        count += overlapsNext(j);
    }
    entries.last().overlap = false;
    pairs.reserve(count);
    for (int j = 0; j + 1 < entries.size(); ++j) {
        if (overlapsNext(j)) {
            entries[j].overlap = true;
            entries[j + 1].overlap = true;
            pairs.append(qMakePair(j, j + 1));
        }
    }
    return true;
}
