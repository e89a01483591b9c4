// Hubs on Freedoom's own levels: a test PWAD makes MAP01 to MAP03 of
// freedoom2 one hub. A level left is found again as it was left, the
// players keep what they carry, no old body stays behind, a voodoo doll of
// the first level stays one doll however often the level is entered, a
// game saved in the second level keeps the first level's file in its slot,
// and a level's file whose old body names no player ends with its error.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "src/save/sv_main.h"
#include "tests/engine/g_harness.h"
#include "tests/save/save_editor.h"
#include "tests/support/fatal.h"
#include "tests/support/play_world.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_reader.h"

namespace
{

constexpr int HUB_SECTOR = 77;
// A tag no line of the three levels uses.
constexpr int HUB_TAG = 9999;
constexpr int SECTOR_SIZE = 26;
constexpr int THING_SIZE = 10, LINEDEF_SIZE = 14, SIDEDEF_SIZE = 30, VERTEX_SIZE = 4;
constexpr int SEG_SIZE = 12, SUBSECTOR_SIZE = 4, NODE_SIZE = 28;

int16_t S16(const std::string &lump, size_t at)
{
    int16_t v;
    memcpy(&v, &lump[at], 2);
    return v;
}

// The lumps of one level of the original WAD, by name.
typedef std::map<std::string, std::string> level_lumps_t;

// The sector the point lies in, by the level's own BSP tree.
int SectorAt(const level_lumps_t &level, int x, int y)
{
    const std::string &nodes = level.at("NODES");
    int child = static_cast<int>(nodes.size() / NODE_SIZE) - 1;
    while (!(child & 0x8000))
    {
        const size_t at = static_cast<size_t>(child) * NODE_SIZE;
        const int nx = S16(nodes, at), ny = S16(nodes, at + 2);
        const int dx = S16(nodes, at + 4), dy = S16(nodes, at + 6);
        const bool left = static_cast<int64_t>(y - ny) * dx - static_cast<int64_t>(x - nx) * dy > 0;
        child = static_cast<uint16_t>(S16(nodes, at + 24 + (left ? 2 : 0)));
    }
    const int first_seg = S16(level.at("SSECTORS"), (child & 0x7fff) * SUBSECTOR_SIZE + 2);
    const std::string &seg = level.at("SEGS");
    const int line = S16(seg, first_seg * SEG_SIZE + 6), side = S16(seg, first_seg * SEG_SIZE + 8);
    const int sidedef = S16(level.at("LINEDEFS"), line * LINEDEF_SIZE + 10 + side * 2);
    return S16(level.at("SIDEDEFS"), sidedef * SIDEDEF_SIZE + 28);
}

// A point just inside a sector the hub conversion leaves alone (one with a
// special or a tag): 8 units off the middle of one of its walls, on its side.
bool PointInKeptSector(const level_lumps_t &level, int *x, int *y)
{
    const std::string &lines = level.at("LINEDEFS"), &sides = level.at("SIDEDEFS");
    const std::string &vertexes = level.at("VERTEXES"), &sectors = level.at("SECTORS");
    for (size_t at = 0; at + LINEDEF_SIZE <= lines.size(); at += LINEDEF_SIZE)
    {
        const int right = S16(lines, at + 10);
        const int sec = S16(sides, right * SIDEDEF_SIZE + 28);
        if (S16(sectors, sec * SECTOR_SIZE + 22) == 0 && S16(sectors, sec * SECTOR_SIZE + 24) == 0)
            continue;
        const int v1 = S16(lines, at), v2 = S16(lines, at + 2);
        const int x1 = S16(vertexes, v1 * VERTEX_SIZE), y1 = S16(vertexes, v1 * VERTEX_SIZE + 2);
        const int x2 = S16(vertexes, v2 * VERTEX_SIZE), y2 = S16(vertexes, v2 * VERTEX_SIZE + 2);
        const double len = std::hypot(x2 - x1, y2 - y1);
        if (len < 64)
            continue;
        // The right side of a line from v1 to v2 is its front.
        *x = static_cast<int>((x1 + x2) / 2 + (y2 - y1) / len * 8);
        *y = static_cast<int>((y1 + y2) / 2 - (x2 - x1) / len * 8);
        if (SectorAt(level, *x, *y) == sec)
            return true;
    }
    return false;
}

// A player 1 start at the point, as a map's THINGS lump holds it.
std::string PlayerOneStart(int x, int y)
{
    std::string thing(THING_SIZE, '\0');
    const int16_t fields[5] = {static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 1, 7};
    memcpy(&thing[0], fields, THING_SIZE);
    return thing;
}

// The three levels with every plain sector a hub sector of the hub's tag,
// so that every player start is a hub start. With a doll, MAP01 also gets
// two player 1 starts in one of the sectors left alone: outside the hub
// sectors the earlier of two starts of a player becomes a voodoo doll.
std::string HubWad(const std::string &dir, bool doll = false)
{
    krag_test::wad_writer_c wad;
    const auto lumps = krag_test::ReadWadLumps(krag_test::FREEDOOM2);
    for (size_t i = 0; i < lumps.size(); i++)
    {
        const std::string &name = lumps[i].name;
        if (name != "MAP01" && name != "MAP02" && name != "MAP03")
            continue;
        wad.Add(name, lumps[i].data);
        level_lumps_t level;
        for (size_t k = i + 1; k < lumps.size() && k <= i + 10; k++)
            level[lumps[k].name] = lumps[k].data;
        for (size_t k = i + 1; k < lumps.size() && k <= i + 10; k++)
        {
            std::string data = lumps[k].data;
            if (doll && name == "MAP01" && lumps[k].name == "THINGS")
            {
                int x, y;
                if (PointInKeptSector(level, &x, &y))
                    data += PlayerOneStart(x, y) + PlayerOneStart(x, y);
                else
                    ADD_FAILURE() << "MAP01 has no sector with a special or a tag for the doll";
            }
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

TEST_F(HubLevels, AnOldBodyOfNoPlayerEndsTheHubWithItsError)
{
    krag_test::StartGame(G_LookupMap("MAP01"), 0, 0);
    ExitTo("MAP02");

    // The player's old body in the first level's file loses its player,
    // and a monster there has it as its target: taking the old body's
    // place, the new one is found through that player.
    const std::string path = SV_FileName("current", "map01");
    krag_test::save_editor_c file(krag_test::ReadFile(path));
    const int body = file.Find("mobjs", "info", "OUR_HERO");
    ASSERT_NE(file.GetInt("mobjs", body, "hyperflags") & HF_OLD_AVATAR, 0);
    file.SetInt("mobjs", body, "player", 0);
    file.SetInt("mobjs", file.Find("mobjs", "info", "IMP"), "target", body + 1);
    dir.Write("savegame/current/map01.ksg", file.Bytes());

    KRAG_EXPECT_FATAL(ExitTo("MAP01"), "LOAD-HUB failed with filename: ");
}

// MAP01 with a voodoo doll: the doll comes with the fresh level and stays
// the only one when the level is entered again from its hub save.
class HubLevelsWithDoll : public HubLevels
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveFile(krag_test::FREEDOOM2))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        krag_test::MountWithContent(krag_test::FREEDOOM2, HubWad(dir.Path(), true), dir.Path());
        save_dir = dir.Path() + "/savegame";
        mkdir(save_dir.c_str(), 0755);
        SV_ClearSlot("current");
        krag_test::ResetGame();
        nodrawers = true;
    }

    // The dolls: bodies of a player type other than the one the player
    // plays with, each still linked to its player.
    static int Dolls()
    {
        int n = 0;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        {
            if (mo->isRemoved() || mo->info->playernum <= 0 || mo == players[0]->mo)
                continue;
            EXPECT_EQ(mo->player, players[0]);
            n++;
        }
        return n;
    }
};

TEST_F(HubLevelsWithDoll, ATwoMapHubReenteredTwiceHasOneSetOfDolls)
{
    krag_test::StartGame(G_LookupMap("MAP01"), 0, 0);
    ASSERT_EQ(gamestate, GS_PLAYING);
    ASSERT_EQ(voodoo_dolls.size(), 1u);
    ASSERT_EQ(Dolls(), 1);

    for (int visit = 0; visit < 2; visit++)
    {
        ExitTo("MAP02");
        EXPECT_EQ(Dolls(), 0) << visit;
        ExitTo("MAP01");
        EXPECT_EQ(Dolls(), 1) << visit;
        EXPECT_EQ(PlayerBodies(), 2) << visit;
    }
}

}  // namespace
