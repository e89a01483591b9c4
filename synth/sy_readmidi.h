// Standard MIDI Files read into one array of events timed in output
// samples, with the instruments the song needs flagged for loading.
#ifndef SYNTH_SY_READMIDI_H
#define SYNTH_SY_READMIDI_H

#include "synth/synth.h"

#include <cstdint>

// Event types of MidiEvent_s.
enum
{
    ME_NONE = 0,
    ME_NOTEON = 1,
    ME_NOTEOFF = 2,
    ME_KEYPRESSURE = 3,
    ME_MAINVOLUME = 4,
    ME_PAN = 5,
    ME_SUSTAIN = 6,
    ME_EXPRESSION = 7,
    ME_PITCHWHEEL = 8,
    ME_PROGRAM = 9,
    ME_TEMPO = 10,
    ME_PITCH_SENS = 11,
    ME_ALL_SOUNDS_OFF = 12,
    ME_RESET_CONTROLLERS = 13,
    ME_ALL_NOTES_OFF = 14,
    ME_TONE_BANK = 15,
    ME_TONE_KIT = 17,
    ME_MASTERVOLUME = 18,
    ME_HARMONICCONTENT = 71,
    ME_RELEASETIME = 72,
    ME_ATTACKTIME = 73,
    ME_BRIGHTNESS = 74,
    ME_REVERBERATION = 91,
    ME_CHORUSDEPTH = 93,
    ME_EOT = 99
};

extern int GM_System_On, GS_System_On, XG_System_On;

// Per channel and note, set by NRPN data entry; -1 = unset.
extern int8_t drumvolume[16][128];
extern int8_t drumpanpot[16][128];
extern int8_t drumreverberation[16][128];
extern int8_t drumchorusdepth[16][128];

// The XG drum remapping of a note of a drum set played on kit 127 or 126:
// false when no rule matches, else the drum set and note it becomes.
bool xmap_lookup(int kit, int set, int note, int &target_set, int &target_note);

#endif
