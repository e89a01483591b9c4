// MUS-to-MIDI conversion: turns a MUS score in memory into a format-1
// Standard MIDI File with one track per MIDI channel used.
#ifndef PLIB_MUS2MIDI_H
#define PLIB_MUS2MIDI_H

namespace Mus2Midi
{
// On success *out is a new buffer of *out_len bytes (release it with
// Free). On failure the result is false, *out is null and the reason is
// kept for ReturnError. A division of 0 means 70 ticks per quarter note;
// always_status writes the status byte of every event (no running status).
bool Convert(const unsigned char *mus, int mus_len, unsigned char **out, int *out_len,
             int division, bool always_status);

void Free(unsigned char *midi);

// The last failure's text; the stored text is cleared.
const char *ReturnError();
}

#endif
