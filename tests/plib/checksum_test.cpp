// Adler-32 under the name crc32_c and MD5: the byte rules, zlib's adler32()
// on every lump of both Freedoom IWADs, and md5sum on real and made data.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plib/checksum.h"
#include "tests/support/temp_dir.h"

namespace
{
// Checks both sums against references worked out elsewhere. ReadWhole and ReadDirectory turn a WAD
// into lumps whose bytes go both to crc32_c and to zlib; SumOfBytes feeds single bytes as the
// yardstick for wider types. Hex brings digests to the lowercase text that the md5sum command
// prints, so the two compare as strings. The WAD tests need the files at these paths and fail,
// rather than skip, without them; some MD5 tests also need md5sum to run.
const char *const FREEDOOM1 = "/usr/share/games/doom/freedoom1.wad";
const char *const FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad";

std::vector<unsigned char> ReadWhole(const char *path)
{
    std::vector<unsigned char> data;
    FILE *fp = fopen(path, "rb");
    // A file that cannot be opened gives the same empty result as an empty one, so callers assert
    // that the data is not empty.
    if (!fp)
        return data;
    unsigned char buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof(buf), fp)) > 0)
        data.insert(data.end(), buf, buf + got);
    fclose(fp);
    return data;
}

uint32_t Le32At(const std::vector<unsigned char> &d, size_t pos)
{
    // Low byte first: 0x10, 0x27, 0, 0 gives 10000. The top byte is widened to unsigned before its
    // shift, because a value of 0x80 or more shifted by 24 does not fit an int. The caller makes
    // sure that pos + 3 is inside the data.
    return d[pos] | (d[pos + 1] << 8) | (d[pos + 2] << 16) | (uint32_t(d[pos + 3]) << 24);
}

struct lump_s
{
    std::string name;
    uint32_t pos, size;
};

// The lump directory of a WAD held in memory; fails the test on a header
// or entry that points outside the file.
std::vector<lump_s> ReadDirectory(const std::vector<unsigned char> &wad)
{
    std::vector<lump_s> lumps;
    EXPECT_GE(wad.size(), 12u);
    // EXPECT only records the failure and goes on, so the condition is tested again to leave
    // before reading past the end.
    if (wad.size() < 12)
        return lumps;
    uint32_t count = Le32At(wad, 4);
    uint32_t dir = Le32At(wad, 8);
    // Worked out in 64 bits: a count of 0x10000000 times 16 would wrap to 0 in 32 bits and pass.
    EXPECT_LE(uint64_t(dir) + uint64_t(count) * 16, wad.size());
    if (uint64_t(dir) + uint64_t(count) * 16 > wad.size())
        return lumps;
    for (uint32_t i = 0; i < count; i++)
    {
        size_t e = dir + 16 * size_t(i);
        lump_s lump;
        lump.pos = Le32At(wad, e);
        lump.size = Le32At(wad, e + 4);
        const char *name = reinterpret_cast<const char *>(&wad[e + 8]);
        // A name of eight characters has no terminator, so the length is capped at 8.
        lump.name.assign(name, strnlen(name, 8));
        EXPECT_LE(uint64_t(lump.pos) + lump.size, wad.size()) << lump.name;
        // An entry outside the file is reported and left out; the others are still returned.
        if (uint64_t(lump.pos) + lump.size <= wad.size())
            lumps.push_back(lump);
    }
    return lumps;
}

unsigned int SumOfBytes(std::initializer_list<unsigned char> bytes)
{
    plib::crc32_c c;
    // The type of b picks the one-byte operator; an int here would feed four bytes.
    for (unsigned char b : bytes)
        c += b;
    return c.crc;
}

std::string Hex(const unsigned char *bytes, int count)
{
    std::string text;
    char buf[3];
    for (int i = 0; i < count; i++)
    {
        snprintf(buf, sizeof(buf), "%02x", bytes[i]);
        text += buf;
    }
    return text;
}

std::string Md5Hex(const std::string &data)
{
    // The size is passed along, so zero bytes inside the data do not end it.
    plib::md5hash_c md5(reinterpret_cast<const unsigned char *>(data.data()),
                        static_cast<unsigned int>(data.size()));
    return Hex(md5.hash, 16);
}

// md5sum's digests of the given files, in order.
std::vector<std::string> Md5sum(const std::vector<std::string> &paths)
{
    std::string command = "md5sum";
    // The quotes keep a path with spaces in one piece; a path must not itself hold a single quote.
    // The list must not be empty, or md5sum would wait on standard input.
    for (const std::string &p : paths)
        command += " '" + p + "'";
    std::vector<std::string> digests;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return digests;
    char line[4096];
    while (fgets(line, sizeof(line), pipe))
        digests.push_back(std::string(line, 32));
    pclose(pipe);
    return digests;
}
}

TEST(Crc32Test, StartsAtOneAndSumsBytesAsAdler32)
{
    plib::crc32_c c;
    EXPECT_EQ(c.crc, 1u);
    c.AddCStr("abc");
    // The low half is 1 + 97 + 98 + 99 = 295 = 0x127; the high half adds up its running values, 98
    // + 196 + 295 = 589 = 0x24D.
    EXPECT_EQ(c.crc, 0x024D0127u);

    // Feeding chains, and the field may be reset to restart.
    c.crc = 1;
    ((c += static_cast<unsigned char>('a')) += static_cast<unsigned char>('b')).AddCStr("c");
    EXPECT_EQ(c.crc, 0x024D0127u);
}

TEST(Crc32Test, IntsAndUnsignedFeedFourBytesMostSignificantFirst)
{
    plib::crc32_c c;
    c += 1;
    EXPECT_EQ(c.crc, SumOfBytes({0, 0, 0, 1}));

    c.crc = 1;
    c += -1;
    EXPECT_EQ(c.crc, SumOfBytes({255, 255, 255, 255}));

    c.crc = 1;
    c += 0x01020304u;
    EXPECT_EQ(c.crc, SumOfBytes({1, 2, 3, 4}));

    c.crc = 1;
    // The top bit is set and the bytes all differ, so a slip in sign or order would show.
    c += static_cast<int>(0x80FF0010);
    EXPECT_EQ(c.crc, SumOfBytes({0x80, 0xFF, 0x00, 0x10}));
}

TEST(Crc32Test, FloatsFeedSignExponentAndScaledMantissa)
{
    // The value is split into a fraction from 0.5 up to 1 and a power of two, and the fraction is
    // scaled by 2^30. So 3.0 is 0.75 * 2^2, which feeds '+', 2 and 0x30000000.
    struct
    {
        float value;
        unsigned char sign;
        int exp;
        int mant;
    } const cases[] = {
        {0.5f, '+', 0, 0x20000000},
        {-0.5f, '-', 0, 0x20000000},
        {0.0f, '+', 0, 0},
        {-0.0f, '+', 0, 0},  // not negative
        {3.0f, '+', 2, 0x30000000},
        {-1.0f, '-', 1, 0x20000000},
        {1.0e-45f, '+', -148, 0x20000000},  // the smallest denormal
        {3.4028235e38f, '+', 128, 0x3FFFFFC0},  // the largest float
        {0.1f, '+', -3, 0x33333340},
    };
    for (const auto &k : cases)
    {
        plib::crc32_c fed, expected;
        fed += k.value;
        // One byte and two ints make nine bytes in all; the ints rely on the byte order tested
        // above.
        expected += k.sign;
        expected += k.exp;
        expected += k.mant;
        EXPECT_EQ(fed.crc, expected.crc) << k.value;
    }

    // A non-finite value feeds nine defined bytes too.
    plib::crc32_c inf, expected;
    // Infinity has no fraction and exponent to split off, so fixed values stand in: exponent 0 and
    // a mantissa of 0x80000000.
    inf += INFINITY;
    expected += static_cast<unsigned char>('+');
    expected += 0;
    expected += static_cast<int>(0x80000000u);
    EXPECT_EQ(inf.crc, expected.crc);
}

TEST(Crc32Test, EmptyAndNegativeLengthsFeedNothing)
{
    plib::crc32_c c;
    c.AddCStr("door");
    unsigned int before = c.crc;
    const unsigned char byte = 7;
    c.AddBlock(&byte, 0);
    // A negative length must count as nothing, not turn into a huge unsigned one.
    c.AddBlock(&byte, -5);
    c.AddCStr("");
    EXPECT_EQ(c.crc, before);
}

// Long runs of 0xFF are the worst case for the deferred modulus.
TEST(Crc32Test, BlocksMatchZlibAndByteByByteAcrossRunBoundaries)
{
    // 5552 is the longest run of 0xFF bytes that zlib's 32-bit sums can take before the modulus is
    // due. The lengths lie one below, on and one above it, then at two full runs, then far beyond.
    for (int length : {5551, 5552, 5553, 11104, 100000})
    {
        std::vector<unsigned char> data(length, 0xFF);
        for (int i = 0; i < length; i += 7)
            data[i] = static_cast<unsigned char>(i * 31);

        plib::crc32_c block, bytes;
        // The remainder is 65505, and multiplying by 65537 puts it in both halves. Each half then
        // starts just below the modulus 65521, where an overflow would come soonest.
        block.crc = bytes.crc = 0xFFF0FFF0 % 65521 * 65537;  // a sum far from 1
        block.AddBlock(data.data(), length);
        for (unsigned char b : data)
            bytes += b;
        EXPECT_EQ(block.crc, bytes.crc) << length;

        plib::crc32_c fresh;
        fresh.AddBlock(data.data(), length);
        EXPECT_EQ(fresh.crc, adler32(1, data.data(), length)) << length;
    }
}

TEST(Crc32Test, EveryFreedoomLumpMatchesZlib)
{
    for (const char *path : {FREEDOOM1, FREEDOOM2})
    {
        std::vector<unsigned char> wad = ReadWhole(path);
        ASSERT_FALSE(wad.empty()) << path;
        std::vector<lump_s> lumps = ReadDirectory(wad);
        // Guards against a directory read as nearly empty, with which the loop below would pass
        // without checking much.
        ASSERT_GT(lumps.size(), 1000u) << path;

        // Each lump from a fresh sum, and all of them as one running sum.
        plib::crc32_c running;
        // With a null buffer zlib returns its starting value, 1, the same as a new crc32_c.
        uLong zrunning = adler32(0, nullptr, 0);
        for (const lump_s &lump : lumps)
        {
            const unsigned char *data = wad.data() + lump.pos;
            plib::crc32_c c;
            c.AddBlock(data, static_cast<int>(lump.size));
            ASSERT_EQ(c.crc, adler32(1, data, lump.size)) << path << " " << lump.name;

            // The running sum carries on from large values, which the sums started afresh for each
            // lump do not cover.
            running.AddBlock(data, static_cast<int>(lump.size));
            zrunning = adler32(zrunning, data, lump.size);
        }
        EXPECT_EQ(running.crc, zrunning) << path;
    }
}

TEST(Md5Test, DefaultIsZeroAndRfcVectorsMatch)
{
    plib::md5hash_c none;
    // An object that has hashed nothing holds zeros, which differs from the digest of empty input,
    // the first vector below.
    EXPECT_EQ(Hex(none.hash, 16), std::string(32, '0'));

    struct
    {
        const char *text;
        const char *digest;
    } const vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &v : vectors)
        EXPECT_EQ(Md5Hex(v.text), v.digest) << '"' << v.text << '"';
}

TEST(Md5Test, ComputeReplacesRatherThanContinues)
{
    plib::md5hash_c md5(reinterpret_cast<const unsigned char *>("abc"), 3);
    md5.Compute(reinterpret_cast<const unsigned char *>(""), 0);
    // This is the digest of empty input; had the second call carried on from the first, it would
    // be that of "abc".
    EXPECT_EQ(Hex(md5.hash, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5Test, LengthsAroundTheBlockBoundaryMatchMd5sum)
{
    krag_test::temp_dir_c dir;
    // Padding takes at least nine bytes, one marker and eight for the length. So 55 is the longest
    // message that fits one block of 64 and 56 needs a second; 119 and 120 are the same step one
    // block later.
    const int lengths[] = {1, 54, 55, 56, 57, 63, 64, 65, 119, 120, 121,
                           127, 128, 129, 191, 192, 1000, 65536 + 55};
    std::vector<std::string> datas, paths;
    for (int length : lengths)
    {
        std::string data(length, '\0');
        // The bytes depend on position and length and include zeros, so the data is neither
        // uniform nor text.
        for (int i = 0; i < length; i++)
            data[i] = static_cast<char>((i * 131 + length) & 0xFF);
        datas.push_back(data);
        paths.push_back(dir.Write("len" + std::to_string(length), data));
    }

    std::vector<std::string> expected = Md5sum(paths);
    // Stops here when md5sum is absent or skipped a file, before expected[i] is read.
    ASSERT_EQ(expected.size(), paths.size());
    for (size_t i = 0; i < datas.size(); i++)
        EXPECT_EQ(Md5Hex(datas[i]), expected[i]) << "length " << datas[i].size();
}

TEST(Md5Test, WholeFreedoom2MatchesMd5sum)
{
    std::vector<unsigned char> wad = ReadWhole(FREEDOOM2);
    ASSERT_FALSE(wad.empty());
    std::vector<std::string> expected = Md5sum({FREEDOOM2});
    ASSERT_EQ(expected.size(), 1u);

    // The length is an unsigned int, so this holds for files below 4 GiB.
    plib::md5hash_c md5(wad.data(), static_cast<unsigned int>(wad.size()));
    EXPECT_EQ(Hex(md5.hash, 16), expected[0]);
}

TEST(Md5Test, PackHashWordsAndBytesAgree)
{
    plib::md5hash_c::packhash_c fresh;
    unsigned char out[16];
    fresh.Encode(out);
    // MD5's first starting word is 0x67452301; Encode writes words low byte first, which gives 01
    // 23 45 67.
    EXPECT_EQ(Hex(out, 16), "0123456789abcdeffedcba9876543210");

    unsigned char bytes[64];
    unsigned int words[16];
    for (int i = 0; i < 64; i++)
        bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    for (int i = 0; i < 16; i++)
        words[i] = bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) |
                   (unsigned(bytes[4 * i + 3]) << 24);

    plib::md5hash_c::packhash_c by_bytes, by_words;
    // Both start from the same state and take one raw block without padding, so their states must
    // agree at the end.
    by_bytes.TransformBytes(bytes);
    by_words.Transform(words);
    unsigned char a[16], b[16];
    by_bytes.Encode(a);
    by_words.Encode(b);
    EXPECT_EQ(Hex(a, 16), Hex(b, 16));
}
