#pragma once

#include "srtentry.h"

#include <QPair>
#include <QVector>

// How a pair of overlapping neighbour lines (earlier a, later b) is made to meet.
enum OverlapRule {
    OverlapStartFirst = 0,  // "起始优先": a's end becomes b's start
    OverlapEndFirst = 1,    // "结束优先": b's start becomes a's end
    OverlapDivideEvenly = 2 // "平均划分": both move to the middle of the overlap
};

// Resolves the pair (a, b) by rule and clears both overlap marks. Returns false
// and changes nothing for an unknown rule or an index outside the list.
bool resolveOverlapPair(SrtEntryList &entries, int a, int b, int rule);

// Resolves every pair in order (a line shared by two pairs is resolved twice,
// each time as the previous step left it), greys the tags of both lines of each
// pair whatever the rule, and empties pairs. Pairs outside the list are skipped.
void resolveOverlapPairs(SrtEntryList &entries, QVector<QPair<int, int>> &pairs, int rule);

// Moves every start by startShift and every end by endShift milliseconds
// (positive means later). A time that would fall before zero becomes zero.
void shiftBoundaries(SrtEntryList &entries, int64_t startShift, int64_t endShift);
