// The readers of the definition kinds and of the Boom lumps.
#include "qsl/readers.h"

// not built yet: the SFX definitions.
bool QSL_ReadSFX(const void *data, int size)
{
    (void)data;
    (void)size;
    return true;
}

// not built yet: the MusicPlaylist definitions.
bool QSL_ReadMusicPlaylist(const void *data, int size)
{
    (void)data;
    (void)size;
    return true;
}

// not built yet: the Lines definitions.
bool QSL_ReadLines(const void *data, int size)
{
    (void)data;
    (void)size;
    return true;
}

// not built yet: the Sectors definitions.
bool QSL_ReadSectors(const void *data, int size)
{
    (void)data;
    (void)size;
    return true;
}

// not built yet: the Switch definitions.
bool QSL_ReadSwitch(const void *data, int size)
{
    (void)data;
    (void)size;
    return true;
}

// not built yet: the Anims definitions.
bool QSL_ReadAnims(const void *data, int size)
{
    (void)data;
    (void)size;
    return true;
}

// not built yet: the Boom switch lump.
void QSL_ParseSWITCHES(const unsigned char *data, int size)
{
    (void)data;
    (void)size;
}

// not built yet: the Boom animation lump.
void QSL_ParseANIMATED(const unsigned char *data, int size)
{
    (void)data;
    (void)size;
}
