// Miscellaneous engine helpers: content-error reporting, the configuration
// file with its table of settings, screenshots, the disk icon and file helpers.
#include "src/engine/m_misc.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "plib/file.h"
#include "plib/filesys.h"
#include "plib/image_data.h"
#include "plib/image_jpeg.h"
#include "plib/image_png.h"
#include "plib/path.h"
#include "src/menu/am_map.h"
#include "src/engine/con_cmd.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_input.h"
#include "src/engine/e_loop.h"
#include "src/engine/e_main.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_stuff.h"
#include "src/system/i_ctrl.h"
#include "src/system/i_sound.h"
#include "src/system/i_video.h"
#include "src/engine/m_argv.h"
#include "src/menu/m_menu.h"
#include "src/play/p_setup.h"
#include "src/render/r_draw2d.h"
#include "src/render/r_main.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/render/w_image.h"

// Shows the disk icon while lumps are read.
cvar_c m_diskicon;

// A request for the icon. M_DisplayDisk clears it when it draws, so each request shows the icon in
// one drawing.
bool display_disk = false;

// Filled from the configuration file; 0 after the first load means that the file named no version.
int krag_version = 0;
bool png_scrshots = true;

extern cvar_c r_vsync;
extern cvar_c r_lerp;

// Stamped into each saved configuration. It must not be 0, which M_LoadDefaults takes as the mark
// of an old file.
static constexpr int ENGINE_VERSION = 204;

// The type decides how a value is stored and written: booleans are brought to 0 or 1 when set, and
// keys are written in hexadecimal but otherwise treated as integers.
enum cfg_type_e
{
    CFG_INT = 0,
    CFG_BOOL = 1,
    CFG_KEY = 2
};

// One setting: an integer, a boolean (stored in a bool, or for the
// console variables r_vsync and r_lerp in their integer) or a key binding.
struct default_s
{
    int type;
    const char *name;
    // Exactly one of ivar and bvar is set, and SetRow and GetRow tell them apart by testing bvar
    // for null.
    int *ivar;
    bool *bvar;
    int def;
};

// The macros take the variable's address, so a row is a live link to the setting: loading writes
// straight into it and saving reads its current value.
#define CFG_I(name, var, def) { CFG_INT, name, &(var), nullptr, def }
#define CFG_B(name, var, def) { CFG_BOOL, name, nullptr, &(var), def }
// A boolean that lives in an int, as the console variables r_vsync and r_lerp need.
#define CFG_BI(name, var, def) { CFG_BOOL, name, &(var), nullptr, def }
#define CFG_K(name, var, def) { CFG_KEY, name, &(var), nullptr, def }

// Written in this order; the first five survive every reset after the first.
static default_s defaults[] = {
    CFG_I("krag_version", krag_version, 0),
    CFG_I("screenwidth", SCREENWIDTH, 640),
    CFG_I("screenheight", SCREENHEIGHT, 480),
    CFG_I("screendepth", SCREENBITS, 32),
    CFG_B("fullscreen", FULLSCREEN, 1),
    CFG_I("usegamma", usegamma, 2),
    CFG_I("sfx_volume", sfx_volume, 8),
    CFG_I("music_volume", music_volume, 8),
    CFG_I("music_device", music_device, 1),
    CFG_I("sample_rate", var_sample_rate, 4),
    CFG_I("sound_bits", var_sound_bits, 1),
    CFG_I("sound_stereo", var_sound_stereo, 1),
    CFG_I("mix_channels", mix_channels, 3),
    CFG_I("quiet_factor", quiet_factor, 1),
    CFG_I("synth_quiet", synth_quiet, 1),
    CFG_I("show_messages", show_messages, 1),
    CFG_I("telept_effect", telept_effect, 0),
    CFG_I("telept_reverse", telept_reverse, 0),
    CFG_I("telept_flash", telept_flash, 1),
    CFG_I("invuln_fx", invuln_fx, 2),
    CFG_I("wipe_method", wipe_method, 1),
    CFG_I("wipe_reverse", wipe_reverse, 0),
    CFG_I("grav", global_flags.grav, 8),
    CFG_I("autoaim", global_flags.autoaim, 1),
    CFG_I("vorn_fading", vorn_fading, 1),
    CFG_I("mipmapping", var_mipmapping, 0),
    CFG_I("smoothing", var_smoothing, 0),
    CFG_I("dlights", use_dlights, 1),
    CFG_I("detail_level", detail_level, 1),
    CFG_I("hq2x_scaling", hq2x_scaling, 0),
    CFG_I("mouse_axis_x", mouse_xaxis, 1),
    CFG_I("mouse_axis_y", mouse_yaxis, 3),
    CFG_I("mouse_sens_x", mouse_xsens, 10),
    CFG_I("mouse_sens_y", mouse_ysens, 10),
    CFG_I("var_turnspeed", var_turnspeed, 7),
    CFG_I("var_mlookspeed", var_mlookspeed, 7),
    CFG_I("var_forwardspeed", var_forwardspeed, 7),
    CFG_I("var_sidespeed", var_sidespeed, 7),
    CFG_I("var_flyspeed", var_flyspeed, 7),
    CFG_I("joystick_device", joystick_device, 0),
    CFG_I("joy_axis1", joy_axis[0], 1),
    CFG_I("joy_axis2", joy_axis[1], 6),
    CFG_I("joy_axis3", joy_axis[2], 0),
    CFG_I("joy_axis4", joy_axis[3], 0),
    CFG_I("joy_axis5", joy_axis[4], 0),
    CFG_I("joy_axis6", joy_axis[5], 0),
    CFG_I("monitor_size", monitor_size, 0),
    CFG_I("screen_hud", screen_hud, 0),
    CFG_I("save_page", save_page, 0),

    CFG_B("directx", force_directx, 0),
    CFG_B("waveout", force_waveout, 0),
    CFG_B("rotatemap", rotatemap, 0),
    CFG_B("respawnsetting", global_flags.resurrect_respawn, 1),
    CFG_B("itemrespawn", global_flags.itemrespawn, 0),
    CFG_B("respawn", global_flags.respawn, 0),
    CFG_B("fastparm", global_flags.fastparm, 0),
    CFG_B("true3dgameplay", global_flags.true3dgameplay, 1),
    CFG_B("shootthru_scenery", global_flags.shootthru_scenery, 1),
    CFG_B("blood", global_flags.blood, 0),
    CFG_B("extra", global_flags.extra, 0),
    CFG_B("shadows", global_flags.shadows, 1),
    CFG_B("halos", global_flags.halos, 0),
    CFG_B("weaponkick", global_flags.weaponkick, 0),
    CFG_B("weaponswitch", global_flags.weaponswitch, 1),
    CFG_B("mlook", global_flags.mlook, 1),
    CFG_B("jumping", global_flags.jumping, 1),
    CFG_B("crouching", global_flags.crouching, 1),
    CFG_B("dither", var_dither, 0),
    CFG_BI("r_vsync", r_vsync.d, 1),
    CFG_BI("r_lerp", r_lerp.d, 1),
    CFG_B("png_scrshots", png_scrshots, 1),
    CFG_B("var_obituaries", var_obituaries, 1),

    CFG_K("key_right", key_right, 0xAE),
    CFG_K("key_left", key_left, 0xAC),
    CFG_K("key_up", key_up, 0x7700AD),
    CFG_K("key_down", key_down, 0x7300AF),
    CFG_K("key_lookup", key_lookup, 0xC9),
    CFG_K("key_lookdown", key_lookdown, 0xD1),
    CFG_K("key_lookcenter", key_lookcenter, 0xC7),
    CFG_K("key_zoom", key_zoom, 0x5C007A),
    CFG_K("key_strafeleft", key_strafeleft, 0x61002C),
    CFG_K("key_straferight", key_straferight, 0x64002E),
    CFG_K("key_flyup", key_flyup, 0x2F00D2),
    CFG_K("key_flydown", key_flydown, 0x6300D3),
    CFG_K("key_fire", key_fire, 0x100009D),
    CFG_K("key_use", key_use, 0x20),
    CFG_K("key_strafe", key_strafe, 0x10200B8),
    CFG_K("key_speed", key_speed, 0xB6),
    CFG_K("key_autorun", key_autorun, 0xFE),
    CFG_K("key_nextweapon", key_nextweapon, 0x10E),
    CFG_K("key_prevweapon", key_prevweapon, 0x10F),
    CFG_K("key_180", key_180, 0x0),
    CFG_K("key_map", key_map, 0x9),
    CFG_K("key_talk", key_talk, 0x74),
    CFG_K("key_console", key_console, 0x60),
    CFG_K("key_pause", key_pause, 0xFF),
    CFG_K("key_mlook", key_mlook, 0x6D),
    CFG_K("key_secondatk", key_secondatk, 0x65),
    CFG_K("key_reload", key_reload, 0x72),
    CFG_K("key_action1", key_action1, 0x5B),
    CFG_K("key_action2", key_action2, 0x5D),
    CFG_K("key_weapon1", key_weapons[1], 0x31),
    CFG_K("key_weapon2", key_weapons[2], 0x32),
    CFG_K("key_weapon3", key_weapons[3], 0x33),
    CFG_K("key_weapon4", key_weapons[4], 0x34),
    CFG_K("key_weapon5", key_weapons[5], 0x35),
    CFG_K("key_weapon6", key_weapons[6], 0x36),
    CFG_K("key_weapon7", key_weapons[7], 0x37),
    CFG_K("key_weapon8", key_weapons[8], 0x38),
    CFG_K("key_weapon9", key_weapons[9], 0x39),
    CFG_K("key_weapon0", key_weapons[0], 0x30),
    CFG_K("key_am_up", key_am_up, 0xAD),
    CFG_K("key_am_down", key_am_down, 0xAF),
    CFG_K("key_am_left", key_am_left, 0xAC),
    CFG_K("key_am_right", key_am_right, 0xAE),
    CFG_K("key_am_zoomin", key_am_zoomin, 0x3D),
    CFG_K("key_am_zoomout", key_am_zoomout, 0x2D),
    CFG_K("key_am_follow", key_am_follow, 0x66),
    CFG_K("key_am_grid", key_am_grid, 0x67),
    CFG_K("key_am_mark", key_am_mark, 0x6D),
    CFG_K("key_am_clear", key_am_clear, 0x63),
};

static constexpr int NUM_DEFAULTS = (int)(sizeof(defaults) / sizeof(defaults[0]));
// A row added or removed has to be matched here, or the build stops.
static_assert(NUM_DEFAULTS == 121, "the configuration table has 121 rows");

// The rows that a reset after the first one leaves alone.
static constexpr int KEPT_ROWS = 5;

// The first reset fills all rows, the later ones start at row 5 (usegamma), so that the version
// and the screen mode stay as they are. This goes by position: moving a row into or out of the
// first five changes what is kept.
static bool done_first_init = false;

// Names longer than this are not settings; lines longer than this are cut.
static constexpr int NAME_LIMIT = 79;
static constexpr int LINE_LIMIT = 1024;

// Sets a row without any range check. A value of 7 becomes 1 in r_vsync and true in a bool, but
// stays 7 in an integer row.
static void SetRow(default_s &row, int value)
{
    if (row.bvar)
        *row.bvar = (value != 0);
    else if (row.type == CFG_BOOL)
        *row.ivar = (value != 0) ? 1 : 0;
    else
        *row.ivar = value;
}

// The counterpart of SetRow for saving; a bool comes back as 0 or 1.
static int GetRow(const default_s &row)
{
    if (row.bvar)
        return *row.bvar ? 1 : 0;
    if (row.type == CFG_BOOL)
        return *row.ivar & 0xFF;
    return *row.ivar;
}

// Touches only the settings in the table. Console variables without a row keep their values.
void M_ResetDefaults(int)
{
    for (int i = done_first_init ? KEPT_ROWS : 0; i < NUM_DEFAULTS; i++)
        SetRow(defaults[i], defaults[i].def);
    done_first_init = true;
}

// Tests the characters directly instead of with isspace, so the result does not depend on the
// locale and a negative char is harmless.
static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// One line, at most LINE_LIMIT characters kept; false at the end of the file.
static bool ReadLine(FILE *fp, std::string &line)
{
    line.clear();
    int c;
    // Tells an empty line from the end of the file: an empty line still read its newline and
    // returns true. A last line without a newline is returned as well.
    bool any = false;
    while ((c = fgetc(fp)) != EOF)
    {
        any = true;
        if (c == '\n')
            break;
        // The rest of an overlong line is read and dropped, so its tail does not turn up as a line
        // of its own.
        if ((int)line.size() < LINE_LIMIT)
            line.push_back((char)c);
    }
    return any;
}

// Takes hexadecimal after 0x, and otherwise what strtoll accepts in base 0, where a leading 0
// means octal: "010" is 8. The result is cut to 32 bits, so 0xFFFFFFFF becomes -1; that lets a
// negative key value, saved as unsigned hexadecimal, come back unchanged.
static bool ParseNumber(const char *text, int *value)
{
    char *end = nullptr;
    long long v;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        v = (long long)strtoull(text + 2, &end, 16);
    else
        v = strtoll(text, &end, 0);
    // The number must end at a blank or at the end of the text: "12 abc" gives 12, while "12abc"
    // and a quoted value are refused.
    if (end == text || (end && *end && !IsBlank(*end)))
        return false;
    *value = (int)(unsigned)(unsigned long long)v;
    return true;
}

// A line is a name, blank space and the rest of the line as its value; a
// line without both parts is skipped.
static void ApplyLine(const std::string &line)
{
    // For "mouse_sens_x", two tabs and "10" the name becomes mouse_sens_x and the value 10, which
    // SetRow stores in mouse_xsens.
    size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos]))
        pos++;
    size_t name_start = pos;
    while (pos < line.size() && !IsBlank(line[pos]))
        pos++;
    size_t name_len = pos - name_start;
    if (name_len == 0 || name_len > NAME_LIMIT)
        return;
    std::string name = line.substr(name_start, name_len);

    while (pos < line.size() && IsBlank(line[pos]))
        pos++;
    // Trailing blanks include the carriage return, so files with Windows line ends read the same.
    size_t end = line.size();
    while (end > pos && IsBlank(line[end - 1]))
        end--;
    if (end == pos)
        return;
    std::string value = line.substr(pos, end - pos);

    // M_SaveDefaults writes console variables with a leading slash. Such a line is run as a
    // console command, the name without its slash followed by the value with its quotes kept.
    if (name[0] == '/')
    {
        std::string command = name.substr(1) + " " + value;
        CON_TryCommand(command.c_str());
        return;
    }

    int number;
    // A value that is no number leaves the setting at what it was before the line.
    if (!ParseNumber(value.c_str(), &number))
        return;
    // Names are matched exactly, case included, and an unknown name is ignored. When a name occurs
    // twice in the file, the later line wins.
    for (default_s &row : defaults)
    {
        if (name == row.name)
        {
            SetRow(row, number);
            return;
        }
    }
}

void M_LoadDefaults()
{
    // Comes before reading, so that a setting the file leaves out gets its default. On a second
    // load the first five rows instead keep their current values unless the file names them.
    M_ResetDefaults(0);

    I_Printf("M_LoadDefaults from %s\n", cfgfile.c_str());

    FILE *fp = fopen(cfgfile.c_str(), "r");
    // A file that cannot be opened is no fatal error: the game runs on the values just reset.
    if (!fp)
    {
        I_Warning("Couldn't open config file %s for reading: %s\n", cfgfile.c_str(),
                  strerror(errno));
        I_Warning("Resetting config to RECOMMENDED values...\n");
        return;
    }

    std::string line;
    while (ReadLine(fp, line))
        ApplyLine(line);
    fclose(fp);

    // A file from before the console key was a setting opens the console
    // with the grave accent.
    if (krag_version == 0)
        key_console = 0x60;
}

void M_SaveDefaults()
{
    // Has to be set before the rows are written, since the version is itself the first row.
    krag_version = ENGINE_VERSION;

    SYS_ASSERT(! cfgfile.empty());

    // Opening for writing empties the old file at once, so the settings exist only in memory until
    // the rows below are written.
    FILE *fp = fopen(cfgfile.c_str(), "w");
    if (!fp)
    {
        I_Warning("Couldn't open config file %s for writing: %s\n", cfgfile.c_str(),
                  strerror(errno));
        return;
    }

    // The list ends at the entry with a null name, and only variables with the flag 'c' are saved.
    // They are written ahead of the table, so on loading the table's rows are applied after them.
    for (cvar_entry_t *entry = all_cvars; entry->name; entry++)
    {
        if (strchr(entry->flags, 'c'))
            fprintf(fp, "/%s\t\"%s\"\n", entry->name, entry->var->str);
    }

    for (const default_s &row : defaults)
    {
        // A key whose value is 32 is written as 0x20; ParseNumber reads both notations.
        if (row.type == CFG_KEY)
            fprintf(fp, "%s\t\t0x%X\n", row.name, (unsigned)GetRow(row));
        else
            fprintf(fp, "%s\t\t%i\n", row.name, GetRow(row));
    }
    fclose(fp);
}

// Has to run after M_LoadDefaults, which would otherwise overwrite hq2x_scaling. When switches for
// both are given, the high-quality one wins. The choice lands in the setting itself, so the next
// save records it.
void M_InitMiscConVars()
{
    if (M_CheckParm("-hqscale") || M_CheckParm("-hqall"))
        hq2x_scaling = 3;
    else if (M_CheckParm("-nohqscale"))
        hq2x_scaling = 0;
}

static constexpr int MAX_SHOTS = 9999;

void M_ScreenShot(bool show_message)
{
    const char *extension = png_scrshots ? "png" : "jpg";

    std::string path;
    // Takes the first number with no readable file: shot01, shot02, and past 99 simply more
    // digits, as in shot100. If all 9999 are taken, path still names the last one, and that
    // becomes the target.
    for (int n = 1; n <= MAX_SHOTS; n++)
    {
        char name[32];
        snprintf(name, sizeof(name), "shot%02d.%s", n, extension);
        path = plib::PATH_Join(shot_dir.c_str(), name);

        if (!plib::FS_Access(path.c_str(), plib::FS_OPEN_READ | plib::FS_OPEN_BINARY))
            break;
    }

    // The picture is written under a name of its own and takes its real
    // name only once whole: whoever watches the directory for the shot
    // never reads half a picture.
    const std::string part = path + ".part";
    FILE *fp = fopen(part.c_str(), "wb");
    if (!fp)
    {
        if (show_message)
            I_Printf("Unable to create file: %s: %s\n", path.c_str(), strerror(errno));
        return;
    }

    plib::image_data_c *img = new plib::image_data_c(SCREENWIDTH, SCREENHEIGHT, 3);
    RGL_ReadScreen(0, 0, SCREENWIDTH, SCREENHEIGHT, img->pixels);
    // The screen comes top row first; blocks, and so the codecs, keep the
    // bottom row first.
    img->Invert();

    bool ok = png_scrshots ? plib::PNG_Save(fp, img, 4) : plib::JPEG_Save(fp, img, 90);
    delete img;
    // fclose stands first so that the file is closed even when the encoder failed. Its result
    // counts too, because buffered data may only reach the disk, or fail to, at this point.
    ok = fclose(fp) == 0 && ok;
    // Done only after the file is closed and known to be complete; on any failure the partial file
    // is deleted and no shot appears under the real name.
    ok = ok && plib::FS_Replace(part.c_str(), path.c_str());
    if (!ok)
        plib::FS_Delete(part.c_str());

    if (show_message)
    {
        if (ok)
            I_Printf("Captured to file: %s\n", path.c_str());
        else
            I_Printf("Error saving file: %s\n", path.c_str());
    }
}

void M_MakeSaveScreenShot()
{
}

void M_DisplayDisk()
{
    if (m_diskicon.d == 0 || !display_disk)
        return;

    // Looked up at the first drawing and kept for the rest of the run.
    static const image_c *disk_image = nullptr;
    if (!disk_image)
        disk_image = W_ImageLookup("STDISK", INS_Graphic, 0);

    display_disk = false;

    float w, h;
    W_ImageGetSize(disk_image, &w, &h);
    // Anchors the icon by its lower right corner at (314, 164), whatever its size: one of 16 by 16
    // is drawn at (298, 148).
    HUD_StretchImage(314 - w, 164 - h, w, h, disk_image);
}

// Under strict_errors the message goes to I_Error, whatever no_warnings says, because that test
// comes first. The finished text is passed through "%s", so a percent sign in it is not taken for
// a format.
void M_WarnError(const char *fmt, ...)
{
    char message_buf[MESSAGE_LIMIT + 1];
    va_list args;
    va_start(args, fmt);
    I_FormatMessage(message_buf, __func__, fmt, args);
    va_end(args);

    if (strict_errors)
        I_Error("%s", message_buf);
    if (!no_warnings)
        I_Warning("%s", message_buf);
}

// Repeats are judged by the finished text, not by the format: the same format with another name in
// it is reported again.
void M_WarnErrorOnce(const char *fmt, ...)
{
    char message_buf[MESSAGE_LIMIT + 1];
    va_list args;
    va_start(args, fmt);
    I_FormatMessage(message_buf, __func__, fmt, args);
    va_end(args);

    // Kept for the run, as the definitions are; a message silenced by
    // no_warnings is not counted as reported.
    static std::set<std::string> reported;
    if (strict_errors)
        I_Error("%s", message_buf);
    // The order matters: no_warnings is tested before the insert, and insert reports true only for
    // a text not seen before.
    if (!no_warnings && reported.insert(message_buf).second)
        I_Warning("%s", message_buf);
}

// An absolute name is returned as it is, and the directory is then ignored.
std::string M_ComposeFileName(const char *directory, const char *name)
{
    if (plib::PATH_IsAbsolute(name))
        return name;
    return plib::PATH_Join(directory, name);
}

plib::file_c *M_OpenComposedPLIBFile(const char *directory, const char *name)
{
    std::string path = M_ComposeFileName(directory, name);
    return plib::FS_Open(path.c_str(), plib::FS_OPEN_READ | plib::FS_OPEN_BINARY);
}

// The caller owns the returned array and must free it with delete[]. On failure the result is null
// and *length is left as it was.
unsigned char *M_GetFileData(const char *filename, int *length)
{
    SYS_ASSERT(filename);
    SYS_ASSERT(length);

    FILE *fp = fopen(filename, "rb");
    if (!fp)
    {
        I_Warning("M_GetFileData: Cannot open '%s': %s\n", filename, strerror(errno));
        return nullptr;
    }

    std::string data;
    char buf[65536];
    size_t got;
    // Reads in pieces until nothing more comes, so the size need not be known beforehand.
    while ((got = fread(buf, 1, sizeof(buf), fp)) > 0)
        data.append(buf, got);
    // A read error also ends the loop above, so it has to be told from the end of the file here.
    // Files too large for the int length are refused as well.
    bool failed = ferror(fp) != 0 || data.size() > (size_t)0x7FFFFFFF;
    fclose(fp);
    if (failed)
    {
        I_Warning("M_GetFileData: Cannot open '%s'\n", filename);
        return nullptr;
    }

    // One byte more than the file holds, set to zero, so that text can be used as a C string. The
    // length does not count it: an empty file gives a valid array and length 0, not null.
    unsigned char *result = new unsigned char[data.size() + 1];
    memcpy(result, data.data(), data.size());
    result[data.size()] = 0;
    *length = (int)data.size();
    return result;
}
