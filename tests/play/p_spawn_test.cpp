// Map things at level start: which become objects under which skill, mode
// and flags, player starts and voodoo dolls, hub starts, heights, angles,
// the option fix-ups and the warnings for unknown types.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "qsl/things.h"
#include "src/engine/con_var.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"
#include "src/render/r_point.h"
#include "tests/play/level_harness.h"

namespace
{
// One combination of the game globals that spawning depends on. The ordering lets a std::set hold
// each combination once.
struct spawn_settings_s
{
    int skill;
    int players;
    int dm;
    bool no_monsters;
    bool extra;

    bool operator<(const spawn_settings_s &o) const
    {
        // Every field must take part: two settings that differ only in a field left out would
        // count as equal, and the set would drop one of them.
        return std::tie(skill, players, dm, no_monsters, extra) <
               std::tie(o.skill, o.players, o.dm, o.no_monsters, o.extra);
    }
};

class SpawnTest : public play_test::freedoom2_test_c
{
protected:
    // Mounts freedoom2 with the map as MAP01 and loads it; the log.
    std::string Load(const krag_test::map_builder_c &map, bool ulvar = false)
    {
        // The counter gives each load within a test its own file, spawn1.wad, then spawn2.wad, so
        // a later map does not overwrite an earlier one.
        std::string wad = play_test::WriteTestWad(dir, "spawn" + std::to_string(++count) + ".wad",
                                                  {{"MAP01", map}}, ulvar);
        play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());
        return play_test::LoadLevel("MAP01");
    }

    // The objects by their spawn spot's x.
    static std::map<int, const mobj_s *> ObjectsByX()
    {
        // Objects with the same x replace each other here, so the tests give each thing they look
        // up an x of its own.
        std::map<int, const mobj_s *> objects;
        for (const mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            objects[(int)mo->x] = mo;
        return objects;
    }

    int count = 0;
};
}

TEST_F(SpawnTest, OptionsSkillModeAndFlagsDecide)
{
    const spawn_settings_s sp_medium = {2, 1, 0, false, false};
    const spawn_settings_s sp_easy = {0, 1, 0, false, false};
    const spawn_settings_s sp_hard = {4, 1, 0, false, false};
    const spawn_settings_s coop = {2, 2, 0, false, false};
    const spawn_settings_s dm = {2, 2, 1, false, false};
    const spawn_settings_s no_monsters = {2, 1, 0, true, false};
    const spawn_settings_s extras = {2, 1, 0, false, true};
    // Bits 0x1, 0x2 and 0x4 admit a thing at skills 0, 2 and 4 here; 0x10, 0x20 and 0x40 bar it
    // from single player, deathmatch and co-op. So 0x57 is 0x7 + 0x10 + 0x40 and still spawns in
    // deathmatch, because 0x20 is clear.
    const struct
    {
        spawn_settings_s settings;
        int type;
        int options;
        bool spawned;
    } rows[] = {
        {sp_medium, 9001, 0x2, true},
        {sp_medium, 9001, 0x5, false},  // easy and hard only
        {sp_easy, 9001, 0x1, true},
        {sp_easy, 9001, 0x6, false},
        {sp_hard, 9001, 0x4, true},
        {sp_hard, 9001, 0x3, false},
        {sp_medium, 9001, 0x17, false},  // not in single player
        {coop, 9001, 0x17, true},
        {coop, 9001, 0x47, false},  // not in co-op
        {sp_medium, 9001, 0x47, true},
        {dm, 9001, 0x27, false},  // not in deathmatch
        {dm, 9001, 0x57, true},   // the single and co-op bits do not count
        {dm, 9002, 0x7, false},   // the type is not for deathmatch
        {coop, 9002, 0x7, true},
        {sp_medium, 9004, 0x7, true},
        {no_monsters, 9004, 0x7, false},
        {no_monsters, 9001, 0x7, true},
        {sp_medium, 9003, 0x7, false},  // extras are off
        {extras, 9003, 0x7, true},
    };

    krag_test::map_builder_c map = play_test::Room(8);
    // The x encodes the row: row 3 stands at 8 + 3 * 16 = 56, which is how its object is found
    // again after the load.
    for (size_t i = 0; i < std::size(rows); i++)
        map.Thing(8 + (int)i * 16, 32, rows[i].type, 0, rows[i].options);
    map.Thing(480, 480, 1);

    // Rows with equal settings share one load of the map.
    std::set<spawn_settings_s> all;
    for (const auto &row : rows)
        all.insert(row.settings);
    for (const spawn_settings_s &s : all)
    {
        gameskill = s.skill;
        numplayers = s.players;
        deathmatch = s.dm;
        // Clearing all flags first keeps those of the previous round from leaking into this one.
        // The globals must all be set before Load, where the spawn decisions are made.
        level_flags = {};
        level_flags.no_monsters = s.no_monsters;
        level_flags.extra = s.extra;
        Load(map);
        std::map<int, const mobj_s *> objects = ObjectsByX();
        for (size_t i = 0; i < std::size(rows); i++)
        {
            // Every load holds the things of all rows, but a row's expected result is valid only
            // under its own settings.
            if (rows[i].settings.skill != s.skill || rows[i].settings.players != s.players ||
                rows[i].settings.dm != s.dm || rows[i].settings.no_monsters != s.no_monsters ||
                rows[i].settings.extra != s.extra)
                continue;
            EXPECT_EQ(objects.count(8 + (int)i * 16) > 0, rows[i].spawned) << "row " << i;
        }
    }
}

TEST_F(SpawnTest, ObjectsTakeHeightAngleAmbushSideAndTics)
{
    krag_test::map_builder_c map = play_test::Room(4);
    // Floor 16 and ceiling 200, so that a height of 0 cannot pass for the right one.
    map.SetSector(0, 16, 200);
    map.Thing(32, 32, 9001, 90, 0x7 | 0x8);
    map.Thing(64, 32, 9005, 0, 0x7 | 0x80);
    map.Thing(96, 32, 9006);
    // An extra-floor choice without extra floors stands on the floor.
    map.Thing(128, 32, 9001, 0, 0x7 | (2 << 10));
    map.Thing(200, 200, 1);
    Load(map);

    std::map<int, const mobj_s *> objects = ObjectsByX();
    // Five things give four objects, as the player start is not one. The check must be fatal:
    // operator[] would give a null pointer for a missing x, and the lines below follow it.
    ASSERT_EQ(objects.size(), 4u);
    const mobj_s *ambusher = objects[32];
    EXPECT_EQ(ambusher->z, 16);
    // The factor is about 2^32 / 360. In float arithmetic 90 * 11930465 = 1073741850 rounds to
    // 1073741824, exactly a quarter of 2^32, so the expected value has to be worked out in float
    // as well.
    EXPECT_EQ(ambusher->angle, (angle_t)(90.0f * 11930465.0f));
    EXPECT_TRUE(ambusher->flags & MF_AMBUSH);
    EXPECT_TRUE(ambusher->spawnpoint.flags & MF_AMBUSH);
    EXPECT_EQ(ambusher->spawnpoint.x, 32);
    EXPECT_EQ(ambusher->spawnpoint.info, ambusher->info);
    EXPECT_EQ(ambusher->side, 0);

    const mobj_s *hanging = objects[64];
    // It hangs from the ceiling by its height of 24, so its z is 176.
    EXPECT_EQ(hanging->z, 200 - 24);
    // Option 0x80 gives side -1; without it the side is 0, as for the first thing.
    EXPECT_EQ(hanging->side, -1);
    EXPECT_FALSE(hanging->spawnpoint.flags & MF_AMBUSH);

    // Only a range is checked, so any start value from 1 to 10 will do.
    EXPECT_GE(objects[96]->tics, 1);
    EXPECT_LE(objects[96]->tics, 10);
    EXPECT_EQ(objects[128]->z, 16);
}

TEST_F(SpawnTest, AnglesWrapCleanly)
{
    // A negative angle gets one turn added, so -90 becomes 270. What is still out of range after
    // that gives 0, not a remainder: -400 does not become 320, nor 32767 its remainder 7. The rows
    // expect a plain 0 there because converting a float of 2^32 or more to an unsigned angle is
    // undefined.
    const struct
    {
        int degrees;
        angle_t angle;
    } rows[] = {
        {0, 0},
        {45, (angle_t)(45.0f * 11930465.0f)},
        {359, (angle_t)(359.0f * 11930465.0f)},
        {360, 0},
        {720, 0},
        {-90, (angle_t)(270.0f * 11930465.0f)},
        {-400, 0},
        {32767, 0},
        {-32767, 0},
    };
    krag_test::map_builder_c map = play_test::Room(8);
    for (size_t i = 0; i < std::size(rows); i++)
        map.Thing(8 + (int)i * 16, 32, 9001, rows[i].degrees);
    map.Thing(480, 480, 1);
    Load(map);

    std::map<int, const mobj_s *> objects = ObjectsByX();
    for (size_t i = 0; i < std::size(rows); i++)
    {
        // Fatal, because the next line follows the pointer.
        ASSERT_TRUE(objects.count(8 + (int)i * 16)) << rows[i].degrees;
        EXPECT_EQ(objects[8 + (int)i * 16]->angle, rows[i].angle) << rows[i].degrees;
    }
}

// One record with the reserved bit makes every record keep its low five
// bits only.
TEST_F(SpawnTest, ReservedBitMasksEveryRecord)
{
    numplayers = 2;
    krag_test::map_builder_c map = play_test::Room(4);
    map.Thing(32, 32, 9001, 0, 0x47);         // not in co-op: dropped
    map.Thing(64, 32, 9001, 0, 0x17);         // not in single player: kept
    map.Thing(96, 32, 9001, 0, 0x2 | (3 << 10));
    map.Thing(128, 32, 9001, 0, 0x100 | 0x7);
    map.Thing(200, 200, 1);
    Load(map);
    std::map<int, const mobj_s *> objects = ObjectsByX();
    // 0x47 & 0x1F is 0x7, so the bit that barred it from co-op is gone.
    EXPECT_EQ(objects.count(32), 1u);
    EXPECT_EQ(objects.count(64), 1u);
    // The value 3 << 10 lies above the mask too, which leaves 0x2, the bit for this skill.
    EXPECT_EQ(objects.count(96), 1u);
    EXPECT_EQ(objects.count(128), 1u);

    numplayers = 1;
    Load(map);
    objects = ObjectsByX();
    EXPECT_EQ(objects.count(32), 1u);
    // 0x10 is inside the mask, so it survives and still bars the thing from single player.
    EXPECT_EQ(objects.count(64), 0u);
}

// Record 470 of a known map holds a key that shows only in multiplayer; it
// is moved into single player with a notice.
TEST_F(SpawnTest, MisplacedKeyIsFixed)
{
    krag_test::map_builder_c map = play_test::Room(4);
    // The filler takes records 0 to 469, which puts the key at index 470. With options of 0 it has
    // no skill bit and leaves no objects behind.
    for (int i = 0; i < 470; i++)
        map.Thing(8, 8, 9001, 0, 0);  // never in any skill
    // 23 is 0x17: all three skill bits plus 0x10.
    map.Thing(-2727, -1976, 6, 0, 23);
    map.Thing(200, 200, 1);
    std::string log = Load(map);
    EXPECT_NE(log.find("THINGS fix-up"), std::string::npos) << log;
    std::map<int, const mobj_s *> objects = ObjectsByX();
    ASSERT_EQ(objects.count(-2727), 1u);
    // With 0x10 cleared the options drop from 23 to 7, and the key appears with one player.
    EXPECT_FALSE(objects[-2727]->spawnpoint.flags & 0x10);

    // Any other record there is left alone.
    krag_test::map_builder_c other = play_test::Room(4);
    for (int i = 0; i < 470; i++)
        other.Thing(8, 8, 9001, 0, 0);
    // The same place, type and index, but options 22 instead of 23. That one difference is enough
    // to prevent the fix-up.
    other.Thing(-2727, -1976, 6, 0, 22);
    other.Thing(200, 200, 1);
    log = Load(other);
    EXPECT_EQ(log.find("THINGS fix-up"), std::string::npos);
    // 22 still contains 0x10, so the key stays out of single player.
    EXPECT_EQ(ObjectsByX().count(-2727), 0u);
}

TEST_F(SpawnTest, UnknownTypesWarnTwiceThenOnceThenNoMore)
{
    krag_test::map_builder_c map = play_test::Room(4);
    // Four things of one type at x 16, 32, 48 and 64: two are named, the third brings the summary
    // line and the fourth is silent.
    for (int i = 0; i < 4; i++)
        map.Thing(16 + i * 16, 16, 9999);
    // A second unknown type gets its own warning, which shows that the count is kept for each
    // type.
    map.Thing(100, 100, 9998);
    // Number 0 is the definitions' default, no thing a map can spawn.
    map.Thing(120, 100, 0);
    map.Thing(200, 200, 1);
    std::string log = Load(map);
    // Unknown types must not make the load fail.
    ASSERT_TRUE(level_active);
    EXPECT_NE(log.find("Unknown thing type 9999 at (16, 16)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Unknown thing type 9999 at (32, 16)\n"), std::string::npos);
    EXPECT_EQ(log.find("Unknown thing type 9999 at (48, 16)\n"), std::string::npos);
    EXPECT_EQ(log.find("Unknown thing type 9999 at (64, 16)\n"), std::string::npos);
    size_t more = log.find("More unknown things of type 9999 found...\n");
    EXPECT_NE(more, std::string::npos);
    // The search starts just past the first hit, so it finds only a second summary.
    EXPECT_EQ(log.find("More unknown", more + 1), std::string::npos);
    EXPECT_NE(log.find("Unknown thing type 9998 at (100, 100)\n"), std::string::npos);
    EXPECT_NE(log.find("Unknown thing type 0 at (120, 100)\n"), std::string::npos);
    EXPECT_EQ(ObjectsByX().count(120), 0u);

    // The counts start again with the next level.
    log = Load(map);
    EXPECT_NE(log.find("Unknown thing type 9999 at (16, 16)\n"), std::string::npos);
}

TEST_F(SpawnTest, PlayerStartsDollsAndHubStarts)
{
    krag_test::map_builder_c map = play_test::Room(4);
    map.Thing(32, 32, 1);
    // The order in the lump matters: swapping these two records would swap which one is the start
    // and which the doll.
    map.Thing(64, 32, 1);  // the later start wins, the earlier becomes a doll
    map.Thing(96, 32, 2);
    map.Thing(128, 32, 11);
    map.Thing(160, 32, 11);
    Load(map);
    ASSERT_NE(G_FindCoopPlayer(1), nullptr);
    EXPECT_EQ(G_FindCoopPlayer(1)->x, 64);
    // The size is checked fatally before element 0 is read.
    ASSERT_EQ(voodoo_dolls.size(), 1u);
    EXPECT_EQ(voodoo_dolls[0].x, 32);
    EXPECT_EQ(G_FindCoopPlayer(2)->x, 96);
    // Deathmatch starts share one type, and both are kept; a repeat makes no doll.
    EXPECT_EQ(dm_starts.size(), 2u);
    // Starts are only recorded, so with nothing else on the map the object list stays empty.
    EXPECT_EQ(mobjlisthead, nullptr);

    // In a hub sector the starts are hub starts tagged with the sector.
    krag_test::map_builder_c hub({"aabb", "aabb"});
    // The two sectors differ only in the last number, the tag: 5 for the first and 0 for the
    // second.
    hub.SetSector(0, 0, 128, 77, 5);
    hub.SetSector(1, 0, 128, 77, 0);
    hub.Thing(32, 32, 1);
    hub.Thing(160, 32, 1);
    std::string log = Load(hub);
    // Both records are for player 1, yet both are kept, while outside a hub the later one would
    // displace the earlier.
    ASSERT_EQ(hub_starts.size(), 2u);
    EXPECT_EQ(hub_starts[0].tag, 5);
    EXPECT_EQ(hub_starts[1].tag, 0);
    EXPECT_TRUE(coop_starts.empty());
    // The start in the untagged sector draws a warning but is still recorded, with tag 0.
    EXPECT_NE(log.find("HUB_START in sector without tag @ (160 32)\n"), std::string::npos) << log;
}

TEST(VoodooDollTest, Map20HasOneDoll)
{
    // This test does not use the fixture, so it checks for the WAD and mounts it itself.
    if (!krag_test::HaveFile(krag_test::FREEDOOM2))
        GTEST_SKIP() << "freedoom2.wad is not installed";
    krag_test::temp_dir_c cache;
    play_test::MountGame(krag_test::FREEDOOM2, {}, cache.Path());
    play_test::LoadLevel("MAP20");
    // The count comes from the map in the installed WAD, where player 1 must have two start
    // records: one becomes the doll and the other the start checked next.
    EXPECT_EQ(voodoo_dolls.size(), 1u);
    EXPECT_NE(G_FindCoopPlayer(1), nullptr);
}
