// Positional sound effects: starting, stopping and the sound categories.
#include "src/s_sound.h"

// not built yet: sound effects; starting one does nothing.
void S_StartFX(sfx_s *, int, position_c *, int)
{
}

void S_Shutdown()
{
    // not built yet: the sound effects and their channels.
}

int sfx_volume = 8;
int mix_channels = 3;
int quiet_factor = 1;

// not built yet: the sound start-up.
void S_Init()
{
}

// not built yet: the sound tic.
void S_SoundTicker()
{
}

// not built yet: pausing sound effects.
void S_PauseSound()
{
}

void S_ResumeSound()
{
}

// not built yet: stopping sounds.
void S_StopFX(position_c *)
{
}

void S_StopLevelFX()
{
}

// not built yet: the channel count.
void S_ChangeChannelNum()
{
}
