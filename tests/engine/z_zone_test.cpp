// Heap wrappers: zero and negative sizes, copies, resizing.
#include <gtest/gtest.h>

#include <cstring>

#include "src/engine/z_zone.h"
#include "tests/support/fatal.h"

TEST(ZoneTest, ZeroSizesGiveNull)
{
    EXPECT_EQ(Z_Malloc2(0), nullptr);
    void *p = Z_Malloc2(16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Z_ReMalloc2(p, 0), nullptr);  // frees p: ASan would report a leak otherwise
    EXPECT_EQ(Z_ReMalloc2(nullptr, 0), nullptr);
    Z_Free(nullptr);
}

TEST(ZoneTest, ReMallocKeepsContentsAndStrDupCopies)
{
    char *p = static_cast<char *>(Z_Malloc2(4));
    memcpy(p, "abc", 4);
    p = static_cast<char *>(Z_ReMalloc2(p, 4096));
    EXPECT_STREQ(p, "abc");
    Z_Free(p);

    EXPECT_EQ(Z_StrDup(nullptr), nullptr);
    char *copy = Z_StrDup("door");
    EXPECT_STREQ(copy, "door");
    Z_Free(copy);
}

// A size that wrapped round below zero fails like an allocation the heap
// refuses; it must not pass for the null of size 0, nor free the block.
TEST(ZoneDeathTest, NegativeSizesAreFatal)
{
    KRAG_EXPECT_FATAL(Z_Malloc2(-1), "Z_Malloc: failed on allocation of -1 bytes");
    void *p = Z_Malloc2(8);
    KRAG_EXPECT_FATAL(Z_ReMalloc2(p, -8), "Z_ReMalloc: failed on allocation of -8 bytes");
    Z_Free(p);
}
