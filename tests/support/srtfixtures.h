#pragma once

#include "sharedcolors.h"
#include "srtentry.h"

#include <QColor>
#include <QString>

// Subtitle lines for tests.

// One line from milliseconds; the text goes to the local code page.
SrtEntry makeEntry(int startMs, int endMs, const QString &text, const QColor &color = g_colorTagGray,
                   int durationSeconds = 0);

// Lines written as "start-end;start-end" in milliseconds, all tagged blue,
// each with text, or numbered "第N句" when text is empty.
SrtEntryList entriesFromSpans(const QString &spans, const QString &text = QString());

// The spans of the lines, written as entriesFromSpans reads them.
QString spansOf(const SrtEntryList &entries);

// "start-end:text" per line, "|" between lines.
QString describeEntries(const SrtEntryList &entries);
