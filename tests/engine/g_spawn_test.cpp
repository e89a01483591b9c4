// The start lists the level loader fills, the co-op start lookup, the body
// queue's reset, and putting players into a level from hand-made lists:
// spot test, fallbacks, deathmatch, hubs, voodoo dolls, console and display
// players, new lives, the end of a level and old avatars.
#include <gtest/gtest.h>

#include <set>

#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"
#include "tests/engine/g_harness.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

namespace
{
// The y is the negated x, so one number marks a spot in both coordinates: x 50 gives y -50, which
// the voodoo doll check below reads. Fields not set here are zero from the empty initialiser.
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
    dm.playernum = -1;

    // The lists are globals that outlive a test, so they are emptied first and nothing left by an
    // earlier test can change the sizes checked below.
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

    // The lookup goes by the playernum of a start's type. Comparing addresses shows that it
    // returns the list's own element and not a copy.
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
    // Adding a start with a null type is accepted; the assertion comes only in the lookup, which
    // needs the type to read its player number.
    G_AddCoopStart(Spot(nullptr, 0));
    KRAG_EXPECT_FATAL(G_FindCoopPlayer(1), "Assertion 'point.info' failed");
    // The typeless start would trip any later co-op lookup, so it must not stay in the global
    // list.
    G_ClearPlayerStarts();
}

TEST(BodyQueueTest, ClearingEmptiesEverySlot)
{
    // The slot only has to be non-null. This address is no real body, so the test relies on
    // clearing the slots without following them.
    bodyqueue[7] = reinterpret_cast<mobj_s *>(&bodyqueue_size);
    // The count does not match the single slot filled here, so the checks below show that the
    // count and the slots are both reset.
    bodyqueue_size = 58;
    G_ClearBodyQueue();
    EXPECT_EQ(bodyqueue_size, 0);
    for (mobj_s *body : bodyqueue)
        EXPECT_EQ(body, nullptr);
}

//
// Putting players into a level, on hand-made start lists
//

using krag_test::bare_world_c;

namespace
{
// Each test calls NewGame first and then fills the start lists by hand. The first argument of
// NewGame is the number of bots, so NewGame(5) gives six players in slots 0 to 5; the second,
// where given, is the deathmatch mode.
class SpawnTest : public bare_world_c
{
protected:
    // Every player put in through the game mode's own spawn.
    static void SpawnAll()
    {
        // Unused slots are null and have to be skipped. Players go in by slot order, so a lower
        // slot gets the first pick of a contested start.
        for (player_s *p : players)
            if (p)
            {
                if (deathmatch > 0)
                    G_DeathMatchSpawnPlayer(p);
                else
                    G_CoopSpawnPlayer(p);
            }
    }
};
}

TEST_F(SpawnTest, CoopPlayersTakeTheirOwnStartsThenFreeOnes)
{
    NewGame(5);
    // Start takes a player number, x, y and, for hubs, a tag; number 0 is used for deathmatch
    // starts.
    for (int n = 1; n <= 4; n++)
        G_AddCoopStart(Start(n, 100.0f * n, 0));
    G_AddDeathmatchStart(Start(0, 0, 500));
    G_AddDeathmatchStart(Start(0, 0, 600));

    krag_test::log_capture_c log;
    SpawnAll();
    for (int n = 0; n < 4; n++)
    {
        ASSERT_NE(players[n]->mo, nullptr);
        EXPECT_EQ(players[n]->mo->x, 100.0f * (n + 1));
        EXPECT_EQ(players[n]->mo->info, player_types[n]);
    }
    // Players 5 and 6 have no start of their own: the co-op starts are all
    // taken, so they go to the deathmatch starts counting from their number.
    EXPECT_EQ(players[4]->mo->y, 500);
    // Counting slots 4 and 5 round a list of two starts lands on 4 % 2 = 0 and 5 % 2 = 1, hence y
    // 500 and y 600.
    EXPECT_EQ(players[5]->mo->y, 600);
    EXPECT_NE(log.Text().find("Missing player 5 start !"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Missing player 6 start !"), std::string::npos);

    // Co-op players are on every side and immune to each other.
    EXPECT_EQ(players[0]->mo->side, ~0);
    EXPECT_TRUE(players[0]->mo->hyperflags & HF_SIDEIMMUNE);
    EXPECT_EQ(players[0]->playerstate, PS_ALIVE);
    EXPECT_EQ(players[0]->health, 100);
    EXPECT_FLOAT_EQ(players[0]->viewheight, 42);
    EXPECT_EQ(players[0]->cards, 0);
}

TEST_F(SpawnTest, AnOccupiedOwnStartWarnsAndTakesTheNextFreeOne)
{
    NewGame(2);
    // With friendly fire on, a co-op player must not get HF_SIDEIMMUNE, in contrast to the test
    // above.
    level_flags.friendly_fire = true;
    G_AddCoopStart(Start(1, 0, 0));
    G_AddCoopStart(Start(2, 4, 4));  // within 8 units of player 1's start
    G_AddCoopStart(Start(3, 200, 0));

    krag_test::log_capture_c log;
    // The order matters: player 1 has to stand at (0, 0) before player 2 tries (4, 4), or that
    // start would not be refused.
    G_CoopSpawnPlayer(players[0]);
    G_CoopSpawnPlayer(players[1]);
    EXPECT_NE(log.Text().find("Player 2 start is invalid."), std::string::npos);
    // From its own number on: index 1 (its own, refused), then index 2.
    EXPECT_EQ(players[1]->mo->x, 200);
    EXPECT_FALSE(players[1]->mo->hyperflags & HF_SIDEIMMUNE);

    // Player 3's own start is now taken and nothing else is free.
    KRAG_EXPECT_FATAL(G_CoopSpawnPlayer(players[2]), "No usable player start found!");
}

TEST_F(SpawnTest, ALevelWithoutStartsIsFatal)
{
    NewGame(0);
    KRAG_EXPECT_FATAL(G_CoopSpawnPlayer(players[0]), "No usable player start found!");
    KRAG_EXPECT_FATAL(G_DeathMatchSpawnPlayer(players[0]), "No usable DM start found!");
    // The mode is still co-op here, so placing all players at once ends in the co-op message.
    KRAG_EXPECT_FATAL(SpawnInitialPlayers(true), "No usable player start found!");

    spawnpoint_t typeless = Start(1, 0, 0);
    G_AddCoopStart(Start(1, 0, 0));
    G_AddDeathmatchStart(typeless);
    // The start was added with a type, and the list's copy loses it here. A usable co-op start
    // exists too, but the free deathmatch start is chosen first, and its null type is fatal
    // instead of being passed over.
    dm_starts[0].info = nullptr;
    deathmatch = 1;
    KRAG_EXPECT_FATAL(G_DeathMatchSpawnPlayer(players[0]), "P_SpawnPlayer: No such item type!");
}

TEST_F(SpawnTest, DeathmatchUsesOwnThingsGivesEveryKeyAndWarnsOfFewSpots)
{
    // Four players meet two deathmatch starts and two co-op starts, so two of them must fall back
    // on co-op starts. The x tells the kinds apart: below 200 is deathmatch, 300 and 400 are
    // co-op.
    NewGame(3, 1);
    G_AddDeathmatchStart(Start(0, 0, 0));
    G_AddDeathmatchStart(Start(0, 100, 0));
    G_AddCoopStart(Start(1, 300, 0));
    G_AddCoopStart(Start(2, 400, 0));

    krag_test::log_capture_c log;
    SpawnAll();
    std::set<float> spots;
    for (int n = 0; n < 4; n++)
    {
        ASSERT_NE(players[n]->mo, nullptr);
        // At a deathmatch start a player brings its own thing; a co-op
        // start gives the thing of its own player number.
        if (players[n]->mo->x < 200)
            EXPECT_EQ(players[n]->mo->info, player_types[n]);
        else
            EXPECT_EQ(players[n]->mo->info, players[n]->mo->x == 300 ? player_types[0] : player_types[1]);
        // All sixteen bits are set, where a co-op player begins with 0. The side is the reverse:
        // no bits here, all of them in co-op.
        EXPECT_EQ(players[n]->cards, 0xFFFF);
        EXPECT_EQ(players[n]->mo->side, 0);
        spots.insert(players[n]->mo->x);
    }
    // Four different x values prove that no two players share a spot, without fixing who stands
    // where.
    EXPECT_EQ(spots.size(), 4u);
    // Players 3 and 4 have no deathmatch spot of their own number.
    EXPECT_EQ(log.Text().find("Few deathmatch spots, 2 recommended."), std::string::npos);
    EXPECT_NE(log.Text().find("Few deathmatch spots, 3 recommended."), std::string::npos);
    EXPECT_NE(log.Text().find("Few deathmatch spots, 4 recommended."), std::string::npos);
}

TEST_F(SpawnTest, DeathmatchWithoutDeathmatchStartsUsesCoopStarts)
{
    // Any positive mode sends SpawnAll down the deathmatch path, so mode 2 also shows the fallback
    // to co-op starts working with an empty deathmatch list.
    NewGame(1, 2);
    G_AddCoopStart(Start(1, 10, 0));
    G_AddCoopStart(Start(2, 50, 0));
    SpawnAll();
    EXPECT_NE(players[0]->mo->x, players[1]->mo->x);
}

TEST_F(SpawnTest, HubStartsByTag)
{
    NewGame(1);
    // A hub start must match both this tag and the player number. Player 1's start at x 10 has tag
    // 1 and is passed over for the one at x 30; player 2 gets x 20. No co-op starts exist, so
    // taking the co-op path would be fatal.
    curr_hub_tag = 2;
    G_AddHubStart(Start(1, 10, 0, 1));
    G_AddHubStart(Start(2, 20, 0, 2));
    G_AddHubStart(Start(1, 30, 0, 2));

    SpawnInitialPlayers(true);
    EXPECT_EQ(players[0]->mo->x, 30);
    EXPECT_EQ(players[1]->mo->x, 20);

    player_s *p = players[0];
    // A hub spawn insists on a player without a body, so the link is dropped to get as far as the
    // errors about the starts.
    p->mo = nullptr;
    KRAG_EXPECT_FATAL(G_HubSpawnPlayer(p, 3), "Missing hub starts with tag 3");
    // Tag 3 now exists, but only for player 2, so the error changes from a missing tag to a
    // missing start for this player.
    G_AddHubStart(Start(2, 40, 0, 3));
    KRAG_EXPECT_FATAL(G_HubSpawnPlayer(p, 3), "No usable hub start for player 1 (tag 3)");
    // Tag 2 has a start for player 1, so the linked body is the only thing left to stop the spawn.
    // Player 2's body serves, since the assertion only asks for a null link.
    p->mo = players[1]->mo;
    KRAG_EXPECT_FATAL(G_HubSpawnPlayer(p, 2), "Assertion '!p->mo' failed");
}

TEST_F(SpawnTest, VoodooDollsFollowTheirPlayerOutsideDeathmatch)
{
    NewGame(1);
    G_AddCoopStart(Start(1, 0, 0));
    G_AddCoopStart(Start(2, 100, 0));
    G_AddVoodooDoll(Start(1, 500, 0));
    G_AddVoodooDoll(Start(1, 600, 0));

    // Passing true asks for the dolls to be placed; the later call with false, on the same lists,
    // must leave them out.
    SpawnInitialPlayers(true);
    // A doll has a player pointer, but that player's mo is a different body. For the real avatar,
    // mo->player->mo is mo itself.
    int dolls = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        if (mo->player && mo->player->mo != mo)
        {
            dolls++;
            EXPECT_EQ(mo->player, players[0]);
            EXPECT_EQ(mo->side, ~0);
        }
    EXPECT_EQ(dolls, 2);

    // A level restored from its hub save holds its dolls already.
    P_RemoveAllMobjs();
    // Removing the bodies leaves the players pointing at them, so the links are cleared before the
    // players are put in again.
    for (player_s *p : players)
        if (p)
            p->mo = nullptr;
    SpawnInitialPlayers(false);
    dolls = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        dolls += mo->player && mo->player->mo != mo;
    EXPECT_EQ(dolls, 0);

    P_RemoveAllMobjs();
    for (player_s *p : players)
        if (p)
            p->mo = nullptr;
    // Both dolls are still listed and true is passed again, so it is the deathmatch mode alone
    // that keeps the count at 0. The single deathmatch start serves one player, and the other
    // falls back on a co-op start.
    deathmatch = 1;
    G_AddDeathmatchStart(Start(0, 900, 0));
    SpawnInitialPlayers(true);
    dolls = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        dolls += mo->player && mo->player->mo != mo;
    EXPECT_EQ(dolls, 0);
}

TEST_F(SpawnTest, ConsoleAndDisplayPlayers)
{
    NewGame(2);
    EXPECT_EQ(consoleplayer1, 0);
    EXPECT_EQ(players[0]->playerflags & (PFLAG_CONSOLE | PFLAG_DISPLAY), PFLAG_CONSOLE | PFLAG_DISPLAY);
    EXPECT_EQ(players[0]->builder, P_ConsolePlayerBuilder);
    EXPECT_EQ(players[1]->playerflags & PFLAG_CONSOLE, 0);
    EXPECT_EQ(players[1]->playerflags & PFLAG_BOT, PFLAG_BOT);

    // Three players fill slots 0 to 2, so the toggle from 2 comes round to 0 and the next one
    // moves on to 1.
    G_SetDisplayPlayer(2);
    EXPECT_EQ(players[0]->playerflags & PFLAG_DISPLAY, 0);
    G_ToggleDisplayPlayer();  // wraps after the last slot in use
    EXPECT_EQ(displayplayer, 0);
    G_ToggleDisplayPlayer();
    EXPECT_EQ(displayplayer, 1);

    // Slots 7 and 9 are empty in a game of three, and both setters insist on an occupied slot.
    KRAG_EXPECT_FATAL(G_SetDisplayPlayer(7), "Assertion 'players[displayplayer]' failed");
    KRAG_EXPECT_FATAL(G_SetConsolePlayer(9), "Assertion 'players[pnum]' failed");

    NewGame(0);
    // With a single player, the search for the next one has to end at the slot it began from.
    G_ToggleDisplayPlayer();
    EXPECT_EQ(displayplayer, 0);
}

TEST_F(SpawnTest, ARebornPlayerStartsAFreshLife)
{
    NewGame(0);
    player_s *p = players[0];
    // The values differ from those of a new life, so a field that was reset can be told from one
    // that was kept.
    p->cards = 5;
    p->powers[3] = 100;
    p->ready_wp = 4;
    p->ammo[2].num = 30;
    p->weapons[7].owned = true;
    p->frags = 4;
    p->totalfrags = 9;
    p->killcount = 2;
    p->std_viewheight = 41;
    // From this state the spawn gives the player a full reset and leaves it PS_ALIVE.
    p->playerstate = PS_REBORN;
    G_AddCoopStart(Start(1, 0, 0));

    G_CoopSpawnPlayer(p);
    EXPECT_EQ(p->playerstate, PS_ALIVE);
    EXPECT_EQ(p->cards, 0);
    EXPECT_EQ(p->powers[3], 0);
    // The reset values here are negative and differ, so zeroing the fields would not be enough;
    // key_choices and remember_atk below need -1 as well.
    EXPECT_EQ(p->ready_wp, -1);
    EXPECT_EQ(p->pending_wp, -2);
    EXPECT_EQ(p->ammo[2].num, 0);
    EXPECT_FALSE(p->weapons[7].owned);
    EXPECT_EQ(p->key_choices[0], -1);
    EXPECT_EQ(p->remember_atk[1], -1);
    EXPECT_EQ(p->health, 100);  // the starting inventory's health
    EXPECT_EQ(p->mo->health, 100);
    // Scores, name and builder stay.
    EXPECT_EQ(p->frags, 4);
    EXPECT_EQ(p->totalfrags, 9);
    EXPECT_EQ(p->killcount, 2);
    EXPECT_STREQ(p->playername, "Player1");
    EXPECT_EQ(p->builder, P_ConsolePlayerBuilder);
}

TEST_F(SpawnTest, FinishingALevelKeepsPowersAndKeysOnlyIntoAHub)
{
    NewGame(0);
    G_AddCoopStart(Start(1, 0, 0));
    // The end of a level changes the body as well as the player, clearing MF_FUZZY on p->mo, so
    // the player needs a body first.
    G_CoopSpawnPlayer(players[0]);
    player_s *p = players[0];
    // Both rounds use the same player, so the values are set anew in each.
    for (bool into_hub : {true, false})
    {
        p->powers[2] = 50;
        p->keep_powers = 4;
        p->cards = 3;
        p->mo->flags |= MF_FUZZY;
        // These four are dropped whether or not a hub follows. They add up to 8 before the call
        // and must add up to 0 after it.
        p->damagecount = p->bonuscount = p->grin_count = p->extralight = 2;
        G_PlayerFinishLevel(p, into_hub);
        EXPECT_EQ(p->powers[2], into_hub ? 50 : 0);
        EXPECT_EQ(p->keep_powers, into_hub ? 4 : 0);
        EXPECT_EQ(p->cards, into_hub ? 3 : 0);
        EXPECT_EQ((p->mo->flags & MF_FUZZY) != 0, into_hub);
        EXPECT_EQ(p->damagecount + p->bonuscount + p->grin_count + p->extralight, 0);
    }
}

TEST_F(SpawnTest, OldAvatarsHandTheirReferencesToTheNewBodies)
{
    NewGame(1);
    G_AddCoopStart(Start(1, 0, 0));
    G_AddCoopStart(Start(2, 100, 0));
    SpawnInitialPlayers(false);

    // It is static because bodies that point to it are still in the list when the test returns.
    static state_s standing = {};
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        mo->state = &standing;
    mobj_s *old1 = players[0]->mo;
    mobj_s *old2 = players[1]->mo;
    mobj_s *monster = P_MobjCreateObject(50, 50, 0, dm_type);
    monster->state = &standing;
    // The setters also keep the refcount of the body pointed at: player 1's body gains two
    // references here, player 2's gains one.
    monster->SetTarget(old1);
    monster->SetSource(old2);
    monster->SetSupportObj(old1);

    // What a hub save and its reload do to the players' bodies: the level
    // set-up drops the players' links, the restored bodies keep theirs.
    G_MarkPlayerAvatars();
    // The mark tells the old bodies from the new ones later, so it has to be set while the players
    // still link to them.
    EXPECT_TRUE(old1->hyperflags & HF_OLD_AVATAR);
    for (player_s *p : players)
        if (p)
            p->mo = nullptr;
    // The old bodies stand on the only two starts, yet the players must get in without an error:
    // old avatars do not block a start.
    SpawnInitialPlayers(false);
    for (player_s *p : players)
        if (p)
            p->mo->state = &standing;
    ASSERT_NE(players[0]->mo, old1);

    // References to an old body move to the body its player has now, and only then can the old one
    // go without leaving the monster a dangling pointer.
    G_RemoveOldAvatars();
    EXPECT_EQ(monster->target, players[0]->mo);
    EXPECT_EQ(monster->source, players[1]->mo);
    EXPECT_EQ(monster->supportobj, players[0]->mo);
    EXPECT_EQ(old1->refcount, 0);
    EXPECT_EQ(old2->refcount, 0);
    // The target and the support object make two; the source went to player 2's new body.
    EXPECT_EQ(players[0]->mo->refcount, 2);
    // Removal does not free the memory at once, so the old pointers can still be read here.
    EXPECT_TRUE(old1->isRemoved());
    EXPECT_TRUE(old2->isRemoved());
    EXPECT_FALSE(monster->isRemoved());
}
