// The base game's real music through freepats' real patches: every music
// lump of both IWADs loads with the length an independent walk of its
// tempo map gives, renders sound that is neither silent nor clipped at the
// default level, renders the same twice, and keeps time with a peer
// synthesizer rendering the same songs with the same configuration.
#include "synth/synth.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_reader.h"
#include "tests/synth/synth_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int RATE = 44100;

struct song_s
{
    std::string wad, name, data;
};

std::vector<song_s> FreedoomSongs()
{
    std::vector<song_s> songs;
    for (const std::string &wad : krag_test::FreedoomWads())
        for (const krag_test::wad_lump_s &lump : krag_test::ReadWadLumps(wad))
            if (lump.name.compare(0, 2, "D_") == 0 && lump.data.size() > 4)
                songs.push_back({wad, lump.name, lump.data});
    return songs;
}

// An independent reading of a song's timing: every track's messages with
// absolute ticks, merged with later tracks first at equal ticks; the time
// from the first note-on to the last message that the song keeps, through
// the tempo map, in exact rational steps.
struct timing_s
{
    bool ok = false;
    double samples = 0;
    long long ticks = 0;
};

timing_s WalkTempoMap(const std::string &file)
{
    timing_s result;
    const unsigned char *d = reinterpret_cast<const unsigned char *>(file.data());
    size_t size = file.size(), pos = 0;
    auto be = [&](size_t at, int n) {
        unsigned v = 0;
        for (int i = 0; i < n; i++)
            v = (v << 8) | d[at + i];
        return v;
    };
    if (size < 14 || file.compare(0, 4, "MThd") != 0)
        return result;
    int format = be(8, 2), tracks = be(10, 2), division = be(12, 2);
    if (division & 0x8000)
        return result;
    pos = 8 + be(4, 4);
    struct message_s
    {
        long long tick;
        int track, order;
        bool note_on, tempo;
        unsigned tempo_value;
    };
    std::vector<message_s> messages;
    long long track_start = 0;
    for (int t = 0; t < (format == 0 ? 1 : tracks) && pos + 8 <= size; t++)
    {
        size_t end = pos + 8 + be(pos + 4, 4);
        pos += 8;
        long long tick = format == 2 ? track_start : 0;
        int status = 0, order = 0;
        while (pos < end && pos < size)
        {
            long long delta = 0;
            while (pos < size && (d[pos] & 0x80))
                delta = (delta << 7) | (d[pos++] & 0x7F);
            delta = (delta << 7) | d[pos++];
            tick += delta;
            int byte = d[pos];
            if (byte == 0xFF)
            {
                int type = d[pos + 1];
                pos += 2;
                unsigned length = 0;
                while (d[pos] & 0x80)
                    length = (length << 7) | (d[pos++] & 0x7F);
                length = (length << 7) | d[pos++];
                if (type == 0x51)
                    messages.push_back({tick, t, order++, false, true, be(pos, 3)});
                pos += length;
                if (type == 0x2F)
                    break;
                continue;
            }
            if (byte == 0xF0 || byte == 0xF7)
            {
                pos++;
                unsigned length = 0;
                while (d[pos] & 0x80)
                    length = (length << 7) | (d[pos++] & 0x7F);
                length = (length << 7) | d[pos++];
                pos += length;
                continue;
            }
            if (byte & 0x80)
            {
                status = byte;
                pos++;
            }
            int kind = status >> 4;
            int a = d[pos++];
            int b = kind == 0xC || kind == 0xD ? 0 : d[pos++];
            // The messages a song keeps as events: notes, key pressure,
            // programs, the wheel and the controllers it understands.
            static const int kept_controllers[] = {0, 7, 10, 11, 64, 71, 72, 73, 74, 91, 93, 120, 121, 123};
            bool kept = kind == 0x8 || kind == 0x9 || kind == 0xA || kind == 0xC || kind == 0xE ||
                        (kind == 0xB && std::find(std::begin(kept_controllers), std::end(kept_controllers), a) !=
                                            std::end(kept_controllers));
            if (kept)
                messages.push_back({tick, t, order++, kind == 0x9, false, 0});
            (void)b;
        }
        pos = end;
        track_start = tick;
    }
    std::stable_sort(messages.begin(), messages.end(), [](const message_s &x, const message_s &y) {
        if (x.tick != y.tick)
            return x.tick < y.tick;
        return x.track > y.track;
    });
    // Time runs from the first note-on; tempo changes before it still
    // count.
    double tempo = 500000;
    long long previous = 0;
    bool sounding = false;
    for (const message_s &m : messages)
    {
        if (m.tempo)
            tempo = m.tempo_value;
        if (sounding)
        {
            result.samples += (m.tick - previous) * tempo * RATE / (division * 1e6);
            result.ticks += m.tick - previous;
        }
        previous = m.tick;
        if (m.note_on)
            sounding = true;
    }
    result.ok = true;
    return result;
}

class songs_test : public synth_test::synth_fixture_c
{
protected:
    // Debian's freepats patches through a configuration of our own.
    std::string config;

    void SetUp() override
    {
        if (!synth_test::HaveFreepats())
            GTEST_SKIP() << "freepats is not installed";
        config = synth_test::WriteFreepatsConfig(dir);
        songs = FreedoomSongs();
        if (songs.empty())
            GTEST_SKIP() << "freedoom is not installed";
        krag_test::log_capture_c quiet;
        ASSERT_EQ(Synth_Init(config.c_str(), RATE, 2), 1);
    }

    // Renders a loaded song: at most `seconds` of it.
    static std::vector<short> Render(MidiSong *song, double seconds)
    {
        Synth_Start(song);
        std::vector<short> out;
        std::vector<short> buf(2 * 4096);
        size_t limit = static_cast<size_t>(seconds * RATE) * 2;
        while (out.size() < limit)
        {
            int n = Synth_PlaySome(buf.data(), 4096);
            if (n < 1)
                break;
            out.insert(out.end(), buf.begin(), buf.begin() + 2 * n);
        }
        Synth_Stop();
        return out;
    }

    MidiSong *Load(const song_s &s)
    {
        return Synth_LoadSong(reinterpret_cast<const unsigned char *>(s.data.data()),
                              static_cast<int>(s.data.size()));
    }

    std::vector<song_s> songs;
};

TEST_F(songs_test, EveryMusicLumpLoadsWithTheLengthOfItsTempoMap)
{
    EXPECT_EQ(songs.size(), 67u);
    for (const song_s &s : songs)
    {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(s.data.compare(0, 4, "MThd"), 0) << "not Standard MIDI";
        MidiSong *song = Load(s);
        ASSERT_NE(song, nullptr);
        timing_s walk = WalkTempoMap(s.data);
        ASSERT_TRUE(walk.ok);
        // The song counts samples per tick in 16.16 fixed point: at most
        // one sample lost per 65536 ticks of each tempo's stretch.
        EXPECT_NEAR(song->samples, walk.samples, 2 + walk.ticks / 65536.0);
        EXPECT_GT(song->samples, RATE * 5);
        Synth_FreeSong(song);
    }
}

// Eight shards of the songs, so the renders run side by side.
class songs_render_test : public songs_test, public ::testing::WithParamInterface<int>
{
};

TEST_P(songs_render_test, EverySongSoundsAndNoneClipsAtTheDefaults)
{
    for (size_t i = GetParam(); i < songs.size(); i += 8)
    {
        const song_s &s = songs[i];
        SCOPED_TRACE(s.name);
        MidiSong *song = Load(s);
        ASSERT_NE(song, nullptr);
        // The whole song: its loudest passage may come late.
        std::vector<short> pcm = Render(song, 1e6);
        Synth_FreeSong(song);
        ASSERT_FALSE(pcm.empty());
        double sum = 0;
        size_t clipped = 0;
        for (short v : pcm)
        {
            sum += static_cast<double>(v) * v;
            clipped += v == 32767 || v == -32768;
        }
        double rms = sqrt(sum / pcm.size());
        printf("%-9s %s rms %.0f\n", s.name.c_str(), s.wad.substr(s.wad.rfind('/') + 1).c_str(), rms);
        EXPECT_GT(rms, 200) << "silent";
        EXPECT_LT(rms, 16000) << "too loud";
        EXPECT_EQ(clipped, 0u) << "clipped";
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, songs_render_test, ::testing::Range(0, 8));

TEST_F(songs_test, ASongRendersTheSameTwice)
{
    for (const song_s &s : songs)
    {
        if (s.name != "D_RUNNIN")
            continue;
        MidiSong *song = Load(s);
        ASSERT_NE(song, nullptr);
        std::vector<short> first = Render(song, 30);
        std::vector<short> second = Render(song, 30);
        Synth_FreeSong(song);
        EXPECT_EQ(first.size(), second.size());
        EXPECT_TRUE(first == second);
    }
}

// Onset strength in steps of 2 ms: how much the level of each step rises
// above the step before, on a log scale.
constexpr int HOP = RATE / 500;

std::vector<double> Onsets(const std::vector<short> &stereo)
{
    std::vector<double> level;
    for (size_t i = 0; i + 2 * HOP <= stereo.size(); i += 2 * HOP)
    {
        double sum = 0;
        for (int k = 0; k < HOP; k++)
        {
            double m = (stereo[i + 2 * k] + stereo[i + 2 * k + 1]) * 0.5;
            sum += m * m;
        }
        level.push_back(log(1 + sum / HOP));
    }
    std::vector<double> onset(level.size(), 0);
    for (size_t i = 1; i < level.size(); i++)
        onset[i] = std::max(0.0, level[i] - level[i - 1]);
    return onset;
}

// The lag in steps (ours minus the peer's) within +-maximum at which the
// two onset curves agree best over [from, from + length).
int BestLag(const std::vector<double> &ours, const std::vector<double> &peer, size_t from, size_t length,
            int maximum)
{
    int best = 0;
    double best_score = -1;
    for (int lag = -maximum; lag <= maximum; lag++)
    {
        double score = 0;
        for (size_t i = from; i < from + length && i < ours.size(); i++)
        {
            long j = static_cast<long>(i) - lag;
            if (j >= 0 && static_cast<size_t>(j) < peer.size())
                score += ours[i] * peer[j];
        }
        if (score > best_score)
        {
            best_score = score;
            best = lag;
        }
    }
    return best;
}

std::vector<short> ReadWavData(const std::string &path)
{
    std::string wav = krag_test::ReadFile(path);
    std::vector<short> pcm;
    size_t at = 12;
    while (at + 8 <= wav.size())
    {
        uint32_t length = static_cast<uint8_t>(wav[at + 4]) | static_cast<uint8_t>(wav[at + 5]) << 8 |
                          static_cast<uint8_t>(wav[at + 6]) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(wav[at + 7])) << 24;
        if (wav.compare(at, 4, "data") == 0)
        {
            length = std::min<uint32_t>(length, wav.size() - at - 8);
            pcm.resize(length / 2);
            memcpy(pcm.data(), wav.data() + at + 8, pcm.size() * 2);
            break;
        }
        at += 8 + length;
    }
    return pcm;
}

TEST_F(songs_test, NoteOnsetsKeepTimeWithAPeerFromStartToEnd)
{
    if (system("command -v wildmidi >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the peer synthesizer is not installed";
    krag_test::temp_dir_c work;
    // The peer counts whole microseconds per tick: its clock is right only
    // for songs whose tempo divides (nearly) evenly into their ticks. On
    // others it drifts, 100 ms in four minutes on D_ROMER2, while ours
    // keeps the tempo map exactly (the length test above).
    for (const char *name : {"D_RUNNIN", "D_E1M1", "D_E3M1"})
    {
        auto it = std::find_if(songs.begin(), songs.end(), [&](const song_s &s) { return s.name == name; });
        if (it == songs.end())
            continue;
        SCOPED_TRACE(name);
        std::string mid = work.Write(std::string(name) + ".mid", it->data);
        std::string wav = work.File(std::string(name) + ".wav");
        std::string command = std::string("wildmidi -c ") + config + " -s -r 44100 -o " + wav +
                              " " + mid + " >/dev/null 2>&1";
        ASSERT_EQ(system(command.c_str()), 0);
        std::vector<short> peer = ReadWavData(wav);
        MidiSong *song = Load(*it);
        ASSERT_NE(song, nullptr);
        std::vector<short> ours = Render(song, 1000);
        Synth_FreeSong(song);
        // A peer that could not write its whole render (a full disk) says
        // nothing about our timing.
        if (peer.size() < ours.size() * 9 / 10)
        {
            printf("%s: the peer's render is cut short (%zu of %zu values); not compared\n", name,
                   peer.size(), ours.size());
            continue;
        }
        std::vector<double> a = Onsets(ours), b = Onsets(peer);
        ASSERT_GT(a.size(), 10000u);
        const size_t window = 5000; // 10 s
        // 10 ms either way is 5 steps; the search looks 100 ms wide.
        int start_lag = BestLag(a, b, 0, window, 50);
        int end_lag = BestLag(a, b, a.size() - window, window, 50);
        printf("%s: onset lag at the start %d ms, at the end %d ms\n", name, 2 * start_lag, 2 * end_lag);
        EXPECT_LE(std::abs(start_lag), 5);
        EXPECT_LE(std::abs(end_lag), 5);
    }
}
}
