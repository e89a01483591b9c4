// Instrument loading: GF1 patches from freepats and from small fixtures,
// their conversion and their errors, and the substitutes lent to programs
// and drum notes without a patch.
#include "synth/sy_common.h"
#include "synth/sy_config.h"
#include "synth/sy_instrum.h"
#include "tests/synth/synth_fixture.h"

namespace
{
using synth_test::MakeLayeredPatch;
using synth_test::MakePatch;
using synth_test::patch_sample_s;

// Writes small GF1 patches to disk, loads them and checks the converted samples, the logged errors
// and the substitutes given to entries without a working patch. SetUp() opens the synthesizer at
// 44100 Hz with an empty bank, because loading converts for the output rate. Load() returns a
// chain of layers that the test must hand to free_layer. Tests about banks call Synth_Init again
// with their own configuration, mark the wanted entries with MAGIC_LOAD_INSTRUMENT and let
// load_missing_instruments resolve them.
class instrument_test : public synth_test::synth_fixture_c
{
protected:
    void SetUp() override
    {
        std::string config = dir.Write("synth.cfg", "bank 0\n");
        ASSERT_EQ(Synth_Init(config.c_str(), 44100, 2), 1);
    }

    // The patch is written as fixture.pat whatever `name` says; `name` is only what the loader is
    // asked for. A test can thus leave out the extension or ask for a file that doesn't exist.
    InstrumentLayer_s *Load(const std::string &patch, std::string *log = nullptr,
                            const char *name = "fixture.pat")
    {
        dir.Write("fixture.pat", patch);
        krag_test::log_capture_c capture;
        InstrumentLayer_s *layer = load_instrument(name, -1, -1, -1, -1, -1, -1);
        if (log)
            *log = capture.Text();
        return layer;
    }
};

TEST_F(instrument_test, EightBitUnsignedDataBecomesSigned16Bit)
{
    patch_sample_s s;
    // The lowest, middle and highest unsigned bytes. Each becomes (byte - 128) * 256: 0x00 gives
    // -32768, 0x80 gives 0 and 0xFF gives 127 * 256 = 32512.
    s.data = {0x00, 0x80, 0xFF};
    s.modes = MODES_UNSIGNED;
    InstrumentLayer_s *layer = Load(MakePatch({s}));
    ASSERT_NE(layer, nullptr);
    const Sample &sample = layer->instrument->sample[0];
    EXPECT_EQ(sample.data[0], -32768);
    EXPECT_EQ(sample.data[1], 0);
    EXPECT_EQ(sample.data[2], 32512);
    // Lengths and loop points are fixed point with 12 fraction bits, so three values are stored as
    // 3 * 4096 = 12288.
    EXPECT_EQ(sample.data_length, 3 << 12);
    // Panning comes in steps of eight, and the 4 puts the value in the middle of its step: step 7
    // gives 60.
    EXPECT_EQ(sample.panning, 7 * 8 + 4);
    free_layer(layer);
}

TEST_F(instrument_test, TrailingZerosAreTrimmedAndLoopsHeldToTheData)
{
    patch_sample_s tail; // 16-bit: 4 loud values then 100 zeros, loop in the zeros
    tail.modes = MODES_16BIT | MODES_LOOPING;
    // Low byte first, these are 0x4000, 0x4000, -0x4000 and 0x4000. The negative one matters for
    // the volume checked below: the average is taken over magnitudes, as with signs it would be
    // only 0x2000. The expected volume is 28672 / 16384 = 1.75.
    tail.data = {0x00, 0x40, 0x00, 0x40, 0x00, 0xC0, 0x00, 0x40};
    tail.data.resize(8 + 200, 0);
    // Loop points in a patch are byte offsets, so 50 and 150 are values 25 and 75. Only four
    // values survive the trimming, no loop is left inside them, and the looping flag has to go.
    tail.loop_start = 50;
    tail.loop_end = 150;
    patch_sample_s silent;
    // An unsigned 0x80 is silence, so all ten values could be trimmed; one is kept, so that the
    // sample is never empty.
    silent.data.assign(10, 0x80);
    silent.modes = MODES_UNSIGNED;
    patch_sample_s wild; // loop points far outside the data
    wild.modes = MODES_LOOPING;
    wild.data.assign(16, 0x40);
    // The start lies inside the 16 values and stays at 2. Only the end is pulled back, to 16,
    // which still leaves a valid loop.
    wild.loop_start = 2;
    wild.loop_end = 0xFFFFFFF0u;
    InstrumentLayer_s *layer = Load(MakePatch({tail, silent, wild}));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->instrument->samples, 3);
    const Sample *samples = layer->instrument->sample;
    EXPECT_EQ(samples[0].data_length, 4 << 12);
    EXPECT_FALSE(samples[0].modes & MODES_LOOPING);
    EXPECT_EQ(samples[1].data_length, 1 << 12);
    EXPECT_EQ(samples[2].data_length, 16 << 12);
    EXPECT_TRUE(samples[2].modes & MODES_LOOPING);
    EXPECT_EQ(samples[2].loop_start, 2 << 12);
    EXPECT_EQ(samples[2].loop_end, 16 << 12);
    // Automatic volume: the loud part averages 0x4000.
    EXPECT_DOUBLE_EQ(samples[0].volume, 28672.0 / 0x4000);
    free_layer(layer);
}

TEST_F(instrument_test, BadPatchesAreRefusedWithTheirReason)
{
    patch_sample_s s;
    s.data.assign(64, 1);
    std::string good = MakePatch({s});
    std::string wrong_magic = good;
    wrong_magic[3] = 'X';
    // stated_length replaces the length written in the sample header without changing the data, so
    // the header promises more than the file holds.
    patch_sample_s huge = s;
    huge.stated_length = 0x7FFFFFFF;
    // With 12 fraction bits a signed 32-bit position ends at 2^31 / 4096 = 524288 values, and
    // 2000000 bytes exceed that even as 16-bit values.
    patch_sample_s too_long = s;
    too_long.stated_length = 2000000; // within the stated bound, but more than a sample can hold
    // Every pitch divides by these two.
    patch_sample_s no_root = s;
    no_root.root_freq = 0;
    patch_sample_s no_rate = s;
    no_rate.rate = 0;
    std::string twenty_layers = good;
    // Turns the plain patch into one with extension layers by writing the mark and the layer count
    // straight into its header bytes. Twenty is one more than the nineteen that
    // ExtensionLayersCarryTheirRangesVolumeDelayAndClass loads.
    twenty_layers.replace(93, 6, "SF2EXT");
    twenty_layers[152] = 20;
    struct case_s
    {
        const char *what;
        std::string patch;
        const char *error;
    };
    // The sample header starts at byte 239, so a cut at 200 falls into the headers before it and
    // the file is no instrument at all, while a cut at 239 + 50 falls inside the sample header.
    // Where a good sample precedes the bad one, the message must name sample 1, not 0.
    const case_s cases[] = {
        {"empty", "", "fixture.pat: not an instrument"},
        {"short header", good.substr(0, 200), "fixture.pat: not an instrument"},
        {"wrong magic", wrong_magic, "fixture.pat: not an instrument"},
        {"two instruments", MakePatch({s}, 2), "Can't handle patches with 2 instruments"},
        {"three layers", MakePatch({s}, 1, 3), "Can't handle instruments with 3 layers"},
        {"truncated sample header", good.substr(0, 239 + 50), "Error reading sample 0"},
        {"truncated data", good.substr(0, good.size() - 1), "Error reading sample 0"},
        {"huge length", MakePatch({s, huge}), "Error reading sample 1"},
        {"too long", MakePatch({too_long}), "Error reading sample 0"},
        {"root frequency 0", MakePatch({s, no_root}), "Error reading sample 1"},
        {"recording rate 0", MakePatch({no_rate}), "Error reading sample 0"},
        {"twenty extension layers", twenty_layers, "fixture.pat: not an instrument"},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string log;
        EXPECT_EQ(Load(c.patch, &log), nullptr);
        EXPECT_NE(log.find(c.error), std::string::npos) << log;
    }
    std::string log;
    // A good fixture.pat is on disk here, so the failure is due to the name alone.
    EXPECT_EQ(Load(good, &log, "absent"), nullptr);
    EXPECT_NE(log.find("Instrument `absent' can't be found."), std::string::npos) << log;
}

TEST_F(instrument_test, NameWithoutExtensionAndInOtherCaseIsFound)
{
    patch_sample_s s;
    s.data.assign(8, 0x40);
    dir.Write("Piano.PAT", MakePatch({s}));
    // "fixture" must be completed to fixture.pat.
    InstrumentLayer_s *layer = Load(MakePatch({s}), nullptr, "fixture");
    ASSERT_NE(layer, nullptr);
    free_layer(layer);
    // Only Piano.PAT was written, so this lookup has to ignore case.
    layer = load_instrument("piano.pat", -1, -1, -1, -1, -1, -1);
    ASSERT_NE(layer, nullptr);
    free_layer(layer);
}

TEST_F(instrument_test, ProgramFallbackStaysInItsBlockOfEight)
{
    // The second argument is the number of the attempt, not a distance. Program 0 has no lower
    // neighbour in its block and goes up to 1; the third attempt for 9 gives 11, still within 8 to
    // 15.
    EXPECT_EQ(fallback_program(5, 1), 4);
    EXPECT_EQ(fallback_program(0, 1), 1);
    EXPECT_EQ(fallback_program(9, 3), 11);
    // -1 means there is no substitute: these programs, at both ends of 96 to 103 and of 112 to
    // 127, borrow from nobody.
    EXPECT_EQ(fallback_program(96, 1), -1);
    EXPECT_EQ(fallback_program(103, 1), -1);
    EXPECT_EQ(fallback_program(112, 1), -1);
    EXPECT_EQ(fallback_program(127, 1), -1);
    // Drum notes follow their own order: 36 tries 40 first, then 38, and then has nothing left.
    EXPECT_EQ(fallback_drum(36, 1), 40);
    EXPECT_EQ(fallback_drum(36, 2), 38);
    EXPECT_EQ(fallback_drum(36, 3), -1);
    EXPECT_EQ(fallback_drum(80, 1), 79);
}

TEST_F(instrument_test, MissingInstrumentsBorrowOrGoUnheard)
{
    patch_sample_s s;
    s.data.assign(32, 0x40);
    dir.Write("four.pat", MakePatch({s}));
    dir.Write("kick.pat", MakePatch({s}));
    // Program 4 has a working patch and program 5 names a file that doesn't exist. The drum set
    // names only note 38.
    std::string config = dir.Write("synth.cfg", "bank 0\n4 four.pat\n5 lost.pat\n"
                                                "drumset 0\n38 kick.pat\n");
    ASSERT_EQ(Synth_Init(config.c_str(), 44100, 2), 1);
    tonebank[0]->tone[5].instrument = MAGIC_LOAD_INSTRUMENT;
    drumset[0]->tone[36].instrument = MAGIC_LOAD_INSTRUMENT; // borrows 38 at distance 2
    // This note counts twice among the four errors: once for having no patch name and once for
    // staying unheard.
    drumset[0]->tone[60].instrument = MAGIC_LOAD_INSTRUMENT; // no patch, no substitute
    krag_test::log_capture_c capture;
    // The failed program, the two unnamed drum notes and the unheard one.
    EXPECT_EQ(load_missing_instruments(), 4);
    std::string log = capture.Text();
    const ToneBankEntry &five = tonebank[0]->tone[5];
    // Borrowing shares the lender's layers instead of loading a second copy, so the pointers must
    // be equal. Program 4 was never marked for loading itself.
    EXPECT_EQ(five.instrument, tonebank[0]->tone[4].instrument);
    EXPECT_EQ(five.borrowed, 1);
    EXPECT_NE(log.find("Couldn't load instrument lost.pat (tone bank 0, program 5)"), std::string::npos) << log;
    EXPECT_NE(log.find("No instrument mapped to tone bank 0, program 5 - remapped to program 4"),
              std::string::npos) << log;
    EXPECT_EQ(drumset[0]->tone[36].instrument, drumset[0]->tone[38].instrument);
    EXPECT_NE(log.find("No instrument mapped to drum set 0, program 36 - remapped to program 38"),
              std::string::npos) << log;
    EXPECT_EQ(drumset[0]->tone[60].instrument, nullptr);
    EXPECT_NE(log.find("No instrument mapped to drum set 0, program 60 - this instrument will not be heard"),
              std::string::npos) << log;
    EXPECT_EQ(current_tune_number, 1);
}

TEST_F(instrument_test, DefaultPatchThatFailsKeepsTheDefaultProgram)
{
    std::string config = dir.Write("synth.cfg", "default nothing.pat\n");
    // A default patch that can't be loaded doesn't make the set-up fail; it only leaves the
    // default instrument null.
    ASSERT_EQ(Synth_Init(config.c_str(), 44100, 2), 1);
    EXPECT_EQ(default_program, 0);
    EXPECT_EQ(default_instrument, nullptr);
}

// Every patch freepats configures loads, melodic and drum, with sane
// positions inside its data.
TEST_F(instrument_test, EveryFreepatsPatchLoads)
{
    if (!synth_test::HaveFreepats())
        GTEST_SKIP() << "freepats is not installed";
    // The example configuration read through our own "dir" line (as the
    // build writes it beside the game), at the two rates players use most.
    struct case_s
    {
        std::string config;
        int rate;
    } cases[] = {{synth_test::WriteFreepatsConfig(dir), 44100},
                 {synth_test::WriteFreepatsConfig(dir), 22050}};
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.config << " at " << c.rate);
        // SetUp() and then the first round leave the synthesizer open, so it is closed before it
        // is set up at the next rate.
        Synth_Close();
        FILE *probe = fopen(c.config.c_str(), "r");
        if (!probe)
            continue;
        fclose(probe);
        ASSERT_EQ(Synth_Init(c.config.c_str(), c.rate, 2), 1);
        int named = 0;
        for (ToneBank *bank : {tonebank[0], drumset[0]})
            for (ToneBankEntry &entry : bank->tone)
                if (entry.name)
                {
                    entry.instrument = MAGIC_LOAD_INSTRUMENT;
                    named++;
                }
        // The loops below check only named entries and would pass without testing anything if the
        // configuration had been read as nearly empty.
        ASSERT_GT(named, 100);
        EXPECT_EQ(load_missing_instruments(), 0);
        for (ToneBank *bank : {tonebank[0], drumset[0]})
            for (const ToneBankEntry &entry : bank->tone)
            {
                if (!entry.name)
                    continue;
                SCOPED_TRACE(entry.name);
                ASSERT_NE(entry.instrument, nullptr);
                const PatchInstrument *patch = entry.instrument->instrument;
                ASSERT_GT(patch->samples, 0);
                for (int i = 0; i < patch->samples; i++)
                {
                    const Sample &sample = patch->sample[i];
                    EXPECT_GT(sample.data_length, 0);
                    if (sample.modes & MODES_LOOPING)
                    {
                        EXPECT_LT(sample.loop_start, sample.loop_end);
                        // The loop end is one past the last looped value and may therefore equal
                        // the length.
                        EXPECT_LE(sample.loop_end, sample.data_length);
                    }
                }
            }
        // Drum notes are pre-resampled to the output rate and lose their
        // loops; the snare roll, too long to pre-resample at 44100 Hz,
        // keeps its rate and is pitched by the resampler.
        const Sample &kick = drumset[0]->tone[35].instrument->instrument->sample[0];
        // A rate of 0 marks a sample already converted to the output rate; the roll below keeps a
        // nonzero one.
        EXPECT_EQ(kick.sample_rate, 0);
        EXPECT_FALSE(kick.modes & MODES_LOOPING);
        const Sample &roll = drumset[0]->tone[25].instrument->instrument->sample[0];
        EXPECT_FALSE(roll.modes & MODES_LOOPING);
        // Nothing is required of the roll's rate at 22050 Hz, where the resampled data would be
        // half as long as at 44100 Hz.
        if (c.rate == 44100)
        {
            EXPECT_NE(roll.sample_rate, 0);
        }
    }
}
}

TEST_F(instrument_test, ExtensionLayersCarryTheirRangesVolumeDelayAndClass)
{
    // Nineteen adjoining key ranges of six notes each: 0 to 5, 6 to 11, and so on up to 108 to
    // 113.
    std::vector<std::pair<int, int>> ranges;
    for (int i = 0; i < 19; i++)
        ranges.push_back({i * 6, i * 6 + 5});
    // The volume of 510 is stored relative to 255, giving 2.0. The delay of 9 exceeds the limit,
    // so it becomes 44100 * 5 / 1000 = 220 output samples, rounded down.
    InstrumentLayer_s *first = Load(MakeLayeredPatch(ranges, 510, 9, 3));
    ASSERT_NE(first, nullptr);
    int count = 0;
    // The layers are chained in the order of the file, so `count` also picks the range each one
    // must carry.
    for (InstrumentLayer_s *layer = first; layer; layer = layer->next, count++)
    {
        SCOPED_TRACE(count);
        EXPECT_EQ(layer->lo, ranges[count].first);
        EXPECT_EQ(layer->hi, ranges[count].second);
        ASSERT_EQ(layer->instrument->left_samples, 1);
        EXPECT_EQ(layer->instrument->right_samples, 0);
        const Sample &sample = layer->instrument->left_sample[0];
        EXPECT_DOUBLE_EQ(sample.volume, 510 / 255.0);
        // The delay is held to 5 ms.
        EXPECT_EQ(sample.envelope_rate[6], 44100 * 5 / 1000);
        EXPECT_EQ(sample.exclusive_class, 3);
    }
    EXPECT_EQ(count, 19);
    free_layer(first);
}

TEST_F(instrument_test, AReversedSampleIsTurnedRoundAndLoops)
{
    patch_sample_s s;
    s.modes = MODES_16BIT | MODES_REVERSE;
    // Ten 16-bit values from 100 to 1000, low byte first: 300 is 0x012C and is written as 0x2C,
    // 0x01. No two are alike, so the order can be read off the result.
    for (int i = 1; i <= 10; i++)
    {
        s.data.push_back(static_cast<uint8_t>(i * 100 & 0xFF));
        s.data.push_back(static_cast<uint8_t>(i * 100 >> 8));
    }
    s.loop_start = 4;  // bytes: values 2..
    s.loop_end = 12;   // ..6
    std::string log;
    InstrumentLayer_s *layer = Load(MakePatch({s}), &log);
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(log.find("Reverse loop in fixture.pat"), std::string::npos) << log;
    const Sample &sample = layer->instrument->sample[0];
    // The data is turned round by whole 16-bit values, not by bytes, so the last value, 1000,
    // comes first intact.
    EXPECT_EQ(sample.data[0], 1000);
    EXPECT_EQ(sample.data[9], 100);
    // The patch set only MODES_REVERSE; once the data is turned round it becomes an ordinary
    // forward loop. Its ends swap roles: the new start is 20 - 12 = 8 bytes and the new end 20 - 4
    // = 16.
    EXPECT_TRUE(sample.modes & MODES_LOOPING);
    EXPECT_FALSE(sample.modes & MODES_REVERSE);
    // 20 bytes: the loop 4..12 becomes 8..16, values 4..8.
    EXPECT_EQ(sample.loop_start >> 12, 4);
    EXPECT_EQ(sample.loop_end >> 12, 8);
    free_layer(layer);
}
