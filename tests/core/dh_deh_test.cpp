// The engine's converter glue: patch files and DEHACKED lumps become PWADs
// at the engine's definition version; failures are reported, fatal errors of
// the converter end the program through I_Error.
#include "src/dh_deh.h"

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

TEST(DhDeh, ConverterFatalErrorsGoThroughTheEngine)
{
    krag_test::temp_dir_c dir;
    std::string patch = "Text 5 3\nabc";
    KRAG_EXPECT_FATAL(DH_ConvertLump((const unsigned char *)patch.data(), (int)patch.size(),
                                     "DEHACKED", dir.File("o.zwa").c_str()),
                      "Converting DEH patch failed: Error: End of file while reading Text replacement.");
}
}
