#include "localutf8.h"

#include "localcodec.h"

#include <QString>
#include <QTextCodec>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// GB18030 codes are kept as their bytes packed big-endian: two-byte codes
// below 0x10000, four-byte codes above.
constexpr uint32_t kNoCode = 0;

// Four-byte codes b1 b2 b3 b4 (b1, b3 in 0x81..0xFE; b2, b4 in 0x30..0x39)
// counted in order from 0x81308130.
uint32_t fourByteIndex(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4)
{
    return ((uint32_t(b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}

uint32_t fourByteCode(uint32_t index)
{
    const uint32_t b4 = index % 10 + 0x30;
    index /= 10;
    const uint32_t b3 = index % 126 + 0x81;
    index /= 126;
    const uint32_t b2 = index % 10 + 0x30;
    const uint32_t b1 = index / 10 + 0x81;
    return b1 << 24 | b2 << 16 | b3 << 8 | b4;
}

// The four-byte codes of the supplementary planes run on from 0x90308130
// (U+10000) in code point order.
constexpr uint32_t kFirstSupplementaryIndex = ((0x90 - 0x81) * 10) * 126 * 10;
constexpr uint32_t kBmpFourByteCodes = 39420;  // 0x81308130 .. 0x8431A439

bool isSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool isTrailOfTwo(uint8_t b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

bool isFourByteCode(const uint8_t *b)
{
    return b[0] >= 0x81 && b[0] <= 0xFE && b[1] >= 0x30 && b[1] <= 0x39 && b[2] >= 0x81 && b[2] <= 0xFE
           && b[3] >= 0x30 && b[3] <= 0x39;
}

int twoByteIndex(uint8_t lead, uint8_t trail)
{
    return (lead - 0x81) * 191 + (trail - 0x40);
}

// Every mapping is taken from the local codec once. GB18030 maps U+0080 ..
// U+FFFF one to one, so decoding reads the encoding backwards (the tests hold
// every code against the codec); a code outside the tables is left to it.
class Tables
{
public:
    Tables() : m_encode(0x10000, kNoCode), m_decodeTwo(126 * 191, 0), m_decodeFour(kBmpFourByteCodes, 0)
    {
        m_usable = readEncodings() && readDecodings();
        m_supplementary = m_usable && supplementaryIsLinear();
    }

    bool usable() const { return m_usable; }
    bool supplementary() const { return m_supplementary; }
    uint32_t encode(uint32_t bmp) const { return m_encode[bmp]; }
    uint16_t decodeTwo(uint8_t lead, uint8_t trail) const { return m_decodeTwo[twoByteIndex(lead, trail)]; }
    uint16_t decodeFour(uint32_t index) const { return index < kBmpFourByteCodes ? m_decodeFour[index] : 0; }

private:
    // The codec's bytes for every character from U+0080 to U+FFFF.
    bool readEncodings()
    {
        QString all;
        for (uint32_t c = 0x80; c <= 0xFFFF; ++c) {
            if (!isSurrogate(c))
                all.append(QChar(char16_t(c)));
        }
        const QByteArray bytes = localCodec()->fromUnicode(all);
        const auto *b = reinterpret_cast<const uint8_t *>(bytes.constData());
        const int size = bytes.size();
        int at = 0;
        for (const QChar ch : qAsConst(all)) {
            if (size - at >= 4 && isFourByteCode(b + at)) {
                const uint32_t index = fourByteIndex(b[at], b[at + 1], b[at + 2], b[at + 3]);
                if (index >= kBmpFourByteCodes)
                    return false;
                m_encode[ch.unicode()] = fourByteCode(index);
                at += 4;
            } else if (size - at >= 2 && b[at] >= 0x81 && b[at] <= 0xFE && isTrailOfTwo(b[at + 1])) {
                m_encode[ch.unicode()] = uint32_t(b[at]) << 8 | b[at + 1];
                at += 2;
            } else {
                return false;
            }
        }
        return at == size;
    }

    // A code given for two characters would not read back as both: then the
    // codec does all the work.
    bool readDecodings()
    {
        for (uint32_t c = 0x80; c <= 0xFFFF; ++c) {
            const uint32_t code = m_encode[c];
            if (code == kNoCode)
                continue;
            uint16_t &slot = code <= 0xFFFF ? m_decodeTwo[twoByteIndex(uint8_t(code >> 8), uint8_t(code))]
                                            : m_decodeFour[fourByteIndex(uint8_t(code >> 24), uint8_t(code >> 16),
                                                                         uint8_t(code >> 8), uint8_t(code))];
            if (slot)
                return false;
            slot = uint16_t(c);
        }
        return true;
    }

    // A few characters of the supplementary planes, both ways, against the
    // linear rule.
    static bool supplementaryIsLinear()
    {
        for (const uint32_t c : {0x10000u, 0x1F600u, 0x20000u, 0x2A6A5u, 0x10FFFFu}) {
            const QByteArray expected = codeBytes(fourByteCode(kFirstSupplementaryIndex + (c - 0x10000)));
            const QString text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
            if (toLocalText(text) != expected || fromLocalText(expected) != text)
                return false;
        }
        return true;
    }

    static QByteArray codeBytes(uint32_t code)
    {
        const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
        return QByteArray(bytes, 4);
    }

    std::vector<uint32_t> m_encode;
    std::vector<uint16_t> m_decodeTwo;
    std::vector<uint16_t> m_decodeFour;
    bool m_usable = false;
    bool m_supplementary = false;
};

const Tables &tables()
{
    static const Tables built;
    return built;
}

// Copies the run of ASCII bytes from p; returns where it stopped.
const uint8_t *copyAscii(const uint8_t *p, const uint8_t *end, char *&o)
{
    const uint8_t *start = p;
    while (p < end && *p < 0x80)
        ++p;
    std::memcpy(o, start, size_t(p - start));
    o += p - start;
    return p;
}

bool isContinuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// One well-formed UTF-8 sequence of two to four bytes at p; 0 when it is not.
int readUtf8(const uint8_t *p, const uint8_t *end, uint32_t *c)
{
    const uint8_t lead = *p;
    int length = 0;
    uint8_t low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (end - p < length || p[1] < low || p[1] > high)
        return 0;
    uint32_t value = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i]))
            return 0;
        value = value << 6 | (p[i] & 0x3F);
    }
    *c = value;
    return length;
}

char *writeUtf8(uint32_t c, char *o)
{
    if (c < 0x800) {
        *o++ = char(0xC0 | c >> 6);
    } else if (c < 0x10000) {
        *o++ = char(0xE0 | c >> 12);
        *o++ = char(0x80 | (c >> 6 & 0x3F));
    } else {
        *o++ = char(0xF0 | c >> 18);
        *o++ = char(0x80 | (c >> 12 & 0x3F));
        *o++ = char(0x80 | (c >> 6 & 0x3F));
    }
    *o++ = char(0x80 | (c & 0x3F));
    return o;
}

char *writeCode(uint32_t code, char *o)
{
    if (code > 0xFFFF) {
        *o++ = char(code >> 24);
        *o++ = char(code >> 16);
    }
    *o++ = char(code >> 8);
    *o++ = char(code);
    return o;
}

// The character of the GB18030 sequence at p (lead byte 0x81..0xFE) and its
// length; length 0 when the codec would not map it both ways.
int readLocal(const Tables &t, const uint8_t *p, const uint8_t *end, uint32_t *c)
{
    if (end - p < 2)
        return 0;
    if (isTrailOfTwo(p[1])) {
        *c = t.decodeTwo(p[0], p[1]);
        return *c ? 2 : 0;
    }
    if (end - p < 4 || !isFourByteCode(p))
        return 0;
    const uint32_t index = fourByteIndex(p[0], p[1], p[2], p[3]);
    if (index < kBmpFourByteCodes) {
        *c = t.decodeFour(index);
        return *c ? 4 : 0;
    }
    if (!t.supplementary() || index < kFirstSupplementaryIndex || index - kFirstSupplementaryIndex > 0x10FFFF - 0x10000)
        return 0;
    *c = 0x10000 + (index - kFirstSupplementaryIndex);
    return 4;
}

} // namespace

bool utf8ToLocalDirect(const char *data, int size, QByteArray &out)
{
    const Tables &t = tables();
    if (!t.usable())
        return false;
    // A character's bytes at most double (U+0080 takes four bytes).
    const int base = out.size();
    if (size > (std::numeric_limits<int>::max() - base) / 2)
        return false;
    out.resize(base + size * 2);
    char *o = out.data() + base;
    const auto *p = reinterpret_cast<const uint8_t *>(data);
    const uint8_t *end = p + size;
    while (p < end) {
        p = copyAscii(p, end, o);
        if (p == end)
            break;
        uint32_t c = 0;
        const int length = readUtf8(p, end, &c);
        if (!length)
            return false;
        p += length;
        uint32_t code = 0;
        if (c < 0x10000)
            code = t.encode(c);
        else if (t.supplementary())
            code = fourByteCode(kFirstSupplementaryIndex + (c - 0x10000));
        if (code == kNoCode)
            return false;
        o = writeCode(code, o);
    }
    out.resize(int(o - out.constData()));
    return true;
}

bool localToUtf8Direct(const char *data, int size, QByteArray &out)
{
    const Tables &t = tables();
    if (!t.usable())
        return false;
    // Two bytes become at most three, four at most four.
    const int base = out.size();
    if (size / 2 > (std::numeric_limits<int>::max() - base - size - 1))
        return false;
    out.resize(base + size + size / 2 + 1);
    char *o = out.data() + base;
    const auto *p = reinterpret_cast<const uint8_t *>(data);
    const uint8_t *end = p + size;
    while (p < end) {
        p = copyAscii(p, end, o);
        if (p == end)
            break;
        if (*p < 0x81 || *p > 0xFE)
            return false;
        uint32_t c = 0;
        const int length = readLocal(t, p, end, &c);
        if (!length)
            return false;
        p += length;
        o = writeUtf8(c, o);
    }
    out.resize(int(o - out.constData()));
    return true;
}
