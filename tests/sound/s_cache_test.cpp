// The sound cache: formats told apart by their first bytes, the base
// game's lumps at their own rates, the silent fallback reported once per
// definition, and both IWADs' sound lumps.
#include <gtest/gtest.h>

#include <map>

#include "plib/sound_data.h"
#include "qsl/host.h"
#include "src/sound/s_cache.h"
#include "tests/support/mount.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/temp_dir.h"

namespace
{
using krag_test::BaseGameLump;
using krag_test::Le16;
using krag_test::Le32;
using krag_test::MakeSoundDef;

// Loads sound definitions through S_CacheLoad and checks the decoded rate, length, samples,
// reference count and printed warnings. The fixture writes one temporary IWAD with base-game, WAV,
// Ogg and damaged lumps and mounts it once for the suite; before each test the device format and
// the global error flags are reset, and after it the cache is cleared. CheckIwadSounds mounts an
// installed IWAD instead and compares the decoded sounds with the raw lump bytes.
std::string StereoWav(int rate, int frames, short left, short right)
{
    std::string data;
    for (int i = 0; i < frames; i++)
        data += Le16(left & 0xFFFF) + Le16(right & 0xFFFF);
    std::string fmt = Le16(1) + Le16(2) + Le32(rate) + Le32(rate * 4) + Le16(4) + Le16(16);
    std::string body = "WAVE" + std::string("fmt ") + Le32(16) + fmt + "data" +
                       Le32(static_cast<int>(data.size())) + data;
    return "RIFF" + Le32(static_cast<int>(body.size())) + body;
}

class SoundCacheTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Static, so that the directory and the WAD in it outlive this function and are still
        // there when the tests read lumps.
        static krag_test::temp_dir_c dir;
        std::string wad = dir.File("cache.wad");
        // The two ends of the byte range and the values around 128, where the decoded sign
        // changes. Its six entries are the length of 6 expected for the DS lumps built from it.
        std::vector<unsigned char> ramp = { 0, 1, 127, 128, 129, 255 };
        krag_test::wad_writer_c(true)
            .Add("DS3000", BaseGameLump(3000, ramp))
            .Add("DS6000", BaseGameLump(6000, ramp))
            .Add("DS8000", BaseGameLump(8000, ramp))
            .Add("DS44100", BaseGameLump(44100, ramp))
            .Add("DSEMPTY", std::string(4, '\0'))
            .Add("DSEIGHT", BaseGameLump(11025, {}))
            .Add("DSTINY", "abc")
            .Add("DSWAV", StereoWav(22050, 100, 1000, 3000))
            .Add("DSOGG1", krag_test::EncodeOgg(1, 22050, 5000))
            .Add("DSOGG2", krag_test::EncodeOgg(2, 44100, 5000))
            .Add("DSOGG3", krag_test::EncodeOgg(3, 22050, 5000))
            .Add("DSOGG0", krag_test::EncodeOgg(1, 22050, 0))
            .Add("DSBADOGG", "OggS but nothing after")
            .WriteTo(wad);
        krag_test::Mount({ { wad, FILEKIND_IWAD } }, dir.Path());
    }
    void SetUp() override
    {
        // The 44100 Hz set here is also the rate the table below expects of every silent fallback.
        krag_test::SetDeviceFormat(44100, 16, true, true, 1024);
        // These flags are globals that a test may change; with strict_errors left on, a missing
        // lump would be fatal instead of a warning.
        strict_errors = false;
        no_warnings = false;
    }
    void TearDown() override { S_CacheClearAll(); }
};

TEST_F(SoundCacheTest, FormatsByTheirFirstBytes)
{
    // A length of 256 marks the silent fallback, and the loop relies on that to decide when to
    // check for zeros, so no row with real sound may have this length. Both 3000 and 6000 Hz draw
    // a warning, but only 3000 is changed, to 4000.
    struct
    {
        const char *lump;
        int freq, length;
        const char *warning;  // empty: none
    } cases[] = {
        { "DS3000", 4000, 6, "WARNING: Sound Load: weird frequency: 3000 Hz\n" },
        { "DS6000", 6000, 6, "WARNING: Sound Load: weird frequency: 6000 Hz\n" },
        { "DS8000", 8000, 6, "" },
        { "DS44100", 44100, 6, "" },
        // No samples after the header: silence, noted only in the debug file.
        { "DSEMPTY", 44100, 256, "" },
        { "DSEIGHT", 44100, 256, "" },
        { "DSTINY", 44100, 256, "WARNING: SFX Loader: Error loading data.\n" },
        { "DSWAV", 22050, 100, "" },
        { "DSOGG1", 22050, 5000, "" },
        { "DSOGG2", 44100, 5000, "" },
        { "DSOGG3", 44100, 256, "WARNING: OGG Sfx Loader: too many channels: 3\n" },
        { "DSOGG0", 44100, 256, "WARNING: OGG SFX Loader: no samples!\n" },
        { "DSBADOGG", 44100, 256, "WARNING: Failed to load OGG sound (corrupt ogg?) error=-132\n" },
        { "DSNONE", 44100, 256, "WARNING: SFX Loader: Missing sound lump: DSNONE\n" },
    };
    for (const auto &c : cases)
    {
        sfxdef_c *def = MakeSoundDef(c.lump, c.lump);
        plib::sound_data_c *data = nullptr;
        // Printed returns the captured text, so the loaded data comes out through the captured
        // variable.
        std::string out = krag_test::Printed([&] { data = S_CacheLoad(def); });
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->freq, c.freq) << c.lump;
        EXPECT_EQ(data->length, c.length) << c.lump;
        EXPECT_EQ(data->mode, plib::SOUND_MODE_MONO) << c.lump;
        EXPECT_EQ(data->owner, def);
        // Each load takes one reference, even when it is served from the cache: the count goes
        // from 1 to 2 here, and two releases bring it back to 0.
        EXPECT_EQ(data->ref_count, 1);
        EXPECT_EQ(out, c.warning) << c.lump;
        if (c.length == 256)
            for (int i = 0; i < 256; i++)
                ASSERT_EQ(data->data_left[i], 0) << c.lump;

        // Once loaded, a definition plays from the cache without a word.
        EXPECT_EQ(krag_test::Printed([&] { EXPECT_EQ(S_CacheLoad(def), data); }), "");
        EXPECT_EQ(data->ref_count, 2);
        S_CacheRelease(data);
        S_CacheRelease(data);
        EXPECT_EQ(data->ref_count, 0);
    }
}

TEST_F(SoundCacheTest, SamplesAndKeys)
{
    sfxdef_c *first = MakeSoundDef("first", "DS8000");
    sfxdef_c *second = MakeSoundDef("second", "DS8000");
    plib::sound_data_c *a = S_CacheLoad(first);
    plib::sound_data_c *b = S_CacheLoad(second);
    EXPECT_NE(a, b) << "the key is the definition, not the lump";
    // The ramp decoded as (b - 128) * 256: 0 gives -32768, 1 gives -127 * 256 = -32512, 128 gives
    // 0 and 255 gives 32512.
    const short expected[] = { -32768, -32512, -256, 0, 256, 32512 };
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(a->data_left[i], expected[i]);
    EXPECT_EQ(b->data_left[5], 32512);

    // A stereo WAV is stored mono, its sides mixed together.
    plib::sound_data_c *wav = S_CacheLoad(MakeSoundDef("wav", "DSWAV"));
    // The mean of the two sides, (1000 + 3000) / 2 = 2000, with one step allowed for rounding.
    EXPECT_NEAR(wav->data_left[50], 2000, 1);

    // A stereo Ogg stream is mono too; its sine is heard, not silence.
    plib::sound_data_c *ogg = S_CacheLoad(MakeSoundDef("ogg", "DSOGG2"));
    int peak = 0;
    for (int i = 0; i < ogg->length; i++)
        peak = std::max(peak, std::abs(static_cast<int>(ogg->data_left[i])));
    // The fixture's sine has amplitude 0.5, about 16384 on the 16-bit scale. The bounds leave room
    // for lossy coding, yet would catch two sides added without halving, which would peak near
    // full scale.
    EXPECT_GT(peak, 12000);
    EXPECT_LT(peak, 20000);
}

TEST_F(SoundCacheTest, MissingDataUnderStrictCheckingIsFatal)
{
    strict_errors = true;
    sfxdef_c *def = MakeSoundDef("lost", "DSLOST");
    KRAG_EXPECT_FATAL(S_CacheLoad(def), "SFX Loader: Missing sound lump: DSLOST\n");
    // The base game's empty placeholders never end a strict run.
    sfxdef_c *empty = MakeSoundDef("empty", "DSEMPTY");
    EXPECT_EQ(S_CacheLoad(empty)->length, 256);

    sfxdef_c *file = MakeSoundDef("file", "DSLOST");
    // The definition now has both a file name and a missing lump. The expected message speaks of
    // the file, so the file name takes precedence.
    file->file_name.Set("no/such/sound.wav");
    KRAG_EXPECT_FATAL(S_CacheLoad(file), "SFX Loader: Can't Find File '");
    strict_errors = false;
}

TEST_F(SoundCacheTest, ReleasingBelowZeroIsAnInternalError)
{
    sfxdef_c *def = MakeSoundDef("once", "DS8000");
    plib::sound_data_c *data = S_CacheLoad(def);
    // This release takes the count from 1 to 0, so the next one finds nothing left to release and
    // trips the assertion.
    S_CacheRelease(data);
    KRAG_EXPECT_FATAL(S_CacheRelease(data), "Assertion 'data->ref_count >= 1' failed");
}

// Every sound lump of an IWAD decodes at its own rate as (b - 128) * 256;
// the 4-byte placeholders give silence without a word.
void CheckIwadSounds(const char *iwad, int expected_lumps, int expected_silent)
{
    // GTEST_SKIP returns from this function only, which is enough because the tests calling it do
    // nothing else.
    if (!krag_test::HaveFile(iwad))
        GTEST_SKIP() << iwad << " is not installed";
    krag_test::temp_dir_c cache;
    krag_test::Mount({ { iwad, FILEKIND_IWAD } }, cache.Path());

    int count = 0;
    int silent = 0;
    std::map<int, int> rates;
    for (int lump = 0; lump < numlumps; lump++)
    {
        const char *name = W_GetLumpName(lump);
        // numlumps spans every mounted file, so lumps from files other than the first are passed
        // over to keep the expected counts exact.
        if (strncmp(name, "DS", 2) != 0 || W_GetFileForLump(lump) != 0)
            continue;
        int length = 0;
        unsigned char *bytes = reinterpret_cast<unsigned char *>(W_ReadLumpAlloc(lump, &length));
        count++;
        sfxdef_c *def = MakeSoundDef(name, name);
        plib::sound_data_c *data = nullptr;
        std::string out = krag_test::Printed([&] { data = S_CacheLoad(def); });
        EXPECT_EQ(out, "") << name;
        // The header takes 8 bytes, so a lump no longer than that has no samples and must load as
        // 256 samples of silence.
        if (length <= 8)
        {
            silent++;
            EXPECT_EQ(data->length, 256) << name;
        }
        else
        {
            // The rate is stored low byte first: 0x11 and 0x2B give 0x2B11 = 11025.
            int rate = bytes[2] | (bytes[3] << 8);
            rates[rate]++;
            EXPECT_EQ(data->freq, rate) << name;
            ASSERT_EQ(data->length, length - 8) << name;
            for (int i = 0; i < data->length; i++)
                ASSERT_EQ(data->data_left[i], (bytes[8 + i] - 128) * 256) << name << " " << i;
        }
        delete[] bytes;
    }
    EXPECT_EQ(count, expected_lumps);
    for (const auto &r : rates)
    {
        EXPECT_GE(r.first, 11025);
        EXPECT_LE(r.first, 44100);
    }
    EXPECT_EQ(silent, expected_silent);
    // These tests have no fixture to clear the cache for them.
    S_CacheClearAll();
}

TEST(SoundCacheIwad, Freedoom1) { CheckIwadSounds(krag_test::FREEDOOM1, 67, 0); }
// Of the 107 sound lumps, 4 are placeholders expected to load as silence.
TEST(SoundCacheIwad, Freedoom2) { CheckIwadSounds(krag_test::FREEDOOM2, 107, 4); }
}  // namespace
