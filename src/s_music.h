// Music control: the music back ends' start-up and shut-down and the text
// of the last music error.
#ifndef KRAG_S_MUSIC_H
#define KRAG_S_MUSIC_H

// The last sound or music error, at most 255 characters.
extern char errordesc[256];

// Called by the system start-up after the sound device, and by its shut-down.
void I_StartupMusic();
void I_ShutdownMusic();

// Configuration settings: music volume 0..19, the MIDI device choice and
// the synthesizer's quietening.
extern int music_volume;
extern int music_device;
extern int synth_quiet;
// No music: switched off on the command line.
extern bool nomusic;

void S_ChangeMusic(int entry, bool looping);
void S_StopMusic();
void S_PauseMusic();
void S_ResumeMusic();
void S_MusicTicker();

#endif
