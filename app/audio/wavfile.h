#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// The first 36 bytes of a WAVE file. Numeric fields are in host order.
struct WavHead
{
    char chunkId[4] = {};  // "RIFF" (little-endian) or "RIFX" (big-endian)
    uint32_t riffSize = 0;
    char format[4] = {};  // "WAVE"
    char subChunkId[4] = {};  // "fmt "
    uint32_t fmtSize = 0;
    int16_t formatTag = 0;  // 1 = PCM
    int16_t channels = 0;
    int32_t sampleRate = 0;
    int32_t byteRate = 0;
    int16_t blockAlign = 0;
    int16_t bitsPerSample = 0;
};

// Reads the header of an integer PCM WAVE file (8, 16 or 32 bits; format tag
// 1, or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format, which needs 60 bytes):
// valid or not; bigEndian and head are set when given and the header is valid.
bool checkWavHead(const char *bytes, qint64 size, bool *bigEndian = nullptr,
                  WavHead *head = nullptr);
// Walks the chunks after the format chunk to the "data" chunk, which must
// lie wholly inside the given bytes.
bool findWavData(const char *bytes, qint64 size, qint64 *dataOffset, qint64 *dataSize);

// A whole PCM WAVE file in memory (files above 1 GiB are refused). Samples
// stay as stored; sample16() reads them as signed 16-bit little-endian.
class WavFile
{
public:
    static constexpr qint64 MaxFileSize = 0x40000000;

    bool load(const QString &path);
    // Header and chunk walk only, reading no samples (data() stays null).
    bool loadHeader(const QString &path);
    void clear();

    const WavHead &head() const { return m_head; }
    const char *data() const;
    qint64 dataSize() const { return m_dataSize; }
    qint64 dataOffset() const { return m_dataOffset; }
    qint64 fileSize() const { return m_fileSize; }

    int channels() const { return m_head.channels; }
    int sampleRate() const { return m_head.sampleRate; }
    int bitsPerSample() const { return m_head.bitsPerSample; }
    // Seconds of sound: dataSize / byteRate (0 without a byte rate).
    double duration() const;

    qint64 sampleCount16() const { return m_dataSize / 2; }
    int16_t sample16(qint64 index) const
    {
        const auto *p = reinterpret_cast<const unsigned char *>(data()) + 2 * index;
        return int16_t(uint16_t(p[0] | (p[1] << 8)));
    }
    // Largest magnitude of the 16-bit samples (-32768 counts as 32768).
    int peak16() const;

    // Bytes of one piece handed out by readSamples16: whole 160-sample blocks.
    static constexpr qint64 PieceBytes = 320 * 1024;
    // Loads the header of path, then reads its 16-bit samples in order, in
    // pieces of at most PieceBytes (an odd last byte is left out), without
    // holding more than one piece. consume gets the bytes and their sample
    // count and returns false to stop. False when the header does not load,
    // the file ends early or consume stopped.
    bool readSamples16(const QString &path,
                       const std::function<bool(const unsigned char *, qint64)> &consume);
    // The same for count samples from sample first on, once the header of
    // path is loaded; several threads may read parts of one file at once.
    bool readSampleRange16(const QString &path, qint64 first, qint64 count,
                           const std::function<bool(const unsigned char *, qint64)> &consume) const;

    static bool IsSwap(const WavHead *head);

private:
    WavHead m_head;
    QByteArray m_bytes;
    qint64 m_fileSize = 0;
    qint64 m_dataSize = 0;
    qint64 m_dataOffset = 0;
};

// Largest magnitude of count 16-bit little-endian samples (-32768 counts as 32768).
int peakOf16(const unsigned char *bytes, qint64 count);

// Whole seconds of a 16 kHz 16-bit WAV: (dataSize / 2) / 16000; 0 when it
// does not load.
int wavDurationSeconds(const QString &path);
