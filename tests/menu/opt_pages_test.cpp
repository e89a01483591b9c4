// The option pages on freedoom1's world: what each row kind does with the
// keys, the cursor and Escape, key bindings, rows that edit cvars, the
// game-play flags of a level in progress, the multiplayer rows and the
// drawer's text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qsl/language.h"
#include "qsl/levels.h"
#include "src/menu/am_map.h"
#include "src/engine/con_main.h"
#include "src/engine/e_input.h"
#include "src/engine/e_keys.h"
#include "src/hud/hu_stuff.h"
#include "src/render/r_main.h"
#include "src/sound/s_music.h"
#include "tests/menu/opt_harness.h"

extern cvar_c m_diskicon, debug_fps, m_language;

using namespace opt_test;

namespace
{
class OptPages : public opt_world
{
};

TEST_F(OptPages, EachRowKindStepsItsValue)
{
    struct
    {
        const char *page;
        const char *label;
        int start;
        int key;
        int expect;
        const char *sound;
    } cases[] = {
        // Choices wrap at both ends.
        { nullptr, "Messages", 1, KEYD_RIGHTARROW, 0, "PISTOL" },
        { nullptr, "Messages", 0, KEYD_LEFTARROW, 1, "PISTOL" },
        { nullptr, "Messages", 0, KEYD_ENTER, 1, "PISTOL" },
        { "Sound Options", "Stereo", 2, KEYD_RIGHTARROW, 0, "PISTOL" },
        { "Sound Options", "Stereo", 0, KEYD_LEFTARROW, 2, "PISTOL" },
        // Only four of the five channel counts can be chosen.
        { "Sound Options", "Mix Channels", 3, KEYD_RIGHTARROW, 0, "PISTOL" },
        // Sliders stop at 0 and at one less than their cells, silently.
        { "Sound Options", "Music Volume", 5, KEYD_RIGHTARROW, 6, "STNMOV" },
        { "Sound Options", "Music Volume", 19, KEYD_RIGHTARROW, 19, nullptr },
        { "Sound Options", "Music Volume", 0, KEYD_LEFTARROW, 0, nullptr },
        { "Sound Options", "Music Volume", 1, KEYD_LEFTARROW, 0, "STNMOV" },
        { "Mouse / Joystick", "Forward Move Speed", 7, KEYD_RIGHTARROW, 7, nullptr },
    };
    for (const auto &c : cases)
    {
        M_OptMenuInit();
        M_Options(0);
        if (c.page)
            OpenPage(c.page);
        GoTo(c.label);
        const optrow_t &row = Row();
        *row.value.i = c.start;
        ForgetSounds();
        EXPECT_TRUE(Opt(c.key));
        EXPECT_EQ(*row.value.i, c.expect) << c.label << " from " << c.start;
        if (c.sound)
            EXPECT_EQ(Played(c.sound), 1) << c.label;
        else
            EXPECT_EQ(Played("STNMOV") + Played("PISTOL"), 0) << c.label;
    }
}

TEST_F(OptPages, TogglesFlipAndSlidersStillApplyAtTheirEnds)
{
    OpenPage("Screen Options");
    GoTo("Map Rotation");
    rotatemap = false;
    Opt(KEYD_LEFTARROW);
    EXPECT_TRUE(rotatemap);
    Opt(KEYD_RIGHTARROW);
    EXPECT_FALSE(rotatemap);

    // The crosshair copies come from the cvars when the pages open; the
    // routine runs after every step, also when the slider cannot move.
    r_crosssize = 15;
    M_Options(0);
    GoTo("Crosshair Scale");
    r_crosssize = 3;
    Opt(KEYD_RIGHTARROW);
    EXPECT_EQ(r_crosssize.d, 15);
    Opt(KEYD_LEFTARROW);
    EXPECT_EQ(r_crosssize.d, 14);

    r_crosshair = 12;
    M_Options(0);
    GoTo("Crosshair");
    Opt(KEYD_LEFTARROW);
    EXPECT_EQ(r_crosshair.d, 8) << "the copy was held to 9 before the step";
}

TEST_F(OptPages, CvarRowsAssignTheWholeVariable)
{
    // A change must reach the text the configuration file writes, the
    // float readers see and the change counter pollers watch.
    OpenPage("Screen Options");
    GoTo("Show Disk Icon");
    m_diskicon = 0;
    int before = m_diskicon.modified;
    Opt(KEYD_ENTER);
    EXPECT_EQ(m_diskicon.d, 1);
    EXPECT_STREQ(m_diskicon.str, "1");
    EXPECT_EQ(m_diskicon.f, 1.0f);
    EXPECT_GT(m_diskicon.modified, before);

    Opt(KEYD_ESCAPE);
    OpenPage("Video Options");
    GoTo("Framerate Counter");
    debug_fps = 0;
    Opt(KEYD_RIGHTARROW);
    EXPECT_STREQ(debug_fps.str, "1");
    GoTo("Global MD5 Scale");
    r_md5scale = 1;
    Opt(KEYD_RIGHTARROW);
    EXPECT_EQ(r_md5scale.d, 2);
    EXPECT_EQ(r_md5scale.f, 2.0f);
    EXPECT_STREQ(r_md5scale.str, "2");
}

TEST_F(OptPages, TheCursorSkipsBlankRowsAndWraps)
{
    GoTo("Keyboard Controls");
    ForgetSounds();
    Opt(KEYD_DOWNARROW);
    EXPECT_STREQ(Row().label, "Mouse / Joystick");
    Opt(KEYD_DOWNARROW);
    EXPECT_STREQ(Row().label, "Gameplay Options") << "row 2 is blank";
    EXPECT_EQ(Played("PSTOP"), 2);
    Opt(KEYD_UPARROW);
    Opt(KEYD_UPARROW);
    Opt(KEYD_UPARROW);
    EXPECT_STREQ(Row().label, "Reset to Defaults") << "up from the first row wraps";
    Opt(KEYD_WHEEL_DN);
    EXPECT_STREQ(Row().label, "Keyboard Controls");

    // Keys the pages have no use for are left to others.
    EXPECT_FALSE(Opt('q'));
    EXPECT_FALSE(Opt(KEYD_F1 + 4));
}

TEST_F(OptPages, EscapeLeavesASubPageThenThePages)
{
    OpenPage("Sound Options");
    EXPECT_STREQ(M_OptCurrentPage()->title_name, "M_SFXOPT");
    GoTo("Stereo");
    ForgetSounds();
    EXPECT_TRUE(Opt(KEYD_ESCAPE));
    EXPECT_STREQ(M_OptCurrentPage()->title_name, "M_OPTTTL");
    EXPECT_STREQ(Row().label, "Sound Options") << "the main page keeps its row";
    EXPECT_EQ(option_menuon, 1);
    EXPECT_TRUE(Opt(KEYD_MOUSE2));
    EXPECT_EQ(option_menuon, 0);
    EXPECT_EQ(Played("SWTCHX"), 2);

    // Each page keeps its row between visits.
    M_Options(0);
    OpenPage("Sound Options");
    EXPECT_STREQ(Row().label, "Stereo");

    // Blank rows are not used by the stepping keys.
    M_OptMenuInit();
    M_Options(0);
    OpenPage("Set Resolution");
    EXPECT_STREQ(Row().label, "New Size") << "the resolution page opens on row 3";
}

TEST_F(OptPages, KeyBindingsFollowTheirRules)
{
    struct
    {
        int before;
        int key;
        int after;
    } cases[] = {
        { 'a' | ('b' << 16), 'b', 'a' },          // the second again: removed
        { 'a' | ('b' << 16), 'a', 'b' },          // the first again: the second moves up
        { 'a', 'a', 0 },                          // the only key again: none
        { 0, 'x', 'x' },                          // none: the key alone
        { 'a', 'x', 'a' | ('x' << 16) },          // one: the key comes second
        { 'a' | ('b' << 16), 'x', 'b' | ('x' << 16) },  // two: the first goes
        { 'a' | ('b' << 16), KEYD_ESCAPE, 'a' | ('b' << 16) },  // Escape: unchanged
    };
    OpenPage("Keyboard Controls");
    EXPECT_STREQ(M_OptCurrentPage()->key_page_name, "Movement");
    GoTo("Strafe Left");
    for (const auto &c : cases)
    {
        key_strafeleft = c.before;
        EXPECT_TRUE(Opt(KEYD_ENTER));
        EXPECT_TRUE(M_OptAwaitingKey());
        // Releases and mouse motion while waiting are not the answer.
        event_t up = { ev_keyup, 'q', 0 };
        EXPECT_FALSE(M_OptResponder(&up, 'q'));
        EXPECT_TRUE(M_OptAwaitingKey());
        EXPECT_TRUE(Opt(c.key));
        EXPECT_FALSE(M_OptAwaitingKey());
        EXPECT_EQ(key_strafeleft, c.after) << std::hex << c.before << " + " << c.key;
    }

    // Backspace clears a key row; on any other row it does nothing, used.
    key_strafeleft = 'a' | ('b' << 16);
    EXPECT_TRUE(Opt(KEYD_BACKSPACE));
    EXPECT_EQ(key_strafeleft, 0);
    Opt(KEYD_ESCAPE);
    GoTo("Messages");
    show_messages = 1;
    EXPECT_TRUE(Opt(KEYD_BACKSPACE));
    EXPECT_EQ(show_messages, 1);
}

TEST_F(OptPages, LeftAndRightTurnTheKeyBindingPages)
{
    OpenPage("Keyboard Controls");
    const char *names[] = { "Movement", "Attack / Look", "Other Keys", "Weapon Keys",
                            "Automap Keys" };
    EXPECT_TRUE(Opt(KEYD_LEFTARROW)) << "used on the first page too";
    EXPECT_STREQ(M_OptCurrentPage()->key_page_name, names[0]);
    for (int i = 1; i < 5; i++)
    {
        Opt(KEYD_RIGHTARROW);
        EXPECT_STREQ(M_OptCurrentPage()->key_page_name, names[i]);
    }
    EXPECT_TRUE(Opt(KEYD_RIGHTARROW));
    EXPECT_STREQ(M_OptCurrentPage()->key_page_name, names[4]);

    // The row highlighted after a turn is the one Enter rebinds.
    Opt(KEYD_LEFTARROW);
    GoTo("Weapon 0");
    Opt(KEYD_RIGHTARROW);
    Opt(KEYD_LEFTARROW);
    EXPECT_STREQ(Row().label, "Weapon 0");
    Opt(KEYD_ENTER);
    Opt('z');
    EXPECT_EQ(key_weapons[0], '0' | ('z' << 16));

    // The keyboard row reopens the page last shown.
    Opt(KEYD_ESCAPE);
    Opt(KEYD_ENTER);
    EXPECT_STREQ(M_OptCurrentPage()->key_page_name, "Weapon Keys");
}

TEST_F(OptPages, GamePlayFlagsReachTheLevelUnlessItForcesThem)
{
    mapdef_c *map = mapdefs.Lookup("E1M1");
    ASSERT_TRUE(map);
    int saved_on = map->force_on;
    currmap = map;
    OpenPage("Gameplay Options");

    global_flags.mlook = level_flags.mlook = false;
    GoTo("Mouse Look");
    map->force_on = MPF_Mlook;
    Opt(KEYD_ENTER);
    EXPECT_TRUE(global_flags.mlook);
    EXPECT_FALSE(level_flags.mlook) << "the level forces mouse look";
    map->force_on = 0;
    Opt(KEYD_ENTER);
    Opt(KEYD_ENTER);
    EXPECT_TRUE(level_flags.mlook);

    // Nightmare keeps fast monsters and respawning whatever the options say.
    struct
    {
        const char *label;
        bool gameflags_s::*field;
        int skill;
        bool copied;
    } cases[] = {
        { "Fast Monsters", &gameflags_s::fastparm, 2, true },
        { "Fast Monsters", &gameflags_s::fastparm, 4, false },
        { "Respawn", &gameflags_s::respawn, 4, false },
        { "Item Respawn", &gameflags_s::itemrespawn, 4, true },
        { "Shoot-thru Scenery", &gameflags_s::shootthru_scenery, 2, true },
    };
    for (const auto &c : cases)
    {
        GoTo(c.label);
        gameskill = c.skill;
        global_flags.*c.field = level_flags.*c.field = false;
        Opt(KEYD_ENTER);
        EXPECT_TRUE(global_flags.*c.field) << c.label;
        EXPECT_EQ(level_flags.*c.field, c.copied) << c.label << " at skill " << c.skill;
    }

    // Scenery is always copied, even where a level forces every flag.
    map->force_off = ~0;
    GoTo("Shoot-thru Scenery");
    Opt(KEYD_ENTER);
    EXPECT_EQ(level_flags.shootthru_scenery, global_flags.shootthru_scenery);
    map->force_off = 0;
    map->force_on = saved_on;
}

TEST_F(OptPages, TheMultiplayerRowsFollowTheGameState)
{
    EXPECT_STREQ(M_OptCurrentPage()->rows[14].label, "Start Multiplayer Game");
    EXPECT_EQ(M_OptCurrentPage()->rows[15].kind, ROW_BLANK);

    M_OptCheckNetgame();
    EXPECT_STREQ(M_OptCurrentPage()->rows[14].label, "Host Net Game");
    EXPECT_STREQ(M_OptCurrentPage()->rows[15].label, "Join Net Game");
    EXPECT_EQ(M_OptCurrentPage()->rows[15].kind, ROW_ACTION);

    gamestate = GS_PLAYING;
    M_OptCheckNetgame();
    EXPECT_STREQ(M_OptCurrentPage()->rows[14].label, "Leave Game");
    EXPECT_STREQ(M_OptCurrentPage()->rows[15].label, "Join Net Game") << "row 15 is kept";
    gamestate = GS_TITLE;

    // Host and join leave the option pages for the net-game pages.
    M_OptCheckNetgame();
    GoTo("Host Net Game");
    Opt(KEYD_ENTER);
    EXPECT_EQ(option_menuon, 0);
    EXPECT_EQ(netgame_menuon, 1);
    M_Options(0);
    GoTo("Join Net Game");
    Opt(KEYD_ENTER);
    EXPECT_EQ(netgame_menuon, 2);
}

TEST_F(OptPages, LanguageRowNamesTheLanguageInItsCvar)
{
    GoTo("Language");
    m_language = "nothing";
    Opt(KEYD_RIGHTARROW);
    ASSERT_TRUE(language.GetName(-1));
    EXPECT_STREQ(m_language.str, language.GetName(-1));
    Opt(KEYD_LEFTARROW);
    EXPECT_STREQ(m_language.str, language.GetName(-1));
}

TEST_F(OptPages, TheDrawerShowsLabelsValuesAndHelp)
{
    show_messages = 7;
    GoTo("Messages");
    std::vector<std::string> lines = DrawnLines(M_OptDrawer);
    EXPECT_TRUE(Shows(lines, "MESSAGES * INVALID")) << Joined(lines);
    EXPECT_TRUE(Shows(lines, "KEYBOARD CONTROLS")) << Joined(lines);
    EXPECT_TRUE(Shows(lines, "LANGUAGE ENGLISH")) << Joined(lines);

    show_messages = 1;
    lines = DrawnLines(M_OptDrawer);
    EXPECT_TRUE(Shows(lines, "MESSAGES * ON")) << Joined(lines);

    OpenPage("Keyboard Controls");
    GoTo("Walk Forward");
    key_up = KEYD_UPARROW | ('w' << 16);
    key_down = 0;
    lines = DrawnLines(M_OptDrawer);
    EXPECT_TRUE(Shows(lines, "MOVEMENT")) << Joined(lines);
    EXPECT_TRUE(Shows(lines, "NEXT >")) << Joined(lines);
    EXPECT_FALSE(Shows(lines, "< PREV")) << Joined(lines);
    EXPECT_TRUE(Shows(lines, std::string("WALK FORWARD * ") + E_GetKeyName(KEYD_UPARROW) +
                                 " OR W"))
        << Joined(lines);
    EXPECT_TRUE(Shows(lines, "WALK BACKWARDS ---")) << Joined(lines);
    EXPECT_TRUE(Shows(lines, "ENTER TO CHANGE")) << Joined(lines);
    Opt(KEYD_ENTER);
    lines = DrawnLines(M_OptDrawer);
    EXPECT_TRUE(Shows(lines, "PRESS A KEY FOR THIS ACTION")) << Joined(lines);
}
}
