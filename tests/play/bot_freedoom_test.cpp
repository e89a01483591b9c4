// Bots playing Freedoom's MAP01 through the game flow: in co-op they pick
// things up and kill monsters, a dead bot is reborn by its own use press,
// and more than four players all find starts of their own.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_bot.h"
#include "src/play/p_inter.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "tests/support/play_check.h"
#include "tests/support/play_input.h"
#include "tests/support/play_soak.h"
#include "tests/support/play_world.h"

namespace
{

class BotFreedoomTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
        saved_skill = bot_skill;
    }

    void TearDown() override
    {
        bot_skill = saved_skill;
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
    }

    // A co-op game of MAP01 with the bots; the console player stands still.
    void Start(int bots)
    {
        krag_test::AlignMiscellaneousRandom();
        krag_test::new_game_s game;
        game.bots = bots;
        ASSERT_TRUE(krag_test::StartNewGame("MAP01", game));
        idle.Attach(players[consoleplayer1]);
    }

    krag_test::tic_script_c idle{{}};
    int saved_skill = 1;
};

TEST_F(BotFreedoomTest, InCoopTwoBotsPickThingsUpAndKillMonsters)
{
    bot_skill = 1;
    Start(2);
    int items = 0, kills = 0;
    for (int tic = 0; tic < 5000 && (items == 0 || kills == 0); tic++)
    {
        krag_test::RunGameTic();
        ASSERT_EQ(gamestate, GS_PLAYING);
        items = kills = 0;
        for (const player_s *p : players)
            if (p && (p->playerflags & PFLAG_BOT))
            {
                items += p->itemcount;
                kills += p->killcount;
            }
    }
    EXPECT_GT(items, 0);
    EXPECT_GT(kills, 0);
    EXPECT_EQ(krag_test::CheckWorld(), "");
}

TEST_F(BotFreedoomTest, ADeadBotIsRebornByItsOwnUsePress)
{
    Start(1);
    player_s *bot = players[1];
    ASSERT_NE(bot, nullptr);
    ASSERT_TRUE(bot->playerflags & PFLAG_BOT);
    krag_test::RunGameTic();
    mobj_s *old_body = bot->mo;
    P_DamageMobj(old_body, nullptr, nullptr, 10000, nullptr, false);
    ASSERT_EQ(bot->playerstate, PS_DEAD);

    // The bot presses use every 30 to 157 tics; the death think turns that
    // into a rebirth and the game gives it a new body.
    int tics = 0;
    while (bot->playerstate != PS_ALIVE && tics < 200)
    {
        krag_test::RunGameTic();
        tics++;
    }
    EXPECT_EQ(bot->playerstate, PS_ALIVE) << "after " << tics << " tics";
    EXPECT_NE(bot->mo, old_body);
    EXPECT_GT(bot->mo->health, 0);
    EXPECT_EQ(krag_test::CheckWorld(), "");
}

TEST_F(BotFreedoomTest, MoreThanFourPlayersInCoopTakeFreeStarts)
{
    Start(6);
    std::set<std::pair<float, float>> spots;
    for (const player_s *p : players)
        if (p)
        {
            ASSERT_NE(p->mo, nullptr) << p->pnum;
            spots.insert({p->mo->x, p->mo->y});
        }
    EXPECT_EQ(numplayers, 7);
    EXPECT_EQ(spots.size(), 7u);
    // And they play: the bots move off their starts.
    for (int tic = 0; tic < 100; tic++)
        krag_test::RunGameTic();
    int moved = 0;
    for (const player_s *p : players)
        if (p && (p->playerflags & PFLAG_BOT))
            moved += !spots.count({p->mo->x, p->mo->y});
    EXPECT_GE(moved, 5);
    EXPECT_EQ(krag_test::CheckWorld(), "");
}

}  // namespace
