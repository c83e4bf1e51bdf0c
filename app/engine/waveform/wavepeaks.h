#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>

class WavFile;

// Lowest and highest 16-bit sample of one 160-sample block of a WAV.
struct WavePeak
{
    int16_t low = 0;
    int16_t high = 0;

    bool operator==(const WavePeak &other) const { return low == other.low && high == other.high; }
};

// The samples of a WAV's data chunk as peaks, built once per load: block b
// covers samples b x 160 to b x 160 + 159 (the last block may be shorter).
// Every zoom step draws from these blocks, so the samples are not kept: a
// 2-hour WAV takes 2.9 MB here instead of 230 MB.
struct WavePeaks
{
    qint64 sampleCount = 0;  // data bytes / 2
    QVector<WavePeak> blocks;

    bool isEmpty() const { return blocks.isEmpty(); }
};
Q_DECLARE_METATYPE(WavePeaks)

// From a WAV loaded whole.
WavePeaks buildWavePeaks(const WavFile &wav);
// Reads the file piece by piece, keeping only the peaks; false (peaks left
// empty) when it is missing, not a PCM WAVE file, too large, cut short or
// cancel was raised meanwhile.
bool loadWavePeaks(const QString &path, WavePeaks *peaks, const std::atomic_bool *cancel = nullptr);
