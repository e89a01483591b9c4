// The MIDI-out MUS player: MUS scores sequenced event by event onto the
// MIDI output device from a 14 ms timer, the level set on the device's
// synthesizer line and restored at shut-down.
#ifndef KRAG_S_MUS_OUT_H
#define KRAG_S_MUS_OUT_H

#include <atomic>
#include <cstdint>

#include "src/sound/s_music.h"

struct win32_mixer_t;

// Opens the device, its mixer line and the timer; false (after printing
// why) when any is missing.
bool I_StartupMUS();
// Closes them; harmless when they are not open.
void I_ShutdownMUS();

// Replaces the current player by a started one for a copy of the MUS
// data; null when the device is not open or the data is not MUS.
abstract_music_c *I_PlayNativeMusic(const unsigned char *data, int length, float gain, bool loop);

class w32_mus_player_c : public abstract_music_c
{
public:
    w32_mus_player_c(const unsigned char *data, int length);
    ~w32_mus_player_c() override;

    void Close() override;
    void Play(bool loop) override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Ticker() override;
    void Volume(float gain) override;

    // One sequencer tick, on the timer's thread.
    void SysTicker();

    // The live player, or null.
    static w32_mus_player_c *current;

private:
    unsigned char *data;
    int length;
    const unsigned char *header;
    const unsigned char *pos;
    // Read by the timer's thread, written by the main thread.
    std::atomic<bool> blocked;
    std::atomic<bool> looping;
    int ticks_left;
    uint8_t last_volume[16];
    // The unhandled event types already warned about, one bit each: a
    // looping score full of them would otherwise warn thousands of times
    // a second for as long as it plays.
    uint8_t warned_types;

    const unsigned char *ScoreStart() const;
    const unsigned char *End() const { return data + length; }
    // Ends the score: a looping one goes back to its start, any other
    // stops with every note off.
    void ScoreEnd();
};

#endif
