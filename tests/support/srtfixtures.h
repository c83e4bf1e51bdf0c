#pragma once

#include "sharedcolors.h"
#include "srtentry.h"

#include <QColor>
#include <QString>

#include <cstdint>

// Subtitle lines for tests.

// One line; the text goes to the local code page. entryMs is exact to the
// millisecond; entrySeconds rounds as the program does (x.995 s and more make
// the next whole second).
SrtEntry entryMs(int64_t startMs, int64_t endMs, const QString &text = QString(),
                 const QColor &color = g_colorTagGray, int durationSeconds = 0);
SrtEntry entrySeconds(double start, double end, const QString &text = QString(),
                      const QColor &color = g_colorTagGray, int durationSeconds = 0);

// Lines written as "start-end;start-end" in milliseconds, all tagged blue,
// each with text, or numbered "第N句" when text is empty.
SrtEntryList entriesFromSpans(const QString &spans, const QString &text = QString());

// The spans of the lines, written as entriesFromSpans reads them.
QString spansOf(const SrtEntryList &entries);

// "start-end:text" per line, "|" between lines.
QString describeEntries(const SrtEntryList &entries);
