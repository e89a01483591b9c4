// Lookups: by name in any case, long names, the graphics and texture-patch
// variants, flat sequences, texture and palette lumps, and lump numbers
// outside the directory.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/mount.h"
#include "tests/support/fatal.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

using krag_test::Mount;
using krag_test::Printed;
using krag_test::temp_dir_c;
using krag_test::wad_writer_c;

TEST(WadLookupTest, FreedoomNamesInAnyCaseAndLength)
{
    if (!krag_test::HaveFile(krag_test::FREEDOOM2))
        GTEST_SKIP() << "freedoom2.wad is not installed";
    temp_dir_c cache;
    Mount({{krag_test::FREEDOOM2, FILEKIND_IWAD}}, cache.Path());

    int playpal = W_CheckNumForName2("playpal");
    ASSERT_GE(playpal, 0);
    EXPECT_STREQ(W_GetLumpName(playpal), "PLAYPAL");
    // PLAYPAL holds 14 palettes of 256 colours at three bytes each, 10752 bytes in all.
    EXPECT_EQ(W_LumpLength(playpal), 14 * 768);
    EXPECT_EQ(W_GetNumForName2("PlayPal"), playpal);
    EXPECT_TRUE(W_VerifyLumpName(playpal, "PLAYPAL"));
    EXPECT_FALSE(W_VerifyLumpName(playpal, "COLORMAP"));

    // Nine characters: the first eight name the lump; ten: a warning and -1.
    EXPECT_EQ(W_CheckNumForName2("TEXTURE1X"), W_CheckNumForName2("TEXTURE1"));
    // The lookup runs inside Printed, so the result and the exact warning are checked in one call.
    std::string out = Printed([] { EXPECT_EQ(W_CheckNumForName2("TEXTURE1XY"), -1); });
    EXPECT_EQ(out, "WARNING: W_CheckNumForName: Name 'TEXTURE1XY' longer than 8 chars!\n");
    EXPECT_EQ(W_CheckNumForName2("NOSUCHLM"), -1);
    EXPECT_EQ(W_CheckNumForName2(""), -1);

    // A texture patch name may carry up to ten characters without a warning.
    int patch = W_CheckNumForTexPatch("w94_1");
    EXPECT_GE(patch, 0);
    // The name has exactly ten characters, the longest allowed here; the plain lookup above warns
    // at that length.
    EXPECT_EQ(Printed([] { W_CheckNumForTexPatch("W94_1XXXXX"); }), "");

    // Flat sequences come from the flat list of the file that has both ends.
    int s = -1;
    int e = -1;
    // The return value is the data file, while s and e receive positions in that file's flat list.
    // They are not lump numbers and must go through W_GetListLumps first.
    EXPECT_EQ(W_FindFlatSequence("NUKAGE1", "NUKAGE3", &s, &e), 0);
    EXPECT_LT(s, e);
    EXPECT_STREQ(W_GetLumpName(W_GetListLumps(0, LMPLST_Flats)[s]), "NUKAGE1");
    EXPECT_STREQ(W_GetLumpName(W_GetListLumps(0, LMPLST_Flats)[e]), "NUKAGE3");
    // Both names exist, but the end comes before the start, which counts as not found.
    EXPECT_EQ(W_FindFlatSequence("NUKAGE3", "NUKAGE1", &s, &e), -1);

    // The palette belongs to the IWAD, and for a lump there the answer is -1 and not the palette's
    // own number.
    EXPECT_EQ(W_GetPaletteForLump(playpal), -1);
    EXPECT_STREQ(W_GetFileName(playpal), krag_test::FREEDOOM2);
}

TEST(WadLookupTest, GraphicsAndPatchVariantsSkipFlatsAndMarkers)
{
    temp_dir_c dir;
    std::string iwad = dir.File("base.wad");
    std::string pwad = dir.File("addon.wad");
    wad_writer_c(true).Add("PIC", "iwad graphic").Add("PATCHY", "iwad patch").WriteTo(iwad);
    wad_writer_c()
        .Add("F_START")
        .Add("PIC", "addon flat")
        .Add("F_END")
        .Add("P_START")
        .Add("PATCHY", "addon patch")
        .Add("P_END")
        .WriteTo(pwad);
    // Lumps are numbered through both files: PIC 0 and PATCHY 1 in the IWAD, then F_START 2, PIC
    // 3, F_END 4, P_START 5, PATCHY 6 and P_END 7.
    Mount({{iwad, FILEKIND_IWAD}, {pwad, FILEKIND_PWAD}}, dir.Path());

    EXPECT_EQ(W_CheckNumForName2("PIC"), 3);         // the flat of the later file
    EXPECT_EQ(W_CheckNumForName_GFX("pic"), 0);      // the graphic of the earlier one
    EXPECT_EQ(W_CheckNumForTexPatch("PIC"), 0);
    EXPECT_EQ(W_CheckNumForName_GFX("PATCHY"), 6);   // highest-numbered fitting lump
    EXPECT_EQ(W_CheckNumForTexPatch("PATCHY"), 6);
    EXPECT_EQ(W_CheckNumForName_GFX("F_START"), -1); // markers are no graphics
    EXPECT_EQ(W_CheckNumForTexPatch("NOTHERE"), -1);
}

TEST(WadLookupTest, TextureLumpsAndPalettesComeFromEarlierFiles)
{
    temp_dir_c dir;
    std::string iwad = dir.File("base.wad");
    std::string pal = dir.File("pal.wad");
    std::string tex = dir.File("tex.wad");
    std::string gfx = dir.File("gfx.wad");
    wad_writer_c(true).Add("PLAYPAL", "p0").Add("PNAMES", "n0").Add("TEXTURE1", "t0").WriteTo(iwad);
    wad_writer_c().Add("PLAYPAL", "p1").WriteTo(pal);
    wad_writer_c().Add("TEXTURE2", "t2").WriteTo(tex);
    wad_writer_c().Add("GRAPHIC", "g").WriteTo(gfx);
    // The numbers used below are PLAYPAL 0, PNAMES 1 and TEXTURE1 2 in the IWAD, then PLAYPAL 3,
    // TEXTURE2 4 and GRAPHIC 5, one in each add-on.
    Mount({{iwad, FILEKIND_IWAD}, {pal, FILEKIND_PWAD}, {tex, FILEKIND_PWAD}, {gfx, FILEKIND_PWAD}},
          dir.Path());

    // The add-on's TEXTURE2 relies on the IWAD's PNAMES; the palette is the
    // nearest add-on's.
    wadtex_resource_c res;
    W_GetTextureLumps(2, &res);
    EXPECT_EQ(res.texture2, 4);
    // The IWAD's TEXTURE1 is not borrowed. File 2 has texture lumps of its own, and only the names
    // and the palette are looked for in earlier files.
    EXPECT_EQ(res.texture1, -1);
    EXPECT_EQ(res.pnames, 1);
    EXPECT_EQ(res.palette, 3);

    W_GetTextureLumps(0, &res);
    EXPECT_EQ(res.pnames, 1);
    EXPECT_EQ(res.texture1, 2);

    // Without textures nothing is searched.
    W_GetTextureLumps(3, &res);
    // The same object is used for each call, so -1 here also shows that values from the call
    // before are cleared.
    EXPECT_EQ(res.pnames, -1);
    EXPECT_EQ(res.palette, -1);

    EXPECT_EQ(W_GetPaletteForLump(0), -1);
    // GRAPHIC is lump 5, in a file without a palette, and gets the one from the earlier add-on
    // pal.wad.
    EXPECT_EQ(W_GetPaletteForLump(5), 3);  // the add-on's own palette
    EXPECT_EQ(W_GetPaletteForLump(3), 3);
}

TEST(WadLookupDeathTest, LumpNumbersOutsideTheDirectoryAreRefused)
{
    temp_dir_c dir;
    std::string iwad = dir.File("base.wad");
    wad_writer_c(true).Add("ONE", "1").Add("TWO", "22").WriteTo(iwad);
    Mount({{iwad, FILEKIND_IWAD}}, dir.Path());

    // With two lumps the valid numbers are 0 and 1, so -1 and 2 are the nearest values outside on
    // either side.
    for (int lump : {-1, 2, 1000})
    {
        SCOPED_TRACE(lump);
        // This is the one function here that answers a bad number with false instead of stopping
        // the program.
        EXPECT_FALSE(W_VerifyLumpName(lump, "ONE"));
        // Builds the expected ending of the message, for example "-1 < 0" or "2 >= numlumps".
        std::string bound = lump < 0 ? std::to_string(lump) + " < 0"
                                     : std::to_string(lump) + " >= numlumps";
        KRAG_EXPECT_FATAL(W_LumpLength(lump), "W_LumpLength: " + bound);
        KRAG_EXPECT_FATAL(W_CacheLumpNum2(lump), "W_CacheLumpNum2: " + bound);
        // The error carries the name of W_LumpLength, because the number is first checked there on
        // the way through W_LoadLumpNum.
        KRAG_EXPECT_FATAL(W_LoadLumpNum(lump), "W_LumpLength: " + bound);
        int length;
        KRAG_EXPECT_FATAL(W_ReadLumpAlloc(lump, &length), "W_ReadLumpAlloc: " + bound);
        KRAG_EXPECT_FATAL(W_OpenLump(lump), "Assertion '0 <= lump && lump < numlumps' failed");
        KRAG_EXPECT_FATAL(W_GetFileForLump(lump), "Assertion 'lump >= 0 && lump < numlumps' failed");
        KRAG_EXPECT_FATAL(W_GetPaletteForLump(lump), "Assertion '0 <= lump && lump < numlumps' failed");
    }
    KRAG_EXPECT_FATAL(W_GetNumForName2("THREE"), "W_GetNumForName: 'THREE' not found!");
    // The name has nine characters; the lookup uses the first eight, and those are what the
    // message shows.
    KRAG_EXPECT_FATAL(W_CacheLumpName2("LONGNAME1"), "W_GetNumForName: 'LONGNAME' not found!");
    KRAG_EXPECT_FATAL(W_GetListLumps(0, (lumplist_e)7), "W_GetListLumps: bad `which' (7)");
    // One file is mounted, so index 1 is the first one past the end.
    KRAG_EXPECT_FATAL(W_GetListLumps(1, LMPLST_Flats),
                      "Assertion '0 <= file && file < (int)data_files.size()' failed");
}
