// The game menus on freedoom1 and freedoom2: episodes from the game
// definitions and the new games they request, the nightmare question, the
// volume sliders, the load and save pages over real slot folders, the
// typing of descriptions, quick save and quick load, end game and quit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qsl/games.h"
#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/sounds.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_loop.h"
#include "src/engine/e_main.h"
#include "src/engine/g_save.h"
#include "src/hud/hu_font.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/save/sv_chunk.h"
#include "src/save/sv_main.h"
#include "tests/menu/menu_harness.h"
#include "tests/support/log_capture.h"

using namespace menu_test;

namespace
{
// Fixture for these tests. Its helpers bring the menus or a level into a known state, then a test
// sends keys through Key and looks at the menu globals. A menu choice only sets gameaction;
// G_BigStuff carries it out, so a test that wants the result must call it.
class MenuPages : public menu_world
{
protected:
    void SetUp() override
    {
        // The base sets up the world first, so the two globals below hold their values when a test
        // starts. With save_page at 0, row n of the load and save pages is slot n.
        menu_world::SetUp();
        nodrawers = true;
        save_page = 0;
    }

    // Opens the episode page as the player does; the first drawing builds
    // its entries.
    void OpenEpisodes()
    {
        M_StartControlPanel();
        itemOn = 0;
        Key(KEYD_ENTER);
        // A failed ASSERT in a helper leaves the helper, not the test that called it.
        ASSERT_EQ(currentMenu, &EpiDef);
        DrawFrame();
    }

    // A level of the loaded IWAD is being played.
    void Play(const char *map)
    {
        // Skill 2 ends up in the headers SaveSlot writes, and the slot row test reads it back from
        // there.
        ASSERT_TRUE(krag_test::StartNewGame(map, 2));
        M_ClearMenus();
    }

    // The path of a slot's header file. The save writer, the file reader and the plain fopen in
    // these tests share it, so they all mean the same file.
    std::string SlotHead(int slot) { return SV_FileName(SV_SlotName(slot), "head"); }

    // The current game saved into a slot folder by the save-game writer.
    void SaveSlot(int slot, const char *desc)
    {
        // Cleared before writing, so that nothing of an earlier save stays beside the new header.
        SV_ClearSlot(SV_SlotName(slot));
        ASSERT_TRUE(G_SaveGameToFile(SlotHead(slot).c_str(), desc));
    }
};

TEST_F(MenuPages, FreedoomOneOffersFourEpisodesAndStartsTheChosenOne)
{
    OpenEpisodes();
    ASSERT_EQ(EpiDef.count, 4);
    for (int i = 0; i < 4; i++)
    {
        // Hotkeys count from '1' while entries count from 0, so entry 1 answers to '2'.
        EXPECT_EQ(EpiDef.entries[i].hotkey, '1' + i);
        EXPECT_EQ(EpiDef.entries[i].action, M_Episode);
    }
    EXPECT_STREQ(EpiDef.entries[1].image_name, "M_EPI2");

    // A hotkey moves the cursor to its entry, and Enter then chooses it. '2' lands on entry 1,
    // whose first map is E2M1.
    Key('2');
    Key(KEYD_ENTER);
    ASSERT_EQ(currentMenu, &SkillDef);
    EXPECT_EQ(itemOn, 2) << "the skill page opens on Hurt Me Plenty";
    // The skill is the row's index: the page opens on row 2, and 'u' moves to row 3, the gameskill
    // checked below.
    Key('u');
    Key(KEYD_ENTER);
    EXPECT_FALSE(menuactive);
    // The menu has closed, but no level has started yet; the request waits for G_BigStuff.
    ASSERT_EQ(gameaction, GA_NEW_GAME);

    G_BigStuff();
    ASSERT_EQ(gamestate, GS_PLAYING);
    ASSERT_TRUE(currmap);
    EXPECT_STREQ(currmap->name, "E2M1");
    EXPECT_EQ(gameskill, 3);
    EXPECT_EQ(deathmatch, 0);
}

TEST_F(MenuPages, NightmareIsAskedFirst)
{
    OpenEpisodes();
    Key(KEYD_ENTER);
    // With the skill page up, 'n' moves the cursor. Once the question is up, the same key means
    // no.
    Key('n');  // the skill's hotkey
    Key(KEYD_ENTER);
    ASSERT_EQ(msg_mode, 1);
    EXPECT_EQ(msg_string, language["NightMareCheck"]);
    EXPECT_FALSE(Key('x')) << "only the answers close the question";
    Key('n');
    EXPECT_EQ(gameaction, GA_NONE);
    // A refusal goes back to the skill page with the cursor still on nightmare, so the Enter below
    // asks again without the hotkey.
    EXPECT_TRUE(menuactive);

    Key(KEYD_ENTER);
    Key('y');
    EXPECT_FALSE(menuactive);
    ASSERT_EQ(gameaction, GA_NEW_GAME);
    G_BigStuff();
    EXPECT_EQ(gameskill, 4);
    EXPECT_STREQ(currmap->name, "E1M1");
}

// Two game definitions with the same picture each start their own first
// map: every entry keeps its own definition.
TEST_F(MenuPages, EpisodesSharingAPictureStartTheirOwnMaps)
{
    // The list of definitions is global. Its size is kept so that the end of the test can take off
    // just what was added.
    const int before = gamedefs.GetSize();
    for (const char *first : { "E3M1", "E4M1" })
    {
        // The twins differ in name and first map but share M_EPI1 with a definition of the IWAD,
        // so a lookup by picture would start the wrong map.
        gamedef_c *game = new gamedef_c();
        game->name.Set((std::string("TWIN_") + first).c_str());
        snprintf(game->firstmap, sizeof(game->firstmap), "%s", first);
        snprintf(game->namegraphic, sizeof(game->namegraphic), "M_EPI1");
        gamedefs.Append(game);
    }
    // Opened after the twins are appended, because the entries are built from the definitions when
    // the page is first drawn.
    OpenEpisodes();
    // Four episodes of the IWAD and two twins. The twins come last, as entries 4 and 5.
    ASSERT_EQ(EpiDef.count, 6);

    struct
    {
        int entry;
        const char *map;
    } rows[] = { { 0, "E1M1" }, { 4, "E3M1" }, { 5, "E4M1" } };
    for (const auto &r : rows)
    {
        // The new game of the round before closed the menu, so it is opened again and sent
        // straight to the episode page, whose entries are already built.
        M_StartControlPanel();
        M_SetupNextMenu(&EpiDef);
        itemOn = r.entry;
        Key(KEYD_ENTER);
        // The second Enter takes the skill page's opening row, which needs no confirmation.
        Key(KEYD_ENTER);
        ASSERT_EQ(gameaction, GA_NEW_GAME) << r.map;
        G_BigStuff();
        EXPECT_STREQ(currmap->name, r.map);
    }
    // Removed from the end, so the indices of the IWAD's own definitions do not move.
    while (gamedefs.GetSize() > before)
        gamedefs.RemoveObject(gamedefs.GetSize() - 1);
}

// The same fixture on another IWAD. Tests written for MenuPages are not run again here; googletest
// runs a TEST_F with the fixture it names.
class MenuPagesFreedoom2 : public MenuPages
{
protected:
    const char *Iwad() const override { return krag_test::FREEDOOM2_WAD; }
};

TEST_F(MenuPagesFreedoom2, OneEpisodeWithHotkeyOne)
{
    OpenEpisodes();
    ASSERT_EQ(EpiDef.count, 1);
    EXPECT_EQ(EpiDef.entries[0].hotkey, '1');
    // The first Enter chooses the episode, the second the skill page's opening row, hence
    // gameskill 2 below.
    Key(KEYD_ENTER);
    Key(KEYD_ENTER);
    ASSERT_EQ(gameaction, GA_NEW_GAME);
    G_BigStuff();
    EXPECT_STREQ(currmap->name, "MAP01");
    EXPECT_EQ(gameskill, 2);
}

TEST_F(MenuPages, TheSoundPageDrawsItsSlidersAtTheirValues)
{
    // Two different values, so that a slider drawn with the other one's volume would show.
    sfx_volume = 8;
    music_volume = 19;
    // Function keys have consecutive codes, so F1 + 3 is F4.
    Key(KEYD_F1 + 3);  // F4
    const std::vector<placed_s> drawn = DrawFrame();

    // Both sliders together: two ends, two knobs and 2 * 20 middle pieces. The bar starts at x 88
    // with 8 units a step, so the effects knob at volume 8 stands at 88 + 64 = 152.
    struct
    {
        const char *piece;
        size_t count;
        int x0, y;
    } rows[] = {
        { "M_THERML", 2, 80, 64 + 15 },
        { "M_THERMM", 40, 88, 64 + 15 },
        { "M_THERMR", 2, 88 + 20 * 8, 64 + 15 },
        { "M_THERMO", 2, 88 + 8 * 8, 64 + 15 },
    };
    for (const auto &r : rows)
    {
        // Pieces come back in drawing order, the effects slider's before the music slider's, so
        // the second half of the list starts at index count / 2: 20 for the middle pieces, 1 for
        // the others.
        std::vector<placed_s> at = Named(drawn, r.piece);
        ASSERT_EQ(at.size(), r.count) << r.piece;
        EXPECT_NEAR(at[0].x, r.x0, 0.5) << r.piece;
        EXPECT_NEAR(at[0].y, r.y, 0.5) << r.piece;
        EXPECT_NEAR(at[0].w, 9, 0.5) << r.piece;  // a step and one
        // The music slider two rows lower.
        EXPECT_NEAR(at[r.count / 2].y, r.y + 30, 0.5) << r.piece;
    }
    EXPECT_NEAR(Named(drawn, "M_THERMO")[1].x, 88 + 19 * 8, 0.5);
    // The last middle piece of the effects slider is at 240, the same x as a knob at 19, so the
    // highest volume still lies on the bar.
    EXPECT_NEAR(Named(drawn, "M_THERMM")[19].x, 88 + 19 * 8, 0.5);
    EXPECT_EQ(Named(drawn, "M_SVOL").size(), 1u);
}

TEST_F(MenuPages, TheVolumeSlidersStopAtTheirEnds)
{
    // Choice -2 raises the volume by one, -1 lowers it by one and 0 leaves it alone. The range is
    // 0 to 19, and a step past either end changes nothing.
    struct
    {
        void (*action)(int);
        int *volume;
        int from;
        int choice;
        int to;
    } rows[] = {
        { M_SfxVol, &sfx_volume, 8, -2, 9 },    { M_SfxVol, &sfx_volume, 18, -2, 19 },
        { M_SfxVol, &sfx_volume, 19, -2, 19 },  { M_SfxVol, &sfx_volume, 0, -1, 0 },
        { M_SfxVol, &sfx_volume, 1, -1, 0 },    { M_SfxVol, &sfx_volume, 5, 0, 5 },
        { M_MusicVol, &music_volume, 19, -2, 19 }, { M_MusicVol, &music_volume, 0, -1, 0 },
        { M_MusicVol, &music_volume, 10, -1, 9 },
    };
    for (const auto &r : rows)
    {
        *r.volume = r.from;
        r.action(r.choice);
        EXPECT_EQ(*r.volume, r.to) << r.from << " " << r.choice;
    }
}

TEST_F(MenuPages, SlotRowsComeFromEachSlotsOwnHeader)
{
    Play("E1M1");
    SaveSlot(3, "A REAL SAVE");
    // The bytes of a real header, from which the cut files for rows 2 and 4 are made.
    const std::string good = krag_test::ReadFile(SlotHead(3));
    // Row 0 has no folder at all; 1 a header that is not one; 2 a cut
    // file; 3 the real save; 4 a file cut inside its globals.
    SV_ClearSlot(SV_SlotName(1));
    dir.Write(std::string("savegame/") + SV_SlotName(1) + "/head.ksg", "not a save game at all");
    SV_ClearSlot(SV_SlotName(2));
    dir.Write(std::string("savegame/") + SV_SlotName(2) + "/head.ksg", good.substr(0, 10));
    SV_ClearSlot(SV_SlotName(4));
    dir.Write(std::string("savegame/") + SV_SlotName(4) + "/head.ksg", good.substr(0, 60));

    // Takes in what is logged while the broken headers are read, until the end of the test.
    krag_test::log_capture_c quiet;
    M_StartControlPanel();
    // Opening the page is what reads the headers into ex_slots, so the files must be in place
    // before it.
    M_LoadGame(0);
    ASSERT_EQ(currentMenu, &LoadDef);

    // Empty and corrupt are separate states: a slot without a folder is empty, while a header that
    // cannot be read is corrupt and gets its own text.
    struct
    {
        int row;
        bool empty, corrupt;
        const char *desc;
    } rows[] = {
        { 0, true, false, language["EmptySlot"] },
        { 1, false, true, language["Corrupt_Slot"] },
        { 2, false, true, language["Corrupt_Slot"] },
        { 3, false, false, "A REAL SAVE" },
        { 4, false, true, language["Corrupt_Slot"] },
    };
    for (const auto &r : rows)
    {
        EXPECT_EQ(ex_slots[r.row].empty, r.empty) << r.row;
        EXPECT_EQ(ex_slots[r.row].corrupt, r.corrupt) << r.row;
        EXPECT_STREQ(ex_slots[r.row].desc, r.desc) << r.row;
    }
    EXPECT_STREQ(ex_slots[3].mapname, "E1M1");
    EXPECT_EQ(ex_slots[3].skill, 2);
    EXPECT_EQ(ex_slots[3].netgame, 0);
    // Which game and what time depend on the run, so these two are only checked for not being
    // blank.
    EXPECT_NE(ex_slots[3].gamename[0], 0);
    EXPECT_NE(ex_slots[3].timestr[0], 0);

    // The page draws over every kind of row, details under the cursor.
    for (int row = 0; row < SAVE_SLOTS; row++)
    {
        itemOn = row;
        DrawFrame();
    }

    // Choosing a row asks for its slot; an empty one too.
    itemOn = 3;
    Key(KEYD_ENTER);
    EXPECT_EQ(gameaction, GA_LOAD_GAME);
    EXPECT_FALSE(menuactive);
}

TEST_F(MenuPages, PagesRunFromOneToAHundred)
{
    M_StartControlPanel();
    M_LoadGame(0);
    // Called to use up the sounds of opening the page, so that they do not count in the first row
    // below.
    Played(sfx_swtchn);
    struct
    {
        int from;
        int key;
        int to;
        // The switch sound goes with a real turn of the page, so a key at either end, or a setting
        // pulled back into range, makes none.
        int page_sounds;
    } rows[] = {
        { 0, KEYD_LEFTARROW, 0, 0 },  { 0, KEYD_RIGHTARROW, 1, 1 }, { 1, KEYD_PGUP, 0, 1 },
        { 98, KEYD_PGDN, 99, 1 },     { 99, KEYD_RIGHTARROW, 99, 0 },
        // A page setting from the configuration file beyond the pages.
        { 500, KEYD_RIGHTARROW, 99, 0 }, { -7, KEYD_LEFTARROW, 0, 0 },
    };
    for (const auto &r : rows)
    {
        save_page = r.from;
        Played(sfx_stnmov);
        // The key counts as handled even where the page cannot turn.
        EXPECT_TRUE(Key(r.key));
        EXPECT_EQ(save_page, r.to) << r.from << " " << r.key;
        EXPECT_EQ(Played(sfx_swtchn), r.page_sounds) << r.from << " " << r.key;
    }
    // The slot of a row counts the pages before it.
    save_page = 99;
    // With eight rows a page this is slot 99 * 8 + 7 = 799, the last one. The check is that a load
    // is requested.
    itemOn = 7;
    Key(KEYD_ENTER);
    EXPECT_EQ(gameaction, GA_LOAD_GAME);
}

TEST_F(MenuPages, TheFooterShowsThePageAndTheDetailsOfTheRowUnderTheCursor)
{
    Play("E1M1");
    SaveSlot(1, "DETAILS");
    M_StartControlPanel();

    // "< PREV" only after the first page, "NEXT >" only before the last.
    font_c *font = M_StyleFont(load_style, 2);
    struct
    {
        int page;
        bool prev, next;
    } rows[] = { { 0, false, true }, { 50, true, true }, { 99, true, false } };
    for (const auto &r : rows)
    {
        // The page is set before M_LoadGame, which reads the slots of the page it finds there.
        save_page = r.page;
        M_LoadGame(0);
        const std::vector<placed_s> drawn = DrawFrame();
        size_t lt = 0, gt = 0;
        for (const placed_s &p : drawn)
        {
            // A match adds one, so lt and gt count how often each arrow was drawn.
            lt += p.image == font->CharImage('<');
            gt += p.image == font->CharImage('>');
        }
        EXPECT_EQ(lt, r.prev ? 1u : 0u) << r.page;
        EXPECT_EQ(gt, r.next ? 1u : 0u) << r.page;
    }

    // The four detail lines only for a readable save under the cursor,
    // and not while its description is typed.
    save_page = 0;
    M_LoadGame(0);
    itemOn = 0;
    // Row 0 has no save, so this is the page without details, the base for the comparison below.
    const size_t empty_row = DrawFrame().size();
    itemOn = 1;
    const size_t save_row = DrawFrame().size();
    // Each character drawn is a picture of its own, so the detail lines add well over ten.
    EXPECT_GT(save_row, empty_row + 10);
    M_SaveGame(0);
    itemOn = 1;
    // Choosing the row starts the typing of its description, which hides the details again.
    M_SaveSelect(1);
    EXPECT_LT(DrawFrame().size(), save_row);
}

TEST_F(MenuPages, DescriptionsAreTypedWithinTheirLimits)
{
    Play("E1M1");
    M_StartControlPanel();
    M_SaveGame(0);
    ASSERT_EQ(currentMenu, &SaveDef);
    EXPECT_TRUE(need_save_screenshot);

    // Escape gives an empty row its text back.
    itemOn = 0;
    // Enter on a row starts typing; the empty slot's text gives way to an empty description.
    Key(KEYD_ENTER);
    ASSERT_TRUE(saveStringEnter);
    EXPECT_STREQ(ex_slots[0].desc, "");
    Key('a');
    Key(KEYD_ESCAPE);
    EXPECT_FALSE(saveStringEnter);
    EXPECT_STREQ(ex_slots[0].desc, language["EmptySlot"]);

    // 23 narrow characters at most.
    Key(KEYD_ENTER);
    // Thirty presses are more than the limit, so the last seven must be dropped.
    for (int i = 0; i < 30; i++)
        Key('i');
    EXPECT_EQ(strlen(ex_slots[0].desc), 23u);
    // Wide characters stop at 175 units.
    for (int i = 0; i < 23; i++)
        Key(KEYD_BACKSPACE);
    EXPECT_STREQ(ex_slots[0].desc, "");
    for (int i = 0; i < 23; i++)
        Key('w');
    // Letters are stored as capitals, so the width of 'W' is the one that counts.
    font_c *font = M_StyleFont(save_style, 1);
    EXPECT_LE(font->StringWidth(ex_slots[0].desc), 175);
    // One more W would pass 175, which shows that typing stopped at the limit and not earlier.
    EXPECT_GT(font->StringWidth(ex_slots[0].desc) + font->CharWidth('W'), 175);
    // Fewer than 23 characters, so it was the width that stopped the typing and not the count.
    EXPECT_LT(strlen(ex_slots[0].desc), 23u);

    // An empty description saves nothing; a typed one saves that row.
    for (int i = 0; i < 30; i++)
        Key(KEYD_BACKSPACE);
    // Enter on an empty description ends the typing without a request, and the next Enter starts
    // it afresh.
    Key(KEYD_ENTER);
    EXPECT_FALSE(saveStringEnter);
    EXPECT_EQ(gameaction, GA_NONE);
    Key(KEYD_ENTER);
    for (int key : { 'm', 'y', ' ', 's', 'a', 'v', 'e' })
        Key(key);
    Key(KEYD_ENTER);
    EXPECT_FALSE(menuactive);
    ASSERT_EQ(gameaction, GA_SAVE_GAME);
    // The file is written here, so the load page opened below reads the description from disk.
    G_BigStuff();

    M_StartControlPanel();
    M_LoadGame(0);
    EXPECT_STREQ(ex_slots[0].desc, "MY SAVE");
}

TEST_F(MenuPages, SavingIsRefusedOutsideALevel)
{
    // Set by hand, as no level is running; the refusal comes as a message and the main menu stays
    // the current page.
    gamestate = GS_TITLE;
    M_StartControlPanel();
    M_SaveGame(0);
    EXPECT_EQ(msg_mode, 1);
    EXPECT_EQ(msg_string, language["SaveWhenNotPlaying"]);
    EXPECT_EQ(currentMenu, &MainDef);
}

TEST_F(MenuPages, QuickSaveAndLoadUseTheQuickSlotsOwnHeader)
{
    Play("E1M1");
    // The values of quickSaveSlot: -1 is no slot yet, -2 is waiting for the player to pick one,
    // and 0 or more is the chosen row.
    EXPECT_EQ(quickSaveSlot, -1);

    // The first F6 opens the save page; the row saved becomes the slot.
    EXPECT_TRUE(Key(KEYD_F1 + 5));
    ASSERT_EQ(currentMenu, &SaveDef);
    EXPECT_EQ(quickSaveSlot, -2);
    itemOn = 2;
    Key(KEYD_ENTER);
    for (int key : { 'q', 'u', 'i', 'c', 'k' })
        Key(key);
    Key(KEYD_ENTER);
    // The slot is settled when the description is entered, before G_BigStuff writes the save.
    EXPECT_EQ(quickSaveSlot, 2);
    G_BigStuff();

    // Another page shown since: its row 2 is someone else's.
    save_page = 1;
    // Slot 10 is row 2 of page 1, since 10 = 1 * 8 + 2: the same row as the quick slot, on another
    // page.
    SaveSlot(10, "OTHER PAGE");
    M_StartControlPanel();
    M_LoadGame(0);
    // ex_slots now holds page 1, so a question built from ex_slots[2] would name the wrong save.
    EXPECT_STREQ(ex_slots[2].desc, "OTHER PAGE");
    M_ClearMenus();

    EXPECT_TRUE(Key(KEYD_F1 + 5));
    ASSERT_EQ(msg_mode, 1);
    EXPECT_NE(msg_string.find("QUICK"), std::string::npos) << msg_string;
    EXPECT_EQ(msg_string.find("OTHER PAGE"), std::string::npos) << msg_string;
    Key('y');
    ASSERT_EQ(gameaction, GA_SAVE_GAME);
    G_BigStuff();
    // Quick saving to page 0 must leave the page the player last looked at.
    EXPECT_EQ(save_page, 1);
    M_StartControlPanel();
    // Page 0 is shown for a moment to see that the save went to slot 2, then page 1 is put back
    // for the quick load checks.
    save_page = 0;
    M_LoadGame(0);
    EXPECT_STREQ(ex_slots[2].desc, "QUICK");
    save_page = 1;
    M_ClearMenus();

    EXPECT_TRUE(Key(KEYD_F1 + 8));  // F9
    ASSERT_EQ(msg_mode, 1);
    EXPECT_NE(msg_string.find("QUICK"), std::string::npos) << msg_string;
    Key('n');
    EXPECT_EQ(gameaction, GA_NONE);
    Key(KEYD_F1 + 8);
    Key('y');
    EXPECT_EQ(gameaction, GA_LOAD_GAME);
    EXPECT_EQ(save_page, 1) << "the page shown stays";
    G_BigStuff();
    EXPECT_EQ(gamestate, GS_PLAYING);
}

TEST_F(MenuPages, ALoadRefusedFromTheLoadPageIsShownOverTheGame)
{
    Play("E1M1");
    SaveSlot(1, "GOOD");
    // Clearing leaves a slot folder to write into, which the fopen below needs.
    SV_ClearSlot(SV_SlotName(2));
    FILE *fp = fopen(SlotHead(2).c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fputs("KragSave and then nothing a save holds", fp);
    fclose(fp);

    const struct
    {
        // Row 0 has no file to open; row 2 has one whose content is not a save.
        int row;
        const char *shown;
    } rows[] = {
        { 0, "cannot open slot000/head.ksg" },
        { 2, "Savegame is corrupt !" },
    };
    for (const auto &row : rows)
    {
        M_StartControlPanel();
        M_LoadGame(0);
        itemOn = row.row;
        Key(KEYD_ENTER);
        // The menu closes as soon as the row is chosen. The load fails later, inside G_BigStuff,
        // so the error comes up as a box over the running game.
        EXPECT_FALSE(menuactive);
        ASSERT_EQ(gameaction, GA_LOAD_GAME);
        {
            krag_test::log_capture_c quiet;
            G_BigStuff();
        }
        EXPECT_EQ(gamestate, GS_PLAYING) << row.row;
        ASSERT_EQ(msg_mode, 1) << row.row;
        EXPECT_NE(msg_string.find(row.shown), std::string::npos) << msg_string;
        // Every line of the box fits the screen.
        font_c *font = M_StyleFont(dialog_style, 0);
        size_t start = 0;
        // Splits the text at its newlines. "ab\ncd" gives 0 to 2, then 3 to 5, and start becomes
        // 6, past the size of 5, which ends the loop. Without a further newline the end of the
        // text closes the last line.
        for (size_t end; start <= msg_string.size(); start = end + 1)
        {
            end = msg_string.find('\n', start);
            if (end == std::string::npos)
                end = msg_string.size();
            const std::string line = msg_string.substr(start, end - start);
            // 320 is the full width of the virtual screen.
            EXPECT_LE(font->StringWidth(line.c_str()), 320) << line;
        }
        DrawFrame();
        EXPECT_TRUE(Key('x'));
        // The menu was closed before the box came up, so answering the box does not bring it back.
        EXPECT_FALSE(menuactive) << row.row;
    }
}

TEST_F(MenuPages, QuickLoadWithoutASlotSaysSo)
{
    Key(KEYD_F1 + 8);
    ASSERT_EQ(msg_mode, 1);
    // No quick save has been made, so there is no slot to ask about and the key brings up a plain
    // message.
    EXPECT_EQ(msg_string, language["NoQuickSaveSlot"]);
    EXPECT_TRUE(Key('x'));  // any key answers
}

TEST_F(MenuPages, AQuestionTextThatIsNoFormatShowsAsItStands)
{
    // Our texts, then a data file's that replaces one.
    const std::string ours =
        krag_test::ReadFile(std::string(KRAG_GAME_DIR) + "/vorn_qsl/language.ldf");
    // In the printf family %n takes an argument to write through and prints nothing, so this text
    // must reach the box unformatted.
    const char lang[] = "<LANGUAGES>\n[ENGLISH]\nQuickLoad = \"Load %n now?\";\n";
    QSL_LanguageInit();
    // The order matters: the second text replaces QuickLoad from the first, and the other entries
    // stay.
    ASSERT_TRUE(QSL_ReadLangs(ours.data(), (int)ours.size()));
    ASSERT_TRUE(QSL_ReadLangs(lang, (int)strlen(lang)));
    QSL_LanguageCleanUp();
    // Selected after both texts are read, so that lookups find the replaced entry.
    language.Select("ENGLISH");
    ASSERT_STREQ(language["QuickLoad"], "Load %n now?");

    Play("E1M1");
    SaveSlot(0, "TEXT");
    // Slot and page are set by hand in place of a first quick save; together they name slot 0,
    // saved above.
    quickSaveSlot = 0;
    quickSavePage = 0;
    Key(KEYD_F1 + 8);
    ASSERT_EQ(msg_mode, 1);
    EXPECT_EQ(msg_string, "Load %n now?");
}

TEST_F(MenuPages, EndGameAsksInALevelOnly)
{
    Play("E1M1");
    // The option page's row closes the option pages.
    M_StartControlPanel();
    option_menuon = 1;
    M_EndGame(0);
    EXPECT_EQ(option_menuon, 0);
    ASSERT_EQ(msg_mode, 1);
    EXPECT_EQ(msg_string, language["EndGameCheck"]);
    // Space does not count as yes, so no end of the game is requested.
    Key(' ');
    EXPECT_EQ(gameaction, GA_NONE);
    M_ClearMenus();
    // F7 asks the same question with the menu closed; here 'y' requests the end of the game.
    EXPECT_TRUE(Key(KEYD_F1 + 6));  // F7
    Key('y');
    EXPECT_EQ(gameaction, GA_END_GAME);
    EXPECT_FALSE(menuactive);
}

// The farewell sound the quit plays, told by the sound seam of the child
// that quits.
struct sound_seam_s quit_seam = {
    [](sfx_s *sound, int category, position_c *, int) {
        // Finds the definition whose index is the sound's first entry and prints its name to
        // stderr, where the exit check looks for it.
        for (int i = 0; i < sfxdefs.GetSize(); i++)
            if (sfxdefs[i] && sound && sound->sounds[0] == i)
                fprintf(stderr, "SOUND %s category %d\n", (const char *)sfxdefs[i]->name, category);
    },
    [](position_c *) {},
};

TEST_F(MenuPages, QuitAsksThenShutsDownWithAFarewell)
{
    // "n" and Space keep the program running, and the page open.
    M_StartControlPanel();
    // The casts give the list a single element type, which the loop over a braced list needs.
    for (int key : { (int)'n', (int)' ', (int)KEYD_ESCAPE })
    {
        M_QuitKRAG(0);
        ASSERT_EQ(msg_mode, 1);
        // Searched for and not compared whole, as the question may hold more than the prompt.
        EXPECT_NE(msg_string.find(language["PressToQuit"]), std::string::npos);
        EXPECT_TRUE(Key(key));
        EXPECT_TRUE(menuactive);
    }

    M_QuitKRAG(0);
    // The answer runs in a child process, so the exit and the replaced sound seam do not touch
    // this one. The child must end with code 0 and its stderr must match one of the eight farewell
    // sounds.
    EXPECT_EXIT(
        {
            sound_seam = &quit_seam;
            Key('y');
        },
        testing::ExitedWithCode(0),
        "SOUND (PLDETH|DMPAIN|POPAIN|SLOP|TELEPT|POSIT1|POSIT3|SGTATK) category 0");
}
}  // namespace
