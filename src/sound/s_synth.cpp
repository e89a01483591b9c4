// The synthesizer's music player: the search for its configuration in a
// fixed list of directories, the MUS conversion, and the player that
// renders 4096-frame buffers into the music queue whenever it has room.
#include "src/sound/s_synth.h"

#include <string>

#include "plib/file.h"
#include "plib/filesys.h"
#include "plib/mus2midi.h"
#include "plib/path.h"
#include "plib/sound_data.h"
#include "src/engine/e_dirs.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_music.h"
#include "synth/synth.h"

static bool synth_inited = false;

// The synthesizer reports through the engine.
static const synth_report_s engine_report = { I_Error, I_Printf, I_Debugf };

// Searched in this order: every sub-directory of every base, every name in
// each. "$g" is the game directory, "$h" the home directory, "." the
// current one and "/" the root.
static const char *const config_base_dirs[] = { "$g", "$h", ".", "/" };
static const char *const config_sub_dirs[] = { ".", "freepats", "synth", "8mbgmpat", "synth/patches" };
static const char *const config_names[] = { "synth.cfg", "crude.cfg", "freepats.cfg" };

static constexpr int SYNTH_BUFFER_FRAMES = 4096;

static std::string FindSynthConfig()
{
    I_Debugf("** FindSynthConfig:\n");
    for (const char *base_name : config_base_dirs)
    {
        std::string base;
        if (base_name[0] == '$')
            base = base_name[1] == 'g' ? game_dir : home_dir;
        else if (base_name[0] != '.')
            base = base_name;

        for (const char *sub : config_sub_dirs)
        {
            std::string dir;
            if (sub[0] == '.')
                dir = base;
            else if (base.empty())
                dir = sub;
            else
                dir = plib::PATH_Join(base.c_str(), sub);
            I_Debugf("SYNTH: checking directory '%s'\n", dir.c_str());
            if (!dir.empty() && !plib::FS_IsDir(dir.c_str()))
                continue;

            for (const char *name : config_names)
            {
                std::string file = dir.empty() ? name : plib::PATH_Join(dir.c_str(), name);
                I_Debugf("  trying '%s'\n", file.c_str());
                if (plib::FS_Access(file.c_str(), plib::FS_OPEN_READ))
                {
                    I_Debugf("  ^___ EXISTS\n");
                    return file;
                }
            }
        }
    }
    return std::string();
}

bool S_StartupSynth()
{
    synth_report = &engine_report;
    std::string config = FindSynthConfig();
    if (config.empty())
    {
        I_Printf("syn_player_c: Cannot find Synth config file!\n");
        return false;
    }
    I_Printf("Loading Synth config: %s\n", config.c_str());
    // A configuration that is found but fails ends the search.
    synth_inited = Synth_Init(config.c_str(), dev_freq, dev_stereo ? 2 : 1) != 0;
    return synth_inited;
}

void S_ChangeSynthQuiet()
{
    Synth_QuietFactor(synth_quiet);
}

class syn_player_c : public queue_player_c
{
public:
    syn_player_c(MidiSong *song, bool loop) : song(song)
    {
        status = MUSIC_PLAYING;
        looping = loop;
        StartSong();
        Feed();
    }

    ~syn_player_c() override
    {
        if (status == MUSIC_NONE)
            return;
        StopQueue();
        // The synthesizer lets go of the song before it is freed.
        Synth_Stop();
        Synth_FreeSong(song);
    }

    void Close() override
    {
        if (status == MUSIC_NONE)
            return;
        Stop();
        Synth_Stop();
        Synth_FreeSong(song);
        song = nullptr;
        status = MUSIC_NONE;
    }

    void Play(bool loop) override
    {
        if (status != MUSIC_NONE && status != MUSIC_STOPPED)
            return;
        SYS_ASSERT(song);
        status = MUSIC_PLAYING;
        looping = loop;
        StartSong();
        Feed();
    }

private:
    MidiSong *song;
    // Frames rendered since the song last started: a restart that renders
    // none would restart for ever.
    int64_t frames_since_start = 0;

    void StartSong()
    {
        Synth_Start(song);
        frames_since_start = 0;
    }

    // The song has ended: the part rendered into its last buffer is queued
    // with it, and what is queued plays out.
    void Finish(plib::sound_data_c *buf, int frames)
    {
        if (frames > 0)
        {
            buf->length = frames;
            S_QueueAddBuffer(buf, dev_freq);
            queued = true;
        }
        else
            S_QueueReturnBuffer(buf);
        Synth_Stop();
        status = MUSIC_STOPPED;
    }

    void Feed() override
    {
        const int channels = dev_stereo ? 2 : 1;
        while (status == MUSIC_PLAYING)
        {
            plib::sound_data_c *buf = S_QueueGetFreeBuffer(
                SYNTH_BUFFER_FRAMES, dev_stereo ? plib::SOUND_MODE_INTERLEAVED : plib::SOUND_MODE_MONO);
            if (!buf)
                return;
            int frames = 0;
            while (frames < SYNTH_BUFFER_FRAMES)
            {
                int n = Synth_PlaySome(buf->data_left + frames * channels, SYNTH_BUFFER_FRAMES - frames);
                if (n >= 1)
                {
                    frames += n;
                    frames_since_start += n;
                    continue;
                }
                if (looping && frames_since_start > 0)
                {
                    Synth_Stop();
                    StartSong();
                    continue;
                }
                Finish(buf, frames);
                return;
            }
            S_QueueAddBuffer(buf, dev_freq);
            queued = true;
        }
    }
};

abstract_music_c *S_PlaySynth(unsigned char *data, int length, bool is_mus, float, bool loop)
{
    if (!synth_inited)
    {
        delete[] data;
        return nullptr;
    }

    MidiSong *song;
    if (is_mus)
    {
        I_Debugf("syn_player_c: Converting MUS format to MIDI...\n");
        unsigned char *midi = nullptr;
        int midi_length = 0;
        bool converted = Mus2Midi::Convert(data, length, &midi, &midi_length, 89, false);
        delete[] data;
        if (!converted)
        {
            I_Warning("Unable to convert MUS to MIDI !\n");
            return nullptr;
        }
        I_Debugf("Conversion done: new length is %d\n", midi_length);
        song = Synth_LoadSong(midi, midi_length);
        Mus2Midi::Free(midi);
    }
    else
    {
        song = Synth_LoadSong(data, length);
        delete[] data;
    }
    if (!song)
        I_Error("Synth player: failed to load MIDI file!\n");

    Synth_QuietFactor(synth_quiet);
    return new syn_player_c(song, loop);
}
