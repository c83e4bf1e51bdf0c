/*
 * Reduces 16-bit samples to one low/high pair per 160-sample block, from a WAV held in memory or
 * from a file read in pieces. Both routes size the block array first and let addPeaks write
 * straight into it. The piecewise route fills a local result and hands it over once the whole read
 * has succeeded.
 */
#include "wavepeaks.h"

#include "waveaxis.h"
#include "wavfile.h"

#include <algorithm>

namespace {

// Peaks of count samples (little-endian 16-bit) as blocks of 160 from out on;
// count need not be a whole number of blocks.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O3")))
#endif
void addPeaks(const unsigned char *p, qint64 count, WavePeak *out)
{
    constexpr int Block = WaveAxis::SamplesPerPixel;
    for (qint64 first = 0; first < count; first += Block, ++out) {
        const int n = int(std::min<qint64>(Block, count - first));
        const unsigned char *b = p + 2 * first;
        // The start values are the opposite extremes, so the first sample replaces both; n is at
        // least 1 here.
        int low = 32767;
        int high = -32768;
        for (int i = 0; i < n; ++i) {
            const int s = int16_t(uint16_t(b[2 * i] | (b[2 * i + 1] << 8)));
            low = s < low ? s : low;
            high = s > high ? s : high;
        }
        *out = {int16_t(low), int16_t(high)};
    }
}

qint64 blockCountOf(qint64 samples)
{
    // Rounds up, so a short last block counts: 161 samples make 2 blocks, 0 samples none.
    return (samples + WaveAxis::SamplesPerPixel - 1) / WaveAxis::SamplesPerPixel;
}

} // namespace

WavePeaks buildWavePeaks(const WavFile &wav)
{
    WavePeaks peaks;
    if (!wav.data())
        return peaks;
    peaks.sampleCount = wav.sampleCount16();
    peaks.blocks.resize(int(blockCountOf(peaks.sampleCount)));
    addPeaks(reinterpret_cast<const unsigned char *>(wav.data()), peaks.sampleCount, peaks.blocks.data());
    return peaks;
}

bool loadWavePeaks(const QString &path, WavePeaks *peaks, const std::atomic_bool *cancel)
{
    // A piece ending inside a block would split that block over two entries and push the later
    // ones past the array's end.
    static_assert(WavFile::PieceBytes % (2 * WaveAxis::SamplesPerPixel) == 0,
                  "pieces hold whole blocks");
    *peaks = WavePeaks();
    WavFile wav;
    if (!wav.loadHeader(path))
        return false;
    WavePeaks built;
    built.sampleCount = wav.sampleCount16();
    built.blocks.resize(int(blockCountOf(built.sampleCount)));
    WavePeak *next = built.blocks.data();
    const bool read = wav.readSamples16(path, [&](const unsigned char *bytes, qint64 count) {
        addPeaks(bytes, count, next);
        next += blockCountOf(count);
        return !(cancel && *cancel);
    });
    if (!read)
        return false;
    *peaks = built;
    return true;
}
