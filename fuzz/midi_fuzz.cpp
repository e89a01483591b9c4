// MIDI songs read by the synthesizer and played for a moment, every
// program and drum note sounding through one small looping patch.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "synth/synth.h"

namespace
{
// A 16-bit patch of one looping sample with an envelope and vibrato.
std::string TonePatch()
{
    std::string out(239, '\0');
    // The explicit count of 22 keeps the embedded zero bytes, where a plain literal would be cut
    // at the first; replacing 22 bytes with 22 leaves the offsets below in place.
    out.replace(0, 22, std::string("GF1PATCH110\0ID#000002\0", 22));
    out[82] = 1;
    out[151] = 1;
    out[198] = 1;
    std::string header(96, '\0');
    const int values = 400;
    // Stores the low byte first whatever the host's byte order: 800 becomes 20 03 00 00 in hex.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            header[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(8, values * 2);
    put32(12, 100);
    // The loop bounds are in bytes, so 100 to 750 stays inside the 800 bytes of data.
    put32(16, values * 2 - 50);
    header[20] = static_cast<char>(0x22); // 22050 Hz
    header[21] = static_cast<char>(0x56);
    put32(30, 261626);
    const char envelope[12] = { 60, 40, 20, 30, 30, 30, static_cast<char>(250), static_cast<char>(200),
                                static_cast<char>(180), 100, 50, 0 };
    memcpy(&header[37], envelope, sizeof(envelope));
    header[52] = 10;
    header[53] = 40;
    header[54] = 30;
    header[55] = 1 | 4 | 8 | 64;
    out += header;
    for (int i = 0; i < values; i++)
    {
        // A sawtooth of ten 40-value periods, each climbing from -20000 to 19000, within 16 bits.
        int16_t v = static_cast<int16_t>((i % 40) * 1000 - 20000);
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    }
    return out;
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallLibraryReporting();
    std::string patch = TonePatch();
    krag_fuzz::WriteScratchFile("tone.pat", reinterpret_cast<const uint8_t *>(patch.data()), patch.size());
    std::string config = "bank 0\n";
    // All 128 numbers get an entry, here and in the drumset, so whichever one a song picks has a
    // patch.
    for (int i = 0; i < 128; i++)
        config += std::to_string(i) + " tone.pat\n";
    config += "drumset 0\n";
    for (int i = 0; i < 128; i++)
        config += std::to_string(i) + " tone.pat\n";
    std::string path =
        krag_fuzz::WriteScratchFile("fuzz.cfg", reinterpret_cast<const uint8_t *>(config.data()), config.size());
    Synth_Init(path.c_str(), 22050, 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    krag_fuzz::RunInput([&] {
        MidiSong *song = Synth_LoadSong(data, static_cast<int>(size));
        if (!song)
            return;
        Synth_Start(song);
        // Two seconds at most: enough for every event near the start.
        std::vector<short> buffer(2 * 4096);
        // Counts stereo frames, not shorts: 44100 is two seconds at 22050, passed on the eleventh
        // full block.
        for (int done = 0; done < 44100;)
        {
            int n = Synth_PlaySome(buffer.data(), 4096);
            // Without this exit, a call returning 0 would leave done unchanged and the loop would
            // never end.
            if (n < 1)
                break;
            done += n;
        }
        // Playback stops before the song it was started on is freed.
        Synth_Stop();
        Synth_FreeSong(song);
    });
    return 0;
}
