// Song playback: event timing and the song's end, voice allocation and
// stealing, pedal and note handling, pitch and panning rules, the master
// level, rendering through loops and envelopes, and the output converters.
#include "synth/sy_channel.h"
#include "synth/sy_output.h"
#include "synth/sy_playmidi.h"
#include "synth/sy_readmidi.h"
#include "tests/synth/synth_fixture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using synth_test::bytes_t;
using synth_test::Midi;
using synth_test::patch_sample_s;
using synth_test::Track;

// A 16-bit sample of n values: a square wave of the given half period
// and amplitude.
patch_sample_s Square(int n, int half_period = 50, int amplitude = 20000)
{
    patch_sample_s s;
    s.modes = 1;
    for (int i = 0; i < n; i++)
    {
        int16_t v = static_cast<int16_t>((i / half_period) % 2 ? -amplitude : amplitude);
        s.data.push_back(static_cast<uint8_t>(v & 0xFF));
        s.data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return s;
}

class playback_test : public synth_test::synth_fixture_c
{
protected:
    // Writes the patches and a configuration naming them: program 0 is
    // "tone", drum 36 "drum".
    void Init(const patch_sample_s &tone, int channels = 2, const patch_sample_s *drum = nullptr)
    {
        dir.Write("tone.pat", synth_test::MakePatch({tone}));
        dir.Write("drum.pat", synth_test::MakePatch({drum ? *drum : tone}));
        std::string config = dir.Write("synth.cfg", "bank 0\n0 tone.pat amp=100\n"
                                                    "drumset 0\n36 drum.pat amp=100\n");
        ASSERT_EQ(Synth_Init(config.c_str(), 44100, channels), 1);
        Synth_QuietFactor(1);
    }
    void TearDown() override
    {
        Synth_FreeSong(song);
        synth_fixture_c::TearDown();
    }

    void Start(const bytes_t &file)
    {
        Synth_FreeSong(song);
        song = Synth_LoadSong(file.data(), static_cast<int>(file.size()));
        ASSERT_NE(song, nullptr);
        Synth_Start(song);
    }

    // Renders in blocks of `block` frames until the song ends.
    std::vector<short> RenderAll(int channels = 2, int block = 4096)
    {
        std::vector<short> out;
        std::vector<short> buf(block * channels);
        for (;;)
        {
            int n = Synth_PlaySome(buf.data(), block);
            if (n < 1)
                break;
            out.insert(out.end(), buf.begin(), buf.begin() + n * channels);
        }
        return out;
    }

    int CountVoices(int status)
    {
        int count = 0;
        for (const Voice &v : voice)
            count += v.status == status;
        return count;
    }

    MidiSong *song = nullptr;
};

// At 96 ticks a quarter and 120 beats a minute one tick is 44100 / 192
// samples; the note sounds from sample 0.
constexpr double SAMPLES_PER_TICK = 44100.0 / 192.0;

TEST_F(playback_test, TheSongEndsAtItsLastEventAndRendersNothingAfter)
{
    Init(Square(40000));
    Start(Midi(0, {Track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0})}));
    int length = song->samples;
    EXPECT_EQ(length, static_cast<int>(96 * SAMPLES_PER_TICK));
    std::vector<short> buf(2 * 40000);
    EXPECT_EQ(Synth_PlaySome(buf.data(), 1000), 1000);
    EXPECT_EQ(Synth_Active(), 1);
    EXPECT_EQ(Synth_PlaySome(buf.data(), 40000), length - 1000);
    EXPECT_EQ(Synth_PlaySome(buf.data(), 4096), 0);
    EXPECT_EQ(Synth_Active(), 0);

    // Stopped, nothing plays; a new start begins again from sample 0.
    Synth_Start(song);
    Synth_Stop();
    EXPECT_EQ(Synth_PlaySome(buf.data(), 100), 0);
}

TEST_F(playback_test, RenderingIsTheSameWhateverTheBlockSizeAndTwice)
{
    patch_sample_s tone = Square(3000, 37);
    tone.modes = 1 | 4 | 64; // looping, with an envelope
    tone.loop_start = 2000;
    tone.loop_end = 5000;
    tone.envelope_rates[0] = tone.envelope_rates[1] = tone.envelope_rates[2] = 60;
    tone.envelope_rates[3] = tone.envelope_rates[4] = tone.envelope_rates[5] = 20;
    tone.envelope_offsets[0] = 250;
    tone.envelope_offsets[1] = tone.envelope_offsets[2] = 200;
    tone.vibrato[1] = 40;
    tone.vibrato[2] = 60;
    tone.tremolo[1] = 30;
    tone.tremolo[2] = 80;
    Init(tone);
    bytes_t file = Midi(0, {Track({0x00, 0x90, 60, 100, 0x10, 0x90, 64, 90, 0x10, 0xE0, 0x00, 0x50,
                                   0x30, 0x80, 60, 0, 0x20, 0x80, 64, 0, 0x60, 0xB0, 7, 100})});
    Start(file);
    std::vector<short> first = RenderAll(2, 4096);
    Start(file);
    std::vector<short> second = RenderAll(2, 4096);
    Start(file);
    std::vector<short> odd = RenderAll(2, 333);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, odd);
    EXPECT_EQ(static_cast<int>(first.size()), 2 * song->samples);
}

TEST_F(playback_test, NotesTakeFreeVoicesAndStealOnlyReleasedOnes)
{
    Init(Square(40000));
    // 14 melodic channels x 19 notes: more notes than voices.
    bytes_t events;
    for (int c = 0; c < 16; c++)
    {
        if (c == 9 || c == 15)
            continue;
        for (int n = 0; n < 19; n++)
            events.insert(events.end(), {0x00, static_cast<unsigned char>(0x90 | c),
                                         static_cast<unsigned char>(40 + n), 100});
    }
    Start(Midi(0, {Track(events)}));
    std::vector<short> buf(2 * 16);
    // Every event sits at sample 0, the end too.
    ASSERT_EQ(Synth_PlaySome(buf.data(), 1), 0);
    EXPECT_EQ(CountVoices(VOICE_ON), MAX_VOICES);
    // The highest-numbered free voice goes first; the notes beyond the
    // 256th are lost.
    EXPECT_EQ(voice[MAX_VOICES - 1].note, 40);
    EXPECT_EQ(voice[MAX_VOICES - 1].channel, 0);
    EXPECT_EQ(voice[0].channel, 14);

    // With every voice on but two released ones, new notes take the
    // quieter released voice first; voices that are on are never stolen.
    Start(Midi(0, {Track({0x00, 0x90, 60, 100, 0x00, 0x91, 61, 100, 0x00, 0x92, 62, 100,
                          0x10, 0x80, 60, 0})}));
    for (int i = 0; i < MAX_VOICES; i++)
    {
        voice[i].status = VOICE_ON;
        voice[i].channel = 3;
        voice[i].note = 1;
        voice[i].left_mix = 1000 + i;
        voice[i].panned = PANNED_CENTER;
    }
    voice[77].status = VOICE_OFF;
    voice[77].left_mix = 3000;
    voice[78].status = VOICE_SUSTAINED;
    voice[78].left_mix = 5;
    Synth_PlaySome(buf.data(), 1);
    EXPECT_EQ(voice[78].status, VOICE_ON);
    EXPECT_EQ(voice[78].note, 60);
    EXPECT_EQ(voice[77].status, VOICE_ON);
    EXPECT_EQ(voice[77].note, 61);
    int note62 = 0;
    for (const Voice &v : voice)
        note62 += v.note == 62;
    EXPECT_EQ(note62, 0);
}

TEST_F(playback_test, PedalRepeatedNotesAndControllersActOnTheirVoices)
{
    Init(Square(400000));
    struct case_s
    {
        const char *what;
        bytes_t events;
        // The voices of note 60 on channel 0 afterwards, by status.
        int on, sustained, off;
    } cases[] = {
        {"note off with the pedal down sustains",
         {0x00, 0xB0, 64, 127, 0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0}, 0, 1, 0},
        {"the pedal up releases a sustained note",
         {0x00, 0xB0, 64, 127, 0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0, 0x10, 0xB0, 64, 0}, 0, 0, 1},
        {"velocity 0 is a note off", {0x00, 0x90, 60, 100, 0x10, 0x90, 60, 0}, 0, 0, 1},
        {"a second note-on cuts the first", {0x00, 0x90, 60, 100, 0x10, 0x90, 60, 90}, 1, 0, 0},
        {"all sounds off cuts", {0x00, 0x90, 60, 100, 0x10, 0xB0, 120, 0}, 0, 0, 0},
        {"all notes off releases", {0x00, 0x90, 60, 100, 0x10, 0xB0, 123, 0}, 0, 0, 1},
        {"all notes off with the pedal down sustains",
         {0x00, 0xB0, 64, 127, 0x00, 0x90, 60, 100, 0x10, 0xB0, 123, 0}, 0, 1, 0},
        {"another channel's note off changes nothing", {0x00, 0x90, 60, 100, 0x10, 0x81, 60, 0}, 1, 0, 0},
    };
    // Every case's events lie within 32 ticks; the song goes on after.
    const int until = static_cast<int>(40 * SAMPLES_PER_TICK);
    std::vector<short> buf(2 * until);
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.what);
        bytes_t events = c.events;
        events.insert(events.end(), {0x60, 0x80, 1, 0});
        Start(Midi(0, {Track(events)}));
        ASSERT_EQ(Synth_PlaySome(buf.data(), until), until);
        int on = 0, sustained = 0, off = 0;
        for (const Voice &v : voice)
        {
            if (v.note != 60 || v.channel != 0)
                continue;
            on += v.status == VOICE_ON;
            sustained += v.status == VOICE_SUSTAINED;
            off += v.status == VOICE_OFF;
        }
        EXPECT_EQ(on, c.on);
        EXPECT_EQ(sustained, c.sustained);
        EXPECT_EQ(off, c.off);
    }
}

TEST_F(playback_test, PitchFollowsTheNoteTheWheelAndNotPreResampledDrums)
{
    const patch_sample_s short_drum = Square(4000);
    Init(Square(400000), 2, &short_drum);
    struct case_s
    {
        const char *what;
        bytes_t events;
        int note;
        double factor;
    } cases[] = {
        {"the root note plays at the recording rate", {}, 60, 1.0},
        {"an octave up doubles the step", {}, 72, 1.0},
        {"an octave down halves it", {}, 48, 1.0},
        {"the wheel at its top raises just under two semitones",
         {0x00, 0xE0, 0x7F, 0x7F}, 60, bend_coarse[1] * bend_fine[255]},
        {"the wheel at its bottom lowers two semitones", {0x00, 0xE0, 0x00, 0x00}, 60,
         1.0 / (bend_coarse[2] * bend_fine[0])},
        {"sensitivity 12 makes the top an octave",
         {0x00, 0xB0, 101, 0, 0x00, 0xB0, 100, 0, 0x00, 0xB0, 6, 12, 0x00, 0xE0, 0x7F, 0x7F}, 60,
         bend_coarse[11] * bend_fine[255]},
    };
    std::vector<short> buf(2 * 16);
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.what);
        bytes_t events = c.events;
        events.insert(events.end(), {0x00, 0x90, static_cast<unsigned char>(c.note), 100,
                                     0x60, 0x80, static_cast<unsigned char>(c.note), 0});
        Start(Midi(0, {Track(events)}));
        Synth_PlaySome(buf.data(), 1);
        int v = MAX_VOICES - 1;
        ASSERT_EQ(voice[v].status, VOICE_ON);
        double expected = freq_table[c.note] / 261626.0 * c.factor * 4096;
        EXPECT_NEAR(std::abs(voice[v].sample_increment), expected, expected * 1e-5 + 1);
    }

    // A drum is pre-resampled to its note: the wheel leaves it alone.
    Start(Midi(0, {Track({0x00, 0xE9, 0x7F, 0x7F, 0x00, 0x99, 36, 100, 0x60, 0x89, 36, 0})}));
    Synth_PlaySome(buf.data(), 1);
    const Voice &drum = voice[MAX_VOICES - 1];
    ASSERT_EQ(drum.status, VOICE_ON);
    EXPECT_EQ(drum.sample->sample_rate, 0);
    EXPECT_EQ(drum.sample_increment, 0);
}

TEST_F(playback_test, PanningChoosesTheMixingModeAndItsAmplitudes)
{
    struct case_s
    {
        int channels;
        int pan;
        int panned;
        // Left and right amplitude in units of a x g x 2^-20.
        double left, right;
    } cases[] = {
        {2, 64, PANNED_CENTER, 0.5, 0},
        {2, 30, PANNED_MYSTERY, 98.0 / 128, 30.0 / 128},
        {2, 100, PANNED_MYSTERY, 28.0 / 128, 100.0 / 128},
        {2, 2, PANNED_LEFT, 1, 0},
        {2, 126, PANNED_RIGHT, 1, 0},
        {1, 30, PANNED_CENTER, 0.5, 0},
    };
    std::vector<short> buf(2 * 16);
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, pan " << c.pan);
        Synth_Close();
        Init(Square(400000), c.channels);
        Start(Midi(0, {Track({0x00, 0xB0, 10, static_cast<unsigned char>(c.pan), 0x00, 0x90, 60, 127,
                              0x60, 0x80, 60, 0})}));
        Synth_PlaySome(buf.data(), 1);
        const Voice &v = voice[MAX_VOICES - 1];
        EXPECT_EQ(v.panned, c.panned);
        // Velocity 127, volume 90, expression 127; amp=100; quiet factor 1,
        // whose master level is a quarter of full.
        double a = static_cast<int>(127 * vol_table[90] * vol_table[127] * 16129.0);
        double g = 1.0 * 0.99993896484375 / 4;
        double unit = a * g / (1 << 20);
        EXPECT_NEAR(v.left_amp, c.left * unit, unit * 1e-6);
        if (c.panned == PANNED_MYSTERY)
        {
            EXPECT_NEAR(v.right_amp, c.right * unit, unit * 1e-6);
        }
    }
}

TEST_F(playback_test, QuietFactorAndVolumeScaleTheLevelAtOnce)
{
    Init(Square(400000));
    Start(Midi(0, {Track({0x00, 0x90, 60, 127, 0x60, 0x80, 60, 0})}));
    std::vector<short> buf(2 * 16);
    Synth_PlaySome(buf.data(), 1);
    const Voice &v = voice[MAX_VOICES - 1];
    const double normal = v.left_amp;
    struct case_s
    {
        int quiet, volume;
        double factor;
    } cases[] = {{0, 1, 2.0}, {1, 1, 1.0}, {2, 1, 0.5}, {3, 1, 0.25}, {-4, 1, 1.0},
                 {1, 5, 1.0}, {1, -3, 0.0}, {1, 0, 0.0}};
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "quiet " << c.quiet << " volume " << c.volume);
        Synth_SetVolume(c.volume);
        Synth_QuietFactor(c.quiet);
        EXPECT_NEAR(v.left_amp, normal * c.factor, normal * 1e-6);
    }
    Synth_SetVolume(1);
    Synth_QuietFactor(1);

    // A master volume message of 16383 is full level.
    Start(Midi(0, {Track({0x00, 0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x7F, 0x7F, 0xF7,
                          0x00, 0x90, 60, 127, 0x60, 0x80, 60, 0})}));
    Synth_PlaySome(buf.data(), 1);
    EXPECT_NEAR(v.left_amp, normal, normal * 1e-6);
    // Half of it, half the level.
    Start(Midi(0, {Track({0x00, 0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x20, 0xF7,
                          0x00, 0x90, 60, 127, 0x60, 0x80, 60, 0})}));
    Synth_PlaySome(buf.data(), 1);
    EXPECT_NEAR(v.left_amp, normal * 0.25 / 0.99993896484375, normal * 1e-6);
}

TEST_F(playback_test, ACutVoiceFadesWithinTwentySamples)
{
    Init(Square(400000, 100000, 30000));
    Start(Midi(0, {Track({0x00, 0xB0, 10, 64, 0x00, 0x90, 60, 127, 0x10, 0xB0, 120, 0,
                          0x60, 0x80, 1, 0})}));
    int cut = static_cast<int>(16 * SAMPLES_PER_TICK);
    std::vector<short> buf(2 * (cut + 100));
    ASSERT_EQ(Synth_PlaySome(buf.data(), cut + 100), cut + 100);
    EXPECT_GT(buf[2 * (cut - 1)], 1000);
    for (int i = cut + 20; i < cut + 100; i++)
        ASSERT_EQ(buf[2 * i], 0) << i;
    // It fell step by step, not at once.
    EXPECT_GT(buf[2 * (cut + 5)], 0);
    EXPECT_LT(buf[2 * (cut + 5)], buf[2 * (cut - 1)]);
    EXPECT_EQ(CountVoices(VOICE_FREE), MAX_VOICES);
}

TEST_F(playback_test, PlainLoopedAndPingPongSamplesRenderToTheirRules)
{
    // A ramp of values 0, 100, 200, ... makes every position readable.
    auto ramp = [](int n) {
        patch_sample_s s;
        s.modes = 1;
        for (int i = 0; i < n; i++)
        {
            int16_t v = static_cast<int16_t>(100 * (i + 1));
            s.data.push_back(static_cast<uint8_t>(v & 0xFF));
            s.data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
        return s;
    };
    Init(ramp(100));
    Start(Midi(0, {Track({0x00, 0x90, 60, 127, 0x60, 0x80, 60, 0})}));
    std::vector<short> buf(2 * 16);
    Synth_PlaySome(buf.data(), 1);
    const int v = MAX_VOICES - 1;
    Voice &vp = voice[v];

    // Plain: 100 values at step 1 from the start, asked for 200, make 101
    // (the last the guard value), report 100 and free the voice.
    vp.status = VOICE_ON;
    vp.sample_offset = 0;
    vp.sample_increment = 4096;
    int32_t count = 200;
    const int16_t *out = resample_voice(v, &count);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(vp.status, VOICE_FREE);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[99], 10000);
    EXPECT_EQ(out[100], 10000);

    // A step that truncated to nothing still moves on to the end.
    vp.status = VOICE_ON;
    vp.sample_offset = 0;
    vp.sample_increment = 0;
    count = 50;
    resample_voice(v, &count);
    EXPECT_EQ(count, 50);
    EXPECT_EQ(vp.sample_offset, 50);

    // A forward loop between values 20 and 40 keeps coming back.
    Sample &sp = *vp.sample;
    sp.modes |= MODES_LOOPING;
    sp.loop_start = 20 << 12;
    sp.loop_end = 40 << 12;
    vp.status = VOICE_ON;
    vp.sample_offset = 0;
    vp.sample_increment = 4096;
    count = 100;
    out = resample_voice(v, &count);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(vp.status, VOICE_ON);
    for (int i = 0; i < 100; i++)
    {
        // The loop end itself is played before the position moves back.
        int expected = i <= 40 ? i : 21 + (i - 41) % 20;
        ASSERT_EQ(out[i], 100 * (expected + 1)) << i;
    }

    // Released without an envelope it plays out to its end.
    vp.status = VOICE_OFF;
    count = 200;
    resample_voice(v, &count);
    EXPECT_EQ(vp.status, VOICE_FREE);

    // Ping-pong turns at each loop point and stays between them.
    sp.modes |= MODES_PINGPONG;
    vp.status = VOICE_ON;
    vp.sample_offset = 0;
    vp.sample_increment = 4096 * 3 / 2;
    count = 300;
    out = resample_voice(v, &count);
    EXPECT_EQ(count, 300);
    bool turned_down = false, turned_up = false;
    for (int i = 30; i < 300; i++)
    {
        ASSERT_GE(out[i], 100 * 20) << i;
        ASSERT_LE(out[i], 100 * 41) << i;
        if (out[i] < out[i - 1] && out[i - 1] > out[i - 2])
            turned_down = true;
        if (out[i] > out[i - 1] && out[i - 1] < out[i - 2])
            turned_up = true;
    }
    EXPECT_TRUE(turned_down);
    EXPECT_TRUE(turned_up);

    // A step longer than the whole loop still stays inside it.
    vp.sample_offset = 25 << 12;
    vp.sample_increment = 4096 * 57;
    count = 50;
    out = resample_voice(v, &count);
    for (int i = 0; i < 50; i++)
    {
        ASSERT_GE(out[i], 100 * 20) << i;
        ASSERT_LE(out[i], 100 * 41) << i;
    }
}

// The vibrato bends the step every few hundred samples, long before the
// voice reaches a loop that starts late in the sample: the opening still
// plays forward into the loop, which only then turns back.
TEST_F(playback_test, APingPongLoopWithVibratoPlaysItsOpeningFirst)
{
    // A rising ramp: each value tells the position it came from.
    patch_sample_s tone;
    tone.modes = 1 | 4 | 8; // 16-bit, looping, ping-pong
    const int n = 3000, start = 2000, end = 2500;
    auto value = [](int i) { return 10000 + 5 * i; };
    for (int i = 0; i < n; i++)
    {
        int16_t v = static_cast<int16_t>(value(i));
        tone.data.push_back(static_cast<uint8_t>(v & 0xFF));
        tone.data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    tone.loop_start = 2 * start;
    tone.loop_end = 2 * end;
    tone.vibrato[1] = 40;
    tone.vibrato[2] = 60;
    Init(tone, 1);
    Start(Midi(0, {Track({0x00, 0xB0, 7, 127, 0x00, 0x90, 60, 127, 0x83, 0x00, 0x80, 60, 0})}));
    std::vector<short> out(3000);
    ASSERT_EQ(Synth_PlaySome(out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
    const Sample *sp = voice[MAX_VOICES - 1].sample;
    ASSERT_NE(sp->vibrato_control_ratio, 0);
    ASSERT_LT(sp->vibrato_control_ratio, start / 2);

    // Rising from the first value until the loop's end turns it: at about
    // one value a sample, that takes nearly the whole opening.
    size_t turn = 1;
    while (turn < out.size() && out[turn] >= out[turn - 1])
        turn++;
    ASSERT_LT(turn, out.size()) << "never turned";
    EXPECT_GT(turn, static_cast<size_t>(start));
    const double level = out[0] / static_cast<double>(value(0));
    EXPECT_GE(out[turn - 1], value(end - 2) * level) << "turned at output " << turn;
    // Then it stays between the loop points.
    for (size_t i = turn; i < out.size(); i++)
    {
        ASSERT_GE(out[i], value(start - 2) * level) << i;
        ASSERT_LE(out[i], value(end + 2) * level) << i;
    }
}

TEST_F(playback_test, AHeldEnvelopeWaitsAtItsSustainUntilTheRelease)
{
    patch_sample_s tone = Square(40000);
    tone.modes = 1 | 4 | 64;
    tone.loop_start = 20000;
    tone.loop_end = 60000;
    // Fast stages (all six at 63 would read as "no envelope").
    for (int i = 0; i < 6; i++)
        tone.envelope_rates[i] = 62;
    tone.envelope_offsets[0] = 250;
    tone.envelope_offsets[1] = 240;
    tone.envelope_offsets[2] = 230;
    tone.envelope_offsets[3] = 100;
    tone.envelope_offsets[4] = 50;
    tone.envelope_offsets[5] = 0;
    Init(tone);
    Start(Midi(0, {Track({0x00, 0x90, 60, 127, 0x81, 0x00, 0x80, 60, 0, 0x81, 0x00, 0x80, 1, 0})}));
    std::vector<short> buf(2 * 32768);
    Synth_PlaySome(buf.data(), 4000);
    const Voice &v = voice[MAX_VOICES - 1];
    EXPECT_EQ(v.status, VOICE_ON);
    EXPECT_EQ(v.envelope_stage, 3);
    EXPECT_EQ(v.envelope_increment, 0);
    EXPECT_EQ(v.envelope_volume, 230 << 22);
    // After the release the later stages run to the end, freeing the voice.
    int release = static_cast<int>(128 * SAMPLES_PER_TICK);
    Synth_PlaySome(buf.data(), release - 4000 + 1);
    EXPECT_GT(v.envelope_stage, 3);
    Synth_PlaySome(buf.data(), 8000);
    EXPECT_EQ(v.status, VOICE_FREE);
}

TEST_F(playback_test, ConvertersHoldTheRangeAndWriteTheirForm)
{
    const int32_t values[] = {1 << 28, -(1 << 28), 0, 4096 * 1000, -4096 * 1000};
    int16_t s16[5];
    s32tos16(s16, values, 5);
    EXPECT_EQ(s16[0], 32767);
    EXPECT_EQ(s16[1], -32768);
    EXPECT_EQ(s16[2], 0);
    EXPECT_EQ(s16[3], 1000);
    EXPECT_EQ(s16[4], -1000);
    uint16_t u16[5];
    s32tou16(u16, values, 5);
    EXPECT_EQ(u16[0], 0xFFFF);
    EXPECT_EQ(u16[1], 0);
    EXPECT_EQ(u16[2], 0x8000);
    s32tos16x(u16, values, 5);
    EXPECT_EQ(u16[3], static_cast<uint16_t>((1000 << 8) | (1000 >> 8)));
    int8_t s8[5];
    s32tos8(s8, values, 5);
    EXPECT_EQ(s8[0], 127);
    EXPECT_EQ(s8[1], -128);
    uint8_t u8[5];
    s32tou8(u8, values, 5);
    EXPECT_EQ(u8[0], 255);
    EXPECT_EQ(u8[2], 128);
    s32toulaw(u8, values, 5);
    EXPECT_EQ(u8[0], 0x80); // loudest positive
    EXPECT_EQ(u8[1], 0x00); // loudest negative
    EXPECT_EQ(u8[2], 0xFF); // silence
}
}

namespace
{
TEST_F(playback_test, TheVelocityChoosesTheLayer)
{
    Init(Square(4000));
    dir.Write("tone.pat", synth_test::MakeLayeredPatch({{0, 63}, {64, 127}}, 255, 0, 0));
    struct case_s
    {
        int velocity;
        int layer;
    } cases[] = {{10, 0}, {63, 0}, {64, 1}, {100, 1}, {127, 1}};
    std::vector<short> buf(2 * 16);
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.velocity);
        Start(Midi(0, {Track({0x00, 0x90, 60, static_cast<unsigned char>(c.velocity), 0x60, 0x80, 60, 0})}));
        Synth_PlaySome(buf.data(), 1);
        const InstrumentLayer_s *layer = tonebank[0]->tone[0].instrument;
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->next, nullptr);
        const InstrumentLayer_s *expected = c.layer == 0 ? layer : layer->next;
        EXPECT_EQ(voice[MAX_VOICES - 1].sample, &expected->instrument->left_sample[0]);
    }
}
}

namespace
{
TEST_F(playback_test, MonoAndFourOrSixChannelsCarryTheStereoMix)
{
    // A centred note: the same level on both sides, and the same in mono.
    const bytes_t file = Midi(0, {Track({0x00, 0xB0, 10, 64, 0x00, 0x90, 60, 100, 0x20, 0x90, 67, 90,
                                         0x40, 0x80, 60, 0, 0x20, 0x80, 67, 0})});
    Init(Square(40000, 37));
    Start(file);
    std::vector<short> stereo = RenderAll(2);
    ASSERT_FALSE(stereo.empty());
    for (int channels : {1, 4, 6})
    {
        SCOPED_TRACE(channels);
        Synth_Close();
        Init(Square(40000, 37), channels);
        Start(file);
        std::vector<short> out = RenderAll(channels);
        ASSERT_EQ(out.size() / channels, stereo.size() / 2);
        for (size_t f = 0; f < stereo.size() / 2; f++)
        {
            ASSERT_EQ(out[f * channels], stereo[2 * f]) << f;
            if (channels == 1)
                continue;
            ASSERT_EQ(out[f * channels + 1], stereo[2 * f + 1]) << f;
            for (int k = 2; k < channels; k++)
                ASSERT_EQ(out[f * channels + k], 0) << f;
        }
    }
}

TEST_F(playback_test, ADrumMissingFromItsSetPlaysSetZerosPatch)
{
    const patch_sample_s drum = Square(4000);
    dir.Write("tone.pat", synth_test::MakePatch({Square(4000)}));
    dir.Write("drum.pat", synth_test::MakePatch({drum}));
    std::string config = dir.Write("synth.cfg", "bank 0\n0 tone.pat\ndrumset 0\n36 drum.pat\n"
                                                "drumset 1\n40 drum.pat\n");
    ASSERT_EQ(Synth_Init(config.c_str(), 44100, 2), 1);
    // Drum set 1 on channel 10; note 36 is only in set 0.
    Start(Midi(0, {Track({0x00, 0xC9, 1, 0x00, 0x99, 36, 100, 0x60, 0x89, 36, 0})}));
    std::vector<short> buf(2 * 16);
    Synth_PlaySome(buf.data(), 1);
    const Voice &v = voice[MAX_VOICES - 1];
    ASSERT_EQ(v.status, VOICE_ON);
    EXPECT_EQ(v.sample, &drumset[0]->tone[36].instrument->instrument->left_sample[0]);
}
}
