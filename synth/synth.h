// The synthesizer's interface to the engine: one process-wide synthesizer
// that reads a configuration mapping MIDI programs to GF1 patch files.
#ifndef SYNTH_SYNTH_H
#define SYNTH_SYNTH_H

#include <cstdint>

// How the synthesizer reports: the engine hands it its own fatal error
// (which must not return), printed line and debug line. Without a table,
// or for a null member, the base library's reporting is used.
struct synth_report_s
{
    void (*fatal_error)(const char *fmt, ...);
    void (*print)(const char *fmt, ...);
    void (*debug)(const char *fmt, ...);
};
extern const synth_report_s *synth_report;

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

// Loads the instruments the song needs and starts it from its beginning.
void Synth_Start(MidiSong *song);

// Renders up to `frames` sample frames of signed 16-bit samples
// (interleaved on more than one channel); gives the frames written: fewer
// when the song ends inside the block, 0 when no song plays.
int Synth_PlaySome(short *stream, int frames);

// 1 while a song plays.
int Synth_Active();

// The song stops playing; its voices stay as they are until the next start.
void Synth_Stop();

// Full level for 1 and above, silence for 0 and below.
void Synth_SetVolume(int v);

// 0 doubles the level, 1 keeps it, each step above halves it.
void Synth_QuietFactor(int q);

// Frees a song's events and the song; instruments stay loaded.
void Synth_FreeSong(MidiSong *song);

// Frees the mixing buffers, every loaded instrument, every configured
// patch name and the search path.
void Synth_Close();

#endif
