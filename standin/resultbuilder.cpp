/*
 * Spreads script lines over the detected speech and prints the result as text blocks. align()
 * joins the segments end to end into one stretch of speech time, gives each line a share by
 * weight, shifts boundaries onto nearby pauses and maps them back to audio time. Without usable
 * script lines, transcribe() cuts the segments into pieces instead. resultText() prints the lines
 * of either.
 */
#include "resultbuilder.h"

#include <QTextCodec>

#include <cmath>
#include <cstdio>

namespace {

using Segment = SpeechSegmenter::Segment;

QTextCodec *gbk()
{
    return QTextCodec::codecForName("GBK");
}

// Silence everywhere: the whole audio counts as one stretch.
QVector<Segment> orWhole(const QVector<Segment> &segments, qint64 durationMs)
{
    if (!segments.isEmpty() || durationMs <= 0)
        return segments;
    return {Segment{0, durationMs}};
}

int weightOf(const QByteArray &line)
{
    int weight = 0;
    for (QChar c : gbk()->toUnicode(line)) {
        if (!c.isSpace())
            ++weight;
    }
    // A line of ideographic spaces passes the blank check in align() as bytes but decodes to white
    // space; the minimum of 1 keeps the total weight, a divisor there, above zero.
    return qMax(1, weight);
}

// Speech time (the segments laid end to end) to audio time. At a segment
// edge a start goes to the next segment, an end stays in the earlier one.
qint64 toAudioTime(const QVector<Segment> &segments, double speechMs, bool isStart)
{
    // Segments 0-1000 and 3000-4000 put speech time 1000 at audio time 3000 as a start and at 1000
    // as an end.
    double before = 0;
    for (int k = 0; k < segments.size(); ++k) {
        const double length = double(segments[k].endMs - segments[k].startMs);
        const bool inside = isStart ? speechMs < before + length : speechMs <= before + length;
        if (inside || k == segments.size() - 1)
            return qMin(segments[k].endMs, segments[k].startMs + qint64(std::llround(speechMs - before)));
        before += length;
    }
    return 0;
}

} // namespace

QVector<ResultBuilder::Line> ResultBuilder::align(const QVector<Segment> &found, qint64 durationMs,
                                                  const QByteArray &script)
{
    QVector<Line> lines;
    const QList<QByteArray> rows = script.split('\n');
    for (int i = 0; i < rows.size(); ++i) {
        QByteArray text = rows[i];
        if (text.endsWith('\r'))
            text.chop(1);
        if (i == 0 && text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
        // Blank lines are dropped, but the others keep their line number in the script.
        if (!text.trimmed().isEmpty())
            lines.append(Line{0, 0, i + 1, text});
    }
    const QVector<Segment> segments = orWhole(found, durationMs);
    // Without a usable script line the placeholder texts are used; script lines without any audio
    // give an empty result.
    if (lines.isEmpty() || segments.isEmpty())
        return lines.isEmpty() ? transcribe(found, durationMs) : QVector<Line>{};

    QVector<double> edges;  // segment edges in speech time
    double speech = 0;
    for (const Segment &s : segments) {
        speech += double(s.endMs - s.startMs);
        edges.append(speech);
    }
    // The last edge is the end of all speech, not a pause between segments.
    edges.removeLast();

    double totalWeight = 0;
    for (const Line &l : lines)
        totalWeight += weightOf(l.text);
    QVector<double> bounds{0.0};
    double sum = 0;
    for (const Line &l : lines) {
        sum += weightOf(l.text);
        // Weights 2, 3 and 5 over 10000 ms of speech give the bounds 0, 2000, 5000 and 10000.
        bounds.append(speech * sum / totalWeight);
    }
    // A boundary near a pause moves onto it, so lines follow the pauses.
    const double tolerance = 0.3 * speech / lines.size();
    for (int i = 1; i < bounds.size() - 1; ++i) {
        double best = -1;
        for (double e : edges) {
            if (std::fabs(e - bounds[i]) <= tolerance && (best < 0 || std::fabs(e - bounds[i]) < std::fabs(best - bounds[i])))
                best = e;
        }
        // In that example the tolerance is 1000 ms, so a pause at 4200 draws the bound 5000 to
        // itself. A move must keep the bounds in order, and a best of -1 fails the first test
        // since no bound is negative.
        if (best > bounds[i - 1] && best < bounds[i + 1])
            bounds[i] = best;
    }
    for (int i = 0; i < lines.size(); ++i) {
        lines[i].startMs = toAudioTime(segments, bounds[i], true);
        lines[i].endMs = qMax(lines[i].startMs, toAudioTime(segments, bounds[i + 1], false));
    }
    return lines;
}

QVector<ResultBuilder::Line> ResultBuilder::transcribe(const QVector<Segment> &found, qint64 durationMs)
{
    QVector<Line> lines;
    for (const Segment &s : orWhole(found, durationMs)) {
        const qint64 length = s.endMs - s.startMs;
        // Rounds up: 25000 ms makes 3 pieces with edges at 0, 8333, 16666 and 25000, and
        // neighbours share an edge.
        const qint64 pieces = (length + MaxLineMs - 1) / MaxLineMs;
        for (qint64 p = 0; p < pieces; ++p) {
            Line l;
            l.startMs = s.startMs + length * p / pieces;
            l.endMs = s.startMs + length * (p + 1) / pieces;
            l.scriptLine = lines.size() + 1;
            l.text = gbk()->fromUnicode(QStringLiteral("语音片段 %1").arg(l.scriptLine));
            lines.append(l);
        }
    }
    return lines;
}

// For example, 3723004 ms becomes 01:02:03,004.
QByteArray ResultBuilder::timeText(qint64 ms)
{
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return QByteArray(text);
}

QByteArray ResultBuilder::resultText(const QVector<Line> &lines)
{
    QByteArray out;
    for (int i = 0; i < lines.size(); ++i) {
        out += QByteArray::number(i + 1) + ',' + QByteArray::number(lines[i].scriptLine) + "\r\n";
        out += timeText(lines[i].startMs) + " --> " + timeText(lines[i].endMs) + "\r\n";
        out += lines[i].text + "\r\n\r\n";
    }
    return out;
}
