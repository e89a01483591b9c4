// Shared pieces of the sound tests: a device format set without SDL, sound
// definitions made on the spot, and base-game sound lumps.
#ifndef KRAG_TESTS_SOUND_FIXTURE_H
#define KRAG_TESTS_SOUND_FIXTURE_H

#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qsl/sounds.h"
#include "src/system/i_sound.h"
#include "tests/support/args.h"
#include "tests/support/wad_writer.h"

namespace krag_test
{
// The published device format, as the platform's start-up sets it.
inline void SetDeviceFormat(int freq, int bits, bool stereo, bool is_signed, int frag_pairs)
{
    nosound = false;
    dev_freq = freq;
    dev_bits = bits;
    dev_stereo = stereo;
    dev_signed = is_signed;
    dev_bytes_per_sample = bits / 8 * (stereo ? 2 : 1);
    dev_frag_pairs = frag_pairs;
}

// Opens SDL's audio device the way start-up does, asking for 44100 Hz,
// 16 bits and stereo, on SDL's disk driver writing to `capture` with a
// buffer every `delay_ms` milliseconds (faster than real time).
inline void OpenDiskAudio(const std::string &capture, const char *delay_ms)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", delay_ms, 1);
    ASSERT_EQ(SDL_Init(0), 0);
    SetArguments({ "krag2" });
    nosound = false;
    var_sample_rate = 4;
    var_sound_bits = 1;
    var_sound_stereo = 1;
    I_StartupSound();
    ASSERT_FALSE(nosound);
    ASSERT_EQ(dev_freq, 44100);
    ASSERT_EQ(dev_bits, 16);
    ASSERT_TRUE(dev_stereo);
}

// A definition appended to sfxdefs, playing `lump`.
inline sfxdef_c *MakeSoundDef(const char *name, const char *lump)
{
    sfxdef_c *def = new sfxdef_c;
    def->name.Set(name);
    snprintf(def->lump_name, sizeof(def->lump_name), "%s", lump);
    def->volume = 1.0f;
    def->max_distance = 4000.0f;
    def->normal.num = 1;
    def->normal.sounds[0] = sfxdefs.GetSize();
    sfxdefs.Append(def);
    return def;
}

// A base-game sound lump: format 3, the rate, then unsigned 8-bit samples.
inline std::string BaseGameLump(int rate, const std::vector<unsigned char> &samples)
{
    std::string lump = Le16(3) + Le16(rate) + Le32(static_cast<int>(samples.size()));
    lump.append(samples.begin(), samples.end());
    return lump;
}
}

#endif
