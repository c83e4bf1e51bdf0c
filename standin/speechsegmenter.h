#pragma once

#include <QString>
#include <QVector>

// Finds the stretches of a 16-bit mono PCM WAV file that carry sound, by
// the short-time energy of 20 ms frames against a threshold taken from the
// file's own quiet and loud levels. Not a recogniser: only where, not what.
class SpeechSegmenter
{
public:
    struct Segment
    {
        qint64 startMs = 0;
        qint64 endMs = 0;
    };

    bool analyse(const QString &wavPath, QString *error);

    qint64 durationMs() const { return m_durationMs; }
    const QVector<Segment> &segments() const { return m_segments; }

private:
    QVector<Segment> m_segments;
    qint64 m_durationMs = 0;
};
