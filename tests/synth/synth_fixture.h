// Shared pieces of the synthesizer tests: a writer of small GF1 patches and
// a fixture that gives every test a fresh synthesizer.
#ifndef KRAG_TESTS_SYNTH_FIXTURE_H
#define KRAG_TESTS_SYNTH_FIXTURE_H

#include "synth/synth.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace synth_test
{
struct patch_sample_s
{
    std::vector<uint8_t> data;
    uint8_t modes = 0;
    uint32_t loop_start = 0, loop_end = 0;
    // The length the header states; the data's size when negative.
    int64_t stated_length = -1;
    uint16_t rate = 44100;
    // Middle C, in thousandths of a hertz.
    uint32_t root_freq = 261626;
    // Envelope rate and offset bytes of stages 0..5.
    uint8_t envelope_rates[6] = {};
    uint8_t envelope_offsets[6] = {};
    // Tremolo and vibrato: sweep, rate, depth.
    uint8_t tremolo[3] = {};
    uint8_t vibrato[3] = {};
};

inline void put32(std::string &out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out[at + i] = static_cast<char>(v >> (8 * i));
}

// A one-layer patch holding the given samples.
inline std::string MakePatch(const std::vector<patch_sample_s> &samples, int instruments = 1,
                             int layers = 1)
{
    std::string out(239, '\0');
    out.replace(0, 22, std::string("GF1PATCH110\0ID#000002\0", 22));
    out[82] = static_cast<char>(instruments);
    out[151] = static_cast<char>(layers);
    out[198] = static_cast<char>(samples.size());
    for (const patch_sample_s &s : samples)
    {
        std::string header(96, '\0');
        uint32_t length = s.stated_length < 0 ? s.data.size() : static_cast<uint32_t>(s.stated_length);
        put32(header, 8, length);
        put32(header, 12, s.loop_start);
        put32(header, 16, s.loop_end);
        header[20] = static_cast<char>(s.rate & 0xFF);
        header[21] = static_cast<char>(s.rate >> 8);
        put32(header, 30, s.root_freq);
        header[36] = 7;
        for (int i = 0; i < 6; i++)
        {
            header[37 + i] = static_cast<char>(s.envelope_rates[i]);
            header[43 + i] = static_cast<char>(s.envelope_offsets[i]);
        }
        for (int i = 0; i < 3; i++)
        {
            header[49 + i] = static_cast<char>(s.tremolo[i]);
            header[52 + i] = static_cast<char>(s.vibrato[i]);
        }
        header[55] = static_cast<char>(s.modes);
        out += header;
        out.append(s.data.begin(), s.data.end());
    }
    return out;
}

// A patch with the extension block: one layer per velocity range, each of
// one left sample, with the extension's volume, start delay and exclusive
// class in every sample header.
inline std::string MakeLayeredPatch(const std::vector<std::pair<int, int>> &ranges, int volume, int delay_ms,
                             int exclusive)
{
    patch_sample_s s;
    s.modes = 1;
    for (int i = 0; i < 32; i++)
        s.data.push_back(static_cast<uint8_t>(i * 7));
    std::string body = MakePatch({s});
    std::string sample = body.substr(239);
    sample[60] = static_cast<char>(volume & 0xFF);
    sample[61] = static_cast<char>(volume >> 8);
    sample[62] = static_cast<char>(delay_ms);
    sample[63] = static_cast<char>(exclusive);
    std::string out = body.substr(0, 239);
    out.replace(93, 6, "SF2EXT");
    out[152] = static_cast<char>(ranges.size());
    for (size_t i = 0; i < ranges.size(); i++)
    {
        size_t at = i < 9 ? 153 + 4 * i : 199 + 4 * (i - 9);
        out[at] = static_cast<char>(ranges[i].first);
        out[at + 1] = static_cast<char>(ranges[i].second);
        out[at + 2] = 1;
        out[at + 3] = 0;
    }
    for (size_t i = 0; i < ranges.size(); i++)
        out += sample;
    return out;
}


using bytes_t = std::vector<unsigned char>;

// A track of the given events, closed by an end-of-track event unless
// told otherwise.
inline bytes_t Track(const bytes_t &events, bool end = true)
{
    bytes_t body = events;
    if (end)
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    bytes_t out = {'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(body.size() >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline bytes_t Midi(int format, const std::vector<bytes_t> &tracks, int division = 96)
{
    bytes_t out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<unsigned char>(format), 0,
                   static_cast<unsigned char>(tracks.size()), static_cast<unsigned char>(division >> 8),
                   static_cast<unsigned char>(division)};
    for (const bytes_t &t : tracks)
        out.insert(out.end(), t.begin(), t.end());
    return out;
}

// Every test starts from an unconfigured synthesizer and leaves none behind.
class synth_fixture_c : public ::testing::Test
{
protected:
    void TearDown() override { Synth_Close(); }

    krag_test::temp_dir_c dir;
};

// Debian's freepats package: its patches and the configuration it ships
// as an example, which names the patches relative to their directory.
inline const char FREEPATS_DIR[] = "/usr/share/midi/freepats";
inline const char FREEPATS_EXAMPLE[] = "/usr/share/doc/freepats/examples/freepats.cfg";

// Whether freepats (the real patches) is installed.
inline bool HaveFreepats()
{
    FILE *probe = fopen(FREEPATS_EXAMPLE, "r");
    if (probe)
        fclose(probe);
    return probe != nullptr;
}

// A configuration in `where` that reads freepats' own from its directory.
inline std::string WriteFreepatsConfig(const krag_test::temp_dir_c &where)
{
    const std::string path = where.File("freepats.cfg");
    FILE *f = fopen(path.c_str(), "w");
    if (f)
    {
        fprintf(f, "dir %s\nsource %s\n", FREEPATS_DIR, FREEPATS_EXAMPLE);
        fclose(f);
    }
    return path;
}
}

#endif
