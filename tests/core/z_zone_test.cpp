// Heap wrappers: zero sizes, copies, resizing.
#include <gtest/gtest.h>

#include <cstring>

#include "src/z_zone.h"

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
