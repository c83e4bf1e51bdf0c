#include "localutf8.h"

#include "gb18030tables.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kNoCode = 0;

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
// length; length 0 when the tables do not hold it.
int readLocal(const uint8_t *p, const uint8_t *end, uint32_t *c)
{
    if (end - p < 2)
        return 0;
    if (isGb18030TrailOfTwo(p[1])) {
        *c = kGb18030DecodeTwo[(p[0] - 0x81) * 191 + (p[1] - 0x40)];
        return *c ? 2 : 0;
    }
    if (end - p < 4 || !isGb18030FourByteCode(p))
        return 0;
    const uint32_t index = gb18030FourByteIndex(p);
    if (index < kGb18030BmpFourByteCodes) {
        *c = kGb18030DecodeFour[index];
        return *c ? 4 : 0;
    }
    if (!kGb18030SupplementaryLinear || index < kGb18030FirstSupplementaryIndex
        || index - kGb18030FirstSupplementaryIndex > 0x10FFFF - 0x10000)
        return 0;
    *c = 0x10000 + (index - kGb18030FirstSupplementaryIndex);
    return 4;
}

// Appends data converted to out: runs of ASCII as they are, every other
// character by convertOne, which writes it at o and returns the length read
// at p (0: give up). room: the most bytes the conversion can take.
template <typename ConvertOne>
bool convertRuns(const char *data, int size, qint64 room, QByteArray &out, ConvertOne convertOne)
{
    const int base = out.size();
    if (room > std::numeric_limits<int>::max() - base)
        return false;
    out.resize(base + int(room));
    char *o = out.data() + base;
    const auto *p = reinterpret_cast<const uint8_t *>(data);
    const uint8_t *end = p + size;
    while (p < end) {
        p = copyAscii(p, end, o);
        if (p == end)
            break;
        const int length = convertOne(p, end, o);
        if (!length)
            return false;
        p += length;
    }
    out.resize(int(o - out.constData()));
    return true;
}

} // namespace

bool utf8ToLocalDirect(const char *data, int size, QByteArray &out)
{
    // QString::fromUtf8 drops a byte-order mark at the start: the codec road
    // takes such a text.
    if (!kGb18030TablesUsable || (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0))
        return false;
    // A character's bytes at most double (U+0080 takes four bytes).
    return convertRuns(data, size, 2LL * size, out, [](const uint8_t *p, const uint8_t *end, char *&o) {
        uint32_t c = 0;
        const int length = readUtf8(p, end, &c);
        uint32_t code = kNoCode;
        if (length && c < 0x10000)
            code = kGb18030Encode[c];
        else if (length && kGb18030SupplementaryLinear)
            code = gb18030FourByteCode(kGb18030FirstSupplementaryIndex + (c - 0x10000));
        if (code == kNoCode)
            return 0;
        o = writeCode(code, o);
        return length;
    });
}

bool localToUtf8Direct(const char *data, int size, QByteArray &out)
{
    if (!kGb18030TablesUsable)
        return false;
    // Two bytes become at most three, four at most four, a lone 0x80 (€, as
    // code page 936 reads it) three.
    const qint64 room = size + size / 2 + 1LL + 2LL * std::count(data, data + size, '\x80');
    return convertRuns(data, size, room, out, [](const uint8_t *p, const uint8_t *end, char *&o) {
        uint32_t c = 0x20AC;
        int length = 1;
        if (*p != 0x80)
            length = *p >= 0x81 && *p <= 0xFE ? readLocal(p, end, &c) : 0;
        if (length)
            o = writeUtf8(c, o);
        return length;
    });
}
