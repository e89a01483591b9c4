// Times the synthesizer on real songs: loading (configuration, song and
// the patches it needs) and rendering at 44100 Hz stereo, against real
// time, and beside the peer synthesizer `wildmidi` rendering the same song
// with the same configuration in the same run. It reports the level of
// both renders too: the share of samples clipped at full scale, the peak
// and the RMS level.
//
//   synth_bench [-c CFG] [-o OUT.wav] [SONG.mid | WAD LUMP] ...
//
// Without songs it renders freedoom2's D_RUNNIN (written as D_RUNNIN.wav,
// MAP01's tune) and D_ROMER2.
#include "synth/synth.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Debian's freepats patches, through the patch list the package ships.
const char DEFAULT_CONFIG_TEXT[] =
    "dir /usr/share/midi/freepats\nsource /usr/share/doc/freepats/examples/freepats.cfg\n";
const char FREEDOOM2[] = "/usr/share/games/doom/freedoom2.wad";
constexpr int RATE = 44100;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool ReadFile(const std::string &path, std::string *out)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    out->clear();
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        out->append(buf, n);
    fclose(f);
    return true;
}

uint32_t Le32(const std::string &s, size_t at)
{
    if (at + 4 > s.size())
        return 0;
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
           static_cast<uint8_t>(s[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

bool ReadLump(const std::string &wad_path, const std::string &name, std::string *out)
{
    std::string wad;
    if (!ReadFile(wad_path, &wad) || wad.size() < 12)
        return false;
    uint32_t count = Le32(wad, 4), directory = Le32(wad, 8);
    for (uint32_t i = 0; i < count; i++)
    {
        size_t entry = directory + 16 * static_cast<size_t>(i);
        if (entry + 16 > wad.size())
            return false;
        std::string lump_name(wad.data() + entry + 8, strnlen(wad.data() + entry + 8, 8));
        if (lump_name != name)
            continue;
        uint32_t pos = Le32(wad, entry), size = Le32(wad, entry + 4);
        if (pos + static_cast<uint64_t>(size) > wad.size())
            return false;
        *out = wad.substr(pos, size);
        return true;
    }
    return false;
}

// A 16-bit stereo WAV file written as it is rendered, as the peer writes
// its own; the sizes go into the header at the end.
class wav_writer_c
{
public:
    explicit wav_writer_c(const std::string &path) : file(fopen(path.c_str(), "wb"))
    {
        if (!file)
            fprintf(stderr, "synth_bench: cannot write %s\n", path.c_str());
        else
            Header(0);
    }
    ~wav_writer_c()
    {
        if (!file)
            return;
        fseek(file, 0, SEEK_SET);
        Header(bytes);
        fclose(file);
    }
    void Write(const short *pcm, size_t values)
    {
        if (file)
            bytes += static_cast<uint32_t>(fwrite(pcm, 2, values, file) * 2);
    }

private:
    FILE *file;
    uint32_t bytes = 0;

    void Header(uint32_t data_bytes)
    {
        auto le32 = [&](uint32_t v) { fwrite(&v, 4, 1, file); };
        auto le16 = [&](uint16_t v) { fwrite(&v, 2, 1, file); };
        fwrite("RIFF", 1, 4, file);
        le32(36 + data_bytes);
        fwrite("WAVEfmt ", 1, 8, file);
        le32(16);
        le16(1);
        le16(2);
        le32(RATE);
        le32(RATE * 4);
        le16(4);
        le16(16);
        fwrite("data", 1, 4, file);
        le32(data_bytes);
    }
};

// The level of a render: samples at full scale, the peak and the sum of
// squares over every value.
struct level_s
{
    int64_t values = 0;
    int64_t clipped = 0;
    int peak = 0;
    double squares = 0;

    void Add(const short *pcm, size_t n)
    {
        for (size_t i = 0; i < n; i++)
        {
            int v = pcm[i];
            clipped += v == 32767 || v == -32768;
            peak = std::max(peak, std::abs(v));
            squares += static_cast<double>(v) * v;
        }
        values += static_cast<int64_t>(n);
    }
    double Rms() const { return values ? std::sqrt(squares / static_cast<double>(values)) : 0; }
    std::string Text() const
    {
        char text[160];
        if (clipped)
            snprintf(text, sizeof(text), "CLIPPED %lld of %lld samples (%.4f%%), peak %d, rms %.0f",
                     static_cast<long long>(clipped), static_cast<long long>(values),
                     100.0 * static_cast<double>(clipped) / static_cast<double>(values), peak, Rms());
        else
            snprintf(text, sizeof(text), "no clipping, peak %d, rms %.0f", peak, Rms());
        return text;
    }
};

// The level of the 16-bit samples of a WAV file's data chunk.
bool WavLevel(const std::string &path, level_s *level)
{
    std::string wav;
    if (!ReadFile(path, &wav) || wav.compare(0, 4, "RIFF") != 0)
        return false;
    for (size_t at = 12; at + 8 <= wav.size();)
    {
        uint32_t size = Le32(wav, at + 4);
        if (wav.compare(at, 4, "data") == 0)
        {
            size_t n = std::min<size_t>(size, wav.size() - at - 8) / 2;
            std::vector<short> pcm(n);
            memcpy(pcm.data(), wav.data() + at + 8, 2 * n);
            level->Add(pcm.data(), n);
            return true;
        }
        at += 8 + static_cast<size_t>(size) + (size & 1);
    }
    return false;
}

struct song_s
{
    std::string label;
    std::string data;
    std::string wav;
};

// Seconds the peer takes for the whole job (patches, song, rendering and
// its WAV file), or a negative value when it cannot run.
double RunPeer(const std::string &config, const std::string &midi_path, const std::string &wav_path)
{
    fflush(stdout);
    double start = Now();
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execlp("wildmidi", "wildmidi", "-c", config.c_str(), "-r", "44100", "-o", wav_path.c_str(),
               midi_path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return Now() - start;
}

void Bench(const std::string &config, const song_s &song)
{
    // Loading: the configuration, the song, and the patches it needs
    // (loaded when it starts).
    double t0 = Now();
    if (!Synth_Init(config.c_str(), RATE, 2))
    {
        fprintf(stderr, "synth_bench: the configuration %s does not load\n", config.c_str());
        return;
    }
    MidiSong *midi = Synth_LoadSong(reinterpret_cast<const unsigned char *>(song.data.data()),
                                    static_cast<int>(song.data.size()));
    if (!midi)
    {
        fprintf(stderr, "synth_bench: %s is not a song the synthesizer reads\n", song.label.c_str());
        Synth_Close();
        return;
    }
    Synth_QuietFactor(1);
    Synth_Start(midi);
    double t1 = Now();

    // Written as it is rendered, like the peer's output: to the file asked
    // for, else to a scratch file.
    const std::string scratch = "/tmp/synth_bench_ours.wav";
    double seconds;
    level_s level;
    {
        wav_writer_c out(song.wav.empty() ? scratch : song.wav);
        std::vector<short> buf(2 * 4096);
        int n;
        int64_t frames = 0;
        while ((n = Synth_PlaySome(buf.data(), 4096)) > 0)
        {
            frames += n;
            out.Write(buf.data(), 2 * static_cast<size_t>(n));
            level.Add(buf.data(), 2 * static_cast<size_t>(n));
        }
        seconds = static_cast<double>(frames) / RATE;
    }
    double t2 = Now();
    if (song.wav.empty())
        unlink(scratch.c_str());
    Synth_FreeSong(midi);
    Synth_Close();

    double ours = t2 - t0;
    printf("%s: %.1f s of music\n", song.label.c_str(), seconds);
    printf("  ours:  loading %.3f s, rendering and writing %.3f s (%.0fx real time), all %.3f s%s%s\n",
           t1 - t0, t2 - t1,
           seconds / (t2 - t1), ours, song.wav.empty() ? "" : ", written to ", song.wav.c_str());
    printf("  ours:  %s\n", level.Text().c_str());

    char midi_path[] = "/tmp/synth_bench_XXXXXX";
    int fd = mkstemp(midi_path);
    if (fd < 0)
        return;
    if (write(fd, song.data.data(), song.data.size()) != static_cast<ssize_t>(song.data.size()))
    {
        close(fd);
        unlink(midi_path);
        return;
    }
    close(fd);
    std::string peer_wav = std::string(midi_path) + ".wav";
    double peer = RunPeer(config, midi_path, peer_wav);
    level_s peer_level;
    bool peer_read = peer >= 0 && WavLevel(peer_wav, &peer_level);
    unlink(midi_path);
    unlink(peer_wav.c_str());
    if (peer < 0)
    {
        printf("  peer:  wildmidi did not run\n");
        return;
    }
    printf("  peer:  wildmidi all %.3f s (%.0fx real time); ours takes %.2f of its time\n", peer,
           seconds / peer, ours / peer);
    if (peer_read && peer_level.Rms() > 0)
        printf("  peer:  %s; ours is %.2f times its rms\n", peer_level.Text().c_str(),
               level.Rms() / peer_level.Rms());
}
}

int main(int argc, char **argv)
{
    std::string config = "/tmp/synth_bench-freepats.cfg";
    if (FILE *f = fopen(config.c_str(), "w"))
    {
        fputs(DEFAULT_CONFIG_TEXT, f);
        fclose(f);
    }
    std::string wav;
    std::vector<song_s> songs;
    for (int i = 1; i < argc; i++)
    {
        std::string arg = argv[i];
        if (arg == "-c" && i + 1 < argc)
            config = argv[++i];
        else if (arg == "-o" && i + 1 < argc)
            wav = argv[++i];
        else
        {
            song_s song;
            song.label = arg;
            bool ok;
            std::string lower = arg.size() > 4 ? arg.substr(arg.size() - 4) : "";
            if ((lower == ".wad" || lower == ".WAD") && i + 1 < argc)
            {
                song.label = std::string(argv[i + 1]) + " of " + arg;
                ok = ReadLump(arg, argv[++i], &song.data);
            }
            else
                ok = ReadFile(arg, &song.data);
            if (!ok)
            {
                fprintf(stderr, "synth_bench: cannot read %s\n", song.label.c_str());
                return 1;
            }
            song.wav = wav;
            wav.clear();
            songs.push_back(song);
        }
    }
    if (songs.empty())
    {
        for (const char *lump : {"D_RUNNIN", "D_ROMER2"})
        {
            song_s song;
            song.label = std::string(lump) + " of " + FREEDOOM2;
            if (!ReadLump(FREEDOOM2, lump, &song.data))
            {
                fprintf(stderr, "synth_bench: cannot read %s\n", song.label.c_str());
                return 1;
            }
            if (song.label.compare(0, 8, "D_RUNNIN") == 0)
                song.wav = "D_RUNNIN.wav";
            songs.push_back(song);
        }
    }
    for (const song_s &song : songs)
        Bench(config, song);
    return 0;
}
