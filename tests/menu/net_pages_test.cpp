// The net-game pages on freedoom1: the host rows cycling through games,
// levels, modes, skills, bots and flags; the player list and the local game
// it starts; the join page's countdowns; a bad -connect address.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qsl/games.h"
#include "qsl/levels.h"
#include "src/engine/e_keys.h"
#include "src/system/i_system.h"
#include "src/play/p_bot.h"
#include "src/menu/wi_stuff.h"
#include "tests/menu/opt_harness.h"
#include "tests/support/args.h"
#include "tests/support/fatal.h"

using namespace opt_test;

namespace
{
// These tests drive the net-game pages through the key responder and judge them mostly by the text
// the drawer writes, read back as lines. A test goes from the main options page to the host or
// join page, sends keys with Net and then looks up a row by its keyword. netgame_menuon tells
// which page is open: 1 for host, 2 for join, 3 for the player list and 0 for none. The page state
// carries over from key to key, so many expectations depend on the steps before them.
class NetPages : public opt_world
{
protected:
    void Host()
    {
        // This gives the multiplayer row its "Host Net Game" label. GoTo finds rows by label, so
        // it has to come first.
        M_OptCheckNetgame();
        GoTo("Host Net Game");
        Opt(KEYD_ENTER);
        ASSERT_EQ(netgame_menuon, 1);
    }
    // Moves the host cursor to a row (0..9) from the top.
    void HostRow(int row)
    {
        // The selected row has a star between its label and its value, so a GAME value starting
        // with "* " means the cursor is on row 0. Going up first makes the start row irrelevant:
        // HostRow(3) from row 9 sends nine ups, then three downs. The limit of ten ends the loop
        // if the star never shows.
        for (int i = 0; i < 10 && Shown("GAME").rfind("* ", 0) != 0; i++)
            Net(KEYD_UPARROW);
        for (int i = 0; i < row; i++)
            Net(KEYD_DOWNARROW);
    }
    // The value the host page shows after a keyword.
    std::string Shown(const std::string &keyword)
    {
        // The page is drawn afresh on each call, so the result reflects every key sent so far.
        for (const std::string &line : DrawnLines(M_NetGameDrawer))
        {
            size_t at = line.find(keyword + " ");
            // The keyword must open the line or follow a leading star and space. A match further
            // along, inside another row's text, is passed over.
            if (at == 0 || (at == 2 && line[0] == '*'))
                return line.substr(at + keyword.size() + 1);
        }
        return "(not shown)";
    }
};

TEST_F(NetPages, TheGameRowCyclesPlayableEpisodesByName)
{
    Host();
    HostRow(0);
    EXPECT_EQ(Shown("GAME"), "* E1") << "the host page starts on level 1";
    EXPECT_EQ(Shown("LEVEL"), "E1M1");

    // freedoom1 has no MAP01, so the MAP game is never offered.
    const char *forward[] = { "E2", "E3", "E4", "E1", "E2" };
    for (const char *game : forward)
    {
        Net(KEYD_RIGHTARROW);
        EXPECT_EQ(Shown("GAME"), std::string("* ") + game);
    }
    // The forward steps ended on E2, so going back gives E1 first, then wraps to E4.
    const char *backward[] = { "E1", "E4", "E3" };
    for (const char *game : backward)
    {
        Net(KEYD_LEFTARROW);
        EXPECT_EQ(Shown("GAME"), std::string("* ") + game);
    }
    EXPECT_EQ(Shown("LEVEL"), "E3M1") << "a new game starts on its first level";
}

// Keeps the host-page helpers and changes only the IWAD, so the same keys run where a single game
// can be offered.
class NetPagesOneGame : public NetPages
{
protected:
    const char *Iwad() const override { return krag_test::FREEDOOM2_WAD; }
};

TEST_F(NetPagesOneGame, WithOnePlayableGameTheGameRowStays)
{
    // freedoom2 has MAP01 only among the games' first levels.
    Host();
    HostRow(0);
    EXPECT_EQ(Shown("GAME"), "* MAP");

    FILE *saved = debugfile;
    // The search for another game logs to debugfile. A temporary file takes its place while the
    // two keys are sent, so the log can be read back.
    debugfile = tmpfile();
    ASSERT_TRUE(debugfile);
    Net(KEYD_RIGHTARROW);
    Net(KEYD_LEFTARROW);
    fflush(debugfile);
    rewind(debugfile);
    std::string debug;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), debugfile))
        debug += buffer;
    fclose(debugfile);
    debugfile = saved;

    EXPECT_EQ(Shown("GAME"), "* MAP");
    EXPECT_EQ(Shown("LEVEL"), "MAP01");
    // "none" for both closest and furthest means the search found no other game in this direction,
    // which is why the row stays on MAP.
    EXPECT_NE(debug.find("DIR: 1  CURRENT: MAP   CLOSEST: none   FURTHEST: none\n"),
              std::string::npos)
        << debug;
    EXPECT_NE(debug.find("DIR: -1  CURRENT: MAP   CLOSEST: none   FURTHEST: none\n"),
              std::string::npos)
        << debug;
}

TEST_F(NetPages, TheLevelRowStaysInItsEpisode)
{
    Host();
    HostRow(1);
    Net(KEYD_LEFTARROW);
    EXPECT_EQ(Shown("LEVEL"), "* E1M9") << "backward from the first wraps to the last";
    Net(KEYD_RIGHTARROW);
    EXPECT_EQ(Shown("LEVEL"), "* E1M1");
    // Eight Enters lead from E1M1 to E1M9, and the ninth, after the loop, wraps. Enter steps this
    // row forward as Right does.
    for (int i = 2; i <= 9; i++)
        Net(KEYD_ENTER);
    EXPECT_EQ(Shown("LEVEL"), "* E1M9");
    Net(KEYD_ENTER);
    EXPECT_EQ(Shown("LEVEL"), "* E1M1");
    EXPECT_EQ(Shown("GAME"), "E1");
}

TEST_F(NetPages, NumberedRowsWrapAtTheirEnds)
{
    Host();
    struct
    {
        int row;
        const char *keyword;
        int key;
        // The cases run in order and each starts from the value the one before it left. BOTS goes
        // from 0 back to 15, forward to 0, then to 1, so moving or removing a case changes what
        // later ones must expect.
        const char *expect;
    } cases[] = {
        { 2, "MODE", KEYD_LEFTARROW, "* NEW DEATHMATCH" },
        { 2, "MODE", KEYD_RIGHTARROW, "* CO-OPERATIVE" },
        { 2, "MODE", KEYD_RIGHTARROW, "* OLD DEATHMATCH" },
        { 3, "SKILL", KEYD_RIGHTARROW, "* ULTRA-VIOLENCE" },
        { 3, "SKILL", KEYD_RIGHTARROW, "* NIGHTMARE!" },
        { 3, "SKILL", KEYD_RIGHTARROW, "* I'M TOO YOUNG TO DIE" },
        { 3, "SKILL", KEYD_LEFTARROW, "* NIGHTMARE!" },
        { 4, "BOTS", KEYD_LEFTARROW, "* 15" },
        { 4, "BOTS", KEYD_RIGHTARROW, "* 0" },
        { 4, "BOTS", KEYD_ENTER, "* 1" },
        { 6, "MONSTERS", KEYD_RIGHTARROW, "* FAST" },
        { 6, "MONSTERS", KEYD_RIGHTARROW, "* OFF" },
        { 6, "MONSTERS", KEYD_RIGHTARROW, "* ON" },
        { 6, "MONSTERS", KEYD_LEFTARROW, "* OFF" },
        { 6, "MONSTERS", KEYD_LEFTARROW, "* FAST" },
        { 7, "ITEM RESPAWN", KEYD_LEFTARROW, "* ON" },
        { 7, "ITEM RESPAWN", KEYD_RIGHTARROW, "* OFF" },
        { 8, "TEAM DAMAGE", KEYD_ENTER, "* ON" },
    };
    // Gives the ITEM RESPAWN cases a known start: the first Left must turn OFF into ON.
    global_flags.itemrespawn = false;
    for (const auto &c : cases)
    {
        HostRow(c.row);
        EXPECT_TRUE(Net(c.key));
        EXPECT_EQ(Shown(c.keyword), c.expect) << c.keyword;
    }

    // Bot skill is checked in its variable instead of the drawn text. Right from 2 wraps to 0 and
    // Left from 0 wraps back to 2.
    bot_skill = 2;
    HostRow(5);
    Net(KEYD_RIGHTARROW);
    EXPECT_EQ(bot_skill, 0);
    Net(KEYD_LEFTARROW);
    EXPECT_EQ(bot_skill, 2);

    // The cursor wraps between "Start" and the first row; other keys are
    // left alone.
    HostRow(0);
    Net(KEYD_UPARROW);
    std::vector<std::string> lines = DrawnLines(M_NetGameDrawer);
    // The missing star proves the cursor left the row, since a selected row would read "GAME *
    // E1".
    EXPECT_TRUE(Shows(lines, "GAME E1")) << Joined(lines);
    EXPECT_FALSE(Net('x'));
}

TEST_F(NetPages, StartListsTheLocalPlayerAndBeginsAGameWithBots)
{
    Host();
    HostRow(4);
    for (int i = 0; i < 3; i++)
        Net(KEYD_RIGHTARROW);
    HostRow(9);
    Net(KEYD_LEFTARROW);
    EXPECT_EQ(netgame_menuon, 1) << "Left and Right on Start do nothing";
    EXPECT_TRUE(Net(KEYD_ENTER));
    EXPECT_EQ(netgame_menuon, 3);

    std::vector<std::string> lines = DrawnLines(M_NetGameDrawer);
    EXPECT_TRUE(Shows(lines, "PLAYER LIST")) << Joined(lines);
    EXPECT_TRUE(Shows(lines, "PLAYER_2 LOCAL 3 BOTS")) << Joined(lines);
    EXPECT_TRUE(Shows(lines, "PRESS <ENTER> TO START GAME")) << Joined(lines);

    // A key other than Enter is not used by the player list and starts nothing.
    EXPECT_FALSE(Net(KEYD_SPACE));
    EXPECT_EQ(gameaction, GA_NONE);
    EXPECT_TRUE(Net(KEYD_ENTER));
    EXPECT_EQ(netgame_menuon, 0);
    // Enter only requests the game; G_BigStuff below carries the request out.
    EXPECT_EQ(gameaction, GA_NEW_GAME);

    // Headless: no frame is drawn, not even the wipe of a new game.
    nodrawers = true;
    G_BigStuff();
    EXPECT_EQ(gamestate, GS_PLAYING);
    // One local player and the three bots chosen on row 4.
    EXPECT_EQ(numplayers, 4);
    int bots = 0;
    for (int i = 0; i < MAXPLAYERS; i++)
        if (players[i] && (players[i]->playerflags & PFLAG_BOT))
            bots++;
    EXPECT_EQ(bots, 3);
    EXPECT_STREQ(currmap->name, "E1M1");
}

TEST_F(NetPages, EscapeClosesEveryPageWithoutAGame)
{
    Host();
    HostRow(9);
    Net(KEYD_ENTER);
    ASSERT_EQ(netgame_menuon, 3);
    // Forgets the sounds of the earlier keys, so the count below covers Escape alone.
    ForgetSounds();
    EXPECT_TRUE(Net(KEYD_ESCAPE));
    EXPECT_EQ(netgame_menuon, 0);
    EXPECT_FALSE(menuactive);
    EXPECT_EQ(gameaction, GA_NONE);
    EXPECT_EQ(Played("SWTCHX"), 1);
}

TEST_F(NetPages, TheJoinCountdownRunsElevenSeconds)
{
    M_OptCheckNetgame();
    GoTo("Join Net Game");
    Opt(KEYD_ENTER);
    ASSERT_EQ(netgame_menuon, 2);

    auto Countdown = [&]() {
        for (const std::string &line : DrawnLines(M_NetGameDrawer))
            if (line.find("LOOKING FOR HOST ON LAN...") == 0)
                return line.substr(strlen("LOOKING FOR HOST ON LAN... "));
        return std::string("(none)");
    };
    EXPECT_EQ(Countdown(), "11");
    // Eleven seconds at 35 tics each are 385 tics. After 384 one tic is left and still shows as 1;
    // the next one ends the search.
    for (int tic = 1; tic <= 384; tic++)
        M_NetGameTicker();
    EXPECT_EQ(Countdown(), "1");
    M_NetGameTicker();
    EXPECT_EQ(Countdown(), "(none)");

    std::vector<std::string> lines = DrawnLines(M_NetGameDrawer);
    EXPECT_TRUE(Shows(lines, "HOST ADDRESS * ???")) << Joined(lines);

    // Without an address there is nothing to connect to.
    for (int i = 0; i < 3; i++)
        Net(KEYD_DOWNARROW);
    ForgetSounds();
    EXPECT_TRUE(Net(KEYD_ENTER));
    EXPECT_EQ(Played("OOF"), 1);
    // Searching again restarts the countdown.
    Net(KEYD_UPARROW);
    Net(KEYD_ENTER);
    EXPECT_EQ(Countdown(), "11");
}

TEST_F(NetPages, ConnectAddressComesFromTheCommandLine)
{
    krag_test::SetArguments({ "krag2", "-connect", "10.1.2.3:26710" });
    // The address is read from the arguments here, so they must be set before this call and the
    // page opened after it.
    M_NetGameInit();
    M_OptCheckNetgame();
    GoTo("Join Net Game");
    Opt(KEYD_ENTER);
    std::vector<std::string> lines = DrawnLines(M_NetGameDrawer);
    EXPECT_TRUE(Shows(lines, "HOST ADDRESS * 10.1.2.3:26710")) << Joined(lines);

    for (int i = 0; i < 3; i++)
        Net(KEYD_DOWNARROW);
    Net(KEYD_ENTER);
    lines = DrawnLines(M_NetGameDrawer);
    EXPECT_TRUE(Shows(lines, "CONNECTING TO HOST... 11")) << Joined(lines);
    ForgetSounds();
    Net(KEYD_LEFTARROW);
    EXPECT_EQ(Played("OOF"), 1) << "keys while connecting are refused";
    // Drops -connect again, so a later M_NetGameInit does not find this address.
    krag_test::SetArguments({ "krag2" });
}

TEST_F(NetPages, ABadConnectAddressIsFatal)
{
    krag_test::SetArguments({ "krag2", "-connect", "10.1.x" });
    // The message must repeat the address as it was typed.
    KRAG_EXPECT_FATAL(M_NetGameInit(), "Bad IP address for -connect: 10.1.x");
    krag_test::SetArguments({ "krag2" });
}
}
