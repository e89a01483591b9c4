// The many-monsters arena that the play benchmark times: its level loads
// with every monster of every kind it deals out, and the whole crowd wakes
// within a second of the player standing still before it, so that a run of
// it times a busy world and not one asleep.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/play/p_mobj.h"
#include "tests/support/arena_level.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"
#include "tests/support/temp_dir.h"

TEST(ArenaLevel, EveryMonsterOfEveryKindWakesWithinASecond)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP() << "freedoom2.wad is not installed";
    const int monsters = 50;
    krag_test::temp_dir_c dir;
    const std::string wad = dir.Write("arena.wad", krag_test::ArenaWad(monsters));
    ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir(), {wad}));
    ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
    ASSERT_TRUE(players[consoleplayer1] && players[consoleplayer1]->mo);

    std::set<const mobj_s *> crowd;
    std::set<int> kinds;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        if (mo->extendedflags & EF_MONSTER)
        {
            crowd.insert(mo);
            kinds.insert(mo->info->number);
        }
    ASSERT_EQ(static_cast<int>(crowd.size()), monsters);
    EXPECT_EQ(kinds, std::set<int>(krag_test::ARENA_KINDS.begin(), krag_test::ARENA_KINDS.end()));

    // Once awake a monster may lose its target again (its target's death,
    // a fight among the crowd), so each is counted when first seen with one.
    std::set<const mobj_s *> woken;
    for (int tic = 1; tic <= 35 && woken.size() < crowd.size(); tic++)
    {
        krag_test::RunPlayTic();
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            if (crowd.count(mo) && mo->target)
                woken.insert(mo);
    }
    EXPECT_EQ(woken.size(), crowd.size()) << "monsters still asleep after 35 tics";
}
