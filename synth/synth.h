// The synthesizer's interface to the engine: one process-wide synthesizer
// that reads a configuration mapping MIDI programs to GF1 patch files.
#ifndef SYNTH_SYNTH_H
#define SYNTH_SYNTH_H

#include <cstdint>

// Reads the configuration file and sets the output format: rate in Hz,
// channels 1, 2, 4 or 6. Returns 1 on success, 0 on failure (the reason
// has been printed).
int Synth_Init(const char *config_file, int rate, int channels);

// One timed event of a song: its time in output samples, its MIDI channel,
// its type and two data bytes.
struct MidiEvent_s
{
    int time;
    uint8_t channel, type, a, b;
};

// A loaded song: its length in output samples and its events, the last of
// them an end-of-song event.
struct MidiSong
{
    int samples;
    MidiEvent_s *events;
};

// Reads a Standard MIDI File held in memory; null when it is refused (the
// reason has been printed). The data is not kept.
MidiSong *Synth_LoadSong(const unsigned char *data, int length);

// Frees a song's events and the song; instruments stay loaded.
void Synth_FreeSong(MidiSong *song);

// Frees every loaded instrument, every configured patch name and the
// search path.
void Synth_Close();

#endif
