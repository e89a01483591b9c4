// Positional sound effects: starting, stopping and the sound categories.
#ifndef KRAG_S_SOUND_H
#define KRAG_S_SOUND_H

struct sfx_s;
class position_c;

// Starts one of the sound definitions of `sound` in a mixing channel.
void S_StartFX(sfx_s *sound, int category, position_c *origin, int flags);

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

// Stops the sounds played at that origin.
void S_StopFX(position_c *origin);
// Stops every sound of the level (category 6).
void S_StopLevelFX();
// Applies the channel-count setting.
void S_ChangeChannelNum();

#endif
