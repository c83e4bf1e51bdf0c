/*
 * Reduces a WAV's samples to one low and high pair per block, so that a waveform can be drawn
 * without going through every sample.
 */
#include "wavepeaks.h"

#include "waveaxis.h"
#include "wavfile.h"

#include <algorithm>

WavePeaks buildWavePeaks(const WavFile &wav)
{
    WavePeaks peaks;
    if (!wav.data())
        return peaks;
    const qint64 count = wav.sampleCount16();
    // Rounds up so that a partial last block counts: 400 samples in blocks of 160 give (400 + 159)
    // / 160 = 3, the last covering samples 320 to 399.
    const qint64 blockCount = (count + WaveAxis::SamplesPerPixel - 1) / WaveAxis::SamplesPerPixel;
    peaks.sampleCount = count;
    peaks.blocks.resize(int(blockCount));
    for (qint64 b = 0; b < blockCount; ++b) {
        const qint64 first = b * WaveAxis::SamplesPerPixel;
        const qint64 last = std::min(count, first + WaveAxis::SamplesPerPixel);
        int16_t low = wav.sample16(first);
        int16_t high = low;
        for (qint64 i = first + 1; i < last; ++i) {
            const int16_t s = wav.sample16(i);
            low = std::min(low, s);
            high = std::max(high, s);
        }
        peaks.blocks[int(b)] = {low, high};
    }
    return peaks;
}

bool loadWavePeaks(const QString &path, WavePeaks *peaks)
{
    *peaks = WavePeaks();
    WavFile wav;
    if (!wav.load(path))
        return false;
    *peaks = buildWavePeaks(wav);
    return true;
}
