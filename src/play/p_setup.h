// The play simulation's start-up, its level time and its settings.
#ifndef KRAG_P_SETUP_H
#define KRAG_P_SETUP_H

// Tics since the level started.
extern int leveltime;
// Configuration setting: obituaries are shown.
extern bool var_obituaries;

class linetype_c;
class sectortype_c;

// Loads the level of currmap: its map and GL-node lumps, the things, the
// specials, the images it shows and its music.
void P_SetupLevel();
// Frees the level: its objects, specials and arrays, also those of a level
// whose loading stopped part-way. The next P_SetupLevel does it itself; a
// caller that goes on after a failed load (the fuzz targets) calls it.
void P_ShutdownLevel();

// The counts and checksums of a level's sector, line and thing lumps, as
// P_SetupLevel finds them (numsectors, mapsector_CRC and the rest), read
// without setting anything up: a save names the level it was made in by
// them and is checked against them before the running game is touched.
struct level_sums_s
{
    int sectors = 0, lines = 0, things = 0;
    unsigned int sector_crc = 0, line_crc = 0, thing_crc = 0;
};
// False when the level or one of those lumps is missing.
bool P_ReadLevelSums(const char *lump_name, level_sums_s *out);

// Start-up step: the play state's progress message and empty start lists.
void P_Init();
void P_MapInit();

// The line or sector type of a number, generalised types included; null
// for 0 and below. Unknown numbers warn and give type 0.
linetype_c *P_LookupLineType(int num);
sectortype_c *P_LookupSectorType(int num);

#endif
