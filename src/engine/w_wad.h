// The resource-file manager: the data files mounted at start-up, the one
// lump directory over all of them with its sorted name index, lookups,
// reading, the reference-counted lump cache and the loading of definitions.
#ifndef KRAG_W_WAD_H
#define KRAG_W_WAD_H

#include <memory>
#include <string>
#include <vector>

#include "plib/array.h"
#include "plib/checksum.h"
#include "plib/file.h"

enum filekind_e
{
    FILEKIND_IWAD = 0,  // the base game's main WAD
    FILEKIND_PWAD = 1,  // an add-on WAD
    FILEKIND_KRAG = 2,  // the engine's own resource WAD
    FILEKIND_GWA = 3,   // GL nodes belonging to another WAD
    FILEKIND_ZWA = 4,   // definition lumps converted from a DeHackEd patch
    FILEKIND_LUMP = 5,  // a loose file taken as one lump
    FILEKIND_QSL = 6,   // a loose definition file taken as one lump
    FILEKIND_DEMO = 7,  // a demo file taken as one lump
    FILEKIND_RTS = 8,   // a radius-trigger script, read by name only
    FILEKIND_DEH = 9    // a DeHackEd or BEX patch file
};

enum lumpkind_e
{
    LUMPKIND_NORMAL = 0,
    LUMPKIND_MARKER = 3,
    LUMPKIND_WADTEX = 6,
    LUMPKIND_QSL = 10,
    LUMPKIND_TX = 14,
    LUMPKIND_COLMAP = 15,
    LUMPKIND_FLAT = 16,
    LUMPKIND_SPRITE = 17,
    LUMPKIND_PATCH = 18,
    LUMPKIND_HIRES = 19
};

enum lumplist_e
{
    LMPLST_Sprites = 0,
    LMPLST_Flats = 1,
    LMPLST_Patches = 2
};

// Display names by kind value; the tables have 14 and 23 rows.
extern const char *const FileKind_Strings[14];
extern const char *const LumpKind_Strings[23];

// One directory entry.
struct lumpinfo_t
{
    char name[9];    // upper-cased, always terminated
    int position;    // offset of the data in its file (0 for a loose file)
    int size;
    short file;      // index of the owning data file
    short sort_index;  // the file's index, or for a GWA that of its WAD
    short kind;      // lumpkind_e
};

// The wall-texture lumps of one data file; -1 when absent.
class wadtex_resource_c
{
public:
    int palette = -1;
    int pnames = -1;
    int texture1 = -1;
    int texture2 = -1;
};

// Number of definition kinds: rows of QSL_Readers and entries of qsl_lumps.
constexpr int QSL_READER_COUNT = 17;

// One mounted file; created when mounted, never destroyed during the run.
class data_file_c
{
public:
    // Takes the open file over.
    data_file_c(const char *file_name, int kind, plib::file_c *file);
    ~data_file_c() { delete file; }

    data_file_c(const data_file_c &) = delete;
    data_file_c &operator=(const data_file_c &) = delete;

    std::string file_name;
    int kind;
    // Open for the whole run: lumps are read from it on demand.
    plib::file_c *file;

    plib::u32array_c sprite_lumps;
    plib::u32array_c flat_lumps;
    plib::u32array_c patch_lumps;
    plib::u32array_c colmap_lumps;
    plib::u32array_c tx_lumps;
    plib::u32array_c hires_lumps;
    // The marker of each level and of each GL-node level, in directory order.
    plib::u32array_c level_markers;

    // One lump per row of QSL_Readers, in its row order.
    int qsl_lumps[QSL_READER_COUNT];

    wadtex_resource_c wadtex;

    int deh_lump = -1;
    int onyxhuds_lump = -1;
    int animated_lump = -1;
    int switches_lump = -1;

    // Over the directory bytes of a WAD, or the whole of a loose file.
    plib::md5hash_c md5;
};

// A reader of one definition kind: data null means the kind's external
// file, otherwise the text of one lump of `size` bytes.
typedef bool (*qsl_reader_f)(const void *data, int size);

struct qsl_readerrow_s
{
    const char *lump_name;
    const char *print_name;
    qsl_reader_f reader;
};

// The definition kinds in the order they are read; each kind is read whole
// before the next starts, so later kinds may refer to earlier ones. A row
// of nulls follows the last kind.
extern qsl_readerrow_s QSL_Readers[QSL_READER_COUNT + 1];

extern std::vector<std::unique_ptr<data_file_c>> data_files;
extern lumpinfo_t *lumpinfo;
extern int numlumps;
// The lump numbers sorted by name, latest file first within one name.
extern int *lumpmap;
extern int palette_datafile;

// Mounting.
void W_AddRawFilename(const char *name, int kind);
void W_InitMultipleFiles();
int W_GetNumFiles();
int W_GetFileForLump(int lump);
const char *W_GetFileName(int lump);
void W_ShowFiles();
void W_ShowLumps(int for_file, const char *pattern);

// Lookup.
int W_CheckNumForName2(const char *name);
int W_GetNumForName2(const char *name);
int W_CheckNumForName_GFX(const char *name);
int W_CheckNumForTexPatch(const char *name);
bool W_VerifyLumpName(int lump, const char *name);
// The lump is the GL marker of the level: "GL_" plus a name of at most 5
// characters, or for a longer name a "GL_LEVEL" whose LEVEL= line names it.
bool W_IsGLMarkerOf(int lump, const char *level);
int W_LumpLength(int lump);
const char *W_GetLumpName(int lump);
plib::u32array_c &W_GetListLumps(int file, lumplist_e which);
int W_FindFlatSequence(const char *start, const char *end, int *s_offset, int *e_offset);
void W_GetTextureLumps(int file, wadtex_resource_c *res);
int W_GetPaletteForLump(int lump);

// Reading.
char *W_ReadLumpAlloc(int lump, int *length);
plib::sub_file_c *W_OpenLump(int lump);
plib::sub_file_c *W_OpenLump(const char *name);
void *W_LoadLumpNum(int lump);
void *W_LoadLumpName(const char *name);

// The cache: a cached lump stays in memory for the whole run, held or not.
const void *W_CacheLumpNum2(int lump);
const void *W_CacheLumpName2(const char *name);
void W_DoneWithLump(const void *data);
void W_DoneWithLump_Flushable(const void *data);
void W_PreCacheLumpNum(int lump);
void W_PreCacheLumpName(const char *name);
// Bit 1 counts the held lumps, bit 2 the unheld ones.
int W_CacheInfo(int level);
// The cached lumps from the head of the list to its tail.
std::vector<int> W_CacheOrder();

// Loading content.
void W_ReadQSL();
void W_ReadOnyxLumps();
void W_ProcessTX_HI();

#endif
