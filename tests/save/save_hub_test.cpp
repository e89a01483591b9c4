// Hubs on Freedoom's own levels: a test PWAD makes MAP01 to MAP03 of
// freedoom2 one hub. A level left is found again as it was left, the
// players keep what they carry, no old body stays behind, and a game saved
// in the second level keeps the first level's file in its slot.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "src/g_game.h"
#include "src/p_mobj.h"
#include "src/r_defs.h"
#include "src/sv_main.h"
#include "tests/core/g_harness.h"
#include "tests/support/play_world.h"
#include "tests/support/wad_reader.h"

namespace
{

constexpr int HUB_SECTOR = 77;
// A tag no line of the three levels uses.
constexpr int HUB_TAG = 9999;
constexpr int SECTOR_SIZE = 26;

// The three levels with every plain sector a hub sector of the hub's tag,
// so that every player start is a hub start.
std::string HubWad(const std::string &dir)
{
    krag_test::wad_writer_c wad;
    const auto lumps = krag_test::ReadWadLumps(krag_test::FREEDOOM2);
    for (size_t i = 0; i < lumps.size(); i++)
    {
        const std::string &name = lumps[i].name;
        if (name != "MAP01" && name != "MAP02" && name != "MAP03")
            continue;
        wad.Add(name, lumps[i].data);
        for (size_t k = i + 1; k < lumps.size() && k <= i + 10; k++)
        {
            std::string data = lumps[k].data;
            if (lumps[k].name == "SECTORS")
            {
                for (size_t at = 0; at + SECTOR_SIZE <= data.size(); at += SECTOR_SIZE)
                {
                    int16_t special, tag;
                    memcpy(&special, &data[at + 22], 2);
                    memcpy(&tag, &data[at + 24], 2);
                    if (special != 0 || tag != 0)
                        continue;
                    special = HUB_SECTOR;
                    tag = HUB_TAG;
                    memcpy(&data[at + 22], &special, 2);
                    memcpy(&data[at + 24], &tag, 2);
                }
            }
            wad.Add(lumps[k].name, data);
        }
    }
    wad.Add("QSLSECT", "<SECTORS>\n[" + std::to_string(HUB_SECTOR) + "]\nHUB=TRUE;\n");
    const std::string path = dir + "/hub_levels.wad";
    EXPECT_TRUE(wad.WriteTo(path));
    return path;
}

class HubLevels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveFile(krag_test::FREEDOOM2))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        krag_test::MountWithContent(krag_test::FREEDOOM2, HubWad(dir.Path()), dir.Path());
        save_dir = dir.Path() + "/savegame";
        mkdir(save_dir.c_str(), 0755);
        SV_ClearSlot("current");
        krag_test::ResetGame();
        nodrawers = true;
    }

    void TearDown() override
    {
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
    }

    static void ExitTo(const char *map)
    {
        G_ExitToHub(map, HUB_TAG);
        gameaction = GA_LEVEL_DONE;
        G_BigStuff();
        ASSERT_EQ(gamestate, GS_PLAYING);
        ASSERT_STREQ(currmap->name, map);
    }

    // The bodies of players in the level: one for each player, however
    // often the level was entered.
    static int PlayerBodies()
    {
        int n = 0;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            n += mo->player != nullptr;
        return n;
    }

    static bool Exists(const std::string &path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }

    krag_test::temp_dir_c dir;
};

TEST_F(HubLevels, ALevelLeftIsFoundAgainAsItWasLeft)
{
    krag_test::StartGame(G_LookupMap("MAP01"), 0, 0);
    ASSERT_EQ(gamestate, GS_PLAYING);
    const int changed = numsectors / 2;
    sectors[changed].f_h += 24;
    const float floor = sectors[changed].f_h;
    players[0]->health = 57;

    ExitTo("MAP02");
    EXPECT_TRUE(Exists(SV_FileName("current", "map01")));
    EXPECT_EQ(curr_hub_first, G_LookupMap("MAP01"));
    EXPECT_EQ(players[0]->health, 57);

    for (int visit = 0; visit < 2; visit++)
    {
        ExitTo("MAP01");
        EXPECT_EQ(sectors[changed].f_h, floor) << visit;
        EXPECT_EQ(players[0]->health, 57) << visit;
        EXPECT_EQ(PlayerBodies(), 1) << visit;
        EXPECT_EQ(players[0]->mo->player, players[0]);
        ExitTo("MAP02");
        EXPECT_EQ(PlayerBodies(), 1) << visit;
    }
}

TEST_F(HubLevels, AGameSavedInTheSecondLevelKeepsTheFirstInItsSlot)
{
    krag_test::StartGame(G_LookupMap("MAP01"), 0, 0);
    const int changed = numsectors / 3;
    sectors[changed].c_h -= 16;
    const float ceiling = sectors[changed].c_h;
    ExitTo("MAP02");
    players[0]->health = 33;

    G_DeferredSaveGame(7, "in the hub");
    G_BigStuff();
    EXPECT_TRUE(Exists(SV_FileName("slot007", "head")));
    EXPECT_TRUE(Exists(SV_FileName("slot007", "map01")));

    // A new game empties the working folder; the slot brings it back.
    krag_test::StartGame(G_LookupMap("MAP03"), 0, 0);
    EXPECT_FALSE(Exists(SV_FileName("current", "map01")));
    G_DeferredLoadGame(7);
    G_BigStuff();
    ASSERT_EQ(gamestate, GS_PLAYING);
    EXPECT_STREQ(currmap->name, "MAP02");
    EXPECT_EQ(curr_hub_tag, HUB_TAG);
    EXPECT_EQ(players[0]->health, 33);
    EXPECT_TRUE(Exists(SV_FileName("current", "map01")));

    ExitTo("MAP01");
    EXPECT_EQ(sectors[changed].c_h, ceiling);
    EXPECT_EQ(players[0]->health, 33);
    EXPECT_EQ(PlayerBodies(), 1);
}

}  // namespace
