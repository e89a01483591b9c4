// Mounting data files: the queue of files to add, WAD headers and
// directories, loose files as single lumps, lump classification by name and
// marker range, level detection, the sorted name index, and the file and
// lump listings.
#include "src/engine/w_wad.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "plib/path.h"
#include "qsl/main.h"
#include "src/engine/dh_deh.h"
#include "src/system/i_system.h"
#include "src/engine/w_local.h"
#include "src/engine/z_zone.h"

const char *const FileKind_Strings[14] = {
    "iwad", "pwad", "KRAG2", "gwa", "zwa", "lump", "qsl", "demo", "rts", "deh",
    "???", "???", "???", "???"};

const char *const LumpKind_Strings[23] = {
    "normal", "???", "???", "marker", "???", "???", "wadtex", "???",
    "???", "???", "qsl", "???", "???", "???", "tx", "colmap",
    "flat", "sprite", "patch", "???", "???", "???", "???"};

namespace
{
struct pending_file_c
{
    std::string filename;
    int kind;
};
}

static std::vector<pending_file_c> wadfiles;

std::vector<std::unique_ptr<data_file_c>> data_files;
lumpinfo_t *lumpinfo = nullptr;
int numlumps = 0;
int *lumpmap = nullptr;
int palette_datafile = -1;

// Each is set while its start marker has been seen and its end marker not
// yet; a range never carries over from one file into the next.
static bool within_sprite_list;
static bool within_flat_list;
static bool within_patch_list;
static bool within_colmap_list;
static bool within_tex_list;
static bool within_hires_list;

data_file_c::data_file_c(const char *file_name, int kind, plib::file_c *file)
    : file_name(file_name), kind(kind), file(file)
{
    for (int &lump : qsl_lumps)
        lump = -1;
}

static bool IsWadKind(int kind)
{
    return kind >= FILEKIND_IWAD && kind <= FILEKIND_ZWA;
}

static int32_t ReadLE32(const unsigned char *bytes)
{
    return (int32_t)((uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) |
                     ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24));
}

// The directory's names are at most 8 bytes and need not be terminated.
// All nine bytes of `dest` are written, the rest zero, so that a short name
// leaves nothing undefined in the entry it is copied to.
static void CopyName8(char *dest, const char *src)
{
    int i = 0;
    for (; i < 8 && src[i]; i++)
        dest[i] = src[i];
    for (; i < 9; i++)
        dest[i] = 0;
}

void W_AddRawFilename(const char *name, int kind)
{
    I_Debugf("Added filename: %s\n", name);
    wadfiles.push_back({name, kind});
}

// The wadtex and definition-lump names, looked up before markers; the
// first match decides the lump's kind.
namespace
{
enum special_slot_e
{
    SLOT_PALETTE,
    SLOT_PNAMES,
    SLOT_TEXTURE1,
    SLOT_TEXTURE2,
    SLOT_DEH,
    SLOT_ONYXHUDS,
    SLOT_ANIMATED,
    SLOT_SWITCHES
};

struct special_name_s
{
    const char *name;
    short kind;
    special_slot_e slot;
};

const special_name_s special_names[] = {
    {"PLAYPAL", LUMPKIND_WADTEX, SLOT_PALETTE},
    {"PNAMES", LUMPKIND_WADTEX, SLOT_PNAMES},
    {"TEXTURE1", LUMPKIND_WADTEX, SLOT_TEXTURE1},
    {"TEXTURE2", LUMPKIND_WADTEX, SLOT_TEXTURE2},
    {"DEHACKED", LUMPKIND_QSL, SLOT_DEH},
    {"ONYXHUDS", LUMPKIND_QSL, SLOT_ONYXHUDS},
    {"ANIMATED", LUMPKIND_QSL, SLOT_ANIMATED},
    {"SWITCHES", LUMPKIND_QSL, SLOT_SWITCHES},
};

// A range of lumps between two markers. The doubled forms ("SS_START")
// of older tools are stored under the plain name.
struct marker_range_s
{
    const char *start;
    const char *start_alias;
    const char *end;
    const char *end_alias;
    bool *within;
    short kind;
    plib::u32array_c data_file_c::*list;
    const char *missing_end;
};

const marker_range_s marker_ranges[] = {
    {"S_START", "SS_START", "S_END", "SS_END", &within_sprite_list, LUMPKIND_SPRITE,
     &data_file_c::sprite_lumps, "S_END"},
    {"F_START", "FF_START", "F_END", "FF_END", &within_flat_list, LUMPKIND_FLAT,
     &data_file_c::flat_lumps, "F_END"},
    {"P_START", "PP_START", "P_END", "PP_END", &within_patch_list, LUMPKIND_PATCH,
     &data_file_c::patch_lumps, "P_END"},
    {"C_START", nullptr, "C_END", nullptr, &within_colmap_list, LUMPKIND_COLMAP,
     &data_file_c::colmap_lumps, "C_END"},
    {"TX_START", nullptr, "TX_END", nullptr, &within_tex_list, LUMPKIND_TX,
     &data_file_c::tx_lumps, "TX_END"},
    {"HI_START", nullptr, "HI_END", nullptr, &within_hires_list, LUMPKIND_HIRES,
     &data_file_c::hires_lumps, "HI_END"},
};

// Sub-range markers of old editors: they do not open a range of their own,
// and inside a range they are not lumps of it.
const char *const sub_range_markers[] = {
    "S1_START", "S2_START", "S3_START", "F1_START", "F2_START",
    "F3_START", "P1_START", "P2_START", "P3_START",
};

const char *const level_lumps[4] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES"};
const char *const gl_level_lumps[4] = {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES"};
}

static void RecordSpecial(data_file_c *df, special_slot_e slot, int lump, int file)
{
    switch (slot)
    {
    case SLOT_PALETTE:
        df->wadtex.palette = lump;
        if (palette_datafile < 0)
            palette_datafile = file;
        break;
    case SLOT_PNAMES: df->wadtex.pnames = lump; break;
    case SLOT_TEXTURE1: df->wadtex.texture1 = lump; break;
    case SLOT_TEXTURE2: df->wadtex.texture2 = lump; break;
    case SLOT_DEH: df->deh_lump = lump; break;
    case SLOT_ONYXHUDS: df->onyxhuds_lump = lump; break;
    case SLOT_ANIMATED: df->animated_lump = lump; break;
    case SLOT_SWITCHES: df->switches_lump = lump; break;
    }
}

// A marker lump: opens or closes its range (or is a skin marker). False
// when the name is no marker.
static bool ClassifyMarker(lumpinfo_t *info)
{
    if (strncmp(info->name, "S_SKIN", 6) == 0)
        return true;

    for (const marker_range_s &range : marker_ranges)
    {
        if (strcmp(info->name, range.start) == 0 ||
            (range.start_alias && strcmp(info->name, range.start_alias) == 0))
        {
            strcpy(info->name, range.start);
            *range.within = true;
            return true;
        }
        if (strcmp(info->name, range.end) == 0 ||
            (range.end_alias && strcmp(info->name, range.end_alias) == 0))
        {
            strcpy(info->name, range.end);
            if (!*range.within)
                I_Warning("Unexpected %s marker in wad.\n", range.end);
            *range.within = false;
            return true;
        }
    }
    return false;
}

static void AddLump(data_file_c *df, int lump, int position, int size, int file,
                    int sort_index, const char *name, bool allow_qsl)
{
    lumpinfo_t *info = &lumpinfo[lump];
    info->position = position;
    info->size = size;
    info->file = (short)file;
    info->sort_index = (short)sort_index;
    info->kind = LUMPKIND_NORMAL;

    char given[9];
    CopyName8(given, name);
    for (int i = 0; i < 9; i++)
        info->name[i] = (char)toupper((unsigned char)given[i]);

    for (const special_name_s &special : special_names)
    {
        if (strcmp(given, special.name) == 0)
        {
            info->kind = special.kind;
            RecordSpecial(df, special.slot, lump, file);
            return;
        }
    }
    if (allow_qsl)
    {
        for (int i = 0; i < QSL_READER_COUNT; i++)
        {
            if (strcmp(given, QSL_Readers[i].lump_name) == 0)
            {
                info->kind = LUMPKIND_QSL;
                df->qsl_lumps[i] = lump;
                return;
            }
        }
    }

    if (ClassifyMarker(info))
    {
        info->kind = LUMPKIND_MARKER;
        return;
    }

    if (size == 0)
        return;
    for (const char *sub : sub_range_markers)
        if (strcmp(info->name, sub) == 0)
            return;

    // A lump inside several open ranges is in each of their lists and keeps
    // the kind of the last.
    for (const marker_range_s &range : marker_ranges)
    {
        if (*range.within)
        {
            info->kind = range.kind;
            (df->*range.list).Insert((uint32_t)lump);
        }
    }
}

static void GrowLumpInfo(int more, const char *filename)
{
    if ((int64_t)numlumps + more > (int64_t)INT_MAX / (int64_t)sizeof(lumpinfo_t))
        I_Error("Too many lumps (%d more) in %s\n", more, filename);
    lumpinfo = static_cast<lumpinfo_t *>(
        Z_ReMalloc2(lumpinfo, (numlumps + more) * (int)sizeof(lumpinfo_t)));
    numlumps += more;
}

// The sort order of the name index: name, then the later file, then the
// higher kind.
static bool LumpBefore(int a, int b)
{
    const lumpinfo_t &A = lumpinfo[a];
    const lumpinfo_t &B = lumpinfo[b];
    int cmp = strncmp(A.name, B.name, 8);
    if (cmp != 0)
        return cmp < 0;
    if (A.sort_index != B.sort_index)
        return A.sort_index > B.sort_index;
    return A.kind > B.kind;
}

static bool LumpNameBefore(int a, int b)
{
    return strncmp(lumpinfo[a].name, lumpinfo[b].name, 8) < 0;
}

// Lumps that are equal in every key keep the order this particular
// quicksort leaves them in, and which of them a lookup finds depends on
// it, so the partition scheme must not change.
static void SortLumps(int *items, int count, bool (*before)(int, int))
{
    if (count <= 0)
        return;

    std::vector<int> stack;
    int lo = 0;
    int hi = count - 1;
    for (;;)
    {
        if (hi <= lo + 10)
        {
            if (stack.empty())
                break;
            hi = stack.back();
            stack.pop_back();
            lo = stack.back();
            stack.pop_back();
            continue;
        }

        int mid = (lo + hi) / 2;
        if (before(items[hi], items[lo]))
            std::swap(items[hi], items[lo]);
        if (before(items[mid], items[lo]))
            std::swap(items[mid], items[lo]);
        if (before(items[mid], items[hi]))
            std::swap(items[mid], items[hi]);

        int pivot = items[mid];
        std::swap(items[mid], items[hi - 1]);

        int i = lo + 1;
        int j = hi - 2;
        for (;;)
        {
            while (before(items[i], pivot))
                i++;
            while (before(pivot, items[j]))
                j--;
            if (i > j)
                break;
            std::swap(items[i], items[j]);
            i++;
            j--;
        }
        std::swap(items[hi - 1], items[i]);

        stack.push_back(i + 1);
        stack.push_back(hi);
        hi = j;
    }

    for (int p = 1; p < count; p++)
    {
        int value = items[p];
        int q = p;
        for (; q > 0 && before(value, items[q - 1]); q--)
            items[q] = items[q - 1];
        items[q] = value;
    }
}

static void RebuildLumpMap()
{
    lumpmap = static_cast<int *>(Z_ReMalloc2(lumpmap, numlumps * (int)sizeof(int)));
    for (int i = 0; i < numlumps; i++)
        lumpmap[i] = i;
    SortLumps(lumpmap, numlumps, LumpBefore);
}

static void SortSpriteLumps(data_file_c *df)
{
    std::vector<int> sprites;
    for (int i = 0; i < df->sprite_lumps.GetSize(); i++)
        sprites.push_back((int)df->sprite_lumps[i]);
    SortLumps(sprites.data(), (int)sprites.size(), LumpNameBefore);
    df->sprite_lumps.Clear();
    for (int lump : sprites)
        df->sprite_lumps.Insert((uint32_t)lump);
}

static bool IsLooseKind(int kind)
{
    return kind == FILEKIND_LUMP || kind == FILEKIND_QSL || kind == FILEKIND_DEMO ||
           kind == FILEKIND_DEH;
}

static bool IsLooseLumpName(const std::string &name)
{
    for (int i = 0; i < numlumps; i++)
        if (IsLooseKind(data_files[lumpinfo[i].file]->kind) && name == lumpinfo[i].name)
            return true;
    return false;
}

static std::string UpperPrefix(const std::string &text, size_t length)
{
    std::string upper = text.substr(0, length);
    for (char &c : upper)
        c = (char)toupper((unsigned char)c);
    return upper;
}

// A loose file's lump is named after the file. File names may be longer
// than a lump name: the name is cut to its 8 characters, and a cut name
// that an earlier loose file already has ends in "~1", "~2" and so on
// instead, so that two long names never become one lump.
static std::string LooseLumpName(const std::string &base)
{
    std::string name = UpperPrefix(base, 8);
    if (base.size() <= 8)
        return name;
    for (int n = 1; IsLooseLumpName(name); n++)
    {
        std::string tail = "~" + std::to_string(n);
        name = UpperPrefix(base, 8 - tail.size()) + tail;
    }
    return name;
}

static void AddLooseFile(data_file_c *df, int kind, int index, int dyn_index)
{
    SYS_ASSERT(dyn_index < 0);
    const char *filename = df->file_name.c_str();

    char lump_name[64];
    if (kind == FILEKIND_QSL)
        QSL_GetLumpNameForFile(filename, lump_name);
    else
        snprintf(lump_name, sizeof(lump_name), "%s",
                 LooseLumpName(plib::PATH_GetBasename(filename)).c_str());

    int length = df->file->GetLength();
    if (length > 0)
    {
        df->file->Seek(0, plib::FS_SEEK_START);
        unsigned char *data = df->file->LoadIntoMemory(length);
        if (!data)
            I_Error("Couldn't read file %s\n", filename);
        df->md5.Compute(data, (unsigned int)length);
        delete[] data;
    }

    int first = numlumps;
    GrowLumpInfo(1, filename);
    AddLump(df, first, 0, length, index, index, lump_name, true);
}

static bool DirectoryNamesAre(const unsigned char *entries, const char *const names[4])
{
    for (int i = 0; i < 4; i++)
        if (strncmp((const char *)entries + i * 16 + 8, names[i], 8) != 0)
            return false;
    return true;
}

static void AddLevelMarker(data_file_c *df, int lump)
{
    const char *name = lumpinfo[lump].name;
    if (strlen(name) > 5)
    {
        I_Warning("Level name '%s' is too long !!\n", name);
        return;
    }
    for (int i = 0; i < df->level_markers.GetSize(); i++)
    {
        if (strcmp(lumpinfo[df->level_markers[i]].name, name) == 0)
        {
            I_Warning("Duplicate level '%s' ignored.\n", name);
            return;
        }
    }
    df->level_markers.Insert((uint32_t)lump);
}

// The header and the directory come from the file itself, so both are
// checked against its length before anything is allocated from them.
// Entries are not: real WADs have empty markers at any offset, and a lump
// that lies outside its file fails when it is read.
static void AddWadFile(data_file_c *df, int kind, int index, int dyn_index)
{
    const char *filename = df->file_name.c_str();
    plib::file_c *file = df->file;

    unsigned char header[12];
    if (file->Read(header, 12) != 12)
        I_Error("Wad file %s is too short for a WAD header\n", filename);
    if (memcmp(header, "IWAD", 4) != 0 && memcmp(header, "PWAD", 4) != 0)
        I_Error("Wad file %s doesn't have IWAD or PWAD id\n", filename);

    int count = ReadLE32(header + 4);
    int dir_offset = ReadLE32(header + 8);
    int64_t file_length = file->GetLength();
    if (count < 0 || (int64_t)count * 16 > file_length - 12)
        I_Error("Wad file %s has a bad lump count (%d)\n", filename, count);
    if (dir_offset < 0 || (int64_t)dir_offset + (int64_t)count * 16 > file_length)
        I_Error("Wad file %s has a bad directory offset (%d)\n", filename, dir_offset);

    int dir_bytes = count * 16;
    std::vector<unsigned char> directory((size_t)dir_bytes);
    if (!file->Seek(dir_offset, plib::FS_SEEK_START) ||
        (dir_bytes > 0 && file->Read(directory.data(), (unsigned int)dir_bytes) !=
                              (unsigned int)dir_bytes))
        I_Error("Wad file %s: cannot read its directory of %d lumps\n", filename, count);
    df->md5.Compute(directory.data(), (unsigned int)dir_bytes);

    int first = numlumps;
    GrowLumpInfo(count, filename);

    bool allow_qsl = (kind == FILEKIND_PWAD || kind == FILEKIND_ZWA);
    for (int k = 0; k < count; k++)
    {
        const unsigned char *entry = directory.data() + k * 16;
        int n = first + k;
        AddLump(df, n, ReadLE32(entry), ReadLE32(entry + 4), index,
                dyn_index >= 0 ? dyn_index : index, (const char *)entry + 8, allow_qsl);

        if (kind == FILEKIND_ZWA || n + 4 >= numlumps)
            continue;
        if (DirectoryNamesAre(entry + 16, level_lumps))
            AddLevelMarker(df, n);
        else if (DirectoryNamesAre(entry + 16, gl_level_lumps))
            df->level_markers.Insert((uint32_t)n);
    }
}

void W_AddFile(const char *filename, int kind, int dyn_index)
{
    for (const marker_range_s &range : marker_ranges)
        *range.within = false;

    plib::file_c *file = plib::FS_Open(filename, plib::FS_OPEN_READ | plib::FS_OPEN_BINARY);
    if (!file)
        I_Error("Couldn't open file %s: %s\n", filename, strerror(errno));

    I_Printf("  Adding %s\n", filename);

    int index = (int)data_files.size();
    if (index > SHRT_MAX)
        I_Error("Too many data files: %s\n", filename);

    data_file_c *df = new data_file_c(filename, kind, file);
    data_files.emplace_back(df);

    if (kind == FILEKIND_RTS)
        return;

    if (IsWadKind(kind))
        AddWadFile(df, kind, index, dyn_index);
    else
        AddLooseFile(df, kind, index, dyn_index);

    const unsigned char *h = df->md5.hash;
    I_Debugf("   md5hash = %02x%02x%02x%02x...%02x%02x%02x%02x\n", h[0], h[1], h[2], h[3],
             h[12], h[13], h[14], h[15]);

    RebuildLumpMap();
    SortSpriteLumps(df);
    W_GrowCache();

    for (const marker_range_s &range : marker_ranges)
        if (*range.within)
            I_Warning("Missing %s marker in %s.\n", range.missing_end, filename);

    W_AddCompanions(index, dyn_index);
}

void W_InitMultipleFiles()
{
    // A second mount (tests mount one set of files after another) starts
    // from nothing, so file and lump numbers always count from 0 and the
    // patches convert from the base game again.
    W_ClearCache();
    data_files.clear();
    DH_ForgetPatches();
    Z_Free(lumpinfo);
    lumpinfo = nullptr;
    numlumps = 0;
    Z_Free(lumpmap);
    lumpmap = nullptr;
    palette_datafile = -1;

    std::vector<pending_file_c> queue;
    queue.swap(wadfiles);
    for (const pending_file_c &pending : queue)
    {
        W_AddFile(pending.filename.c_str(), pending.kind, -1);
        I_CheckQuitSignal();
    }

    if (numlumps == 0)
        I_Error("W_InitMultipleFiles: no files found!\n");
}

int W_GetNumFiles()
{
    return (int)data_files.size();
}

int W_GetFileForLump(int lump)
{
    SYS_ASSERT(lump >= 0 && lump < numlumps);
    return lumpinfo[lump].file;
}

const char *W_GetFileName(int lump)
{
    SYS_ASSERT(0 <= lump && lump < numlumps);
    const data_file_c *df = data_files[lumpinfo[lump].file].get();
    return IsWadKind(df->kind) ? df->file_name.c_str() : nullptr;
}

void W_ShowFiles()
{
    I_Printf("File list:\n");
    for (int i = 0; i < (int)data_files.size(); i++)
    {
        const data_file_c *df = data_files[i].get();
        I_Printf(" %2d %-4s \"%s\"\n", i + 1, FileKind_Strings[df->kind], df->file_name.c_str());
    }
}

void W_ShowLumps(int for_file, const char *pattern)
{
    I_Printf("Lump list:\n");
    int total = 0;
    for (int i = 0; i < numlumps; i++)
    {
        const lumpinfo_t &info = lumpinfo[i];
        if (for_file > 0 && info.file != for_file - 1)
            continue;
        if (pattern && *pattern && !strstr(info.name, pattern))
            continue;
        I_Printf(" %4d %-9s %2d %-6s %7d @ 0x%08x\n", i + 1, info.name, info.file + 1,
                 LumpKind_Strings[info.kind], info.size, (unsigned int)info.position);
        total++;
    }
    I_Printf("Total: %d\n", total);
}
