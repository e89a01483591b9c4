// The MIDI-out MUS player: a periodic timer runs two sequencer ticks every
// 14 ms while the window is active, each sending the next group of MUS
// events as MIDI short messages; a semaphore keeps those ticks apart from
// the creation and deletion of the player, and the synthesizer line's
// volume is the music level.
#include "src/sound/s_mus_out.h"

#include <SDL/SDL.h>

#include <climits>
#include <cstring>
#include <vector>

#include "src/engine/e_main.h"
#include "src/system/i_system.h"
#include "src/sound/s_mus_out_sys.h"

// Turns a MUS score into MIDI short messages, one player at a time. I_StartupMUS opens the mixer
// line, the device and the timer, and has to succeed before I_PlayNativeMusic makes a player. That
// function copies the score into a new player and leaves it in the shared pointer current. From
// then on the timer's thread moves pos through the copy, sends messages through SendShort, and
// counts ticks_left down between groups. Whoever makes or deletes a player holds the semaphore,
// and a tick that can't get it is dropped. I_ShutdownMUS deletes the player, then gives the line
// its saved volume back.
struct win32_mixer_t
{
    HMIXER hmixer;
    unsigned mixer_id;
    unsigned long channels;
    unsigned long control_id;
    unsigned long min_volume, max_volume;
    unsigned long saved_volume;
};

w32_mus_player_c *w32_mus_player_c::current = nullptr;

// Set at the end of start-up and cleared at the beginning of shut-down; the timer callback and
// I_PlayNativeMusic both test it first.
static bool midiavailable = false;
static HMIDIOUT midioutput = nullptr;
// Has a count of one and is not recursive. The first start-up creates it, and shut-down keeps it
// for the next start-up.
static SDL_sem *semaphore = nullptr;
static unsigned timerID = 0;
static win32_mixer_t *mixer = nullptr;

// MUS controller numbers as MIDI controllers; 0 is the program change.
static const uint8_t ctrl_mus2midi[16] = { 0, 0, 1, 7, 10, 11, 91, 93, 64, 67, 120, 123, 126, 127, 121, 0 };

// A tick sends at most this many events; the rest of a longer group goes
// on at the next tick.
static constexpr int MAX_EVENTS_PER_TICK = 50;

static constexpr int MUS_HEADER_SIZE = 16;

// Packs status, first and second data byte from the lowest byte up. The masks keep a data byte
// from spilling into its neighbour: (0x90, 60, 100) becomes 0x643C90.
static void SendShort(int status, int first, int second)
{
    midiOutShortMsg(midioutput, static_cast<uint32_t>(status | ((first & 0x7F) << 8) | ((second & 0x7F) << 16)));
}

// Tries the mixers in order and returns the first whose line of this type has an enabled volume
// control, or null. The caller owns the result, open handle included, and gives it back through
// I_MusicReleaseMixer.
static win32_mixer_t *I_MusicLoadMixer(unsigned long component_type)
{
    unsigned count = mixerGetNumDevs();
    for (unsigned id = 0; id < count; id++)
    {
        MIXERCAPSA caps;
        if (mixerGetDevCapsA(id, &caps) != MMSYSERR_NOERROR)
            continue;
        HMIXER handle;
        if (mixerOpen(&handle, id) != MMSYSERR_NOERROR)
            continue;
        MIXERLINEA line = {};
        line.dwComponentType = component_type;
        MIXERCONTROLA control = {};
        MIXERLINECONTROLSA controls = {};
        bool usable = mixerGetLineInfoA(handle, &line, MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR;
        if (usable)
        {
            controls.dwLineID = line.dwLineID;
            controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
            controls.cControls = 1;
            controls.pamxctrl = &control;
            usable = mixerGetLineControlsA(handle, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
                         MMSYSERR_NOERROR &&
                     !(control.fdwControl & MIXERCONTROL_CONTROLF_DISABLED);
        }
        if (usable)
            return new win32_mixer_t{ handle, id, line.cChannels, control.dwControlID,
                                      control.dwMinimum, control.dwMaximum, 0 };
        // This mixer has no usable line, so its handle is closed before the next one is tried.
        mixerClose(handle);
    }
    return nullptr;
}

static void I_MusicReleaseMixer(win32_mixer_t *m)
{
    if (!m)
        return;
    mixerClose(m->hmixer);
    delete m;
}

// The device fills one value per channel, so the buffer needs at least the line's channel count.
// The first channel's level stands for the whole line.
static bool I_MusicGetMixerVol(win32_mixer_t *m, unsigned long *out)
{
    if (!m || !out)
        return false;
    std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(m->channels ? m->channels : 1);
    MIXERCONTROLDETAILS details = { m->control_id, static_cast<unsigned long>(values.size()), values.data() };
    if (mixerGetControlDetailsA(m->hmixer, &details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
        return false;
    *out = values[0].dwValue;
    return true;
}

// Writes the same level to every channel of the line.
static bool I_MusicSetMixerVol(win32_mixer_t *m, unsigned long value)
{
    if (!m)
        return false;
    std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(m->channels ? m->channels : 1, { value });
    MIXERCONTROLDETAILS details = { m->control_id, static_cast<unsigned long>(values.size()), values.data() };
    return mixerSetControlDetails(m->hmixer, &details, MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

// The timer's callback: two sequencer ticks, unless the device is closing,
// the window is inactive or the main thread holds the semaphore.
static void SysTicker(unsigned, unsigned, unsigned long, unsigned long, unsigned long)
{
    if (!midiavailable || !(app_state & APP_ACTIVE))
        return;
    // The timer's thread doesn't wait here: if the main thread is replacing the player, these two
    // ticks are skipped and the score resumes at the next callback.
    if (SDL_SemTryWait(semaphore) != 0)
        return;
    if (w32_mus_player_c::current)
    {
        // Two ticks per 14 ms callback make 7 ms a tick, about 143 ticks a second.
        w32_mus_player_c::current->SysTicker();
        w32_mus_player_c::current->SysTicker();
    }
    SDL_SemPost(semaphore);
}

bool I_StartupMUS()
{
    if (midiavailable)
        return true;
    if (!semaphore)
        semaphore = SDL_CreateSemaphore(1);
    SYS_ASSERT(semaphore);

    mixer = I_MusicLoadMixer(MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER);
    if (!mixer)
    {
        I_Printf("I_StartupMUS: Couldn't load the midi mixer\n");
        return false;
    }
    if (midiOutOpen(&midioutput, MIDI_MAPPER, CALLBACK_NULL) != MMSYSERR_NOERROR)
    {
        I_MusicReleaseMixer(mixer);
        mixer = nullptr;
        I_Printf("I_StartupMUS: Couldn't open the midi device\n");
        return false;
    }
    // The level is read before the line is silenced below, since shut-down writes this value back.
    if (!I_MusicGetMixerVol(mixer, &mixer->saved_volume))
    {
        I_MusicReleaseMixer(mixer);
        mixer = nullptr;
        midiOutClose(midioutput);
        midioutput = nullptr;
        I_Printf("I_StartupMUS: Unable to get original volume\n");
        return false;
    }
    // Silent until a player sets its level.
    I_MusicSetMixerVol(mixer, 0);

    w32_mus_player_c::current = nullptr;
    timeBeginPeriod(7);
    timerID = timeSetEvent(14, 7, SysTicker, 0, TIME_PERIODIC);
    midiavailable = true;
    return true;
}

void I_ShutdownMUS()
{
    if (!midiavailable)
        return;
    // No new tick starts; one in progress ends before the semaphore is ours.
    midiavailable = false;
    SDL_SemWait(semaphore);
    SDL_SemPost(semaphore);
    // The destructor takes the semaphore itself, so it had to be posted first; deleting while
    // holding it would hang.
    delete w32_mus_player_c::current;
    timeKillEvent(timerID);
    timeEndPeriod(7);
    // The volume has to be restored while the mixer handle is still open.
    I_MusicSetMixerVol(mixer, mixer->saved_volume);
    I_MusicReleaseMixer(mixer);
    mixer = nullptr;
    midiOutClose(midioutput);
    midioutput = nullptr;
}

abstract_music_c *I_PlayNativeMusic(const unsigned char *data, int length, float gain, bool loop)
{
    if (!midiavailable)
        return nullptr;
    if (length < MUS_HEADER_SIZE || memcmp(data, "MUS\x1A", 4) != 0)
    {
        I_Warning("I_PlayNativeMusic: wrong format (not MUS)\n");
        return nullptr;
    }
    // Done before the wait below, because the destructor waits on the same semaphore.
    delete w32_mus_player_c::current;

    SDL_SemWait(semaphore);
    w32_mus_player_c *player = new w32_mus_player_c(data, length);
    w32_mus_player_c::current = player;
    player->Volume(gain);
    player->Play(loop);
    SDL_SemPost(semaphore);
    return player;
}

// Keeps its own copy of the score, so the caller may free its bytes afterwards. The player starts
// blocked and sends nothing until Play.
w32_mus_player_c::w32_mus_player_c(const unsigned char *bytes, int size)
    : data(new unsigned char[size]), length(size), blocked(true), looping(false), ticks_left(0),
      warned_types(0)
{
    memcpy(data, bytes, size);
    header = data;
    memset(last_volume, 0, sizeof(last_volume));
    pos = ScoreStart();
}

// Clears current under the semaphore, so no tick can be inside the player while its score is
// freed.
w32_mus_player_c::~w32_mus_player_c()
{
    SYS_ASSERT(current == this);
    SDL_SemWait(semaphore);
    current = nullptr;
    if (data)
    {
        Close();
        delete[] data;
        data = nullptr;
    }
    SDL_SemPost(semaphore);
}

// The score's start, held within the data: a start beyond the end is a
// score that ends at once.
const unsigned char *w32_mus_player_c::ScoreStart() const
{
    SYS_ASSERT(data);
    // The start offset is stored low byte first: bytes 0x10 0x00 give 16. An offset past the data
    // is held at its end, where the first tick finds no event and calls ScoreEnd.
    int start = header[6] | (header[7] << 8);
    return data + (start < length ? start : length);
}

void w32_mus_player_c::ScoreEnd()
{
    ticks_left = 0;
    if (!looping)
    {
        blocked = true;
        midiOutReset(midioutput);
    }
    pos = ScoreStart();
}

void w32_mus_player_c::SysTicker()
{
    if (blocked)
        return;
    // Counts down to the next group: with 3 left, two ticks pass silently and the third plays.
    if (--ticks_left > 0)
        return;

    const unsigned char *end = End();
    for (int sent = 0;; sent++)
    {
        // The limit can fall inside a group. pos stays on the next unsent event, and a count of 1
        // makes the next tick go on from there.
        if (sent == MAX_EVENTS_PER_TICK)
        {
            ticks_left = 1;
            return;
        }
        if (pos >= end)
        {
            // Returning after ScoreEnd, even when looping, leaves the restart to the next tick, so
            // a looping score without events can't spin here.
            ScoreEnd();
            return;
        }
        // The low four bits are the channel, the next three the type, and the top bit marks the
        // last event of a group: 0x91 is type 1 on channel 1, ending its group.
        int event = *pos++;
        int type = (event >> 4) & 7;
        int mus_channel = event & 15;
        // MUS has its percussion on channel 15 and MIDI on channel 9 (counted from 0), so the two
        // are swapped.
        int ch = mus_channel == 15 ? 9 : mus_channel == 9 ? 15 : mus_channel;
        // Every event but the score's end carries its data bytes; data cut
        // short by the end of the score ends it.
        int needed = type == 4 ? 2 : (type <= 3 ? 1 : 0);
        if (end - pos < needed)
        {
            ScoreEnd();
            return;
        }
        switch (type)
        {
        case 0:
            SendShort(0x80 | ch, *pos++, 64);
            break;
        case 1:
        {
            // The top bit says that a volume byte follows. Without it the note reuses the last
            // volume of its MUS channel, which starts at 0. The length check above covered just
            // the note byte, so the volume byte needs its own.
            int note = *pos++;
            if (note & 0x80)
            {
                if (pos >= end)
                {
                    ScoreEnd();
                    return;
                }
                last_volume[mus_channel] = *pos++;
            }
            SendShort(0x90 | ch, note & 0x7F, last_volume[mus_channel]);
            break;
        }
        case 2:
        {
            // Scales the 8-bit bend to MIDI's 14 bits: 128 gives 8192, the centre, sent as low 0
            // and high 64.
            int bend = *pos++ * 64;
            SendShort(0xE0 | ch, bend & 0x7F, bend >> 7);
            break;
        }
        case 3:
        {
            int k = *pos++;
            if (k < 16)
                SendShort(0xB0 | ch, ctrl_mus2midi[k], k == 12 ? ((header[12] | (header[13] << 8)) + 1) & 0xFF : 0);
            break;
        }
        case 4:
        {
            // Both bytes are consumed even when the controller number is out of the table's range,
            // so pos stays on an event boundary.
            int k = *pos++;
            int v = *pos++;
            if (k == 0)
                SendShort(0xC0 | ch, v, 0);
            else if (k < 16)
                SendShort(0xB0 | ch, ctrl_mus2midi[k], v);
            break;
        }
        case 6:
            ScoreEnd();
            return;
        default:
            if (!(warned_types & (1 << type)))
                I_Warning("MUS_SongPlayer: Unhandled MUS event %d.\n", type);
            warned_types |= 1 << type;
            break;
        }
        if (event & 0x80)
            break;
    }

    // The time to the next group: 7 bits a byte, most significant first,
    // at most 10 bytes; held at the int range.
    long long value = 0;
    // The top bit means that another byte follows: 0x81 0x00 gives 1 * 128 + 0 = 128 ticks.
    // Capping at each step also keeps the multiplication from overflowing.
    for (int i = 0; i < 10 && pos < end; i++)
    {
        int byte = *pos++;
        value = value * 128 + (byte & 0x7F);
        if (value > INT_MAX)
            value = INT_MAX;
        if (!(byte & 0x80))
            break;
    }
    ticks_left = static_cast<int>(value);
}

void w32_mus_player_c::Play(bool loop)
{
    SYS_ASSERT(pos);
    looping = loop;
    blocked = false;
}

// pos and ticks_left stay as they are, so Resume goes on from the same place. The reset silences
// notes still sounding.
void w32_mus_player_c::Pause()
{
    blocked = true;
    midiOutReset(midioutput);
}

void w32_mus_player_c::Resume()
{
    blocked = false;
}

void w32_mus_player_c::Stop()
{
    if (!data || !pos)
        return;
    blocked = true;
    // Data bytes 0x00 and 0x40 make 8192, so every channel's pitch bend returns to the centre.
    for (int ch = 0; ch < 16; ch++)
        SendShort(0xE0 | ch, 0x00, 0x40);
    SendShort(0xB0, 121, 0);
    midiOutReset(midioutput);
}

void w32_mus_player_c::Close()
{
    Stop();
}

void w32_mus_player_c::Ticker()
{
}

// Clamps the gain to 0..1 and maps it onto the control's own range: 0.5 on 0..65535 sets 32767.
// This is the level of the line, not of single notes.
void w32_mus_player_c::Volume(float gain)
{
    if (!mixer)
        return;
    float g = gain < 0 ? 0 : gain > 1 ? 1 : gain;
    I_MusicSetMixerVol(mixer, mixer->min_volume +
                                  static_cast<unsigned long>(g * (mixer->max_volume - mixer->min_volume)));
}
