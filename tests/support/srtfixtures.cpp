#include "srtfixtures.h"

#include "localcodec.h"

#include <QStringList>

SrtEntry makeEntry(int startMs, int endMs, const QString &text, const QColor &color, int durationSeconds)
{
    SrtEntry entry;
    entry.start = secondsToTime(startMs / 1000.0);
    entry.end = secondsToTime(endMs / 1000.0);
    entry.text = toLocalText(text);
    entry.tagColor = color;
    entry.durationSeconds = durationSeconds;
    return entry;
}

SrtEntryList entriesFromSpans(const QString &spans, const QString &text)
{
    SrtEntryList entries;
    int n = 0;
    for (const QString &span : spans.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList ends = span.split(QLatin1Char('-'));
        ++n;
        entries.append(makeEntry(ends.at(0).toInt(), ends.at(1).toInt(),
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
    for (const SrtEntry &e : entries)
        lines << QStringLiteral("%1-%2:%3").arg(timeToString(e.start), timeToString(e.end), fromLocalText(e.text));
    return lines.join(QLatin1Char('|'));
}
