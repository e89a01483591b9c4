// A patch that reaches every writer, converted the way start-up converts a
// patch file, loads strictly and without a warning together with the base
// definitions: whatever the converted entries name (attacks, sounds, things,
// language keys, state groups) exists there.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qsl/language.h"
#include "qsl/main.h"
#include "qsl/things.h"
#include "src/engine/e_main.h"
#include "src/engine/w_wad.h"
#include "tests/support/mount.h"
#include "tests/deh_krag/real_patch.h"
#include "tests/support/temp_dir.h"

namespace
{
const std::string game_dir = KRAG_GAME_DIR;

// Things of every kind (the player, monsters, items of each pickup kind,
// decorations, projectiles), every weapon, the lost soul's missile state
// (which brings the pain elemental's spawners), the special actions, sound
// and music renames, language texts and cheats.
const char *const wide_patch =
    "# every writer\n"
    "Patch format = 6\n"
    "Thing 1\nHit points = 150\n"
    "Thing 12\nSpeed = 12\n"
    "Thing 4\nBits = SOLID+SHOOTABLE+COUNTKILL\n"
    "Thing 19\nHeight = 100\nThing 22\nHeight = 100\nThing 27\nHeight = 100\n"
    "Thing 26\nHeight = 100\nThing 140\nHeight = 100\nThing 148\nHeight = 100\n"
    "Thing 140\nHeight = 100\nThing 141\nHeight = 100\n"
    "Thing 56\nHeight = 20\nThing 57\nHeight = 20\nThing 58\nHeight = 20\n"
    "Thing 63\nHeight = 20\nThing 72\nHeight = 20\nThing 80\nHeight = 20\n"
    "Thing 34\nMissile damage = 20\nThing 32\nSpeed = 655360\n"
    "Thing 5\nSpeed = 655360\nThing 7\nSpeed = 655360\nThing 10\nSpeed = 655360\n"
    "Thing 17\nSpeed = 655360\nThing 29\nSpeed = 655360\nThing 30\nSpeed = 655360\n"
    "Thing 35\nSpeed = 655360\nThing 36\nSpeed = 655360\nThing 37\nSpeed = 655360\nThing 43\nSpeed = 655360\n"
    "Misc 0\nMonsters Infight = 221\nMax Health = 150\n"
    "Ammo 0\nMax ammo = 300\n"
    "Weapon 0\nBobbing frame = 2\nWeapon 1\nAmmo type = 1\nWeapon 2\nBobbing frame = 18\n"
    "Weapon 3\nBobbing frame = 49\nWeapon 4\nBobbing frame = 57\nWeapon 5\nBobbing frame = 74\n"
    "Weapon 6\nBobbing frame = 81\nWeapon 7\nBobbing frame = 67\nWeapon 8\nBobbing frame = 32\n"
    "Frame 589\nDuration = -1\n"
    "[CODEPTR]\nFRAME 174 = Spawn\nFRAME 175 = PlaySound\nFRAME 176 = RandomJump\n"
    "FRAME 177 = LineEffect\nFRAME 178 = Die\nFRAME 179 = Turn\n"
    "Frame 174\nUnknown 1 = 12\nFrame 175\nUnknown 1 = 36\n"
    "Frame 176\nUnknown 1 = 174\nUnknown 2 = 128\nFrame 177\nUnknown 1 = 7\n"
    "[SOUNDS]\nPISTOL = PIST2\n[MUSIC]\ne1m1 = NEWTUN\nrunnin = OTHER\n"
    "[STRINGS]\nGOTCLIP = a \"quoted\" #define trap\\nwith two lines\n"
    "Cheat 0\nGod mode = ab\"#de\n";

// Mounts the IWAD, our resource WAD and the patch files as start-up does,
// and reads every definition strictly; returns what was printed.
std::string LoadWithPatches(const char *iwad, const std::vector<std::string> &patches,
                            const krag_test::temp_dir_c &cache)
{
    std::vector<std::pair<std::string, int>> files = {{iwad, FILEKIND_IWAD},
                                                      {game_dir + "/KRAG2.wad", FILEKIND_KRAG}};
    for (const std::string &patch : patches)
        files.push_back({patch, FILEKIND_DEH});
    return krag_test::Printed([&] {
        krag_test::Mount(files, cache.Path());
        strict_errors = true;
        QSL_Init(204);
        QSL_SetWhere(game_dir + "/vorn_qsl");
        W_ReadQSL();
        QSL_CleanUp();
        strict_errors = false;
    });
}

TEST(DehContent, ConvertedPatchLoadsWithTheBaseDefinitions)
{
    if (!krag_test::HaveFile(krag_test::FREEDOOM2))
        GTEST_SKIP() << krag_test::FREEDOOM2 << " is not installed";

    krag_test::temp_dir_c cache;
    std::string patch = cache.Write("wide.deh", wide_patch);
    std::string log = LoadWithPatches(krag_test::FREEDOOM2, {patch}, cache);

    for (const char *lump : {"QSLTHING", "QSLATK", "QSLWEAP", "QSLSFX", "QSLPLAY", "QSLLANG"})
        EXPECT_NE(log.find(std::string("Loading ") + lump + " from: "), std::string::npos)
            << lump;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
}

// Two patch files on one thing, the second with a Text block whose new text
// ends with its line right before the thing's header: the engine's
// definitions carry the fields of both.
TEST(DehContent, StackedPatchesAllReachTheDefinitions)
{
    if (!krag_test::HaveFile(krag_test::FREEDOOM2))
        GTEST_SKIP() << krag_test::FREEDOOM2 << " is not installed";

    krag_test::temp_dir_c cache;
    std::string first = cache.Write("first.deh", "Thing 12 (Imp)\nHit points = 61\n");
    std::string second = cache.Write(
        "second.deh", "Text 17 10\nPicked up a clip.New clip.\nThing 12 (Imp)\nSpeed = 12\n");
    std::string log = LoadWithPatches(krag_test::FREEDOOM2, {first, second}, cache);
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;

    const mobjtype_c *imp = mobjtypes.Lookup("IMP");
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->spawnhealth, 61.0f);
    EXPECT_EQ(imp->speed, 12.0f);
    ASSERT_TRUE(language.Select("ENGLISH"));
    EXPECT_STREQ(language["GotClip"], "New clip.\n");
}

// A real patch converted at start-up against the first IWAD: every entry it
// writes loads strictly, and each base text it quotes is replaced by the
// patch's new text, cut to the old length plus four as Text blocks are.
TEST(DehContent, RealPatchReplacesTheTextsItQuotes)
{
    if (!krag_test::HaveFile(krag_test::FREEDOOM1))
        GTEST_SKIP() << krag_test::FREEDOOM1 << " is not installed";
    std::string chex = deh_test::ReadRealPatch("chex.deh");
    if (chex.empty())
        GTEST_SKIP() << deh_test::RealPatchPath("chex.deh") << " is absent";

    krag_test::temp_dir_c cache;
    std::string patch = cache.Write("chex.deh", chex);
    std::string log = LoadWithPatches(krag_test::FREEDOOM1, {patch}, cache);
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;

    // What stays unmatched are the texts the table has no row for: the
    // quit messages but the first, the start-up and memory notices, two
    // start-up titles, the save-file and screenshot names.
    size_t unmatched = 0;
    for (size_t pos = log.find("Cannot match text"); pos != std::string::npos;
         pos = log.find("Cannot match text", pos + 1))
        unmatched++;
    EXPECT_EQ(unmatched, 31u) << log;

    std::vector<deh_test::text_block_s> blocks = deh_test::TextBlocks(chex);
    ASSERT_EQ(blocks.size(), 132u);
    ASSERT_TRUE(language.Select("ENGLISH"));
    for (const deh_test::known_block_s &known : deh_test::ChexLanguageBlocks())
    {
        const deh_test::text_block_s &block = blocks[known.block];
        if (block.new_text.empty())
            continue; // an empty text leaves the entry as it was
        std::string expected = block.new_text.substr(0, block.old_text.size() + 4);
        EXPECT_EQ(std::string(language[known.key]), expected) << known.key;
    }
}
}
