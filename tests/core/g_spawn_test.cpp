// The start lists the level loader fills, the co-op start lookup and the
// body queue's reset.
#include <gtest/gtest.h>

#include "qsl/things.h"
#include "src/e_player.h"
#include "src/g_game.h"
#include "tests/support/fatal.h"

namespace
{
// Derives y as the negative of x, so one number marks a spot in both coordinates: x 50 gives y
// -50. Only the pointer to the type is stored, so the type must outlive the list entries.
spawnpoint_t Spot(const mobjtype_c *info, float x, int tag = 0)
{
    spawnpoint_t point = {};
    point.x = x;
    point.y = -x;
    point.info = info;
    point.tag = tag;
    return point;
}
}

TEST(StartListTest, EachListKeepsItsOwnCopiesUntilCleared)
{
    mobjtype_c player1("PLAYER1"), player2("PLAYER2"), dm("DM_START");
    player1.playernum = 1;
    player2.playernum = 2;
    // Matches the -1 looked up below, so a search that strayed into the deathmatch list would find
    // this start.
    dm.playernum = -1;

    G_ClearPlayerStarts();
    spawnpoint_t point = Spot(&player1, 10);
    G_AddCoopStart(point);
    point.x = 99;  // the list holds a copy
    G_AddCoopStart(Spot(&player2, 20));
    G_AddDeathmatchStart(Spot(&dm, 30));
    G_AddHubStart(Spot(&player1, 40, 3));
    G_AddVoodooDoll(Spot(&player1, 50));

    ASSERT_EQ(coop_starts.size(), 2u);
    EXPECT_EQ(coop_starts[0].x, 10);
    ASSERT_EQ(dm_starts.size(), 1u);
    EXPECT_EQ(dm_starts[0].info, &dm);
    ASSERT_EQ(hub_starts.size(), 1u);
    EXPECT_EQ(hub_starts[0].tag, 3);
    ASSERT_EQ(voodoo_dolls.size(), 1u);
    EXPECT_EQ(voodoo_dolls[0].y, -50);

    // Comparing addresses shows that the lookup returns the list's own element, not a copy.
    EXPECT_EQ(G_FindCoopPlayer(2), &coop_starts[1]);
    EXPECT_EQ(G_FindCoopPlayer(1), &coop_starts[0]);
    EXPECT_EQ(G_FindCoopPlayer(3), nullptr);
    // Deathmatch starts are not co-op starts, whatever their number.
    EXPECT_EQ(G_FindCoopPlayer(-1), nullptr);

    G_ClearPlayerStarts();
    EXPECT_TRUE(coop_starts.empty());
    EXPECT_TRUE(dm_starts.empty());
    EXPECT_TRUE(hub_starts.empty());
    EXPECT_TRUE(voodoo_dolls.empty());
    EXPECT_EQ(G_FindCoopPlayer(1), nullptr);
}

TEST(StartListTest, ACoopStartWithoutAThingTypeIsAnInternalError)
{
    G_ClearPlayerStarts();
    G_AddCoopStart(Spot(nullptr, 0));
    // A null type ends in the fatal assertion instead of being skipped as a non-match.
    KRAG_EXPECT_FATAL(G_FindCoopPlayer(1), "Assertion 'point.info' failed");
    // The lists are global, so the entry without a type must not stay for later lookups.
    G_ClearPlayerStarts();
}

TEST(BodyQueueTest, ClearingEmptiesEverySlot)
{
    // Serves only as a non-null marker: no mobj_s lives at this address, so the reset must not
    // follow it.
    bodyqueue[7] = reinterpret_cast<mobj_s *>(&bodyqueue_size);
    bodyqueue_size = 58;
    G_ClearBodyQueue();
    EXPECT_EQ(bodyqueue_size, 0);
    for (mobj_s *body : bodyqueue)
        EXPECT_EQ(body, nullptr);
}
