// The menu machinery on freedoom1 and freedoom2: the responder's order of
// steps, key and text boxes, the shortcuts, navigation, the ticker, the
// start-up's choice of pictures and form, and where the drawer puts things.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "qsl/language.h"
#include "src/menu/am_map.h"
#include "src/engine/con_var.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_loop.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_font.h"
#include "src/hud/hu_stuff.h"
#include "src/render/r_main.h"
#include "src/sound/s_sound.h"
#include "tests/menu/menu_harness.h"
#include "tests/support/log_capture.h"

using namespace menu_test;

extern cvar_c m_language;

namespace
{
// The box routines below are plain functions with no object to write to, so what they receive is
// kept in these globals.
std::vector<int> box_keys;
void KeyRoutine(int key)
{
    box_keys.push_back(key);
}

std::vector<std::string> box_texts;
void InputRoutine(const char *text)
{
    // A null pointer means the box was cancelled. Recording it as a word of its own keeps it
    // distinct from an empty line that was entered.
    box_texts.push_back(text ? text : "<cancelled>");
}

// Runs on the world that menu_world loads, with empty records for the two box routines. A skip in
// the base SetUp returns only from that function, so the clearing below still runs, but the test
// body does not.
class MenuMachinery : public menu_world
{
protected:
    void SetUp() override
    {
        menu_world::SetUp();
        // The records are globals and outlive each fixture, so answers from an earlier test would
        // otherwise still be in them.
        box_keys.clear();
        box_texts.clear();
    }
};

// In each row the expected return value also tells whether the box closes: a key that is used must
// reach the routine and take the box down, and a key that is not used must leave both alone.
TEST_F(MenuMachinery, KeyBoxesCloseOnTheirAnswers)
{
    struct
    {
        bool needs_input;
        bool over_page;
        int key;
        bool used;
    } rows[] = {
        { true, false, 'x', false },        // passes on to the game
        { true, false, KEYD_ENTER, false },
        { true, false, 'n', true },
        { true, false, ' ', true },
        { true, false, KEYD_ESCAPE, true },
        { true, false, 'y', true },
        { false, false, 'x', true },        // any key answers
        { false, false, KEYD_ENTER, true },
        { true, true, 'y', true },          // the page stays open after
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.key);
        // The row before may have left a menu open, either because its key was not used or because
        // its box lay over a page.
        M_ClearMenus();
        if (r.over_page)
            M_StartControlPanel();
        box_keys.clear();
        M_StartMessage("Sure?", KeyRoutine, r.needs_input);
        EXPECT_TRUE(menuactive);
        // Played empties the record as it counts. Calling it here throws away the sounds of
        // opening, so the count after the key holds only the closing sound.
        Played(sfx_swtchx);

        EXPECT_EQ(Key(r.key), r.used);
        EXPECT_EQ(msg_mode, r.used ? 0 : 1);
        if (r.used)
        {
            EXPECT_EQ(box_keys, std::vector<int>{ r.key });
            // Closing the box puts menuactive back to what it was before: false for a box on its
            // own, true for one over a page.
            EXPECT_EQ(menuactive, r.over_page);
            EXPECT_EQ(Played(sfx_swtchx), 1);
        }
        else
        {
            EXPECT_TRUE(box_keys.empty());
            EXPECT_TRUE(menuactive);
        }
        // Rows whose key was not used still have their box up, so it is dropped by hand before the
        // next row.
        msg_mode = 0;
    }
}

TEST_F(MenuMachinery, ScreenshotKeysActOverEverythingAndChangeNothingElse)
{
    // This box lets keys that are not answers go by unused, so a used F1 here shows that the
    // screenshot step runs ahead of the box step.
    M_StartMessage("Sure?", KeyRoutine, true);
    for (int key : { KEYD_F1, KEYD_PRTSCR })
    {
        // Reset for each key, so that the second key has to raise the flag itself.
        m_screenshot_required = false;
        EXPECT_TRUE(Key(key));
        EXPECT_TRUE(m_screenshot_required);
        EXPECT_EQ(msg_mode, 1);
    }
    EXPECT_TRUE(box_keys.empty());

    // Only key presses reach the menus.
    event_t up = { ev_keyup, 'y', 0 };
    // A press of 'y' would answer this box, so only the event's type can be what turns it away.
    EXPECT_FALSE(M_Responder(&up));
    EXPECT_EQ(msg_mode, 1);
}

TEST_F(MenuMachinery, TextBoxesEditTheirLine)
{
    M_StartMessageInput("Level?", InputRoutine);
    // Letters are stored in upper case and '-' becomes '_'. Code 200, the arrow and the mouse
    // button are swallowed without adding anything, so seven keys leave the four characters A_B1.
    for (int key : { (int)'a', (int)'-', (int)'b', (int)'1', 200, (int)KEYD_LEFTARROW, (int)KEYD_MOUSE1 })
        EXPECT_TRUE(Key(key));
    EXPECT_EQ(input_string, "A_B1");
    // Backspace and Delete both take off the last character: A_B1 becomes A_B, then A_.
    EXPECT_TRUE(Key(KEYD_BACKSPACE));
    EXPECT_TRUE(Key(KEYD_DELETE));
    EXPECT_EQ(input_string, "A_");
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(Key(KEYD_BACKSPACE));  // used on an empty line too
    EXPECT_EQ(input_string, "");

    // The line holds 64 characters at most, so the last 6 of these 70 presses change nothing.
    for (int i = 0; i < 70; i++)
        Key('x');
    EXPECT_EQ(input_string, std::string(64, 'X'));
    EXPECT_TRUE(Key(KEYD_ENTER));
    // Comparing the whole record also shows that the routine ran just once.
    EXPECT_EQ(box_texts, std::vector<std::string>{ std::string(64, 'X') });
    EXPECT_EQ(input_string, "");
    EXPECT_EQ(msg_mode, 0);
    EXPECT_FALSE(menuactive);

    M_StartMessageInput("Level?", InputRoutine);
    Key('m');
    EXPECT_TRUE(Key(KEYD_ESCAPE));
    // The typed 'm' is not passed on: Escape hands the routine a null pointer and empties the
    // line.
    EXPECT_EQ(box_texts.back(), "<cancelled>");
    EXPECT_EQ(input_string, "");
}

TEST_F(MenuMachinery, OptionNetAndTypingStepsComeBeforeNavigation)
{
    M_StartControlPanel();
    itemOn = 0;
    for (int *flag : { &option_menuon, &netgame_menuon })
    {
        *flag = 1;
        Key(KEYD_DOWNARROW);
        EXPECT_EQ(itemOn, 0) << "the page under the flag moved";
        *flag = 0;
    }

    // While a description is typed, hotkeys and shortcuts are letters.
    M_SetupNextMenu(&SaveDef);
    // The slots are read before one is selected, as SaveSelect then starts typing into slot 0's
    // description. The test ends with typing still on; the fixture's TearDown turns it off.
    M_ReadSaveStrings();
    itemOn = 0;
    M_SaveSelect(0);
    EXPECT_TRUE(Key('3'));
    EXPECT_TRUE(Key('-'));
    EXPECT_EQ(itemOn, 0);
    // The '-' stays as it is here, unlike in a text box, where it turns into '_'.
    EXPECT_STREQ(ex_slots[0].desc, "3-");
}

TEST_F(MenuMachinery, ShortcutsWhileNoMenuIsOpen)
{
    struct
    {
        int key;
        bool used;
    } unused_rows[] = { { 'x', false }, { KEYD_ENTER, false }, { KEYD_DOWNARROW, false } };
    for (const auto &r : unused_rows)
        EXPECT_EQ(Key(r.key), r.used) << r.key;
    EXPECT_FALSE(menuactive);

    // The HUD number runs from 0 to 119 and wraps both ways: '-' takes 0 to 119 and '=' takes 119
    // back to 0.
    screen_hud = 0;
    EXPECT_TRUE(Key('-'));
    EXPECT_EQ(screen_hud, 119);
    EXPECT_TRUE(Key('='));
    EXPECT_EQ(screen_hud, 0);
    EXPECT_EQ(Played(sfx_stnmov), 2);
    // With the automap up, both keys are passed on unused and the HUD number stays put.
    automapactive = true;
    EXPECT_FALSE(Key('-'));
    EXPECT_FALSE(Key('='));
    automapactive = false;
    EXPECT_EQ(screen_hud, 0);

    // Function keys are reached by counting up from F1, so the offset is one less than the number
    // on the key.
    EXPECT_TRUE(Key(KEYD_F1 + 3));  // F4
    EXPECT_TRUE(menuactive);
    EXPECT_EQ(currentMenu, &SoundDef);
    EXPECT_EQ(itemOn, 0);
    M_ClearMenus();

    EXPECT_TRUE(Key(KEYD_F1 + 2));  // F3
    EXPECT_EQ(currentMenu, &LoadDef);
    M_ClearMenus();

    // F8 flips a setting that is not part of the fixture, so the second press below puts it back
    // for later tests.
    const int messages = show_messages;
    EXPECT_TRUE(Key(KEYD_F1 + 7));  // F8
    EXPECT_EQ(show_messages, 1 - messages);
    Key(KEYD_F1 + 7);

    // Gamma runs from 0 to 5, so one step past 5 comes back to 0.
    usegamma = 5;
    EXPECT_TRUE(Key(KEYD_F11));
    EXPECT_EQ(usegamma, 0);
    EXPECT_TRUE(Key(KEYD_F11));
    EXPECT_EQ(usegamma, 1);
    Played(sfx_oof);

    // Outside a level: no quick save and no end game, a refusal sound.
    gamestate = GS_TITLE;
    EXPECT_TRUE(Key(KEYD_F1 + 5));  // F6
    EXPECT_TRUE(Key(KEYD_F1 + 6));  // F7
    EXPECT_EQ(Played(sfx_oof), 2);
    EXPECT_FALSE(menuactive);
    EXPECT_EQ(msg_mode, 0);

    // F2 on the title: the main menu opens under the refusal box.
    EXPECT_TRUE(Key(KEYD_F1 + 1));
    EXPECT_EQ(msg_mode, 1);
    EXPECT_EQ(msg_string, language["SaveWhenNotPlaying"]);
    Key(' ');
    EXPECT_TRUE(menuactive);
    EXPECT_EQ(currentMenu, &MainDef);
    M_ClearMenus();

    EXPECT_TRUE(Key(KEYD_F10));
    EXPECT_EQ(msg_mode, 1);
    // The quit box takes only a real answer, so a stray key cannot close it. With no page beneath,
    // 'n' leaves no menu open.
    EXPECT_TRUE(msg_needsinput);
    Key('n');
    EXPECT_FALSE(menuactive);

    Played(sfx_swtchn);
    EXPECT_TRUE(Key(KEYD_ESCAPE));
    EXPECT_TRUE(menuactive);
    EXPECT_EQ(currentMenu, &MainDef);
    EXPECT_EQ(Played(sfx_swtchn), 1);
}

// The sound page has four entries, and 1 and 3 are spacers. Down goes from 0 through 1 to 2, the
// wheel from 2 through 3 round to 0, and Up from 0 back through 3 to 2: two step sounds each, six
// in all.
TEST_F(MenuMachinery, NavigationSkipsSpacersAndSearchesHotkeysRoundTheEnd)
{
    M_StartControlPanel();
    M_SetupNextMenu(&SoundDef);
    itemOn = 0;
    Played(sfx_pstop);
    Key(KEYD_DOWNARROW);
    EXPECT_EQ(itemOn, 2);
    Key(KEYD_WHEEL_DN);
    EXPECT_EQ(itemOn, 0);
    Key(KEYD_UPARROW);
    EXPECT_EQ(itemOn, 2);
    EXPECT_EQ(Played(sfx_pstop), 6);  // a step sound per entry passed

    // Left and Right step the slider of a kind-2 entry.
    itemOn = 0;
    sfx_volume = 18;
    for (int key : { KEYD_RIGHTARROW, KEYD_PGDN, KEYD_RIGHTARROW })
        EXPECT_TRUE(Key(key));
    // The slider stops at 19, so of the three presses to the right only the first moves it from
    // 18. The 25 presses to the left stop at 0 in the same way. A press at either end is still
    // used and still sounds, which gives 3 + 25 = 28.
    EXPECT_EQ(sfx_volume, 19);
    for (int i = 0; i < 25; i++)
        Key(KEYD_LEFTARROW);
    EXPECT_EQ(sfx_volume, 0);
    EXPECT_EQ(Played(sfx_stnmov), 28);

    M_SetupNextMenu(&MainDef);
    struct
    {
        int from;
        int key;
        bool used;
        int to;
    } rows[] = {
        { 3, 'n', true, 0 },   // wraps past the end
        { 0, 'q', true, 5 },
        { 5, 'q', true, 5 },   // the cursor's own entry comes last
        { 2, 'z', false, 2 },  // no entry: the key goes on
        { 1, 'L', false, 1 },  // hotkeys are the lower-case key codes
    };
    for (const auto &r : rows)
    {
        // The search starts at the entry after the cursor, so each row sets its own starting
        // point.
        itemOn = r.from;
        EXPECT_EQ(Key(r.key), r.used) << r.key;
        EXPECT_EQ(itemOn, r.to) << r.key;
    }

    // Backspace goes to the parent, which restores its cursor.
    MainDef.last_choice = 4;
    M_SetupNextMenu(&SoundDef);
    itemOn = 2;
    EXPECT_TRUE(Key(KEYD_BACKSPACE));
    EXPECT_EQ(currentMenu, &MainDef);
    EXPECT_EQ(itemOn, 4);
    EXPECT_EQ(SoundDef.last_choice, 2);
    EXPECT_TRUE(Key(KEYD_BACKSPACE));  // no parent: stays, used
    EXPECT_EQ(currentMenu, &MainDef);

    // Escape closes and writes the configuration.
    unlink(cfgfile.c_str());
    itemOn = 1;
    Played(sfx_swtchx);
    EXPECT_TRUE(Key(KEYD_ESCAPE));
    EXPECT_FALSE(menuactive);
    EXPECT_EQ(MainDef.last_choice, 1);
    EXPECT_EQ(Played(sfx_swtchx), 1);
    EXPECT_EQ(access(cfgfile.c_str(), F_OK), 0);
}

TEST_F(MenuMachinery, TheConfigurationIsWrittenWheneverTheMenusClose)
{
    // The lambdas capture nothing, which is what lets them be stored as plain function pointers.
    struct
    {
        const char *how;
        void (*open)();
        void (*close)();
        bool written;
    } rows[] = {
        { "clear an open menu", [] { M_StartControlPanel(); }, [] { M_ClearMenus(); }, true },
        { "clear with none open", [] {}, [] { M_ClearMenus(); }, false },
        { "Escape", [] { M_StartControlPanel(); }, [] { Key(KEYD_ESCAPE); }, true },
        { "Mouse2", [] { M_StartControlPanel(); }, [] { Key(KEYD_MOUSE2); }, true },
        { "text box over a page answered",
          [] {
              M_StartControlPanel();
              M_StartMessageInput("?", InputRoutine);
          },
          [] { Key(KEYD_ENTER); }, true },
        // A box opened with no menu leaves none open: nothing to close.
        { "text box alone answered", [] { M_StartMessageInput("?", InputRoutine); },
          [] { Key(KEYD_ENTER); }, false },
    };
    for (const auto &r : rows)
    {
        r.open();
        // Removed after opening and before closing, so that a file found later can only come from
        // the close.
        unlink(cfgfile.c_str());
        // Set by hand so that closing has something to clear; a close that writes the
        // configuration must also drop the saved screenshot.
        save_screenshot_valid = true;
        r.close();
        EXPECT_EQ(access(cfgfile.c_str(), F_OK) == 0, r.written) << r.how;
        EXPECT_FALSE(menuactive) << r.how;
        if (r.written)
        {
            EXPECT_FALSE(save_screenshot_valid) << r.how;
        }
    }
}

TEST_F(MenuMachinery, TheCursorFlipsAfterTenTicsThenEveryEight)
{
    std::vector<int> flips;
    for (int tic = 1; tic <= 30; tic++)
    {
        const int before = whichSkull;
        M_Ticker();
        if (whichSkull != before)
            flips.push_back(tic);
    }
    // The first flip uses up ten tics and the later ones eight each: 10, 10 + 8 = 18, 18 + 8 = 26.
    // The next, at 34, falls outside the loop.
    EXPECT_EQ(flips, (std::vector<int>{ 10, 18, 26 }));
}

TEST_F(MenuMachinery, TheTickerSelectsAChangedLanguage)
{
    ASSERT_NE(language.GetName(0), nullptr);
    // Copied into a string, so the comparison at the end does not depend on a pointer into the
    // language table.
    const std::string current = language.GetName(0);
    krag_test::log_capture_c log;
    m_language = "KLINGON";
    M_Ticker();
    EXPECT_NE(log.Text().find("Unknown language: KLINGON\n"), std::string::npos);
    // An unknown name also counts as dealt with: the change mark is cleared although no such
    // language exists.
    EXPECT_EQ(m_language.modified, 0);

    m_language = current.c_str();
    M_Ticker();
    EXPECT_EQ(m_language.modified, 0);
    ASSERT_NE(language.GetName(-1), nullptr);
    EXPECT_EQ(language.GetName(-1), current);
}

TEST_F(MenuMachinery, TheMainPageDrawsItsPicturesAndCursor)
{
    M_StartControlPanel();
    itemOn = 2;
    // Positions are in units of a 320 by 200 screen with each picture's own offsets taken out, so
    // they compare directly with the page's coordinates.
    const std::vector<placed_s> drawn = DrawFrame();

    const char *entries[] = { "M_NGAME", "M_OPTION", "M_LOADG", "M_SAVEG", "M_RDTHIS", "M_QUITG" };
    for (int i = 0; i < 6; i++)
    {
        std::vector<placed_s> at = Named(drawn, entries[i]);
        ASSERT_EQ(at.size(), 1u) << entries[i];
        EXPECT_NEAR(at[0].x, 97, 0.5) << entries[i];
        EXPECT_NEAR(at[0].y, 64 + 15 * i, 0.5) << entries[i];
    }
    std::vector<placed_s> title = Named(drawn, "M_VORN");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NEAR(title[0].x, 94, 0.5);
    EXPECT_NEAR(title[0].y, 2, 0.5);
    std::vector<placed_s> cursor = Named(drawn, "M_SLCTR1");
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_NEAR(cursor[0].x, 97 - 24, 0.5);
    // The cursor stands 24 units left of its entry and 5 above it: for entry 2 that is x 73 and y
    // 64 + 30 - 5 = 89.
    EXPECT_NEAR(cursor[0].y, 64 + 15 * 2 - 5, 0.5);

    // The page sits on a darkened screen.
    std::vector<hud_test::op_s> quads = hud_test::Rec().Of(hud_test::OP_Quad);
    // The recording outlives DrawFrame. The darkening must be its first quad, or it would cover
    // the page's pictures.
    ASSERT_FALSE(quads.empty());
    EXPECT_FLOAT_EQ(quads[0].corners[0].a, 0.64f);
    EXPECT_FALSE(quads[0].texture);
}

TEST_F(MenuMachinery, AMessageBoxCentresItsLines)
{
    M_StartMessage("ONE\n\nTHREE", nullptr, false);
    const std::vector<placed_s> drawn = DrawFrame();
    font_c *font = M_StyleFont(dialog_style, 0);
    const int h = font->NominalHeight();
    // The empty middle line takes up height too, so the box is three lines tall. With a height of
    // 8 the top is 100 - 12 = 88, and the third line starts at 88 + 16 = 104.
    const float top = 100 - (3 * h) / 2;

    // The letters of the first line, then those of the third, two lines on.
    const image_c *o = font->CharImage('O');
    const image_c *t = font->CharImage('T');
    std::vector<placed_s> first, third;
    // ONE has no T and THREE has no O, so the first picture of each letter marks the start of its
    // line.
    for (const placed_s &p : drawn)
        if (p.image == o && first.empty())
            first.push_back(p);
        else if (p.image == t && third.empty())
            third.push_back(p);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_NEAR(first[0].x, 160 - font->StringWidth("ONE") / 2, 0.5);
    EXPECT_NEAR(first[0].y, top, 0.5);
    EXPECT_NEAR(third[0].x, 160 - font->StringWidth("THREE") / 2, 0.5);
    EXPECT_NEAR(third[0].y, top + 2 * h, 0.5);
}

TEST_F(MenuMachinery, FreedoomOneHasTwoHelpPagesAndSixEntries)
{
    EXPECT_EQ(MainDef.count, 6);
    EXPECT_EQ(MainDef.y, 64);
    EXPECT_STREQ(MainDef.entries[4].image_name, "M_RDTHIS");
    // The skill page goes back to the episode page here, while on freedoom2 it goes straight back
    // to the main page.
    EXPECT_EQ(SkillDef.parent, &EpiDef);

    M_StartControlPanel();
    M_ReadThis(0);
    EXPECT_EQ(Named(DrawFrame(), "HELP1").size(), 1u);
    Key(KEYD_ENTER);
    EXPECT_EQ(currentMenu, &ReadDef2);
    EXPECT_EQ(Named(DrawFrame(), "HELP2").size(), 1u);
    Key(KEYD_ENTER);
    EXPECT_EQ(currentMenu, &MainDef);
}

// Only the IWAD differs: the base SetUp asks Iwad() which world to load before it starts the
// menus.
class MenuMachineryFreedoom2 : public MenuMachinery
{
protected:
    const char *Iwad() const override { return krag_test::FREEDOOM2_WAD; }
};

TEST_F(MenuMachineryFreedoom2, WithoutASecondHelpPageTheMenusAreShorter)
{
    EXPECT_EQ(MainDef.count, 5);
    EXPECT_EQ(MainDef.y, 72);
    EXPECT_STREQ(MainDef.entries[4].image_name, "M_QUITG");
    EXPECT_EQ(SkillDef.parent, &MainDef);
    EXPECT_EQ(ReadDef1.x, 330);
    EXPECT_EQ(ReadDef1.y, 165);

    M_StartControlPanel();
    M_ReadThis(0);
    EXPECT_EQ(Named(DrawFrame(), "HELP").size(), 1u);
    Key(KEYD_ENTER);
    // A single Enter leads back to the main page, where freedoom1 needs two.
    EXPECT_EQ(currentMenu, &MainDef);

    // The quit entry answers to its hotkey at its new place.
    itemOn = 0;
    Key('q');
    EXPECT_EQ(itemOn, 4);
}
}  // namespace
