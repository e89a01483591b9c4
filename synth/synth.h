// The synthesizer's interface to the engine: one process-wide synthesizer
// that reads a configuration mapping MIDI programs to GF1 patch files.
#ifndef SYNTH_SYNTH_H
#define SYNTH_SYNTH_H

// Reads the configuration file and sets the output format: rate in Hz,
// channels 1, 2, 4 or 6. Returns 1 on success, 0 on failure (the reason
// has been printed).
int Synth_Init(const char *config_file, int rate, int channels);

// Frees every loaded instrument, every configured patch name and the
// search path.
void Synth_Close();

#endif
