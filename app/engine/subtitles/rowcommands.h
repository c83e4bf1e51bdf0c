#pragma once

#include "srtentry.h"

#include <QColor>
#include <QString>

// Row commands of the subtitle table as plain operations on a list. Each
// returns false and leaves the list as it was when a row is out of range.

// Joins entry row and entry row + 1 into entry row: the later text is
// appended without a separator, the end is the later end and the duration
// the sum of both; start, colour, indices and overlap mark stay.
bool mergeWithNext(SrtEntryList &entries, int row);

// Removes entry row.
bool removeEntry(SrtEntryList &entries, int row);

// Inserts an empty entry at row, from the end of the entry before it to the
// start of the entry now at row. On the first row it starts at zero.
bool insertEntryBefore(SrtEntryList &entries, int row);

// Inserts an empty entry after row, from the end of entry row to the start of
// the entry after it. On the last row it is an empty span at the row's end.
bool insertEntryAfter(SrtEntryList &entries, int row);

// Sets the tag colour of entry row.
bool setEntryColor(SrtEntryList &entries, int row, const QColor &color);

// Number of leading characters that a ratio of percent (0 to 100) gives for
// a text of length characters, halves rounding up.
int splitTextPosition(int length, int percent);

// The time at percent of the entry's span, whole milliseconds truncated
// toward the start.
SrtTime splitTime(const SrtEntry &entry, int percent);

// Cuts entry row at the time at: the entry keeps everything but its end
// (at) and its text (first); a new default entry from at to the old end
// with the text second follows it. A time outside the span is refused.
bool splitEntryAt(SrtEntryList &entries, int row, const SrtTime &at, const QByteArray &first,
                  const QByteArray &second);

// Tag colour chosen by a colour button's object name, grey by default.
QColor tagColorForName(const QString &objectName);

// The command word of a pop-up label's object name for row of a list whose
// last index is lastRow: merging past either end of the list gives "".
QString commandForName(const QString &objectName, int row, int lastRow);
