// Positional sound effects: starting, stopping and the sound categories.
#include "src/s_sound.h"

#include "src/i_system.h"
#include "src/p_tick.h"

sound_seam_s *sound_seam = nullptr;

// not built yet: sound effects; starting one only checks its category and origin and tells the seam.
void S_StartFX(sfx_s *sound, int category, position_c *origin, int flags)
{
    if (!sound || fast_forward_active)
        return;
    SYS_ASSERT(0 <= category && category < SNCAT_NUMTYPES);
    if (category >= SNCAT_OTHERPLAYER && !origin)
        I_Error("S_StartFX: position missing for category: %d\n", category);
    if (sound_seam)
        sound_seam->start(sound, category, origin, flags);
}

// not built yet: stopping sounds; only the seam hears of it.
void S_StopFX(position_c *origin)
{
    if (sound_seam)
        sound_seam->stop(origin);
}

// not built yet: stopping the level's sounds.
void S_StopLevelFX()
{
}

// not built yet: the channel count.
void S_ChangeChannelNum()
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

