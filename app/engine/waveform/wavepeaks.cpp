#include "wavepeaks.h"

#include "waveaxis.h"
#include "wavfile.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int Block = WaveAxis::SamplesPerPixel;
// Files above this are read by several threads, each its own part.
constexpr qint64 SplitBytes = 8 * 1024 * 1024;
constexpr int MaxParts = 4;

#if defined(__GNUC__) && !defined(__clang__)
#define QUVEXA_VECTORISE __attribute__((optimize("O3")))
#else
#define QUVEXA_VECTORISE
#endif

QUVEXA_VECTORISE
WavePeak peakOfBlock(const unsigned char *b, int n)
{
    int low = 32767;
    int high = -32768;
    for (int i = 0; i < n; ++i) {
        const int s = int16_t(uint16_t(b[2 * i] | (b[2 * i + 1] << 8)));
        low = s < low ? s : low;
        high = s > high ? s : high;
    }
    return {int16_t(low), int16_t(high)};
}

// A whole block as host 16-bit values, which the compiler turns into
// vector minimum and maximum.
QUVEXA_VECTORISE
WavePeak peakOfWholeBlock(const unsigned char *b)
{
    int16_t s[Block];
    std::memcpy(s, b, sizeof s);
    int16_t low = 32767;
    int16_t high = -32768;
    for (int i = 0; i < Block; ++i) {
        low = s[i] < low ? s[i] : low;
        high = s[i] > high ? s[i] : high;
    }
    return {low, high};
}

// Peaks of count samples (little-endian 16-bit) as blocks of 160 from out on;
// count need not be a whole number of blocks.
void addPeaks(const unsigned char *p, qint64 count, WavePeak *out)
{
    qint64 first = 0;
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        for (; first + Block <= count; first += Block)
            *out++ = peakOfWholeBlock(p + 2 * first);
    }
    for (; first < count; first += Block)
        *out++ = peakOfBlock(p + 2 * first, int(std::min<qint64>(Block, count - first)));
}

qint64 blockCountOf(qint64 samples)
{
    return (samples + Block - 1) / Block;
}

// How many threads read a file of this many data bytes.
int partsFor(qint64 dataBytes)
{
    if (dataBytes < SplitBytes)
        return 1;
    return qBound(1, QThread::idealThreadCount(), MaxParts);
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
    static_assert(WavFile::PieceBytes % (2 * Block) == 0, "pieces hold whole blocks");
    *peaks = WavePeaks();
    WavFile wav;
    if (!wav.loadHeader(path))
        return false;
    WavePeaks built;
    built.sampleCount = wav.sampleCount16();
    const qint64 blockCount = blockCountOf(built.sampleCount);
    built.blocks.resize(int(blockCount));

    // Part k reads its own share of whole blocks into its own stretch of blocks.
    const int parts = partsFor(wav.dataSize());
    const qint64 blocksPerPart = (blockCount + parts - 1) / parts;
    std::atomic_bool failed{false};
    auto readPart = [&](int part) {
        const qint64 firstBlock = qMin(blockCount, part * blocksPerPart);
        const qint64 firstSample = firstBlock * Block;
        const qint64 samples = qMin(built.sampleCount, firstSample + blocksPerPart * Block) - firstSample;
        WavePeak *next = built.blocks.data() + firstBlock;
        const bool read = wav.readSampleRange16(path, firstSample, samples,
                                                [&](const unsigned char *bytes, qint64 count) {
            addPeaks(bytes, count, next);
            next += blockCountOf(count);
            return !failed && !(cancel && *cancel);
        });
        if (!read)
            failed = true;
    };
    std::vector<std::thread> helpers;
    for (int part = 1; part < parts; ++part)
        helpers.emplace_back(readPart, part);
    readPart(0);
    for (std::thread &helper : helpers)
        helper.join();
    if (failed)
        return false;
    *peaks = built;
    return true;
}
