/* MD5 (RFC 1321) of files and texts, base64 (RFC 4648), byte reversal. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "svcinternal.h"

/* Turns files and NUL-terminated texts into MD5 hex strings, and supplies the base64 and in-place
   reversal helpers. A digest runs through md5_init, then md5_update as often as needed, then
   md5_final once. The Md5 struct carries the chaining words and up to 63 leftover bytes between
   updates, so the input may be cut at any point without changing the result. The file functions
   share digest_file, which feeds md5_stream and formats the result with to_hex, and differ only in
   how they report failure. */
typedef struct Md5 {
    uint32_t a, b, c, d;
    /* Counts message bytes, not bits; md5_final multiplies by 8. */
    uint64_t length;
    unsigned char pending[64];
    /* Stays below 64 between calls, because md5_update hashes a full block at once. */
    size_t pending_count;
} Md5;

/* Takes the bit of y where x is 1 and the bit of z where x is 0, with one operation fewer than the
   usual and/or form. */
#define F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))
/* s must be 1 to 31 and v a 32-bit unsigned value; a shift by 32 would be undefined. */
#define ROTL(v, s) (((v) << (s)) | ((v) >> (32 - (s))))
/* Callers rotate the four variable names from step to step instead of moving the values, so the
   argument order in each call matters. */
#define STEP(f, a, b, c, d, x, t, s) \
    do { \
        (a) += f((b), (c), (d)) + (x) + (t); \
        (a) = ROTL((a), (s)); \
        (a) += (b); \
    } while (0)
/* G split in two sums so that the part without b starts earlier. */
#define STEPG(f, a, b, c, d, x, t, s) \
    do { \
        (a) += (x) + (t) + ((c) & ~(d)); \
        (a) += (b) & (d); \
        (a) = ROTL((a), (s)); \
        (a) += (b); \
    } while (0)

/* Assembles the word byte by byte, so neither host byte order nor alignment matters: 01 02 03 04
   gives 0x04030201. */
static uint32_t load_le(const unsigned char *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16)
        | ((uint32_t)p[3] << 24);
}

static void md5_blocks(Md5 *m, const unsigned char *data, size_t blocks)
{
    uint32_t a = m->a, b = m->b, c = m->c, d = m->d;
    /* With zero blocks the state stays as it is, so md5_update may call this without a check. */
    for (; blocks; blocks--, data += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; i++)
            x[i] = load_le(data + 4 * i);
        /* The values from before the block are added back after the 64 steps; each block therefore
           chains on the one before it. */
        uint32_t sa = a, sb = b, sc = c, sd = d;

        STEP(F, a, b, c, d, x[0], 0xd76aa478, 7);
        STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12);
        STEP(F, c, d, a, b, x[2], 0x242070db, 17);
        STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22);
        STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7);
        STEP(F, d, a, b, c, x[5], 0x4787c62a, 12);
        STEP(F, c, d, a, b, x[6], 0xa8304613, 17);
        STEP(F, b, c, d, a, x[7], 0xfd469501, 22);
        STEP(F, a, b, c, d, x[8], 0x698098d8, 7);
        STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12);
        STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17);
        STEP(F, b, c, d, a, x[11], 0x895cd7be, 22);
        STEP(F, a, b, c, d, x[12], 0x6b901122, 7);
        STEP(F, d, a, b, c, x[13], 0xfd987193, 12);
        STEP(F, c, d, a, b, x[14], 0xa679438e, 17);
        STEP(F, b, c, d, a, x[15], 0x49b40821, 22);

        /* The masks (c & ~d) and (b & d) cannot share a set bit, so adding them separately equals
           G's result. */
        STEPG(G, a, b, c, d, x[1], 0xf61e2562, 5);
        STEPG(G, d, a, b, c, x[6], 0xc040b340, 9);
        STEPG(G, c, d, a, b, x[11], 0x265e5a51, 14);
        STEPG(G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        STEPG(G, a, b, c, d, x[5], 0xd62f105d, 5);
        STEPG(G, d, a, b, c, x[10], 0x02441453, 9);
        STEPG(G, c, d, a, b, x[15], 0xd8a1e681, 14);
        STEPG(G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        STEPG(G, a, b, c, d, x[9], 0x21e1cde6, 5);
        STEPG(G, d, a, b, c, x[14], 0xc33707d6, 9);
        STEPG(G, c, d, a, b, x[3], 0xf4d50d87, 14);
        STEPG(G, b, c, d, a, x[8], 0x455a14ed, 20);
        STEPG(G, a, b, c, d, x[13], 0xa9e3e905, 5);
        STEPG(G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        STEPG(G, c, d, a, b, x[7], 0x676f02d9, 14);
        STEPG(G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        STEP(H, a, b, c, d, x[5], 0xfffa3942, 4);
        STEP(H, d, a, b, c, x[8], 0x8771f681, 11);
        STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16);
        STEP(H, b, c, d, a, x[14], 0xfde5380c, 23);
        STEP(H, a, b, c, d, x[1], 0xa4beea44, 4);
        STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23);
        STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4);
        STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11);
        STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16);
        STEP(H, b, c, d, a, x[6], 0x04881d05, 23);
        STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4);
        STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11);
        STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23);

        STEP(I, a, b, c, d, x[0], 0xf4292244, 6);
        STEP(I, d, a, b, c, x[7], 0x432aff97, 10);
        STEP(I, c, d, a, b, x[14], 0xab9423a7, 15);
        STEP(I, b, c, d, a, x[5], 0xfc93a039, 21);
        STEP(I, a, b, c, d, x[12], 0x655b59c3, 6);
        STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        STEP(I, c, d, a, b, x[10], 0xffeff47d, 15);
        STEP(I, b, c, d, a, x[1], 0x85845dd1, 21);
        STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        STEP(I, c, d, a, b, x[6], 0xa3014314, 15);
        STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21);
        STEP(I, a, b, c, d, x[4], 0xf7537e82, 6);
        STEP(I, d, a, b, c, x[11], 0xbd3af235, 10);
        STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        STEP(I, b, c, d, a, x[9], 0xeb86d391, 21);

        a += sa;
        b += sb;
        c += sc;
        d += sd;
    }
    m->a = a;
    m->b = b;
    m->c = c;
    m->d = d;
}

static void md5_init(Md5 *m)
{
    m->a = 0x67452301;
    m->b = 0xefcdab89;
    m->c = 0x98badcfe;
    m->d = 0x10325476;
    m->length = 0;
    m->pending_count = 0;
}

/* Tops up a partial block first, hashes whole blocks straight from data, then keeps the rest. With
   60 bytes pending and 100 new ones, 4 complete the old block, 64 are hashed directly and 32 stay
   pending. */
static void md5_update(Md5 *m, const unsigned char *data, size_t count)
{
    m->length += count;
    if (m->pending_count) {
        size_t take = 64 - m->pending_count;
        if (take > count)
            take = count;
        memcpy(m->pending + m->pending_count, data, take);
        m->pending_count += take;
        data += take;
        count -= take;
        /* The block is still short, and all input has been taken; going on would hash stale bytes. */
        if (m->pending_count < 64)
            return;
        md5_blocks(m, m->pending, 1);
        m->pending_count = 0;
    }
    md5_blocks(m, data, count / 64);
    data += count / 64 * 64;
    count %= 64;
    memcpy(m->pending, data, count);
    m->pending_count = count;
}

static void md5_final(Md5 *m, unsigned char digest[16])
{
    /* Read before the padding goes through md5_update, which would add the padding to length. */
    uint64_t bits = m->length * 8;
    unsigned char pad[72] = { 0x80 };
    /* Padding must end 8 bytes before a block boundary, leaving room for the bit count. With 3
       bytes pending it is 53 (3 + 53 + 8 = 64); with 60 it is 60 and runs into a second block (60
       + 60 + 8 = 128). The largest case, 56 pending, needs 64 + 8 bytes and just fills pad. */
    size_t pad_count = (m->pending_count < 56 ? 56 : 120) - m->pending_count;
    for (int i = 0; i < 8; i++)
        pad[pad_count + i] = (unsigned char)(bits >> (8 * i));
    md5_update(m, pad, pad_count + 8);
    /* The padding has completed the last block, so the state words are now final; they are written
       low byte first. */
    uint32_t words[4] = { m->a, m->b, m->c, m->d };
    for (int i = 0; i < 4; i++) {
        digest[4 * i] = (unsigned char)words[i];
        digest[4 * i + 1] = (unsigned char)(words[i] >> 8);
        digest[4 * i + 2] = (unsigned char)(words[i] >> 16);
        digest[4 * i + 3] = (unsigned char)(words[i] >> 24);
    }
}

static void to_hex(const unsigned char digest[16], char out[33])
{
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[32] = '\0';
}

/* Digest from the current position to the end; -1 on a read error. Reads
   of 64 KB go straight into the buffer, past stdio's own. */
int md5_stream(FILE *file, unsigned char digest[16])
{
    /* A multiple of 64, so full reads are hashed in place without passing through pending. */
    enum { BLOCK = 65536 };
    unsigned char *block = malloc(BLOCK);
    if (!block)
        return -1;
    Md5 m;
    md5_init(&m);
    int rc = 0;
    for (;;) {
        size_t filled = 0;
        /* Repeats short reads until the block is full or fread gives nothing, so a part-filled
           block means the end or an error. */
        while (filled < BLOCK) {
            size_t n = fread(block + filled, 1, BLOCK - filled, file);
            filled += n;
            if (n == 0)
                break;
        }
        /* Checked before hashing, since an error also leaves the block short and would otherwise
           pass for the end of the file. */
        if (ferror(file)) {
            rc = -1;
            break;
        }
        md5_update(&m, block, filled);
        /* A file of exactly 65536 bytes takes a second pass with filled at 0, which adds nothing
           and ends the loop. */
        if (filled < BLOCK)
            break;
    }
    free(block);
    if (rc == 0)
        md5_final(&m, digest);
    return rc;
}

/* Writes out only on success, and leaves the signalling of failure to its callers. */
static int digest_file(const char *path, char out[33])
{
    FILE *file = fopen(path, "rb");
    if (!file) {
        perror("fopen");
        return -1;
    }
    unsigned char digest[16];
    int rc = md5_stream(file, digest);
    fclose(file);
    if (rc != 0)
        return -1;
    to_hex(digest, out);
    return 0;
}

/* Failure shows only as an empty string in out. */
void md5_file_hex(const char *path, char out[33])
{
    if (digest_file(path, out) != 0)
        out[0] = '\0';
}

void md5_string_hex(const char *text, char out[33])
{
    Md5 m;
    unsigned char digest[16];
    md5_init(&m);
    md5_update(&m, (const unsigned char *)text, strlen(text));
    md5_final(&m, digest);
    to_hex(digest, out);
}

/* The result is a heap copy owned by the caller; a null path, a failed digest or a failed copy
   gives NULL. */
char *file_finger(const char *path)
{
    if (!path)
        return NULL;
    char hex[33];
    if (digest_file(path, hex) != 0)
        return NULL;
    return strdup(hex);
}

/* Packs three bytes into 24 bits and emits four 6-bit digits. The single byte 0x4D gives v =
   0x4D0000, digits 19 and 16, and so "TQ==". */
int base64_encode(const unsigned char *bytes, size_t count, char *out, size_t out_size)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t written = 0;
    for (size_t i = 0; i < count; i += 3) {
        uint32_t v = (uint32_t)bytes[i] << 16;
        if (i + 1 < count)
            v |= (uint32_t)bytes[i + 1] << 8;
        if (i + 2 < count)
            v |= bytes[i + 2];
        char quad[4] = {
            alphabet[(v >> 18) & 63],
            alphabet[(v >> 12) & 63],
            i + 1 < count ? alphabet[(v >> 6) & 63] : '=',
            i + 2 < count ? alphabet[v & 63] : '=',
        };
        /* Output stops at out_size, even in the middle of a group. */
        for (int k = 0; k < 4 && written < out_size; k++)
            out[written++] = quad[k];
    }
    /* The terminator needs a spare byte: callers that want a string must provide one more than the
       encoded length. */
    if (written < out_size)
        out[written] = '\0';
    return (int)written;
}

/* Swaps bytes, not characters, so multi-byte text does not stay readable. */
void reverse_string(char *text)
{
    size_t n = strlen(text);
    for (size_t i = 0; i < n / 2; i++) {
        char c = text[i];
        text[i] = text[n - 1 - i];
        text[n - 1 - i] = c;
    }
}
