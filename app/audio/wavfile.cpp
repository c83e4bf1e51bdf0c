/*
 * Validates WAVE headers, finds the sample bytes and hands them out whole or in pieces.
 * checkWavHead tests the fixed head, then walkToData follows the chunks through a reader passed in
 * by the caller, so one walk serves both bytes in memory and an open file. load keeps the file's
 * bytes in m_bytes; loadHeader keeps only the header, sizes and offset. readSampleRange16 reopens
 * the file and relies on those values, so a load must have succeeded first.
 */
#include "wavfile.h"

#include <QFile>

#include <cstring>

namespace {

constexpr int HeadSize = 36;
// The 36 head bytes plus one 8-byte chunk header, enough for a file whose data chunk is empty.
constexpr int MinFileSize = 44;
constexpr int WaveFormatExtensible = 0xFFFE;
constexpr int ExtensibleHeadSize = 60;  // up to the end of the sub-format GUID

// WAVE_FORMAT_EXTENSIBLE with the integer PCM sub-format, as ffmpeg writes
// files of more than 16 bits.
bool isExtensiblePcm(const char *bytes, qint64 size, const WavHead &head, bool bigEndian)
{
    // Values above 0x7F need the cast: where char is signed, they would be narrowing errors inside
    // the braces.
    static const char pcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, char(0x80), 0, 0, char(0xAA),
                                     0, 0x38, char(0x9B), 0x71};
    // formatTag is signed, so 0xFFFE is stored as -2 and matches only after the cast. The size
    // test must come before memcmp, which reads bytes 44 to 59.
    return !bigEndian && uint16_t(head.formatTag) == WaveFormatExtensible && head.fmtSize >= 40
           && size >= ExtensibleHeadSize && std::memcmp(bytes + 44, pcmGuid, 16) == 0;
}

uint32_t read32(const char *p, bool bigEndian)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended into the higher bits.
    // Little-endian 80 3E 00 00 gives 0x3E80, which is 16000.
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    if (bigEndian)
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
}

int16_t read16(const char *p, bool bigEndian)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return int16_t(bigEndian ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]));
}

// Follows the chunks from firstChunk to "data". readAt(offset, 8 bytes)
// fetches a chunk header; every offset is checked against fileSize first.
template <typename ReadAt>
bool walkToData(ReadAt readAt, qint64 fileSize, bool bigEndian, qint64 firstChunk,
                qint64 *dataOffset, qint64 *dataSize)
{
    qint64 pos = firstChunk;
    char chunk[8];
    if (pos + 8 > fileSize || !readAt(pos, chunk))
        return false;
    while (std::memcmp(chunk, "data", 4) != 0) {
        // Held in 64 bits, so adding a chunk size near 4 GiB to pos cannot wrap.
        const qint64 size = read32(chunk + 4, bigEndian);
        if (std::memcmp(chunk, "fact", 4) == 0 && size != 4)
            return false;
        // Moves at least 8 bytes each time, so the loop ends even on chunks of size 0. A chunk at
        // 36 with size 26 leads to 36 + 8 + 26 = 70.
        pos += 8 + size;
        if (pos + 8 > fileSize || !readAt(pos, chunk))
            return false;
    }
    const qint64 size = read32(chunk + 4, bigEndian);
    // Data ending exactly at the end of the file passes, as does an empty chunk. The outputs are
    // written only after this test.
    if (pos + 8 + size > fileSize)
        return false;
    *dataOffset = pos + 8;
    *dataSize = size;
    return true;
}

} // namespace

bool checkWavHead(const char *bytes, qint64 size, bool *bigEndian, WavHead *head)
{
    if (size < HeadSize)
        return false;
    bool big;
    if (std::memcmp(bytes, "RIFF", 4) == 0)
        big = false;
    else if (std::memcmp(bytes, "RIFX", 4) == 0)
        big = true;
    else
        return false;
    // One comparison covers the form type and the first chunk's id, so a file with another chunk
    // before "fmt " is refused.
    if (std::memcmp(bytes + 8, "WAVEfmt ", 8) != 0)
        return false;

    // Filled locally, so the caller's head stays untouched when a later test fails.
    WavHead h;
    std::memcpy(h.chunkId, bytes, 4);
    h.riffSize = read32(bytes + 4, big);
    std::memcpy(h.format, bytes + 8, 4);
    std::memcpy(h.subChunkId, bytes + 12, 4);
    h.fmtSize = read32(bytes + 16, big);
    h.formatTag = read16(bytes + 20, big);
    h.channels = read16(bytes + 22, big);
    h.sampleRate = int32_t(read32(bytes + 24, big));
    h.byteRate = int32_t(read32(bytes + 28, big));
    h.blockAlign = read16(bytes + 32, big);
    h.bitsPerSample = read16(bytes + 34, big);

    const int bits = h.bitsPerSample;
    if (h.formatTag != 1 && !isExtensiblePcm(bytes, size, h, big))
        return false;
    if (h.fmtSize < 16 || h.channels <= 0 || h.sampleRate <= 0)
        return false;
    if (bits != 8 && bits != 16 && bits != 32)
        return false;
    // Widened to 64 bits before multiplying, as the rate comes from the file. For 16000 Hz, 16
    // bits and one channel, byteRate must be 32000.
    if (qint64(h.sampleRate) * bits / 8 * h.channels != h.byteRate)
        return false;
    if (h.channels * bits / 8 != h.blockAlign)
        return false;
    if (bigEndian)
        *bigEndian = big;
    if (head)
        *head = h;
    return true;
}

bool findWavData(const char *bytes, qint64 size, qint64 *dataOffset, qint64 *dataSize)
{
    bool big = false;
    WavHead head;
    if (size < MinFileSize || !checkWavHead(bytes, size, &big, &head))
        return false;
    // Needs no bounds test of its own, because walkToData checks offset + 8 against size before
    // each call.
    auto readAt = [bytes](qint64 offset, char *out) {
        std::memcpy(out, bytes + offset, 8);
        return true;
    };
    // The format chunk's body starts at byte 20, so a fmtSize of 16 puts the next chunk at 36.
    return walkToData(readAt, size, big, 20 + qint64(head.fmtSize), dataOffset, dataSize);
}

bool WavFile::load(const QString &path)
{
    // Cleared first, so a failed load leaves no samples of the previous file behind.
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // The upper limit also keeps the int cast below in range.
    if (size <= 0 || size > MaxFileSize)
        return false;
    QByteArray bytes(int(size), Qt::Uninitialized);
    if (file.read(bytes.data(), size) != size)
        return false;
    file.close();

    WavHead head;
    qint64 offset = 0, length = 0;
    if (!checkWavHead(bytes.constData(), size, nullptr, &head)
        || !findWavData(bytes.constData(), size, &offset, &length))
        return false;
    // Members are set only once header and chunk walk have both passed.
    m_head = head;
    m_bytes = bytes;
    m_fileSize = size;
    m_dataOffset = offset;
    m_dataSize = length;
    return true;
}

bool WavFile::loadHeader(const QString &path)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < MinFileSize || size > MaxFileSize)
        return false;
    char start[ExtensibleHeadSize];
    // A file shorter than 60 bytes can still be plain PCM; checkWavHead gets the real length and
    // refuses only the extensible form.
    const qint64 startSize = qMin<qint64>(size, ExtensibleHeadSize);
    WavHead head;
    bool big = false;
    if (file.read(start, startSize) != startSize || !checkWavHead(start, startSize, &big, &head))
        return false;
    // Seeks to each chunk header, so chunk bodies are skipped unread. The walk is bounded by the
    // full file size, not by startSize.
    auto readAt = [&file](qint64 offset, char *out) {
        return file.seek(offset) && file.read(out, 8) == 8;
    };
    qint64 offset = 0, length = 0;
    if (!walkToData(readAt, size, big, 20 + qint64(head.fmtSize), &offset, &length))
        return false;
    m_head = head;
    m_fileSize = size;
    m_dataOffset = offset;
    m_dataSize = length;
    return true;
}

void WavFile::clear()
{
    // m_head keeps its last values, but with m_dataSize at 0 both duration() and sampleCount16()
    // give 0.
    m_bytes.clear();
    m_fileSize = 0;
    m_dataSize = 0;
    m_dataOffset = 0;
}

const char *WavFile::data() const
{
    // Null after loadHeader, which leaves m_bytes empty. The pointer is into m_bytes, so it does
    // not outlast clear() or another load.
    return m_bytes.isEmpty() ? nullptr : m_bytes.constData() + m_dataOffset;
}

double WavFile::duration() const
{
    return m_head.byteRate > 0 ? double(m_dataSize) / m_head.byteRate : 0.0;
}

// Maximum and minimum kept apart (both start at 0, so no sample can move
// both) lets the compiler vectorise the loop over hundreds of MB.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O3")))
#endif
int peakOf16(const unsigned char *p, qint64 count)
{
    int maximum = 0;
    int minimum = 0;
    for (qint64 i = 0; i < count; ++i) {
        // Low byte first: FF 7F gives 32767 and 00 80 gives -32768.
        const int sample = int16_t(uint16_t(p[2 * i] | (p[2 * i + 1] << 8)));
        maximum = sample > maximum ? sample : maximum;
        minimum = sample < minimum ? sample : minimum;
    }
    // Negated as int, where 32768 fits. Samples -5 and 3 give 5; a count of 0 gives 0.
    return qMax(maximum, -minimum);
}

int WavFile::peak16() const
{
    const auto *p = reinterpret_cast<const unsigned char *>(data());
    return p ? peakOf16(p, sampleCount16()) : 0;
}

bool WavFile::IsSwap(const WavHead *head)
{
    return head && std::memcmp(head->chunkId, "RIFX", 4) == 0;
}

bool WavFile::readSamples16(const QString &path,
                            const std::function<bool(const unsigned char *, qint64)> &consume)
{
    // The order matters: sampleCount16() is evaluated only after loadHeader has set the new data
    // size.
    return loadHeader(path) && readSampleRange16(path, 0, sampleCount16(), consume);
}

bool WavFile::readSampleRange16(const QString &path, qint64 first, qint64 count,
                                const std::function<bool(const unsigned char *, qint64)> &consume) const
{
    if (first < 0 || count < 0 || first + count > sampleCount16())
        return false;
    QFile file(path);
    // A file whose length has changed since its header was loaded is refused, since the stored
    // offset may no longer fit it. The QFile is local and the members are only read, which lets
    // threads share this object.
    if (!file.open(QIODevice::ReadOnly) || file.size() != m_fileSize
        || !file.seek(m_dataOffset + 2 * first))
        return false;
    // Sized for the smaller of one piece and the whole range, then reused for each read, so
    // consume must not keep the pointer.
    QByteArray piece(int(qMin(PieceBytes, 2 * count)), Qt::Uninitialized);
    auto *bytes = reinterpret_cast<unsigned char *>(piece.data());
    qint64 left = 2 * count;
    while (left > 0) {
        // For 200000 samples, 400000 bytes, the pieces are 327680 and 72320 bytes: 163840 and
        // 36160 samples. A count of 0 succeeds without calling consume.
        const qint64 want = qMin(left, PieceBytes);
        if (file.read(piece.data(), want) != want)
            return false;
        if (!consume(bytes, want / 2))
            return false;
        left -= want;
    }
    return true;
}

int wavDurationSeconds(const QString &path)
{
    WavFile wav;
    if (!wav.loadHeader(path))
        return 0;
    // Integer division drops the fraction: 80000 bytes are 40000 samples and give 2.
    return int(wav.dataSize() / 2 / 16000);
}
