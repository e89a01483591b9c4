// The byte buffer: growth through its reserve, resizing, bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plib/bytearray.h"
#include "tests/support/fatal.h"

using namespace plib;

// Follows a byte buffer through appends, resizes, clearing and bounds checks. The buffer splits
// its memory into a length in use and a reserve behind it; this helper adds the two, which is how
// the tests see when memory is allocated anew and when bytes only move between the parts.
static int Allocation(const bytearray_c &b)
{
    return b.GetLength() + b.GetReserved();
}

TEST(ByteArrayTest, AppendDoublesTheAllocation)
{
    bytearray_c b;
    std::vector<int> allocations;
    for (int i = 0; i < 5; i++)
    {
        b.Append((unsigned char)('a' + i));
        allocations.push_back(Allocation(b));
    }
    // The fifth byte finds all four places taken, so the allocation doubles to 8.
    EXPECT_EQ(allocations, (std::vector<int>{1, 2, 4, 4, 8}));
    EXPECT_EQ(std::memcmp(b.GetData(), "abcde", 5), 0);

    b.Append("0123456789", 10);
    EXPECT_EQ(b.GetLength(), 15);
    // 5 + 10 = 15 bytes do not fit in 8, and one doubling to 16 is enough.
    EXPECT_EQ(Allocation(b), 16);
    EXPECT_EQ(std::memcmp(b.GetData(), "abcde0123456789", 15), 0);

    bytearray_c fresh;
    fresh.Append("xyz", 3);
    // The first append to an empty buffer allocates just what it needs.
    EXPECT_EQ(Allocation(fresh), 3);
    fresh.Append("", 0);
    EXPECT_EQ(fresh.GetLength(), 3);
}

TEST(ByteArrayTest, ResizeKeepsLeadingBytes)
{
    bytearray_c b(0);
    EXPECT_EQ(b.GetData(), nullptr);
    b.Append("abcdef", 6);

    b.Resize(3);
    EXPECT_EQ(b.GetLength(), 3);
    // Without a second argument Resize keeps no reserve.
    EXPECT_EQ(b.GetReserved(), 0);
    EXPECT_EQ(std::memcmp(b.GetData(), "abc", 3), 0);

    b.Resize(2, 6);
    EXPECT_EQ(b.GetLength(), 2);
    EXPECT_EQ(b.GetReserved(), 6);
    EXPECT_EQ(std::memcmp(b.GetData(), "ab", 2), 0);

    b.Clear();
    EXPECT_EQ(b.GetLength(), 0);
    // Clear keeps the memory: the 2 bytes in use join the 6 reserved.
    EXPECT_EQ(b.GetReserved(), 8);
    EXPECT_NE(b.GetData(), nullptr);

    b.Resize(0);
    EXPECT_EQ(b.GetData(), nullptr);
    b.Resize(0, 0);
    EXPECT_EQ(Allocation(b), 0);
}

TEST(ByteArrayTest, ReadWriteAndIndex)
{
    bytearray_c b(5);
    b.Write(0, "hello", 5);
    char out[3];
    b.Read(1, out, 3);
    EXPECT_EQ(std::memcmp(out, "ell", 3), 0);
    b[4] = '!';
    EXPECT_EQ(b[4], '!');
    // A count of zero is accepted before pointer and position are looked at, even at 9 in a buffer
    // of 5.
    b.Write(5, nullptr, 0);
    b.Read(9, nullptr, 0);
}

TEST(ByteArrayDeathTest, BoundsAreFatal)
{
    bytearray_c b(5);
    char src[3] = {};
    KRAG_EXPECT_FATAL(b[5], "bytearray_c::operator[] out of bounds (5 >= 5)\n");
    KRAG_EXPECT_FATAL(b[-1], "bytearray_c::operator[] out of bounds (-1 >= 5)\n");
    // Three bytes from position 3 would end at 6; the last position that fits is 5 - 3 = 2.
    KRAG_EXPECT_FATAL(b.Write(3, src, 3), "Assertion 'src && count > 0 && pos >= 0 && pos <= length - count'");
    KRAG_EXPECT_FATAL(b.Read(-1, src, 1), "Assertion 'dest && count > 0");
    KRAG_EXPECT_FATAL(b.Resize(-1), "Assertion 'new_length >= 0");
}
