// Music control over a test PWAD and the queue-fed players: which player
// the data's first bytes choose, the rules for asking again, the failures
// that leave silence, and what the mixer plays of Ogg and synthesized
// music: loops joined sample for sample, stereo folded for a mono device,
// and the ends of pieces heard whole.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <cstring>
#include <string>
#include <vector>

#include "plib/filesys.h"
#include "plib/sound_data.h"
#include "qsl/playlist.h"
#include "src/engine/e_dirs.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_mus_out.h"
#include "src/sound/s_music.h"
#include "src/sound/s_ogg_source.h"
#include "src/sound/s_synth.h"
#include "synth/synth.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/mount.h"
#include "tests/support/mus_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/synth/synth_fixture.h"

namespace
{
// The Ogg pieces are encoded at this rate and the device runs at it too, so nothing has to be
// resampled and the tests can compare samples for equality.
constexpr int RATE = 44100;
constexpr int FRAG = 1024;

// Every lump and playlist entry the tests ask for, by number.
enum
{
    // Numbering starts at 1 because S_ChangeMusic takes 0 and below as a request to stop.
    E_MIDI = 1,
    E_MIDI_HOLDING_OGG,
    E_MUS,
    E_OGG_SHORT,
    E_SHORT_DATA,
    E_MISSING_LUMP,
    E_MP3,
    E_OGG_THREE_CHANNELS,
    E_MIDI_NO_NOTES,
    E_MIDI_ONE_INSTANT,
    E_OGG_STEREO,
    E_MIDI_LONG,
    E_OGG_FILE,
    E_TRACK,
    E_MIDI_HOLDING_MUS,
};

std::string Ogg(int channels, int frames)
{
    return krag_test::EncodeOgg(channels, RATE, frames);
}

// A sine tone patch and songs of it: one note held for `ticks` at 96 ticks
// a quarter (229.6875 samples a tick).
std::string SongBytes(int ticks, int note = 60)
{
    // Program 0 is selected before the note, both at time 0. synth.cfg gives that program the tone
    // patch, so a different program here would need a line there.
    synth_test::bytes_t events = {0x00, 0xC0, 0, 0x00, 0x90, static_cast<unsigned char>(note), 100};
    // A delta time up to 127 fits in one MIDI byte, so a longer wait is cut into steps, each
    // carried by a volume event that sets the same value again. 96 ticks take one step; 2000 ticks
    // take fifteen of 127 and one of 95.
    for (int left = ticks; left > 0;)
    {
        int step = std::min(left, 127);
        events.insert(events.end(), {static_cast<unsigned char>(step), 0xB0, 7, 100});
        left -= step;
    }
    // The loop has already spent the whole wait, so the release follows at delta 0.
    events.insert(events.end(), {0x00, 0x80, static_cast<unsigned char>(note), 0});
    synth_test::bytes_t file = synth_test::Midi(0, {synth_test::Track(events)});
    return std::string(file.begin(), file.end());
}

// A one-track song of the given events.
std::string MidiOf(const synth_test::bytes_t &events)
{
    synth_test::bytes_t file = synth_test::Midi(0, {synth_test::Track(events)});
    return std::string(file.begin(), file.end());
}

std::string TonePatch()
{
    synth_test::patch_sample_s s;
    s.modes = 1 | 4; // 16-bit, looping
    // A period of 100 samples fits 20 whole times into 2000, so the looped tone wraps without a
    // jump.
    for (int i = 0; i < 2000; i++)
    {
        int16_t v = static_cast<int16_t>(12000 * sin(i * 2 * M_PI / 100));
        // Low byte first, as the patch samples are stored.
        s.data.push_back(static_cast<uint8_t>(v & 0xFF));
        s.data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    s.loop_start = 0;
    // Counted in bytes: 2000 samples of two bytes, which makes the loop the whole of the data.
    s.loop_end = 4000;
    return synth_test::MakePatch({s});
}

// The decoded frames of an Ogg stream, interleaved as it has them.
std::vector<short> DecodeOgg(const std::string &bytes, int *channels)
{
    // The source reads straight from the caller's string, which has to stay alive until the
    // decoding is done.
    ogg_memory_source_s src = {reinterpret_cast<const unsigned char *>(bytes.data()), 0, bytes.size(), false};
    OggVorbis_File vf;
    std::vector<short> pcm;
    // On failure the result is empty and *channels is left as it was. Callers start it at 0, so
    // their check of the channel count catches this too.
    if (ov_open_callbacks(&src, &vf, nullptr, 0, ogg_memory_callbacks) < 0)
        return pcm;
    *channels = ov_info(&vf, -1)->channels;
    char buf[8192];
    int section;
    long got;
    // Asks for little-endian, signed 16-bit samples. The return value is a count of bytes, 0 at
    // the end of the stream and negative for a damaged or missing stretch, which is skipped.
    while ((got = ov_read(&vf, buf, sizeof(buf), 0, 2, 1, &section)) != 0)
    {
        if (got < 0)
            continue;
        // Two bytes a sample, so `got` bytes add got / 2 values, all channels counted.
        const short *s = reinterpret_cast<const short *>(buf);
        pcm.insert(pcm.end(), s, s + got / 2);
    }
    ov_clear(&vf);
    return pcm;
}

// What the tests need again after the set-up: the encoded pieces are kept so that a test can
// decode the very bytes the player was given and compare.
struct shared_s
{
    krag_test::temp_dir_c dir;
    std::string ogg_short = Ogg(1, 5000);
    std::string ogg_stereo = Ogg(2, 20000);
    std::string mus;
};

shared_s &Shared()
{
    // Built on the first call and handed out again on later ones. The mount and the playlist are
    // global, so building twice would append every entry a second time.
    static shared_s *shared = nullptr;
    if (shared)
        return *shared;
    shared = new shared_s;
    krag_test::mus_writer_c mus;
    mus.Control(0, 0, 0).Play(0, 60, 100).Delay(35).Release(0, 60).Delay(35).End();
    shared->mus = mus.Bytes();

    krag_test::wad_writer_c wad;
    // Some lumps disagree with their entries on purpose: MIDOGG holds Ogg data and MIDMUS holds
    // MUS data, yet both are listed as MIDI. MIDSONG's 96 ticks hold the note for 22050 frames.
    // MIDLONG's 2000 ticks come to 459375, far more than the 65536 frames that fill the queue.
    wad.Add("MIDSONG", SongBytes(96))
        .Add("MIDOGG", shared->ogg_short)
        .Add("MUSSONG", shared->mus)
        .Add("MIDMUS", shared->mus)
        .Add("OGGSHORT", shared->ogg_short)
        .Add("SHORT", std::string("MT", 2))
        .Add("OGG3CH", Ogg(3, 3000))
        .Add("NONOTES", MidiOf({0x00, 0xB0, 7, 100}))
        .Add("INSTANT", MidiOf({0x00, 0x90, 60, 100}))
        .Add("OGGST", shared->ogg_stereo)
        .Add("MIDLONG", SongBytes(2000));
    std::string pwad = shared->dir.File("music.wad");
    EXPECT_TRUE(wad.WriteTo(pwad));
    std::string ogg_file = shared->dir.Write("tune.ogg", shared->ogg_short);
    krag_test::Mount({{pwad, FILEKIND_PWAD}}, shared->dir.File("cache"));

    // NOSUCH is not among the lumps above, and tune.mp3 is never written: the test of failures
    // expects a message about the format, not about a missing file.
    struct entry_s
    {
        int number, type, infotype;
        std::string info;
    } entries[] = {
        {E_MIDI, MUS_MIDI, MUSINF_LUMP, "MIDSONG"},
        {E_MIDI_HOLDING_OGG, MUS_MIDI, MUSINF_LUMP, "MIDOGG"},
        {E_MUS, MUS_MUS, MUSINF_LUMP, "MUSSONG"},
        {E_OGG_SHORT, MUS_OGG, MUSINF_LUMP, "OGGSHORT"},
        {E_SHORT_DATA, MUS_MIDI, MUSINF_LUMP, "SHORT"},
        {E_MISSING_LUMP, MUS_MIDI, MUSINF_LUMP, "NOSUCH"},
        {E_MP3, MUS_MP3, MUSINF_FILE, "tune.mp3"},
        {E_OGG_THREE_CHANNELS, MUS_OGG, MUSINF_LUMP, "OGG3CH"},
        {E_MIDI_NO_NOTES, MUS_MIDI, MUSINF_LUMP, "NONOTES"},
        {E_MIDI_ONE_INSTANT, MUS_MIDI, MUSINF_LUMP, "INSTANT"},
        {E_OGG_STEREO, MUS_OGG, MUSINF_LUMP, "OGGST"},
        {E_MIDI_LONG, MUS_MIDI, MUSINF_LUMP, "MIDLONG"},
        {E_OGG_FILE, MUS_OGG, MUSINF_FILE, ogg_file},
        {E_TRACK, MUS_MIDI, MUSINF_TRACK, "1"},
        {E_MIDI_HOLDING_MUS, MUS_MIDI, MUSINF_LUMP, "MIDMUS"},
    };
    for (const entry_s &e : entries)
    {
        pl_entry_c *entry = new pl_entry_c;
        entry->number = e.number;
        entry->type = e.type;
        entry->infotype = e.infotype;
        entry->info.Set(e.info.c_str());
        playlist.Append(entry);
    }

    // The synthesizer's configuration in a game directory of its own.
    game_dir = shared->dir.File("game");
    plib::FS_MakeDir(game_dir.c_str());
    shared->dir.Write("game/tone.pat", TonePatch());
    shared->dir.Write("game/synth.cfg", "bank 0\n0 tone.pat amp=100\ndrumset 0\n");
    // The format is set before the synthesizer starts, so that it starts with the rate the tests
    // expect of its buffers.
    krag_test::SetDeviceFormat(RATE, 16, true, true, FRAG);
    EXPECT_TRUE(S_StartupSynth());
    return *shared;
}

// Each test gets fresh channels and a fresh queue, while the mounted data, the playlist and the
// started synthesizer are shared by them all.
class music_test : public ::testing::Test
{
protected:
    void SetUp() override { Open(true); }
    void TearDown() override { Close(); }

    void Open(bool stereo)
    {
        Shared();
        krag_test::SetDeviceFormat(RATE, 16, stereo, true, FRAG);
        // These are globals that tests change and do not always put back: the test of the MIDI
        // device leaves music_device at 0. Setting them here keeps the tests independent of their
        // order.
        nomusic = false;
        music_device = 1;
        synth_quiet = 1;
        music_volume = 19;
        S_InitChannels(MIN_CHANNELS);
        S_QueueInit();
        // Full scale: the mixer hands each queued sample through unchanged.
        queue_chan->volume_L = queue_chan->volume_R = 4096;
    }

    // Undoes Open in reverse: the player goes before the queue it feeds, and the queue before the
    // channels. A test can call it and then Open to change the device format.
    void Close()
    {
        S_StopMusic();
        S_QueueShutdown();
        S_FreeChannels();
    }

    // What the mixer plays in `frames` frames, a tic's work of the player
    // before each device buffer; interleaved on a stereo device.
    std::vector<short> Mix(int frames)
    {
        const int channels = dev_stereo ? 2 : 1;
        std::vector<short> out;
        std::vector<short> buf(FRAG * channels);
        // Whole device buffers are mixed, and the surplus is cut off afterwards but has been
        // played all the same. Mix(15100) mixes 15 buffers, 15360 frames, so a following call
        // would start 260 frames later than the returned samples suggest. Use multiples of FRAG
        // where two calls must join.
        for (int done = 0; done < frames; done += FRAG)
        {
            // The ticker runs first so that the player can refill the queue before the mixer draws
            // on it.
            S_MusicTicker();
            S_MixAllChannels(buf.data(), FRAG * dev_bytes_per_sample);
            out.insert(out.end(), buf.begin(), buf.end());
        }
        out.resize(frames * channels);
        return out;
    }

    // The buffer the queue plays first: its length and rate.
    std::pair<int, int> FrontBuffer()
    {
        // With nothing queued the pair is {0, 0}, which matches no expected buffer.
        if (!queue_chan || !queue_chan->data)
            return {0, 0};
        return {queue_chan->data->length, queue_chan->data->freq};
    }

    // A song rendered alone, as the player renders it.
    static std::vector<short> RenderAlone(const std::string &midi)
    {
        // Synth_PlaySome takes no song, so the synthesizer plays one at a time: render here before
        // a player is started, not while one is playing.
        MidiSong *song = Synth_LoadSong(reinterpret_cast<const unsigned char *>(midi.data()),
                                        static_cast<int>(midi.size()));
        EXPECT_NE(song, nullptr);
        std::vector<short> out;
        if (!song)
            return out;
        // The same factor that Open puts in synth_quiet; another one would scale the samples and
        // spoil the comparison.
        Synth_QuietFactor(1);
        Synth_Start(song);
        std::vector<short> buf(2 * 4096);
        int n;
        // The count returned is in stereo frames, so 2 * n values are kept. The last block may be
        // shorter than 4096, and 0 or less ends the song.
        while ((n = Synth_PlaySome(buf.data(), 4096)) > 0)
            out.insert(out.end(), buf.begin(), buf.begin() + 2 * n);
        Synth_FreeSong(song);
        return out;
    }
};

TEST_F(music_test, TheFirstBytesChooseThePlayer)
{
    // The length of the front buffer tells the players apart. The synthesizer fills 4096 frames at
    // a time and the Ogg player 8192, or the whole piece when it is shorter, hence 5000.
    struct case_s
    {
        const char *what;
        int entry;
        // The front buffer's frames and rate; 0 for no player.
        int frames, freq;
    } cases[] = {
        {"MIDI data: the synthesizer's 4096-frame buffers", E_MIDI, 4096, RATE},
        {"Ogg data in a MIDI entry: the Ogg player, read whole", E_MIDI_HOLDING_OGG, 5000, RATE},
        {"MUS data: converted for the synthesizer", E_MUS, 4096, RATE},
        {"MUS data in a MIDI entry: the synthesizer too", E_MIDI_HOLDING_MUS, 4096, RATE},
        {"an Ogg entry", E_OGG_SHORT, 5000, RATE},
        {"an Ogg file, by the path as written", E_OGG_FILE, 5000, RATE},
        {"an Ogg stream of 8192 frames and more", E_OGG_STEREO, 8192, RATE},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.what);
        S_ChangeMusic(c.entry, false);
        EXPECT_NE(music_player, nullptr);
        // No ticker has run yet, so S_ChangeMusic itself must have queued the first buffer.
        EXPECT_EQ(FrontBuffer(), std::make_pair(c.frames, c.freq));
        S_StopMusic();
        EXPECT_EQ(music_player, nullptr);
        EXPECT_EQ(S_QueuePlayingCount(), 0);
    }
}

TEST_F(music_test, FailuresLeaveSilenceWithTheirMessage)
{
    struct case_s
    {
        const char *what;
        int entry;
        const char *message;
    } cases[] = {
        {"an unknown number", 99, "Could not find music entry [99]"},
        {"a missing lump", E_MISSING_LUMP, "S_ChangeMusic: LUMP 'NOSUCH' not found."},
        {"data of 3 bytes or fewer", E_SHORT_DATA, "S_ChangeMusic: ignored short data (2 bytes)"},
        {"MP3", E_MP3, "S_ChangeMusic: MP3 music no longer supported."},
        {"a track number", E_TRACK, "S_ChangeMusic: invalid method 1 for MUS/MIDI"},
        {"Ogg of three channels", E_OGG_THREE_CHANNELS, "oggplayer_c: music of 3 channels is not played."},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Something plays before: it is stopped whatever follows.
        S_ChangeMusic(E_MIDI_LONG, true);
        ASSERT_NE(music_player, nullptr);
        std::string log = krag_test::Printed([&] { S_ChangeMusic(c.entry, true); });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(music_player, nullptr);
        EXPECT_EQ(S_QueuePlayingCount(), 0);
        // The request is still recorded: asked again looping, it is ignored.
        EXPECT_EQ(entry_playing, c.entry);
        // The recorded request was a looping one, and that is what makes this one be ignored
        // although it does not loop. A fresh attempt would print the failure again.
        EXPECT_EQ(krag_test::Printed([&] { S_ChangeMusic(c.entry, false); }), "");
        S_StopMusic();
    }
}

TEST_F(music_test, AskingAgainKeepsALoopAndRestartsAnythingElse)
{
    S_ChangeMusic(E_MIDI_LONG, true);
    abstract_music_c *first = music_player;
    ASSERT_NE(first, nullptr);
    // Moves the song 8192 frames on, so that the next request meets music in the middle of
    // playing.
    Mix(8 * FRAG);
    // Looping: left alone, even when the new request does not loop.
    S_ChangeMusic(E_MIDI_LONG, false);
    EXPECT_EQ(music_player, first);
    EXPECT_TRUE(entry_looped);

    // Not looping: started again from the beginning.
    S_ChangeMusic(E_MIDI, false);
    std::vector<short> once = Mix(4 * FRAG);
    S_ChangeMusic(E_MIDI, false);
    EXPECT_EQ(entry_playing, E_MIDI);
    EXPECT_FALSE(entry_looped);
    // Had the second request been ignored, this would carry on from frame 4096 instead of
    // repeating the opening.
    EXPECT_EQ(Mix(4 * FRAG), once);

    // 0 and below only stop.
    for (int entry : {0, -5})
    {
        S_ChangeMusic(E_MIDI, true);
        S_ChangeMusic(entry, true);
        EXPECT_EQ(music_player, nullptr);
        EXPECT_EQ(entry_playing, -1);
        EXPECT_FALSE(entry_looped);
    }

    // Switched off on the command line: nothing at all.
    nomusic = true;
    S_ChangeMusic(E_MIDI, true);
    EXPECT_EQ(music_player, nullptr);
    // Unlike a request that fails on its data, one made with music switched off is not recorded.
    EXPECT_EQ(entry_playing, -1);
    nomusic = false;
}

TEST_F(music_test, MusForTheMidiDeviceWithoutOneStaysSilent)
{
    music_device = 0;
    // The start-up fails here, and that is what leaves MUS data without a player while
    // music_device is 0.
    std::string log = krag_test::Printed([] { EXPECT_FALSE(I_StartupMUS()); });
    EXPECT_NE(log.find("I_StartupMUS: Couldn't load the midi mixer"), std::string::npos) << log;
    S_ChangeMusic(E_MUS, true);
    EXPECT_EQ(music_player, nullptr);
    EXPECT_EQ(S_QueuePlayingCount(), 0);
    // MIDI data still goes to the synthesizer.
    S_ChangeMusic(E_MIDI, true);
    EXPECT_NE(music_player, nullptr);
    EXPECT_EQ(FrontBuffer().first, 4096);
}

TEST_F(music_test, AnOggLoopJoinsSampleForSample)
{
    int channels = 0;
    // Vorbis is lossy, so the reference is an independent decoding of the same bytes, not the
    // samples that were encoded.
    std::vector<short> pcm = DecodeOgg(Shared().ogg_short, &channels);
    ASSERT_EQ(channels, 1);
    ASSERT_EQ(pcm.size(), 5000u);
    S_ChangeMusic(E_OGG_SHORT, true);
    // Three passes and 100 frames of a fourth, so the joins at frames 5000, 10000 and 15000 are
    // all inside what is checked.
    std::vector<short> out = Mix(3 * 5000 + 100);
    // A mono piece on a stereo device plays on both sides.
    for (size_t i = 0; i < 3 * 5000 + 100; i++)
    {
        ASSERT_EQ(out[2 * i], pcm[i % 5000]) << i;
        ASSERT_EQ(out[2 * i + 1], pcm[i % 5000]) << i;
    }
}

TEST_F(music_test, AShortOggPieceAndItsLastPartialBufferAreHeardWhole)
{
    int channels = 0;
    std::vector<short> pcm = DecodeOgg(Shared().ogg_stereo, &channels);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(pcm.size(), 2u * 20000);
    S_ChangeMusic(E_OGG_STEREO, false);
    // The 20000 frames make two buffers of 8192 and a last one of 3616. The 10000 frames mixed
    // beyond them show that silence follows and the piece does not start again.
    std::vector<short> out = Mix(30000);
    for (size_t i = 0; i < pcm.size(); i++)
        ASSERT_EQ(out[i], pcm[i]) << i;
    for (size_t i = pcm.size(); i < out.size(); i++)
        ASSERT_EQ(out[i], 0) << i;
    // Ended: the player stays current and silent.
    EXPECT_NE(music_player, nullptr);
    EXPECT_EQ(S_QueuePlayingCount(), 0);

    // The shorter-than-one-buffer piece too.
    std::vector<short> mono = DecodeOgg(Shared().ogg_short, &channels);
    S_ChangeMusic(E_OGG_SHORT, false);
    out = Mix(6000);
    for (size_t i = 0; i < 5000; i++)
        ASSERT_EQ(out[2 * i], mono[i]) << i;
    EXPECT_EQ(out[2 * 5000], 0);
}

TEST_F(music_test, StereoOggOnAMonoDeviceIsTheAverage)
{
    // SetUp has opened a stereo device. Queue and channels are closed before the format changes
    // and built anew for mono.
    Close();
    Open(false);
    int channels = 0;
    std::vector<short> pcm = DecodeOgg(Shared().ogg_stereo, &channels);
    S_ChangeMusic(E_OGG_STEREO, false);
    std::vector<short> out = Mix(20000);
    // The sum is taken as int, so two loud sides cannot overflow, and the shift rounds down: 3 and
    // -6 give -2, where a division by 2 would give -1.
    for (size_t i = 0; i < 20000; i++)
        ASSERT_EQ(out[i], static_cast<short>((pcm[2 * i] + pcm[2 * i + 1]) >> 1)) << i;
}

TEST_F(music_test, ASynthesizedSongIsHeardToItsEndAndLoopsWithoutAGap)
{
    std::string song = SongBytes(96);
    std::vector<short> alone = RenderAlone(song);
    const size_t frames = alone.size() / 2;
    // Shorter than the queue's 16 buffers: before, nothing of it was heard.
    ASSERT_LT(frames, 16u * 4096);
    // Longer than one buffer, so the song ends in a later one and the handling of its tail is
    // tested.
    ASSERT_GT(frames, 4096u);

    S_ChangeMusic(E_MIDI, false);
    std::vector<short> out = Mix(static_cast<int>(frames) + 5000);
    for (size_t i = 0; i < alone.size(); i++)
        ASSERT_EQ(out[i], alone[i]) << i;
    for (size_t i = alone.size(); i < out.size(); i++)
        ASSERT_EQ(out[i], 0) << i;

    // Looping, the end runs into the start inside one buffer.
    S_ChangeMusic(E_MIDI, true);
    // Three whole passes hold two joins. alone.size() counts both sides and is even, so the
    // remainder never swaps left and right.
    out = Mix(static_cast<int>(frames) * 3);
    for (size_t i = 0; i < out.size(); i++)
        ASSERT_EQ(out[i], alone[i % alone.size()]) << i;

    // Stopped from outside, the queue is flushed at once.
    S_StopMusic();
    EXPECT_EQ(S_QueuePlayingCount(), 0);
    out = Mix(FRAG);
    for (short v : out)
        ASSERT_EQ(v, 0);
}

// A looping player goes back to the start to fill up a buffer. A song whose pass yields no frames
// has to end the loop, or the filling would not finish. One song here has only a volume event, the
// other a note-on at time 0 with nothing after it.
TEST_F(music_test, ALoopingSongThatRendersNothingEnds)
{
    for (int entry : {E_MIDI_NO_NOTES, E_MIDI_ONE_INSTANT})
    {
        SCOPED_TRACE(entry);
        S_ChangeMusic(entry, true);
        ASSERT_NE(music_player, nullptr);
        EXPECT_EQ(S_QueuePlayingCount(), 0);
        Mix(4 * FRAG);
        S_StopMusic();
    }
}

TEST_F(music_test, PauseLetsTheQueuePlayOnThenFallsSilent)
{
    // The song has to outlast the queue's 65536 frames, or the silence after them could be its own
    // end and not the pause.
    S_ChangeMusic(E_MIDI_LONG, true);
    S_PauseMusic();
    // Sixteen queued buffers of 4096 frames play on; no more follow.
    std::vector<short> out = Mix(16 * 4096 + 2 * FRAG);
    // The left sample ten frames before the queue runs out: still music, so the pause cut nothing
    // short.
    EXPECT_NE(out[2 * (16 * 4096 - 10)], 0);
    for (size_t i = 2 * (16 * 4096); i < out.size(); i++)
        ASSERT_EQ(out[i], 0) << i;
    S_ResumeMusic();
    out = Mix(2 * FRAG);
    // Looks into the second buffer after resuming, so the test does not demand sound from the very
    // first frame.
    EXPECT_NE(out[2 * (FRAG + 10)], 0);
}
}

namespace
{
TEST_F(music_test, WithoutAnAudioDeviceThePlayersExistButQueueNothing)
{
    // A global, so it is cleared again at the end of the test, before TearDown closes the queue
    // and other tests run.
    nosound = true;
    for (int entry : {E_MIDI, E_OGG_SHORT})
    {
        SCOPED_TRACE(entry);
        S_ChangeMusic(entry, true);
        EXPECT_NE(music_player, nullptr);
        S_MusicTicker();
        EXPECT_EQ(S_QueuePlayingCount(), 0);
        S_StopMusic();
    }
    nosound = false;
}
}
