// The audio device over SDL 1.2: driver choice, the candidate formats
// built from the settings, the device opened paused, the format published
// to the mixer, the callback on SDL's audio thread and the audio lock.
#include "src/system/i_sound.h"

#include <SDL/SDL.h>

#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/system/i_system.h"
#include "src/engine/m_argv.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"

bool nosound = false;
bool force_waveout = false;

int var_sample_rate = 4;
int var_sound_bits = 1;
int var_sound_stereo = 1;

int dev_freq = 0;
int dev_bits = 0;
bool dev_signed = false;
bool dev_stereo = false;
int dev_bytes_per_sample = 0;
int dev_frag_pairs = 0;

// The device rates the mixer's steps serve: the cache plays nothing slower
// than 4000 Hz.
static constexpr int MIN_DEVICE_FREQ = 4000;
static constexpr int MAX_DEVICE_FREQ = 96000;

static const int sample_rates[5] = { 11025, 16000, 22050, 32000, 44100 };
static const int sample_bits[2] = { 8, 16 };

// The order of the standard rates after the wanted one, for a low and a
// high wanted rate.
static const int low_rate_order[5] = { 22050, 16000, 11025, 44100, 32000 };
static const int high_rate_order[5] = { 44100, 32000, 22050, 16000, 11025 };

// The formats SDL may answer with, and what the mixer makes of them.
static const struct
{
    Uint16 format;
    int bits;
    bool is_signed;
} device_formats[] = {
    { AUDIO_U8, 8, false },
    { AUDIO_U16LSB, 16, false },
    { AUDIO_S8, 8, true },
    { AUDIO_S16LSB, 16, true },
};

static bool audio_open = false;
static bool audio_is_locked = false;
static std::atomic<unsigned> fill_count{ 0 };

static char scratcherror[256];

std::vector<sound_mode_t> I_SoundModeTryList(int freq, int bits, bool stereo)
{
    const int *order = (freq < 27000) ? low_rate_order : high_rate_order;
    int other_bits = (bits == 8) ? 16 : 8;

    std::vector<sound_mode_t> list;
    for (bool pass_stereo : { stereo, !stereo })
    {
        std::vector<int> rates = { freq };
        for (int i = 0; i < 5; i++)
            if (order[i] != freq)
                rates.push_back(order[i]);

        for (int rate : rates)
        {
            list.push_back({ rate, bits, pass_stereo });
            list.push_back({ rate, other_bits, pass_stereo });
        }
    }
    return list;
}

// Settings read from the configuration file may hold anything: an index
// outside its table falls back to the table's default.
static int SettingIndex(int value, int count, int fallback)
{
    return (value >= 0 && value < count) ? value : fallback;
}

static int RateSetting(int freq)
{
    if (freq >= 38000)
        return 4;
    if (freq >= 27000)
        return 3;
    if (freq >= 19000)
        return 2;
    if (freq >= 13500)
        return 1;
    return 0;
}

// The sample frames of one device buffer, about 16 to 23 ms of sound.
static int BufferFrames(int freq)
{
    return (freq < 18000) ? 256 : (freq < 40000) ? 512 : 1024;
}

// SDL's disk writer waits a fixed time after every buffer it writes (150 ms
// unless SDL_DISKAUDIODELAY says otherwise), whatever the buffer's length:
// with our buffers a capture would run at a sixth of real time, and the
// sounds of the game's tics would pile up in it. Unless told otherwise it
// waits one buffer's length of the wanted rate, so a capture keeps time
// with the game. SDL reads the delay when its audio starts.
static void PaceDiskWriter(int freq)
{
    const char *driver = getenv("SDL_AUDIODRIVER");
    if (!driver || strcasecmp(driver, "disk") != 0)
        return;
    setenv("SDL_DISKAUDIODELAY", std::to_string(BufferFrames(freq) * 1000 / freq).c_str(), 0);
}

// Asks SDL for the device in one candidate format, then with the other
// signedness of that size.
static bool OpenCandidate(const sound_mode_t &mode, SDL_AudioSpec *got)
{
    int samples = BufferFrames(mode.freq);

    I_Printf("I_StartupSound: trying %d Hz, %d bit %s\n", mode.freq, mode.bits,
             mode.stereo ? "Stereo" : "Mono");

    SDL_AudioSpec want;
    memset(&want, 0, sizeof(want));
    want.freq = mode.freq;
    want.format = (mode.bits == 16) ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = mode.stereo ? 2 : 1;
    want.samples = static_cast<Uint16>(samples);
    want.callback = SoundFill_Callback;
    want.userdata = nullptr;

    if (SDL_OpenAudio(&want, got) == 0)
        return true;
    I_Printf("  failed: %s\n", SDL_GetError());

    want.format = (mode.bits == 16) ? AUDIO_U16LSB : AUDIO_S8;
    return SDL_OpenAudio(&want, got) == 0;
}

static void CloseWithoutSound()
{
    SDL_CloseAudio();
    nosound = true;
}

void I_StartupSound()
{
    if (nosound)
        return;

    if (M_CheckParm("-waveout"))
        force_waveout = true;
    if (M_CheckParm("-dsound") || M_CheckParm("-nowaveout"))
        force_waveout = false;

    I_SelectSDLDriver("SDL_AUDIODRIVER", "-audiodriver", force_waveout ? "waveout" : nullptr,
                      "SDL_Audio_Driver");

    int want_freq = sample_rates[SettingIndex(var_sample_rate, 5, 4)];
    const char *freq_parm = M_GetParm("-freq");
    if (freq_parm)
    {
        int parm_freq = atoi(freq_parm);
        if (parm_freq >= MIN_DEVICE_FREQ && parm_freq <= MAX_DEVICE_FREQ)
            want_freq = parm_freq;
        else
            I_Warning("I_StartupSound: ignoring -freq %s: the mixer plays %d to %d Hz\n",
                      freq_parm, MIN_DEVICE_FREQ, MAX_DEVICE_FREQ);
    }

    int want_bits = sample_bits[SettingIndex(var_sound_bits, 2, 1)];
    if (M_CheckParm("-sound8"))
        want_bits = 8;
    if (M_CheckParm("-sound16"))
        want_bits = 16;

    bool want_stereo = var_sound_stereo > 0 && !M_CheckParm("-mono");
    if (M_CheckParm("-stereo"))
        want_stereo = true;

    PaceDiskWriter(want_freq);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
    {
        I_Printf("I_StartupSound: Couldn't init SDL AUDIO! %s\n", SDL_GetError());
        nosound = true;
        return;
    }

    SDL_AudioSpec got;
    bool opened = false;
    for (const sound_mode_t &mode : I_SoundModeTryList(want_freq, want_bits, want_stereo))
    {
        memset(&got, 0, sizeof(got));
        if (OpenCandidate(mode, &got))
        {
            opened = true;
            break;
        }
    }
    if (!opened)
    {
        I_Printf("I_StartupSound: Unable to find a working sound mode!\n");
        nosound = true;
        return;
    }

    bool known_format = false;
    for (const auto &format : device_formats)
    {
        if (format.format == got.format)
        {
            dev_bits = format.bits;
            dev_signed = format.is_signed;
            known_format = true;
        }
    }
    if (!known_format)
    {
        I_Printf("I_StartupSound: unsupported format: %d\n", got.format);
        CloseWithoutSound();
        return;
    }
    if (got.channels > 2)
    {
        I_Printf("I_StartupSound: unsupported channel num: %d\n", got.channels);
        CloseWithoutSound();
        return;
    }

    bool got_stereo = (got.channels == 2);
    if (dev_bits != want_bits)
        I_Printf("I_StartupSound: %d bits not available.\n", want_bits);
    if (got_stereo != want_stereo)
        I_Printf(want_stereo ? "I_StartupSound: stereo sound not available.\n"
                             : "I_StartupSound: mono sound not available.\n");
    if (abs(got.freq - want_freq) > want_freq / 100)
        I_Printf("I_StartupSound: %d Hz sound not available.\n", want_freq);

    dev_bytes_per_sample = dev_bits / 8 * got.channels;
    SYS_ASSERT(dev_bytes_per_sample > 0);
    dev_frag_pairs = static_cast<int>(got.size) / dev_bytes_per_sample;
    SYS_ASSERT(dev_frag_pairs > 0);
    dev_freq = got.freq;
    dev_stereo = got_stereo;

    // The settings follow the device, so the configuration file records
    // the format that works.
    if (sample_bits[SettingIndex(var_sound_bits, 2, 1)] != dev_bits)
        var_sound_bits = (dev_bits > 15) ? 1 : 0;
    if ((var_sound_stereo != 0) != dev_stereo)
        var_sound_stereo = dev_stereo ? 1 : 0;
    if (sample_rates[SettingIndex(var_sample_rate, 5, 4)] != dev_freq)
        var_sample_rate = RateSetting(dev_freq);

    audio_open = true;
    fill_count = 0;

    I_Printf("I_StartupSound: Success @ %d Hz, %d bit %s\n", dev_freq, dev_bits,
             dev_stereo ? "Stereo" : "Mono");
}

void I_ShutdownSound()
{
    // The sound system may hold channels without a device (tests set the
    // format themselves); its shut-down does nothing a second time.
    S_Shutdown();
    if (!audio_open)
        return;
    nosound = true;
    SDL_CloseAudio();
    audio_open = false;
}

void I_PauseAudio(bool pause)
{
    if (audio_open)
        SDL_PauseAudio(pause ? 1 : 0);
}

void SoundFill_Callback(void *, unsigned char *stream, int length)
{
    fill_count++;
    S_MixAllChannels(stream, length);
}

unsigned I_SoundFillCount()
{
    return fill_count;
}

void I_LockAudio()
{
    if (audio_is_locked)
    {
        I_UnlockAudio();
        I_Error("I_LockAudio: called twice without unlock!\n");
    }
    SDL_LockAudio();
    audio_is_locked = true;
}

void I_UnlockAudio()
{
    if (!audio_is_locked)
        return;
    SDL_UnlockAudio();
    audio_is_locked = false;
}

const char *I_SoundReturnError()
{
    memcpy(scratcherror, errordesc, sizeof(scratcherror));
    scratcherror[sizeof(scratcherror) - 1] = 0;
    errordesc[0] = 0;
    return scratcherror;
}
