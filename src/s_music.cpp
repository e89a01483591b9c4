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

int music_volume = 8;
int music_device = 1;
int synth_quiet = 1;
bool nomusic = false;

// not built yet: the music players.
void S_ChangeMusic(int, bool)
{
}

void S_StopMusic()
{
}

void S_MusicTicker()
{
}

// not built yet: pausing music.
void S_PauseMusic()
{
}

void S_ResumeMusic()
{
}
