// Music control: looks a playlist number up, loads its lump or file,
// recognises the data by its first bytes and hands it to the Ogg, the
// synthesizer or the MIDI-out player; forwards pause, volume and the tic
// to the current player; starts and stops the music back ends.
#include "src/sound/s_music.h"

#include <climits>
#include <cstring>

#include "plib/file.h"
#include "qsl/playlist.h"
#include "src/engine/e_dirs.h"
#include "src/system/i_system.h"
#include "src/engine/m_misc.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_mus_out.h"
#include "src/sound/s_ogg.h"
#include "src/sound/s_sound.h"
#include "src/sound/s_synth.h"
#include "src/engine/w_wad.h"

// Keeps at most one player, music_player, together with the entry it was started for.
// S_ChangeMusic deletes the old player, finds the entry, and picks the new player by the entry's
// type or, failing that, by the data's first bytes. The pause, volume and tic calls go to that
// player and do nothing when there is none. I_StartupMusic brings the back ends up, and a failure
// of one doesn't keep the other from starting. The queue_player_c methods hold the status changes
// for players that feed the mixer's queue.
abstract_music_c *music_player = nullptr;
int entry_playing = -1;
bool entry_looped = false;
char errordesc[256];
bool musicpaused = false;

int music_volume = 8;
// 0 sends MUS data to the MIDI-out player, any other value to the synthesizer. Other data that
// isn't Ogg goes to the synthesizer whatever this says.
int music_device = 1;
int synth_quiet = 1;
bool nomusic = false;

void I_StartupMusic()
{
    errordesc[0] = 0;
    if (nomusic)
        return;
    musicpaused = false;
    if (I_StartupMUS())
        I_Printf("I_StartupMusic: MUS Music Init OK\n");
    if (S_StartupSynth())
        I_Printf("I_StartupMusic: Synth Init OK\n");
    else
        I_Printf("I_StartupMusic: Synth Init FAILED\n");
}

// I_ShutdownMUS deletes the current MIDI-out player, so music_player must let go of it first or it
// would point at freed memory.
void I_ShutdownMusic()
{
    // The MIDI-out player goes with its device.
    if (music_player && music_player == w32_mus_player_c::current)
        music_player = nullptr;
    I_ShutdownMUS();
}

// The flag keeps a player that has queued nothing from stopping the shared queue.
void queue_player_c::StopQueue()
{
    if (queued)
        S_QueueStop();
    queued = false;
}

// A status other than playing or paused is left as it is.
void queue_player_c::Stop()
{
    StopQueue();
    if (status == MUSIC_PLAYING || status == MUSIC_PAUSED)
        status = MUSIC_STOPPED;
}

void queue_player_c::Pause()
{
    if (status == MUSIC_PLAYING)
        status = MUSIC_PAUSED;
}

void queue_player_c::Resume()
{
    if (status == MUSIC_PAUSED)
        status = MUSIC_PLAYING;
}

void I_PostMusicError(const char *text)
{
    errordesc[0] = 0;
    // Text longer than 255 characters is cut, and strncpy adds no terminator then, so the last
    // byte is set by hand.
    strncpy(errordesc, text, sizeof(errordesc) - 1);
    errordesc[sizeof(errordesc) - 1] = 0;
}

const char *I_MusicReturnError()
{
    return errordesc;
}

// Leaves entry_playing alone; S_StopMusic and S_ChangeMusic set it themselves.
static void DeletePlayer()
{
    if (!music_player)
        return;
    music_player->Stop();
    delete music_player;
    music_player = nullptr;
}

// The whole lump or file of an entry, a new[] block; null after the
// warning that says why.
static unsigned char *LoadMusicData(const pl_entry_c *play, int *length)
{
    plib::file_c *file = nullptr;
    if (play->infotype == MUSINF_LUMP)
    {
        int lump = W_CheckNumForName2(play->info.GetString());
        if (lump < 0)
        {
            I_Warning("S_ChangeMusic: LUMP '%s' not found.\n", play->info.GetString());
            return nullptr;
        }
        file = W_OpenLump(lump);
    }
    else if (play->infotype == MUSINF_FILE)
    {
        std::string path = M_ComposeFileName(game_dir.c_str(), play->info.GetString());
        file = plib::FS_Open(path.c_str(), plib::FS_OPEN_READ | plib::FS_OPEN_BINARY);
        if (!file)
        {
            I_Warning("S_ChangeMusic: Can't Find File '%s'\n", path.c_str());
            return nullptr;
        }
    }
    else
    {
        I_Printf("S_ChangeMusic: invalid method %d for MUS/MIDI\n", play->infotype);
        return nullptr;
    }

    *length = file->GetLength();
    unsigned char *data = file->LoadIntoMemory(INT_MAX);
    delete file;
    if (!data || *length <= 0)
    {
        delete[] data;
        I_Warning("S_ChangeMusic: Error loading data.\n");
        return nullptr;
    }
    // The caller compares the first three bytes, so shorter data must not reach it.
    if (*length <= 3)
    {
        delete[] data;
        I_Printf("S_ChangeMusic: ignored short data (%d bytes)\n", *length);
        return nullptr;
    }
    return data;
}

// Starts an entry from the playlist; a number below 1 stops the music. Asking again for an entry
// that was started without looping plays it from the beginning.
void S_ChangeMusic(int entry, bool looping)
{
    if (nomusic)
        return;
    if (entry < 1)
    {
        S_StopMusic();
        return;
    }
    // The looping music goes on undisturbed, whatever the new request says.
    if (entry == entry_playing && entry_looped)
        return;

    DeletePlayer();
    // Recorded before the lookup and the load. A looping entry that fails is therefore not tried
    // again on each request, until another entry or S_StopMusic changes this.
    entry_playing = entry;
    entry_looped = looping;

    const pl_entry_c *play = playlist.Find(entry);
    if (!play)
    {
        I_Warning("Could not find music entry [%d]\n", entry);
        return;
    }

    float gain = S_SliderGain(music_volume);
    if (play->type == MUS_MP3)
    {
        I_Warning("S_ChangeMusic: MP3 music no longer supported.\n");
        return;
    }
    // An entry marked as Ogg skips the loading below, since its player is given the entry and not
    // the bytes.
    if (play->type == MUS_OGG)
    {
        music_player = S_PlayOGGMusic(play, gain, looping);
        return;
    }

    int length = 0;
    unsigned char *data = LoadMusicData(play, &length);
    if (!data)
        return;

    if (memcmp(data, "Ogg", 3) == 0)
    {
        // The bytes served just to recognise the format; the Ogg player starts from the entry.
        delete[] data;
        music_player = S_PlayOGGMusic(play, gain, looping);
    }
    else if (memcmp(data, "MUS", 3) == 0)
    {
        if (music_device == 0)
        {
            // The MIDI-out player copies the score, so the block is freed here. On the synthesizer
            // paths this function passes the block on and doesn't free it.
            music_player = I_PlayNativeMusic(data, length, gain, looping);
            delete[] data;
        }
        else
            music_player = S_PlaySynth(data, length, true, gain, looping);
    }
    else
        music_player = S_PlaySynth(data, length, false, gain, looping);
}

// Clearing the entry lets the same looping number start again later, which the early return in
// S_ChangeMusic would otherwise prevent.
void S_StopMusic()
{
    DeletePlayer();
    entry_playing = -1;
    entry_looped = false;
}

void S_PauseMusic()
{
    if (music_player)
        music_player->Pause();
}

void S_ResumeMusic()
{
    if (music_player)
        music_player->Resume();
}

void S_MusicTicker()
{
    if (music_player)
        music_player->Ticker();
}

// Reaches the current player; a later one gets its gain from music_volume when S_ChangeMusic
// starts it.
void S_ChangeMusicVolume()
{
    if (music_player)
        music_player->Volume(S_SliderGain(music_volume));
}
