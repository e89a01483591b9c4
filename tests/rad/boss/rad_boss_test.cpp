// The boss scripts of "rscript.rts" on the base game's maps, at every
// skill: killing all but the last boss of a kind changes nothing; the last
// one's death moves the sectors tagged 666 or 667, or schedules the exit
// five seconds on.
// Each map prints its kills and what followed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qsl/host.h"
#include "qsl/things.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_inter.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_level.h"
#include "src/rad/rad_defs.h"
#include "src/rad/rad_main.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"

namespace
{

bool Mount(const char *iwad)
{
    // Start-up reads the definition directory's scripts.
    qsl_dir = std::string(KRAG_GAME_DIR) + "/vorn_qsl";
    strict_errors = true;
    const bool ok = krag_test::LoadWorld(iwad, krag_test::SharedCacheDir());
    strict_errors = false;
    return ok;
}

std::vector<mobj_s *> Living(const char *name)
{
    const mobjtype_c *type = mobjtypes.Lookup(name);
    std::vector<mobj_s *> found;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        if (mo->info == type && mo->health > 0)
            found.push_back(mo);
    return found;
}

void Kill(mobj_s *mo)
{
    P_DamageMobj(mo, nullptr, nullptr, 100000.0f, nullptr, false);
    // Whatever the damage did, the thing counts as dead for the scripts.
    if (mo->health > 0)
        mo->health = 0;
}

void Tics(int n)
{
    for (int i = 0; i < n; i++)
        krag_test::RunPlayTic();
}

// The floor heights of the sectors of a tag.
std::vector<float> Floors(int tag)
{
    std::vector<float> heights;
    for (int i = 0; i < numsectors; i++)
        if (sectors[i].tag == tag)
            heights.push_back(sectors[i].f_h);
    return heights;
}

std::string Heights(const std::vector<float> &h)
{
    std::string text;
    for (float f : h)
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(f));
    return text;
}

// Starts the map at the skill with an unhurt player; false when the map
// is missing.
bool Start(const char *map, int skill)
{
    if (!krag_test::StartNewGame(map, skill))
        return false;
    players[consoleplayer1]->cheats |= CF_GODMODE;
    exittime = 0x7FFFFFFF;
    return true;
}

// Kills all but one of the kind and then the last; `moved` says whether
// the sectors of the tag moved, and what is printed.
void KillBosses(const char *map, int skill, const char *name, int tag)
{
    SCOPED_TRACE(std::string(map) + " skill " + std::to_string(skill + 1) + " " + name);
    std::vector<mobj_s *> bosses = Living(name);
    ASSERT_FALSE(bosses.empty());
    const std::vector<float> before = Floors(tag);
    ASSERT_FALSE(before.empty());

    for (size_t i = 0; i + 1 < bosses.size(); i++)
        Kill(bosses[i]);
    Tics(35 * 5);
    EXPECT_EQ(Floors(tag), before) << "before the last " << name;

    Kill(bosses.back());
    Tics(35 * 30);
    const std::vector<float> after = Floors(tag);
    EXPECT_NE(after, before);
    printf("%s skill %d: %zu %s killed, sectors tagged %d from %s to %s\n", map, skill + 1,
           bosses.size(), name, tag, Heights(before).c_str(), Heights(after).c_str());
}

void KillForExit(const char *map, int skill, const char *name)
{
    SCOPED_TRACE(std::string(map) + " skill " + std::to_string(skill + 1));
    std::vector<mobj_s *> bosses = Living(name);
    ASSERT_FALSE(bosses.empty());
    for (size_t i = 0; i + 1 < bosses.size(); i++)
        Kill(bosses[i]);
    Tics(35 * 5);
    EXPECT_EQ(exittime, 0x7FFFFFFF) << "before the last " << name;

    Kill(bosses.back());
    const int time = leveltime;
    Tics(1);
    // "exitlevel 5": a plain number is seconds.
    EXPECT_EQ(exittime, time + 5 * 35);
    printf("%s skill %d: %zu %s killed, exit at level tic %d (killed at %d)\n", map, skill + 1,
           bosses.size(), name, exittime, time);
}

// Things the deaths removed wait in the removal queue: the level's things
// are freed whole when a test ends.
class Freedoom1 : public ::testing::Test
{
protected:
    void TearDown() override
    {
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
    }
};
using Freedoom2 = Freedoom1;

TEST_F(Freedoom1, E1M8LowersTheBaronsFloor)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM1_WAD))
        GTEST_SKIP() << "freedoom1 is not installed";
    ASSERT_TRUE(Mount(krag_test::FREEDOOM1_WAD));
    for (int skill = 0; skill < 5; skill++)
    {
        ASSERT_TRUE(Start("E1M8", skill));
        KillBosses("E1M8", skill, "BARON_OF_HELL", 666);
    }
}

TEST_F(Freedoom1, E2M8AndE3M8ExitAfterTheirBoss)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM1_WAD))
        GTEST_SKIP() << "freedoom1 is not installed";
    ASSERT_TRUE(Mount(krag_test::FREEDOOM1_WAD));
    for (int skill = 0; skill < 5; skill++)
    {
        ASSERT_TRUE(Start("E2M8", skill));
        KillForExit("E2M8", skill, "THE_CYBERDEMON");
        ASSERT_TRUE(Start("E3M8", skill));
        KillForExit("E3M8", skill, "THE_SPIDER_MASTERMIND");
    }
}

TEST_F(Freedoom2, Map07MovesBothTags)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP() << "freedoom2 is not installed";
    ASSERT_TRUE(Mount(krag_test::FREEDOOM2_WAD));
    for (int skill = 0; skill < 5; skill++)
    {
        ASSERT_TRUE(Start("MAP07", skill));
        KillBosses("MAP07", skill, "MANCUBUS", 666);
        KillBosses("MAP07", skill, "ARACHNOTRON", 667);
    }
}

}  // namespace
