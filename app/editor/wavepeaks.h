#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

class WavFile;

// Lowest and highest 16-bit sample of one 160-sample block of a WAV.
struct WavePeak
{
    int16_t low = 0;
    int16_t high = 0;
};

// The samples of a WAV's data chunk as peaks, built once per load: block b
// covers samples b x 160 to b x 160 + 159 (the last block may be shorter).
struct WavePeaks
{
    qint64 sampleCount = 0;  // data bytes / 2
    QVector<WavePeak> blocks;

    bool isEmpty() const { return blocks.isEmpty(); }
};

WavePeaks buildWavePeaks(const WavFile &wav);
// Reads the file whole; false (peaks left empty) when it is missing, not a
// PCM WAVE file or too large to load.
bool loadWavePeaks(const QString &path, WavePeaks *peaks);
