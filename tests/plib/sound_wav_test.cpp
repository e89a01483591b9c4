// The WAV loader: PCM at 8 and 16 bits, mono and stereo, MS-ADPCM blocks
// decoded by hand, the chunk walk, every refusal, and the base game's own
// sound lumps wrapped into RIFF.
#include "plib/sound_wav.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/wad_reader.h"
#include "tests/support/wad_writer.h"

using krag_test::Le16;
using krag_test::Le32;
using plib::sound_data_c;

namespace
{
// Assembles WAV files in memory, feeds them to plib::WAV_Load and compares samples, rate and log
// text. Chunk, Riff and Fmt build the container from the inside out, and Pcm and Adpcm combine
// them into complete files. Load runs such a string through a mem_file_c and gathers the outcome
// in a load_result_s. Whatever the input layout, the result is 16-bit mono. The last test wraps
// real sound lumps with the same helpers and is skipped when no WADs are found.
std::string Chunk(const std::string &id, const std::string &body)
{
    return id + Le32(body.size()) + body;
}

// The RIFF size counts the four bytes of "WAVE" but not the eight bytes in front of them.
std::string Riff(const std::string &chunks)
{
    return "RIFF" + Le32(chunks.size() + 4) + "WAVE" + chunks;
}

// rate * align is the byte rate. The fixed fields take 16 bytes; extra follows them and is empty
// for PCM, while ADPCM puts its block size and coefficients there.
std::string Fmt(int tag, int channels, int rate, int align, int bits, const std::string &extra = "")
{
    return Chunk("fmt ", Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) +
                             Le16(align) + Le16(bits) + extra);
}

std::string Pcm(int channels, int bits, int rate, const std::string &samples)
{
    return Riff(Fmt(1, channels, rate, channels * bits / 8, bits) + Chunk("data", samples));
}

// The standard coefficient pairs of MS-ADPCM.
std::string AdpcmExtra(int samples_per_block, int pairs = 7)
{
    static const int coefs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64},
                                    {240, 0}, {460, -208}, {392, -232}};
    // The first word counts the bytes after it: two more words and four bytes a pair, so seven
    // pairs give 4 + 28 = 32.
    std::string extra = Le16(4 + 4 * pairs) + Le16(samples_per_block) + Le16(pairs);
    // The masks turn negative coefficients into 16-bit two's complement: -256 is written as
    // 0xFF00.
    for (int i = 0; i < pairs; i++)
        extra += Le16(coefs[i][0] & 0xFFFF) + Le16(coefs[i][1] & 0xFFFF);
    return extra;
}

// align is the bytes in a block and spb the samples it yields per channel. A mono header takes
// seven bytes and holds two samples, and each byte after it holds two codes, so align 9 allows 2 +
// 2 * 2 = 6.
std::string Adpcm(int channels, int align, int spb, const std::string &data, int pairs = 7)
{
    return Riff(Fmt(2, channels, 11025, align, 4, AdpcmExtra(spb, pairs)) + Chunk("data", data));
}

// A mono block header: predictor, delta, sample 1, sample 2.
std::string BlockHeader(int predictor, int delta, int s1, int s2)
{
    // s1 is the newer sample although it is stored first: the decoded block starts with s2, then
    // s1.
    return std::string(1, (char)predictor) + Le16(delta) + Le16(s1 & 0xFFFF) + Le16(s2 & 0xFFFF);
}

// samples stays empty when the loader leaves no buffer. freq can be set even when ok is false,
// because the rate is stored before the data is read.
struct load_result_s
{
    bool ok;
    std::vector<short> samples;
    int freq;
    std::string log;
};

load_result_s Load(const std::string &data)
{
    // Set up before the load, so that its warnings end up in r.log.
    krag_test::log_capture_c log;
    plib::mem_file_c f(reinterpret_cast<const unsigned char *>(data.data()), data.size(), false);
    sound_data_c buf;
    load_result_s r;
    r.ok = plib::WAV_Load(&buf, &f);
    if (buf.data_left)
        r.samples.assign(buf.data_left, buf.data_left + buf.length);
    // This holds for refused files too: a new buffer is mono, and a failed load must leave it so.
    EXPECT_EQ(buf.mode, plib::SOUND_MODE_MONO);
    r.freq = buf.freq;
    r.log = log.Text();
    return r;
}
}

TEST(SoundWav, EightAndSixteenBitPcm)
{
    load_result_s r = Load(Pcm(1, 8, 11025, std::string("\x00\x80\xFF", 3)));
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.freq, 11025);
    // 8-bit samples are unsigned around 128: (0 - 128) * 256 = -32768 and (255 - 128) * 256 =
    // 32512.
    EXPECT_EQ(r.samples, (std::vector<short>{-32768, 0, 32512}));

    // Stereo is mixed down: (L + R) >> 1.
    r = Load(Pcm(2, 16, 22050, Le16(0xFFFF) + Le16(0) + Le16(1000) + Le16(3000)));
    ASSERT_TRUE(r.ok) << r.log;
    // 0xFFFF is the sample -1, and (-1 + 0) >> 1 rounds down to -1.
    EXPECT_EQ(r.samples, (std::vector<short>{-1, 2000}));

    // 8-bit stereo frames are two bytes, not four.
    r = Load(Pcm(2, 8, 8000, std::string("\x80\x80\xFF\x01\x00\x00", 6)));
    ASSERT_TRUE(r.ok) << r.log;
    // In the last frame both sides are -32768; their sum, -65536, does not fit a short, so the
    // mixing has to add in a wider type.
    EXPECT_EQ(r.samples, (std::vector<short>{0, (32512 - 32512) >> 1, -32768}));
}

TEST(SoundWav, LongDataIsGatheredWhole)
{
    std::string data;
    // The ramp passes 32767 (4999 * 7 = 34993) and wraps to negative samples; the cast in the
    // comparison wraps the same way.
    for (int i = 0; i < 5000; i++)
        data += Le16((i * 7) & 0xFFFF);
    // A partial frame at the end is dropped.
    data += "\x01";
    load_result_s r = Load(Pcm(1, 16, 44100, data));
    ASSERT_TRUE(r.ok) << r.log;
    ASSERT_EQ(r.samples.size(), 5000u);
    // Besides both ends, these positions lie on either side of 2048 and 4096, where a sample lost
    // or doubled at a join would show.
    for (int i : {0, 2047, 2048, 4095, 4096, 4999})
        EXPECT_EQ(r.samples[i], (short)((i * 7) & 0xFFFF)) << i;
}

TEST(SoundWav, ChunkWalk)
{
    // An odd-sized chunk before "fmt " is followed at its stated size,
    // with no padding byte.
    std::string odd = Chunk("LIST", "abc");
    // The "junk" chunk between format and data has to be passed over as well.
    load_result_s r = Load(Riff(odd + Fmt(1, 1, 8000, 1, 8) + Chunk("junk", "12") +
                                Chunk("data", "\x90")));
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.samples, (std::vector<short>{16 * 256}));

    // Data ending before its stated size keeps what was there.
    std::string cut = Riff(Fmt(1, 1, 8000, 1, 8) + "data" + Le32(100) + "\x81\x82");
    r = Load(cut);
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.samples, (std::vector<short>{256, 512}));
}

TEST(SoundWav, RefusedFilesWarnAndLeaveNoSamples)
{
    std::string fmt8 = Fmt(1, 1, 8000, 1, 8);
    struct
    {
        const char *what;
        // In "data before fmt" the search for data goes on forward from the format chunk, so the
        // one in front is not found. The two huge sizes have their top bit set: 0xFFFFFFF0 would
        // be -16 as a signed 32-bit number.
        std::string data;
        const char *warning;
        // The rate left in the buffer: 0 when the refusal comes before it is stored, as with three
        // channels, and 8000 once the format has been taken in.
        int freq;
    } cases[] = {
        {"not RIFF", "RIFX" + Le32(4) + "WAVE", "WAV Loader: Not a RIFF file.", 0},
        {"not WAVE", "RIFF" + Le32(4) + "AVI ", "WAV Loader: Not a RIFF/WAVE file.", 0},
        {"no fmt", Riff(Chunk("data", "\x80")), "WAV Loader: Missing [fmt] chunk.", 0},
        {"data before fmt", Riff(Chunk("data", "\x80") + fmt8),
         "WAV Loader: Missing [data] chunk.", 8000},
        {"short fmt", Riff(Chunk("fmt ", Le16(1) + Le16(1))), "WAV Loader: Cannot decode [fmt] chunk.", 0},
        {"three channels", Pcm(3, 16, 8000, std::string(12, '\0')), "WAV Loader: too many channels: 3", 0},
        {"24 bits", Pcm(1, 24, 8000, std::string(6, '\0')), "WAV Loader: Unsupported sample bits: 24", 8000},
        {"32 bits", Pcm(1, 32, 8000, std::string(8, '\0')), "WAV Loader: Floating point not supported.", 8000},
        {"empty data", Riff(fmt8 + Chunk("data", "")), "WAV Loader: no samples!", 8000},
        {"no data size", Riff(fmt8 + "data"), "WAV Loader: Cannot get [data] chunk size.", 8000},
        {"huge chunk", Riff("LIST" + std::string("\x00\x00\x00\x80", 4) + fmt8),
         "WAV Loader: Bad chunk size.", 0},
        {"huge data", Riff(fmt8 + "data" + std::string("\xF0\xFF\xFF\xFF", 4) + "\x80"), "WAV Loader: Bad chunk size.", 8000},
    };
    for (auto &c : cases)
    {
        load_result_s r = Load(c.data);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.samples.empty()) << c.what;
        EXPECT_EQ(r.freq, c.freq) << c.what;
        EXPECT_NE(r.log.find(std::string("WARNING: ") + c.warning), std::string::npos)
            << c.what << ": " << r.log;
    }

    // Unknown formats are refused quietly (a debug line only).
    load_result_s r = Load(Riff(Fmt(3, 1, 8000, 4, 16) + Chunk("data", "1234")));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.log.find("WARNING"), std::string::npos);
}

TEST(SoundWav, AdpcmBlocksDecodedByHand)
{
    // Block 1, predictor 0 (256, 0): codes 1, 7, -8, -1 from delta 16.
    //   116 = 100 + 16, delta 16; 228 = 116 + 7 * 16, delta 38;
    //   -76 = 228 - 8 * 38, delta 114; -190 = -76 - 114.
    // Block 2, predictor 1 (512, -256): codes 2, -2, 0, 0 from delta 20.
    //   60 = 20 + 2 * 20, delta 17; 76 = 110 - 2 * 17, delta 16;
    //   92 = (76 * 512 - 60 * 256) / 256; 108 = (92 * 512 - 76 * 256) / 256.
    std::string data = BlockHeader(0, 16, 100, 50) + "\x17\x8F" +
                       BlockHeader(1, 20, 10, 0) + std::string("\x2E\x00", 2);
    // Codes are read high nibble first: "\x17\x8F" is 1, 7, -8, -1. Small codes shrink the delta,
    // but not below 16: 16 * 230 / 256 = 14 is raised back to 16.
    load_result_s r = Load(Adpcm(1, 9, 6, data));
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.freq, 11025);
    EXPECT_EQ(r.samples, (std::vector<short>{50, 100, 116, 228, -76, -190,
                                             0, 10, 60, 76, 92, 108}));

    // Stereo: headers interleave per field, nibbles alternate left, right.
    std::string stereo = std::string("\x00\x00", 2) + Le16(16) + Le16(16) + Le16(100) + Le16(200) +
                         Le16(50) + Le16(0) + "\x1F";
    // Two headers of seven bytes and one code byte make 15. That byte gives each side one code:
    // left 1, 100 + 16 = 116; right -1, 200 - 16 = 184.
    r = Load(Adpcm(2, 15, 3, stereo));
    ASSERT_TRUE(r.ok) << r.log;
    // Frames (50, 0), (100, 200), (116, 184) mixed down.
    EXPECT_EQ(r.samples, (std::vector<short>{25, 150, 150}));
}

TEST(SoundWav, AdpcmWholeBlocksOnly)
{
    // Mono, 256-byte blocks of 500 samples; a short final block is not
    // decoded.
    std::string block = BlockHeader(0, 16, 0, 0) + std::string(249, '\x11');
    // 7 + 249 = 256 bytes, and 2 + 2 * 249 = 500 samples. The 100 bytes at the end could yield
    // some samples, yet add none.
    load_result_s r = Load(Adpcm(1, 256, 500, block + block + block.substr(0, 100)));
    ASSERT_TRUE(r.ok) << r.log;
    ASSERT_EQ(r.samples.size(), 1000u);
    // Code 1 with the delta staying at 16 climbs by 16 a sample.
    EXPECT_EQ(r.samples[2], 16);
    // The first two samples are the header's zeros, which leaves 498 steps.
    EXPECT_EQ(r.samples[499], 16 * 498);
    // The second block starts again from its own header; nothing carries over from the first.
    EXPECT_EQ(r.samples[500], 0);

    // A block holding fewer samples than its bytes allow: the rest of the
    // block is passed over.
    std::string roomy = BlockHeader(0, 16, 7, 5) + "\x10\xFF\xFF";
    // The three code bytes could hold six codes, but three samples need just one: 7 + 16 = 23.
    // Reading must then skip to byte 10, or the second block would start inside the 0xFF bytes.
    r = Load(Adpcm(1, 10, 3, roomy + roomy));
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.samples, (std::vector<short>{5, 7, 23, 5, 7, 23}));
}

TEST(SoundWav, DamagedAdpcmIsRefused)
{
    // Nine bytes with room for six samples; most cases keep this block and bend one format field.
    // Align 6 cannot hold the seven-byte header, seven samples are one too many, and one is fewer
    // than the header's own two.
    std::string good = BlockHeader(0, 16, 100, 50) + "\x17\x8F";
    struct
    {
        const char *what;
        std::string data;
        // Matched letter for letter, so the text has to stay as the loader prints it.
        const char *warning;
    } cases[] = {
        {"block too small", Adpcm(1, 6, 2, good), "WAV Loader: Bad ADPCM block layout."},
        {"three samples per block too many", Adpcm(1, 9, 7, good), "WAV Loader: Bad ADPCM samples per block: 7"},
        {"one sample per block", Adpcm(1, 9, 1, good), "WAV Loader: Bad ADPCM samples per block: 1"},
        {"no channels", Riff(Fmt(2, 0, 8000, 9, 4, AdpcmExtra(6)) + Chunk("data", good)),
         "WAV Loader: Bad ADPCM block layout."},
        {"predictor beyond the table", Adpcm(1, 9, 6, BlockHeader(7, 16, 0, 0) + "\x11\x11"),
         "WAV Loader: ADPCM predictor 7 out of range."},
        {"no coefficients", Adpcm(1, 9, 6, good, 0), "WAV Loader: ADPCM predictor 0 out of range."},
        {"byte missing inside a block", Riff(Fmt(2, 1, 8000, 9, 4, AdpcmExtra(6)) + "data" + Le32(9) + good.substr(0, 8)),
         "WAV DECODE ERROR: adcpm read"},
    };
    for (auto &c : cases)
    {
        load_result_s r = Load(c.data);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.log.find(std::string("WARNING: ") + c.warning), std::string::npos)
            << c.what << ": " << r.log;
    }

    // A coefficient table cut short is refused without a message.
    std::string cut = AdpcmExtra(6).substr(0, 10);
    // The ten bytes kept are the size, the samples per block, the count of seven pairs and a
    // single pair.
    load_result_s r = Load(Riff(Chunk("fmt ", Le16(2) + Le16(1) + Le32(8000) + Le32(8000) + Le16(9) +
                                                  Le16(4) + cut)));
    EXPECT_FALSE(r.ok);
}

TEST(SoundWav, FreedoomSoundLumpsLoadAtTheirRate)
{
    std::vector<std::string> wads = krag_test::FreedoomWads();
    if (wads.empty())
        GTEST_SKIP() << "freedoom is not installed";

    for (const std::string &wad : wads)
    {
        int loaded = 0;
        for (const auto &lump : krag_test::ReadWadLumps(wad))
        {
            // The size check comes first because the eight header bytes are read below; it also
            // keeps size() - 8 from wrapping round.
            if (lump.name.compare(0, 2, "DS") != 0 || lump.data.size() < 8)
                continue;
            const unsigned char *raw = reinterpret_cast<const unsigned char *>(lump.data.data());
            int format = raw[0] | (raw[1] << 8);
            int rate = raw[2] | (raw[3] << 8);
            // The top byte is widened before the shift, since a value of 128 or more shifted by 24
            // would overflow an int.
            size_t count = raw[4] | (raw[5] << 8) | (raw[6] << 16) | ((size_t)raw[7] << 24);
            ASSERT_EQ(format, 3) << lump.name;
            // substr would silently cut a count that is too large, and the lump would then fail
            // later with a less clear message.
            ASSERT_LE(count, lump.data.size() - 8) << lump.name;

            std::string samples = lump.data.substr(8, count);
            // The lump's samples are unsigned 8-bit like those of an 8-bit WAV, so they can be
            // wrapped as they are.
            load_result_s r = Load(Pcm(1, 8, rate, samples));
            ASSERT_TRUE(r.ok) << lump.name << ": " << r.log;
            EXPECT_EQ(r.freq, rate) << lump.name;
            ASSERT_EQ(r.samples.size(), count) << lump.name;
            for (size_t i = 0; i < count; i++)
                ASSERT_EQ(r.samples[i], ((unsigned char)samples[i] - 128) * 256) << lump.name << " " << i;
            loaded++;
        }
        // Without a minimum, a WAD in which no lump matched would pass with nothing checked.
        EXPECT_GT(loaded, 50) << wad;
    }
}
