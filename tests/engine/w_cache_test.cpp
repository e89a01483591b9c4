// Reading lumps and the cache: whole reads, windows, copies, the order of
// the cache list, hold counts and the cache totals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "src/engine/m_misc.h"
#include "src/engine/z_zone.h"
#include "tests/support/mount.h"
#include "tests/support/fatal.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

using krag_test::Mount;
using krag_test::temp_dir_c;
using krag_test::wad_writer_c;

class WadCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string wad = dir.File("base.wad");
        wad_writer_c(true).Add("A", "aaaa").Add("B", "bb").Add("C", "c").Add("EMPTY").WriteTo(wad);
        Mount({{wad, FILEKIND_IWAD}}, dir.Path());
    }

    temp_dir_c dir;
};

TEST_F(WadCacheTest, ReadsWholeLumpsWindowsAndCopies)
{
    display_disk = false;
    int length = -1;
    char *text = W_ReadLumpAlloc(0, &length);
    EXPECT_EQ(length, 4);
    EXPECT_STREQ(text, "aaaa");  // terminated after the lump
    delete[] text;
    EXPECT_TRUE(display_disk);

    text = W_ReadLumpAlloc(3, &length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(text[0], 0);
    delete[] text;

    std::unique_ptr<plib::sub_file_c> window(W_OpenLump("b"));
    EXPECT_EQ(window->GetLength(), 2);
    char bytes[4] = {};
    EXPECT_EQ(window->Read(bytes, 4), 2u);
    EXPECT_STREQ(bytes, "bb");

    char *copy = static_cast<char *>(W_LoadLumpName("C"));
    EXPECT_EQ(copy[0], 'c');
    Z_Free(copy);
    // The copy came through the cache, which keeps the lump unheld.
    EXPECT_EQ(W_CacheOrder(), (std::vector<int>{2}));
    EXPECT_EQ(W_CacheInfo(1), 0);
    EXPECT_EQ(W_CacheInfo(2), 1);
}

TEST_F(WadCacheTest, ListOrderFollowsFirstCachingAndLastRelease)
{
    const void *a = W_CacheLumpNum2(0);
    const void *b = W_CacheLumpName2("B");
    const void *c = W_CacheLumpNum2(2);
    EXPECT_EQ(W_CacheOrder(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(std::string(static_cast<const char *>(a), 4), "aaaa");

    // A second hold returns the same bytes without reading again.
    display_disk = false;
    EXPECT_EQ(W_CacheLumpNum2(0), a);
    EXPECT_FALSE(display_disk);

    // Released once of two: still held, still in place.
    W_DoneWithLump(a);
    EXPECT_EQ(W_CacheOrder(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(W_CacheInfo(1), 4 + 2 + 1);
    EXPECT_EQ(W_CacheInfo(2), 0);

    // The last release moves it to the tail; the flushable one to the head.
    W_DoneWithLump(a);
    EXPECT_EQ(W_CacheOrder(), (std::vector<int>{1, 2, 0}));
    W_DoneWithLump_Flushable(c);
    EXPECT_EQ(W_CacheOrder(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(W_CacheInfo(1), 2);
    EXPECT_EQ(W_CacheInfo(2), 4 + 1);
    EXPECT_EQ(W_CacheInfo(3), 4 + 2 + 1);
    EXPECT_EQ(W_CacheInfo(0), 0);

    // Precaching leaves a lump in memory and unheld.
    W_PreCacheLumpName("EMPTY");
    EXPECT_EQ(W_CacheOrder(), (std::vector<int>{2, 1, 0, 3}));
    W_DoneWithLump(b);
    EXPECT_EQ(W_CacheOrder(), (std::vector<int>{2, 0, 3, 1}));

    // Nothing is freed: a released lump comes back from memory.
    display_disk = false;
    EXPECT_EQ(W_CacheLumpNum2(2), c);
    EXPECT_FALSE(display_disk);
    W_DoneWithLump(c);
}

TEST_F(WadCacheTest, ReleasingAnUnheldLumpIsRefused)
{
    const void *a = W_CacheLumpNum2(0);
    W_DoneWithLump(a);
    KRAG_EXPECT_FATAL(W_DoneWithLump(a), "Assertion 'block->users > 0' failed");
}

TEST(WadReadDeathTest, AFileCutShortAfterMountingIsRefused)
{
    temp_dir_c dir;
    std::string wad = dir.File("cut.wad");
    wad_writer_c().Add("BIG", std::string(64, 'x')).WriteTo(wad);
    Mount({{wad, FILEKIND_PWAD}}, dir.Path());
    EXPECT_EXIT(
        {
            truncate(wad.c_str(), 12 + 32);
            W_CacheLumpNum2(0);
        },
        testing::ExitedWithCode(255), "lies outside its file");
}
