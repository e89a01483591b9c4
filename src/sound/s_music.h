// Music control: one piece plays at a time, asked for by playlist number;
// the data's first bytes choose its player behind one interface, and the
// music back ends start and stop with the program.
#ifndef KRAG_S_MUSIC_H
#define KRAG_S_MUSIC_H

// A music player. Every operation runs on the main thread.
class abstract_music_c
{
public:
    // Stops if playing and releases everything.
    virtual ~abstract_music_c() {}

    // Stops and unloads; the player may be reopened or deleted.
    virtual void Close() = 0;
    // Starts from the beginning; `loop` restarts the music at its end.
    virtual void Play(bool loop) = 0;
    // Stops; the music stays loaded.
    virtual void Stop() = 0;
    // Halts without losing the position, and continues.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Once per tic: feeds the mixer or the device.
    virtual void Ticker() = 0;
    // The player's own output level, 0 to 1.
    virtual void Volume(float gain) = 0;
};

// The status of the queue-fed players.
enum
{
    MUSIC_NONE = 0,
    MUSIC_PLAYING = 1,
    MUSIC_PAUSED = 2,
    MUSIC_STOPPED = 3
};

// What the players that feed the mixer's music queue share: their status,
// pausing (the queued buffers play on), and stopping, which flushes what
// they queued. Their level is the queue channel's, set every tic.
class queue_player_c : public abstract_music_c
{
public:
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Ticker() override { Feed(); }
    void Volume(float) override {}

protected:
    int status = MUSIC_NONE;
    bool looping = false;
    // Buffers of this player may be in the queue: playing, or the tail of
    // a piece that has ended and still plays out.
    bool queued = false;

    // Fills every free queue buffer while playing.
    virtual void Feed() = 0;
    // Flushes the queue when it may hold buffers of this player.
    void StopQueue();
};

// The current player, null when none.
extern abstract_music_c *music_player;
// The playlist number last asked for (-1: none), and whether it loops.
extern int entry_playing;
extern bool entry_looped;
// The last sound or music error, at most 255 characters.
extern char errordesc[256];
extern bool musicpaused;

// Called by the system start-up after the sound device, and by its
// shut-down (more than once is harmless).
void I_StartupMusic();
void I_ShutdownMusic();
void I_PostMusicError(const char *text);
const char *I_MusicReturnError();

// Configuration settings: music volume 0..19, the MIDI device choice (0
// sends MUS to the MIDI output device, 1 to the synthesizer) and the
// synthesizer's quietening.
extern int music_volume;
extern int music_device;
extern int synth_quiet;
// No music: switched off on the command line.
extern bool nomusic;

void S_ChangeMusic(int entry, bool looping);
void S_StopMusic();
void S_PauseMusic();
void S_ResumeMusic();
void S_MusicTicker();
void S_ChangeMusicVolume();

#endif
