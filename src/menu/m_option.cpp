// The option pages: the static tables of every page and row, the responder
// that steps values and rebinds keys, the drawer, and the routines that
// apply a change (resolution, images, sound, crosshair, language and the
// game-play flags of the level in progress).
#include "src/menu/m_option.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/styles.h"
#include "src/menu/am_map.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_loop.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_font.h"
#include "src/hud/hu_stuff.h"
#include "src/hud/hu_style.h"
#include "src/system/i_ctrl.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/menu/m_menu.h"
#include "src/menu/m_menu_local.h"
#include "src/engine/m_misc.h"
#include "src/menu/m_netgame.h"
#include "src/play/p_setup.h"
#include "src/render/r_main.h"
#include "src/render/r_modes.h"
#include "src/render/r_texgl.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/sound/s_synth.h"
#include "src/render/w_image.h"

// Drives the option menu from static tables: each page is an array of rows, and each row names its
// kind, its choices, the variable it edits and an optional routine to run after a change.
// M_OptResponder turns keys into cursor moves, page changes or calls to StepRow, which changes the
// value through GetValue and SetValue and then runs the row's routine. M_OptDrawer reads the same
// tables and variables. The open page, its row and the key-binding state are shared through
// curr_menu, curr_item, curr_key_menu and keyscan. M_OptMenuInit must run before drawing, since it
// fills in the styles to which the pages point.
extern cvar_c m_language;
extern cvar_c debug_fps, debug_pos;
extern cvar_c r_lerp, r_vsync;
extern cvar_c m_busywait, m_goobers, m_diskicon;
extern cvar_c mouse_filter, debug_joyaxis, debug_mouse;

// Shown at the foot of a key page while browsing; the next string replaces it while keyscan waits
// for a key.
static const char keystring1[] = "Enter to change, Backspace to Clear";
static const char keystring2[] = "Press a key for this action";

// Null until M_OptMenuInit runs. The page tables hold the addresses of these pointers, so they can
// be built before any style exists.
static style_c *opt_def_style;
static style_c *keyboard_style;
static style_c *mouse_style;
static style_c *gameplay_style;
static style_c *video_style;
static style_c *setres_style;
static style_c *advanced_style;

// The mode being composed on the resolution page.
static scrmode_c new_scrmode(0, 0, 0, true);

// Copies of the crosshair cvars that the screen page edits.
static int menu_crosshair;
// An int slider cannot edit the crosshair size directly, as that cvar is read as a float.
// M_Options loads the copies and the change routines write them back.
static int menu_crosshair2;

static void M_KeyboardOptions(int);
static void M_AnalogueOptions(int);
static void M_GameplayOptions(int);
static void M_SoundOptions(int);
static void M_VideoOptions(int);
static void M_AdvancedOptions(int);
static void M_ResolutionOptions(int);
static void M_ChangeLanguage(int key);
static void M_ChangeGamma(int);
static void M_ChangeMonitorSize(int);
static void M_ChangeMipMap(int);
static void M_ChangeCrossHair(int);
static void M_ChangeCrossHairSize(int);
static void M_ChangeDLights(int);
static void M_ChangeMusVol(int);
static void M_ChangeMixChan(int);
static void M_ChangeSynthQuiet(int);
static void M_ChangeResSize(int key);
static void M_ChangeResDepth(int key);
static void M_ChangeResFull(int key);
static void M_OptionSetResolution(int);
static void M_ChangeMLook(int);
static void M_ChangeAutoAim(int);
static void M_ChangeJumping(int);
static void M_ChangeCrouching(int);
static void M_ChangeKicking(int);
static void M_ChangeWeaponSwitch(int);
static void M_ChangeBlood(int);
static void M_ChangeExtra(int);
static void M_ChangeTrue3d(int);
static void M_ChangePassMissile(int);
static void M_ChangeMonsterRespawn(int);
static void M_ChangeItemRespawn(int);
static void M_ChangeFastparm(int);
static void M_ChangeRespawn(int);

// For rows that hold no value: GetValue reads it as 0 and SetValue ignores it.
static constexpr optvalue_t NO_VALUE = { nullptr, nullptr, nullptr };

// This helper and the next two each set one of the three pointers. A row refers to the live
// variable, so a change is seen at once by whatever reads that variable.
static constexpr optvalue_t IntVar(int &v)
{
    return { &v, nullptr, nullptr };
}

static constexpr optvalue_t BoolVar(bool &v)
{
    return { nullptr, &v, nullptr };
}

static constexpr optvalue_t CvarVar(cvar_c &v)
{
    return { nullptr, nullptr, &v };
}

// The cursor passes over blank rows, but they still take up a line and an index. Code that uses
// fixed row numbers depends on them.
#define BLANK_ROW { ROW_BLANK, "", nullptr, 0, NO_VALUE, nullptr, nullptr }
// The position in the list is the stored value, so the name for 0 has to come first.
#define YESNO "Off/On"

//----------------------------------------------------------------------------
// The pages

// Rows 14 and 15 change with the game state (M_OptCheckNetgame).
static optrow_t main_optmenu_rows[] = {
    { ROW_ACTION, "Keyboard Controls", nullptr, 0, NO_VALUE, M_KeyboardOptions, "Controls" },
    { ROW_ACTION, "Mouse / Joystick", nullptr, 0, NO_VALUE, M_AnalogueOptions, "AnalogueOptions" },
    BLANK_ROW,
    { ROW_ACTION, "Gameplay Options", nullptr, 0, NO_VALUE, M_GameplayOptions, "GameplayOptions" },
    BLANK_ROW,
    { ROW_ACTION, "Sound Options", nullptr, 0, NO_VALUE, M_SoundOptions, "SoundOptions" },
    { ROW_ACTION, "Screen Options", nullptr, 0, NO_VALUE, M_VideoOptions, "VideoOptions" },
    { ROW_ACTION, "Video Options", nullptr, 0, NO_VALUE, M_AdvancedOptions, "AdvancedOptions" },
    BLANK_ROW,
    { ROW_ACTION, "Set Resolution", nullptr, 0, NO_VALUE, M_ResolutionOptions, "ChangeRes" },
    BLANK_ROW,
    { ROW_ACTION, "Language", nullptr, 0, NO_VALUE, M_ChangeLanguage, nullptr },
    { ROW_CHOICE, "Messages", YESNO, 2, IntVar(show_messages), nullptr, "Messages" },
    BLANK_ROW,
    { ROW_ACTION, "Start Multiplayer Game", nullptr, 0, NO_VALUE, M_HostNetGame, nullptr },
    BLANK_ROW,
    { ROW_ACTION, "Reset to Defaults", nullptr, 0, NO_VALUE, M_ResetDefaults, nullptr },
};

// A slider with count n runs from 0 to n - 1, so Brightness covers 0 to 5. For a choice row the
// count should not exceed the number of names, or ChoiceName shows "Invalid" for the excess
// values.
static optrow_t video_optmenu_rows[] = {
    { ROW_SLIDER, "Brightness", nullptr, 6, IntVar(usegamma), M_ChangeGamma, nullptr },
    BLANK_ROW,
    { ROW_CHOICE, "Monitor Size", "4:3/16:9/16:10/3:2/24:10", 5, IntVar(monitor_size),
      M_ChangeMonitorSize, nullptr },
    { ROW_CHOICE, "Smoothing", YESNO, 2, IntVar(var_smoothing), M_ChangeMipMap, nullptr },
    { ROW_CHOICE, "H.Q.2x Scaling", "Off/UI Only/UI & Sprites/All", 4, IntVar(hq2x_scaling),
      M_ChangeMipMap, nullptr },
    { ROW_CHOICE, "Detail Level", "Low/Medium/High", 3, IntVar(detail_level), M_ChangeMipMap,
      nullptr },
    { ROW_CHOICE, "Texture Filtering", "None/Bilinear/Trilinear", 3, IntVar(var_mipmapping),
      M_ChangeMipMap, nullptr },
    BLANK_ROW,
    { ROW_TOGGLE, "Show Disk Icon", YESNO, 0, CvarVar(m_diskicon), nullptr, nullptr },
    BLANK_ROW,
    { ROW_CHOICE, "Crosshair", "None/Dot/Angle/Plus/Spiked/Thin/Cross/Carat/Circle/Double", 10,
      IntVar(menu_crosshair), M_ChangeCrossHair, nullptr },
    { ROW_SLIDER, "Crosshair Scale", nullptr, 15, IntVar(menu_crosshair2), M_ChangeCrossHairSize,
      nullptr },
    { ROW_TOGGLE, "Map Rotation", YESNO, 0, BoolVar(rotatemap), nullptr, nullptr },
    { ROW_CHOICE, "Teleport Flash", YESNO, 2, IntVar(telept_flash), nullptr, nullptr },
    { ROW_CHOICE, "Wipe method", "none/melt/crossfade/pixelfade/top/bottom/left/right/spooky/doors",
      10, IntVar(wipe_method), nullptr, nullptr },
    { ROW_TOGGLE, "Screenshot Format", "JPEG/PNG", 0, BoolVar(png_scrshots), nullptr, nullptr },
};

// A toggle takes its two names from the list but ignores the count, hence the 0. The Debugging
// caption is a blank row with a label: it is drawn, but the cursor cannot stop on it.
static optrow_t advanced_optmenu_rows[] = {
    { ROW_TOGGLE, "OpenGL Mode", "1/2", 0, CvarVar(r_gl2_path), nullptr, "OpenGL" },
    BLANK_ROW,
    { ROW_CHOICE, "Interpolation", YESNO, 2, CvarVar(r_lerp), nullptr, "Lerping" },
    { ROW_CHOICE, "Video Sync", YESNO, 2, CvarVar(r_vsync), nullptr, "Use 'r_vsync' in console" },
    { ROW_CHOICE, "Dynamic Lighting", YESNO, 2, IntVar(use_dlights), M_ChangeDLights, "DynaLight" },
    BLANK_ROW,
    { ROW_BLANK, "---Debugging---", nullptr, 0, NO_VALUE, nullptr, nullptr },
    BLANK_ROW,
    BLANK_ROW,
    { ROW_CHOICE, "Framerate Counter", YESNO, 2, CvarVar(debug_fps), nullptr, nullptr },
    { ROW_CHOICE, "Show HOM Errors", YESNO, 2, CvarVar(debug_hom), nullptr, "showhom" },
    { ROW_CHOICE, "Show Position Coords", YESNO, 2, CvarVar(debug_pos), nullptr, nullptr },
    { ROW_CHOICE, "CPU Busy/Wait", YESNO, 2, CvarVar(m_busywait), nullptr, "busywait" },
    { ROW_CHOICE, "Goobers!", YESNO, 2, CvarVar(m_goobers), nullptr, "Requires map restart!" },
    { ROW_SLIDER, "Global MD5 Scale", nullptr, 4, CvarVar(r_md5scale), nullptr, "(debugging)" },
};

// DrawResolutionValues writes the size, depth and mode beside rows 3, 4 and 5 by number, so the
// three leading blanks must stay. The blanks at the end leave room for the current resolution.
static optrow_t res_optmenu_rows[] = {
    BLANK_ROW,
    BLANK_ROW,
    BLANK_ROW,
    { ROW_ACTION, "New Size", nullptr, 0, NO_VALUE, M_ChangeResSize, nullptr },
    { ROW_ACTION, "New Depth", nullptr, 0, NO_VALUE, M_ChangeResDepth, nullptr },
    { ROW_ACTION, "New Mode", nullptr, 0, NO_VALUE, M_ChangeResFull, nullptr },
    BLANK_ROW,
    { ROW_ACTION, "Set Resolution", nullptr, 0, NO_VALUE, M_OptionSetResolution, nullptr },
    BLANK_ROW,
    BLANK_ROW,
    BLANK_ROW,
};

// Eleven names, matching the count of 11 in the rows that use them. The stored axis number is the
// position in this list, so reordering it would change the meaning of saved settings.
#define AXIS_NAMES "Off/+Turn/-Turn/+MLook/-MLook/+Forward/-Forward/+Strafe/-Strafe/+Fly/-Fly"

// The mouse and joystick axis rows share one list of names, and none of the rows here has a change
// routine: a new value just sits in its variable.
static optrow_t analogue_optmenu_rows[] = {
    { ROW_CHOICE, "Mouse X Axis", AXIS_NAMES, 11, IntVar(mouse_xaxis), nullptr, nullptr },
    { ROW_CHOICE, "Mouse Y Axis", AXIS_NAMES, 11, IntVar(mouse_yaxis), nullptr, nullptr },
    { ROW_SLIDER, "X Sensitivity", nullptr, 16, IntVar(mouse_xsens), nullptr, nullptr },
    { ROW_SLIDER, "Y Sensitivity", nullptr, 16, IntVar(mouse_ysens), nullptr, nullptr },
    { ROW_TOGGLE, "Mouse Filtering", YESNO, 0, CvarVar(mouse_filter), nullptr, nullptr },
    BLANK_ROW,
    { ROW_CHOICE, "Joystick Device", "None/1/2/3/4/5/6", 7, IntVar(joystick_device), nullptr,
      nullptr },
    { ROW_CHOICE, "First Axis", AXIS_NAMES, 11, IntVar(joy_axis[0]), nullptr, nullptr },
    { ROW_CHOICE, "Second Axis", AXIS_NAMES, 11, IntVar(joy_axis[1]), nullptr, nullptr },
    { ROW_CHOICE, "Third Axis", AXIS_NAMES, 11, IntVar(joy_axis[2]), nullptr, nullptr },
    { ROW_CHOICE, "Fourth Axis", AXIS_NAMES, 11, IntVar(joy_axis[3]), nullptr, nullptr },
    { ROW_CHOICE, "Fifth Axis", AXIS_NAMES, 11, IntVar(joy_axis[4]), nullptr, nullptr },
    { ROW_CHOICE, "Sixth Axis", AXIS_NAMES, 11, IntVar(joy_axis[5]), nullptr, nullptr },
    BLANK_ROW,
    { ROW_SLIDER, "Turning Speed", nullptr, 12, IntVar(var_turnspeed), nullptr, nullptr },
    { ROW_SLIDER, "MLook Speed", nullptr, 12, IntVar(var_mlookspeed), nullptr, nullptr },
    { ROW_SLIDER, "Forward Move Speed", nullptr, 8, IntVar(var_forwardspeed), nullptr, nullptr },
    { ROW_SLIDER, "Side Move Speed", nullptr, 8, IntVar(var_sidespeed), nullptr, nullptr },
    BLANK_ROW,
    { ROW_TOGGLE, "Debug Joystick Axis", YESNO, 0, CvarVar(debug_joyaxis), nullptr, nullptr },
    { ROW_TOGGLE, "Debug Mouse ", YESNO, 0, CvarVar(debug_mouse), nullptr, nullptr },
};

#define QUIET_NAMES "Loud (distorted)/Normal/Soft/Very Soft"

// The mixer reads the effects volume at its next update, so that slider
// needs no routine. Where a list names more choices than its count, the
// extra names are never reached.
static optrow_t sound_optmenu_rows[] = {
    { ROW_SLIDER, "Sound Volume", nullptr, 20, IntVar(sfx_volume), nullptr, nullptr },
    { ROW_SLIDER, "Music Volume", nullptr, 20, IntVar(music_volume), M_ChangeMusVol, nullptr },
    BLANK_ROW,
    { ROW_CHOICE, "Sample Rate", "11025 Hz/16000 Hz/22050 Hz/32000 Hz/44100 Hz", 5,
      IntVar(var_sample_rate), nullptr, "NeedRestart" },
    { ROW_CHOICE, "Sample Size", "8 bit/16 bit", 2, IntVar(var_sound_bits), nullptr,
      "NeedRestart" },
    { ROW_CHOICE, "Stereo", "Off/On/Swapped", 3, IntVar(var_sound_stereo), nullptr,
      "NeedRestart" },
    BLANK_ROW,
    { ROW_CHOICE, "Mix Channels", "8/16/32/64/96", 4, IntVar(mix_channels), M_ChangeMixChan,
      nullptr },
    { ROW_CHOICE, "Quiet Factor", QUIET_NAMES, 3, IntVar(quiet_factor), nullptr, nullptr },
    BLANK_ROW,
    { ROW_CHOICE, "Music Device", "System/Synth", 2, IntVar(music_device), nullptr, nullptr },
    { ROW_CHOICE, "Synth Factor", QUIET_NAMES, 3, IntVar(synth_quiet), M_ChangeSynthQuiet,
      nullptr },
};

// The rows edit global_flags, and their routines carry the change into level_flags for the level
// in progress. Obituary Messages and Gravity have no routine, so their change stays in the
// variable itself.
static optrow_t gameplay_optmenu_rows[] = {
    { ROW_TOGGLE, "Mouse Look", YESNO, 0, BoolVar(global_flags.mlook), M_ChangeMLook, nullptr },
    { ROW_CHOICE, "AutoAiming", "Off/On/Mlook", 3, IntVar(global_flags.autoaim), M_ChangeAutoAim,
      nullptr },
    { ROW_TOGGLE, "Jumping", YESNO, 0, BoolVar(global_flags.jumping), M_ChangeJumping, nullptr },
    { ROW_TOGGLE, "Crouching", YESNO, 0, BoolVar(global_flags.crouching), M_ChangeCrouching,
      nullptr },
    { ROW_TOGGLE, "Weapon Kick", YESNO, 0, BoolVar(global_flags.weaponkick), M_ChangeKicking,
      nullptr },
    { ROW_TOGGLE, "Weapon Auto-Switch", YESNO, 0, BoolVar(global_flags.weaponswitch),
      M_ChangeWeaponSwitch, nullptr },
    { ROW_TOGGLE, "Obituary Messages", YESNO, 0, BoolVar(var_obituaries), nullptr, nullptr },
    { ROW_TOGGLE, "More Blood", YESNO, 0, BoolVar(global_flags.blood), M_ChangeBlood, "Blood" },
    { ROW_TOGGLE, "Extras", YESNO, 0, BoolVar(global_flags.extra), M_ChangeExtra, nullptr },
    { ROW_TOGGLE, "True 3D Gameplay", YESNO, 0, BoolVar(global_flags.true3dgameplay),
      M_ChangeTrue3d, "True3d" },
    { ROW_TOGGLE, "Shoot-thru Scenery", YESNO, 0, BoolVar(global_flags.shootthru_scenery),
      M_ChangePassMissile, nullptr },
    BLANK_ROW,
    { ROW_SLIDER, "Gravity", nullptr, 20, IntVar(global_flags.grav), nullptr, "Gravity" },
    BLANK_ROW,
    { ROW_TOGGLE, "Enemy Respawn Mode", "Teleport/Resurrect", 0,
      BoolVar(global_flags.resurrect_respawn), M_ChangeMonsterRespawn, nullptr },
    { ROW_TOGGLE, "Item Respawn", YESNO, 0, BoolVar(global_flags.itemrespawn),
      M_ChangeItemRespawn, nullptr },
    { ROW_TOGGLE, "Fast Monsters", YESNO, 0, BoolVar(global_flags.fastparm), M_ChangeFastparm,
      nullptr },
    { ROW_TOGGLE, "Respawn", YESNO, 0, BoolVar(global_flags.respawn), M_ChangeRespawn, nullptr },
};

// The int behind a key row packs two keys: the low 16 bits hold the first and the high 16 bits the
// second, with 0 for an empty place.
#define KEY_ROW(label, var) { ROW_KEY, label, nullptr, 0, IntVar(var), nullptr, nullptr }

static optrow_t move_keys_rows[] = {
    KEY_ROW("Walk Forward", key_up),
    KEY_ROW("Walk Backwards", key_down),
    BLANK_ROW,
    KEY_ROW("Strafe Left", key_strafeleft),
    KEY_ROW("Strafe Right", key_straferight),
    BLANK_ROW,
    KEY_ROW("Turn Left", key_left),
    KEY_ROW("Turn Right", key_right),
    BLANK_ROW,
    KEY_ROW("Up / Jump", key_flyup),
    KEY_ROW("Down / Crouch", key_flydown),
};

static optrow_t attack_keys_rows[] = {
    KEY_ROW("Primary Attack", key_fire),
    KEY_ROW("Secondary Attack", key_secondatk),
    KEY_ROW("Next Weapon", key_nextweapon),
    KEY_ROW("Previous Weapon", key_prevweapon),
    KEY_ROW("Weapon Reload", key_reload),
    BLANK_ROW,
    KEY_ROW("Look Up", key_lookup),
    KEY_ROW("Look Down", key_lookdown),
    KEY_ROW("Center View", key_lookcenter),
    KEY_ROW("Mouse Look", key_mlook),
    KEY_ROW("Zoom in/out", key_zoom),
};

static optrow_t other_keys_rows[] = {
    KEY_ROW("Use Item", key_use),
    KEY_ROW("Strafe", key_strafe),
    KEY_ROW("Run", key_speed),
    KEY_ROW("Toggle Autorun", key_autorun),
    KEY_ROW("180 degree turn", key_180),
    BLANK_ROW,
    KEY_ROW("Map Toggle", key_map),
    KEY_ROW("Console", key_console),
    KEY_ROW("Pause", key_pause),
    KEY_ROW("Action 1", key_action1),
    KEY_ROW("Action 2", key_action2),
};

// Slot 0 comes last, as the 0 key does on a keyboard, so the row order differs from the array
// order.
static optrow_t weapon_keys_rows[] = {
    KEY_ROW("Weapon 1", key_weapons[1]),
    KEY_ROW("Weapon 2", key_weapons[2]),
    KEY_ROW("Weapon 3", key_weapons[3]),
    KEY_ROW("Weapon 4", key_weapons[4]),
    KEY_ROW("Weapon 5", key_weapons[5]),
    BLANK_ROW,
    KEY_ROW("Weapon 6", key_weapons[6]),
    KEY_ROW("Weapon 7", key_weapons[7]),
    KEY_ROW("Weapon 8", key_weapons[8]),
    KEY_ROW("Weapon 9", key_weapons[9]),
    KEY_ROW("Weapon 0", key_weapons[0]),
};

static optrow_t automap_keys_rows[] = {
    KEY_ROW("Pan Up", key_am_up),
    KEY_ROW("Pan Down", key_am_down),
    KEY_ROW("Pan Left", key_am_left),
    KEY_ROW("Pan Right", key_am_right),
    BLANK_ROW,
    KEY_ROW("Follow Mode", key_am_follow),
    KEY_ROW("Show Grid", key_am_grid),
    KEY_ROW("Zoom In", key_am_zoomin),
    KEY_ROW("Zoom Out", key_am_zoomout),
    KEY_ROW("Add Mark", key_am_mark),
    KEY_ROW("Clear Marks", key_am_clear),
};

// Supplies two initialisers at once, the table and its length. It needs a real array, because
// sizeof on a pointer would give a wrong count.
#define ROWS(table) table, (int)(sizeof(table) / sizeof(table[0]))

// The final empty string marks this as an ordinary page; see IsKeyPage. The 0 before it is the row
// on which the cursor starts.
static optpage_t main_optmenu = { ROWS(main_optmenu_rows), &opt_def_style, 164, 108, "M_OPTTTL",
                                  nullptr, 0, "" };
static optpage_t video_optmenu = { ROWS(video_optmenu_rows), &video_style, 150, 77, "M_VIDEO",
                                   nullptr, 0, "" };
static optpage_t advanced_optmenu = { ROWS(advanced_optmenu_rows), &advanced_style, 150, 77,
                                      "M_VIDEO", nullptr, 0, "" };
// The cursor starts on row 3, New Size, because the three rows above it are blank.
static optpage_t res_optmenu = { ROWS(res_optmenu_rows), &setres_style, 150, 77, "M_VIDEO",
                                 nullptr, 3, "" };
static optpage_t analogue_optmenu = { ROWS(analogue_optmenu_rows), &mouse_style, 150, 75,
                                      "M_MSETTL", nullptr, 0, "" };
static optpage_t sound_optmenu = { ROWS(sound_optmenu_rows), &mouse_style, 150, 75, "M_SFXOPT",
                                   nullptr, 0, "" };
static optpage_t gameplay_optmenu = { ROWS(gameplay_optmenu_rows), &gameplay_style, 160, 46,
                                      "M_GAMEPL", nullptr, 0, "" };
// The non-empty name at the end makes this a key page, which changes both its layout and what Left
// and Right do.
static optpage_t move_keys = { ROWS(move_keys_rows), &keyboard_style, 140, 98, "M_CONTRL",
                               nullptr, 0, "Movement" };
static optpage_t attack_keys = { ROWS(attack_keys_rows), &keyboard_style, 140, 98, "M_CONTRL",
                                 nullptr, 0, "Attack / Look" };
static optpage_t other_keys = { ROWS(other_keys_rows), &keyboard_style, 140, 98, "M_CONTRL",
                                nullptr, 0, "Other Keys" };
static optpage_t weapon_keys = { ROWS(weapon_keys_rows), &keyboard_style, 140, 98, "M_CONTRL",
                                 nullptr, 0, "Weapon Keys" };
static optpage_t automap_keys = { ROWS(automap_keys_rows), &keyboard_style, 140, 98, "M_CONTRL",
                                  nullptr, 0, "Automap Keys" };

// Left and Right walk through the key pages in this order, and curr_key_menu is the index into it.
static optpage_t *all_key_menus[] = { &move_keys, &attack_keys, &other_keys, &weapon_keys,
                                      &automap_keys };
static constexpr int NUM_KEY_MENUS = (int)(sizeof(all_key_menus) / sizeof(all_key_menus[0]));

// The page on show. It is never null, as it starts at the main page and OpenPage is called with
// the addresses of static pages.
static optpage_t *curr_menu = &main_optmenu;
// Mirrors curr_menu->current, so whatever changes one has to change the other, as OpenPage and
// MoveCursor do.
static int curr_item = 0;
static int curr_key_menu = 0;
// Nonzero from choosing a key row until the next key press, which is then taken as the binding and
// not as a menu command.
static int keyscan = 0;

const optpage_t *M_OptCurrentPage()
{
    return curr_menu;
}

bool M_OptAwaitingKey()
{
    return keyscan != 0;
}

// Each page keeps its own cursor row, so coming back to a page restores the row that was last
// selected there.
static void OpenPage(optpage_t *page)
{
    curr_menu = page;
    curr_item = page->current;
}

//----------------------------------------------------------------------------
// Row values

static int GetValue(const optvalue_t &v)
{
    // The first pointer that is set decides the type, in the order int, bool, cvar. SetValue tests
    // in the same order, so reads and writes reach the same variable.
    if (v.i)
        return *v.i;
    if (v.b)
        return *v.b ? 1 : 0;
    if (v.cvar)
        return v.cvar->d;
    return 0;
}

// Does no range check; the callers limit the value first. For a bool, any nonzero value becomes
// true.
static void SetValue(const optvalue_t &v, int value)
{
    if (v.i)
        *v.i = value;
    else if (v.b)
        *v.b = (value != 0);
    else if (v.cvar)
        *v.cvar = value;
}

// The value-th name of a "/"-separated list; "Invalid" past its end.
static std::string ChoiceName(const char *choices, int value)
{
    if (!choices || value < 0)
        return "Invalid";
    const char *p = choices;
    // Skips one separator per step: for "Low/Medium/High" and value 2 it passes two slashes and
    // stands on "High". Value 3 finds no third slash and gives "Invalid".
    for (int i = 0; i < value; i++)
    {
        p = strchr(p, '/');
        if (!p)
            return "Invalid";
        p++;
    }
    const char *end = strchr(p, '/');
    // The last name has no slash after it and runs to the end of the string.
    return end ? std::string(p, end) : std::string(p);
}

//----------------------------------------------------------------------------
// Start-up and opening

static style_c *StyleOr(const char *name, style_c *fallback)
{
    // A page style that is not defined falls back to the given one, so OPTIONS is the one style
    // that must exist.
    styledef_c *def = styledefs.Lookup(name);
    return def ? hu_styles.Lookup(def) : fallback;
}

// Resets the menu to its closed state and resolves the styles. The style definitions must be
// loaded first, or the OPTIONS lookup ends in an error.
void M_OptMenuInit()
{
    option_menuon = 0;
    OpenPage(&main_optmenu);
    curr_key_menu = 0;
    keyscan = 0;

    styledef_c *def = styledefs.Lookup("OPTIONS");
    if (!def)
        I_Error("Unknown style OPTIONS in M_OptMenuInit\n");
    // Has to come before the StyleOr calls, which use it as their fallback.
    opt_def_style = hu_styles.Lookup(def);
    keyboard_style = StyleOr("KEYBOARD CONTROLS", opt_def_style);
    mouse_style = StyleOr("MOUSE CONTROLS", opt_def_style);
    gameplay_style = StyleOr("GAMEPLAY OPTIONS", opt_def_style);
    video_style = StyleOr("VIDEO OPTIONS", opt_def_style);
    setres_style = StyleOr("SET RESOLUTION", opt_def_style);
    advanced_style = StyleOr("ADVANCED", opt_def_style);

    // Brings the level's blood flag into line with the global option; the argument is ignored.
    M_ChangeBlood(0);
}

void M_Options(int)
{
    option_menuon = 1;
    // Limits the value to the ten crosshair names, 0 to 9, in case the cvar was set to something
    // else outside the menu.
    menu_crosshair = std::clamp(r_crosshair.d, 0, 9);
    // The slider works in whole steps, so a fraction is cut off: a size of 7.8 is shown as 7. The
    // cvar itself stays unchanged until the slider is moved.
    menu_crosshair2 = (int)std::clamp(r_crosssize.f, 0.0f, 15.0f);
}

void M_OptTicker()
{
}

void M_OptCheckNetgame()
{
    // Fixed positions in main_optmenu_rows: adding or removing a row above them means changing
    // both numbers.
    optrow_t &host = main_optmenu_rows[14];
    optrow_t &join = main_optmenu_rows[15];
    host.help = nullptr;
    // Relies on the order of the gamestate values, with the states of a game in progress coming
    // after GS_TITLE.
    if (gamestate > GS_TITLE)
    {
        // The label is an array inside the row, so the new text is written into the table itself.
        // StepRow reads on_change when the key is pressed, so label and action have to change
        // together.
        snprintf(host.label, sizeof(host.label), "Leave Game");
        host.on_change = M_EndGame;
        return;
    }
    snprintf(host.label, sizeof(host.label), "Host Net Game");
    host.on_change = M_HostNetGame;
    // Replaces the whole row, because it starts out blank; as an action row the cursor can now
    // stop on it.
    join = { ROW_ACTION, "Join Net Game", nullptr, 0, NO_VALUE, M_JoinNetGame, nullptr };
}

// Leaves the option menu and opens page 1 of the net-game pages. M_NetHostBegun has to follow,
// since that page needs the parameters it creates.
void M_HostNetGame(int)
{
    option_menuon = 0;
    netgame_menuon = 1;
    M_NetHostBegun();
}

void M_JoinNetGame(int)
{
    option_menuon = 0;
    netgame_menuon = 2;
    M_NetJoinBegun();
}

static void M_KeyboardOptions(int)
{
    // Returns to the key page that was last shown, not to the first one.
    OpenPage(all_key_menus[curr_key_menu]);
}

static void M_AnalogueOptions(int)
{
    OpenPage(&analogue_optmenu);
}

static void M_GameplayOptions(int)
{
    // The flags of a network game belong to its host.
    if (netgame)
        return;
    OpenPage(&gameplay_optmenu);
}

static void M_SoundOptions(int)
{
    OpenPage(&sound_optmenu);
}

static void M_VideoOptions(int)
{
    OpenPage(&video_optmenu);
}

static void M_AdvancedOptions(int)
{
    OpenPage(&advanced_optmenu);
}

static void M_ResolutionOptions(int)
{
    // Composing starts from the mode in use, so selections that were never applied are forgotten
    // when the page is opened again.
    new_scrmode = scrmode_c(SCREENWIDTH, SCREENHEIGHT, SCREENBITS, FULLSCREEN);
    OpenPage(&res_optmenu);
}

//----------------------------------------------------------------------------
// Change routines

static void M_ChangeGamma(int)
{
}

static void M_ChangeDLights(int)
{
}

static void M_ChangeMonitorSize(int)
{
    // In the order of the names in the Monitor Size row, so index 1 is 16:9 and gives 1.777.
    static const float aspects[5] = { 1.333f, 1.777f, 1.6f, 1.5f, 2.4f };
    // Comes before the array access, so a stored value outside the list cannot index past it.
    monitor_size = std::clamp(monitor_size, 0, 4);
    r_aspect = aspects[monitor_size];
}

static void M_ChangeMipMap(int)
{
    // Smoothing, scaling, detail and filtering share this routine: the images on hand were made
    // under the old setting, so they are dropped.
    W_DeleteAllImages();
}

static void M_ChangeCrossHair(int)
{
    r_crosshair = menu_crosshair;
}

static void M_ChangeCrossHairSize(int)
{
    r_crosssize = menu_crosshair2;
}

static void M_ChangeMusVol(int)
{
    S_ChangeMusicVolume();
}

static void M_ChangeMixChan(int)
{
    S_ChangeChannelNum();
}

static void M_ChangeSynthQuiet(int)
{
    S_ChangeSynthQuiet();
}

// Left and Right select the neighbouring language. Enter and Mouse1 leave the selection alone and
// just store its name in the cvar.
static void M_ChangeLanguage(int key)
{
    int count = language.GetChoiceCount();
    if (count > 0 && (key == KEYD_LEFTARROW || key == KEYD_RIGHTARROW))
    {
        // The current language is known by name, so its index is found by comparing. If nothing
        // matches, the step is taken from index 0.
        const char *now = language.GetName(-1);
        int index = 0;
        for (int i = 0; i < count; i++)
            if (now && strcmp(language.GetName(i), now) == 0)
                index = i;
        // Wraps at both ends: with 3 languages, Left from index 0 gives (0 + 3 - 1) % 3, which is
        // 2.
        index = (key == KEYD_LEFTARROW) ? (index + count - 1) % count : (index + 1) % count;
        language.Select(index);
    }
    // Asked again after Select, so the cvar receives the name of the new language.
    const char *name = language.GetName(-1);
    if (name)
        m_language = name;
}

static void M_ChangeResSize(int key)
{
    // Changes just the mode being composed; the display stays as it is until Set Resolution is
    // chosen. Enter does nothing on this row.
    if (key == KEYD_LEFTARROW || key == KEYD_RIGHTARROW)
        R_IncrementResolution(&new_scrmode, RESINC_Size, key == KEYD_LEFTARROW ? -1 : 1);
}

static void M_ChangeResDepth(int key)
{
    if (key == KEYD_LEFTARROW || key == KEYD_RIGHTARROW)
        R_IncrementResolution(&new_scrmode, RESINC_Depth, key == KEYD_LEFTARROW ? -1 : 1);
}

static void M_ChangeResFull(int key)
{
    // Either arrow toggles: there are only two kinds of window.
    if (key == KEYD_LEFTARROW || key == KEYD_RIGHTARROW)
        R_IncrementResolution(&new_scrmode, RESINC_Full, 1);
}

// Groups real depths into the two that are shown: 15 and 16 bits count as 16, 24 and 32 as 32.
static int DepthClass(int bits)
{
    return bits < 20 ? 16 : 32;
}

static void M_OptionSetResolution(int)
{
    // The follow-up set-up runs after a successful change. On failure the player gets a message
    // naming the mode that was refused.
    if (R_ChangeResolution(&new_scrmode))
    {
        R_SoftInitResolution();
        return;
    }

    const char *text = language["ModeSelErr"];
    std::string message;
    // The text comes from the language data and is used as a printf format, so it is first checked
    // against the three ints passed below. A mismatch would make snprintf read its arguments
    // wrongly.
    if (CON_FormatFits(text, "%d%d%d"))
    {
        char buffer[512];
        snprintf(buffer, sizeof(buffer), text, new_scrmode.width, new_scrmode.height,
                 DepthClass(new_scrmode.depth));
        message = buffer;
    }
    else
    {
        I_Warning("The language entry ModeSelErr is not a valid format.\n");
        // The entry is then shown unformatted, so the player still sees a message, though without
        // the numbers.
        message = text;
    }
    M_StartMessage(message.c_str(), nullptr, false);
}

// A game-play option takes effect in the level being played unless the
// level's definition forces that flag.
static bool LevelForces(int bit)
{
    // Forcing a flag on or off both count, as either one takes the decision away from the player.
    // With no current level nothing is forced.
    return currmap && ((currmap->force_on | currmap->force_off) & bit) != 0;
}

// The member pointer lets one routine serve the bool flags. global_flags keeps the player's choice
// even where the level blocks the copy.
static void CopyFlag(bool gameflags_s::*field, int bit)
{
    if (!LevelForces(bit))
        level_flags.*field = global_flags.*field;
}

static void M_ChangeMLook(int)
{
    CopyFlag(&gameflags_s::mlook, MPF_Mlook);
}

static void M_ChangeAutoAim(int)
{
    // Written out because autoaim has three settings and is not a bool, so CopyFlag cannot take
    // it.
    if (!LevelForces(MPF_AutoAim))
        level_flags.autoaim = global_flags.autoaim;
}

static void M_ChangeJumping(int)
{
    CopyFlag(&gameflags_s::jumping, MPF_Jumping);
}

static void M_ChangeCrouching(int)
{
    CopyFlag(&gameflags_s::crouching, MPF_Crouching);
}

static void M_ChangeKicking(int)
{
    CopyFlag(&gameflags_s::weaponkick, MPF_Kicking);
}

// The automatic weapon switch has a forcing bit but no level keyword.
static constexpr int FORCE_WEAPON_SWITCH = 0x400000;

static void M_ChangeWeaponSwitch(int)
{
    CopyFlag(&gameflags_s::weaponswitch, FORCE_WEAPON_SWITCH);
}

static void M_ChangeBlood(int)
{
    CopyFlag(&gameflags_s::blood, MPF_MoreBlood);
}

static void M_ChangeExtra(int)
{
    CopyFlag(&gameflags_s::extra, MPF_Extras);
}

static void M_ChangeTrue3d(int)
{
    CopyFlag(&gameflags_s::true3dgameplay, MPF_True3D);
}

static void M_ChangePassMissile(int)
{
    level_flags.shootthru_scenery = global_flags.shootthru_scenery;
}

static void M_ChangeMonsterRespawn(int)
{
    CopyFlag(&gameflags_s::resurrect_respawn, MPF_ResRespawn);
}

static void M_ChangeItemRespawn(int)
{
    CopyFlag(&gameflags_s::itemrespawn, MPF_ItemRespawn);
}

// Nightmare keeps its fast, respawning monsters whatever the options say.
static void M_ChangeFastparm(int)
{
    if (gameskill != 4)
        CopyFlag(&gameflags_s::fastparm, MPF_FastParm);
}

static void M_ChangeRespawn(int)
{
    if (gameskill != 4)
        CopyFlag(&gameflags_s::respawn, MPF_Respawn);
}

//----------------------------------------------------------------------------
// Responder

// A key pressed for a binding: pressing one of its keys again removes it;
// a new key fills the free place, or pushes the older key out.
static int RebindKey(int binding, int k)
{
    // Both places are unpacked first. For 0x00620061 the first key is 0x61 and the second 0x62.
    int first = binding & 0xFFFF;
    int second = (binding >> 16) & 0xFFFF;
    if (k == second)
        return first;
    // The remaining key moves down to the first place, so a lone key always sits in the low half:
    // pressing 0x61 on 0x00620061 leaves 0x62.
    if (k == first)
        return second;
    if (first == 0)
        return k;
    if (second == 0)
        return first | (k << 16);
    // Both places are taken: the second key becomes the first and the new one goes in behind it.
    // Pressing 0x63 on 0x00620061 gives 0x00630062.
    return second | (k << 16);
}

static void MoveCursor(int dir)
{
    optpage_t *page = curr_menu;
    // A page of blank rows only would have nowhere to stop.
    for (int tries = 0; tries < page->row_count; tries++)
    {
        // Adding row_count keeps the sum from going negative when moving up from row 0. The loop
        // goes on in the same direction until it meets a row that is not blank.
        page->current = (page->current + dir + page->row_count) % page->row_count;
        if (page->rows[page->current].kind != ROW_BLANK)
            break;
    }
    // Keeps curr_item in step with the row remembered in the page.
    curr_item = page->current;
    M_Sound(sfx_pstop);
}

// Left (dir -1) or Right, Enter and Mouse1 (dir +1) on the current row.
static bool StepRow(int dir, int key)
{
    // The page tables are static, so this reference stays valid even when an action opens another
    // page.
    optrow_t &row = curr_menu->rows[curr_item];
    switch (row.kind)
    {
    case ROW_BLANK:
        return false;

    case ROW_CHOICE:
    {
        // Wraps at both ends, which also brings a stray value back into range: with 3 choices, 2 +
        // 1 gives 0 and 0 - 1 gives 2. A stored 9 becomes 0 on Right.
        int value = GetValue(row.value) + dir;
        if (value < 0)
            value = row.choice_count - 1;
        else if (value >= row.choice_count)
            value = 0;
        SetValue(row.value, value);
        M_Sound(sfx_pistol);
        break;
    }

    case ROW_ACTION:
        // An action gets the key itself, since some routines, such as M_ChangeResSize, act
        // differently on Left and Right.
        if (row.on_change)
            row.on_change(key);
        M_Sound(sfx_pistol);
        // Returns here because the common call to on_change below would run the action a second
        // time.
        return true;

    case ROW_SLIDER:
    {
        int value = GetValue(row.value);
        // Sliders stop at their ends instead of wrapping, and a key that cannot move the slider
        // makes no sound.
        if (dir < 0 && value > 0)
        {
            SetValue(row.value, value - 1);
            M_Sound(sfx_stnmov);
        }
        else if (dir > 0 && value < row.choice_count - 1)
        {
            SetValue(row.value, value + 1);
            M_Sound(sfx_stnmov);
        }
        break;
    }

    case ROW_KEY:
        // Nothing is changed yet; the next key press in M_OptResponder completes the binding.
        keyscan = 1;
        return true;

    case ROW_TOGGLE:
        SetValue(row.value, GetValue(row.value) ? 0 : 1);
        M_Sound(sfx_pistol);
        break;

    default:
        I_Error("Invalid menu type!");
    }

    // Runs after the value has been stored, because the routines read the variable and are not
    // given the value.
    if (row.on_change)
        row.on_change(key);
    return true;
}

static bool IsKeyPage(const optpage_t *page)
{
    // Key pages are told apart by their name alone; other pages carry an empty string.
    return page->key_page_name[0] != 0;
}

bool M_OptResponder(event_t *ev, int key)
{
    // Comes before the normal keys, so that arrows, Enter and Backspace can themselves be bound.
    if (keyscan)
    {
        // Other events are declined and leave the scan running, so releasing the key that opened
        // the row does not end it.
        if (ev->type != ev_keydown)
            return false;
        keyscan = 0;
        // Escape cancels and leaves the binding as it was, so Escape itself cannot be bound from
        // here.
        if (key != KEYD_ESCAPE)
        {
            optrow_t &row = curr_menu->rows[curr_item];
            SetValue(row.value, RebindKey(GetValue(row.value), key));
        }
        return true;
    }

    switch (key)
    {
    case KEYD_DOWNARROW:
    case KEYD_WHEEL_DN:
        MoveCursor(+1);
        return true;

    case KEYD_UPARROW:
    case KEYD_WHEEL_UP:
        MoveCursor(-1);
        return true;

    case KEYD_BACKSPACE:
        // Clears both keys of a binding at once. On other rows Backspace is taken but has no
        // effect.
        if (curr_menu->rows[curr_item].kind == ROW_KEY)
            SetValue(curr_menu->rows[curr_item].value, 0);
        return true;

    case KEYD_ESCAPE:
    case KEYD_MOUSE2:
    case KEYD_MOUSE3:
        // Goes up one level: from a subpage to the main page, and from the main page out of the
        // option menu.
        if (curr_menu == &main_optmenu)
            option_menuon = 0;
        else
            OpenPage(&main_optmenu);
        M_Sound(sfx_swtchx);
        return true;

    case KEYD_LEFTARROW:
        // Left and Right turn the page on key pages, so their rows are entered with Enter or
        // Mouse1.
        if (IsKeyPage(curr_menu))
        {
            // The key pages do not wrap. At the first one Left reopens the same page and is still
            // taken, so it never reaches StepRow.
            if (curr_key_menu > 0)
            {
                curr_key_menu--;
                M_Sound(sfx_pstop);
            }
            OpenPage(all_key_menus[curr_key_menu]);
            return true;
        }
        return StepRow(-1, key);

    case KEYD_RIGHTARROW:
        if (IsKeyPage(curr_menu))
        {
            // Stops at the last page, so curr_key_menu remains a valid index into all_key_menus.
            if (curr_key_menu < NUM_KEY_MENUS - 1)
            {
                curr_key_menu++;
                M_Sound(sfx_pstop);
            }
            OpenPage(all_key_menus[curr_key_menu]);
            return true;
        }
        return StepRow(+1, key);

    case KEYD_ENTER:
    case KEYD_MOUSE1:
        // Both act as a step forward, so Enter on a choice row moves to the next choice and on a
        // key row starts the scan.
        return StepRow(+1, key);

    default:
        return false;
    }
}

//----------------------------------------------------------------------------
// Drawer

static void DrawResolutionValues(style_c *style, int first_y, int step, font_c *font0)
{
    // The same value column that M_OptDrawer uses. The action rows here have no value of their
    // own, so that routine leaves the column empty.
    int x = curr_menu->centre_x + 15;
    char buffer[200];
    snprintf(buffer, sizeof(buffer), "%dx%d", new_scrmode.width, new_scrmode.height);
    HL_WriteText(style, 1, x, first_y + 3 * step, buffer);
    snprintf(buffer, sizeof(buffer), "%d bit", DepthClass(new_scrmode.depth));
    HL_WriteText(style, 1, x, first_y + 4 * step, buffer);
    HL_WriteText(style, 1, x, first_y + 5 * step, new_scrmode.full ? "Fullscreen" : "Windowed");

    // Falls in the blank rows at the end of the page. With 11 rows and a step of 8 it lies 9 * 8 +
    // 4 = 76 units below the first row.
    int y = first_y + (curr_menu->row_count - 2) * step + step / 2;
    const char *caption = "Current Resolution:";
    HL_WriteText(style, 3, 160 - font0->StringWidth(caption) / 2, y, caption);

    // Shows the mode in use, as opposed to the one being composed in the rows above.
    snprintf(buffer, sizeof(buffer), "%d x %d at %d-bit %s", SCREENWIDTH, SCREENHEIGHT,
             DepthClass(SCREENBITS), FULLSCREEN ? "Fullscreen" : "Windowed");
    // The line is centred by its width in the font it is drawn with, or in font 0 if the style has
    // no font 1.
    font_c *font1 = style->fonts[1] ? style->fonts[1] : font0;
    HL_WriteText(style, 1, 160 - font1->StringWidth(buffer) / 2, y + step, buffer);
}

static std::string KeyText(int binding)
{
    int first = binding & 0xFFFF;
    int second = (binding >> 16) & 0xFFFF;
    // An empty first place means an unbound action, because RebindKey keeps a lone key in the low
    // half.
    if (first == 0)
        return "---";
    std::string text = E_GetKeyName(first);
    if (second)
    {
        text += " or ";
        text += E_GetKeyName(second);
    }
    return text;
}

void M_OptDrawer()
{
    HUD_SetAlpha(0.64f);
    HUD_SolidBox(0, 0, 320, 200, 0);
    HUD_SetAlpha(1.0f);

    // Read through the pointer at each draw, since the tables were built before the styles were
    // looked up.
    style_c *style = *curr_menu->style_ref;
    SYS_ASSERT(style);
    font_c *font0 = style->fonts[0];
    // The layout below is worked out from the height of font 0, so without it nothing more can be
    // placed.
    if (!font0)
        return;

    int h = font0->NominalHeight();
    // One unit of space is left between rows. The title position uses h and the rows use step.
    int step = h + 1;

    int title_y;
    // Key pages have a fixed title position, so the title stays put while paging. Elsewhere the
    // title moves up as rows are added: with h 7, 17 rows give 68 - 59 = 9, and a key page gives
    // 63 / 2 = 31.
    if (IsKeyPage(curr_menu))
        title_y = h * 9 / 2;
    else
        title_y = 68 - (curr_menu->row_count * h) / 2;

    // Looked up at the first draw and then kept in the page, so later frames skip the search by
    // name.
    if (!curr_menu->title_image)
        curr_menu->title_image = W_ImageLookup(curr_menu->title_name);
    HUD_DrawImage((float)curr_menu->title_x, (float)title_y, curr_menu->title_image);

    int first_y = title_y + 25;

    if (IsKeyPage(curr_menu))
    {
        font_c *font2 = style->fonts[2] ? style->fonts[2] : font0;
        // Each hint appears just when there is a page on that side, matching the limits in
        // M_OptResponder.
        if (curr_key_menu > 0)
            HL_WriteText(style, 2, 60, (49 - h) * 4, "< PREV");
        if (curr_key_menu < NUM_KEY_MENUS - 1)
            HL_WriteText(style, 2, 260 - font2->StringWidth("NEXT >"), (49 - h) * 4, "NEXT >");

        const char *name = curr_menu->key_page_name;
        HL_WriteText(style, 3, 160 - font2->StringWidth(name) / 2, first_y, name);
        // Makes room for the page name, which was drawn where the rows would otherwise begin.
        first_y += 2 * h;

        const char *help = keyscan ? keystring2 : keystring1;
        HL_WriteText(style, 3, 160 - font0->StringWidth(help) / 2, (99 - h) * 2, help);
    }
    else if (curr_menu == &res_optmenu)
    {
        DrawResolutionValues(style, first_y, step, font0);
    }
    else if (curr_menu == &main_optmenu)
    {
        // The language is shown beside row 11 by number, as that row is an action without a value.
        // Moving the Language row means changing the 11 here.
        const char *name = language.GetName(-1);
        HL_WriteText(opt_def_style, 1, curr_menu->centre_x + 15, first_y + 11 * step,
                     name ? name : "");
    }

    for (int i = 0; i < curr_menu->row_count; i++)
    {
        const optrow_t &row = curr_menu->rows[i];
        int y = first_y + i * step;
        // Labels end at centre_x and values start 15 units to the right of it, leaving the gap for
        // the cursor star.
        int label_x = curr_menu->centre_x - font0->StringWidth(row.label);

        if (i == curr_item)
        {
            HL_WriteText(style, 2, label_x, y, row.label);
            HL_WriteText(style, 2, curr_menu->centre_x + 4, y, "*");
            if (row.help)
            {
                // The help text of a row is a key into the language table, not the text to be
                // shown.
                const char *help = language[row.help];
                HL_WriteText(style, 3, 160 - font0->StringWidth(help) / 2, (99 - h) * 2, help);
            }
        }
        else
            HL_WriteText(style, 0, label_x, y, row.label);

        int value_x = curr_menu->centre_x + 15;
        switch (row.kind)
        {
        case ROW_CHOICE:
        case ROW_TOGGLE:
            // Toggles and choices share this path, because GetValue turns a bool into 0 or 1, the
            // index of its name.
            HL_WriteText(style, 1, value_x, y, ChoiceName(row.choices, GetValue(row.value)).c_str());
            break;
        case ROW_SLIDER:
            // Is given the same count that limits the slider in StepRow, so the drawn range and
            // the reachable range agree.
            M_DrawThermo(value_x, y, row.choice_count, GetValue(row.value), 2);
            break;
        case ROW_KEY:
            HL_WriteText(style, 1, value_x, y, KeyText(GetValue(row.value)).c_str());
            break;
        default:
            break;
        }
    }
}
