// The readers of the definition kinds, in the order the lump loader calls
// them, and the readers of the binary Boom lumps and raw colourmaps.
#ifndef KRAG_QSL_READERS_H
#define KRAG_QSL_READERS_H

// Each reads its kind from a text of `size` bytes, or from its external
// file when `data` is null.
bool QSL_ReadLangs(const void *data, int size);
bool QSL_ReadSFX(const void *data, int size);
bool QSL_ReadColourMaps(const void *data, int size);
bool QSL_ReadImages(const void *data, int size);
bool QSL_ReadFonts(const void *data, int size);
bool QSL_ReadStyles(const void *data, int size);
bool QSL_ReadAtks(const void *data, int size);
bool QSL_ReadWeapons(const void *data, int size);
bool QSL_ReadThings(const void *data, int size);
bool QSL_ReadMusicPlaylist(const void *data, int size);
bool QSL_ReadLines(const void *data, int size);
bool QSL_ReadSectors(const void *data, int size);
bool QSL_ReadSwitch(const void *data, int size);
bool QSL_ReadAnims(const void *data, int size);
bool QSL_ReadGames(const void *data, int size);
bool QSL_ReadLevels(const void *data, int size);

// The binary SWITCHES and ANIMATED lumps of Boom-format WADs.
void QSL_ParseSWITCHES(const unsigned char *data, int size);
void QSL_ParseANIMATED(const unsigned char *data, int size);

// Makes or overwrites the definition of a raw colourmap lump.
void QSL_ColourmapAddRaw(const char *name, int size);

#endif
