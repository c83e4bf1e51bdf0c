/*
 * Turns a WAV file into a list of loudness values, one per 20 ms frame, and keeps the stretches
 * above a threshold drawn from those same values. readFormat finds where the samples lie, then
 * analyse measures them, forms runs of loud frames and converts the runs to milliseconds. The
 * threshold needs the whole list, so no segment is known before the samples have been read.
 */
#include "speechsegmenter.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

const int kFrameMs = 20;
const int kMaxGapFrames = 15;    // pauses below 300 ms stay inside a segment
const int kMinSpeechFrames = 5;  // sounds below 100 ms are dropped
const double kSilenceDb = -120.0;
const double kLowestSpeechDb = -55.0;

struct PcmFormat
{
    qint64 dataOffset = 0;
    qint64 dataSize = 0;
    int sampleRate = 0;
};

// Walks the chunks up to the data chunk and skips those it does not know. The format chunk has to
// come first, and every false return sets error.
bool readFormat(QFile &file, PcmFormat &format, QString *error)
{
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
        *error = QStringLiteral("not a RIFF WAVE file");
        return false;
    }
    bool haveFormat = false;
    while (true) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8) {
            *error = QStringLiteral("no data chunk");
            return false;
        }
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        const QByteArray id = chunk.left(4);
        const qint64 start = file.pos();
        if (id == "fmt ") {
            const QByteArray fmt = file.read(qMin<quint32>(size, 64));
            if (fmt.size() < 16) {
                *error = QStringLiteral("short format chunk");
                return false;
            }
            const quint16 tag = qFromLittleEndian<quint16>(fmt.constData());
            const quint16 channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            format.sampleRate = int(qFromLittleEndian<quint32>(fmt.constData() + 4));
            const quint16 bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
            if ((tag != 1 && tag != 0xFFFE) || channels != 1 || bits != 16 || format.sampleRate <= 0
                || format.sampleRate > 384000) {
                *error = QStringLiteral("not 16-bit mono PCM");
                return false;
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                *error = QStringLiteral("data before format");
                return false;
            }
            format.dataOffset = file.pos();
            // Streamed writers leave the size open; the file's end bounds it.
            format.dataSize = qMin<qint64>(size, file.size() - format.dataOffset);
            return true;
        }
        // RIFF chunks are padded to an even length, so a chunk of 5 bytes is skipped as 6. Seeking
        // from start also covers a format chunk that was read only in part.
        if (!file.seek(start + size + (size & 1))) {
            *error = QStringLiteral("broken chunk");
            return false;
        }
    }
}

} // namespace

bool SpeechSegmenter::analyse(const QString &wavPath, QString *error)
{
    m_segments.clear();
    m_durationMs = 0;
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    PcmFormat format;
    if (!readFormat(file, format, error) || !file.seek(format.dataOffset))
        return false;

    const qint64 samples = format.dataSize / 2;
    m_durationMs = samples * 1000 / format.sampleRate;
    // 16000 Hz gives 320 samples per frame. A rate below 50 Hz would give 0, and no frame would
    // ever fill.
    const int frameSamples = qMax(1, format.sampleRate * kFrameMs / 1000);

    QVector<double> frameDb;
    double sum = 0;
    int inFrame = 0;
    qint64 left = samples * 2;
    while (left > 0) {
        const QByteArray block = file.read(qMin<qint64>(left, 64 * 1024));
        if (block.size() < 2)
            break;
        left -= block.size();
        for (int i = 0; i + 1 < block.size(); i += 2) {
            const double s = qFromLittleEndian<qint16>(block.constData() + i) / 32768.0;
            sum += s * s;
            if (++inFrame == frameSamples) {
                const double rms = std::sqrt(sum / frameSamples);
                // Digital silence has an rms of 0, whose logarithm is minus infinity; the fixed
                // floor keeps the threshold arithmetic finite.
                frameDb.append(rms > 1e-6 ? 20.0 * std::log10(rms) : kSilenceDb);
                sum = 0;
                inFrame = 0;
            }
        }
    }
    // Samples that do not fill a last frame are left out, so a file shorter than one frame
    // succeeds with a duration but no segments.
    if (frameDb.isEmpty())
        return true;

    QVector<double> sorted = frameDb;
    std::sort(sorted.begin(), sorted.end());
    const double quiet = sorted.at(sorted.size() / 10);
    const double loud = sorted.at(sorted.size() * 95 / 100);
    // With quiet at -60 dB and loud at -20 dB the candidates are -55, -54 and -50, so -50 wins.
    // The fixed 6 dB step takes over from the quarter when the two levels are less than 24 dB
    // apart.
    const double threshold = qMax(kLowestSpeechDb, qMax(quiet + 6.0, quiet + 0.25 * (loud - quiet)));

    // Runs of loud frames, joined across short pauses, short blips dropped.
    QVector<QPair<int, int>> runs;
    for (int f = 0; f < frameDb.size(); ++f) {
        if (frameDb.at(f) < threshold)
            continue;
        // The second value of a run is one past its last loud frame, so the difference counts the
        // quiet frames between. After a run ending at 10, a loud frame 25 still joins it (15 quiet
        // frames) and frame 26 starts a new run.
        if (!runs.isEmpty() && f - runs.last().second <= kMaxGapFrames)
            runs.last().second = f + 1;
        else
            runs.append({f, f + 1});
    }
    for (const auto &run : runs) {
        if (run.second - run.first < kMinSpeechFrames)
            continue;
        Segment s;
        s.startMs = qint64(run.first) * kFrameMs;
        // Frames hold whole samples but count as a full 20 ms: at 11025 Hz a frame is 220 samples,
        // so 10 s hold 501 frames and would end at 10020 ms without this bound.
        s.endMs = qMin(m_durationMs, qint64(run.second) * kFrameMs);
        if (s.endMs > s.startMs)
            m_segments.append(s);
    }
    return true;
}
