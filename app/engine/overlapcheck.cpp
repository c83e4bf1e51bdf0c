/*
 * Flags neighbouring entries whose times overlap and lists their row pairs; a true result means
 * that the comparison ran, not that an overlap was found.
 */
#include "overlapcheck.h"

bool checkOverlap(SrtEntryList &entries, QVector<QPair<int, int>> &pairs)
{
    pairs.clear();
    if (entries.size() < 2)
        return false;
    for (SrtEntry &entry : entries)
        entry.overlap = false;
    for (int j = 0; j + 1 < entries.size(); ++j) {
        if (timeToMilliseconds(entries[j].end) > timeToMilliseconds(entries[j + 1].start)) {
            entries[j].overlap = true;
            entries[j + 1].overlap = true;
            pairs.append(qMakePair(j, j + 1));
        }
    }
    return true;
}
