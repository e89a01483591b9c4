// The patch reader: detects the format from the first bytes, reads the binary
// tables of the old formats or the sections of the text and BEX formats, and
// records every value as a modification or a replacement.
#include "deh_krag/patch.h"

#include "deh_krag/fields.h"
#include "deh_krag/sounds.h"
#include "deh_krag/storage.h"
#include "deh_krag/system.h"
#include "deh_krag/text.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Deh_Krag
{
namespace Patch
{
// Reads a patch and records its values through the storage, text and section handlers. Load
// chooses the reader from the first byte: old binary layouts go through fixed-order table readers
// built on GetRawInt, other patches through LoadDiff, which handles one line at a time. The
// readers share the file-level state here: patch_fmt and vorn_ver decide limits and renumbering,
// while active_section, active_obj and syncing tell where a text line belongs. The binary readers
// must consume each word, wanted or not, to stay aligned.
int patch_fmt;
int line_num;
// The number from the last numbered section header, as written there, so things count from 1. It
// is -1 in BEX sections and before the first header.
int active_obj;
// Holds the current line without its end. ProcessLine cuts it at the equal sign, so the section
// handlers, which are passed the value, can find the field name here.
char line_buf[MAX_LINE + 1];

// Borrowed from the caller of Load for the length of that call and never freed here.
static parse_buffer_api *pat_buf = nullptr;
// Stays set after the first short read; from then on GetRawInt gives -1 without reading, until
// CheckFileError stops the program.
static bool file_error;
// The release times ten, so 19 is 1.9; 16 stands for 1.666, as PrintFormat shows.
static int vorn_ver;
static int dhe_ver;
// Points into line_buf at the first equal sign, or is null. The next ReadLine replaces it, so it
// must not be kept across lines.
static const char *equal_pos;
static int active_section;
// While set, field lines are skipped until a usable section header arrives.
static bool syncing;

static constexpr int MAX_TEXT = 1200;

// The order carries meaning: it indexes section_name, and ProcessLine takes the sections up to
// SEC_MISC, except cheats, as having numeric values.
enum section_e
{
    SEC_THING, SEC_SOUND, SEC_FRAME, SEC_SPRITE, SEC_AMMO, SEC_WEAPON, SEC_POINTER,
    SEC_CHEAT, SEC_MISC, SEC_HELPER, SEC_STRINGS, SEC_PARS, SEC_CODEPTR, SEC_SPRITES,
    SEC_SOUNDS, SEC_MUSIC, NUMSECTIONS
};

// A leading bracket marks a BEX section, whose header has no object number.
static const char *const section_name[NUMSECTIONS] = {
    "Thing", "Sound", "Frame", "Sprite", "Ammo", "Weapon", "Pointer", "Cheat", "Misc",
    "[HELPER]", "[STRINGS]", "[PARS]", "[CODEPTR]", "[SPRITES]", "[SOUNDS]", "[MUSIC]",
};

// ---- binary formats ------------------------------------------------------

enum object_kind_e
{
    O_THING, O_AMMO, O_WEAPON, O_FRAME, O_SOUND, O_SPRITE
};

static void MarkObject(int kind, int num)
{
    switch (kind)
    {
    case O_THING: Things::MarkThing(num); break;
    case O_AMMO: Ammo::MarkAmmo(num); break;
    case O_WEAPON: Weapons::MarkWeapon(num); break;
    case O_FRAME: Frames::MarkState(num); break;
    case O_SOUND: Sounds::MarkSound(num); break;
    default: break;
    }
}

// Assembles four bytes, lowest first, so 2C 01 00 00 gives 300 on any machine. The unsigned casts
// keep the top byte's shift from overflowing a signed int. A failed read gives -1, which can also
// be a genuine value; file_error tells them apart.
static int GetRawInt()
{
    if (file_error)
        return -1;

    unsigned char raw[4];
    if (pat_buf->eof() || pat_buf->error() || pat_buf->read(raw, 4) != 4)
    {
        file_error = true;
        return -1;
    }
    return (int)((unsigned)raw[0] | ((unsigned)raw[1] << 8) | ((unsigned)raw[2] << 16) |
                 ((unsigned)raw[3] << 24));
}

// A binary patch carries whole tables, changed or not, so values equal to the present ones are
// dropped here; otherwise each object would count as modified.
static void StoreValue(int *cell, int value, int kind, int num)
{
    if (*cell == value)
        return;
    Storage::RememberMod(cell, value);
    MarkObject(kind, num);
}

static void GetInt(int *cell, int kind, int num)
{
    StoreValue(cell, GetRawInt(), kind, num);
}

// The mask clears bits 6, 21 and 28 to 30 before the comparison, so a difference in those bits
// alone does not mark the thing.
static void GetFlags(int *cell, int kind, int num)
{
    StoreValue(cell, GetRawInt() & 0x8FDFFFBF, kind, num);
}

// How a table number of the binary formats is checked: its name, the v1.2
// limit and renumbering, and the v1.666 limit.
struct number_kind_t
{
    const char *what;
    // The highest number accepted, not a count; v12_map therefore needs one entry more than this.
    int v12_limit;
    const short *v12_map;
    int limit;
};

static const number_kind_t FRAME_NUMBER = {"frame", 511, frame12to166, NUMSTATES_166 - 1};
static const number_kind_t SPRITE_NUMBER = {"sprite", 104, sprite12to166, NUMSPRITE_166 - 1};
static const number_kind_t SOUND_NUMBER = {"sound", 62, sound12to166, NUMSFX_166 - 1};

// Reads a number, maps it for v1.2 patches and stores it unless refused.
// Negative numbers (also the -1 of a truncated patch) never index a table.
static void GetNumber(const number_kind_t &type, int *cell, int kind, int num)
{
    // The word is consumed before any check, so a refused number costs just its own field and the
    // next one is read from the right place.
    int value = GetRawInt();
    if (vorn_ver == 12)
    {
        // Must come before the lookup, because the value is the index into the map.
        if (value < 0 || value > type.v12_limit)
        {
            PrintWarn("Found illegal V1.2 %s number: %d\n", type.what, value);
            return;
        }
        value = type.v12_map[value];
    }
    if (value < 0 || value > type.limit)
    {
        PrintWarn("Found illegal %s number: %d\n", type.what, value);
        return;
    }
    StoreValue(cell, value, kind, num);
}

static void GetFrame(int *cell, int kind, int num)
{
    GetNumber(FRAME_NUMBER, cell, kind, num);
}

static void GetSprite(int *cell, int kind, int num)
{
    GetNumber(SPRITE_NUMBER, cell, kind, num);
}

static void GetSound(int *cell, int kind, int num)
{
    GetNumber(SOUND_NUMBER, cell, kind, num);
}

static void GetAmmoType(int *cell, int kind, int num)
{
    int value = GetRawInt();
    // As unsigned, a negative number becomes very large, so this one test also refuses the -1 of a
    // failed read.
    if ((unsigned)value > 5)
    {
        PrintWarn("Found illegal ammo type: %d\n", value);
        return;
    }
    // Both 4 and 5 in the file end up as 5 in the table.
    if (value == 4)
        value = 5;
    StoreValue(cell, value, kind, num);
}

// Called at the start of a record, so a read that failed inside one record is reported when the
// next record or table begins.
static void CheckFileError(const char *table)
{
    if (file_error)
        FatalError("File error reading binary %s table.\n", table);
}

// The words of a binary thing record, in file order; releases other than
// v1.2 add the raise frame at the end.
enum value_kind_e
{
    V_INT, V_FLAGS, V_FRAME, V_SOUND
};

// ReadBinaryThing writes through an int pointer at this offset, so the listed fields must be ints.
#define TF(field, kind) {(int)offsetof(mobjinfo_t, field), kind}

// The order is the file layout: 23 words, or 92 bytes, for each thing. Moving or adding a row
// would shift all the reads after it.
static const struct
{
    int offset;
    int kind;
} thing_record[] = {
    TF(ednum, V_INT), TF(spawnstate, V_FRAME), TF(spawnhealth, V_INT),
    TF(seestate, V_FRAME), TF(seesound, V_SOUND), TF(reactiontime, V_INT),
    TF(attacksound, V_SOUND), TF(painstate, V_FRAME), TF(painchance, V_INT),
    TF(painsound, V_SOUND), TF(meleestate, V_FRAME), TF(missilestate, V_FRAME),
    TF(deathstate, V_FRAME), TF(xdeathstate, V_FRAME), TF(deathsound, V_SOUND),
    TF(speed, V_INT), TF(radius, V_INT), TF(height, V_INT), TF(mass, V_INT),
    TF(damage, V_INT), TF(activesound, V_SOUND), TF(flags, V_FLAGS),
    TF(raisestate, V_FRAME),
};

#undef TF

static void ReadBinaryThing(int mt_num)
{
    CheckFileError("thing");

    int words = (int)(sizeof(thing_record) / sizeof(thing_record[0]));
    // Drops the last row, raisestate, which v1.2 records do not have; that row must therefore stay
    // last.
    if (vorn_ver == 12)
        words--;

    for (int i = 0; i < words; i++)
    {
        int *cell = (int *)((char *)&mobjinfo[mt_num] + thing_record[i].offset);
        switch (thing_record[i].kind)
        {
        case V_INT: GetInt(cell, O_THING, mt_num); break;
        case V_FLAGS: GetFlags(cell, O_THING, mt_num); break;
        case V_FRAME: GetFrame(cell, O_THING, mt_num); break;
        default: GetSound(cell, O_THING, mt_num); break;
        }
    }
}

// A v1.2 file has 103 things in its own order, and the map gives each its place in the present
// table. The other releases store them in table order.
static void ReadBinaryThings()
{
    if (vorn_ver == 12)
        for (int i = 0; i < 103; i++)
            ReadBinaryThing(thing12to166[i]);
    else
        for (int i = 0; i < NUMMOBJ_166; i++)
            ReadBinaryThing(i);
}

// The file holds all the maximums first and then all the pickup amounts, so the two loops cannot
// be merged.
static void ReadBinaryAmmo()
{
    CheckFileError("ammo");
    for (int i = 0; i < NUMAMMO; i++)
        GetInt(&Ammo::plr_max[i], O_AMMO, i);
    for (int i = 0; i < NUMAMMO; i++)
        GetInt(&Ammo::pickups[i], O_AMMO, i);
}

static void ReadBinaryWeapons()
{
    int count = (vorn_ver == 12) ? 8 : NUMWEAPONS;
    for (int i = 0; i < count; i++)
    {
        weaponinfo_t *w = &weapon_info[i];
        CheckFileError("weapon");
        GetAmmoType(&w->ammo, O_WEAPON, i);
        GetFrame(&w->upstate, O_WEAPON, i);
        GetFrame(&w->downstate, O_WEAPON, i);
        GetFrame(&w->readystate, O_WEAPON, i);
        GetFrame(&w->atkstate, O_WEAPON, i);
        GetFrame(&w->flashstate, O_WEAPON, i);
    }
}

// Reads the seven words of a frame in file order: sprite, frame, tics, action, next state and the
// two misc values.
static void ReadBinaryFrame(int st_num)
{
    state_t *st = &states[st_num];
    CheckFileError("frame");

    GetSprite(&st->sprite, O_FRAME, st_num);
    GetInt(&st->frame, O_FRAME, st_num);
    GetInt(&st->tics, O_FRAME, st_num);
    GetRawInt(); // action pointers are addresses of the executable
    GetFrame(&st->nextstate, O_FRAME, st_num);

    int misc1 = GetRawInt();
    int misc2 = GetRawInt();
    // After a failed read both values are -1, and the test of file_error avoids a misleading
    // warning about them.
    if (!file_error && (misc1 != 0 || misc2 != 0))
        PrintWarn("frame %d has non-zero misc fields.\n", st_num);
    StoreValue(&st->misc1, misc1, O_FRAME, st_num);
    StoreValue(&st->misc2, misc2, O_FRAME, st_num);
}

static void ReadBinaryFrames()
{
    if (vorn_ver == 12)
        for (int i = 0; i < 512; i++)
            ReadBinaryFrame(frame12to166[i]);
    else
        for (int i = 0; i < NUMSTATES_166 - 1; i++)
            ReadBinaryFrame(i);
}

// Sound 0 has no record. Each record is nine words, of which the priority alone is kept; the
// others are read to reach the next record.
static void ReadBinarySounds()
{
    int count = (vorn_ver == 12) ? 62 : NUMSFX_166 - 2;
    for (int i = 1; i <= count; i++)
    {
        int snd = (vorn_ver == 12) ? sound12to166[i] : i;
        CheckFileError("sound");
        GetRawInt();
        GetRawInt();
        GetInt(&S_sfx[snd].priority, O_SOUND, snd);
        for (int j = 0; j < 6; j++)
            GetRawInt();
    }
}

// Sprite words are read and dropped so that the texts behind them start at the right place.
static void ReadBinarySprites()
{
    CheckFileError("sprite");
    int count = (vorn_ver == 12) ? 105 : NUMSPRITE_166;
    for (int i = 0; i < count; i++)
        GetRawInt();
}

// Reads zero-terminated strings, each padded to a multiple of four bytes, and passes them on by
// their position, counted from 1.
static void ReadBinaryTexts()
{
    char text[MAX_TEXT + 1];

    for (int index = 1; index <= 1053; index++)
    {
        CheckFileError("text");
        // A patch may stop between two texts; the remaining ones then stay unchanged.
        if (pat_buf->eof())
            return;

        int len = 0;
        int c;
        // Zero ends the string and a negative result means the end of the buffer; the test below
        // the replacement tells them apart.
        while ((c = pat_buf->getch()) > 0)
        {
            if (len >= MAX_TEXT - 1)
                FatalError("Text string exceeds internal buffer length.\n"
                           "[> %d characters, from binary patch file]\n", MAX_TEXT);
            text[len++] = (char)c;
        }
        text[len] = 0;

        TextStr::ReplaceBinaryString(index, text);

        if (c < 0)
            return; // the patch ends inside its last text

        // The terminating zero counts towards the length: 5 characters take 6 bytes and need 2
        // more, while 3 characters fill 4 bytes and the outer remainder turns 4 into 0.
        for (int pad = (4 - (len + 1) % 4) % 4; pad > 0; pad--)
            pat_buf->getch();
    }
}

static void PrintFormat()
{
    PrintMsg("Patch format %d, for VORN EXE %d.%d%s\n", patch_fmt, vorn_ver / 10,
             vorn_ver % 10, vorn_ver == 16 ? "66" : "");
}

static void PrintDetected(const char *kind)
{
    PrintMsg("Detected %s patch file from DEHACKED v%d.%d\n", kind, dhe_ver / 10, dhe_ver % 10);
}

// Things, ammo and weapons open every binary layout, in this order.
static void ReadBinaryFirstTables()
{
    pat_buf->showProgress();
    ReadBinaryThings();
    pat_buf->showProgress();
    ReadBinaryAmmo();
    ReadBinaryWeapons();
    pat_buf->showProgress();
}

// Continues after the version text with one release byte and one format byte. Both are checked
// before any table is read, so a refused patch changes nothing.
static int LoadBinary()
{
    int release = pat_buf->getch();
    int format = pat_buf->getch();

    if (format == 3)
    {
        SetErrorMsg("Vorn 1.6 beta patches are not supported.\n");
        return DEH_E_ParseError;
    }
    if (format != 4)
    {
        SetErrorMsg("Bad format byte in DeHackEd patch file.\n"
                    "[Binary patch, format byte %d]\n", format);
        return DEH_E_ParseError;
    }
    if (release != 12 && (release < 16 || release > 21))
    {
        SetErrorMsg("Bad Vorn release number in patch file !\n"
                    "[Binary patch, release number %d]\n", release);
        return DEH_E_ParseError;
    }

    vorn_ver = release;
    patch_fmt = 4;
    PrintDetected("binary");
    PrintFormat();

    ReadBinaryFirstTables();
    ReadBinaryFrames();
    pat_buf->showProgress();
    ReadBinarySounds();
    ReadBinarySprites();
    pat_buf->showProgress();
    // Texts are read for releases 16 and 17 alone; for the others, loading ends with the sprites.
    if (vorn_ver == 16 || vorn_ver == 17)
        ReadBinaryTexts();

    return DEH_OK;
}

// Load has already taken the first byte. The layout is the v1.2 one, with frames present in format
// 2 but not in format 1.
static int LoadReallyOld()
{
    int format = pat_buf->getch();
    if (format != 1 && format != 2)
    {
        SetErrorMsg("Bad format byte in DeHackEd patch file.\n"
                    "[Really old patch, format byte %d]\n", format);
        return DEH_E_ParseError;
    }

    patch_fmt = format;
    // Formats 1 and 2 become versions 12 and 13, shown as v1.2 and v1.3.
    dhe_ver = format + 11;
    vorn_ver = 12;
    PrintDetected("really old");
    PrintFormat();

    ReadBinaryFirstTables();
    if (format == 2)
        ReadBinaryFrames();

    return DEH_OK;
}

// ---- text format ---------------------------------------------------------

// Skips to the end of the current line (a CR LF pair counts as one end);
// false when the buffer ended first.
static bool SkipRestOfLine()
{
    for (;;)
    {
        int c = pat_buf->getch();
        if (c < 0)
            return false;
        if (c == '\n')
            return true;
        if (c == '\r')
        {
            // A lone CR also ends a line, so a following character that is not LF belongs to the
            // next line and is put back.
            int next = pat_buf->getch();
            if (next >= 0 && next != '\n')
                pat_buf->ungetch(next);
            return true;
        }
    }
}

// Whether the last line read was ended by a line end (not by the buffer's
// end): a replacement text may take that line end as a character.
static bool line_has_end;

// Reads one line and sets line_buf, line_num, equal_pos and line_has_end together. At the end of
// the buffer it gives what was collected, possibly an empty line.
static void ReadLine()
{
    int len = 0;
    line_has_end = false;

    for (;;)
    {
        int c = pat_buf->getch();
        if (c < 0)
        {
            if (pat_buf->error())
                PrintWarn("Read error on input file.\n");
            break;
        }
        if (c == '\n')
        {
            line_has_end = true;
            break;
        }
        if (c == '\r')
        {
            int next = pat_buf->getch();
            if (next >= 0 && next != '\n')
                pat_buf->ungetch(next);
            line_has_end = true;
            break;
        }

        line_buf[len++] = (char)c;

        // One byte must remain for the terminating zero. The rest of the long line is discarded so
        // that it is not taken for a line of its own.
        if (len == MAX_LINE)
        {
            PrintWarn("Truncating very long line (#%d).\n", line_num);
            line_has_end = SkipRestOfLine();
            break;
        }
    }

    line_buf[len] = 0;
    line_num++;
    // Taken from the first equal sign, so further ones belong to the value.
    equal_pos = strchr(line_buf, '=');
}

// Reads a number like " %i " (or " %d " for base 10), limiting it to the
// range [INT_MIN, max] so that no value wraps into another one.
static const char *ScanNumber(const char *text, int *value, int base, long long max)
{
    const char *start = text;
    while (*start && isspace((unsigned char)*start))
        start++;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would look
    // like a new one.
    errno = 0;
    char *end;
    long long number = strtoll(start, &end, base);
    // Nothing numeric was found; the null result tells the caller that the value was left unset.
    if (end == start)
        return nullptr;

    bool limited = (errno == ERANGE);
    if (number < INT_MIN)
    {
        number = INT_MIN;
        limited = true;
    }
    else if (number > max)
    {
        number = max;
        limited = true;
    }
    if (limited)
        PrintWarn("Line %d: number out of range, %lld used instead.\n", line_num, number);

    *value = (int)(uint32_t)number;
    // Stepping over the spaces lets IsTextLine read its second number from the returned position
    // and accept no gap problems at the line's end.
    while (*end && isspace((unsigned char)*end))
        end++;
    return end;
}

// Base 0 accepts the C notations, so 0x10 is 16 and 010 is 8.
const char *ScanInt(const char *text, int *value)
{
    return ScanNumber(text, value, 0, INT_MAX);
}

// Allows the full 32 bits: 0x80000000 keeps its bit pattern as a negative int, where ScanInt would
// limit it to INT_MAX.
const char *ScanBits(const char *text, int *value)
{
    return ScanNumber(text, value, 0, UINT32_MAX);
}

// The value of a directive line: the decimal number after its "=", 0 when
// there is none.
static int DirectiveValue()
{
    // The caller must have checked equal_pos. Base 10 makes "019" read as 19, which base 0 would
    // take for octal.
    int value = 0;
    if (!ScanNumber(equal_pos + 1, &value, 10, INT_MAX))
        value = 0;
    return value;
}

static void StripTrailingSpace(char *s)
{
    size_t len = strlen(s);
    while (len > 0 && isspace((unsigned char)s[len - 1]))
        s[--len] = 0;
}

// Things count from 1 and the others from 0. The limits grow with format 6, so a format line has
// to come before the headers it should affect. Sections without a limit here accept any number.
static bool ValidObject(int section, int num)
{
    bool bex = patch_fmt >= 6;
    switch (section)
    {
    case SEC_THING: return num >= 1 && num <= (bex ? NUMMOBJ_BEX : NUMMOBJ_166);
    case SEC_SOUND: return num >= 0 && num <= (bex ? NUMSFX_BEX - 1 : NUMSFX_166 - 1);
    case SEC_FRAME: return num >= 0 && num <= (bex ? NUMSTATES_BEX - 1 : NUMSTATES_166 - 1);
    case SEC_AMMO: return num >= 0 && num < NUMAMMO;
    case SEC_WEAPON: return num >= 0 && num < NUMWEAPONS;
    case SEC_POINTER:
        return num >= 0 && num <= (bex ? NUMPOINTERS_BEX - 1 : NUMPOINTERS_166 - 1);
    default: return true;
    }
}

// True when the line is a section header (valid or not).
static bool CheckSectionHeader()
{
    const char *paren = strchr(line_buf, '(');

    for (int i = 0; i < NUMSECTIONS; i++)
    {
        const char *name = section_name[i];
        if (StrCaseCmpPartial(line_buf, name) != 0)
            continue;

        // Field names can begin like a section: "Sprite number = 10" is a field of a frame. An
        // equal sign counts against a header unless a parenthesis opened before it.
        if (equal_pos && (!paren || equal_pos < paren))
            return false;

        if (name[0] == '[')
        {
            active_section = i;
            active_obj = -1;
            syncing = false;
            if (i == SEC_HELPER || i == SEC_PARS)
                PrintMsg("Ignoring BEX %s section.\n", name);
            return true;
        }

        const char *rest = line_buf + strlen(name);
        int number;
        // A name without a space and number after it is not a header of this section. In "Pointer
        // 12 (Frame 34)" the number taken is 12.
        if (!isspace((unsigned char)*rest) || !ScanInt(rest, &number))
            continue;

        active_section = i;
        active_obj = number;
        // A header with a bad number still counts as a header, but its lines are skipped, so they
        // cannot change the previous object.
        syncing = !ValidObject(i, number);
        if (syncing)
            PrintWarn("Line %d: Illegal %s number: %d.\n", line_num, name, number);
        return true;
    }
    return false;
}

// Collects a value that may span several lines, then replaces the named string. A backslash with n
// becomes a line feed, one at the line's end continues on the next line, and any other stays in
// the text.
static void ReadBexString(const char *key, const char *value)
{
    if (strlen(key) > 99)
        FatalError("Bex string name too long !\nLine %d: %s\n", line_num, key);

    // The key points into line_buf as well, so it is copied before a continuation line is read.
    std::string name = key;
    std::string text;
    int start_line = line_num;

    // The value lives in line_buf, which continuation lines overwrite.
    std::string current = value;
    size_t pos = 0;

    for (;;)
    {
        if (pos >= current.size())
            break;

        char c = current[pos++];
        char store = c;
        bool escaped_newline = false;

        if (c == '\\' && pos < current.size() && (current[pos] == 'n' || current[pos] == 'N'))
        {
            pos++;
            store = '\n';
            escaped_newline = true;
        }
        else if (c == '\\' && pos >= current.size())
        {
            // A continuation: the text goes on with the next real line.
            for (;;)
            {
                if (pat_buf->eof())
                    FatalError("End of file while reading Bex String replacement.\n");
                ReadLine();
                StripTrailingSpace(line_buf);
                // Lines starting with "#" are skipped even in the middle of a value. An empty line
                // is not, and ends the value.
                if (line_buf[0] != '#')
                    break;
            }
            // Indentation of a continuation line is dropped, whereas spaces before the backslash
            // were already stored.
            const char *p = line_buf;
            while (*p && isspace((unsigned char)*p))
                p++;
            current = p;
            pos = 0;
            continue;
        }

        // The limit is 1199 characters, but an escaped line feed that ends its line is let through
        // even then.
        if ((int)text.size() >= MAX_TEXT - 1 &&
            !(escaped_newline && pos >= current.size()))
            FatalError("Bex String exceeds internal buffer length.\n"
                       "[> %d characters, starting on line %d]\n", MAX_TEXT, start_line);
        text += store;
    }

    if (!TextStr::ReplaceBexString(name.c_str(), text.c_str()))
        PrintWarn("Line %d: unknown BEX string name: %s\n", start_line, name.c_str());
}

// Splits a field line at the equal sign and passes the value to the handler of the active section.
// Lines lacking a sign, name or value are reported and skipped.
static void ProcessLine()
{
    if (active_section == SEC_HELPER || active_section == SEC_PARS)
        return;

    if (!equal_pos)
    {
        PrintWarn("Ignoring line: %s\n", line_buf);
        return;
    }

    // Spaces after a final backslash would hide the continuation from ReadBexString.
    if (active_section == SEC_STRINGS)
        StripTrailingSpace(line_buf);

    // equal_pos is a pointer to const, so the same position is reached again through the writable
    // buffer.
    char *eq = line_buf + (equal_pos - line_buf);
    char *value = eq + 1;
    while (*value && isspace((unsigned char)*value))
        value++;

    *eq = 0;
    StripTrailingSpace(line_buf);

    if (!line_buf[0])
    {
        PrintWarn("Line %d: No field name before equal sign.\n", line_num);
        return;
    }
    if (!*value)
    {
        PrintWarn("Line %d: No value after equal sign.\n", line_num);
        return;
    }

    // In format 6 the flags may be words, so the raw text is handed on before the number check
    // could refuse it.
    if (active_section == SEC_THING && patch_fmt >= 6 && StrCaseCmp(line_buf, "Bits") == 0)
    {
        Things::AlterBexBits(value);
        return;
    }

    int number = 0;
    if (active_section <= SEC_MISC && active_section != SEC_CHEAT)
    {
        // Flags use all 32 bits, so a mask with the top bit set must not be limited like an
        // ordinary number.
        bool bits = active_section == SEC_THING && StrCaseCmp(line_buf, "Bits") == 0;
        if (!(bits ? ScanBits(value, &number) : ScanInt(value, &number)))
        {
            PrintWarn("Line %d: unreadable %s value: %s\n", line_num,
                      section_name[active_section], value);
            return;
        }
    }

    switch (active_section)
    {
    case SEC_THING: Things::AlterThing(number); break;
    case SEC_SOUND: Sounds::AlterSound(number); break;
    case SEC_FRAME: Frames::AlterFrame(number); break;
    // The value is checked as a number but changes nothing.
    case SEC_SPRITE: break;
    case SEC_AMMO: Ammo::AlterAmmo(number); break;
    case SEC_WEAPON: Weapons::AlterWeapon(number); break;
    case SEC_POINTER: Frames::AlterPointer(number); break;
    case SEC_CHEAT: TextStr::AlterCheat(value); break;
    case SEC_MISC: Misc::AlterMisc(number); break;
    case SEC_STRINGS: ReadBexString(line_buf, value); break;
    case SEC_CODEPTR: Frames::AlterBexCodePtr(value); break;
    case SEC_SPRITES: TextStr::AlterBexSprite(value); break;
    case SEC_SOUNDS: Sounds::AlterBexSound(value); break;
    case SEC_MUSIC: Sounds::AlterBexMusic(value); break;
    default: break;
    }
}

// The text shown when a replacement matches nothing.
static std::string PrintableText(const char *text)
{
    while (*text && isspace((unsigned char)*text))
        text++;
    if (!*text)
        return "<<EMPTY>>";

    std::string out;
    int shown = 0;
    for (const char *p = text; *p; p++)
    {
        if (shown >= 28)
        {
            out += "...";
            break;
        }
        // Skips the third and further repeats of a character, so a row of dashes shows as two and
        // leaves room for telling text.
        if (p - text >= 2 && p[-1] == *p && p[-2] == *p)
            continue;

        unsigned char c = (unsigned char)*p;
        // The warning puts the text in double quotes, so inner ones become single.
        if (c == '"')
            out += '\'';
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c > 126)
            out += '?';
        else
            out += (char)c;
        shown++;
    }
    return out;
}

// The reading position of NextTextChar within line_buf; ReadTextReplacement resets it for each
// text.
static const char *cur_txt_ptr;

// The next character of a replacement text. A line's end is handed back
// before the next line is read, so a text that ends with its line leaves the
// following line (a section header, say) to the main loop, and one that ends
// at the buffer's end is complete.
static char NextTextChar()
{
    for (;;)
    {
        if (*cur_txt_ptr)
            return *cur_txt_ptr++;

        // Clearing the flag hands the line end out once. A CR LF pair therefore counts as one
        // character of the text's length.
        if (line_has_end)
        {
            line_has_end = false;
            return '\n';
        }

        if (pat_buf->eof())
            FatalError("End of file while reading Text replacement.\n");
        ReadLine();
        cur_txt_ptr = line_buf;
    }
}

// Takes exactly old_len characters and then new_len more, with no separator between the texts. The
// result is tried as a sprite, a sound, music and finally a general string, until one matches.
static void ReadTextReplacement(int old_len, int new_len)
{
    int start_line = line_num + 1;
    if (old_len > MAX_TEXT || new_len > MAX_TEXT || new_len < 0)
        FatalError("Text string exceeds internal buffer length.\n"
                   "[> %d characters, starting on line %d]\n", MAX_TEXT, start_line);

    // The texts begin on the line after the "Text" line.
    cur_txt_ptr = "";
    // Without this the end of the "Text" line would count as the first character of the old text.
    line_has_end = false;

    std::string old_text, new_text;
    for (int i = 0; i < old_len; i++)
        old_text += NextTextChar();
    for (int i = 0; i < new_len; i++)
        new_text += NextTextChar();

    const char *o = old_text.c_str();
    const char *n = new_text.c_str();

    // The strlen tests refuse texts with a zero inside, since the replacement works on C strings.
    // A four-letter text that is no sprite goes on to the next attempts.
    if (old_len == 4 && new_len == 4 && strlen(o) == 4 && strlen(n) == 4 &&
        TextStr::ReplaceSprite(o, n))
        return;

    if (old_len <= 6 && new_len <= 6 && (Sounds::ReplaceSound(o, n) || Sounds::ReplaceMusic(o, n)))
        return;

    if (TextStr::ReplaceString(o, n))
        return;

    PrintWarn("Cannot match text: \"%s\"\n", PrintableText(o).c_str());
}

static bool format_seen;

// DIR_NONE lets LoadDiff go on examining the line, DIR_DONE means it was used up, and DIR_REJECTED
// ends loading with the error message already set.
enum directive_e
{
    DIR_NONE,
    DIR_DONE,
    DIR_REJECTED
};

// The release line's first word names the game: we write ours, the
// editors write the base game's into real patches, so any one word before
// "version" is the same directive.
static bool IsReleaseLine(const char *line)
{
    const char *p = line;
    while (isalpha((unsigned char)*p))
        p++;
    // Needs at least one letter and a single space before the word, as in "Vorn version = 19".
    return p > line && *p == ' ' && StrCaseCmpPartial(p + 1, "version") == 0;
}

// The release and patch format lines and the refused include; they are
// recognised anywhere, also inside sections.
static directive_e ReadDirective()
{
    directive_e result = DIR_NONE;

    if (IsReleaseLine(line_buf))
    {
        result = DIR_DONE;
        if (!equal_pos)
        {
            SetErrorMsg("Badly formed directive !\nLine %d: %s\n", line_num, line_buf);
            return DIR_REJECTED;
        }
        vorn_ver = DirectiveValue();
        if (vorn_ver != 12 && (vorn_ver < 16 || vorn_ver > 21))
        {
            // Adding 1000 keeps the printed digit positive for small negative numbers, and the
            // wider type keeps the sum from overflowing.
            SetErrorMsg("Unknown vorn version found: V%d.%d\n", vorn_ver / 10,
                        (int)(((long long)vorn_ver + 1000) % 10));
            return DIR_REJECTED;
        }
        if (vorn_ver == 12)
        {
            SetErrorMsg("Text patches for VORN V1.2 are not supported.\n");
            return DIR_REJECTED;
        }
    }

    if (StrCaseCmpPartial(line_buf, "Patch format") == 0)
    {
        result = DIR_DONE;
        if (format_seen)
        {
            SetErrorMsg("Patch format is specified twice.\n");
            return DIR_REJECTED;
        }
        format_seen = true;
        if (!equal_pos)
        {
            SetErrorMsg("Badly formed directive !\nLine %d: %s\n", line_num, line_buf);
            return DIR_REJECTED;
        }
        // Format 5 or 6 also switches the object limits in ValidObject and the reading of "Bits"
        // in ProcessLine.
        patch_fmt = DirectiveValue();
        if (patch_fmt < 5 || patch_fmt > 6)
        {
            SetErrorMsg("Unknown dehacked patch format found: %d\n", patch_fmt);
            return DIR_REJECTED;
        }
        PrintFormat();
    }

    if (StrCaseCmpPartial(line_buf, "include") == 0)
    {
        SetErrorMsg("BEX INCLUDE directive is not supported.\n");
        return DIR_REJECTED;
    }

    return result;
}

// Accepts lines such as "Text 12 15". An old length below 2 is refused, and the line is then
// examined like any other.
static bool IsTextLine(int &old_len, int &new_len)
{
    if (StrCaseCmpPartial(line_buf, "Text") != 0 || !isspace((unsigned char)line_buf[4]))
        return false;
    const char *second = ScanInt(line_buf + 4, &old_len);
    return second && ScanInt(second, &new_len) && old_len > 1;
}

// Reads the patch line by line. The order of the tests matters: directives work inside sections,
// and a text's body is consumed before its lines could be taken for headers or fields.
static int LoadDiff(bool no_header)
{
    line_num = 0;
    syncing = true;
    format_seen = false;
    active_section = -1;
    active_obj = -1;

    // These values hold until a directive replaces them: a patch without a header is read as
    // format 6, one with a header as format 5.
    if (no_header)
    {
        vorn_ver = 19;
        patch_fmt = 6;
    }
    else
    {
        vorn_ver = 16;
        patch_fmt = 5;
    }

    while (!pat_buf->eof())
    {
        pat_buf->showProgress();
        ReadLine();

        if (line_buf[0] == 0 || line_buf[0] == '#')
            continue;

        directive_e dir = ReadDirective();
        if (dir == DIR_REJECTED)
            return DEH_E_ParseError;
        if (dir == DIR_DONE)
            continue;

        int old_len, new_len;
        if (IsTextLine(old_len, new_len))
        {
            ReadTextReplacement(old_len, new_len);
            // A replacement belongs to no section, so following field lines are skipped until the
            // next header.
            syncing = true;
            continue;
        }

        if (CheckSectionHeader())
            continue;

        if (line_buf[0] == '[' && !equal_pos)
        {
            // A BEX section we do not know: its keys belong to no section
            // we read, so they are skipped with this one warning.
            PrintWarn("Line %d: unknown BEX section %s, skipping its lines.\n", line_num,
                      line_buf);
            syncing = true;
            continue;
        }

        if (!syncing && active_section >= 0)
            ProcessLine();
    }

    return DEH_OK;
}

static int LoadNormal()
{
    char header[25];
    // Load has taken the "P", so 24 characters of the header remain.
    if (pat_buf->read(header, 24) != 24)
    {
        SetErrorMsg("Not a DeHackEd patch file !\n");
        return DEH_E_ParseError;
    }
    header[24] = 0;
    if (StrCaseCmp(header, "atch File for DeHackEd v") != 0)
    {
        SetErrorMsg("Not a DeHackEd patch file !\n");
        return DEH_E_ParseError;
    }

    char version[4] = {0, 0, 0, 0};
    int got = pat_buf->read(version, 3);
    if (got != 3 || !isdigit((unsigned char)version[0]) || version[1] != '.' ||
        !isdigit((unsigned char)version[2]))
    {
        // Also replaces the zeros left by a short read, which would otherwise cut the message off.
        for (int i = 0; i < 3; i++)
            if (!isprint((unsigned char)version[i]))
                version[i] = '?';
        SetErrorMsg("Bad version string in DeHackEd patch file.\n"
                    "[String %s is not digit . digit]\n", version);
        return DEH_E_ParseError;
    }

    // "3.0" becomes 30; versions 2.0 to 3.1 are accepted.
    dhe_ver = (version[0] - '0') * 10 + (version[2] - '0');
    if (dhe_ver < 20 || dhe_ver > 31)
    {
        SetErrorMsg("This patch file has an incorrect version number !\n[Version %s]\n",
                    version);
        return DEH_E_ParseError;
    }

    // Versions up to 2.2 are followed by binary tables, later ones by text.
    if (dhe_ver <= 22)
        return LoadBinary();

    PrintDetected("text-based");
    return LoadDiff(false);
}

// Tells the formats apart by the first byte: 12 opens a really old patch and "P" the normal
// header. Anything else is refused if binary and otherwise read as BEX text.
int Load(parse_buffer_api *buf)
{
    DEH_ASSERT(buf);
    pat_buf = buf;
    file_error = false;

    int result;
    int c = pat_buf->getch();

    if (c == 12)
        result = LoadReallyOld();
    else if (c == 'P')
        result = LoadNormal();
    else if (pat_buf->isBinary())
    {
        SetErrorMsg("Not a DeHackEd patch file !\n");
        result = DEH_E_ParseError;
    }
    else
    {
        // The byte belongs to the first line of the text, so it goes back; an empty buffer has
        // none to return.
        if (c >= 0)
            pat_buf->ungetch(c);
        PrintMsg("Missing header -- assuming text-based BEX patch !\n");
        dhe_ver = 31;
        result = LoadDiff(true);
    }

    PrintMsg("\n");
    // The buffer remains the caller's, and the pointer is dropped so that nothing here refers to
    // it afterwards.
    pat_buf = nullptr;
    return result;
}
}
}
