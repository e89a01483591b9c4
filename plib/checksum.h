// Checksums: the running Adler-32 sum fed bytes, strings, ints and floats by
// fixed byte rules, and the MD5 digest of a memory block.
#ifndef PLIB_CHECKSUM_H
#define PLIB_CHECKSUM_H

namespace plib
{
// Despite its name this is the Adler-32 sum: low 16 bits the byte sum s1,
// high 16 bits the sum s2 of the s1 values, both modulo 65521. Callers read
// and reset `crc` directly (1 is the empty sum).
class crc32_c
{
public:
    unsigned int crc = 1;

    crc32_c &operator+=(unsigned char value);
    crc32_c &AddBlock(const unsigned char *data, int length);
    crc32_c &AddCStr(const char *text);

    // Four bytes, most significant first, whatever the machine's byte order.
    crc32_c &operator+=(int value);
    crc32_c &operator+=(unsigned int value);

    // The sign ('+' or '-'), frexp's exponent as an int, then the mantissa
    // scaled by 2^30 as an int: nine bytes that mean the same everywhere.
    crc32_c &operator+=(float value);
};

class md5hash_c
{
public:
    unsigned char hash[16] = {};

    md5hash_c() = default;
    md5hash_c(const unsigned char *data, unsigned int length);

    // Replaces the digest with the MD5 of the block (never incremental).
    void Compute(const unsigned char *data, unsigned int length);

    // The four state words of MD5 and its block transform.
    class packhash_c
    {
    public:
        unsigned int pass[4];

        packhash_c();
        void Transform(const unsigned int block[16]);
        void TransformBytes(const unsigned char block[64]);
        void Encode(unsigned char out[16]) const;
    };
};
}

#endif
