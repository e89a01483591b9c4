// New games on Freedoom's own levels: players at distinct starts with the
// fallbacks when there are more players than starts, deathmatch with every
// key, a level without deathmatch starts, and the voodoo doll of MAP20.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "src/engine/e_loop.h"
#include "tests/engine/g_harness.h"
#include "tests/support/log_capture.h"
#include "tests/support/play_world.h"

namespace
{
class FreedoomPlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveFile(krag_test::FREEDOOM2))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        krag_test::MountWithContent(krag_test::FREEDOOM2, "", cache.Path());
        krag_test::ResetGame();
    }

    void TearDown() override
    {
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
    }

    // What starting the game printed.
    static std::string Play(const char *map, int bots, int mode)
    {
        krag_test::log_capture_c log;
        EXPECT_NE(G_LookupMap(map), nullptr) << map;
        krag_test::StartGame(G_LookupMap(map), bots, mode);
        // A level with a pre-level finale (MAP12) loads when it ends.
        krag_test::LeaveFinale();
        EXPECT_EQ(gamestate, GS_PLAYING);
        return log.Text();
    }

    static std::set<std::pair<float, float>> Spots()
    {
        std::set<std::pair<float, float>> spots;
        for (player_s *p : players)
            if (p)
            {
                EXPECT_NE(p->mo, nullptr) << p->pnum;
                if (p->mo)
                {
                    spots.insert({p->mo->x, p->mo->y});
                }
            }
        return spots;
    }

    static int Dolls()
    {
        int dolls = 0;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            dolls += mo->player && mo->player->mo != mo;
        return dolls;
    }

    krag_test::temp_dir_c cache;
};
}

TEST_F(FreedoomPlayTest, CoopPlayersOnMap01)
{
    struct case_s
    {
        int bots;
        int missing;  // players without a start of their own
    };
    for (case_s c : {case_s{0, 0}, case_s{3, 0}, case_s{7, 4}})
    {
        std::string log = Play("MAP01", c.bots, 0);
        EXPECT_EQ(Spots().size(), static_cast<size_t>(c.bots + 1)) << c.bots;
        for (int n = 1; n <= c.bots + 1; n++)
        {
            std::string warning = "Missing player " + std::to_string(n) + " start !";
            EXPECT_EQ(log.find(warning) != std::string::npos, n > 4) << warning;
            // The first four are on their own starts.
            if (n <= 4)
            {
                EXPECT_EQ(players[n - 1]->mo->info->playernum, n);
            }
        }
        EXPECT_EQ(displayplayer, 0);
    }
}

TEST_F(FreedoomPlayTest, DeathmatchGivesEveryKeyAtDistinctSpots)
{
    for (int bots : {3, 8})
    {
        std::string log = Play("MAP01", bots, 1);
        EXPECT_EQ(Spots().size(), static_cast<size_t>(bots + 1)) << bots;
        for (player_s *p : players)
            if (p)
            {
                EXPECT_EQ(p->cards, 0xFFFF);
                // A deathmatch start brings the player's own thing.
                if (p->mo->info->playernum != p->pnum + 1)
                {
                    EXPECT_LE(p->mo->info->playernum, 4);
                }
            }
        EXPECT_EQ(Dolls(), 0);
    }
}

TEST_F(FreedoomPlayTest, Map12HasNoDeathmatchStarts)
{
    std::string log = Play("MAP12", 3, 1);
    EXPECT_EQ(Spots().size(), 4u);
    for (int n = 1; n <= 4; n++)
        EXPECT_NE(log.find("Few deathmatch spots, " + std::to_string(n) + " recommended."),
                  std::string::npos)
            << n;
}

TEST_F(FreedoomPlayTest, Map20HasOneVoodooDoll)
{
    Play("MAP20", 0, 0);
    EXPECT_EQ(Dolls(), 1);
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        if (mo->player && mo->player->mo != mo)
        {
            EXPECT_EQ(mo->player, players[0]);
        }

    // The display passes from player to player and back.
    Play("MAP20", 2, 0);
    G_ToggleDisplayPlayer();
    EXPECT_EQ(displayplayer, 1);
    EXPECT_TRUE(players[1]->playerflags & PFLAG_DISPLAY);
    EXPECT_FALSE(players[0]->playerflags & PFLAG_DISPLAY);
    G_ToggleDisplayPlayer();
    G_ToggleDisplayPlayer();
    EXPECT_EQ(displayplayer, 0);
}
