// Console variables: the assignment forms of cvar_c and the all_cvars table
// through which the console, the configuration file and the command line
// reach every variable. The variables themselves live in their owners'
// modules.
#include "src/engine/con_var.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "src/engine/con_main.h"
#include "src/system/i_system.h"
#include "src/engine/m_argv.h"
#include "src/engine/z_zone.h"

// Keeps a variable in three forms at once, the int d, the float f and the text str, and reaches
// variables by name through a table. Assigning text goes through DoStr, which parses both numbers
// out of it; assigning a number sets the numbers and formats the text. str points to the inline
// buffer or to a heap copy of a longer text, and has to point to buffer before the first
// assignment, which would otherwise free whatever it held. Assignments raise modified, while
// construction leaves it at 0.
cvar_c::cvar_c(int value) : d(0), f(0), str(buffer), modified(0)
{
    buffer[0] = 0;
    *this = value;
    modified = 0;
}

cvar_c::cvar_c(float value) : d(0), f(0), str(buffer), modified(0)
{
    buffer[0] = 0;
    *this = value;
    modified = 0;
}

cvar_c::cvar_c(const char *value) : d(0), f(0), str(buffer), modified(0)
{
    buffer[0] = 0;
    DoStr(value);
}

cvar_c::cvar_c(const cvar_c &other) : d(0), f(0), str(buffer), modified(0)
{
    buffer[0] = 0;
    // Copying goes through the text, so the numbers are parsed anew instead of being taken from
    // `other`.
    DoStr(other.str);
}

cvar_c::~cvar_c()
{
    FreeText();
}

void cvar_c::FreeText()
{
    // str is a heap block exactly when it does not point to buffer. Pointing it back afterwards
    // keeps the next assignment from freeing the same block twice.
    if (str != buffer)
        Z_Free(const_cast<char *>(str));
    str = buffer;
}

cvar_c &cvar_c::operator=(int value)
{
    FreeText();
    d = value;
    f = static_cast<float>(value);
    snprintf(buffer, sizeof(buffer), "%d", value);
    modified++;
    return *this;
}

// Half away from zero. Values beyond the int range (and NaN) have no
// rounding; they saturate instead of overflowing the conversion.
static int RoundToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // INT_MAX has no exact float, so this constant is really 2147483648, the first value too large
    // for an int. Floats below it convert.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    // The cast drops the fraction, so a half is added away from zero first: 2.5 gives 3 and -2.5
    // gives -3.
    return value < 0 ? static_cast<int>(value - 0.5f) : static_cast<int>(value + 0.5f);
}

cvar_c &cvar_c::operator=(float value)
{
    FreeText();
    d = RoundToInt(value);
    f = value;
    FmtFloat(value);
    modified++;
    return *this;
}

cvar_c &cvar_c::operator=(const char *value)
{
    DoStr(value);
    modified++;
    return *this;
}

cvar_c &cvar_c::operator=(const std::string &value)
{
    DoStr(value.c_str());
    modified++;
    return *this;
}

cvar_c &cvar_c::operator=(const cvar_c &other)
{
    if (&other != this)
        DoStr(other.str);
    // Assigning a variable to itself leaves the text alone but still counts as a modification.
    modified++;
    return *this;
}

// The precision shrinks as the magnitude grows so that every float fits
// the inline buffer.
void cvar_c::FmtFloat(float value)
{
    // The longest results have 13 characters, such as -9999998976.0. At the small end 0.15 is
    // written as 0.1500000.
    float a = fabsf(value);
    const char *format;
    if (a >= 1e10f)
        format = "%1.5e";
    else if (a >= 100000)
        format = "%1.1f";
    else if (a >= 1000)
        format = "%1.3f";
    else if (a >= 1)
        format = "%1.5f";
    else
        format = "%1.7f";
    snprintf(buffer, sizeof(buffer), format, value);
}

// `text` may be this variable's own text (inline or on the heap), so the
// new copy is made before the old heap text is let go.
void cvar_c::DoStr(const char *text)
{
    SYS_ASSERT(text);

    char *old_heap = (str != buffer) ? const_cast<char *>(str) : nullptr;
    size_t length = strlen(text);
    if (length + 1 <= sizeof(buffer))
    {
        // memmove, because text may lie inside buffer itself and overlap the target.
        memmove(buffer, text, length + 1);
        str = buffer;
    }
    else
        str = Z_StrDup(text);
    Z_Free(old_heap);

    // atoi stops at the point, so the text 0.95 gives d 0 and f 0.95, whereas assigning the float
    // 0.95 rounds d to 1. A text such as ENGLISH gives 0 for both.
    d = atoi(str);
    f = static_cast<float>(atof(str));
}

// The variables of the table, each defined in the module that owns it.
extern cvar_c m_language;
extern cvar_c qsl_strict, qsl_lax, qsl_quiet;
extern cvar_c g_aggression;
extern cvar_c in_grab, in_keypad, in_running, in_stageturn, in_warpmouse;
extern cvar_c joy_dead, joy_peak, joy_tuning, mouse_filter;
extern cvar_c m_goobers, m_diskicon, m_busywait;
extern cvar_c r_aspect, r_fov, r_zoomfov;
extern cvar_c r_crosshair, r_crosscolor, r_crosssize, r_crossbright;
extern cvar_c r_nearclip, r_farclip, r_fadepower;
extern cvar_c r_precache_tex, r_precache_sprite, r_precache_model;
extern cvar_c r_colormaterial, r_colorlighting;
extern cvar_c r_dumbsky, r_dumbmulti, r_dumbcombine, r_dumbclamp, r_gl2_path;
extern cvar_c am_smoothing, am_gridsize;
extern cvar_c debug_fullbright, debug_hom, debug_joyaxis, debug_mouse;
extern cvar_c debug_pos, debug_fps;
extern cvar_c r_md5scale, r_lerp, r_maxfps, r_vsync;

// The row order is also the order of completion lists. The null row stops the loops over the table
// and has to stay last, and each row before it needs a default text, since DoStr asserts that its
// text is not null.
cvar_entry_t all_cvars[] =
{
    { "language",          &m_language,        "c", "ENGLISH" },
    { "qsl_strict",        &qsl_strict,        "c", "0" },
    { "qsl_lax",           &qsl_lax,           "c", "0" },
    { "qsl_quiet",         &qsl_quiet,         "c", "0" },
    { "aggression",        &g_aggression,      "c", "0" },
    { "in_grab",           &in_grab,           "c", "1" },
    { "in_keypad",         &in_keypad,         "c", "1" },
    { "in_running",        &in_running,        "c", "0" },
    { "in_stageturn",      &in_stageturn,      "c", "1" },
    { "in_warpmouse",      &in_warpmouse,      "c", "1" },
    { "joy_dead",          &joy_dead,          "c", "0.15" },
    { "joy_peak",          &joy_peak,          "c", "0.95" },
    { "joy_tuning",        &joy_tuning,        "c", "1.0" },
    { "mouse_filter",      &mouse_filter,      "c", "0" },
    { "goobers",           &m_goobers,         "",  "0" },
    { "m_diskicon",        &m_diskicon,        "c", "0" },
    { "m_busywait",        &m_busywait,        "c", "1" },
    { "r_aspect",          &r_aspect,          "c", "1.333" },
    { "r_fov",             &r_fov,             "c", "90" },
    { "r_zoomfov",         &r_zoomfov,         "c", "10" },
    { "r_crosshair",       &r_crosshair,       "c", "0" },
    { "r_crosscolor",      &r_crosscolor,      "c", "0" },
    { "r_crosssize",       &r_crosssize,       "c", "16" },
    { "r_crossbright",     &r_crossbright,     "c", "1.0" },
    { "r_nearclip",        &r_nearclip,        "c", "4" },
    { "r_farclip",         &r_farclip,         "c", "64000" },
    { "r_fadepower",       &r_fadepower,       "c", "1" },
    { "r_precache_tex",    &r_precache_tex,    "c", "1" },
    { "r_precache_sprite", &r_precache_sprite, "c", "1" },
    { "r_precache_model",  &r_precache_model,  "c", "1" },
    { "r_colormaterial",   &r_colormaterial,   "",  "1" },
    { "r_colorlighting",   &r_colorlighting,   "",  "1" },
    { "r_dumbsky",         &r_dumbsky,         "",  "0" },
    { "r_dumbmulti",       &r_dumbmulti,       "",  "0" },
    { "r_dumbcombine",     &r_dumbcombine,     "",  "0" },
    { "r_dumbclamp",       &r_dumbclamp,       "",  "0" },
    { "r_gl2_path",        &r_gl2_path,        "",  "0" },
    { "am_smoothing",      &am_smoothing,      "c", "1" },
    { "am_gridsize",       &am_gridsize,       "c", "128" },
    { "debug_fullbright",  &debug_fullbright,  "h", "0" },
    { "debug_hom",         &debug_hom,         "h", "0" },
    { "debug_joyaxis",     &debug_joyaxis,     "",  "0" },
    { "debug_mouse",       &debug_mouse,       "",  "0" },
    { "debug_pos",         &debug_pos,         "h", "0" },
    { "debug_fps",         &debug_fps,         "c", "0" },
    { "r_md5scale",        &r_md5scale,        "c", "1" },
    { "r_lerp",            &r_lerp,            "c", "1" },
    { "r_maxfps",          &r_maxfps,          "c", "60" },
    { "r_vsync",           &r_vsync,           "c", "1" },
    { nullptr, nullptr, nullptr, nullptr }
};

// Assigns each default as text, so a variable's counter goes up even when its value stays the
// same; with reset_counters it ends at 0.
void CON_ResetAllVars(bool reset_counters)
{
    for (cvar_entry_t *entry = all_cvars; entry->name; entry++)
    {
        *entry->var = entry->default_value;
        if (reset_counters)
            entry->var->modified = 0;
    }
}

// Ignores case, unlike CON_MatchPattern: R_FOV finds r_fov here but is not completed to it.
cvar_entry_t *CON_FindVar(const char *name)
{
    for (cvar_entry_t *entry = all_cvars; entry->name; entry++)
        if (strcasecmp(entry->name, name) == 0)
            return entry;
    return nullptr;
}

// Each filter letter is a condition: lower case (or any non-letter) needs
// the row to carry it, upper case needs the row to lack its lower case.
static bool CheckFlags(const char *var_flags, const char *filter)
{
    // For a row flagged "c" the filters "c", "H" and the empty one pass, while "h" and "C" fail.
    for (; *filter; filter++)
    {
        unsigned char c = static_cast<unsigned char>(*filter);
        if (isupper(c))
        {
            if (strchr(var_flags, tolower(c)))
                return false;
        }
        else if (!strchr(var_flags, c))
            return false;
    }
    return true;
}

bool CON_SetVar(const char *name, const char *flags, const char *value)
{
    cvar_entry_t *entry = CON_FindVar(name);
    if (!entry)
    {
        CON_Printf("No such cvar: %s\n", name);
        return false;
    }

    // A leading A is passed over; CheckFlags would take it as a demand that the row lacks an a.
    if (*flags == 'A')
        flags++;
    if (!CheckFlags(entry->flags, flags))
    {
        CON_Printf("Cannot set cvar: %s\n", name);
        return false;
    }

    *entry->var = value;
    return true;
}

// Applies options written as -name value, without the flag check of CON_SetVar. An option that
// names no variable is skipped, and the word after it is then looked at in its own right.
void CON_HandleProgramArgs()
{
    int count = M_GetArgCount();
    for (int p = 1; p < count; p++)
    {
        const char *option = M_GetArgument(p);
        if (option[0] != '-')
            continue;

        cvar_entry_t *entry = CON_FindVar(option + 1);
        if (!entry)
            continue;

        // Moves on to the value, so that the loop does not take it for an option. A word starting
        // with a minus counts as a missing value, and that includes negative numbers.
        p++;
        const char *value = M_GetArgument(p);
        if (p >= count || value[0] == '-')
            I_Error("Missing value for option: %s\n", option);

        *entry->var = value;
    }
}

// Compares the beginning only, with case; an empty pattern matches every name.
bool CON_MatchPattern(const char *name, const char *pattern)
{
    return strncmp(name, pattern, strlen(pattern)) == 0;
}

int CON_MatchAllVars(std::vector<const char *> &list, const char *pattern,
                     const char *flags)
{
    list.clear();
    // The list gets pointers to the table's own names, not copies. Tab completion passes an empty
    // filter, so rows are listed whatever their flags.
    for (const cvar_entry_t *entry = all_cvars; entry->name; entry++)
        if (CON_MatchPattern(entry->name, pattern) && CheckFlags(entry->flags, flags))
            list.push_back(entry->name);
    return static_cast<int>(list.size());
}
