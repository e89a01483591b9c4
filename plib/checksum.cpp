// Checksums: Adler-32 (RFC 1950) under the name crc32_c, and MD5 (RFC 1321).
#include "plib/checksum.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace plib
{
// Computes two unrelated checksums. The running one packs two sums into crc, the byte sum in the
// low half and the sum of its successive values in the high half; wider values are split into
// bytes, and each call returns the object so that additions can be chained. The MD5 one works in a
// single call: Compute cuts the data into 64-byte blocks, each block is mixed into the four words
// of a packhash_c, and after the padding Encode writes those words out as the hash. Both handle
// multi-byte values by shifts, so the results do not depend on the host's byte order.
static constexpr unsigned int ADLER_MOD = 65521;

// Since s2 adds up every intermediate s1, the order of the bytes matters as well as their values.
// Starting from crc 1, the byte 97 makes both sums 98 and crc 0x00620062.
crc32_c &crc32_c::operator+=(unsigned char value)
{
    unsigned int s1 = crc & 0xFFFF;
    unsigned int s2 = crc >> 16;
    s1 = (s1 + value) % ADLER_MOD;
    s2 = (s2 + s1) % ADLER_MOD;
    crc = (s2 << 16) | s1;
    return *this;
}

crc32_c &crc32_c::AddBlock(const unsigned char *data, int length)
{
    // 5552 is the longest run after which s2 still fits in 32 bits, so the
    // modulus is taken once per run rather than once per byte.
    unsigned int s1 = crc & 0xFFFF;
    unsigned int s2 = crc >> 16;
    while (length > 0)
    {
        int run = length < 5552 ? length : 5552;
        length -= run;
        for (; run > 0; run--)
        {
            s1 += *data++;
            s2 += s1;
        }
        // Reducing once per run leaves the same remainders as reducing after each byte, so a block
        // gives the same checksum as its bytes added singly, however the data is split between
        // calls.
        s1 %= ADLER_MOD;
        s2 %= ADLER_MOD;
    }
    crc = (s2 << 16) | s1;
    return *this;
}

// The terminating NUL is not added, so "ab" followed by "c" gives the same result as "abc".
crc32_c &crc32_c::AddCStr(const char *text)
{
    return AddBlock(reinterpret_cast<const unsigned char *>(text),
                    static_cast<int>(strlen(text)));
}

// The high byte goes first: 0x01020304 is added as 1, 2, 3, 4.
crc32_c &crc32_c::operator+=(unsigned int value)
{
    *this += static_cast<unsigned char>(value >> 24);
    *this += static_cast<unsigned char>(value >> 16);
    *this += static_cast<unsigned char>(value >> 8);
    *this += static_cast<unsigned char>(value);
    return *this;
}

crc32_c &crc32_c::operator+=(int value)
{
    return *this += static_cast<unsigned int>(value);
}

crc32_c &crc32_c::operator+=(float value)
{
    // A finite float's 24-bit mantissa times 2^30 is a whole number below
    // 2^30. Infinities and NaNs have neither; they get exponent 0 and the
    // value an x86 conversion of a non-finite number yields, rather than an
    // undefined conversion.
    int exp = 0;
    int mant = INT_MIN;
    if (std::isfinite(value))
    {
        // The mantissa comes from the absolute value, so the sign is carried by the '+' or '-'
        // byte alone. 1.0 splits into 0.5 and exponent 1, adding '+', 1 and 536870912. Negative
        // zero is not below 0 and so counts as '+', the same as zero.
        float frac = frexpf(std::fabs(value), &exp);
        mant = static_cast<int>(std::ldexp(static_cast<double>(frac), 30));
    }

    *this += static_cast<unsigned char>(value < 0 ? '-' : '+');
    *this += exp;
    *this += mant;
    return *this;
}

//---------------------------------------------------------------------------

static constexpr unsigned int md5_sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
    0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340,
    0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8,
    0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
    0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts of the four rounds, four per round.
static constexpr int md5_shifts[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21},
};

// n must be from 1 to 31, as a shift by 32 would be undefined; the table's amounts run from 4 to
// 23.
static inline unsigned int RotateLeft(unsigned int x, int n)
{
    return (x << n) | (x >> (32 - n));
}

md5hash_c::packhash_c::packhash_c()
    : pass{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}
{
}

// Mixes one block into pass. Each of the 64 steps computes one new word and shifts the roles of
// the four variables along, so every variable is replaced once in four steps.
void md5hash_c::packhash_c::Transform(const unsigned int block[16])
{
    unsigned int a = pass[0], b = pass[1], c = pass[2], d = pass[3];

    for (int step = 0; step < 64; step++)
    {
        int round = step / 16;
        unsigned int f;
        int word;
        switch (round)
        {
            case 0:
                f = (b & c) | (~b & d);
                word = step;
                break;
            case 1:
                f = (b & d) | (c & ~d);
                // Each later round visits all 16 words in another order; here step 16 takes word 1
                // and step 17 word 6.
                word = (5 * step + 1) & 15;
                break;
            case 2:
                f = b ^ c ^ d;
                word = (3 * step + 5) & 15;
                break;
            default:
                f = c ^ (b | ~d);
                word = (7 * step) & 15;
                break;
        }
        unsigned int rotated = RotateLeft(a + f + md5_sines[step] + block[word],
                                          md5_shifts[round][step & 3]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }

    // Adding to the previous state, rather than replacing it, chains the blocks together.
    pass[0] += a;
    pass[1] += b;
    pass[2] += c;
    pass[3] += d;
}

void md5hash_c::packhash_c::TransformBytes(const unsigned char block[64])
{
    unsigned int words[16];
    for (int i = 0; i < 16; i++)
    {
        const unsigned char *p = block + 4 * i;
        // The lowest byte comes first. The cast keeps a top byte of 0x80 or more from being
        // shifted into the sign bit of an int.
        words[i] = p[0] | (p[1] << 8) | (p[2] << 16) |
                   (static_cast<unsigned int>(p[3]) << 24);
    }
    Transform(words);
}

void md5hash_c::packhash_c::Encode(unsigned char out[16]) const
{
    for (int i = 0; i < 4; i++)
    {
        out[4 * i + 0] = static_cast<unsigned char>(pass[i]);
        out[4 * i + 1] = static_cast<unsigned char>(pass[i] >> 8);
        out[4 * i + 2] = static_cast<unsigned char>(pass[i] >> 16);
        out[4 * i + 3] = static_cast<unsigned char>(pass[i] >> 24);
    }
}

md5hash_c::md5hash_c(const unsigned char *data, unsigned int length)
{
    Compute(data, length);
}

// Starts from a fresh state each time, so a second call replaces the hash instead of continuing
// it.
void md5hash_c::Compute(const unsigned char *data, unsigned int length)
{
    packhash_c pack;

    unsigned int rest = length;
    for (; rest >= 64; rest -= 64, data += 64)
        pack.TransformBytes(data);

    // The tail, the 0x80 marker and the bit length fill one block, or two
    // when fewer than 9 bytes are left after the tail.
    unsigned char work[64];
    memset(work, 0, sizeof(work));
    // rest is at most 63 here, so the marker always fits in work. With length 0 data is never
    // read.
    if (rest > 0)
        memcpy(work, data, rest);
    work[rest] = 0x80;
    // A tail of 55 bytes puts the marker at 55, just before the length field; one of 56 would put
    // it inside that field, so the length moves to a second, zeroed block.
    if (rest >= 56)
    {
        pack.TransformBytes(work);
        memset(work, 0, sizeof(work));
    }

    // Widened before multiplying, because 0x20000000 bytes times 8 would already wrap to 0 in 32
    // bits.
    unsigned long long bits = static_cast<unsigned long long>(length) * 8;
    for (int i = 0; i < 8; i++)
        work[56 + i] = static_cast<unsigned char>(bits >> (8 * i));
    pack.TransformBytes(work);

    pack.Encode(hash);
}
}
