// The menu machinery: opening and closing, the message boxes and their text
// entry, the responder that owns the keyboard while a menu is open, the
// function-key shortcuts, navigation, drawing, the ticker and the start-up.
// The pages themselves live in m_menu_pages.cpp and m_menu_slots.cpp.
#include "src/menu/m_menu.h"

#include <cctype>

#include "qsl/language.h"
#include "qsl/sounds.h"
#include "qsl/styles.h"
#include "src/menu/am_map.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_loop.h"
#include "src/engine/e_main.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_font.h"
#include "src/hud/hu_stuff.h"
#include "src/hud/hu_style.h"
#include "src/system/i_system.h"
#include "src/menu/m_menu_local.h"
#include "src/engine/m_misc.h"
#include "src/menu/m_netgame.h"
#include "src/menu/m_option.h"
#include "src/render/r_main.h"
#include "src/sound/s_sound.h"
#include "src/render/w_image.h"

// Routes each key press to whatever owns the keyboard at that moment, and draws the matching
// screen. M_Responder and M_Drawer both put a message box first, then the option and netgame
// screens, then the ordinary page, so what is seen is what receives the keys. The shared state is
// the current page, its cursor and the box mode. Opening a box records whether a menu was open,
// and closing it puts that back. M_Init must run before the rest, as it sets up the pages, styles
// and sounds used here.
cvar_c m_language;

bool menuactive = false;
// While nonzero, the option screen takes the keys, drawing and ticking that would otherwise go to
// the current page. The netgame flag below works the same way but is tested second.
int option_menuon = 0;
int netgame_menuon = 0;

menupage_t *currentMenu = &MainDef;
// Index into the current page's entries. It must be set whenever currentMenu changes, because
// pages differ in length.
int itemOn = 0;
int whichSkull = 0;
int skullAnimCounter = 10;
const image_c *menu_skull[2] = {};

// 0 is no box, 1 a box answered by a single key, 2 a box with a line of text to type.
int msg_mode = 0;
std::string msg_string;
std::string input_string;
// Whether a menu was open when the box appeared, and so whether one stays open after it closes.
bool msg_lastmenu = false;
bool msg_needsinput = false;
// At most one of these two routines is set, according to the box mode. Either may be null, and
// then the answer is simply dropped.
static void (*message_key_routine)(int) = nullptr;
static void (*message_input_routine)(const char *) = nullptr;

// The fallback for the styles below: each of them takes this one when its own definition is
// missing.
style_c *menu_def_style = nullptr;
style_c *main_menu_style = nullptr;
style_c *episode_style = nullptr;
style_c *skill_style = nullptr;
style_c *load_style = nullptr;
style_c *save_style = nullptr;
style_c *dialog_style = nullptr;
style_c *sound_vol_style = nullptr;

sfx_s *sfx_swtchn = nullptr;
sfx_s *sfx_oof = nullptr;
sfx_s *sfx_pstop = nullptr;
sfx_s *sfx_stnmov = nullptr;
sfx_s *sfx_pistol = nullptr;
sfx_s *sfx_swtchx = nullptr;

// A text box holds at most this many characters.
constexpr size_t INPUT_LIMIT = 64;

void M_Sound(sfx_s *sound)
{
    S_StartFX(sound, SNCAT_INTERFACE, nullptr, 0);
}

// A style may lack a font for a text type. The HUD's font is then used instead, after HUD_SetFont
// has been called.
font_c *M_StyleFont(style_c *style, int text_type)
{
    if (style->fonts[text_type])
        return style->fonts[text_type];
    HUD_SetFont();
    return HUD_GetFont();
}

// Restores the cursor the page had when it was last left. The caller must store last_choice for
// the page being left, as that is not done here.
void M_SetupNextMenu(menupage_t *page)
{
    currentMenu = page;
    itemOn = page->last_choice;
}

//
// Opening and closing
//

void M_OpenMainMenu()
{
    menuactive = true;
    CON_SetVisible(vs_notvisible);
    paused = false;
    currentMenu = &MainDef;
    itemOn = MainDef.last_choice;
    M_OptCheckNetgame();
}

void M_StartControlPanel()
{
    if (menuactive)
        return;
    M_OpenMainMenu();
}

void M_ClearMenus()
{
    // Settings are written only if a menu was really open, so a call with everything closed does
    // not save.
    if (menuactive)
        M_SaveDefaults();
    menuactive = false;
    save_screenshot_valid = false;
}

//
// Message boxes
//

static void OpenBox(int mode, const char *text, void (*key_routine)(int),
                    void (*input_routine)(const char *), bool needs_input)
{
    // Must be read before menuactive is set below, or closing the box would always leave a menu
    // open.
    msg_lastmenu = menuactive;
    msg_mode = mode;
    msg_string = text ? text : "";
    message_key_routine = key_routine;
    message_input_routine = input_routine;
    msg_needsinput = needs_input;
    menuactive = true;
    CON_SetVisible(vs_notvisible);
    paused = false;
}

void M_StartMessage(const char *text, void (*routine)(int), bool needs_input)
{
    OpenBox(1, text, routine, nullptr, needs_input);
}

void M_StartMessageInput(const char *text, void (*routine)(const char *))
{
    OpenBox(2, text, nullptr, routine, true);
}

static bool KeyBoxResponder(int key)
{
    // A box that needs an answer ignores all but space, n, y and Escape and stays open. Any other
    // box closes on whatever key arrives here.
    if (msg_needsinput && key != KEYD_SPACE && key != 'n' && key != 'y' && key != KEYD_ESCAPE)
        return false;

    // The box is closed before the routine runs, so a routine that opens a new box or menu does
    // not have its state overwritten afterwards.
    msg_mode = 0;
    menuactive = msg_lastmenu;
    if (message_key_routine)
        message_key_routine(key);
    M_Sound(sfx_swtchx);
    return true;
}

static void TextBoxResponder(int key)
{
    if (key == KEYD_ENTER || key == KEYD_ESCAPE)
    {
        msg_mode = 0;
        menuactive = msg_lastmenu;
        // The routine gets its own copy: it may open another box.
        const std::string typed = input_string;
        // Enter passes the text, which may be empty; Escape passes null, so the routine can tell a
        // cancelled question from an empty answer.
        if (message_input_routine)
            message_input_routine(key == KEYD_ENTER ? typed.c_str() : nullptr);
        // Opening a box does not clear the input, so it is emptied here for the next question.
        input_string.clear();
        M_ClearMenus();
        M_Sound(sfx_swtchx);
        return;
    }
    if (key == KEYD_DELETE || key == KEYD_BACKSPACE)
    {
        if (!input_string.empty())
            input_string.pop_back();
        return;
    }
    // Only printable ASCII gets through, which drops the special keys and keeps the value within
    // the range toupper accepts.
    if (key < 32 || key > 126)
        return;
    int ch = toupper(key);
    if (ch == '-')
        ch = '_';
    // Once the box is full, further characters are dropped without a sound, while deleting still
    // works.
    if (input_string.size() < INPUT_LIMIT)
        input_string += static_cast<char>(ch);
}

//
// Shortcuts while no menu is open
//

static const char *const GAMMA_MESSAGES[6] = {
    "GammaOff", "GammaLevelOne", "GammaLevelTwo", "GammaLevelThree", "GammaLevelFour",
    "GammaLevelFive",
};

static bool ShortcutResponder(int key)
{
    switch (key)
    {
    case '-':
    case '=':
        if (automapactive || chat_on)
            return false;
        // Adding 119 modulo 120 is a step back that never goes negative: 0 becomes 119 and 5
        // becomes 4. The other key wraps from 119 to 0.
        screen_hud = (screen_hud + (key == '-' ? 119 : 1)) % 120;
        M_Sound(sfx_stnmov);
        return true;

    case KEYD_F1 + 1:  // F2
        M_OpenMainMenu();
        M_Sound(sfx_swtchn);
        M_SaveGame(0);
        return true;

    case KEYD_F1 + 2:  // F3
        M_OpenMainMenu();
        M_Sound(sfx_swtchn);
        M_LoadGame(0);
        return true;

    case KEYD_F1 + 3:  // F4
        M_OpenMainMenu();
        // Set after M_OpenMainMenu, which points currentMenu at the main page. The cursor starts
        // at the top here rather than at the page's last choice.
        currentMenu = &SoundDef;
        itemOn = 0;
        M_Sound(sfx_swtchn);
        return true;

    case KEYD_F1 + 4:  // F5
        M_Sound(sfx_swtchn);
        if (!menuactive)
            M_OpenMainMenu();
        M_Options(0);
        return true;

    case KEYD_F1 + 5:  // F6
        M_Sound(sfx_swtchn);
        // Quick saving needs a level in play; in any other game state the key only makes the
        // refusal sound.
        if (gamestate != GS_PLAYING)
            M_Sound(sfx_oof);
        else
            M_QuickSave();
        return true;

    case KEYD_F1 + 6:  // F7
        M_Sound(sfx_swtchn);
        M_EndGame(0);
        return true;

    case KEYD_F1 + 7:  // F8
        show_messages = 1 - show_messages;
        CON_Printf("%s\n", language[show_messages ? "MessagesOn" : "MessagesOff"]);
        M_Sound(sfx_swtchn);
        return true;

    case KEYD_F1 + 8:  // F9
        M_Sound(sfx_swtchn);
        M_QuickLoad();
        return true;

    case KEYD_F10:
        M_Sound(sfx_swtchn);
        M_QuitKRAG(0);
        return true;

    case KEYD_F11:
        usegamma++;
        // The level also indexes GAMMA_MESSAGES, so it has to stay within 0 to 5. After 5 it
        // returns to 0, and a negative value is reset too.
        if (usegamma > 5 || usegamma < 0)
            usegamma = 0;
        CON_PlayerMessage(consoleplayer1, "%s", language[GAMMA_MESSAGES[usegamma]]);
        return true;

    case KEYD_ESCAPE:
        M_OpenMainMenu();
        M_Sound(sfx_swtchn);
        return true;

    default:
        return false;
    }
}

//
// Navigation on an open page
//

static void StepCursor(int dir)
{
    const int count = currentMenu->count;
    if (count <= 0)
        return;
    // A page of nothing but spacers would turn forever.
    for (int steps = 0; steps < count; steps++)
    {
        // Adding count keeps the sum from going negative: on a page of 6, moving up from 0 gives
        // (0 - 1 + 6) % 6 = 5. Entries of kind -1 are stepped over, with a sound for each step.
        itemOn = (itemOn + dir + count) % count;
        M_Sound(sfx_pstop);
        if (currentMenu->entries[itemOn].kind != -1)
            break;
    }
}

static bool HotkeySearch(int key)
{
    const int count = currentMenu->count;
    // The search starts just after the cursor and tests the cursor's own entry last, so pressing a
    // hotkey shared by several entries cycles through them. On an empty page the loop does not
    // run, which also avoids a modulo by zero.
    for (int n = 1; n <= count; n++)
    {
        const int i = (itemOn + n) % count;
        if (currentMenu->entries[i].hotkey && currentMenu->entries[i].hotkey == key)
        {
            itemOn = i;
            M_Sound(sfx_pstop);
            return true;
        }
    }
    return false;
}

static bool NavigationResponder(int key)
{
    // Null on an empty page, so the cases below test the entry before using it.
    menuentry_t *entry = currentMenu->count > 0 ? &currentMenu->entries[itemOn] : nullptr;

    switch (key)
    {
    case KEYD_DOWNARROW:
    case KEYD_WHEEL_DN:
        StepCursor(+1);
        return true;

    case KEYD_UPARROW:
    case KEYD_WHEEL_UP:
        StepCursor(-1);
        return true;

    case KEYD_LEFTARROW:
    case KEYD_PGUP:
    case KEYD_RIGHTARROW:
    case KEYD_PGDN:
        // Only entries of kind 2 react to left and right. Their action gets -1 for left and -2 for
        // right, which cannot be confused with the entry index that Enter passes.
        if (entry && entry->action && entry->kind == 2)
        {
            M_Sound(sfx_stnmov);
            entry->action(key == KEYD_LEFTARROW || key == KEYD_PGUP ? -1 : -2);
        }
        return true;

    case KEYD_ENTER:
    case KEYD_MOUSE1:
        if (entry && entry->action && entry->kind != 0)
        {
            // Stored before the action runs, because the action may switch currentMenu to another
            // page.
            currentMenu->last_choice = itemOn;
            entry->action(itemOn);
            M_Sound(sfx_pistol);
        }
        return true;

    case KEYD_BACKSPACE:
        currentMenu->last_choice = itemOn;
        if (currentMenu->parent)
        {
            M_SetupNextMenu(currentMenu->parent);
            M_Sound(sfx_swtchn);
        }
        return true;

    case KEYD_ESCAPE:
    case KEYD_MOUSE2:
    case KEYD_MOUSE3:
        currentMenu->last_choice = itemOn;
        M_ClearMenus();
        M_Sound(sfx_swtchx);
        return true;

    default:
        return HotkeySearch(key);
    }
}

bool M_Responder(event_t *ev)
{
    // Key releases and other events are left to other responders.
    if (ev->type != ev_keydown)
        return false;
    const int key = ev->value;

    // A screenshot whatever is open.
    if (key == KEYD_PRTSCR || key == KEYD_F1)
    {
        G_DeferredScreenShot();
        return true;
    }

    // A box comes before the option and netgame screens because it may have been opened on top of
    // one, and it has to be answered first.
    if (msg_mode == 1)
        return KeyBoxResponder(key);
    if (msg_mode == 2)
    {
        TextBoxResponder(key);
        return true;
    }

    if (option_menuon)
        return M_OptResponder(ev, key);
    if (netgame_menuon)
        return M_NetGameResponder(ev, key);

    // While a save name is being typed, each key goes to it and is used up, so letters do not act
    // as hotkeys.
    if (saveStringEnter)
    {
        M_SaveStringResponder(key);
        return true;
    }

    if (!menuactive)
        return ShortcutResponder(key);

    return NavigationResponder(key);
}

//
// Drawing
//

// The box's text centred line by line, in one text type of the dialog style,
// from y on; returns the y after the last line.
static int DrawBoxLines(const std::string &text, int text_type, int y)
{
    font_c *font = M_StyleFont(dialog_style, text_type);
    const int h = font->NominalHeight();
    size_t start = 0;
    for (;;)
    {
        // Cuts the text at each newline. An empty line draws nothing but still moves y down by one
        // line, so blank lines keep their space.
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty())
            HL_WriteText(dialog_style, text_type, 160 - font->StringWidth(line.c_str()) / 2, y,
                         line.c_str());
        y += h;
        if (end == std::string::npos)
            return y;
        start = end + 1;
    }
}

static void DrawMessageBox()
{
    SYS_ASSERT(dialog_style);

    HUD_SetAlpha(0.64f);
    HUD_SolidBox(0, 0, 320, 200, 0);
    dialog_style->DrawBackground(0, 0, 0, 0, 0);
    HUD_SetAlpha();

    std::string input;
    // The underscore marks the place where the next character will appear.
    if (msg_mode == 2)
        input = input_string + "_";

    font_c *font = M_StyleFont(dialog_style, 0);
    const int lines = font->StringLines((msg_string + input).c_str());
    // Centres the block on the 200-unit high screen: 3 lines of height 8 start at 100 - 24 / 2 =
    // 88.
    int y = 100 - (lines * font->NominalHeight()) / 2;

    y = DrawBoxLines(msg_string, 0, y);
    // The typed text starts on the line below the message, in text type 1, so a style can set it
    // apart.
    if (msg_mode == 2)
        DrawBoxLines(input, 1, y);
}

static void DrawPage()
{
    style_c *style = *currentMenu->style_ref;
    SYS_ASSERT(style);

    HUD_SetAlpha(0.64f);
    HUD_SolidBox(0, 0, 320, 200, 0);
    HUD_SetAlpha();

    if (currentMenu->drawer)
        currentMenu->drawer();

    const int x = currentMenu->x;
    const int y = currentMenu->y;
    for (int i = 0; i < currentMenu->count; i++)
    {
        menuentry_t &entry = currentMenu->entries[i];
        // An entry without an image name is not drawn but keeps its row, since the position comes
        // from the index. The cursor below uses the same spacing.
        if (!entry.image_name[0])
            continue;
        // Looked up on first drawing and kept in the entry, so later frames do not repeat the
        // lookup.
        if (!entry.image)
            entry.image = W_ImageLookup(entry.image_name, INS_Graphic, 0);
        HUD_DrawImage(x, y + LINEHEIGHT * i, entry.image);
    }

    HUD_DrawImage(x - 24, y + LINEHEIGHT * itemOn - 5, menu_skull[whichSkull]);
}

void M_Drawer()
{
    // A box is drawn only while menuactive is set, which is why OpenBox sets it even during play.
    if (!menuactive)
        return;

    if (msg_mode != 0)
        DrawMessageBox();
    else if (option_menuon)
        M_OptDrawer();
    else if (netgame_menuon)
        M_NetGameDrawer();
    else
        DrawPage();
}

//
// Ticker and start-up
//

void M_Ticker()
{
    // Handled before the early returns below, so a language picked on the option screen takes
    // effect while that screen is still open. The flag is cleared first, so an unknown name is
    // reported once and not on each tic.
    if (m_language.modified)
    {
        m_language.modified = 0;
        if (!language.Select(m_language.str))
            I_Printf("Unknown language: %s\n", m_language.str);
    }

    if (option_menuon)
    {
        M_OptTicker();
        return;
    }
    if (netgame_menuon)
    {
        M_NetGameTicker();
        return;
    }

    // The cursor image changes every 8 tics, after a first wait of 10. It stands still while the
    // option or netgame screen is up, as those return earlier.
    if (--skullAnimCounter <= 0)
    {
        whichSkull ^= 1;
        skullAnimCounter = 8;
    }
}

static style_c *StyleNamed(const char *name, style_c *fallback)
{
    styledef_c *def = styledefs.Lookup(name);
    return def ? hu_styles.Lookup(def) : fallback;
}

static void LookUpStyles()
{
    // This has to be settled first, as the lookups below pass it as their fallback. It stays null
    // if there is neither an OPTIONS definition nor a default style, and drawing a box then fails
    // its assertion.
    styledef_c *def = styledefs.Lookup("OPTIONS");
    if (!def)
        def = default_style;
    menu_def_style = def ? hu_styles.Lookup(def) : nullptr;

    main_menu_style = StyleNamed("MAIN MENU", menu_def_style);
    episode_style = StyleNamed("CHOOSE EPISODE", menu_def_style);
    skill_style = StyleNamed("CHOOSE SKILL", menu_def_style);
    load_style = StyleNamed("LOAD MENU", menu_def_style);
    save_style = StyleNamed("SAVE MENU", menu_def_style);
    dialog_style = StyleNamed("DIALOG", menu_def_style);
    sound_vol_style = StyleNamed("SOUND VOLUME", menu_def_style);
}

void M_Init()
{
    E_ProgressMessage(language["MiscInfo"]);

    // The pages first: the state below starts from their cursors.
    M_InitPages();

    menuactive = false;
    currentMenu = &MainDef;
    whichSkull = 0;
    skullAnimCounter = 10;
    itemOn = MainDef.last_choice;
    msg_mode = 0;
    msg_string.clear();
    input_string.clear();
    msg_lastmenu = false;
    // No slot has been chosen for quick saving yet.
    quickSaveSlot = -1;

    LookUpStyles();

    sfx_swtchn = sfxdefs.GetEffect("SWTCHN", true);
    sfx_oof = sfxdefs.GetEffect("OOF", true);
    sfx_pstop = sfxdefs.GetEffect("PSTOP", true);
    sfx_stnmov = sfxdefs.GetEffect("STNMOV", true);
    sfx_pistol = sfxdefs.GetEffect("PISTOL", true);
    sfx_swtchx = sfxdefs.GetEffect("SWTCHX", true);

    M_OptMenuInit();
    M_NetGameInit();
}
