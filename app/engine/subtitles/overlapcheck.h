#pragma once

#include "srtentry.h"

#include <QPair>
#include <QVector>

// Finds neighbour lines (j, j+1) where line j ends after line j+1 starts
// (whole milliseconds; touching lines do not overlap). Empties pairs first.
// With fewer than two entries it stops there and leaves the marks alone and
// returns false; otherwise it re-marks every entry and returns true.
bool checkOverlap(SrtEntryList &entries, QVector<QPair<int, int>> &pairs);
