// What the menu files share: the page and entry records, the machinery's
// state, the styles and sounds looked up at start-up, and the pages and
// routines of the game menus that the machinery and the tests reach.
#ifndef KRAG_M_MENU_LOCAL_H
#define KRAG_M_MENU_LOCAL_H

#include <string>

class image_c;
class style_c;
class font_c;
class gamedef_c;
struct sfx_s;

struct menuentry_t
{
    // -1 skipped by the cursor, 0 not selectable, 1 selectable, 2 also
    // adjustable with Left and Right.
    int kind;
    char image_name[10];
    // Looked up on first draw.
    const image_c *image;
    // Called with the entry's index, or -1 (Left) and -2 (Right).
    void (*action)(int choice);
    char hotkey;
};

struct menupage_t
{
    int count;
    menupage_t *parent;
    menuentry_t *entries;
    style_c **style_ref;
    void (*drawer)();
    int x, y;
    int last_choice;
};

// Vertical spacing of picture entries.
constexpr int LINEHEIGHT = 15;

// The machinery's state.
extern menupage_t *currentMenu;
extern int itemOn;
extern int whichSkull;
extern int skullAnimCounter;
extern const image_c *menu_skull[2];

extern int msg_mode;
extern std::string msg_string;
extern std::string input_string;
extern bool msg_lastmenu;
extern bool msg_needsinput;

extern style_c *menu_def_style;
extern style_c *main_menu_style;
extern style_c *episode_style;
extern style_c *skill_style;
extern style_c *load_style;
extern style_c *save_style;
extern style_c *dialog_style;
extern style_c *sound_vol_style;

extern sfx_s *sfx_oof;
extern sfx_s *sfx_pstop;
extern sfx_s *sfx_stnmov;
extern sfx_s *sfx_pistol;
extern sfx_s *sfx_swtchx;

// Plays one of the menu sounds: interface category, no position.
void M_Sound(sfx_s *sound);

// Opens the main menu without asking whether a menu is open.
void M_OpenMainMenu();
// Moves to a page, its cursor where it was left.
void M_SetupNextMenu(menupage_t *page);

// The font of a style's text type; the HUD's default font where it names
// none.
font_c *M_StyleFont(style_c *style, int text_type);

// The pages.
extern menupage_t MainDef, EpiDef, SkillDef, ReadDef1, ReadDef2, SoundDef, LoadDef, SaveDef;

// Start-up of the pages: their pictures (titles, cursor, help pages,
// slider) and the shorter form for an IWAD without "HELP2".
void M_InitPages();

// Episodes: the game definition behind each entry of EpiDef.
extern int chosen_epi;
const gamedef_c *M_EpisodeGame(int entry);
void M_NewGame(int);
void M_Episode(int choice);
void M_ChooseSkill(int choice);
void M_SfxVol(int choice);
void M_MusicVol(int choice);
void M_ReadThis(int);
void M_ReadThis2(int);
void M_FinishReadThis(int);

// Load and save pages.
constexpr int SAVE_SLOTS = 8;
constexpr int SAVE_PAGES = 100;

struct save_slot_info_t
{
    bool empty;
    bool corrupt;
    char desc[24];
    char timestr[32];
    char mapname[10];
    char gamename[32];
    int skill;
    int netgame;
};
extern save_slot_info_t ex_slots[SAVE_SLOTS];

extern int save_slot;
extern bool saveStringEnter;
extern int saveCharIndex;
extern char saveOldString[24];
extern int quickSavePage;

// The titles of the load and save pages.
void M_InitSlotPages();
void M_ReadSaveStrings();
void M_LoadGame(int);
void M_SaveGame(int);
void M_LoadSelect(int choice);
void M_SaveSelect(int choice);
// The keys while a description is typed; each is used.
void M_SaveStringResponder(int key);
void M_QuickSave();
void M_QuickLoad();

#endif
