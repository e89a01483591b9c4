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

// Flags of S_StartFX. Callers pass 0 or FX_BOSS (no distance cut-off or
// fading); the other two come from the sound's definition.
enum
{
    FX_BOSS = 2,
    // At most one instance per source and category.
    FX_SINGULAR = 4,
    // With FX_SINGULAR: a playing instance stays, the new one is dropped.
    FX_PRECIOUS = 8
};

// Starts one of the sound definitions of `sound` in a mixing channel. It is
// heard from the next tic's volume update on.
void S_StartFX(sfx_s *sound, int category, position_c *origin, int flags);
// Stops the sounds played at that origin.
void S_StopFX(position_c *origin);
// Stops every sound but the interface's; called when a level ends.
void S_StopLevelFX();
// Applies the channel-count setting and the game mode's category limits.
void S_ChangeChannelNum();
// Moves the listener (null: none) and recomputes every channel's volumes;
// called under the audio lock.
void S_UpdateSounds(position_c *listener, unsigned angle);

// The channels each category may hold before it steals from itself.
extern int cat_limits[SNCAT_NUMTYPES];

// The gain of a volume slider position, 0..19; a position outside the
// range counts as its nearest end.
float S_SliderGain(int slider);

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
// channels; called by the engine's and the platform's shut-down, so a
// second call does nothing.
void S_Shutdown();

// Configuration settings: effects volume 0..19, the channel-count index
// 0..4 (8, 16, 32, 64 or 96 channels) and the quietening 0..3 (loud,
// normal, soft, very soft). The configuration file may hold anything, so
// each is kept inside its range where it is used.
extern int sfx_volume;
extern int mix_channels;
extern int quiet_factor;

// Start-up: the mixing channels and the music queue; unpauses the device.
void S_Init();
// Once a tic: releases finished channels and sets the volumes from the
// displayed player's position.
void S_SoundTicker();
// While paused only interface sounds and the music are mixed.
void S_PauseSound();
void S_ResumeSound();

#endif
