// The play simulation on real data: every level of both IWADs loads,
// spawns and runs for ten seconds with the invariants checked after every
// tic, and each of the IWADs' demos runs on its own level to its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/engine/e_player.h"
#include "src/engine/m_random.h"
#include "src/play/p_mobj.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/render/w_sprite.h"
#include "src/engine/w_wad.h"
#include "tests/support/play_check.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"

namespace
{

class PlayFreedoom : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(GetParam()))
            GTEST_SKIP() << GetParam() << " is not installed";
        krag_test::LoadWorld(GetParam(), krag_test::SharedCacheDir());
    }

    // Runs the tics, checking after each; false at the first broken one.
    static bool RunChecked(const std::string &map, int tics)
    {
        for (int tic = 1; tic <= tics; tic++)
        {
            krag_test::RunPlayTic();
            const std::string broken = krag_test::CheckWorld();
            if (!broken.empty())
            {
                ADD_FAILURE() << map << " tic " << tic << ":\n" << broken;
                return false;
            }
        }
        return true;
    }
};

TEST_P(PlayFreedoom, EveryLevelRunsTenSecondsWithTheInvariantsHeld)
{
    for (const std::string &map : krag_test::MapNames())
    {
        ASSERT_TRUE(krag_test::StartNewGame(map, 2)) << map;
        ASSERT_NE(mobjlisthead, nullptr) << map;
        if (!RunChecked(map, 350))
            return;
    }
}

// A new game of the same level runs the same: the world hash agrees tic
// by tic, and the first difference would be named.
TEST_P(PlayFreedoom, TheSameGameRunsTheSameTwice)
{
    const std::string map = krag_test::MapNames().front();
    std::vector<krag_test::world_state_s> first;
    for (int run = 0; run < 2; run++)
    {
        ASSERT_TRUE(krag_test::StartNewGame(map, 3));
        krag_test::AlignMiscellaneousRandom();
        for (int tic = 1; tic <= 140; tic++)
        {
            krag_test::RunPlayTic();
            if (tic % 35 != 0)
                continue;
            krag_test::world_state_s state = krag_test::TakeWorldState();
            if (run == 0)
                first.push_back(state);
            else
                ASSERT_EQ(krag_test::FirstDifference(first[tic / 35 - 1], state), "")
                    << map << " tic " << tic;
        }
    }
}

// The world loader uses the real image lookups: what a level spawns shows
// the IWAD's own sprites.
TEST_P(PlayFreedoom, SpawnedThingsShowTheIwadsSprites)
{
    const std::string map = krag_test::MapNames().front();
    ASSERT_TRUE(krag_test::StartNewGame(map, 2));
    krag_test::RunPlayTic();
    int shown = 0, missing = 0;
    for (const mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        if (!mo->state || mo->state->sprite == 0)
            continue;
        if (W_GetSpriteFrame(mo->state->sprite, mo->state->frame))
            shown++;
        else
        {
            missing++;
            ADD_FAILURE() << mo->info->name << " has no sprite frame "
                          << qsl_sprite_names[mo->state->sprite] << " " << mo->state->frame;
        }
    }
    EXPECT_GT(shown, 20) << map;
    EXPECT_EQ(missing, 0);
}

TEST_P(PlayFreedoom, EachDemoRunsOnItsLevelToItsEnd)
{
    const bool episodes = krag_test::MapNames().front()[0] == 'E';
    int demos = 0;
    for (const char *lump : {"DEMO1", "DEMO2", "DEMO3", "DEMO4"})
    {
        if (W_CheckNumForName2(lump) < 0)
            continue;
        krag_test::demo_s demo;
        std::string error;
        ASSERT_TRUE(krag_test::ReadDemoLump(lump, &demo, &error)) << lump << ": " << error;
        ASSERT_EQ(demo.NumPlayers(), 1) << lump;
        const std::string map = demo.MapName(episodes);
        ASSERT_TRUE(krag_test::StartNewGame(map, demo.skill)) << lump << " " << map;

        krag_test::demo_input_c input(demo, 0);
        input.Attach(players[consoleplayer1]);
        if (!RunChecked(std::string(lump) + " " + map, static_cast<int>(demo.tics.size())))
            return;
        EXPECT_TRUE(input.Finished()) << lump;
        demos++;
    }
    EXPECT_GT(demos, 0);
}

INSTANTIATE_TEST_SUITE_P(Iwads, PlayFreedoom,
                         ::testing::Values(krag_test::FREEDOOM1_WAD, krag_test::FREEDOOM2_WAD));

}  // namespace
