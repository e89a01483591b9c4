// Player records: creation with names and consistency values, bots, the
// console builder, and freeing every record.
#include <gtest/gtest.h>

#include <string>

#include "qsl/language.h"
#include "src/engine/e_player.h"
#include "src/play/p_player.h"
#include "tests/support/fatal.h"

// Slots need not be filled in order: with only 0 and 5 taken, the count is 2. Default names number
// from one, so slot 0 is "Player1" and the bot in slot 5 is "Bot6".
TEST(PlayerRecordTest, CreatedDeadWithNameAndUnsetConsistency)
{
    P_CreatePlayer(0, false);
    P_CreatePlayer(5, true);
    EXPECT_EQ(numplayers, 2);
    EXPECT_EQ(numbots, 1);

    player_s *p = players[0];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pnum, 0);
    EXPECT_EQ(p->playerstate, PS_DEAD);
    EXPECT_EQ(p->mo, nullptr);
    EXPECT_STREQ(p->playername, "Player1");
    for (int16_t c : p->consistency)
        EXPECT_EQ(c, -1);

    EXPECT_TRUE(players[5]->playerflags & PFLAG_BOT);
    EXPECT_STREQ(players[5]->playername, "Bot6");

    KRAG_EXPECT_FATAL(P_CreatePlayer(5, false), "P_CreatePlayer: 5 already there");
    KRAG_EXPECT_FATAL(P_CreatePlayer(16, false), "Assertion '0 <= pnum && pnum < MAXPLAYERS' failed");

    // Point these at real slots first, so that the -1 checks below show a reset and not a value
    // left from the start.
    consoleplayer1 = 0;
    displayplayer = 5;
    P_DestroyAllPlayers();
    for (player_s *slot : players)
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(numplayers, 0);
    EXPECT_EQ(numbots, 0);
    EXPECT_EQ(consoleplayer1, -1);
    EXPECT_EQ(consoleplayer2, -1);
    EXPECT_EQ(displayplayer, -1);
}

TEST(PlayerRecordTest, NamesComeFromTheLanguageWhenItHasThem)
{
    QSL_LanguageInit();
    // Only slot 1's name is defined here, so slot 2 falls back to its numbered default.
    std::string text = "<LANGUAGES>\n[ENGLISH] Player2Name = \"A name longer than thirty-one characters\";\n";
    ASSERT_TRUE(QSL_ReadLangs(text.data(), static_cast<int>(text.size())));
    QSL_LanguageCleanUp();
    language.Select(0);
    P_CreatePlayer(1, false);
    P_CreatePlayer(2, false);
    // The name is cut to its first 31 characters.
    EXPECT_STREQ(players[1]->playername, "A name longer than thirty-one c");
    EXPECT_STREQ(players[2]->playername, "Player3");
    // The player table is global and filling a taken slot is fatal, so each test empties it before
    // the next.
    P_DestroyAllPlayers();
}

TEST(PlayerRecordTest, TheConsoleBuilderStampsThePlayerNumber)
{
    P_CreatePlayer(3, false);
    ticcmd_t cmd = {};
    // Start from a number no slot has, so the 3 must come from the builder.
    cmd.player_num = -1;
    P_ConsolePlayerBuilder(players[3], nullptr, &cmd);
    EXPECT_EQ(cmd.player_num, 3);
    P_DestroyAllPlayers();
}
