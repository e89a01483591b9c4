// Save-game globals: the first chunk of every save file, the game's global
// state as named text values, which the loader and the slot pages read.
#ifndef KRAG_SV_GLOB_H
#define KRAG_SV_GLOB_H

#include <cstdint>

#include "src/engine/g_game.h"

class image_c;

// The number and checksum of a set of level records.
struct crc_check_t
{
    int count;
    unsigned int crc;
};

struct saveglobals_t
{
    char *game;
    char *level;
    gameflags_s flags;
    int hub_tag;
    char *hub_first;
    int level_time;
    int exit_time;
    int p_random;
    int total_kills, total_items, total_secrets;
    int console_player;
    int skill;
    // 0 for a one-player game, else the deathmatch mode plus 1.
    int netgame;
    const image_c *sky_image;
    char *description;
    char *desc_date;
    crc_check_t mapsector, mapline, mapthing;
    // Carried but not filled.
    crc_check_t rscript, qslatk, qslgame, qsllevl, qslline, qslsect, qslmobj, qslweap;
};

// A record with every field 0 or null, but no exit time.
saveglobals_t *SV_NewGLOB();
void SV_FreeGLOB(saveglobals_t *globs);
// Writes the "Glob" chunk.
void SV_SaveGLOB(const saveglobals_t *globs);
// Reads the next chunk as the "Glob" chunk: a new record, or null when the
// chunk is something else or damaged.
saveglobals_t *SV_LoadGLOB();

#endif
