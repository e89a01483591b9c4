// Music control: the music players and their back ends.
#include "src/s_music.h"

char errordesc[256];

void I_StartupMusic()
{
    // not built yet: the music back ends.
}

void I_ShutdownMusic()
{
    // not built yet: the music back ends.
}
