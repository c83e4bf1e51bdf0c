#pragma once

#include "speechsegmenter.h"

#include <QByteArray>
#include <QVector>

// Builds the result text of a job: numbered blocks of an index line
// "n,m", a time line, one text line and an empty line. With a script every
// non-blank script line gets a stretch of the speech in proportion to its
// length (segments are split or merged to fit); without one every segment
// becomes a line with a placeholder text.
class ResultBuilder
{
public:
    struct Line
    {
        qint64 startMs = 0;
        qint64 endMs = 0;
        int scriptLine = 0;  // 1-based line of the script, or the segment number
        QByteArray text;     // local code page (GBK)
    };

    static QVector<Line> align(const QVector<SpeechSegmenter::Segment> &segments, qint64 durationMs,
                               const QByteArray &script);
    static QVector<Line> transcribe(const QVector<SpeechSegmenter::Segment> &segments, qint64 durationMs);
    static QByteArray resultText(const QVector<Line> &lines);
    static QByteArray timeText(qint64 ms);

    static const qint64 MaxLineMs = 10000;
};
