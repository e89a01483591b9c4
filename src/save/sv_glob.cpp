// Save-game globals: the "Glob" chunk, one "Vari" chunk of key and text
// value per row of the key table, in table order (FLAGS before GRAVITY,
// which FLAGS would otherwise clear).
#include "src/save/sv_glob.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/system/i_system.h"
#include "src/save/sv_chunk.h"
#include "src/render/w_image.h"

namespace
{

// The value forms: each writer makes a new string, each reader parses one
// into the field.
typedef char *(*glob_put_t)(const void *field);
typedef void (*glob_get_t)(const char *text, void *field);

// Returns a fresh new[] array, so whoever calls a put function owns the text and releases it with
// SV_FreeString.
char *NewText(const std::string &s) { return SV_DupString(s.c_str()); }

char *GV_PutInt(const void *field) { return NewText(std::to_string(*static_cast<const int *>(field))); }
// Base 0 lets strtol take decimal, 0x hex and octal with a leading 0: "0x10" gives 16. Text that
// starts with no number gives 0 without a warning. GV_PutInt writes plain decimal, so its values
// come back unchanged.
void GV_GetInt(const char *text, void *field)
{
    *static_cast<int *>(field) = static_cast<int>(strtol(text, nullptr, 0));
}

char *GV_PutString(const void *field)
{
    const char *s = *static_cast<char *const *>(field);
    // A null string is written as an empty one, because SV_DupString would pass the null on and
    // SV_SaveGLOB asserts that the value is not null.
    return SV_DupString(s ? s : "");
}
void GV_GetString(const char *text, void *field)
{
    char **s = static_cast<char **>(field);
    // The field owns its string, so the old one is released first; a key that occurs twice in a
    // chunk then leaks nothing and the later value stays. Empty text becomes null, so null and ""
    // are the same after a load.
    SV_FreeString(*s);
    *s = text[0] ? SV_DupString(text) : nullptr;
}

char *GV_PutImage(const void *field)
{
    const image_c *img = *static_cast<const image_c *const *>(field);
    if (!img)
        return SV_DupString("");
    char kind = 0;
    char name[IMAGE_NAME_LIMIT + 8];
    W_ImageMakeSaveString(img, &kind, name);
    // The text is the kind character, a colon and the name, which is why GV_GetImage takes the
    // kind from position 0 and the name from position 2.
    return NewText(std::string(1, kind) + ":" + name);
}
void GV_GetImage(const char *text, void *field)
{
    const image_c **img = static_cast<const image_c **>(field);
    if (!text[0])
    {
        *img = nullptr;
        return;
    }
    // A missing colon gives a warning and the parse goes on. In a text of one character, text[1]
    // is the terminator and text + 2 would lie past the end, so an empty name is passed instead.
    if (text[1] != ':')
        I_Warning("GV_GetImage: invalid image string `%s'\n", text);
    *img = W_ImageParseSaveString(text[0], text[1] ? text + 2 : "");
}

char *GV_PutCheckCRC(const void *field)
{
    const crc_check_t *c = static_cast<const crc_check_t *>(field);
    char buf[40];
    // Count and checksum are two decimal numbers parted by a space, such as "120 4096". With
    // 32-bit ints the longest text is 11 + 1 + 10 characters and the terminator, 23 bytes in all,
    // so it fits.
    snprintf(buf, sizeof(buf), "%d %u", c->count, c->crc);
    return SV_DupString(buf);
}
void GV_GetCheckCRC(const char *text, void *field)
{
    crc_check_t *c = static_cast<crc_check_t *>(field);
    // sscanf stores as it goes: "12 x" sets the count to 12, leaves the checksum as it was and
    // gives the warning. The load itself carries on.
    if (sscanf(text, "%d %u", &c->count, &c->crc) != 2)
        I_Warning("GV_GetCheckCRC: bad value `%s'\n", text);
}

// Level flags: the bit numbers of the level definitions' forced flags.
struct flag_bit_s
{
    int bit;
    bool gameflags_s::*flag;
    // Set when the flag is off.
    bool inverted;
};

// One table serves both directions, so a flag added here is saved and loaded alike. The autoaim
// bits 0x1000 and 0x2000 have no row because that field has three values and is handled by hand.
const flag_bit_s flag_bits[] = {
    {0x1, &gameflags_s::jumping, false},
    {0x2, &gameflags_s::mlook, false},
    {0x8, &gameflags_s::cheats, false},
    {0x10, &gameflags_s::itemrespawn, false},
    {0x20, &gameflags_s::fastparm, false},
    {0x40, &gameflags_s::resurrect_respawn, false},
    {0x100, &gameflags_s::true3dgameplay, false},
    {0x400, &gameflags_s::blood, false},
    {0x800, &gameflags_s::respawn, false},
    {0x8000, &gameflags_s::extra, false},
    {0x10000, &gameflags_s::limit_zoom, false},
    {0x20000, &gameflags_s::shadows, false},
    {0x40000, &gameflags_s::halos, false},
    {0x80000, &gameflags_s::crouching, false},
    {0x100000, &gameflags_s::weaponkick, false},
    {0x200000, &gameflags_s::kcompat, true},
    {0x400000, &gameflags_s::weaponswitch, false},
    {0x1000000, &gameflags_s::shootthru_scenery, false},
    {0x2000000, &gameflags_s::friendly_fire, false},
};

constexpr int FLAG_AUTOAIM = 0x1000;
constexpr int FLAG_AA_MLOOK = 0x2000;

// With jumping and kcompat on, autoaim 2 and the rest off, the result is 0x1 | 0x1000 | 0x2000 =
// 0x3001, written as "12289". kcompat adds nothing there, as its row is inverted: its bit 0x200000
// is set when the flag is off.
char *GV_PutLevelFlags(const void *field)
{
    const gameflags_s *f = static_cast<const gameflags_s *>(field);
    int bits = 0;
    for (const flag_bit_s &row : flag_bits)
        if (f->*row.flag != row.inverted)
            bits |= row.bit;
    if (f->autoaim == 1)
        bits |= FLAG_AUTOAIM;
    else if (f->autoaim == 2)
        bits |= FLAG_AUTOAIM | FLAG_AA_MLOOK;
    return NewText(std::to_string(bits));
}

void GV_GetLevelFlags(const char *text, void *field)
{
    gameflags_s *f = static_cast<gameflags_s *>(field);
    const int bits = static_cast<int>(strtol(text, nullptr, 0));
    *f = gameflags_s{};
    for (const flag_bit_s &row : flag_bits)
        f->*row.flag = ((bits & row.bit) != 0) != row.inverted;
    // Without 0x1000 the value is 0, whatever 0x2000 says; 0x1000 alone gives 1 and both bits give
    // 2, the reverse of GV_PutLevelFlags.
    f->autoaim = !(bits & FLAG_AUTOAIM) ? 0 : (bits & FLAG_AA_MLOOK) ? 2 : 1;
}

// The functions get an untyped pointer at this offset in the record, so the compiler cannot check
// that they fit the member's type; a row must pair them correctly.
struct glob_key_s
{
    const char *key;
    glob_get_t get;
    glob_put_t put;
    size_t offset;
};

saveglobals_t dummy_globs;

// The offset is the distance between two addresses in dummy_globs, whose contents do not matter. A
// nested member such as flags.grav works like a direct one.
#define GLOB_ROW(key, get, put, member)                                                      \
    {                                                                                        \
        key, get, put,                                                                       \
            static_cast<size_t>(reinterpret_cast<const char *>(&dummy_globs.member) -        \
                                reinterpret_cast<const char *>(&dummy_globs))                \
    }

// The key texts are what the file stores. After a key is renamed here, the value under the old
// name in existing files is passed over as unknown.
const glob_key_s global_commands[] = {
    GLOB_ROW("GAME", GV_GetString, GV_PutString, game),
    GLOB_ROW("LEVEL", GV_GetString, GV_PutString, level),
    GLOB_ROW("FLAGS", GV_GetLevelFlags, GV_PutLevelFlags, flags),
    GLOB_ROW("HUB_TAG", GV_GetInt, GV_PutInt, hub_tag),
    GLOB_ROW("HUB_FIRST", GV_GetString, GV_PutString, hub_first),
    GLOB_ROW("GRAVITY", GV_GetInt, GV_PutInt, flags.grav),
    GLOB_ROW("LEVEL_TIME", GV_GetInt, GV_PutInt, level_time),
    GLOB_ROW("EXIT_TIME", GV_GetInt, GV_PutInt, exit_time),
    GLOB_ROW("P_RANDOM", GV_GetInt, GV_PutInt, p_random),
    GLOB_ROW("TOTAL_KILLS", GV_GetInt, GV_PutInt, total_kills),
    GLOB_ROW("TOTAL_ITEMS", GV_GetInt, GV_PutInt, total_items),
    GLOB_ROW("TOTAL_SECRETS", GV_GetInt, GV_PutInt, total_secrets),
    GLOB_ROW("CONSOLE_PLAYER", GV_GetInt, GV_PutInt, console_player),
    GLOB_ROW("SKILL", GV_GetInt, GV_PutInt, skill),
    GLOB_ROW("NETGAME", GV_GetInt, GV_PutInt, netgame),
    GLOB_ROW("SKY_IMAGE", GV_GetImage, GV_PutImage, sky_image),
    GLOB_ROW("DESCRIPTION", GV_GetString, GV_PutString, description),
    GLOB_ROW("DESC_DATE", GV_GetString, GV_PutString, desc_date),
    GLOB_ROW("MAPSECTOR", GV_GetCheckCRC, GV_PutCheckCRC, mapsector),
    GLOB_ROW("MAPLINE", GV_GetCheckCRC, GV_PutCheckCRC, mapline),
    GLOB_ROW("MAPTHING", GV_GetCheckCRC, GV_PutCheckCRC, mapthing),
    GLOB_ROW("RSCRIPT", GV_GetCheckCRC, GV_PutCheckCRC, rscript),
    GLOB_ROW("QSLATK", GV_GetCheckCRC, GV_PutCheckCRC, qslatk),
    GLOB_ROW("QSLGAME", GV_GetCheckCRC, GV_PutCheckCRC, qslgame),
    GLOB_ROW("QSLLEVL", GV_GetCheckCRC, GV_PutCheckCRC, qsllevl),
    GLOB_ROW("QSLLINE", GV_GetCheckCRC, GV_PutCheckCRC, qslline),
    GLOB_ROW("QSLSECT", GV_GetCheckCRC, GV_PutCheckCRC, qslsect),
    GLOB_ROW("QSLMOBJ", GV_GetCheckCRC, GV_PutCheckCRC, qslmobj),
    GLOB_ROW("QSLWEAP", GV_GetCheckCRC, GV_PutCheckCRC, qslweap),
};

void ReadVari(saveglobals_t *globs)
{
    SV_PushReadChunk("Vari");
    char *key = SV_GetString();
    char *value = SV_GetString();
    SV_PopReadChunk();
    // Damage makes the strings read as null; nothing is stored then, and SV_LoadGLOB finds the
    // error flag set.
    if (key && value)
    {
        const glob_key_s *row = nullptr;
        for (const glob_key_s &r : global_commands)
            if (strcmp(r.key, key) == 0)
                row = &r;
        // An unknown key leaves just a debug message, so a file with extra keys still loads.
        if (row)
            row->get(value, reinterpret_cast<char *>(globs) + row->offset);
        else
            I_Debugf("GlobReadVARI: unknown global: %s\n", key);
    }
    // Both strings belong to this function, and GV_GetString keeps a copy of its own, so they can
    // go whether or not a row was found.
    SV_FreeString(key);
    SV_FreeString(value);
}

}  // namespace

saveglobals_t *SV_NewGLOB()
{
    saveglobals_t *globs = new saveglobals_t{};
    // The largest int stands for no exit time and remains when the file has no EXIT_TIME value.
    globs->exit_time = 0x7FFFFFFF;
    return globs;
}

// Releases the strings the record owns; a new string member needs a line here too. The sky image
// is merely pointed at and is left alone.
void SV_FreeGLOB(saveglobals_t *globs)
{
    if (!globs)
        return;
    SV_FreeString(globs->game);
    SV_FreeString(globs->level);
    SV_FreeString(globs->hub_first);
    SV_FreeString(globs->description);
    SV_FreeString(globs->desc_date);
    delete globs;
}

void SV_SaveGLOB(const saveglobals_t *globs)
{
    SV_PushWriteChunk("Glob");
    for (const glob_key_s &row : global_commands)
    {
        // The put function hands over a new string, which is released at the end of this pass of
        // the loop.
        char *value = row.put(reinterpret_cast<const char *>(globs) + row.offset);
        SYS_ASSERT(value);
        SV_PushWriteChunk("Vari");
        SV_PutString(row.key);
        SV_PutString(value);
        SV_PopWriteChunk();
        SV_FreeString(value);
    }
    SV_PopWriteChunk();
}

saveglobals_t *SV_LoadGLOB()
{
    char marker[5];
    SV_GetMarker(marker);
    if (strcmp(marker, "Glob") != 0 || SV_ReadFailed())
        return nullptr;
    if (!SV_PushReadChunk("Glob"))
    {
        SV_PopReadChunk();
        return nullptr;
    }
    saveglobals_t *globs = SV_NewGLOB();
    while (!SV_ReadFailed() && SV_RemainingChunkSize() > 0)
    {
        SV_GetMarker(marker);
        if (strcmp(marker, "Vari") == 0)
            ReadVari(globs);
        else if (strcmp(marker, "Wads") == 0 || strcmp(marker, "View") == 0)
            SV_SkipReadChunk(marker);
        else
        {
            I_Warning("LOADGAME: Unknown GLOB chunk [%s]\n", marker);
            // A chunk that cannot be skipped leaves no way to reach the next one, so the loop ends
            // here.
            if (!SV_SkipReadChunk(marker))
                break;
        }
    }
    SV_PopReadChunk();
    // Damage anywhere in the chunk discards the whole record, so the caller does not get a
    // half-filled one. SV_ReadFailed leaves the flag set for the caller to see.
    if (SV_ReadFailed())
    {
        SV_FreeGLOB(globs);
        return nullptr;
    }
    return globs;
}
