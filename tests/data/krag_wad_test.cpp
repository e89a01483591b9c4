// The built resource WAD: its version lump passes the start-up check, and
// every picture and sound the engine asks for is there in a form it reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "plib/image_png.h"
#include "src/engine/e_dirs.h"
#include "src/engine/w_wad.h"
#include "tests/support/mount.h"
#include "tests/support/temp_dir.h"

namespace
{
const std::string krag_wad = std::string(KRAG_GAME_DIR) + "/KRAG2.wad";

class KragWad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(krag_test::HaveFile(krag_wad.c_str())) << krag_wad;
        krag_test::Mount({{krag_wad, FILEKIND_KRAG}}, cache.Path());
    }
    krag_test::temp_dir_c cache;
};

TEST_F(KragWad, VersionLumpMatchesTheEngine)
{
    EXPECT_EQ(krag_test::Printed(SpecialWadVerify), "KRAG2.WAD version 7.00 found.\n");
}

// The size of a PNG lump; false when the lump is missing or not a PNG.
bool PngInfo(const char *name, int *w, int *h, bool *solid)
{
    int lump = W_CheckNumForName2(name);
    if (lump < 0)
        return false;
    std::unique_ptr<plib::sub_file_c> f(W_OpenLump(lump));
    return plib::PNG_GetInfo(f.get(), w, h, solid);
}

// PNG pictures, with the size each one is drawn at.
TEST_F(KragWad, PicturesArePngOfTheirSize)
{
    struct case_s
    {
        const char *lump;
        int w, h;
    };
    const case_s cases[] = {
        {"CONFONT2", 256, 256}, {"FUZZMAP8", 256, 256}, {"DLITEXPN", 128, 128},
        {"SHADOWST", 64, 32},   {"CROSSHR1", 32, 32},   {"CROSSHR2", 32, 32},
        {"CROSSHR3", 32, 32},   {"CROSSHR4", 32, 32},   {"CROSSHR5", 32, 32},
        {"CROSSHR6", 32, 32},   {"CROSSHR7", 32, 32},   {"CROSSHR8", 32, 32},
        {"CROSSHR9", 32, 32},   {"M_VORN", 0, 0},       {"M_MSETTL", 0, 0},
        {"M_SFXOPT", 0, 0},     {"M_GAMEPL", 0, 0},     {"M_CONTRL", 0, 0},
        {"M_SLCTR1", 19, 19},   {"M_SLCTR2", 19, 19},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.lump);
        int w = 0, h = 0;
        bool solid = true;
        ASSERT_TRUE(PngInfo(c.lump, &w, &h, &solid));
        if (c.w)
        {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
        else
        {
            // Menu titles fit the 320-wide menu screen.
            EXPECT_GT(w, 0);
            EXPECT_LE(w, 320);
        }
        EXPECT_FALSE(solid) << "pictures are drawn through their alpha";
    }
}

// The menu titles fit the 320 x 200 menu screen at the places the menus draw
// them; the main title also ends above the main menu's first entry.
TEST_F(KragWad, MenuTitlesFitWhereTheMenusDrawThem)
{
    struct case_s
    {
        const char *lump;
        int x, y, bottom;
    };
    const case_s cases[] = {
        {"M_VORN", 94, 2, 64},    {"M_MSETTL", 75, 0, 200}, {"M_SFXOPT", 75, 0, 200},
        {"M_GAMEPL", 46, 0, 200}, {"M_CONTRL", 98, 0, 200},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.lump);
        int w = 0, h = 0;
        bool solid = true;
        ASSERT_TRUE(PngInfo(c.lump, &w, &h, &solid));
        EXPECT_LE(c.x + w, 320);
        EXPECT_LE(c.y + h, c.bottom);
    }
}

// Base-game sound lumps: a header of 8 bytes, 11025 Hz, and samples.
TEST_F(KragWad, SoundsAreBaseGameSoundLumps)
{
    for (const char *name : {"DSJPIDLE", "DSJPMOVE", "DSJPRISE", "DSJPDOWN", "DSJPFLOW", "DSCRUSH",
                             "DSDGSIT", "DSDGATK", "DSDGACT", "DSDGPAIN", "DSDGDTH"})
    {
        SCOPED_TRACE(name);
        int lump = W_CheckNumForName2(name);
        ASSERT_GE(lump, 0);
        int length = 0;
        std::unique_ptr<char[]> data(W_ReadLumpAlloc(lump, &length));
        ASSERT_GT(length, 8 + 1000);
        const unsigned char *b = (const unsigned char *)data.get();
        EXPECT_EQ(b[0] | (b[1] << 8), 3);
        EXPECT_EQ(b[2] | (b[3] << 8), 11025);
        EXPECT_EQ((int)(b[4] | (b[5] << 8) | (b[6] << 16) | ((unsigned)b[7] << 24)), length - 8);
    }
}

// The resource WAD adds no patch and no level of its own.
TEST_F(KragWad, HoldsNoPatchAndNoLevel)
{
    EXPECT_LT(W_CheckNumForName2("DEHACKED"), 0);
    for (const auto &df : data_files)
    {
        EXPECT_EQ(df->level_markers.GetSize(), 0);
        EXPECT_EQ(df->deh_lump, -1);
    }
}
}
