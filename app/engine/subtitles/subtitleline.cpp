// The project's lines carry their tag colour as a QColor: their conversions
// live apart from the entries' own code, so that a program that only reads
// and writes subtitles does not load the GUI library.
#include "srtentry.h"

#include "localcodec.h"
#include "sharedcolors.h"

SrtEntry qtEntryToStdEntry2(const SubtitleLine &line)
{
    SrtEntry entry;
    entry.start = stringToTime(line.begintime);
    entry.end = stringToTime(line.endtime);
    entry.setTagColor(line.tagcolor);
    entry.text = toLocalText(line.text);
    return entry;
}

SrtEntryList entriesOfProjectLines(const QVector<SubtitleLine> &lines)
{
    SrtEntryList entries;
    entries.reserve(lines.size());
    for (const SubtitleLine &line : lines)
        entries.append(qtEntryToStdEntry2(line));
    return entries;
}

SubtitleLine stdEntryToQtEntry2(const SrtEntry &entry)
{
    SubtitleLine line;
    line.begintime = timeToString(entry.start);
    line.endtime = timeToString(entry.end);
    line.text = fromLocalText(entry.text);
    line.tagcolor = g_colorTagGray;
    return line;
}

SubtitleLine projectLineOf(const SrtEntry &entry)
{
    SubtitleLine line = stdEntryToQtEntry2(entry);
    line.tagcolor = entry.tagColor();
    return line;
}
