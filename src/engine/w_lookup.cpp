// Finding lumps: by name through the sorted name index (the latest file
// wins), as graphics or texture patches, through the per-file lists, and
// the texture and palette lumps a file's graphics go with.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "src/system/i_system.h"
#include "src/engine/w_local.h"

static bool IsGraphicKind(int kind)
{
    return kind == LUMPKIND_NORMAL || kind == LUMPKIND_SPRITE || kind == LUMPKIND_PATCH;
}

// The first position of lumpmap whose name is not below the key (at most 8
// characters, upper case); numlumps when there is none.
static int LowerBound(const char *key)
{
    int lo = 0;
    int hi = numlumps - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        if (strncmp(lumpinfo[lumpmap[mid]].name, key, 8) >= 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return lo;
}

static bool NameAt(int position, const char *key)
{
    return position < numlumps && strncmp(lumpinfo[lumpmap[position]].name, key, 8) == 0;
}

// The key of a lookup: the first 8 characters, upper-cased.
static void MakeKey(char *key, const char *name)
{
    int i = 0;
    for (; i < 8 && name[i]; i++)
        key[i] = (char)toupper((unsigned char)name[i]);
    key[i] = 0;
}

// Names of up to 9 characters are taken by their first 8; longer ones are
// a caller's mistake and find nothing.
static bool NameKey(char *key, const char *name)
{
    if (strlen(name) > 9)
    {
        I_Warning("W_CheckNumForName: Name '%s' longer than 8 chars!\n", name);
        return false;
    }
    MakeKey(key, name);
    return true;
}

int W_CheckNumForName2(const char *name)
{
    char key[9];
    if (!NameKey(key, name))
        return -1;
    int position = LowerBound(key);
    return NameAt(position, key) ? lumpmap[position] : -1;
}

int W_GetNumForName2(const char *name)
{
    int lump = W_CheckNumForName2(name);
    if (lump < 0)
        I_Error("W_GetNumForName: '%.8s' not found!", name);
    return lump;
}

int W_CheckNumForName_GFX(const char *name)
{
    char key[9];
    if (!NameKey(key, name))
        return -1;

    int best = -1;
    for (int position = LowerBound(key); NameAt(position, key); position++)
    {
        int lump = lumpmap[position];
        if (IsGraphicKind(lumpinfo[lump].kind) && lump > best)
            best = lump;
    }
    return best;
}

int W_CheckNumForTexPatch(const char *name)
{
    char key[9];
    MakeKey(key, name);
    for (int position = LowerBound(key); NameAt(position, key); position++)
    {
        int lump = lumpmap[position];
        if (IsGraphicKind(lumpinfo[lump].kind))
            return lump;
    }
    return -1;
}

bool W_VerifyLumpName(int lump, const char *name)
{
    if (lump < 0 || lump >= numlumps)
        return false;
    return strncmp(lumpinfo[lump].name, name, 8) == 0;
}

int W_LumpLength(int lump)
{
    W_CheckLumpNum(lump, "W_LumpLength");
    return lumpinfo[lump].size;
}

const char *W_GetLumpName(int lump)
{
    SYS_ASSERT(0 <= lump && lump < numlumps);
    return lumpinfo[lump].name;
}

plib::u32array_c &W_GetListLumps(int file, lumplist_e which)
{
    SYS_ASSERT(0 <= file && file < (int)data_files.size());
    data_file_c *df = data_files[file].get();
    switch (which)
    {
    case LMPLST_Sprites: return df->sprite_lumps;
    case LMPLST_Flats: return df->flat_lumps;
    case LMPLST_Patches: return df->patch_lumps;
    }
    I_Error("W_GetListLumps: bad `which' (%d)\n", (int)which);
}

// The position in the list of the first lump of that name after `from`;
// -1 when none.
static int FindInList(const plib::u32array_c &list, const char *name, int from)
{
    for (int i = from + 1; i < list.GetSize(); i++)
        if (strncasecmp(lumpinfo[list[i]].name, name, 8) == 0)
            return i;
    return -1;
}

int W_FindFlatSequence(const char *start, const char *end, int *s_offset, int *e_offset)
{
    for (int file = (int)data_files.size() - 1; file >= 0; file--)
    {
        const plib::u32array_c &flats = data_files[file]->flat_lumps;

        int s = FindInList(flats, start, -1);
        if (s < 0)
            continue;
        *s_offset = s;

        int e = FindInList(flats, end, s);
        if (e >= 0)
        {
            *e_offset = e;
            return file;
        }
    }
    return -1;
}

void W_GetTextureLumps(int file, wadtex_resource_c *res)
{
    SYS_ASSERT(0 <= file && file < (int)data_files.size());
    SYS_ASSERT(res);

    *res = data_files[file]->wadtex;
    if ((res->texture1 < 0 && res->texture2 < 0) || file == 0)
        return;

    // An add-on's textures may rely on the PNAMES of any earlier file, the
    // IWAD's included. Its palette is only taken from another add-on: the
    // IWAD's palette is the main one anyway.
    for (int earlier = file - 1; res->pnames < 0 && earlier >= 0; earlier--)
        res->pnames = data_files[earlier]->wadtex.pnames;
    for (int earlier = file - 1; res->palette < 0 && earlier >= 1; earlier--)
        res->palette = data_files[earlier]->wadtex.palette;
}

int W_GetPaletteForLump(int lump)
{
    SYS_ASSERT(0 <= lump && lump < numlumps);

    int file = lumpinfo[lump].file;
    for (; file > palette_datafile; file--)
    {
        data_file_c *df = data_files[file].get();
        if (df->kind <= FILEKIND_ZWA && df->wadtex.palette >= 0)
            return df->wadtex.palette;
    }
    return -1;
}

bool W_IsGLMarkerOf(int lump, const char *level)
{
    if (lump < 0 || lump >= numlumps)
        return false;
    size_t len = strlen(level);
    const char *name = lumpinfo[lump].name;
    if (len <= 5)
        return strncmp(name, "GL_", 3) == 0 && strcasecmp(name + 3, level) == 0;
    if (strcmp(name, "GL_LEVEL") != 0)
        return false;

    // The marker's text begins "LEVEL=<name>" and a line end.
    int size = W_LumpLength(lump);
    const char *text = static_cast<const char *>(W_CacheLumpNum2(lump));
    bool match = size >= (int)(6 + len) && strncasecmp(text, "LEVEL=", 6) == 0 &&
                 strncasecmp(text + 6, level, len) == 0 &&
                 ((int)(6 + len) == size || text[6 + len] == '\n' || text[6 + len] == '\r');
    W_DoneWithLump(text);
    return match;
}
