// The MIDI output device, its mixer line and the periodic timer, under the
// names of the multimedia calls the MIDI-out player makes. Here they run
// over one of two devices of our own: "none", on which no mixer or MIDI
// output exists (so the player reports its start-up failure), and a
// recording device that keeps every message sent, for tests. The timer is
// a thread on steady-clock deadlines.
#ifndef KRAG_S_MUS_OUT_SYS_H
#define KRAG_S_MUS_OUT_SYS_H

#include <cstdint>
#include <vector>

typedef unsigned MMRESULT;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;

constexpr unsigned MIDI_MAPPER = 0xFFFFFFFFu;
constexpr unsigned CALLBACK_NULL = 0;

constexpr unsigned long MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
constexpr unsigned long MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
constexpr unsigned long MIXERCONTROL_CONTROLF_DISABLED = 0x80000000;
constexpr unsigned MIXER_GETLINEINFOF_COMPONENTTYPE = 3;
constexpr unsigned MIXER_GETLINECONTROLSF_ONEBYTYPE = 2;
constexpr unsigned MIXER_GETCONTROLDETAILSF_VALUE = 0;
constexpr unsigned MIXER_SETCONTROLDETAILSF_VALUE = 0;
constexpr unsigned TIME_PERIODIC = 1;

struct mixer_device_s;
struct midi_out_device_s;
typedef mixer_device_s *HMIXER;
typedef midi_out_device_s *HMIDIOUT;

struct MIXERCAPSA
{
    char szPname[32];
    unsigned long cDestinations;
};

struct MIXERLINEA
{
    unsigned long dwComponentType;
    unsigned long dwLineID;
    unsigned long cChannels;
    unsigned long cControls;
};

struct MIXERCONTROLA
{
    unsigned long dwControlID;
    unsigned long dwControlType;
    unsigned long fdwControl;
    unsigned long dwMinimum, dwMaximum;
};

struct MIXERLINECONTROLSA
{
    unsigned long dwLineID;
    unsigned long dwControlType;
    unsigned long cControls;
    MIXERCONTROLA *pamxctrl;
};

struct MIXERCONTROLDETAILS_UNSIGNED
{
    unsigned long dwValue;
};

struct MIXERCONTROLDETAILS
{
    unsigned long dwControlID;
    unsigned long cChannels;
    MIXERCONTROLDETAILS_UNSIGNED *paDetails;
};

unsigned mixerGetNumDevs();
MMRESULT mixerGetDevCapsA(unsigned id, MIXERCAPSA *caps);
MMRESULT mixerOpen(HMIXER *mixer, unsigned id);
MMRESULT mixerGetLineInfoA(HMIXER mixer, MIXERLINEA *line, unsigned flags);
MMRESULT mixerGetLineControlsA(HMIXER mixer, MIXERLINECONTROLSA *controls, unsigned flags);
MMRESULT mixerGetControlDetailsA(HMIXER mixer, MIXERCONTROLDETAILS *details, unsigned flags);
MMRESULT mixerSetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS *details, unsigned flags);
MMRESULT mixerClose(HMIXER mixer);

MMRESULT midiOutOpen(HMIDIOUT *out, unsigned device, unsigned callback);
// One short message: status byte, first data byte << 8, second << 16.
MMRESULT midiOutShortMsg(HMIDIOUT out, uint32_t message);
MMRESULT midiOutReset(HMIDIOUT out);
MMRESULT midiOutClose(HMIDIOUT out);

typedef void (*TIMECALLBACK)(unsigned id, unsigned msg, unsigned long user, unsigned long dw1,
                             unsigned long dw2);
MMRESULT timeBeginPeriod(unsigned period);
MMRESULT timeEndPeriod(unsigned period);
// Calls `callback` every `delay` milliseconds from a thread of its own;
// 0 when no timer could start.
unsigned timeSetEvent(unsigned delay, unsigned resolution, TIMECALLBACK callback, unsigned long user,
                      unsigned flags);
// Stops the timer and waits for it: no callback runs after it returns.
MMRESULT timeKillEvent(unsigned id);

// The device the calls above reach.
enum midi_out_kind_e
{
    MIDI_OUT_NONE = 0,
    MIDI_OUT_RECORD = 1
};
extern midi_out_kind_e midi_out_kind;

// What the recording device was sent: a short message, or a reset.
struct midi_record_s
{
    bool reset;
    uint32_t message;
    // Timer callbacks that had run when it was sent.
    unsigned timer_ticks;
};

// Everything the recording device received since it was last opened, and
// its synthesizer line's volume (0..65535; 40000 before anyone sets it).
std::vector<midi_record_s> MIDI_RecordedMessages();
void MIDI_ClearRecording();
unsigned long MIDI_RecordedVolume();
// Whether the recording device's output is open.
bool MIDI_RecordOpen();
// Timer callbacks begun so far, so that a test can wait on the timer
// rather than on the clock.
unsigned MIDI_TimerTicks();

#endif
