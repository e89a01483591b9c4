// The synthesizer's music player: finds the synthesizer's configuration at
// start-up, turns MUS into MIDI, and renders songs into the mixer's music
// queue as it empties.
#ifndef KRAG_S_SYNTH_H
#define KRAG_S_SYNTH_H

class abstract_music_c;

// Finds the configuration and initialises the synthesizer for the audio
// device; false (after printing why) when there is none or it fails.
bool S_StartupSynth();

// Applies the "synth_quiet" setting at once.
void S_ChangeSynthQuiet();

// A started player for MIDI data, or MUS data when is_mus; takes the
// new[] bytes in every case. Null when the synthesizer is not running or
// the data does not convert.
abstract_music_c *S_PlaySynth(unsigned char *data, int length, bool is_mus, float gain, bool loop);

#endif
