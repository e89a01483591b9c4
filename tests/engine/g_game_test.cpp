// The game state machine on a small world: map lookup, exits, the forced
// flags of a level, the completed-level rule, new and ended games, rebirth
// and the responder, against the finale, intermission and save placeholders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "qsl/fields.h"
#include "src/menu/am_map.h"
#include "src/engine/e_input.h"
#include "src/menu/f_finale.h"
#include "src/play/p_setup.h"
#include "src/save/sv_main.h"
#include "src/menu/wi_stuff.h"
#include "tests/engine/g_harness.h"
#include "tests/support/fatal.h"

using krag_test::game_world_c;

namespace
{
// Player things have no SPAWN states, and until objects enter their idle
// states themselves a body made here stands in this one.
state_s standing = {};

// Returns the same body, so a call can wrap the expression that makes it. A body that already has
// a state keeps it; the others share the one zero-filled state.
mobj_s *Standing(mobj_s *mo)
{
    if (!mo->state)
        mo->state = &standing;
    return mo;
}

// The fixture adds nothing to game_world_c. Each test starts with the WADs mounted and the game's
// globals reset, but with no level loaded: a test either calls Play or sets currmap by hand.
class GameFlowTest : public game_world_c
{
};

// Content and an IWAD alone.
class MapLookupTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the mount below is not reached, and the test body does
        // not run either.
        if (!krag_test::HaveFile(GetParam()))
            GTEST_SKIP() << GetParam() << " is not installed";
        // The empty PWAD path leaves the small test levels out, so a lookup that should fail
        // cannot find one of them.
        krag_test::MountWithContent(GetParam(), "", cache.Path());
    }
    krag_test::temp_dir_c cache;
};
}

TEST_P(MapLookupTest, ByNameOrNumberInAnyCase)
{
    // The path of the IWAD picks the column of expected names: ExMy names for freedoom1, MAPxx
    // names for anything else.
    bool episodes = strstr(GetParam(), "freedoom1") != nullptr;
    struct case_s
    {
        const char *name;
        const char *in_freedoom1;
        const char *in_freedoom2;
    };
    // A null entry means no such map. In the episode IWAD the tens digit is the episode and the
    // units digit the map, so 23 is E2M3, while a single digit falls in episode 1, so 7 is E1M7.
    // Three digits, trailing letters and the empty name find nothing.
    const case_s cases[] = {
        {"7", "E1M7", "MAP07"},     {"13", "E1M3", "MAP13"},   {"23", "E2M3", "MAP23"},
        {"123", nullptr, nullptr},  {"07", "E1M7", "MAP07"},   {"9", "E1M9", "MAP09"},
        {"43", "E4M3", nullptr},    {"e1m1", "E1M1", nullptr}, {"Map07", nullptr, "MAP07"},
        {"mAp32", nullptr, "MAP32"}, {"7a", nullptr, nullptr}, {"", nullptr, nullptr},
        {"NOSUCH", nullptr, nullptr},
    };
    EXPECT_EQ(G_LookupMap(nullptr), nullptr);
    for (const case_s &c : cases)
    {
        const char *want = episodes ? c.in_freedoom1 : c.in_freedoom2;
        mapdef_c *map = G_LookupMap(c.name);
        if (!want)
            EXPECT_EQ(map, nullptr) << c.name << " gave " << (map ? (const char *)map->name : "");
        else
        {
            // This has to be an ASSERT, since the next line reads the map's name. A failure ends
            // the whole test, not just this case.
            ASSERT_NE(map, nullptr) << c.name;
            EXPECT_STREQ(map->name, want) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Iwads, MapLookupTest,
                         ::testing::Values(krag_test::FREEDOOM1, krag_test::FREEDOOM2));

// Runs the intermission or a finale on, the first player pressing fire on
// every other tic, until the game leaves it or an action is due.
static void PressThrough(int state)
{
    // The limit of 10000 tics turns a screen that never ends into a failed check in the caller
    // instead of a hang. The loop also stops on a pending action, which it does not carry out: the
    // caller must run G_BigStuff for that.
    for (int i = 0; i < 10000 && gamestate == state && gameaction == GA_NONE; i++)
    {
        // Fire is up on even tics and down on odd ones, so each press is a new one and not a
        // button held down. The assignment replaces all other button bits too.
        if (players[0])
            players[0]->cmd.button_bits = (i & 1) ? BUTTON_FIRE : 0;
        if (state == GS_INTERMISSION)
            WI_Ticker();
        else
            F_Ticker();
    }
}

TEST_F(GameFlowTest, HubExitsByNumberFollowTheLevelNaming)
{
    leveltime = 100;
    // Setting the current level is enough here, as the exit functions only schedule. The number 12
    // gives E2M2 from E2M4: the episode is the current level's 2, not the 1 of the tens digit.
    currmap = Level("E2M4");
    G_ExitToHub(12, 3);
    ASSERT_NE(nextmap, nullptr);
    EXPECT_STREQ(nextmap->name, "E2M2");
    EXPECT_EQ(exit_hub_tag, 3);
    EXPECT_TRUE(exit_skipall);
    // A hub exit by number is due five tics after the call: 100 + 5.
    EXPECT_EQ(exittime, 105);

    currmap = Level("MAP04");
    // The same number now follows the MAPxx naming. MAP12 is not one of the test levels, so it
    // comes from the IWAD.
    G_ExitToHub(12, 1);
    EXPECT_STREQ(nextmap->name, "MAP12");

    // Tag 0 stands for no hub, so it cannot be the target of a hub exit. A number without a map is
    // fatal as well, and the message shows the name that was built from it.
    KRAG_EXPECT_FATAL(G_ExitToHub("MAP02", 0), "Hub exit line/command: bad tag 0");
    KRAG_EXPECT_FATAL(G_ExitToHub(44, 2), "G_ExitToHub: No such map MAP44 !");
}

TEST_F(GameFlowTest, NormalAndSecretExitsSchedule)
{
    currmap = Level("MAP01");
    snprintf(currmap->nextmapname, sizeof(currmap->nextmapname), "MAP02");
    snprintf(currmap->secretmapname, sizeof(currmap->secretmapname), "MAP07");
    leveltime = 40;
    // These two are left as a hub exit would leave them, so the checks below show that a normal
    // exit clears both.
    exit_hub_tag = 4;
    exit_skipall = true;

    G_ExitLevel(10);
    EXPECT_STREQ(nextmap->name, "MAP02");
    // The delay is added to the level time: 40 + 10.
    EXPECT_EQ(exittime, 50);
    EXPECT_FALSE(exit_skipall);
    EXPECT_EQ(exit_hub_tag, 0);

    G_SecretExitLevel(0);
    EXPECT_STREQ(nextmap->name, "MAP07");

    G_ExitToLevel("MAP04", 3, true);
    EXPECT_STREQ(nextmap->name, "MAP04");
    EXPECT_TRUE(exit_skipall);

    // With an empty name the exit must set nextmap to null. If it left it alone, the MAP04 of the
    // call before would still be there.
    currmap->nextmapname[0] = 0;
    G_ExitLevel(1);
    EXPECT_EQ(nextmap, nullptr);
}

TEST_F(GameFlowTest, EachForcedFlagOnAndOff)
{
    struct row_s
    {
        int bit;
        // A pointer to member lets one loop set and read each flag of the table by name.
        bool gameflags_s::*flag;
    };
    const row_s rows[] = {
        {0x1, &gameflags_s::jumping},         {0x80000, &gameflags_s::crouching},
        {0x2, &gameflags_s::mlook},           {0x10, &gameflags_s::itemrespawn},
        {0x20, &gameflags_s::fastparm},       {0x100, &gameflags_s::true3dgameplay},
        {0x400, &gameflags_s::blood},         {0x8, &gameflags_s::cheats},
        {0x800, &gameflags_s::respawn},       {0x40, &gameflags_s::resurrect_respawn},
        {0x8000, &gameflags_s::extra},        {0x10000, &gameflags_s::limit_zoom},
        {0x20000, &gameflags_s::shadows},     {0x40000, &gameflags_s::halos},
        {0x100000, &gameflags_s::weaponkick}, {0x400000, &gameflags_s::weaponswitch},
        {0x1000000, &gameflags_s::shootthru_scenery},
        {0x2000000, &gameflags_s::friendly_fire},
    };
    Play("MAP01");
    for (const row_s &row : rows)
    {
        // Both starting values are needed: forcing a flag on proves nothing when it was on
        // already, so for that step only the start at false tells.
        for (bool start : {false, true})
        {
            level_flags.*row.flag = start;
            currmap->force_on = row.bit;
            currmap->force_off = 0;
            LoadLevel_Bits();
            EXPECT_TRUE(level_flags.*row.flag) << std::hex << row.bit;

            // The flag is still on from the step before, so this step shows that the bit really
            // clears it.
            currmap->force_on = 0;
            currmap->force_off = row.bit;
            LoadLevel_Bits();
            EXPECT_FALSE(level_flags.*row.flag) << std::hex << row.bit;

            // Unforced, the flag keeps what it had; forced on wins over off.
            level_flags.*row.flag = start;
            currmap->force_off = 0;
            LoadLevel_Bits();
            EXPECT_EQ(level_flags.*row.flag, start) << std::hex << row.bit;
            // The flag holds its starting value again here, so with a start of false only the
            // forced-on bit can have set it.
            currmap->force_on = currmap->force_off = row.bit;
            LoadLevel_Bits();
            EXPECT_TRUE(level_flags.*row.flag) << std::hex << row.bit;
        }
    }

    // Compatibility is inverted; auto-aim takes its mouse-look variant.
    currmap->force_on = MPF_BoomCompat;
    currmap->force_off = 0;
    // Before each call kcompat holds the opposite of the expected result, so a call that did
    // nothing would fail.
    level_flags.kcompat = true;
    LoadLevel_Bits();
    EXPECT_FALSE(level_flags.kcompat);
    currmap->force_on = 0;
    currmap->force_off = MPF_BoomCompat;
    LoadLevel_Bits();
    EXPECT_TRUE(level_flags.kcompat);

    struct aim_s
    {
        // The first two are masks for the level, the last two values of autoaim: 0 is off, 1 is on
        // and 2 is the mouse-look variant.
        int on, off, before, after;
    };
    // The first row takes autoaim from 0 to 2, as both bits are forced on. The second takes it
    // from 2 down to 1, because the plain bit also removes the mouse-look variant. The fourth
    // forces nothing and keeps the 2.
    const aim_s aims[] = {
        {MPF_AutoAim | MPF_AutoAimMlook, 0, 0, 2},
        {MPF_AutoAim, 0, 2, 1},
        {0, MPF_AutoAim, 2, 0},
        {0, 0, 2, 2},
        {MPF_AutoAimMlook, 0, 0, 0},  // the mouse-look bit alone forces nothing
    };
    for (const aim_s &a : aims)
    {
        currmap->force_on = a.on;
        currmap->force_off = a.off;
        level_flags.autoaim = a.before;
        LoadLevel_Bits();
        EXPECT_EQ(level_flags.autoaim, a.after) << std::hex << a.on << " " << a.off;
    }
    // The masks belong to the level's definition and not to level_flags, so they would act again
    // at the next set-up of MAP01.
    currmap->force_on = currmap->force_off = 0;
}

TEST_F(GameFlowTest, LevelSetUpResetsPlayersViewAndExit)
{
    Play("MAP01", 2);
    // Only the pointer changes and MAP02 is not loaded, so the checks below see what
    // LoadLevel_Bits does by itself. The values set up to the call are leftovers of a level in
    // play that it has to clear.
    currmap = Level("MAP02");
    players[1]->playerstate = PS_DEAD;
    players[2]->frags = 5;
    players[2]->killcount = 3;
    exittime = 9;
    exit_hub_tag = 2;
    exit_skipall = true;
    leveltime = 77;
    paused = true;
    wi_stats.total_kills = 8;

    LoadLevel_Bits();
    EXPECT_EQ(players[0]->playerstate, PS_ALIVE);
    // A dead player is marked for rebirth, while the living one above stays alive and goes on with
    // what he has.
    EXPECT_EQ(players[1]->playerstate, PS_REBORN);
    EXPECT_EQ(players[2]->frags, 0);
    EXPECT_EQ(players[2]->killcount, 0);
    // The set-up takes the bodies away from the players; they get new ones only when the level's
    // things are spawned.
    EXPECT_EQ(players[2]->mo, nullptr);
    EXPECT_EQ(wi_stats.total_kills, 0);
    EXPECT_EQ(exittime, EXIT_TIME_NONE);
    EXPECT_EQ(exit_hub_tag, 0);
    EXPECT_FALSE(exit_skipall);
    EXPECT_EQ(leveltime, 0);
    EXPECT_FALSE(paused);
    EXPECT_EQ(gamestate, GS_PLAYING);

    // The view heights are compared by their bits, so the value has to match exactly. memcpy reads
    // them without breaking the aliasing rules.
    uint32_t bits;
    memcpy(&bits, &players[0]->viewz, 4);
    EXPECT_EQ(bits, 0x404B928Du);
    memcpy(&bits, &players[0]->prev_viewz, 4);
    EXPECT_EQ(bits, 0x404B928Du);

    // With this bit even the living player, who was kept alive by the call above, is marked for
    // rebirth.
    currmap->force_on = MPF_ResetPlayer;
    LoadLevel_Bits();
    EXPECT_EQ(players[0]->playerstate, PS_REBORN);
    currmap->force_on = 0;

    currmap = nullptr;
    KRAG_EXPECT_FATAL(LoadLevel_Bits(), "G_DoLoadLevel: No Current Map selected");
}

TEST_F(GameFlowTest, NewGameLoadsAtOnceOrAfterItsPreLevelFinale)
{
    // An empty text means no pre-level finale, so the G_BigStuff inside Play goes straight into
    // the level.
    Level("MAP01")->f_pre.text.Set("");
    Play("MAP01");
    EXPECT_EQ(gamestate, GS_PLAYING);
    EXPECT_EQ(gameaction, GA_NONE);
    EXPECT_EQ(currmap, Level("MAP01"));
    ASSERT_NE(players[0], nullptr);
    ASSERT_NE(players[0]->mo, nullptr);
    // The start of player 1 in the test room lies at 64 * 1 - 32 = 32, with y at 32.
    EXPECT_EQ(players[0]->mo->x, 32);
    EXPECT_EQ(players[0]->mo->y, 32);
    EXPECT_EQ(players[0]->health, 100);

    mapdef_c *map = Level("MAP02");
    map->f_pre.text.Set("IntroText");
    Play("MAP02");
    EXPECT_EQ(gamestate, GS_FINALE);
    EXPECT_EQ(currmap, map);
    // The player record exists from the start of the game, but the body comes only with the level,
    // which is not loaded while the finale shows.
    EXPECT_EQ(players[0]->mo, nullptr);

    // The finale's end loads the level.
    PressThrough(GS_FINALE);
    // The finale only asks for the load. The state stays GS_FINALE until G_BigStuff carries the
    // action out.
    EXPECT_EQ(gameaction, GA_LOAD_LEVEL);
    G_BigStuff();
    EXPECT_EQ(gamestate, GS_PLAYING);
    EXPECT_NE(players[0]->mo, nullptr);
    map->f_pre.text.Set("");
}

TEST_F(GameFlowTest, EndGameOnlyFromALevelIntermissionOrFinale)
{
    for (int state : {GS_NONE, GS_TITLE})
    {
        gamestate = state;
        G_DeferredEndGame();
        EXPECT_EQ(gameaction, GA_NONE) << state;
    }
    for (int state : {GS_PLAYING, GS_INTERMISSION, GS_FINALE})
    {
        // The request of the round before is still pending and would make this check pass by
        // itself.
        gameaction = GA_NONE;
        gamestate = state;
        G_DeferredEndGame();
        EXPECT_EQ(gameaction, GA_END_GAME) << state;
    }
    gameaction = GA_NONE;

    Play("MAP01", 1);
    ASSERT_EQ(numplayers, 2);
    // The request only sets the action. The players are destroyed, the console player unset and
    // the title shown when G_BigStuff runs.
    G_DeferredEndGame();
    G_BigStuff();
    EXPECT_EQ(numplayers, 0);
    EXPECT_EQ(consoleplayer1, -1);
    EXPECT_EQ(gamestate, GS_TITLE);
}

TEST_F(GameFlowTest, UnknownActionsAreFatalAndTheUnassignedOnesNothing)
{
    // These two numbers are accepted and dropped: the action is cleared and the state stays as it
    // was, unlike the fatal numbers below.
    for (int action : {5, 6})
    {
        gameaction = action;
        G_BigStuff();
        EXPECT_EQ(gameaction, GA_NONE);
        EXPECT_EQ(gamestate, GS_NONE);
    }
    gameaction = 10;
    KRAG_EXPECT_FATAL(G_BigStuff(), "G_BigStuff: Unknown gameaction 10");
    gameaction = -1;
    KRAG_EXPECT_FATAL(G_BigStuff(), "G_BigStuff: Unknown gameaction -1");
}

// One completed level, by intermission style, skip-all, next level and end
// finale: the state and level after one G_BigStuff.
TEST_F(GameFlowTest, CompletedLevelsTakeTheirRoute)
{
    struct case_s
    {
        int wistyle;
        bool skip_all;
        bool next;
        bool end_text;
        int state;
        const char *current;  // null: the game has ended
    };
    // Where an intermission or end finale shows, the current level is still MAP01, as the move to
    // the next level comes after it. A skip-all exit passes the end finale only when there is a
    // next level.
    const case_s cases[] = {
        {WISTYLE_Vorn, false, true, false, GS_INTERMISSION, "MAP01"},
        // No intermission and no end finale: on to the next level at once.
        {WISTYLE_None, false, true, false, GS_PLAYING, "MAP02"},
        {WISTYLE_None, false, true, true, GS_FINALE, "MAP01"},
        // The last level without an end finale ends the game.
        {WISTYLE_None, false, false, false, GS_TITLE, nullptr},
        {WISTYLE_None, false, false, true, GS_FINALE, "MAP01"},
        {WISTYLE_Vorn, true, false, false, GS_TITLE, nullptr},
        {WISTYLE_Vorn, true, false, true, GS_FINALE, "MAP01"},
        // Skip-all to a next level: loaded at once, past every finale.
        {WISTYLE_Vorn, true, true, true, GS_PLAYING, "MAP02"},
    };
    mapdef_c *first = Level("MAP01");
    Level("MAP02")->f_pre.text.Set("");
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "style " << c.wistyle << " skip " << c.skip_all
                                        << " next " << c.next << " text " << c.end_text);
        first->f_pre.text.Set("");
        // Every case needs a new game, as the one before may have ended the game or moved on to
        // MAP02.
        Play("MAP01");
        ASSERT_EQ(gamestate, GS_PLAYING);
        first->wistyle = c.wistyle;
        first->f_end.text.Set(c.end_text ? "EndText" : "");
        // An unknown name leaves no next map, which makes MAP01 the last level.
        G_ExitToLevel(c.next ? "MAP02" : "NOSUCH", 0, c.skip_all);
        // The action is set by hand in place of the tics that would bring the level to its exit
        // time.
        gameaction = GA_LEVEL_DONE;
        G_BigStuff();

        EXPECT_EQ(gamestate, c.state);
        EXPECT_EQ(gameaction, GA_NONE);
        if (c.current)
            EXPECT_STREQ(currmap->name, c.current);
        else
            EXPECT_EQ(numplayers, 0);
        // On every route the exit is used up: no hub is entered and no exit time stays set that
        // could fire in the next level.
        EXPECT_EQ(curr_hub_tag, 0);
        EXPECT_EQ(exittime, EXIT_TIME_NONE);
    }
    first->wistyle = WISTYLE_Vorn;
    first->f_end.text.Set("");
}

TEST_F(GameFlowTest, TheIntermissionAndFinalesLeadOnToTheNextLevel)
{
    Play("MAP01");
    Level("MAP01")->f_end.text.Set("EndText");
    Level("MAP02")->f_pre.text.Set("PreText");
    G_ExitToLevel("MAP02", 0, false);
    gameaction = GA_LEVEL_DONE;
    G_BigStuff();
    EXPECT_EQ(wi_stats.cur, Level("MAP01"));
    EXPECT_EQ(wi_stats.next, Level("MAP02"));
    ASSERT_EQ(gamestate, GS_INTERMISSION);

    // Intermission, end finale, next map, pre-level finale, level.
    PressThrough(GS_INTERMISSION);
    EXPECT_EQ(gamestate, GS_FINALE);
    PressThrough(GS_FINALE);
    // An end finale finishes with GA_NEXT_MAP, not with GA_LOAD_LEVEL as a pre-level one does.
    // Only this action moves currmap to MAP02, whose own text then brings up the second finale.
    EXPECT_EQ(gameaction, GA_NEXT_MAP);
    G_BigStuff();
    EXPECT_EQ(currmap, Level("MAP02"));
    EXPECT_EQ(gamestate, GS_FINALE);
    PressThrough(GS_FINALE);
    G_BigStuff();
    EXPECT_EQ(gamestate, GS_PLAYING);
    EXPECT_EQ(currmap, Level("MAP02"));
    Level("MAP01")->f_end.text.Set("");
    Level("MAP02")->f_pre.text.Set("");
}

TEST_F(GameFlowTest, TheExitHappensAtItsLevelTime)
{
    Play("MAP01");
    // With a delay of 3 the first two tics leave the action alone and the third sets
    // GA_LEVEL_DONE.
    G_ExitToLevel("MAP02", 3, true);
    for (int tic = 0; tic < 2; tic++)
    {
        G_Ticker();
        EXPECT_EQ(gameaction, GA_NONE);
    }
    G_Ticker();
    EXPECT_EQ(gameaction, GA_LEVEL_DONE);
    G_BigStuff();
    EXPECT_EQ(currmap, Level("MAP02"));
    EXPECT_EQ(gamestate, GS_PLAYING);
}

TEST_F(GameFlowTest, AHubExitSavesTheLevelFirst)
{
    Play("MAP01");
    G_ExitToHub("MAP04", 5);
    gameaction = GA_LEVEL_DONE;
    G_BigStuff();
    EXPECT_EQ(currmap, Level("MAP04"));
    EXPECT_EQ(curr_hub_tag, 5);
    // The level left by the first hub exit is remembered as the hub's first one, where a single
    // player starts over after a death.
    EXPECT_EQ(curr_hub_first, Level("MAP01"));
    EXPECT_EQ(gamestate, GS_PLAYING);
    struct stat st;
    EXPECT_EQ(stat(SV_FileName("current", "map01").c_str(), &st), 0);

    // A hub save that cannot be written ends the game: the level left
    // behind could never be entered again as it was.
    if (geteuid() != 0)
    {
        // Without write permission no file can be created in the folder, so the save of MAP04 must
        // fail. The superuser ignores these bits, hence the test above.
        chmod((save_dir + "/current").c_str(), 0555);
        G_ExitToHub("MAP01", 5);
        gameaction = GA_LEVEL_DONE;
        KRAG_EXPECT_FATAL(G_BigStuff(), "SAVE-HUB failed with filename: ");
        // The folder has to be writable again, or the files in it could not be deleted.
        chmod((save_dir + "/current").c_str(), 0755);
    }
}

TEST_F(GameFlowTest, EnteringAHubLevelNeedsItsHubStarts)
{
    // No hub save of the level yet: it is loaded fresh and the players go
    // to the hub starts of the tag, which the test room has none of.
    Play("MAP01");
    currmap = Level("MAP02");
    curr_hub_tag = 3;
    curr_hub_first = Level("MAP01");
    KRAG_EXPECT_FATAL(G_DoLoadLevel(), "Missing hub starts with tag 3");
}

// Hub starts come from the level's hub sectors: a player enters at the
// start of its number among those tagged with the level's hub tag.
TEST_F(GameFlowTest, PlayersEnterAHubLevelAtTheStartsOfItsTag)
{
    Play("MAP01", 1);
    currmap = Level("MAP04");
    curr_hub_tag = 6;
    gameaction = GA_LOAD_LEVEL;
    G_BigStuff();
    ASSERT_EQ(gamestate, GS_PLAYING);
    // The hub sector tagged 6 holds the starts at 160 and 224. By the harness's formula 160 / 64 =
    // 2 gives player 1 and 224 / 64 = 3 gives player 2.
    EXPECT_EQ(players[0]->mo->x, 160);
    EXPECT_EQ(players[1]->mo->x, 224);

    // The same level is loaded again with the other tag. It was never left by a hub exit, so it
    // has no hub save and its starts are used anew.
    curr_hub_tag = 5;
    gameaction = GA_LOAD_LEVEL;
    G_BigStuff();
    EXPECT_EQ(players[0]->mo->x, 32);
    EXPECT_EQ(players[1]->mo->x, 96);
}

TEST_F(GameFlowTest, ARevisitedHubLevelComesFromItsHubSave)
{
    Play("MAP01");
    currmap = Level("MAP02");
    curr_hub_tag = 3;
    // A hub save that does not load is fatal: the level would be lost.
    std::string path = SV_FileName("current", SV_MapName(currmap));
    // Creates each parent folder in turn: for /a/b/c first /a, then /a/b. The search starts at 1
    // to pass the leading slash, and mkdir simply fails for folders that exist.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr) << path;
    fputs("not a save", fp);
    fclose(fp);
    // Death tests run in a process of their own, with a folder of its own.
    KRAG_EXPECT_FATAL(G_DoLoadLevel(), "LOAD-HUB failed with filename: ");
}

TEST_F(GameFlowTest, LeavingAHubNormallyClearsIt)
{
    Play("MAP01");
    curr_hub_first = Level("MAP01");
    curr_hub_tag = 2;
    // Without an intermission or end finale a single G_BigStuff reaches MAP02.
    Level("MAP01")->wistyle = WISTYLE_None;
    G_ExitToLevel("MAP02", 0, false);
    gameaction = GA_LEVEL_DONE;
    G_BigStuff();
    EXPECT_EQ(currmap, Level("MAP02"));
    EXPECT_EQ(curr_hub_tag, 0);
    EXPECT_EQ(curr_hub_first, nullptr);
    Level("MAP01")->wistyle = WISTYLE_Vorn;

    // A skip-all exit that is not a hub exit leaves the hub too.
    curr_hub_first = Level("MAP02");
    // Skip-all passes the intermission, so MAP02 needs no change of style.
    G_ExitToLevel("MAP03", 0, true);
    gameaction = GA_LEVEL_DONE;
    G_BigStuff();
    EXPECT_EQ(currmap, Level("MAP03"));
    EXPECT_EQ(curr_hub_first, nullptr);
}

TEST_F(GameFlowTest, SinglePlayerDeathReloadsTheLevelOrTheHubsFirst)
{
    Play("MAP01");
    // A lone player is not reborn in the running level: the tic asks for the whole level to be
    // loaded again.
    players[0]->playerstate = PS_REBORN;
    G_Ticker();
    EXPECT_EQ(gameaction, GA_LOAD_LEVEL);
    EXPECT_EQ(currmap, Level("MAP01"));
    G_BigStuff();
    EXPECT_EQ(players[0]->playerstate, PS_ALIVE);

    // The player dies in a later level of the hub. The tic goes back to MAP02, the hub's first
    // level, and forgets the hub, so that the level is entered as a normal one.
    currmap = Level("MAP03");
    curr_hub_first = Level("MAP02");
    curr_hub_tag = 4;
    players[0]->playerstate = PS_REBORN;
    G_Ticker();
    EXPECT_EQ(gameaction, GA_LOAD_LEVEL);
    EXPECT_EQ(currmap, Level("MAP02"));
    EXPECT_EQ(curr_hub_tag, 0);
    EXPECT_EQ(curr_hub_first, nullptr);
}

TEST_F(GameFlowTest, CoopRebirthKeepsTheCorpse)
{
    Play("MAP01", 1);
    player_s *bot = players[1];
    ASSERT_NE(bot->mo, nullptr);
    // The body needs a state before the tic below, and the pointer is kept because the player gets
    // another body.
    mobj_s *corpse = Standing(bot->mo);
    bot->playerstate = PS_REBORN;

    G_Ticker();
    EXPECT_EQ(gameaction, GA_NONE);
    // The corpse must let go of its player, who now belongs to the new body.
    EXPECT_EQ(corpse->player, nullptr);
    EXPECT_FALSE(corpse->isRemoved());
    EXPECT_EQ(corpse->refcount, 1);  // held by the body queue
    EXPECT_EQ(bodyqueue[0], corpse);
    ASSERT_NE(bot->mo, nullptr);
    EXPECT_NE(bot->mo, corpse);
    EXPECT_EQ(bot->playerstate, PS_ALIVE);
}

TEST_F(GameFlowTest, TheFiftyFirstBodyRemovesTheFirst)
{
    Play("MAP01");
    std::vector<mobj_s *> bodies;
    for (int i = 0; i < BODYQUEUE_SIZE + 1; i++)
        bodies.push_back(Standing(P_MobjCreateObject(i, 100, 0, mobjtypes.LookupPlayer(1))));
    // This fills the queue exactly. The last body is made but not added yet, so none has to go.
    for (int i = 0; i < BODYQUEUE_SIZE; i++)
        G_AddBodyToQueue(bodies[i]);
    for (mobj_s *mo : bodies)
        EXPECT_FALSE(mo->isRemoved());

    G_AddBodyToQueue(bodies[BODYQUEUE_SIZE]);
    EXPECT_TRUE(bodies[0]->isRemoved());
    EXPECT_EQ(bodies[0]->refcount, 0);
    EXPECT_FALSE(bodies[1]->isRemoved());
    // The new body takes the slot of the oldest one. bodyqueue_size counts all bodies ever added
    // and does not stop at the capacity; the slot is that count modulo BODYQUEUE_SIZE, here 0.
    EXPECT_EQ(bodyqueue[0], bodies[BODYQUEUE_SIZE]);
    EXPECT_EQ(bodyqueue_size, BODYQUEUE_SIZE + 1);
}

TEST_F(GameFlowTest, ResponderCases)
{
    event_t down = {ev_keydown, 'a', 'a'};
    event_t up = {ev_keyup, 'a', 0};

    gamestate = GS_TITLE;
    EXPECT_TRUE(G_Responder(&down));   // opens the menu
    EXPECT_FALSE(G_Responder(&up));

    Play("MAP01", 2);
    event_t f12 = {ev_keydown, 216, 0};
    EXPECT_EQ(displayplayer, 0);
    // With three players the view goes from 0 to 1, then 2, and back to 0 on the third press.
    EXPECT_TRUE(G_Responder(&f12));
    EXPECT_EQ(displayplayer, 1);
    EXPECT_TRUE(G_Responder(&f12));
    EXPECT_TRUE(G_Responder(&f12));
    EXPECT_EQ(displayplayer, 0);

    // Outside a level F12 goes on to the pause test and the input layer.
    gamestate = GS_INTERMISSION;
    G_Responder(&f12);
    EXPECT_EQ(displayplayer, 0);

    gamestate = GS_PLAYING;
    event_t pause_down = {ev_keydown, key_pause, 0};
    event_t pause_up = {ev_keyup, key_pause, 0};
    EXPECT_TRUE(G_Responder(&pause_down));
    EXPECT_TRUE(paused);
    // Only a press toggles the pause. If the release did so too, one keystroke would undo itself.
    G_Responder(&pause_up);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(G_Responder(&pause_down));
    EXPECT_FALSE(paused);
}

TEST_F(GameFlowTest, FailedSavesAndLoadsOfBadSlotsChangeNothing)
{
    // At start-up a slot that does not load gives the title screen.
    G_DeferredLoadGame(0);
    G_BigStuff();
    EXPECT_EQ(gamestate, GS_TITLE);

    Play("MAP02");
    // The body is kept to compare at the end: a reloaded level would have given the player a new
    // one.
    mobj_s *body = players[0]->mo;

    G_DeferredSaveGame(3, "A description far longer than the thirty-one characters kept");
    EXPECT_EQ(gameaction, GA_SAVE_GAME);
    G_BigStuff();
    EXPECT_EQ(gameaction, GA_NONE);

    // No slot passes the save system's checks yet: the game goes on.
    G_DeferredLoadGame(2);
    G_BigStuff();
    EXPECT_EQ(gamestate, GS_PLAYING);
    EXPECT_EQ(currmap, Level("MAP02"));
    EXPECT_EQ(players[0]->mo, body);
}
