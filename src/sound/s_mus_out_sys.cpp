// The multimedia calls of the MIDI-out player over our own devices: "none"
// has no mixer and no MIDI output; the recording device has one mixer with
// a synthesizer line and keeps every message it is sent. Periodic timers
// are threads that wake on steady-clock deadlines.
#include "src/sound/s_mus_out_sys.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// Stands in for the system's mixer, MIDI and timer calls, so the player can run without real
// hardware. midi_out_kind decides what the calls find: without the recording kind there are no
// mixers and midiOutOpen fails. With it, messages and resets go through Record into one list,
// stamped with the timer count, and the volume is a single stored number. Each timer has its own
// thread in RunTimer, which timeKillEvent stops and joins. record_lock guards the recording and
// timers_lock the timer table, while each timer's own lock guards its stop flag.
midi_out_kind_e midi_out_kind = MIDI_OUT_NONE;

struct mixer_device_s
{
    unsigned id;
};

struct midi_out_device_s
{
    unsigned device;
};

namespace
{
constexpr unsigned long RECORD_LINE_ID = 7;
constexpr unsigned long RECORD_CONTROL_ID = 1;
constexpr unsigned long RECORD_MAX_VOLUME = 65535;

// The recording device's state: written by the main thread and by the
// timer thread, read by tests.
std::mutex record_lock;
// Emptied when the output is opened or by MIDI_ClearRecording, but not when it closes, so a test
// can still read it afterwards.
std::vector<midi_record_s> recorded;
unsigned long record_volume = 40000;
bool record_open = false;
std::atomic<unsigned> timer_ticks{ 0 };

// A reset is recorded with message 0, so readers should look at the flag rather than the message.
void Record(bool reset, uint32_t message)
{
    std::lock_guard<std::mutex> hold(record_lock);
    recorded.push_back({ reset, message, timer_ticks.load() });
}

// The thread uses this object through a plain pointer, so it must outlive the thread;
// timeKillEvent joins before it lets the object go.
struct timer_s
{
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
};

// Made once and never destroyed: a timer still running when the process
// exits is stopped by the exit hook below, not torn down under its thread.
std::mutex timers_lock;
std::map<unsigned, std::unique_ptr<timer_s>> &timers = *new std::map<unsigned, std::unique_ptr<timer_s>>;
unsigned next_timer_id = 1;

void StopAllTimers()
{
    // The ids are copied first because timeKillEvent takes timers_lock itself, and the mutex can't
    // be locked twice by one thread.
    std::vector<unsigned> ids;
    {
        std::lock_guard<std::mutex> hold(timers_lock);
        for (const auto &timer : timers)
            ids.push_back(timer.first);
    }
    for (unsigned id : ids)
        timeKillEvent(id);
}

// The thread body of one timer; it runs until stop is set.
void RunTimer(timer_s *timer, unsigned id, unsigned delay, TIMECALLBACK callback, unsigned long user)
{
    auto deadline = std::chrono::steady_clock::now();
    for (;;)
    {
        // Each deadline is counted from the previous one, not from the wake-up, so lateness
        // doesn't add up: a 14 ms timer aims at 14, 28, 42. After a stall, the overdue calls
        // follow one another without a wait.
        deadline += std::chrono::milliseconds(delay);
        {
            std::unique_lock<std::mutex> hold(timer->lock);
            // Returns true once stop is set, which also ends the wait early, and false when the
            // deadline passes. The lock is released before the callback, so another thread can ask
            // for a stop while it runs.
            if (timer->wake.wait_until(hold, deadline, [timer] { return timer->stop; }))
                return;
        }
        // Counted before the callback, so messages sent from within it carry a number that
        // includes it.
        timer_ticks++;
        callback(id, 0, user, 0, 0);
    }
}
}

unsigned mixerGetNumDevs()
{
    return midi_out_kind == MIDI_OUT_RECORD ? 1 : 0;
}

MMRESULT mixerGetDevCapsA(unsigned id, MIXERCAPSA *caps)
{
    if (id >= mixerGetNumDevs() || !caps)
        return MMSYSERR_BADDEVICEID;
    strcpy(caps->szPname, "Recording mixer");
    caps->cDestinations = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(HMIXER *mixer, unsigned id)
{
    if (id >= mixerGetNumDevs() || !mixer)
        return MMSYSERR_BADDEVICEID;
    *mixer = new mixer_device_s{ id };
    return MMSYSERR_NOERROR;
}

// Answers a query by component type, and just for the synthesizer line; the caller fills in
// dwComponentType beforehand.
MMRESULT mixerGetLineInfoA(HMIXER mixer, MIXERLINEA *line, unsigned flags)
{
    if (!mixer || !line)
        return MMSYSERR_INVALHANDLE;
    if (flags != MIXER_GETLINEINFOF_COMPONENTTYPE ||
        line->dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER)
        return MIXERR_INVALLINE;
    line->dwLineID = RECORD_LINE_ID;
    line->cChannels = 2;
    line->cControls = 1;
    return MMSYSERR_NOERROR;
}

// Writes a single control through the caller's pointer, with flags 0 (not disabled) and the range
// 0..65535.
MMRESULT mixerGetLineControlsA(HMIXER mixer, MIXERLINECONTROLSA *controls, unsigned flags)
{
    if (!mixer || !controls || !controls->pamxctrl)
        return MMSYSERR_INVALHANDLE;
    if (flags != MIXER_GETLINECONTROLSF_ONEBYTYPE || controls->dwLineID != RECORD_LINE_ID ||
        controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
        return MIXERR_INVALCONTROL;
    controls->cControls = 1;
    *controls->pamxctrl = { RECORD_CONTROL_ID, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0, RECORD_MAX_VOLUME };
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXER mixer, MIXERCONTROLDETAILS *details, unsigned)
{
    if (!mixer || !details || !details->paDetails || details->dwControlID != RECORD_CONTROL_ID)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> hold(record_lock);
    // There is one stored volume, so every channel asked for reports the same level.
    for (unsigned long c = 0; c < details->cChannels; c++)
        details->paDetails[c].dwValue = record_volume;
    return MMSYSERR_NOERROR;
}

// Takes the first channel's value for the whole line, which is why a request with no channels is
// refused, and caps it at the maximum.
MMRESULT mixerSetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS *details, unsigned)
{
    if (!mixer || !details || !details->paDetails || details->dwControlID != RECORD_CONTROL_ID ||
        details->cChannels == 0)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> hold(record_lock);
    record_volume = std::min(details->paDetails[0].dwValue, RECORD_MAX_VOLUME);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer)
{
    if (!mixer)
        return MMSYSERR_INVALHANDLE;
    delete mixer;
    return MMSYSERR_NOERROR;
}

// Accepts the mapper or device 0. A new opening starts with an empty recording but leaves the
// stored volume alone.
MMRESULT midiOutOpen(HMIDIOUT *out, unsigned device, unsigned)
{
    if (!out || midi_out_kind != MIDI_OUT_RECORD || (device != MIDI_MAPPER && device != 0))
        return MMSYSERR_BADDEVICEID;
    std::lock_guard<std::mutex> hold(record_lock);
    recorded.clear();
    record_open = true;
    *out = new midi_out_device_s{ device };
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT out, uint32_t message)
{
    if (!out)
        return MMSYSERR_INVALHANDLE;
    Record(false, message);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT out)
{
    if (!out)
        return MMSYSERR_INVALHANDLE;
    Record(true, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT out)
{
    if (!out)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> hold(record_lock);
        record_open = false;
    }
    delete out;
    return MMSYSERR_NOERROR;
}

MMRESULT timeBeginPeriod(unsigned)
{
    return MMSYSERR_NOERROR;
}

MMRESULT timeEndPeriod(unsigned)
{
    return MMSYSERR_NOERROR;
}

// Returns an id that stays valid until timeKillEvent. Ids count up from 1, leaving 0 to mean
// failure.
unsigned timeSetEvent(unsigned delay, unsigned, TIMECALLBACK callback, unsigned long user, unsigned flags)
{
    if (!callback || delay == 0 || flags != TIME_PERIODIC)
        return 0;
    // The first timer installs the hook that stops every timer at exit.
    static const bool exit_hook = atexit(StopAllTimers) == 0;
    (void)exit_hook;
    // Held until the thread object is stored, so a first callback that calls timeKillEvent can't
    // look at the entry before its thread is filled in.
    std::lock_guard<std::mutex> hold(timers_lock);
    unsigned id = next_timer_id++;
    auto timer = std::make_unique<timer_s>();
    timer_s *raw = timer.get();
    timers[id] = std::move(timer);
    raw->thread = std::thread(RunTimer, raw, id, delay, callback, user);
    return id;
}

// Takes the timer out of the table under the lock, so a second call for the same id finds nothing
// and returns an error.
MMRESULT timeKillEvent(unsigned id)
{
    std::unique_ptr<timer_s> timer;
    {
        std::lock_guard<std::mutex> hold(timers_lock);
        auto it = timers.find(id);
        if (it == timers.end())
            return MMSYSERR_INVALPARAM;
        // A callback can not wait for its own thread.
        if (it->second->thread.get_id() == std::this_thread::get_id())
            return MMSYSERR_ERROR;
        timer = std::move(it->second);
        timers.erase(it);
    }
    {
        // stop changes under the timer's own lock; otherwise the thread could test it, miss the
        // notification and sleep on to its deadline.
        std::lock_guard<std::mutex> hold(timer->lock);
        timer->stop = true;
    }
    timer->wake.notify_all();
    // timers_lock is no longer held here, so a callback still running can start or stop other
    // timers without a deadlock.
    timer->thread.join();
    return MMSYSERR_NOERROR;
}

unsigned MIDI_TimerTicks()
{
    return timer_ticks.load();
}

std::vector<midi_record_s> MIDI_RecordedMessages()
{
    std::lock_guard<std::mutex> hold(record_lock);
    return recorded;
}

void MIDI_ClearRecording()
{
    std::lock_guard<std::mutex> hold(record_lock);
    recorded.clear();
}

unsigned long MIDI_RecordedVolume()
{
    std::lock_guard<std::mutex> hold(record_lock);
    return record_volume;
}

bool MIDI_RecordOpen()
{
    std::lock_guard<std::mutex> hold(record_lock);
    return record_open;
}
