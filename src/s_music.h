// Music control: the music back ends' start-up and shut-down and the text
// of the last music error.
#ifndef KRAG_S_MUSIC_H
#define KRAG_S_MUSIC_H

// The last sound or music error, at most 255 characters.
extern char errordesc[256];

// Called by the system start-up after the sound device, and by its shut-down.
void I_StartupMusic();
void I_ShutdownMusic();

#endif
