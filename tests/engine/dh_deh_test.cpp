// The engine's converter glue: patch files and DEHACKED lumps become PWADs
// at the engine's definition version; failures are reported, fatal errors of
// the converter end the program through I_Error.
#include "src/engine/dh_deh.h"

#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_reader.h"

#include <gtest/gtest.h>

namespace
{
std::string FreedoomPatch()
{
    for (const krag_test::wad_lump_s &lump :
         krag_test::ReadWadLumps("/usr/share/games/doom/freedoom2.wad"))
        if (lump.name == "DEHACKED")
            return lump.data;
    return std::string();
}

TEST(DhDeh, ConvertsLumpsAndFiles)
{
    krag_test::temp_dir_c dir;
    std::string patch = FreedoomPatch();
    ASSERT_FALSE(patch.empty());

    std::string out = dir.File("DEH_0000.zwa");
    ASSERT_TRUE(DH_ConvertLump((const unsigned char *)patch.data(), (int)patch.size(),
                               "DEHACKED", out.c_str()));
    std::string wad = krag_test::ReadFile(out);
    EXPECT_EQ(wad.compare(0, 4, "PWAD"), 0);
    EXPECT_NE(wad.find("<THINGS>"), std::string::npos);
    // The engine's version: no radius scripts.
    EXPECT_EQ(wad.find("RSCRIPT"), std::string::npos);

    std::string path = dir.Write("mod.deh", "Thing 12\nHit points = 61\n");
    std::string out2 = dir.File("DEH_0001.zwa");
    ASSERT_TRUE(DH_ConvertFile(path.c_str(), out2.c_str()));
    EXPECT_NE(krag_test::ReadFile(out2).find("SPAWNHEALTH = 61;"), std::string::npos);

    // Refused inputs and patches come back as false, after the log says why;
    // the converter's own messages are marked as its.
    krag_test::log_capture_c log;
    EXPECT_FALSE(DH_ConvertFile(dir.File("missing.deh").c_str(), out2.c_str()));
    EXPECT_FALSE(DH_ConvertFile(dir.File("x.wad").c_str(), out2.c_str()));
    const unsigned char junk[] = {1, 2, 0, 0, 5};
    EXPECT_FALSE(DH_ConvertLump(junk, 5, "DEHACKED", out2.c_str()));
    std::string text = log.Text();
    EXPECT_NE(text.find("DEH_KRAG: *** DeHackEd -> KRAG Conversion Tool V1.3 ***\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("FAILED to add file:\n- Could not open file: "), std::string::npos);
    EXPECT_NE(text.find("FAILED to add file:\n- Input filename cannot be a WAD file.\n"),
              std::string::npos);
    EXPECT_NE(text.find("DEH_KRAG: Loading patch file: DEHACKED.LMP\n"), std::string::npos);
    EXPECT_NE(text.find("CONVERSION FAILED:\n- Not a DeHackEd patch file !\n"),
              std::string::npos);
}

// The conversions of one set of files stack: a patch after the IWAD's own
// lump writes its entries with the lump's changes (a zombieman's firing
// state made bright), and a later patch wins where two set one field.
TEST(DhDeh, ConversionsStartFromTheEarlierPatches)
{
    krag_test::temp_dir_c dir;
    std::string patch = FreedoomPatch();
    ASSERT_FALSE(patch.empty());
    const char *bright = "POSS:F:8:BRIGHT:RANGE_ATTACK";
    auto zombieman = [&](const std::string &out) {
        std::string wad = krag_test::ReadFile(out);
        size_t at = wad.find("[ZOMBIEMAN:3004]");
        return at == std::string::npos ? std::string() : wad.substr(at, wad.find("\n[", at) - at);
    };

    DH_ForgetPatches();
    ASSERT_TRUE(DH_ConvertLump((const unsigned char *)patch.data(), (int)patch.size(),
                               "DEHACKED", dir.File("DEH_0000.zwa").c_str()));
    std::string first = dir.Write("first.deh", "Thing 2\nHit points = 99\nSpeed = 9\n");
    ASSERT_TRUE(DH_ConvertFile(first.c_str(), dir.File("DEH_0001.zwa").c_str()));
    std::string second = dir.Write("second.deh", "Thing 2\nHit points = 77\n");
    ASSERT_TRUE(DH_ConvertFile(second.c_str(), dir.File("DEH_0002.zwa").c_str()));

    std::string last = zombieman(dir.File("DEH_0002.zwa"));
    EXPECT_NE(last.find(bright), std::string::npos) << last;
    EXPECT_NE(last.find("SPAWNHEALTH = 77;"), std::string::npos) << last;
    EXPECT_NE(last.find("SPEED = 9;"), std::string::npos) << last;

    // A new set of files starts from the base game again.
    DH_ForgetPatches();
    ASSERT_TRUE(DH_ConvertFile(second.c_str(), dir.File("DEH_0003.zwa").c_str()));
    std::string fresh = zombieman(dir.File("DEH_0003.zwa"));
    EXPECT_EQ(fresh.find(bright), std::string::npos) << fresh;
    EXPECT_EQ(fresh.find("SPEED = 9;"), std::string::npos) << fresh;
}

TEST(DhDeh, ConverterFatalErrorsGoThroughTheEngine)
{
    krag_test::temp_dir_c dir;
    std::string patch = "Text 5 3\nabc";
    KRAG_EXPECT_FATAL(DH_ConvertLump((const unsigned char *)patch.data(), (int)patch.size(),
                                     "DEHACKED", dir.File("o.zwa").c_str()),
                      "Converting DEH patch failed: Error: End of file while reading Text replacement.");
}
}
