// New games: the parameter records and what InitNew makes of them
// (players, console and display players, skill, mode and flags).
#include <gtest/gtest.h>

#include "qsl/fields.h"
#include "src/engine/e_main.h"
#include "src/engine/g_game.h"
#include "src/play/p_bot.h"
#include "src/play/p_player.h"
#include "tests/engine/g_harness.h"
#include "tests/support/args.h"
#include "tests/support/fatal.h"

using krag_test::bare_world_c;

namespace
{
// The bare world has player types and a box level but no archives. That is enough for InitNew,
// which accepts a record without a map.
class NewGameTest : public bare_world_c
{
};

// Counts the words that equal the given one exactly; a word with further bits set does not count.
int Count(const newgame_params_c &params, int word)
{
    int n = 0;
    for (int w : params.player_words)
        n += w == word;
    return n;
}
}

TEST_F(NewGameTest, PlayerRecordsOfTheThreeKinds)
{
    struct case_s
    {
        int bots;
        int count;
    };
    // More bots than slots after the player's are not made.
    for (case_s c : {case_s{0, 1}, case_s{3, 4}, case_s{15, 16}, case_s{20, 16}, case_s{-2, 1}})
    {
        newgame_params_c params;
        params.SinglePlayer(c.bots);
        // The count is the bots plus the local player, held between 1 and 16: 20 bots give 16
        // players and -2 bots give 1.
        EXPECT_EQ(params.player_count, c.count) << c.bots;
        EXPECT_EQ(params.player_words[0], 0);
        EXPECT_EQ(Count(params, PFLAG_BOT), c.count - 1) << c.bots;
        EXPECT_EQ(Count(params, PFLAG_EMPTY_SLOT), MAXPLAYERS - c.count) << c.bots;
    }

    newgame_params_c split;
    split.Splitscreen();
    EXPECT_EQ(split.player_count, 2);
    EXPECT_EQ(split.player_words[0], 1);
    EXPECT_EQ(split.player_words[1], 1);
    EXPECT_EQ(Count(split, PFLAG_EMPTY_SLOT), MAXPLAYERS - 2);
}

TEST_F(NewGameTest, CopiesOwnTheirFlagSet)
{
    newgame_params_c params;
    gameflags_s flags = default_gameflags;
    flags.grav = 3;
    params.CopyFlags(&flags);
    // The change comes after the copy, so a record that kept only the pointer would show 5 here.
    flags.grav = 5;
    EXPECT_EQ(params.game_flags->grav, 3);

    newgame_params_c copy(params);
    ASSERT_NE(copy.game_flags, nullptr);
    // The copied record must have a flag set at another address; sharing one would let a change or
    // release in one record reach the other.
    EXPECT_NE(copy.game_flags, params.game_flags);
    EXPECT_EQ(copy.game_flags->grav, 3);
    // A null argument drops the set, and the record then carries no flags of its own.
    copy.CopyFlags(nullptr);
    EXPECT_EQ(copy.game_flags, nullptr);
}

TEST_F(NewGameTest, SinglePlayerWithBots)
{
    for (int bots : {0, 3, 20})
    {
        newgame_params_c params;
        params.SinglePlayer(bots);
        InitNew(params);
        int expected = bots > 15 ? 16 : bots + 1;
        EXPECT_EQ(numplayers, expected);
        EXPECT_EQ(numbots, expected - 1);
        EXPECT_EQ(consoleplayer1, 0);
        EXPECT_EQ(consoleplayer2, -1);
        EXPECT_EQ(displayplayer, 0);
        // Without bots there is no second player to look at.
        if (bots)
        {
            EXPECT_TRUE(players[1]->playerflags & PFLAG_BOT);
            EXPECT_EQ(players[1]->builder, P_BotPlayerBuilder);
            // Names count from one, so the player at index 1 is Bot2.
            EXPECT_STREQ(players[1]->playername, "Bot2");
        }
    }
}

TEST_F(NewGameTest, SplitScreenComesFromTheRecord)
{
    newgame_params_c split;
    split.Splitscreen();
    InitNew(split);
    EXPECT_EQ(consoleplayer1, 0);
    EXPECT_EQ(consoleplayer2, 1);
    EXPECT_TRUE(players[1]->playerflags & PFLAG_CONSOLE);
    EXPECT_EQ(players[1]->builder, P_ConsolePlayerBuilder);

    // A one-player record (a loaded save) under a split-screen start-up.
    splitscreen_mode = true;
    newgame_params_c one;
    one.SinglePlayer(0);
    InitNew(one);
    // ResetGame does not touch this global, so it is put back here, before the checks.
    splitscreen_mode = false;
    EXPECT_EQ(numplayers, 1);
    EXPECT_EQ(consoleplayer1, 0);
    // The record decides and not the start-up mode: one player word gives one console player.
    EXPECT_EQ(consoleplayer2, -1);
}

TEST_F(NewGameTest, RecordsThatCannotBePlayed)
{
    // Both words are bots, so there is nobody to become the console player.
    newgame_params_c bots;
    bots.player_count = 2;
    bots.player_words[0] = PFLAG_BOT;
    bots.player_words[1] = PFLAG_BOT;
    KRAG_EXPECT_FATAL(InitNew(bots), "Internal Error: InitNew: no local players!");

    newgame_params_c miscount;
    miscount.SinglePlayer(2);
    // The words describe one player and two bots, which makes 3, while the count now claims 5.
    miscount.player_count = 5;
    KRAG_EXPECT_FATAL(InitNew(miscount), "Internal Error: InitNew: player miscount (3 != 5)");

    // A record without a map passes InitNew, but a deferred new game must know which level to
    // load.
    newgame_params_c nomap;
    nomap.SinglePlayer(0);
    KRAG_EXPECT_FATAL(G_DeferredNewGame(nomap), "Assertion 'params.map' failed");
}

TEST_F(NewGameTest, SkillModeAndFlags)
{
    struct case_s
    {
        int skill;
        int played;
    };
    for (case_s c : {case_s{7, 4}, case_s{-3, 0}, case_s{4, 4}, case_s{2, 2}})
    {
        newgame_params_c params;
        params.SinglePlayer(0);
        params.skill = c.skill;
        params.game_mode = 2;
        InitNew(params);
        EXPECT_EQ(gameskill, c.played) << c.skill;
        // InitNew writes the limited skill back into the caller's record: 7 becomes 4 and -3
        // becomes 0.
        EXPECT_EQ(params.skill, c.played) << c.skill;
        EXPECT_EQ(deathmatch, 2);
        // Skill 4 plays with fast and respawning monsters whatever was chosen.
        EXPECT_EQ(level_flags.fastparm, c.played == 4) << c.skill;
        EXPECT_EQ(level_flags.respawn, c.played == 4) << c.skill;
    }

    // The record's flags win over the chosen ones.
    global_flags.grav = 2;
    newgame_params_c params;
    params.SinglePlayer(0);
    // The comma runs InitNew first and then reads the flag. The record has no flags yet, so the
    // chosen value of 2 is used.
    EXPECT_EQ((InitNew(params), level_flags.grav), 2);
    gameflags_s flags = default_gameflags;
    flags.grav = 11;
    flags.mlook = false;
    params.CopyFlags(&flags);
    InitNew(params);
    EXPECT_EQ(level_flags.grav, 11);
    EXPECT_FALSE(level_flags.mlook);
    // The chosen flags outlive the test, as ResetGame only copies the defaults into level_flags.
    global_flags = default_gameflags;
}

TEST_F(NewGameTest, ANewGameResumesAPausedOneAndTestBotsDriveThemselves)
{
    paused = true;
    newgame_params_c params;
    params.SinglePlayer(0);
    InitNew(params);
    EXPECT_FALSE(paused);
    EXPECT_EQ(players[0]->builder, P_ConsolePlayerBuilder);

    krag_test::SetArguments({"krag2", "-testbot"});
    // The same record is used again, so the bot flag comes from the argument alone. The player
    // stays the console player as well.
    InitNew(params);
    krag_test::SetArguments({"krag2"});
    EXPECT_TRUE(players[0]->playerflags & PFLAG_BOT);
    EXPECT_TRUE(players[0]->playerflags & PFLAG_CONSOLE);
}

// Things, specials and scripts appear by skill and by game mode.
TEST_F(NewGameTest, AppearanceBySkillAndMode)
{
    struct case_s
    {
        int skill, mode, bots;
        // The mask needs both the bit of the skill, 1 << skill, and the bit of the kind of game;
        // one without the other is not enough.
        int mask;
        bool appears;
    };
    // Mode 0 counts as single player without bots and as co-op with one, so the same mask changes
    // its answer when a bot joins. Modes 1 and 2 are both deathmatch.
    const case_s cases[] = {
        {2, 0, 0, (1 << 2) | WNAP_SINGLE, true},
        {2, 0, 0, (1 << 1) | WNAP_SINGLE, false},  // another skill
        {2, 0, 0, (1 << 2) | WNAP_COOP, false},
        {2, 0, 1, (1 << 2) | WNAP_COOP, true},
        {2, 0, 1, (1 << 2) | WNAP_SINGLE, false},
        {4, 1, 1, (1 << 4) | WNAP_DEATHMATCH, true},
        {4, 2, 0, (1 << 4) | WNAP_SINGLE | WNAP_COOP, false},
        {0, 0, 0, WNAP_SINGLE, false},             // no skill bit at all
        {0, 0, 0, 0xFFFF, true},
    };
    for (const case_s &c : cases)
    {
        newgame_params_c params;
        params.SinglePlayer(c.bots);
        params.skill = c.skill;
        params.game_mode = c.mode;
        InitNew(params);
        EXPECT_EQ(G_CheckWhenAppear(c.mask), c.appears)
            << c.skill << " " << c.mode << " " << c.bots << " " << std::hex << c.mask;
    }
}
