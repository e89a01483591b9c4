// Radius trigger scripts: the reader. Cuts a script text into logical
// lines and tokens, substitutes #DEFINEs, dispatches each line through the
// keyword table and builds the script definitions of r_scripts with their
// states and parameter records. Every script error is fatal and names the
// line it was found on.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plib/file.h"
#include "plib/filesys.h"
#include "qsl/benefits.h"
#include "qsl/fields.h"
#include "qsl/host.h"
#include "qsl/main.h"
#include "src/engine/e_dirs.h"
#include "src/engine/m_misc.h"
#include "src/rad/rad_local.h"
#include "src/rad/rad_main.h"
#include "src/engine/z_zone.h"

// Turns script text into a linked list of rad_script_s records. RAD_ReadScript or RAD_LoadFile
// hands the text to RAD_ParseScript, which joins continued lines and passes each result to
// RAD_ParseLine; that one splits the tokens, finds the keyword in radtrig_parsers and calls its
// parser. The parsers share file-wide state: the block level, the map name, the script being
// built, and a wait and label held back for the next state. Blocks must nest as START_MAP,
// trigger, END_RADIUS_TRIGGER, END_MAP, and a script gets its map name and checksum only when its
// trigger block ends.
rad_script_s *r_scripts = nullptr;

// The script being filled between RADIUS_TRIGGER or RECT_TRIGGER and the end keyword, null outside
// that block. It is already linked into r_scripts by then, so this pointer only borrows it.
rad_script_s *this_rad = nullptr;
const char *this_map = nullptr;

namespace
{
// The block the parser stands in, and also the block a keyword demands. RAD_ANYWHERE is a value
// for the table only: rad_cur_level takes 0 to 2, so it can index rad_level_names directly.
enum rad_level_e
{
    RAD_ANYWHERE = -1,
    RAD_OUTER = 0,
    RAD_MAP = 1,
    RAD_TRIGGER = 2
};

const char *const rad_level_names[3] = {"outer area", "map area", "trigger area"};

// A logical line holds at most this many characters (its buffer keeps
// one more and the terminator).
constexpr int MAX_LINE_CHARS = 2046;
// The pars array in RAD_ParseLine has this size, so the limit enforced in RAD_CollectParameters is
// what keeps its filling loop within bounds.
constexpr int MAX_TOKENS = 16;
// Tokens counted with the keyword; no upper limit but the line's tokens.
constexpr int NO_LIMIT = 99;

// One substitution made by #DEFINE. Name and value are Z_StrDup copies owned by the record. New
// records go in at the head, so a search meets the latest one first.
struct rad_define_s
{
    rad_define_s *next;
    char *name;
    char *value;
};

// The definitions outlive each text: later texts may use earlier ones.
rad_define_s *defines = nullptr;

// The text being parsed and where its messages point.
const char *rad_cur_filename = "";
// Number of the first physical line of the logical line being parsed, so a message about a joined
// line names the place where it starts.
int rad_cur_linenum = 0;
// Empty between lines. The message functions then leave out the line contents, as happens for a
// block found open at the end of the text.
std::string rad_cur_linedata;

int rad_cur_level = RAD_OUTER;
// Set by START_MAP and reset by RAD_ParserBegin for each text; #VERSION is refused once it is set.
bool rad_has_start_map = false;
// Owned upper-case copy that this_map points to. Finished scripts hold their own copy of the name,
// so freeing this one at END_MAP does not touch them.
char *this_map_copy = nullptr;
// WAIT and LABEL make no state for their own values but leave them here, and the next NewState
// takes both. WAIT 2 followed by an action gives that action's state 70 tics.
int pending_wait_tics = 0;
char *pending_label = nullptr;
}  // namespace

//
// Reporting
//

void RAD_Error(const char *fmt, ...)
{
    // Message, position and line contents are joined so that I_Error gets them as one text.
    // Callers count on this function not returning: RAD_CheckForPercent, for one, would go on with
    // an unset value.
    char text[2048];
    va_list args;
    va_start(args, fmt);
    int len = vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);

    // snprintf returns the length it wanted to write, so len can pass the end of the buffer. Each
    // step therefore checks for room first; without that, sizeof(text) - len would wrap to a huge
    // size.
    if (len >= 0 && len < (int)sizeof(text))
        len += snprintf(text + len, sizeof(text) - len, "Error occurred near line %d of %s\n",
                        rad_cur_linenum, rad_cur_filename);
    if (len >= 0 && len < (int)sizeof(text) && !rad_cur_linedata.empty())
        len += snprintf(text + len, sizeof(text) - len, "Line contents: %s\n",
                        rad_cur_linedata.c_str());

    if (len < 0 || len >= (int)sizeof(text) - 1)
        I_Error("Buffer overflow in RAD_Error.\n");

    I_Printf("\n");
    // The text quotes the script, so it goes through "%s" and a percent sign in it is not read as
    // a format.
    I_Error("%s", text);
}

// Cuts a formatted text that filled its buffer back to the last whole
// character, so that no half of a multi-byte sequence is printed.
static void CutAtCharacter(char *text, int written, int size)
{
    // vsnprintf returns the full length it wanted, so a value below the size means that nothing
    // was cut off.
    if (written < size)
        return;
    int end = size - 1;
    // Steps back over UTF-8 continuation bytes (10xxxxxx), until text[start - 1] is the byte that
    // should begin the last character.
    int start = end;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        start--;
    if (start > 0)
    {
        unsigned char lead = static_cast<unsigned char>(text[start - 1]);
        // The lead byte tells how long the sequence must be. If a character starting with 0xE2 has
        // only two bytes before the end, end - (start - 1) is 2, less than the 3 it needs, and the
        // text is cut in front of it.
        int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (lead >= 0xC0 && end - (start - 1) < need)
            end = start - 1;
        else if (lead < 0xC0 && start < end)
            end = start;
    }
    text[end] = 0;
}

static void VWarning(const char *fmt, va_list args)
{
    if (no_warnings)
        return;
    char text[1024];
    int len = vsnprintf(text, sizeof(text), fmt, args);
    CutAtCharacter(text, len, sizeof(text));

    I_Warning("\n");
    I_Warning("Found problem near line %d of %s\n", rad_cur_linenum, rad_cur_filename);
    if (!rad_cur_linedata.empty())
        I_Warning("with line contents: %s\n", rad_cur_linedata.c_str());
    I_Warning("%s", text);
}

void RAD_Warning(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    VWarning(fmt, args);
    va_end(args);
}

// For faults the parser can live with: fatal under strict_errors, a warning otherwise. Since it
// may return, a caller has to go on with usable values, as RAD_ParseRadiusTrigger does with a
// reversed range.
void RAD_WarnError(const char *fmt, ...)
{
    char text[2048];
    va_list args;
    va_start(args, fmt);
    int len = vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    CutAtCharacter(text, len, sizeof(text));

    if (strict_errors)
        RAD_Error("%s", text);
    RAD_Warning("%s", text);
}

//
// Strings and records
//

char *RAD_CopyText(const char *text)
{
    if (!text)
        return nullptr;
    size_t len = strlen(text);
    // Allocated with new[], so this copy goes back through RAD_FreeText. The strings in the
    // parameter records come from Z_StrDup and go back through Z_Free; the two must not be mixed.
    char *copy = new char[len + 1];
    memcpy(copy, text, len + 1);
    return copy;
}

void RAD_FreeText(char *text)
{
    delete[] text;
}

char *RAD_UnquoteString(const char *s)
{
    std::string out;
    // The tokeniser keeps the quotes: the text runs from after the first
    // to before the last.
    size_t len = strlen(s);
    size_t begin = (len > 0 && s[0] == '"') ? 1 : 0;
    // The test against begin keeps a lone quote from counting as both the opening and the closing
    // one: begin and end are then both 1 and the result is empty.
    size_t end = (len > begin && s[len - 1] == '"') ? len - 1 : len;
    for (size_t i = begin; i < end; i++)
    {
        // Only \n and \N are escapes; a backslash before anything else is copied as it stands.
        if (s[i] == '\\' && i + 1 < end && (s[i + 1] == 'n' || s[i + 1] == 'N'))
        {
            out += '\n';
            i++;
            continue;
        }
        out += s[i];
    }
    return Z_StrDup(out.c_str());
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
static void FreeString(char *&s)
{
    if (s)
        Z_Free(s);
    s = nullptr;
}

// Frees a parameter record with the strings it owns. The kind must be the one the state was made
// with, since it alone decides the cast. A null param returns before the switch, which is how
// RPK_NONE states without a record get through. A new kind of record needs a case here, or freeing
// it ends in the fatal default.
void RAD_FreeParam(int kind, void *param)
{
    if (!param)
        return;
    switch (kind)
    {
    case RPK_TIP:
    {
        auto *t = static_cast<s_tip_s *>(param);
        FreeString(t->tip_text);
        FreeString(t->tip_ldf);
        FreeString(t->tip_graphic);
        delete t;
        return;
    }
    case RPK_TIP_PROPS:
    {
        auto *t = static_cast<s_tip_props_s *>(param);
        // The field is a pointer to const, which FreeString cannot take by reference, hence the
        // cast and the direct Z_Free.
        if (t->colour_name)
            Z_Free(const_cast<char *>(t->colour_name));
        delete t;
        return;
    }
    case RPK_SPAWN_THING:
    {
        auto *t = static_cast<s_spawn_thing_s *>(param);
        FreeString(t->thing_name);
        delete t;
        return;
    }
    case RPK_PLAY_SOUND: delete static_cast<s_play_sound_s *>(param); return;
    case RPK_CHANGE_MUSIC: delete static_cast<s_change_music_s *>(param); return;
    case RPK_MOVE_SECTOR: delete static_cast<s_move_sector_s *>(param); return;
    case RPK_LIGHT_SECTOR: delete static_cast<s_light_sector_s *>(param); return;
    case RPK_EXIT_LEVEL: delete static_cast<s_exit_level_s *>(param); return;
    case RPK_GOTO_MAP:
    {
        auto *t = static_cast<s_goto_map_s *>(param);
        FreeString(t->map_name);
        delete t;
        return;
    }
    case RPK_DAMAGE_PLAYER: delete static_cast<s_damage_player_s *>(param); return;
    case RPK_HEAL_PLAYER: delete static_cast<s_heal_player_s *>(param); return;
    case RPK_GIVE_ARMOUR: delete static_cast<s_give_armour_s *>(param); return;
    case RPK_GIVE_BENEFIT:
    {
        auto *t = static_cast<s_give_benefit_s *>(param);
        QSL_FreeBenefits(t->benefits);
        delete t;
        return;
    }
    case RPK_DAMAGE_MONSTERS:
    {
        auto *t = static_cast<s_damage_monsters_s *>(param);
        FreeString(t->thing_name);
        delete t;
        return;
    }
    case RPK_THING_EVENT:
    {
        auto *t = static_cast<s_thing_event_s *>(param);
        FreeString(t->thing_name);
        FreeString(t->label);
        delete t;
        return;
    }
    case RPK_SKILL: delete static_cast<s_skill_s *>(param); return;
    case RPK_ENABLE_SCRIPT:
    {
        auto *t = static_cast<s_enable_script_s *>(param);
        FreeString(t->script_name);
        delete t;
        return;
    }
    case RPK_ACTIVATE_LINETYPE: delete static_cast<s_activate_linetype_s *>(param); return;
    case RPK_BLOCK_LINES: delete static_cast<s_block_lines_s *>(param); return;
    case RPK_JUMP:
    {
        auto *t = static_cast<s_jump_s *>(param);
        FreeString(t->label);
        delete t;
        return;
    }
    case RPK_JUMP_ON:
    {
        auto *t = static_cast<s_jump_on_s *>(param);
        for (char *&label : t->labels)
            FreeString(label);
        delete t;
        return;
    }
    case RPK_WAIT_UNTIL_DEAD:
    {
        auto *t = static_cast<s_wait_until_dead_s *>(param);
        for (char *&name : t->mon_names)
            FreeString(name);
        delete t;
        return;
    }
    case RPK_CHANGE_TEX: delete static_cast<s_change_tex_s *>(param); return;
    case RPK_MENU_STYLE:
    {
        auto *t = static_cast<s_menu_style_s *>(param);
        FreeString(t->style);
        delete t;
        return;
    }
    case RPK_SHOW_MENU:
    {
        auto *t = static_cast<s_show_menu_s *>(param);
        FreeString(t->title);
        for (char *&option : t->options)
            FreeString(option);
        delete t;
        return;
    }
    default: I_Error("INTERNAL ERROR: RAD_FreeParam: bad kind %d\n", kind);
    }
}

// Frees a script and everything on its lists, reading each next pointer before its node is
// deleted. It does not touch r_scripts, so a linked script has to go through UnlinkScript first.
void RAD_FreeScript(rad_script_s *scr)
{
    for (rad_state_s *st = scr->first_state; st;)
    {
        rad_state_s *next = st->next;
        RAD_FreeParam(st->param_kind, st->param);
        FreeString(st->label);
        delete st;
        st = next;
    }
    for (rad_ondeath_s *d = scr->ondeath_list; d;)
    {
        rad_ondeath_s *next = d->next;
        FreeString(d->thing_name);
        delete d;
        d = next;
    }
    for (rad_onheight_s *h = scr->onheight_list; h;)
    {
        rad_onheight_s *next = h->next;
        delete h;
        h = next;
    }
    for (condition_check_s *c = scr->condition_list; c;)
    {
        condition_check_s *next = c->next;
        delete c;
        c = next;
    }
    for (rad_path_node_s *p = scr->path_list; p;)
    {
        rad_path_node_s *next = p->next;
        FreeString(p->name);
        delete p;
        p = next;
    }
    FreeString(scr->map_name);
    FreeString(scr->name);
    FreeString(scr->path_event_label);
    delete scr;
}

// A script without a prev is the head of the list, so r_scripts moves on to its successor. The
// script keeps its own links, which no longer matter because both callers free it right after.
static void UnlinkScript(rad_script_s *scr)
{
    if (scr->prev)
        scr->prev->next = scr->next;
    else
        r_scripts = scr->next;
    if (scr->next)
        scr->next->prev = scr->prev;
}

//
// Argument conventions
//

static void CheckNotPercent(const char *info)
{
    if (strchr(info, '%'))
        RAD_Error("Parameter '%s' should not be a percentage.\n", info);
}

// An optional minus sign and decimal digits, within the int range.
static bool ReadDecimal(const char *text, int *value)
{
    const char *p = text;
    if (*p == '-')
        p++;
    if (!*p)
        return false;
    for (const char *q = p; *q; q++)
        if (!isdigit(static_cast<unsigned char>(*q)))
            return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number. The digit loop above has already refused the leading spaces
    // and trailing text that strtoll would let pass.
    errno = 0;
    long long v = strtoll(text, nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// A finite floating-point number at the start of the text.
static bool ReadNumber(const char *text, float *value)
{
    char *end;
    float v = strtof(text, &end);
    // end == text means that no number was found. strtof also accepts words such as inf and nan,
    // which the second test turns away.
    if (end == text || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

void RAD_CheckForInt(const char *info, int *storage)
{
    CheckNotPercent(info);
    if (!ReadDecimal(info, storage))
        RAD_Error("Parameter '%s' is not of numeric type.\n", info);
}

void RAD_CheckForFloat(const char *info, float *storage)
{
    // ReadNumber stops at the first character it cannot use and would take 50% as 50, so the
    // percent sign has to be refused beforehand.
    CheckNotPercent(info);
    if (!ReadNumber(info, storage))
        RAD_Error("Parameter '%s' is not of numeric type.\n", info);
}

// Reads digits and points up to a percent sign and stores the fraction, so 50% gives 0.5. With
// range false, 250% passes as 2.5. A minus sign is not skipped by the scan, so -5% fails as not of
// percent type.
void RAD_CheckForPercent(const char *info, float *storage, bool range)
{
    char s[101];
    snprintf(s, sizeof(s), "%s", info);

    char *p = s;
    while (isdigit(static_cast<unsigned char>(*p)) || *p == '.')
        p++;
    if (*p != '%')
        RAD_Error("Parameter '%s' is not of percent type.\n", info);
    *p = 0;

    float value;
    if (!ReadNumber(s, &value))
        RAD_Error("Parameter '%s' is not of numeric type.\n", info);
    if (range && (value < 0 || value > 100))
        RAD_Error("Percentage out of range: %s\n", info);
    *storage = value * 0.01f;
}

// Rounds halves away from zero, held to the int range.
int RAD_RoundToInt(double value)
{
    // Works on the magnitude and puts the sign back: floor(value + 0.5) alone would turn -2.5 into
    // -2, where this gives -3.
    double r = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    // The limits are compared as doubles before the cast, because converting a double outside the
    // int range is undefined.
    if (r >= 2147483647.0)
        return INT_MAX;
    if (r <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(r);
}

// Accepts MAXT, a tic count such as 10T, or seconds at 35 tics each: 2 gives 70, and 0.5 gives
// 17.5, rounded to 18. Text that does not begin with a number only brings a warning and leaves the
// storage untouched, so callers must set a default first.
void RAD_CheckForTime(const char *info, int *storage)
{
    SYS_ASSERT(info && storage);

    // Tested first because the word contains a T and would otherwise be taken for a tic count with
    // bad digits.
    if (strcasecmp(info, "maxt") == 0)
    {
        *storage = RAD_MAX_TICS;
        return;
    }

    const char *letter = strchr(info, 'T');
    if (!letter)
        letter = strchr(info, 't');
    if (letter)
    {
        std::string count(info, letter - info);
        CheckNotPercent(info);
        const char *p = count.c_str();
        bool digits = *p == '-' ? p[1] != 0 : *p != 0;
        for (const char *q = (*p == '-') ? p + 1 : p; *q; q++)
            digits = digits && isdigit(static_cast<unsigned char>(*q));
        if (!digits)
            RAD_Error("Parameter '%s' is not of numeric type.\n", info);
        // A count beyond the tic range waits for ever (and one below it
        // never waits at all).
        errno = 0;
        long long v = strtoll(p, nullptr, 10);
        if (errno == ERANGE || v > RAD_MAX_TICS)
            *storage = RAD_MAX_TICS;
        else if (v < -RAD_MAX_TICS)
            *storage = -RAD_MAX_TICS;
        else
            *storage = static_cast<int>(v);
        return;
    }

    float seconds;
    if (!ReadNumber(info, &seconds))
    {
        I_Warning("Bad time value '%s'.\n", info);
        return;
    }
    int tics = RAD_RoundToInt(static_cast<double>(seconds) * 35.0);
    *storage = tics < -RAD_MAX_TICS ? -RAD_MAX_TICS : tics;
}

void RAD_CheckForBoolean(const char *info, bool *storage)
{
    if (strcasecmp(info, "TRUE") == 0 || strcmp(info, "1") == 0)
        *storage = true;
    else if (strcasecmp(info, "FALSE") == 0 || strcmp(info, "0") == 0)
        *storage = false;
    else
        RAD_Error("Bad boolean value (should be TRUE or FALSE): %s\n", info);
}

// The first character decides between a number and a name. For a name the number is left as the
// caller set it, so it needs a value beforehand; the name is a Z_StrDup copy that the caller then
// owns.
void RAD_CheckForThing(const char *info, char **name, int *number)
{
    if (isdigit(static_cast<unsigned char>(info[0])) || info[0] == '+' || info[0] == '-')
    {
        RAD_CheckForInt(info, number);
        *name = nullptr;
    }
    else
        *name = Z_StrDup(info);
}

// Values from -360 to 360 are degrees; others are shifted up by 16 bits. So 90 gives 90 * 11930465
// = 1073741850, -90 is first turned into 270, and 16384 gives 16384 << 16 = 1073741824, nearly the
// same angle as 90.
angle_t RAD_IntegerAngle(int n)
{
    if (n >= -360 && n <= 360)
    {
        // A whole turn is no turn: 360 degrees faces east like 0.
        int degrees = (n < 0 ? n + 360 : n) % 360;
        return static_cast<angle_t>(static_cast<double>(degrees) * 11930465.0);
    }
    return static_cast<angle_t>(static_cast<unsigned>(n) << 16);
}

// "label[:offset]": the offset is counted from 1 in the text.
void RAD_ReadLabelOffset(const char *keyword, const char *info, char **label, int *offset)
{
    // "door:3" gives the label door and offset 2, while "door" and "door:0" both give offset 0. A
    // text such as ":3" has an empty label and is an error. The caller owns the copied label.
    const char *colon = strchr(info, ':');
    std::string name = colon ? std::string(info, colon - info) : std::string(info);
    if (name.empty())
        RAD_Error("%s: Bad label '%s'.\n", keyword, info);
    *offset = 0;
    if (colon)
    {
        int n;
        RAD_CheckForInt(colon + 1, &n);
        *offset = n > 0 ? n - 1 : 0;
    }
    *label = Z_StrDup(name.c_str());
}

//
// States
//

static rad_state_s *NewState(rad_action_t action, void *param, int param_kind)
{
    rad_state_s *st = new rad_state_s();
    st->tics = pending_wait_tics;
    st->action = action;
    st->param = param;
    st->param_kind = param_kind;
    // Ownership of the label passes to the state, and RAD_FreeScript frees it there. Clearing
    // pending_label below keeps the next state from sharing the same string.
    st->label = pending_label;
    pending_wait_tics = 0;
    pending_label = nullptr;

    // States are appended at the tail, so they keep the order of the script text, unlike the
    // scripts and header lists, which grow at the head.
    st->prev = this_rad->last_state;
    if (this_rad->last_state)
        this_rad->last_state->next = st;
    else
        this_rad->first_state = st;
    this_rad->last_state = st;
    return st;
}

// The way for action parsers to add their state. It needs an open trigger block and takes over
// param, which must fit param_kind because RAD_FreeParam later frees it by that kind.
void RAD_AddState(rad_action_t action, void *param, int param_kind)
{
    SYS_ASSERT(this_rad);
    NewState(action, param, param_kind);
}

// An empty state, used to carry a held-back wait or label that has no action to go with.
static void AddNopState()
{
    RAD_AddState(RAD_ActNOP, nullptr, RPK_NONE);
}

//
// Checksum
//

static void ComputeScriptChecksum(rad_script_s *scr)
{
    // Covers header values only. The states do not count, and of the ondeath, onheight, condition
    // and path lists only their presence does, so two scripts that differ just in their actions
    // get the same checksum.
    plib::crc32_c &crc = scr->checksum;
    crc.crc = 1;
    if (scr->name)
        crc.AddCStr(scr->name);

    crc += scr->tag;
    crc += scr->appear;
    crc += scr->min_players;
    crc += scr->max_players;
    crc += scr->repeat_count;

    // Coordinates go in as whole numbers, so 64 and 64.4 count as the same.
    const float coords[6] = {scr->x, scr->y, scr->z, scr->half_x, scr->half_y, scr->half_z};
    for (float c : coords)
        crc += RAD_RoundToInt(c);

    int flags = 0;
    if (scr->tagged_disabled)
        flags |= 1;
    if (scr->tagged_use)
        flags |= 2;
    if (scr->tagged_independent)
        flags |= 4;
    if (scr->tagged_immediate)
        flags |= 8;
    if (scr->ondeath_list)
        flags |= 16;
    if (scr->onheight_list)
        flags |= 32;
    if (scr->condition_list)
        flags |= 64;
    if (scr->path_list)
        flags |= 128;
    crc += flags;
}

//
// Block keywords
//

static void ClearAllScripts()
{
    while (r_scripts)
    {
        rad_script_s *scr = r_scripts;
        UnlinkScript(scr);
        RAD_FreeScript(scr);
    }
}

// Removes the finished scripts of one map, ignoring case. A script has no map_name until its
// trigger block ends, hence the null test; next is read first because the script may be freed.
static void ClearMapScripts(const char *map)
{
    for (rad_script_s *scr = r_scripts; scr;)
    {
        rad_script_s *next = scr->next;
        if (scr->map_name && strcasecmp(scr->map_name, map) == 0)
        {
            UnlinkScript(scr);
            RAD_FreeScript(scr);
        }
        scr = next;
    }
}

static void RAD_ParseStartMap(int, const char **pars)
{
    if (rad_cur_level != RAD_OUTER)
        RAD_Error("%s found, but previous END_MAP missing !\n", pars[0]);

    // Opening a map replaces the scripts read for it earlier, even from the same text if the map
    // is opened twice. ALL clears nothing, so its scripts add up.
    if (QSL_CompareName(pars[1], "ALL") != 0)
        ClearMapScripts(pars[1]);

    std::string upper(pars[1]);
    for (char &c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    FreeString(this_map_copy);
    this_map_copy = Z_StrDup(upper.c_str());
    this_map = this_map_copy;

    rad_cur_level = RAD_MAP;
    rad_has_start_map = true;
}

static void RAD_ParseEndMap(int, const char **pars)
{
    if (rad_cur_level == RAD_TRIGGER)
        RAD_Error("%s found, but previous END_RADIUS_TRIGGER missing !\n", pars[0]);
    if (rad_cur_level == RAD_OUTER)
        RAD_Error("%s found, but without any START_MAP !\n", pars[0]);

    FreeString(this_map_copy);
    this_map = nullptr;
    rad_cur_level = RAD_OUTER;
}

// The -1 in the half sizes and in repeat_count marks a value not set yet.
// RAD_ParseTaggedRepeatable relies on it to notice a second use.
static rad_script_s *NewScript()
{
    rad_script_s *scr = new rad_script_s();
    scr->appear = 0xFFFF;
    scr->min_players = 0;
    scr->max_players = 16;
    scr->half_x = scr->half_y = scr->half_z = -1;
    scr->repeat_count = -1;
    scr->repeat_delay = 0;
    return scr;
}

static void RAD_ParseRadiusTrigger(int pnum, const char **pars)
{
    if (rad_cur_level == RAD_TRIGGER)
        RAD_Error("%s found, but previous END_RADIUS_TRIGGER missing !\n", pars[0]);
    if (rad_cur_level == RAD_OUTER)
        RAD_Error("%s found, but without any START_MAP !\n", pars[0]);

    const bool rect = QSL_CompareName(pars[0], "RECT_TRIGGER") == 0;
    // pnum counts the keyword, so RADIUS_TRIGGER takes 4 or 6 and RECT_TRIGGER 5 or 7. The number
    // in between, which the table's range lets through, would be one height without the other.
    if ((!rect && pnum == 5) || (rect && pnum == 6))
        RAD_Error("%s: Wrong number of parameters.\n", pars[0]);

    // Everything is read before the script is made, so that an error
    // leaves nothing half-built behind.
    float x, y, half_x, half_y, z = 0, half_z = -1;
    if (!rect)
    {
        float r;
        RAD_CheckForFloat(pars[1], &x);
        RAD_CheckForFloat(pars[2], &y);
        RAD_CheckForFloat(pars[3], &r);
        half_x = half_y = r;

        if (pnum >= 6)
        {
            float z1, z2;
            RAD_CheckForFloat(pars[4], &z1);
            RAD_CheckForFloat(pars[5], &z2);
            if (z1 > z2)
                RAD_WarnError("%s: bad height range %1.1f to %1.1f\n", pars[0], z1, z2);
            z = (z1 + z2) / 2;
            // Heights 0 to 128 give z 64 and half_z 64. fabs makes a reversed range that got past
            // RAD_WarnError give the same result. Without heights half_z stays -1, which no range
            // can produce.
            half_z = std::fabs(z1 - z2) / 2;
        }
    }
    else
    {
        float x1, y1, x2, y2;
        RAD_CheckForFloat(pars[1], &x1);
        RAD_CheckForFloat(pars[2], &y1);
        RAD_CheckForFloat(pars[3], &x2);
        RAD_CheckForFloat(pars[4], &y2);
        if (x1 > x2)
            RAD_WarnError("%s: bad X range %1.1f to %1.1f\n", pars[0], x1, x2);
        if (y1 > y2)
            RAD_WarnError("%s: bad Y range %1.1f to %1.1f\n", pars[0], y1, y2);
        // Both shapes end up as a centre with half sizes: corners 0,0 and 100,50 give the centre
        // 50,25 with half_x 50 and half_y 25.
        x = (x1 + x2) / 2;
        y = (y1 + y2) / 2;
        half_x = std::fabs(x1 - x2) / 2;
        half_y = std::fabs(y1 - y2) / 2;

        if (pnum >= 7)
        {
            float z1, z2;
            RAD_CheckForFloat(pars[5], &z1);
            RAD_CheckForFloat(pars[6], &z2);
            if (z1 > z2 + 1)
                RAD_WarnError("%s: bad height range %1.1f to %1.1f\n", pars[0], z1, z2);
            z = (z1 + z2) / 2;
            half_z = std::fabs(z1 - z2) / 2;
        }
    }

    rad_script_s *scr = NewScript();
    scr->x = x;
    scr->y = y;
    scr->z = z;
    scr->half_x = half_x;
    scr->half_y = half_y;
    scr->half_z = half_z;
    this_rad = scr;
    pending_wait_tics = 0;
    FreeString(pending_label);

    // Linked in at the head, so r_scripts runs from the newest script to the oldest. Because this
    // happens before the block ends, RAD_FreeScripts also reaches a script that was never
    // finished.
    scr->next = r_scripts;
    scr->prev = nullptr;
    if (r_scripts)
        r_scripts->prev = scr;
    r_scripts = scr;

    rad_cur_level = RAD_TRIGGER;
}

static void RAD_ParseEndRadiusTrigger(int, const char **pars)
{
    if (rad_cur_level != RAD_TRIGGER)
        RAD_Error("%s found, but without any RADIUS_TRIGGER !\n", pars[0]);

    // A WAIT or LABEL at the end of the block has no state after it. The empty state keeps the
    // wait and gives jumps to that label a target.
    if (pending_wait_tics > 0 || pending_label)
        AddNopState();

    this_rad->map_name = Z_StrDup(this_map);
    // Header keywords may stand anywhere in the block, so the checksum has to wait until the block
    // is complete.
    ComputeScriptChecksum(this_rad);
    this_rad = nullptr;
    rad_cur_level = RAD_MAP;
}

static void RAD_ParseVersion(int, const char **pars)
{
    if (rad_has_start_map)
        RAD_Error("The #VERSION directive must appear before all scripts.\n");

    float number;
    RAD_CheckForFloat(pars[1], &number);
    if (number < 0.99f || number > 9.99f)
        RAD_Error("Illegal #VERSION number.\n");
    // Compared in rounded hundredths because a float cannot hold 2.04 exactly: 2.04 gives 204 and
    // passes, 2.05 gives 205 and is refused.
    if (RAD_RoundToInt(number * 100.0) > 204)
        RAD_Error("This version of TOLV cannot handle this RTS script\n");
}

static void RAD_ParseClearAll(int, const char **)
{
    ClearAllScripts();
}

// The tokens arrive already substituted, so after #DEFINE A 5 the line #DEFINE B A stores 5 for B.
// The copies are needed because pars lasts only for this line.
static void RAD_ParseDefine(int, const char **pars)
{
    rad_define_s *def = new rad_define_s();
    def->name = Z_StrDup(pars[1]);
    def->value = Z_StrDup(pars[2]);
    def->next = defines;
    defines = def;
}

//
// Script header keywords
//

static void RAD_ParseName(int, const char **pars)
{
    if (this_rad->name)
        RAD_Error("Script already has a name: '%s'\n", this_rad->name);
    this_rad->name = Z_StrDup(pars[1]);
}

static void RAD_ParseTag(int, const char **pars)
{
    // A tag of 0 stands for no tag, so only an earlier nonzero tag counts as a repeat.
    if (this_rad->tag != 0)
        RAD_Error("Script already has a tag: '%d'\n", this_rad->tag);
    RAD_CheckForInt(pars[1], &this_rad->tag);
}

static void RAD_ParseWhenAppear(int, const char **pars)
{
    QSL_MainGetWhenAppear(pars[1], &this_rad->appear);
}

static void RAD_ParseWhenPlayerNum(int pnum, const char **pars)
{
    // Without a second number the upper limit stays at 16: WHEN_PLAYER_NUM 2 means 2 to 16.
    int lo, hi = 16;
    RAD_CheckForInt(pars[1], &lo);
    if (pnum >= 3)
        RAD_CheckForInt(pars[2], &hi);
    if (lo < 0 || hi < lo)
        RAD_Error("%s: Illegal range: %d..%d\n", pars[0], lo, hi);
    this_rad->min_players = lo;
    this_rad->max_players = hi;
}

// Takes keywords that have no effect here. Without their table entries RAD_ParseLine would report
// them as unknown primitives.
static void RAD_ParseIgnored(int, const char **)
{
}

static void RAD_ParseTaggedRepeatable(int pnum, const char **pars)
{
    if (this_rad->repeat_count >= 0)
        RAD_Error("%s: can only be used once.\n", pars[0]);

    // The delay stays 1 when the line gives none, or when RAD_CheckForTime only warns about a bad
    // one. Without a count, repeat_count becomes 0, which also marks the keyword as used.
    this_rad->repeat_delay = 1;
    if (pnum == 1)
    {
        this_rad->repeat_count = 0;
        return;
    }
    RAD_CheckForInt(pars[1], &this_rad->repeat_count);
    if (pnum >= 3)
        RAD_CheckForTime(pars[2], &this_rad->repeat_delay);
}

static void RAD_ParseTaggedUse(int, const char **)
{
    this_rad->tagged_use = true;
}

static void RAD_ParseTaggedIndependent(int, const char **)
{
    this_rad->tagged_independent = true;
}

static void RAD_ParseTaggedImmediate(int, const char **)
{
    this_rad->tagged_immediate = true;
}

static void RAD_ParseTaggedDisabled(int, const char **)
{
    this_rad->tagged_disabled = true;
}

static void RAD_ParseTaggedPath(int, const char **pars)
{
    rad_path_node_s *node = new rad_path_node_s();
    node->name = Z_StrDup(pars[1]);
    // Nodes go in at the head, so path_list holds the names in the reverse of their order in the
    // script.
    node->next = this_rad->path_list;
    this_rad->path_list = node;
    this_rad->path_count++;
}

static void RAD_ParsePathEvent(int, const char **pars)
{
    if (this_rad->path_event_label)
        RAD_Error("%s: Can only be used once per trigger.\n", pars[0]);
    RAD_ReadLabelOffset(pars[0], pars[1], &this_rad->path_event_label,
                    &this_rad->path_event_offset);
}

static void RAD_ParseOnDeath(int pnum, const char **pars)
{
    int threshold = 0;
    if (pnum >= 3)
        RAD_CheckForInt(pars[2], &threshold);
    char *name;
    // RAD_CheckForThing leaves the number alone for a named thing, so the record gets this 0 in
    // that case.
    int number = 0;
    RAD_CheckForThing(pars[1], &name, &number);
    rad_ondeath_s *cond = new rad_ondeath_s();
    cond->threshold = threshold;
    cond->thing_name = name;
    cond->thing_type = number;
    cond->next = this_rad->ondeath_list;
    this_rad->ondeath_list = cond;
}

static void RAD_ParseOnHeight(int pnum, const char **pars)
{
    float z1, z2;
    // Stays -1 when the line names no sector.
    int sec_num = -1;
    RAD_CheckForFloat(pars[1], &z1);
    RAD_CheckForFloat(pars[2], &z2);
    if (z1 > z2)
        RAD_Error("%s: bad height range %1.1f..%1.1f\n", pars[0], z1, z2);
    if (pnum >= 4)
        RAD_CheckForInt(pars[3], &sec_num);

    rad_onheight_s *cond = new rad_onheight_s();
    cond->z1 = z1;
    cond->z2 = z2;
    cond->sec_num = sec_num;
    cond->is_ceil = QSL_CompareName(pars[0], "ONCEILINGHEIGHT") == 0;
    cond->next = this_rad->onheight_list;
    this_rad->onheight_list = cond;
}

static void RAD_ParseOnCondition(int, const char **pars)
{
    // The unique_ptr frees the record if the condition is not accepted, and the line then adds
    // nothing to the script. Otherwise release() hands it over to the list.
    std::unique_ptr<condition_check_s> cond(new condition_check_s());
    if (!QSL_MainParseCondition(pars[1], cond.get()))
        return;
    cond->next = this_rad->condition_list;
    this_rad->condition_list = cond.release();
}

//
// States: WAIT and LABEL
//

static void RAD_ParseWait(int, const char **pars)
{
    // Stays 0 if RAD_CheckForTime only warns about a bad value, which then ends in the error
    // below.
    int tics = 0;
    RAD_CheckForTime(pars[1], &tics);
    if (tics <= 0)
        RAD_Error("%s: Invalid time: %d\n", pars[0], tics);
    // Waits add up, but never beyond waiting for ever.
    if (pending_wait_tics > RAD_MAX_TICS - tics)
        pending_wait_tics = RAD_MAX_TICS;
    else
        pending_wait_tics += tics;
}

static void RAD_ParseLabel(int, const char **pars)
{
    if (pending_label)
        RAD_Error("State already has a label: '%s'\n", pending_label);
    // A wait read before the label goes into a state of its own in front of it. After WAIT 2 and
    // LABEL A, a jump to A therefore skips the wait, while a WAIT written after the label belongs
    // to the labelled state.
    if (pending_wait_tics > 0)
        AddNopState();
    pending_label = Z_StrDup(pars[1]);
}

//
// The keyword table
//

namespace
{
// One keyword with the block it belongs to. Both limits count the keyword itself. Too few tokens
// are fatal, but too many go through RAD_WarnError, so a parser may be called with a pnum above
// max_pars.
struct rad_keyword_s
{
    int level;
    const char *name;
    int min_pars, max_pars;
    void (*parser)(int pnum, const char **pars);
};

// Searched from the top down to the entry with the null name, which must stay last. The keywords
// that open and close blocks are allowed at any level because their parsers check it themselves
// and can name the missing END keyword.
const rad_keyword_s radtrig_parsers[] = {
    {RAD_ANYWHERE, "#DEFINE", 3, 3, RAD_ParseDefine},
    {RAD_OUTER, "#VERSION", 2, 2, RAD_ParseVersion},
    {RAD_OUTER, "#CLEARALL", 1, 1, RAD_ParseClearAll},
    {RAD_ANYWHERE, "START_MAP", 2, 2, RAD_ParseStartMap},
    {RAD_ANYWHERE, "RADIUS_TRIGGER", 4, 6, RAD_ParseRadiusTrigger},
    {RAD_ANYWHERE, "RECT_TRIGGER", 5, 7, RAD_ParseRadiusTrigger},
    {RAD_ANYWHERE, "END_RADIUS_TRIGGER", 1, 1, RAD_ParseEndRadiusTrigger},
    {RAD_ANYWHERE, "END_MAP", 1, 1, RAD_ParseEndMap},

    {RAD_TRIGGER, "NAME", 2, 2, RAD_ParseName},
    {RAD_TRIGGER, "TAG", 2, 2, RAD_ParseTag},
    {RAD_TRIGGER, "WHEN_APPEAR", 2, 2, RAD_ParseWhenAppear},
    {RAD_TRIGGER, "WHEN_PLAYER_NUM", 2, 3, RAD_ParseWhenPlayerNum},
    {RAD_TRIGGER, "NET_MODE", 2, 3, RAD_ParseIgnored},
    {RAD_TRIGGER, "TAGGED_REPEATABLE", 1, 3, RAD_ParseTaggedRepeatable},
    {RAD_TRIGGER, "TAGGED_USE", 1, 1, RAD_ParseTaggedUse},
    {RAD_TRIGGER, "TAGGED_INDEPENDENT", 1, 1, RAD_ParseTaggedIndependent},
    {RAD_TRIGGER, "TAGGED_IMMEDIATE", 1, 1, RAD_ParseTaggedImmediate},
    {RAD_TRIGGER, "TAGGED_PLAYER_SPECIFIC", 1, 1, RAD_ParseIgnored},
    {RAD_TRIGGER, "TAGGED_DISABLED", 1, 1, RAD_ParseTaggedDisabled},
    {RAD_TRIGGER, "TAGGED_PATH", 2, 2, RAD_ParseTaggedPath},
    {RAD_TRIGGER, "PATH_EVENT", 2, 2, RAD_ParsePathEvent},
    {RAD_TRIGGER, "ONDEATH", 2, 3, RAD_ParseOnDeath},
    {RAD_TRIGGER, "ONHEIGHT", 3, 4, RAD_ParseOnHeight},
    {RAD_TRIGGER, "ONCEILINGHEIGHT", 3, 4, RAD_ParseOnHeight},
    {RAD_TRIGGER, "ONCONDITION", 2, 2, RAD_ParseOnCondition},

    {RAD_TRIGGER, "TIP", 2, 5, RAD_ParseTip},
    {RAD_TRIGGER, "TIP_LDF", 2, 5, RAD_ParseTipLDF},
    {RAD_TRIGGER, "TIP_GRAPHIC", 2, 5, RAD_ParseTipGraphic},
    {RAD_TRIGGER, "TIP_SLOT", 2, 2, RAD_ParseTipSlot},
    {RAD_TRIGGER, "TIP_SET_POS", 3, 4, RAD_ParseTipPos},
    {RAD_TRIGGER, "TIP_SET_COLOUR", 2, 3, RAD_ParseTipColour},
    {RAD_TRIGGER, "TIP_SET_TRANS", 2, 3, RAD_ParseTipTrans},
    {RAD_TRIGGER, "TIP_SET_ALIGN", 2, 2, RAD_ParseTipAlign},

    {RAD_TRIGGER, "EXITLEVEL", 1, 2, RAD_ParseExit},
    {RAD_TRIGGER, "SECRETEXIT", 1, 2, RAD_ParseExit},
    {RAD_TRIGGER, "SPAWNTHING", 2, 22, RAD_ParseSpawnThing},
    {RAD_TRIGGER, "SPAWNTHING_AMBUSH", 2, 22, RAD_ParseSpawnThing},
    {RAD_TRIGGER, "SPAWNTHING_FLASH", 2, 22, RAD_ParseSpawnThing},
    {RAD_TRIGGER, "PLAYSOUND", 2, 5, RAD_ParsePlaySound},
    {RAD_TRIGGER, "PLAYSOUND_BOSSMAN", 2, 5, RAD_ParsePlaySound},
    {RAD_TRIGGER, "KILLSOUND", 1, 1, RAD_ParseKillSound},
    {RAD_TRIGGER, "HEALPLAYER", 2, 3, RAD_ParseHealPlayer},
    {RAD_TRIGGER, "GIVEARMOUR", 3, 4, RAD_ParseGiveArmour},
    {RAD_TRIGGER, "DAMAGEPLAYER", 2, 2, RAD_ParseDamagePlayer},
    {RAD_TRIGGER, "GIVE_BENEFIT", 2, 2, RAD_ParseBenefit},
    {RAD_TRIGGER, "LOSE_BENEFIT", 2, 2, RAD_ParseBenefit},
    {RAD_TRIGGER, "DAMAGE_MONSTERS", 3, 4, RAD_ParseDamageMonsters},
    {RAD_TRIGGER, "THING_EVENT", 3, 4, RAD_ParseThingEvent},
    {RAD_TRIGGER, "SKILL", 4, 4, RAD_ParseSkill},
    {RAD_TRIGGER, "GOTOMAP", 2, 3, RAD_ParseGotoMap},
    {RAD_TRIGGER, "HUB_EXIT", 3, 3, RAD_ParseHubExit},
    {RAD_TRIGGER, "MOVE_SECTOR", 4, 5, RAD_ParseMoveSector},
    {RAD_TRIGGER, "LIGHT_SECTOR", 3, 4, RAD_ParseLightSector},
    {RAD_TRIGGER, "ENABLE_SCRIPT", 2, 2, RAD_ParseEnableScript},
    {RAD_TRIGGER, "DISABLE_SCRIPT", 2, 2, RAD_ParseEnableScript},
    {RAD_TRIGGER, "ENABLE_TAGGED", 2, 2, RAD_ParseEnableTagged},
    {RAD_TRIGGER, "DISABLE_TAGGED", 2, 2, RAD_ParseEnableTagged},
    {RAD_TRIGGER, "ACTIVATE_LINETYPE", 3, 3, RAD_ParseActivateLinetype},
    {RAD_TRIGGER, "UNBLOCK_LINES", 2, 2, RAD_ParseBlockLines},
    {RAD_TRIGGER, "BLOCK_LINES", 2, 2, RAD_ParseBlockLines},
    {RAD_TRIGGER, "WAIT", 2, 2, RAD_ParseWait},
    {RAD_TRIGGER, "JUMP", 2, 3, RAD_ParseJump},
    {RAD_TRIGGER, "LABEL", 2, 2, RAD_ParseLabel},
    {RAD_TRIGGER, "SLEEP", 1, 1, RAD_ParseSleep},
    {RAD_TRIGGER, "RETRIGGER", 1, 1, RAD_ParseRetrigger},
    {RAD_TRIGGER, "CHANGE_TEX", 3, 5, RAD_ParseChangeTex},
    {RAD_TRIGGER, "CHANGE_MUSIC", 2, 2, RAD_ParseChangeMusic},
    {RAD_TRIGGER, "SHOW_MENU", 2, NO_LIMIT, RAD_ParseShowMenu},
    {RAD_TRIGGER, "SHOW_MENU_LDF", 2, NO_LIMIT, RAD_ParseShowMenu},
    {RAD_TRIGGER, "MENU_STYLE", 2, 2, RAD_ParseMenuStyle},
    {RAD_TRIGGER, "JUMP_ON", 3, NO_LIMIT, RAD_ParseJumpOn},
    {RAD_TRIGGER, "WAIT_UNTIL_DEAD", 2, 11, RAD_ParseWaitUntilDead},
    {RAD_TRIGGER, "SECTORV", 4, 4, RAD_ParseMoveSector},
    {RAD_TRIGGER, "SECTORL", 3, 3, RAD_ParseLightSector},
    {0, nullptr, 0, 0, nullptr}};
}  // namespace

//
// Tokens and lines
//

// The token itself, or the value of the newest definition of its name.
static std::string Substitute(const std::string &token)
{
    // Case is ignored, and the value found is not looked up again. A quoted token still has its
    // quotes here, so the string "A" is not replaced by a definition of A.
    for (const rad_define_s *def = defines; def; def = def->next)
        if (strcasecmp(def->name, token.c_str()) == 0)
            return def->value;
    return token;
}

// The first character of a token decides whether it is a quoted string, a bracketed expression or
// a plain word. The line TIP "a; b" 5 // note gives three tokens: TIP, "a; b" with its quotes, and
// 5.
static void RAD_CollectParameters(const char *line, std::vector<std::string> &tokens)
{
    bool in_token = false, in_string = false;
    int in_expr = 0;
    std::string token;

    // Ends the current token and resets the whole token state, so the next character starts
    // afresh. A seventeenth token is an error.
    auto finish = [&]() {
        if ((int)tokens.size() >= MAX_TOKENS)
            RAD_Error("Too many tokens on line\n");
        tokens.push_back(Substitute(token));
        token.clear();
        in_token = in_string = false;
        in_expr = 0;
    };

    for (const char *p = line; *p; p++)
    {
        const char c = *p;
        // A comment ends the line anywhere outside a string, even inside brackets, where the
        // expression then counts as nonterminated.
        if (!in_string && (c == ';' || (c == '/' && p[1] == '/')))
            break;

        if (!in_token)
        {
            if (isspace(static_cast<unsigned char>(c)))
                continue;
            if (c == ')')
                RAD_Error("Unmatched ')' bracket found\n");
            in_token = true;
            in_string = c == '"';
            in_expr = c == '(' ? 1 : 0;
            token += c;
            continue;
        }

        if (in_string)
        {
            // The closing quote ends the token at once, so a new one may follow without a space.
            // Quotes inside a plain word have no such effect, since only the first character opens
            // a string.
            token += c;
            if (c == '"')
                finish();
            continue;
        }
        if (in_expr)
        {
            token += c;
            // Counts the depth of the brackets: (a (b)) goes 1, 2, 1, 0, and only the last bracket
            // ends the token. Spaces inside are kept.
            if (c == '(')
                in_expr++;
            else if (c == ')' && --in_expr == 0)
                finish();
            continue;
        }
        if (isspace(static_cast<unsigned char>(c)))
        {
            finish();
            continue;
        }
        token += c;
    }

    if (in_expr)
        RAD_Error("Nonterminated expression found.\n");
    if (in_string)
        RAD_Error("Nonterminated string found.\n");
    // A plain word at the end of the line has no space after it to end it, so it is finished here.
    if (in_token)
        finish();
}

static void RAD_ParseLine(const char *line)
{
    // Kept while the line's parser runs so that messages can quote it, and cleared on both ways
    // out so that later messages do not quote a stale line.
    rad_cur_linedata = line;

    std::vector<std::string> tokens;
    RAD_CollectParameters(line, tokens);
    if (tokens.empty())
    {
        rad_cur_linedata.clear();
        return;
    }

    // These pointers lead into tokens and die with it when the line is done, so a parser has to
    // copy any text it keeps.
    const char *pars[MAX_TOKENS];
    const int pnum = static_cast<int>(tokens.size());
    for (int i = 0; i < pnum; i++)
        pars[i] = tokens[i].c_str();

    const rad_keyword_s *cur = radtrig_parsers;
    while (cur->name && QSL_CompareName(cur->name, pars[0]) != 0)
        cur++;

    if (!cur->name)
        RAD_WarnError("Unknown primitive: %s\n", pars[0]);
    else
    {
        if (cur->level >= 0 && cur->level != rad_cur_level)
            RAD_Error("RTS command '%s' used in wrong place (found in %s, should be in %s).\n",
                      pars[0], rad_level_names[rad_cur_level], rad_level_names[cur->level]);
        if (pnum < cur->min_pars)
            RAD_Error("%s: Not enough parameters.\n", cur->name);
        if (pnum > cur->max_pars)
            RAD_WarnError("%s: Too many parameters.\n", cur->name);
        cur->parser(pnum, pars);
    }

    rad_cur_linedata.clear();
}

static void RAD_ParserBegin()
{
    rad_cur_level = RAD_OUTER;
    rad_has_start_map = false;
}

static void RAD_ParserDone()
{
    if (rad_cur_level >= RAD_TRIGGER)
        RAD_Error("RADIUS_TRIGGER: block not terminated !\n");
    if (rad_cur_level == RAD_MAP)
        RAD_Error("START_MAP: block not terminated !\n");
}

static void RAD_ParseScript(const char *text, int size)
{
    RAD_ParserBegin();
    rad_cur_linenum = 1;

    const char *p = text;
    const char *end = text + size;
    std::string line;
    while (p < end)
    {
        line.clear();
        int spanned = 1;
        while (p < end)
        {
            const char c = *p;
            if (c == '\n')
            {
                p++;
                break;
            }
            // Carriage returns are dropped, so texts with CRLF and with plain LF line ends read
            // alike.
            if (c == '\r')
            {
                p++;
                continue;
            }
            // A backslash joins the next physical line, unless it is one of
            // the text's last two bytes.
            if (c == '\\' && end - p >= 3)
            {
                if (p[1] == '\n')
                {
                    p += 2;
                    spanned++;
                    continue;
                }
                if (p[1] == '\r' && p[2] == '\n')
                {
                    p += 3;
                    spanned++;
                    continue;
                }
            }
            // Tested before the character is added, so 2046 characters fit and one more is an
            // error. Joined lines count together.
            if ((int)line.size() >= MAX_LINE_CHARS)
                RAD_Error("RTS script: line %d too long !!\n", rad_cur_linenum);
            line += c;
            p++;
        }

        RAD_ParseLine(line.c_str());
        rad_cur_linenum += spanned;
    }

    RAD_ParserDone();
}

// Null data asks for rscript.rts in qsl_dir, and the result is false only if that file cannot be
// accessed. Otherwise the data is copied and parsed, a negative size counting as empty.
bool RAD_ReadScript(const void *data, int size)
{
    if (!data)
    {
        std::string path = M_ComposeFileName(qsl_dir.c_str(), "rscript.rts");
        if (!plib::FS_Access(path.c_str(), 1))
            return false;
        RAD_LoadFile(path.c_str());
        return true;
    }

    I_Debugf("RTS: Loading LUMP (size=%d)\n", size);
    if (size < 0)
        size = 0;
    std::string text(static_cast<const char *>(data), size);
    rad_cur_filename = "RSCRIPT LUMP";
    RAD_ParseScript(text.c_str(), size);
    return true;
}

void RAD_LoadFile(const char *name)
{
    SYS_ASSERT(name);
    I_Debugf("RTS: Loading File %s\n", name);

    // The name stays in messages until the next text is read.
    static std::string filename;
    filename = name;
    rad_cur_filename = filename.c_str();

    plib::file_c *file = plib::FS_Open(name, 1 | 8);
    if (!file)
        I_Error("\nRAD_MainReadFile: Unable to open: '%s'", name);
    // The parser goes by this length and needs no terminator after the bytes. The loaded block
    // does not depend on the file object, which is deleted before parsing.
    int length = file->GetLength();
    unsigned char *bytes = file->LoadIntoMemory(0x7FFFFFFF);
    delete file;
    if (!bytes)
        I_Error("\nRAD_MainReadFile: Unable to open: '%s'", name);

    RAD_ParseScript(reinterpret_cast<const char *>(bytes), length);
    delete[] bytes;
}

// Also drops the definitions, which otherwise last from one text to the next. this_rad and
// this_map are cleared because they may point into what was just freed, and the level goes back so
// that a new text can begin.
void RAD_FreeScripts()
{
    ClearAllScripts();
    while (defines)
    {
        rad_define_s *def = defines;
        defines = def->next;
        Z_Free(def->name);
        Z_Free(def->value);
        delete def;
    }
    FreeString(this_map_copy);
    this_map = nullptr;
    FreeString(pending_label);
    pending_wait_tics = 0;
    this_rad = nullptr;
    rad_cur_level = RAD_OUTER;
}

// Reads the name as a base 36 number: letters of either case count 0 to 25 and digits 26 to 35, as
// '0' is 48 - 22 = 26. "BA" gives 1 * 36 + 0 = 36. Since A counts as 0, "A" and "AA" both give 0,
// so equal hashes do not prove equal names.
int RAD_StringHashFunc(const char *s)
{
    int hash = 0;
    for (; *s; s++)
    {
        // The explicit signed char makes bytes above 127 negative on every platform, so the hash
        // does not depend on whether plain char is signed.
        const int c = static_cast<signed char>(*s);
        int k;
        if (c >= 'a' && c <= 'z')
            k = c - 'a';
        else if (c >= 'A' && c <= 'Z')
            k = c - 'A';
        else if (c >= '0' && c <= '9')
            k = c - 22;
        else
            k = c;
        // Unsigned arithmetic: a long name wraps instead of overflowing.
        hash = static_cast<int>(static_cast<unsigned>(hash) * 36u + static_cast<unsigned>(k % 36));
    }
    return hash;
}
