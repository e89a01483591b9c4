// Positional sound effects: starting, stopping and the sound categories.
#ifndef KRAG_S_SOUND_H
#define KRAG_S_SOUND_H

struct sfx_s;
class position_c;

// Categories 3 to 6 are positioned: they need an origin.
enum
{
    SNCAT_INTERFACE = 0,
    SNCAT_OWNPLAYER = 1,
    SNCAT_OWNWEAPON = 2,
    SNCAT_OTHERPLAYER = 3,
    SNCAT_MONSTER = 4,
    SNCAT_THING = 5,
    SNCAT_LEVEL = 6,
    SNCAT_NUMTYPES = 7
};

// Starts one of the sound definitions of `sound` in a mixing channel.
void S_StartFX(sfx_s *sound, int category, position_c *origin, int flags);
// Stops the sounds played at that origin.
void S_StopFX(position_c *origin);
// Stops every sound of the level (category 6).
void S_StopLevelFX();
// Applies the channel-count setting.
void S_ChangeChannelNum();

// A seam for headless play: when set, every sound started or stopped is
// handed to it as well, whether sound is on or off. A positioned sound
// without an origin is refused before it gets there.
struct sound_seam_s
{
    void (*start)(sfx_s *sound, int category, position_c *origin, int flags);
    void (*stop)(position_c *origin);
};
extern sound_seam_s *sound_seam;

// Pauses the audio device, waits for a running callback and frees the
// channels; called by the platform's sound shut-down.
void S_Shutdown();

// Configuration settings: effects volume 0..15, the channel-count index
// and the quietening of distant sounds.
extern int sfx_volume;
extern int mix_channels;
extern int quiet_factor;

// Start-up: the effects, the mixing channels; unpauses the device.
void S_Init();
// Once a tic: ends finished channels and moves positional ones.
void S_SoundTicker();
void S_PauseSound();
void S_ResumeSound();

#endif
