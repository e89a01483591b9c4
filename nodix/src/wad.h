// The builder's WAD directory: reading the input, recognising its levels,
// the lumps new and old of each level, writing the output, compressed
// lumps and the problem report.
#ifndef NODIX_WAD_H
#define NODIX_WAD_H

#include <cstdint>

struct level_t;

// Lump flags.
constexpr int LUMP_COPY_ME = 0x0004;
constexpr int LUMP_IGNORE_ME = 0x0008;
constexpr int LUMP_READ_ME = 0x0100;
// A level lump that is not written (GWA output): read when its level is
// built, released after it.
constexpr int LUMP_READ_WITH_LEVEL = 0x0200;

struct lump_t
{
    lump_t *next, *prev;
    char *name;
    int start;
    int new_start;
    int length;
    int space;
    int flags;
    uint8_t *data;
    level_t *lev_info;
};

constexpr int LEVEL_IS_GL = 0x0002;

struct level_t
{
    int flags;
    lump_t *children;
    lump_t *buddy;
    int soft_limit;
    int hard_limit;
    int v5_switch;
};

// Problem bits of a level.
enum
{
    LIMIT_VERTEXES = 0x000001,
    LIMIT_SECTORS = 0x000002,
    LIMIT_SIDEDEFS = 0x000004,
    LIMIT_LINEDEFS = 0x000008,
    LIMIT_SEGS = 0x000010,
    LIMIT_SSECTORS = 0x000020,
    LIMIT_NODES = 0x000040,
    LIMIT_GL_VERT = 0x000100,
    LIMIT_GL_SEGS = 0x000200,
    LIMIT_GL_SSECT = 0x000400,
    LIMIT_GL_NODES = 0x000800,
    LIMIT_BAD_SIDE = 0x001000,
    LIMIT_BMAP_TRUNC = 0x002000,
    LIMIT_BLOCKMAP = 0x004000,
    LIMIT_ZNOD = 0x008000
};

int ReadWadFile(const char *filename);
int WriteWadFile(const char *filename);
void DeleteGwaFile(const char *base_wad_name);
void CloseWads();

int CountLevels();
int FindNextLevel();
const char *GetLevelName();

// The current level's lump of that name, or null; FindLevelLump leaves a
// lump read with its level unread, ReadLevelLump reads it (warning, and
// reading zeros, if the input fails).
lump_t *FindLevelLump(const char *name);
lump_t *ReadLevelLump(const char *name);
// Lets go of the data of the current level's lumps read with it.
void ReleaseLevelLumps();
int CheckLevelLumpZero(lump_t *lump);

lump_t *CreateLevelLump(const char *name);
lump_t *CreateGLLump(const char *name);
void CreateGLMarker();
void AddGLTextLine(const char *keyword, const char *value);
void AppendLevelLump(lump_t *lump, const void *data, int length);
// The lump takes over `data` (from UtilMalloc or UtilRealloc; null when
// `length` is 0) in place of what it held.
void TakeLumpData(lump_t *lump, uint8_t *data, int length);

void MarkSoftFailure(int bits);
void MarkHardFailure(int bits);
void MarkV5Switch(int bits);
void MarkZnodSwitch();

// Whether any level recorded a hard failure.
int CountHardFailures();

void ZLibBeginLump(lump_t *lump);
void ZLibAppendLump(const void *data, int length);
void ZLibFinishLump();

int CheckExtension(const char *filename, const char *ext);
char *ReplaceExtension(const char *filename, const char *ext);

void ReportFailedLevels();

#endif
