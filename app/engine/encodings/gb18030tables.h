#pragma once

#include <cstdint>

// GB18030 as the system's codec maps it, written into the build by
// quvexa-gb18030tables. Codes are their bytes packed big-endian; 0: none.
// Usable is false when the codec did not map U+0080 .. U+FFFF one to one.
extern const bool kGb18030TablesUsable;
// The supplementary planes run on from 0x90308130 in code point order.
extern const bool kGb18030SupplementaryLinear;
// Code of each character U+0080 .. U+FFFF (two or four bytes).
extern const uint32_t kGb18030Encode[0x10000];
// Character of each two-byte code: (lead - 0x81) * 191 + (trail - 0x40).
extern const uint16_t kGb18030DecodeTwo[126 * 191];
// Character of each four-byte code below the supplementary planes, counted
// from 0x81308130.
extern const uint16_t kGb18030DecodeFour[39420];

constexpr uint32_t kGb18030BmpFourByteCodes = 39420;  // 0x81308130 .. 0x8431A439
// U+10000 is 0x90308130.
constexpr uint32_t kGb18030FirstSupplementaryIndex = (0x90 - 0x81) * 10 * 126 * 10;

inline bool isGb18030TrailOfTwo(uint8_t b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

inline bool isGb18030FourByteCode(const uint8_t *b)
{
    return b[0] >= 0x81 && b[0] <= 0xFE && b[1] >= 0x30 && b[1] <= 0x39 && b[2] >= 0x81 && b[2] <= 0xFE
           && b[3] >= 0x30 && b[3] <= 0x39;
}

// Four-byte codes counted in order from 0x81308130.
inline uint32_t gb18030FourByteIndex(const uint8_t *b)
{
    return ((uint32_t(b[0] - 0x81) * 10 + (b[1] - 0x30)) * 126 + (b[2] - 0x81)) * 10 + (b[3] - 0x30);
}

inline uint32_t gb18030FourByteCode(uint32_t index)
{
    const uint32_t b4 = index % 10 + 0x30;
    index /= 10;
    const uint32_t b3 = index % 126 + 0x81;
    index /= 126;
    const uint32_t b2 = index % 10 + 0x30;
    const uint32_t b1 = index / 10 + 0x81;
    return b1 << 24 | b2 << 16 | b3 << 8 | b4;
}
