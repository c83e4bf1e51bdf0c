/*
 * Builds subtitle entries for tests from milliseconds, seconds or a compact span string, and turns
 * entry lists back into strings that are easy to compare. The makers convert their times first and
 * share entryBetween, which stores the text in its local encoding; describeEntries converts it
 * back.
 */
#include "srtfixtures.h"

#include "localcodec.h"

#include <QStringList>

namespace {

SrtEntry entryBetween(const SrtTime &start, const SrtTime &end, const QString &text, const QColor &color,
                      int durationSeconds)
{
    SrtEntry entry;
    entry.start = start;
    entry.end = end;
    entry.text = toLocalText(text);
    entry.setTagColor(color);
    entry.durationSeconds = durationSeconds;
    return entry;
}

} // namespace

SrtEntry entryMs(int64_t startMs, int64_t endMs, const QString &text, const QColor &color, int durationSeconds)
{
    return entryBetween(millisecondsToTime(startMs), millisecondsToTime(endMs), text, color, durationSeconds);
}

SrtEntry entrySeconds(double start, double end, const QString &text, const QColor &color, int durationSeconds)
{
    return entryBetween(secondsToTime(start), secondsToTime(end), text, color, durationSeconds);
}

SrtEntryList entriesFromSpans(const QString &spans, const QString &text)
{
    SrtEntryList entries;
    int n = 0;
    // With no text given, "0-1000;1500-2000" yields two entries numbered 1 and 2; empty parts are
    // skipped and use up no number.
    for (const QString &span : spans.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Each span needs a dash, since both ends are read by index.
        const QStringList ends = span.split(QLatin1Char('-'));
        ++n;
        entries.append(entryMs(ends.at(0).toInt(), ends.at(1).toInt(),
                               text.isEmpty() ? QStringLiteral("第%1句").arg(n) : text, g_colorTagBlue));
    }
    return entries;
}

QString spansOf(const SrtEntryList &entries)
{
    QStringList spans;
    for (const SrtEntry &entry : entries)
        spans << QStringLiteral("%1-%2").arg(timeToMilliseconds(entry.start)).arg(timeToMilliseconds(entry.end));
    return spans.join(QLatin1Char(';'));
}

QString describeEntries(const SrtEntryList &entries)
{
    QStringList lines;
    // One arg() call fills all three places together, so a "%1" inside the text stays as it is.
    for (const SrtEntry &e : entries)
        lines << QStringLiteral("%1-%2:%3").arg(timeToString(e.start), timeToString(e.end), fromLocalText(e.text));
    return lines.join(QLatin1Char('|'));
}
