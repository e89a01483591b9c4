// The picture pages of the menus: the main menu, the episode and skill
// choice that start a new game, the sound volumes with their sliders, and
// the help pages; also the shorter form of the pages for an IWAD without a
// second help picture.
#include <cstdio>
#include <vector>

#include "qsl/games.h"
#include "qsl/language.h"
#include "qsl/levels.h"
#include "src/engine/e_main.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/system/i_system.h"
#include "src/menu/m_menu.h"
#include "src/menu/m_menu_local.h"
#include "src/menu/m_option.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/render/w_image.h"
#include "src/engine/w_wad.h"
#include "src/menu/wi_stuff.h"

// Each page is a menupage_t record that joins an entry table to a draw routine, and an entry's
// action gets the chosen row and often moves on through M_SetupNextMenu. M_InitPages has to run
// first, because it fills the main menu's table and looks up the pictures that the draw routines
// use. A new game goes from M_NewGame to the episode page, whose row is kept in chosen_epi, then
// to the skill page, and DoStartLevel turns both choices into a deferred new game. The episode
// list is built by the first draw of its page, not at start-up.
static void M_DrawMainMenu();
static void M_DrawEpisode();
static void M_DrawNewGame();
static void M_DrawReadThis1();
static void M_DrawReadThis2();
static void M_DrawSound();

// The pictures looked up at start-up.
static const image_c *main_title;
static const image_c *menu_readthis[2];
static const image_c *title_newg, *title_skill, *title_episod, *title_svol;
static const image_c *therm_l, *therm_m, *therm_r, *therm_o;

//
// The pages
//

// The main menu's six entries in their long form; the short form drops
// the help entry.
static const menuentry_t MAIN_ENTRIES[6] = {
    { 1, "M_NGAME", nullptr, M_NewGame, 'n' },   { 1, "M_OPTION", nullptr, M_Options, 'o' },
    { 1, "M_LOADG", nullptr, M_LoadGame, 'l' },  { 1, "M_SAVEG", nullptr, M_SaveGame, 's' },
    { 1, "M_RDTHIS", nullptr, M_ReadThis, 'r' }, { 1, "M_QUITG", nullptr, M_QuitKRAG, 'q' },
};
// Empty until M_InitPages copies MAIN_ENTRIES into it; the short form then overwrites row 4, so
// the help entry has to stay at row 4 and the quit entry at row 5.
static menuentry_t MainMenu[6];
menupage_t MainDef = { 6, nullptr, MainMenu, &main_menu_style, M_DrawMainMenu, 97, 64, 0 };

// Until the episode page is first drawn it holds a placeholder.
static menuentry_t WorkingEntry[1] = { { 1, "", nullptr, nullptr, 'w' } };
// While this is empty the list has not been built yet; M_DrawEpisode tests exactly that.
static std::vector<menuentry_t> EpisodeMenu;
// The game definition of each episode entry, so that episodes sharing a
// picture (or having none) each start their own.
static std::vector<const gamedef_c *> episode_games;
menupage_t EpiDef = { 1, &MainDef, WorkingEntry, &episode_style, M_DrawEpisode, 48, 63, 0 };
// The row chosen on the episode page, an index into both EpiDef.entries and episode_games.
int chosen_epi = 0;

// The row index is passed on as the skill number, so the order of these entries matters: row 0
// starts skill 0 and row 4 asks for confirmation first.
static menuentry_t SkillMenu[5] = {
    { 1, "M_JKILL", nullptr, M_ChooseSkill, 'p' }, { 1, "M_ROUGH", nullptr, M_ChooseSkill, 'r' },
    { 1, "M_HURT", nullptr, M_ChooseSkill, 'h' },  { 1, "M_ULTRA", nullptr, M_ChooseSkill, 'u' },
    { 1, "M_NMARE", nullptr, M_ChooseSkill, 'n' },
};
// The cursor starts on row 2, "M_HURT".
menupage_t SkillDef = { 5, &EpiDef, SkillMenu, &skill_style, M_DrawNewGame, 48, 63, 2 };

// A help page has one entry without a picture, so that choosing it turns to the next page.
static menuentry_t ReadMenu1[1] = { { 1, "", nullptr, M_ReadThis2, 0 } };
menupage_t ReadDef1 = { 1, &MainDef, ReadMenu1, &menu_def_style, M_DrawReadThis1, 280, 185, 0 };

static menuentry_t ReadMenu2[1] = { { 1, "", nullptr, M_FinishReadThis, 0 } };
menupage_t ReadDef2 = { 1, &ReadDef1, ReadMenu2, &menu_def_style, M_DrawReadThis2, 330, 175, 0 };

// The skipped rows 1 and 3 leave room for the sliders that M_DrawSound puts there.
static menuentry_t SoundMenu[4] = {
    { 2, "M_SFXVOL", nullptr, M_SfxVol, 's' },
    { -1, "", nullptr, nullptr, 0 },
    { 2, "M_MUSVOL", nullptr, M_MusicVol, 'm' },
    { -1, "", nullptr, nullptr, 0 },
};
menupage_t SoundDef = { 4, &MainDef, SoundMenu, &sound_vol_style, M_DrawSound, 80, 64, 0 };

static bool LumpExists(const char *name)
{
    return W_CheckNumForName2(name) >= 0;
}

static const image_c *Picture(const char *name)
{
    return W_ImageLookup(name, INS_Graphic, 0);
}

void M_InitPages()
{
    // The long form first: a second start-up (tests) may load another IWAD.
    for (int i = 0; i < 6; i++)
        MainMenu[i] = MAIN_ENTRIES[i];
    MainDef.count = 6;
    MainDef.y = 64;
    MainDef.last_choice = 0;
    SkillDef.parent = &EpiDef;
    SkillDef.last_choice = 2;
    ReadDef1.x = 280;
    ReadDef1.y = 185;
    ReadMenu1[0].action = M_ReadThis2;
    // EpiDef.entries may still point into EpisodeMenu, so it returns to the placeholder before the
    // vector is cleared.
    EpiDef.entries = WorkingEntry;
    EpiDef.count = 1;
    EpiDef.last_choice = 0;
    EpisodeMenu.clear();
    episode_games.clear();
    chosen_epi = 0;
    for (menupage_t *page : { &SoundDef, &ReadDef1, &ReadDef2 })
        page->last_choice = 0;
    // The pictures are looked up on first draw and then kept; clearing them makes the next draw
    // look them up again in the data now loaded. The main menu gets the same from the copy above.
    for (menuentry_t &entry : SkillMenu)
        entry.image = nullptr;
    for (menuentry_t &entry : SoundMenu)
        entry.image = nullptr;

    therm_l = Picture("M_THERML");
    therm_m = Picture("M_THERMM");
    therm_r = Picture("M_THERMR");
    therm_o = Picture("M_THERMO");
    title_svol = Picture("M_SVOL");
    title_newg = Picture("M_NEWG");
    title_skill = Picture("M_SKILL");
    title_episod = Picture("M_EPISOD");
    // Where a picture has two possible names, the lump is checked first and the second name is the
    // fallback.
    main_title = Picture(LumpExists("M_QELT") ? "M_QELT" : "M_VORN");
    const bool selector = LumpExists("M_SLCTR1") && LumpExists("M_SLCTR2");
    menu_skull[0] = Picture(selector ? "M_SLCTR1" : "M_SKULL1");
    menu_skull[1] = Picture(selector ? "M_SLCTR2" : "M_SKULL2");
    menu_readthis[0] = Picture(LumpExists("HELP") ? "HELP" : "HELP1");

    if (LumpExists("HELP2"))
    {
        menu_readthis[1] = Picture("HELP2");
    }
    else
    {
        menu_readthis[1] = Picture("CREDIT");
        // The quit entry replaces the help entry in row 4, and the count of 5 hides the old row 5.
        MainMenu[4] = MainMenu[5];
        MainDef.count = 5;
        MainDef.y = 72;
        // The skill page's way back skips the episode page in this form.
        SkillDef.parent = &MainDef;
        ReadDef1.x = 330;
        ReadDef1.y = 165;
        // Without a second help page, choosing the first one returns straight to the main menu.
        ReadMenu1[0].action = M_FinishReadThis;
    }

    M_InitSlotPages();
}

//
// Main menu and help pages
//

static void M_DrawMainMenu()
{
    HUD_DrawImage(94, 2, main_title);
}

void M_ReadThis(int)
{
    M_SetupNextMenu(&ReadDef1);
}

void M_ReadThis2(int)
{
    M_SetupNextMenu(&ReadDef2);
}

void M_FinishReadThis(int)
{
    M_SetupNextMenu(&MainDef);
}

static void M_DrawReadThis1()
{
    HUD_StretchImage(0, 0, 320, 200, menu_readthis[0]);
}

static void M_DrawReadThis2()
{
    HUD_StretchImage(0, 0, 320, 200, menu_readthis[1]);
}

//
// New game: episode and skill
//

void M_NewGame(int)
{
    if (netgame)
    {
        M_StartMessage(language["NewNetGame"], nullptr, false);
        return;
    }
    M_SetupNextMenu(&EpiDef);
}

static void BuildEpisodeMenu()
{
    if (gamedefs.GetSize() == 0)
        I_Error("No defined episodes !\n");

    // Games whose first map is absent are left out, so a row number can differ from the index in
    // gamedefs. If the first of three is absent, row 0 stands for gamedefs[1]. Both vectors grow
    // together to keep that link.
    for (int i = 0; i < gamedefs.GetSize(); i++)
    {
        const gamedef_c *game = gamedefs[i];
        if (!LumpExists(game->firstmap))
            continue;

        menuentry_t entry = { 1, "", nullptr, M_Episode, 0 };
        snprintf(entry.image_name, sizeof(entry.image_name), "%.8s", game->namegraphic);
        // The size is read before the entry is added, so the first row gets '1' and the second
        // '2'.
        entry.hotkey = static_cast<char>('1' + EpisodeMenu.size());
        EpisodeMenu.push_back(entry);
        episode_games.push_back(game);
    }
    if (EpisodeMenu.empty())
        I_Error("No available episodes !\n");

    // Taken only after the last push_back, since a growing vector may move its storage and leave
    // an earlier pointer dangling.
    EpiDef.entries = EpisodeMenu.data();
    EpiDef.count = static_cast<int>(EpisodeMenu.size());
    if (EpiDef.last_choice >= EpiDef.count)
        EpiDef.last_choice = 0;
    // The page may already be open with its cursor beyond the new list.
    if (currentMenu == &EpiDef && itemOn >= EpiDef.count)
        itemOn = 0;
}

// Gives null for a row without a game, which includes every row while the list is not built;
// DoStartLevel relies on this.
const gamedef_c *M_EpisodeGame(int entry)
{
    if (entry < 0 || entry >= static_cast<int>(episode_games.size()))
        return nullptr;
    return episode_games[entry];
}

static void M_DrawEpisode()
{
    if (EpisodeMenu.empty())
        BuildEpisodeMenu();
    HUD_DrawImage(54, 38, title_episod);
}

void M_Episode(int choice)
{
    chosen_epi = choice;
    M_SetupNextMenu(&SkillDef);
}

static void M_DrawNewGame()
{
    HUD_DrawImage(96, 14, title_newg);
    HUD_DrawImage(54, 38, title_skill);
}

static void DoStartLevel(int skill)
{
    WI_Clear();

    // Used only in the warnings below.
    const char *picture = chosen_epi < EpiDef.count ? EpiDef.entries[chosen_epi].image_name : "";
    const gamedef_c *game = M_EpisodeGame(chosen_epi);
    if (!game)
    {
        I_Warning("Internal Error: no episode for '%s'.\n", picture);
        M_ClearMenus();
        return;
    }

    mapdef_c *map = G_LookupMap(game->firstmap);
    if (!map)
    {
        I_Warning("Cannot find map for '%s' (episode %s)\n", game->firstmap, picture);
        M_ClearMenus();
        return;
    }

    newgame_params_c params;
    params.skill = skill;
    params.game_mode = 0;
    params.random_state = I_PureRandom();
    if (splitscreen_mode)
        params.Splitscreen();
    else
        params.SinglePlayer(0);
    params.map = map;

    SYS_ASSERT(G_MapExists(params.map));
    SYS_ASSERT(params.map->episode);

    // The start is only requested here, and the menus close afterwards.
    G_DeferredNewGame(params);
    M_ClearMenus();
}

static void VerifyNightmare(int key)
{
    if (key != 'y')
        return;
    // Skill 4 is the row that M_ChooseSkill held back for this question.
    DoStartLevel(4);
}

void M_ChooseSkill(int choice)
{
    if (choice == 4)
    {
        M_StartMessage(language["NightMareCheck"], VerifyNightmare, true);
        return;
    }
    DoStartLevel(choice);
}

//
// Sound volume
//

static void StepVolume(int *volume, int choice)
{
    // Right (-2) raises the volume and Left (-1) lowers it, within 0 to 19: 18 still steps to 19,
    // where the test fails. A plain row index changes nothing.
    if (choice == -2 && *volume <= 18)
        (*volume)++;
    else if (choice == -1 && *volume > 0)
        (*volume)--;
}

void M_SfxVol(int choice)
{
    // The mixer reads the setting at every tic's volume update.
    StepVolume(&sfx_volume, choice);
}

void M_MusicVol(int choice)
{
    StepVolume(&music_volume, choice);
    // Unlike the sound effects, a new music volume has to be passed on explicitly.
    S_ChangeMusicVolume();
}

static void M_DrawSound()
{
    HUD_DrawImage(60, 38, title_svol);
    // The sliders sit one row below their titles, at y 64 + 15 = 79 and 64 + 45 = 109; 20 steps
    // match the volumes 0 to 19.
    M_DrawThermo(SoundDef.x, SoundDef.y + LINEHEIGHT * 1, 20, sfx_volume, 1);
    M_DrawThermo(SoundDef.x, SoundDef.y + LINEHEIGHT * 3, 20, music_volume, 1);
}

static void ThermoPiece(float x, float y, float w, int div, const image_c *piece)
{
    if (!piece)
        return;
    // The height shrinks by div just as the step between pieces does, which keeps the proportions.
    HUD_StretchImage(x, y, w, piece->actual_h * piece->scale_y / div, piece);
}

void M_DrawThermo(int x, int y, int width, int value, int div)
{
    SYS_ASSERT(div > 0);
    // With div 1 the step is 8 and each piece is 9 wide, so neighbours overlap by one unit. At x
    // 80 and width 20 the middle pieces run from 88 to 240 and the right end is at 248. A div
    // above 8 would give a step of 0.
    const int step = 8 / div;
    const float w = static_cast<float>(step + 1);

    ThermoPiece(x, y, w, div, therm_l);
    for (int i = 0; i < width; i++)
        ThermoPiece(x + step + i * step, y, w, div, therm_m);
    ThermoPiece(x + step + width * step, y, w, div, therm_r);
    // Drawn last to lie on top of the bar. The value is not clamped here; 0 to width - 1 keeps the
    // knob over the middle pieces.
    ThermoPiece(x + step + value * step, y, w, div, therm_o);
}
