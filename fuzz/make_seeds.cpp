// Writes the fuzz targets' seed corpora from the base game's WADs and our
// own definition files, so nothing generated needs to be kept:
//
//   krag_fuzz_seeds OUTDIR QSL_DIR IWAD...
//
// OUTDIR/<target>/ gets, per target: every level as a one-level WAD (nodes,
// and the smallest few for wad), every level as MAP01 with the GL lumps our
// builder makes for it (level), MIDI songs as they are (midi) and turned
// into MUS scores (mus), every DEHACKED lump (deh), every definition file
// and Boom lump with its kind byte (qsl), our radius scripts (rts), sounds
// as PCM and ADPCM WAV files (wav), a few Ogg Vorbis streams (ogg), flats
// saved as PNG, JPEG and TGA pictures (image), small models of our own
// in each model format (md2, md3, md5), and a small save file of our own
// and games of freedoom2's MAP01 saved by the engine (save).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <zlib.h>

#include "fuzz/fuzz_game.h"
#include "plib/checksum.h"
#include "plib/image_data.h"
#include "plib/image_jpeg.h"
#include "plib/image_png.h"
#include "src/engine/g_save.h"
#include "src/engine/l_nodix.h"
#include "src/play/p_setup.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/support/model_files.h"

typedef std::vector<uint8_t> bytes_t;

struct lump_s
{
    std::string name;
    bytes_t data;
};

static bool ReadFile(const std::string &path, bytes_t *out)
{
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return false;
    out->clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), fp)) > 0)
        out->insert(out->end(), buffer, buffer + got);
    fclose(fp);
    return true;
}

// A failed write ends the program with status 1, so no caller checks for errors. fclose is part of
// the test because buffered bytes may reach the disk only then.
static void WriteFile(const std::string &path, const bytes_t &data)
{
    FILE *fp = fopen(path.c_str(), "wb");
    if (!fp || fwrite(data.data(), 1, data.size(), fp) != data.size() || fclose(fp) != 0)
    {
        perror(path.c_str());
        exit(1);
    }
}

// Only the top byte needs the cast: a byte of 128 or more shifted left by 24 does not fit a signed
// int.
static uint32_t LE32(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Low byte first, with bits above the sixteenth dropped: 0x1234 is stored as 34 12. Put32 builds
// on it, so both write little-endian on any host.
static void Put16(bytes_t *out, unsigned value)
{
    out->push_back(value & 0xFF);
    out->push_back((value >> 8) & 0xFF);
}

static void Put32(bytes_t *out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

static void PutText(bytes_t *out, const char *text)
{
    out->insert(out->end(), text, text + strlen(text));
}

// The lumps of a WAD in directory order; an unreadable WAD gives none.
static std::vector<lump_s> ReadWad(const std::string &path)
{
    std::vector<lump_s> lumps;
    bytes_t wad;
    if (!ReadFile(path, &wad) || wad.size() < 12)
        return lumps;
    uint32_t count = LE32(&wad[4]);
    uint32_t dir = LE32(&wad[8]);
    // The count is compared by division, since count * 16 could wrap in 32 bits. With 100 bytes
    // and the directory at 52, at most 3 entries fit.
    if (dir > wad.size() || count > (wad.size() - dir) / 16)
        return lumps;
    for (uint32_t k = 0; k < count; k++)
    {
        const uint8_t *entry = &wad[dir + k * 16];
        uint32_t pos = LE32(entry), size = LE32(entry + 4);
        // An entry that points outside the file is left out, so later lumps move up one place.
        // Subtracting pos first keeps a sum of pos and size from wrapping.
        if (pos > wad.size() || size > wad.size() - pos)
            continue;
        // Eight-character names fill the field with no terminator, so the ninth byte, still zero,
        // ends the string.
        char name[9] = {};
        memcpy(name, entry + 8, 8);
        lumps.push_back({ name, bytes_t(wad.begin() + pos, wad.begin() + pos + size) });
    }
    return lumps;
}

// Lays out a 12-byte header, the lump data, then the directory, whose offset is filled in at the
// end. The pointed-to lumps are only read and must live until the return. For an empty MAP01 and a
// 10-byte THINGS the positions are 12 and 12 and the directory starts at 22.
static bytes_t WriteWad(const std::vector<const lump_s *> &lumps)
{
    bytes_t out;
    PutText(&out, "PWAD");
    Put32(&out, (uint32_t)lumps.size());
    Put32(&out, 0);
    std::vector<uint32_t> positions;
    for (const lump_s *lump : lumps)
    {
        positions.push_back((uint32_t)out.size());
        out.insert(out.end(), lump->data.begin(), lump->data.end());
    }
    uint32_t dir = (uint32_t)out.size();
    for (size_t k = 0; k < lumps.size(); k++)
    {
        Put32(&out, positions[k]);
        Put32(&out, (uint32_t)lumps[k]->data.size());
        char name[8] = {};
        memcpy(name, lumps[k]->name.c_str(), std::min<size_t>(8, lumps[k]->name.size()));
        out.insert(out.end(), name, name + 8);
    }
    memcpy(&out[8], &dir, 4);
    return out;
}

// A level is known by the THINGS lump that follows its marker, whatever the marker is called, so
// MAP01 and E1M1 styles both work. The last lump can never be a marker.
static bool IsLevelMarker(const std::vector<lump_s> &lumps, size_t k)
{
    return k + 1 < lumps.size() && lumps[k + 1].name == "THINGS";
}

// The marker and the map lumps after it, up to the next non-map lump.
static std::vector<const lump_s *> LevelLumps(const std::vector<lump_s> &lumps, size_t k)
{
    static const char *const map_lumps[] = { "THINGS",  "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                             "SEGS",    "SSECTORS", "NODES",    "SECTORS",
                                             "REJECT",  "BLOCKMAP" };
    // The pointers lead into the caller's vector, so it must not grow or be destroyed while the
    // result is in use.
    std::vector<const lump_s *> level = { &lumps[k] };
    for (size_t j = k + 1; j < lumps.size(); j++)
    {
        bool is_map_lump = false;
        for (const char *name : map_lumps)
            is_map_lump |= lumps[j].name == name;
        if (!is_map_lump)
            break;
        level.push_back(&lumps[j]);
    }
    return level;
}

// A base-game sound lump (format 3, rate, sample count, 8-bit unsigned
// samples) as its rate and samples.
static bool BaseGameSound(const lump_s &lump, unsigned *rate, bytes_t *samples)
{
    const bytes_t &d = lump.data;
    if (d.size() < 8 || d[0] != 3 || d[1] != 0)
        return false;
    *rate = d[2] | (d[3] << 8);
    uint32_t count = LE32(&d[4]);
    if (count > d.size() - 8)
        return false;
    samples->assign(d.begin() + 8, d.begin() + 8 + count);
    return true;
}

// The RIFF size counts everything after itself: 4 for WAVE, 8 for each chunk's tag and size, and
// both bodies. A 16-byte format with 100 data bytes gives 136.
static bytes_t RiffWave(const bytes_t &format, const bytes_t &data)
{
    bytes_t out;
    PutText(&out, "RIFF");
    Put32(&out, (uint32_t)(4 + 8 + format.size() + 8 + data.size()));
    PutText(&out, "WAVEfmt ");
    Put32(&out, (uint32_t)format.size());
    out.insert(out.end(), format.begin(), format.end());
    PutText(&out, "data");
    Put32(&out, (uint32_t)data.size());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

static bytes_t PcmWave(unsigned rate, const bytes_t &samples, int bits)
{
    bytes_t format;
    int bytes_per_sample = bits / 8;
    Put16(&format, 1);
    Put16(&format, 1);
    Put32(&format, rate);
    Put32(&format, rate * bytes_per_sample);
    Put16(&format, bytes_per_sample);
    Put16(&format, bits);
    bytes_t data;
    for (uint8_t s : samples)
    {
        // WAV keeps 8-bit samples unsigned but 16-bit ones signed, so the midpoint 128 is taken
        // off and the rest scaled: 128 becomes 0, 255 becomes 32512 and 0 becomes -32768.
        if (bits == 8)
            data.push_back(s);
        else
            Put16(&data, (unsigned)((s - 128) * 256) & 0xFFFF);
    }
    return RiffWave(format, data);
}

// A mono Microsoft ADPCM wave with the standard coefficient table; its
// blocks carry the sound's bytes as nibbles, which the decoder accepts.
static bytes_t AdpcmWave(unsigned rate, const bytes_t &samples)
{
    static const int coefficients[7][2] = { { 256, 0 },   { 512, -256 }, { 0, 0 },
                                            { 192, 64 },  { 240, 0 },    { 460, -208 },
                                            { 392, -232 } };
    const int block_align = 256;
    // A mono block opens with 7 bytes: predictor, step and two whole samples. The other 249 bytes
    // hold two nibbles each, so a block decodes to 249 * 2 + 2 = 500 samples.
    const int samples_per_block = (block_align - 7) * 2 + 2;
    bytes_t format;
    Put16(&format, 2);
    Put16(&format, 1);
    Put32(&format, rate);
    Put32(&format, rate * block_align / samples_per_block);
    Put16(&format, block_align);
    Put16(&format, 4);
    Put16(&format, 4 + 4 * 7);
    Put16(&format, samples_per_block);
    Put16(&format, 7);
    for (const auto &pair : coefficients)
    {
        Put16(&format, (unsigned)pair[0] & 0xFFFF);
        Put16(&format, (unsigned)pair[1] & 0xFFFF);
    }
    bytes_t data;
    // Only whole pieces of 249 bytes are used: 1000 sample bytes make 4 blocks and the last 4
    // bytes are dropped; a sound under 249 bytes gives an empty data chunk.
    for (size_t pos = 0; pos + block_align - 7 <= samples.size(); pos += block_align - 7)
    {
        data.push_back(0);
        Put16(&data, 16);
        Put16(&data, 0);
        Put16(&data, 0);
        data.insert(data.end(), samples.begin() + pos, samples.begin() + pos + block_align - 7);
    }
    return RiffWave(format, data);
}

static uint32_t BE32(const uint8_t *p)
{
    return ((uint32_t)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

struct midi_event_s
{
    uint64_t tick;
    uint8_t status, a, b;
};

// The channel events of a standard MIDI file, merged in time order; none
// when it cannot be read.
static std::vector<midi_event_s> MidiEvents(const bytes_t &d, int *division)
{
    std::vector<midi_event_s> events;
    if (d.size() < 14 || memcmp(d.data(), "MThd", 4) != 0)
        return events;
    *division = (d[12] << 8) | d[13];
    // The header chunk gives its own length, usually 6, which puts the first track at byte 14.
    size_t pos = 8 + BE32(&d[4]);
    while (pos + 8 <= d.size())
    {
        size_t end = std::min(d.size(), pos + 8 + BE32(&d[pos + 4]));
        bool is_track = memcmp(&d[pos], "MTrk", 4) == 0;
        size_t p = pos + 8;
        pos = end;
        if (!is_track)
            continue;
        uint64_t tick = 0;
        uint8_t running = 0;
        while (p < end)
        {
            uint32_t delta = 0;
            // A delta time is a variable-length number: seven bits a byte, high part first, with
            // the top bit set on every byte but the last. 0x81 0x48 is 1 * 128 + 72 = 200.
            while (p < end && (d[p] & 0x80))
                delta = (delta << 7) | (d[p++] & 0x7F);
            if (p >= end)
                break;
            delta = (delta << 7) | d[p++];
            tick += delta;
            if (p >= end)
                break;
            // Under running status a message may leave out its status byte: a byte below 0x80 is
            // then the first data byte, and the last channel status applies.
            uint8_t status = d[p] & 0x80 ? d[p++] : running;
            // Meta and system exclusive events carry a length and are stepped over; a meta event
            // has a type byte before it. They count towards the time, as tick has already moved,
            // but leave the running status alone.
            if (status == 0xFF || status == 0xF0 || status == 0xF7)
            {
                if (status == 0xFF)
                    p++;
                uint32_t length = 0;
                while (p < end && (d[p] & 0x80))
                    length = (length << 7) | (d[p++] & 0x7F);
                if (p < end)
                    length = (length << 7) | d[p++];
                p += length;
                continue;
            }
            running = status;
            int kind = status & 0xF0;
            int size = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (p + size > end)
                break;
            events.push_back({ tick, status, d[p], size == 2 ? d[p + 1] : (uint8_t)0 });
            p += size;
        }
    }
    // Tracks were read one after the other, so their events are merged by tick. The sort must be
    // stable: events of one tick keep their order, for instance a program change ahead of the note
    // that uses it.
    std::stable_sort(events.begin(), events.end(),
                     [](const midi_event_s &x, const midi_event_s &y) { return x.tick < y.tick; });
    return events;
}

// The song as a MUS score: notes, instruments, pitch, volume and pan, with
// delays at 140 ticks a second assuming the default tempo; at most
// `limit` events, so a seed stays small.
static bytes_t MusFromMidi(const bytes_t &midi, size_t limit)
{
    int division = 0;
    std::vector<midi_event_s> events = MidiEvents(midi, &division);
    // A set top bit means the division counts SMPTE frames and not ticks per quarter note, which
    // the delay sum below cannot use.
    if (events.empty() || division <= 0 || (division & 0x8000))
        return {};
    bytes_t score;
    uint64_t last_tick = events[0].tick;
    std::vector<int> instruments;
    size_t used = 0, last_event_start = 0;
    bool have_event = false;
    for (const midi_event_s &e : events)
    {
        if (used == limit)
            break;
        int channel = e.status & 0x0F;
        // Percussion is channel 9 in MIDI and 15 in MUS, counted from zero, so the two swap
        // places.
        int mus_channel = channel == 9 ? 15 : (channel == 15 ? 9 : channel);
        uint8_t out[3];
        int size = 0;
        switch (e.status & 0xF0)
        {
        case 0x80:
            out[0] = 0x00 | mus_channel, out[1] = e.a & 0x7F, size = 2;
            break;
        case 0x90:
            // A note-on at velocity 0 is a release. In a MUS play event bit 0x80 of the note byte
            // announces the volume byte after it.
            if (e.b == 0)
                out[0] = 0x00 | mus_channel, out[1] = e.a & 0x7F, size = 2;
            else
                out[0] = 0x10 | mus_channel, out[1] = 0x80 | (e.a & 0x7F), out[2] = e.b & 0x7F,
                size = 3;
            break;
        case 0xE0:
            // The 14-bit bend is cut to 8 bits: the centre, e.b 64 and e.a 0, is 8192, and 8192 >>
            // 6 gives 128.
            out[0] = 0x20 | mus_channel, out[1] = (uint8_t)((((e.b << 7) | e.a) >> 6) & 0xFF),
            size = 2;
            break;
        case 0xC0:
            // Controller 0 changes the instrument in MUS. Each instrument is listed once, for the
            // header's table.
            out[0] = 0x40 | mus_channel, out[1] = 0, out[2] = e.a & 0x7F, size = 3;
            if (std::find(instruments.begin(), instruments.end(), e.a) == instruments.end())
                instruments.push_back(e.a);
            break;
        case 0xB0:
            if (e.a == 7 || e.a == 10)
                out[0] = 0x40 | mus_channel, out[1] = e.a == 7 ? 3 : 4, out[2] = e.b & 0x7F,
                size = 3;
            break;
        }
        // Dropped events leave last_tick alone, so their time is added to the next kept event's
        // delay.
        if (size == 0)
            continue;
        // At 120 beats a minute a quarter note lasts 70 of the 140 ticks a second. With a division
        // of 96, 48 MIDI ticks give 48 * 70 / 96 = 35, a quarter of a second.
        uint64_t delay = (e.tick - last_tick) * 70 / (uint64_t)division;
        // The first kept event has none before it to carry a delay, so the silence ahead of it is
        // lost.
        if (have_event && delay > 0)
        {
            // The event before carries the delay that follows it.
            score[last_event_start] |= 0x80;
            // The delay's 7-bit groups are made lowest first and appended in reverse, with the top
            // bit on all but the last: 200 becomes 0x81 0x48.
            bytes_t digits;
            uint64_t left = std::min<uint64_t>(delay, 0x0FFFFFFF);
            digits.push_back(left & 0x7F);
            while (left >>= 7)
                digits.push_back(0x80 | (left & 0x7F));
            score.insert(score.end(), digits.rbegin(), digits.rend());
        }
        last_tick = e.tick;
        last_event_start = score.size();
        have_event = true;
        score.insert(score.end(), out, out + size);
        used++;
    }
    // Event type 6 ends the score. Events take at most 3 bytes and delays 4, so the 3000 events
    // main asks for make at most 21001 bytes, which fit the 16-bit size below.
    score.push_back(0x60);

    bytes_t mus;
    PutText(&mus, "MUS\x1a");
    Put16(&mus, (unsigned)score.size());
    // The score starts after the 16-byte header and the 2-byte instrument entries: 3 instruments
    // put it at 22.
    Put16(&mus, (unsigned)(16 + 2 * instruments.size()));
    Put16(&mus, 15);
    Put16(&mus, 0);
    Put16(&mus, (unsigned)instruments.size());
    Put16(&mus, 0);
    for (int instrument : instruments)
        Put16(&mus, instrument);
    mus.insert(mus.end(), score.begin(), score.end());
    return mus;
}

// rgba has 4 bytes a pixel for either depth; with bpp 3 the alpha byte is neither compared nor
// written.
static bytes_t Tga(int width, int height, int bpp, const uint8_t *rgba, bool rle)
{
    bytes_t out;
    out.push_back(0);
    out.push_back(0);
    out.push_back(rle ? 10 : 2);
    out.insert(out.end(), 5, 0);
    Put16(&out, 0);
    Put16(&out, 0);
    Put16(&out, width);
    Put16(&out, height);
    out.push_back(bpp * 8);
    out.push_back(bpp == 4 ? 8 : 0);
    for (int i = 0; i < width * height;)
    {
        // Raw packets of up to 128 pixels, or runs of one repeated pixel.
        int run = 1;
        while (rle && i + run < width * height && run < 128 &&
               memcmp(rgba + (i + run) * 4, rgba + i * 4, bpp) == 0)
            run++;
        // A run of 5 becomes the header 0x84 and one pixel. When the pixel here differs from the
        // next, up to 128 pixels go out as a raw packet with header count - 1, repeats among them
        // included. Without rle the loop writes one pixel a turn and no packet headers.
        int count = rle ? (run > 1 ? run : std::min(128, width * height - i)) : 1;
        if (rle)
            out.push_back(run > 1 ? 0x80 | (run - 1) : count - 1);
        for (int p = 0; p < (rle && run > 1 ? 1 : count); p++)
        {
            const uint8_t *px = rgba + (i + p) * 4;
            out.push_back(px[2]);
            out.push_back(px[1]);
            out.push_back(px[0]);
            if (bpp == 4)
                out.push_back(px[3]);
        }
        i += count;
    }
    return out;
}

// Runs one of the library's savers, which write to a FILE, through a temporary file and returns
// the bytes; they are empty when opening or saving failed. The temporary file is removed either
// way.
static bytes_t SavedImage(bool (*save)(FILE *, const plib::image_data_c *, int), int setting,
                          const plib::image_data_c &img, const std::string &scratch)
{
    FILE *fp = fopen(scratch.c_str(), "wb");
    bytes_t out;
    if (fp && save(fp, &img, setting) && fclose(fp) == 0)
        ReadFile(scratch, &out);
    remove(scratch.c_str());
    return out;
}

// Targets that pick a decoder or kind from their first byte need the prefix; for the others
// with_prefix is false and the data goes out as it is. An existing file of that name is replaced.
static void WriteSeed(const std::string &dir, const std::string &name, uint8_t prefix,
                      const bytes_t &data, bool with_prefix = true)
{
    bytes_t out;
    if (with_prefix)
        out.push_back(prefix);
    out.insert(out.end(), data.begin(), data.end());
    WriteFile(dir + "/" + name, out);
}

// The level as MAP01 of a PWAD, with the GL marker and lumps our builder
// makes for it: what the level target loads as it is.
static bytes_t LevelSeed(const std::string &scratch_dir, std::vector<const lump_s *> level)
{
    // level is a copy of the list, so the marker can be swapped. It must be MAP01 before the nodes
    // are built, because the level target looks for GL_MAP01.
    lump_s marker = { "MAP01", {} };
    level[0] = &marker;
    bytes_t wad = WriteWad(level);
    const std::string source = scratch_dir + "/level.wad", gwa = scratch_dir + "/level.gwa";
    WriteFile(source, wad);
    std::vector<lump_s> gl;
    // When the build fails gl stays empty, and the level is written without GL lumps, which the
    // level target passes over.
    if (NB_BuildNodes(source.c_str(), gwa.c_str()))
        gl = ReadWad(gwa);
    remove(source.c_str());
    remove(gwa.c_str());
    for (const lump_s &lump : gl)
        if (lump.name.compare(0, 3, "GL_") == 0)
            level.push_back(&lump);
    return WriteWad(level);
}

// The definition kinds in the order the definitions target numbers them.
static const char *const qsl_tags[] = { "LANGUAGES", "SOUNDS",    "COLOURMAPS", "IMAGES",
                                        "FONTS",     "STYLES",    "ATTACKS",    "WEAPONS",
                                        "THINGS",    "PLAYLISTS", "LINES",      "SECTORS",
                                        "SWITCHES",  "ANIMATIONS", "GAMES",     "LEVELS" };
// Boom's binary lumps have no tag to be known by, so their kinds follow the 16 tags and are set by
// lump name in main.
static constexpr int BOOM_SWITCHES_KIND = 16;
static constexpr int BOOM_ANIMATED_KIND = 17;

// Takes the first tag in the text and returns its place in qsl_tags, which becomes the seed's
// prefix byte: a first tag of THINGS gives 8. The match is exact, and a text whose first tag is
// not listed gives -1.
static int KindOfDefinitionText(const bytes_t &text)
{
    std::string s(text.begin(), text.end());
    size_t open = s.find('<');
    size_t close = s.find('>', open);
    if (open == std::string::npos || close == std::string::npos)
        return -1;
    std::string tag = s.substr(open + 1, close - open - 1);
    for (int k = 0; k < 16; k++)
        if (tag == qsl_tags[k])
            return k;
    return -1;
}

// A small save file in the container's byte format: the globals, one
// structure description, its array and one element, raw (uncompressed)
// chunks, and the trailer's Adler-32 sum.
static bytes_t SaveSeed()
{
    // Builds the container's pieces: Int writes 4 bytes low first, Str the byte 0xAA, a 16-bit
    // length and the characters, so "line" takes 7 bytes. Pad fills up to a multiple of 4.
    struct chunk_writer_s
    {
        bytes_t b;
        void Int(uint32_t v)
        {
            for (int i = 0; i < 4; i++)
                b.push_back((uint8_t)(v >> (8 * i)));
        }
        void Str(const char *s)
        {
            b.push_back(0xAA);
            size_t n = strlen(s);
            b.push_back((uint8_t)n);
            b.push_back((uint8_t)(n >> 8));
            b.insert(b.end(), s, s + n);
        }
        void Marker(const char *m) { b.insert(b.end(), m, m + 4); }
        void Pad()
        {
            while (b.size() % 4)
                b.push_back(0);
        }
    };
    // An inner chunk has one size, taken after padding, while the outer ones made by top have two.
    auto nested = [](const char *marker, const bytes_t &data) {
        chunk_writer_s w;
        w.Marker(marker);
        bytes_t d = data;
        while (d.size() % 4)
            d.push_back(0);
        w.Int((uint32_t)d.size());
        w.b.insert(w.b.end(), d.begin(), d.end());
        return w.b;
    };
    chunk_writer_s file;
    // The 12 signature bytes and the number after them make the 16-byte header that RawChunks
    // copies whole.
    file.b = { 'K', 'r', 'a', 'g', 'S', 'a', 'v', 'e', 0x1A, 0x0D, 0x0A, 0x00 };
    file.Int(0x20406);
    auto top = [&](const char *marker, chunk_writer_s &body) {
        body.Pad();
        file.Marker(marker);
        file.Int((uint32_t)body.b.size());
        file.Int((uint32_t)body.b.size());
        file.b.insert(file.b.end(), body.b.begin(), body.b.end());
    };

    chunk_writer_s glob;
    const char *const vars[][2] = { { "LEVEL", "MAP01" }, { "FLAGS", "2109443" },
                                    { "SKILL", "2" }, { "MAPSECTOR", "10 12345" } };
    for (const auto &v : vars)
    {
        chunk_writer_s kv;
        kv.Str(v[0]);
        kv.Str(v[1]);
        bytes_t n = nested("Vari", kv.b);
        glob.b.insert(glob.b.end(), n.begin(), n.end());
    }
    top("Glob", glob);

    chunk_writer_s stru;
    stru.Int(3);
    stru.Str("line_t");
    stru.Str("line");
    const struct { uint8_t kind, size; const char *name; } rows[] = {
        { 1, 4, "flags" }, { 1, 4, "tag" }, { 3, 0, "special" } };
    for (const auto &r : rows)
    {
        stru.b.push_back(r.kind);
        stru.b.push_back(r.size);
        stru.b.push_back(1);
        stru.b.push_back(0);
        stru.Str(r.name);
    }
    top("Stru", stru);

    chunk_writer_s arry;
    arry.Int(1);
    arry.Str("lines");
    arry.Str("line_t");
    top("Arry", arry);

    chunk_writer_s data;
    data.Str("lines");
    chunk_writer_s elem;
    // The values follow the rows of line_t: flags 1, tag 7, and special as the string :11.
    elem.Int(1);
    elem.Int(7);
    elem.Str(":11");
    bytes_t e = nested("line", elem.b);
    data.b.insert(data.b.end(), e.begin(), e.end());
    top("Data", data);

    file.Marker("ENDE");
    file.b.insert(file.b.end(), file.b.begin(), file.b.begin() + 8);
    // The sum covers all bytes before it, end marker included, so it is worked out last.
    plib::crc32_c sum;
    sum.AddBlock(file.b.data(), (int)file.b.size());
    file.Int(sum.crc);
    return file.b;
}

// The file with every top-level chunk stored raw, so that a changed byte
// lands in a value and not in a compressed stream, and its checksum made
// anew; without the arrays `drop` names when given.
static bytes_t RawChunks(const bytes_t &file, const std::vector<std::string> &drop = {})
{
    auto le = [&](const uint8_t *at) {
        return at[0] | at[1] << 8 | at[2] << 16 | (uint32_t)at[3] << 24;
    };
    auto put = [](bytes_t *b, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b->push_back((uint8_t)(v >> (8 * i)));
    };
    // The array an "Arry" or "Data" chunk is about: its first string.
    auto array_of = [&](const char *marker, const bytes_t &data) {
        // An Arry chunk begins with a 4-byte number before its name and a Data chunk with the name
        // itself. 1 stands for any other chunk, since no name is looked for there.
        const size_t at = memcmp(marker, "Arry", 4) == 0 ? 4 : memcmp(marker, "Data", 4) == 0 ? 0 : 1;
        if (at == 1 || data.size() < at + 3 || data[at] != 0xAA)
            return std::string();
        const size_t n = data[at + 1] | data[at + 2] << 8;
        return data.size() < at + 3 + n ? std::string() :
                                          std::string(data.begin() + at + 3, data.begin() + at + 3 + n);
    };
    bytes_t out(file.begin(), file.begin() + 16);
    size_t p = 16;
    while (p + 12 <= file.size() && memcmp(&file[p], "ENDE", 4) != 0)
    {
        // A chunk header is 12 bytes: marker, stored size, unpacked size. Equal sizes mean raw
        // data; otherwise zlib must yield exactly n bytes, or the whole result is empty.
        const uint32_t stored = le(&file[p + 4]), n = le(&file[p + 8]);
        bytes_t data(n);
        uLongf got = n;
        if (stored == n)
            memcpy(data.data(), &file[p + 12], n);
        else if (uncompress(data.data(), &got, &file[p + 12], stored) != Z_OK || got != n)
            return {};
        const char *marker = (const char *)&file[p];
        // Moves past the chunk before the drop test, whose continue would otherwise meet the same
        // chunk again.
        p += 12 + stored;
        if (std::find(drop.begin(), drop.end(), array_of(marker, data)) != drop.end())
            continue;
        out.insert(out.end(), marker, marker + 4);
        put(&out, n);
        put(&out, n);
        out.insert(out.end(), data.begin(), data.end());
    }
    // The trailer repeats the file's first 8 bytes ahead of the sum, which has to be made anew
    // because the bytes before it changed.
    out.insert(out.end(), { 'E', 'N', 'D', 'E' });
    out.insert(out.end(), file.begin(), file.begin() + 8);
    plib::crc32_c sum;
    sum.AddBlock(out.data(), (int)out.size());
    put(&out, sum.crc);
    return out;
}

// Games of freedoom2's MAP01 saved by the engine, at the start and after a
// few seconds of play; the second also without the level's geometry, which
// a load then leaves as the level set it up: most of a file is geometry,
// and without it changes land in the objects and players more often.
static void SaveSeeds(const std::string &out)
{
    // Without the base game this only prints a note and returns, so the other seeds stand and main
    // still returns 0.
    if (!krag_fuzz::LoadBaseGame() || !krag_fuzz::StartBaseLevel())
    {
        fprintf(stderr, "freedoom2 did not load: no saved games among the save seeds\n");
        return;
    }
    const std::string temp = out + "/save.tmp";
    int tic = 0;
    // tic is not reset between saves: the first is taken before any play, the second after tics 0
    // to 139, 4 seconds at 35 a second.
    for (int seconds : { 0, 4 })
    {
        for (; tic < seconds * 35; tic++)
            krag_fuzz::RunTic(tic);
        bytes_t file;
        if (!G_SaveGameToFile(temp.c_str(), "seed") || !ReadFile(temp, &file) ||
            (file = RawChunks(file)).empty())
        {
            fprintf(stderr, "the game of MAP01 did not save\n");
            exit(1);
        }
        WriteSeed(out + "/save", "map01-" + std::to_string(seconds) + "s.ksg", 0, file, false);
    }
    bytes_t file;
    // The temporary file still holds the later save, so it is read again to drop the geometry
    // arrays from the same game.
    ReadFile(temp, &file);
    WriteSeed(out + "/save", "map01-4s-things.ksg", 0,
              RawChunks(file, { "sectors", "extrafloors", "lines", "sides" }), false);
    P_ShutdownLevel();
    remove(temp.c_str());
}

int main(int argc, char **argv)
{
    if (argc < 4)
    {
        fprintf(stderr, "usage: %s OUTDIR QSL_DIR IWAD...\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    const char *targets[] = { "wad", "nodes", "level", "mus", "midi", "deh", "qsl", "wav", "ogg",
                              "image", "rts", "md2", "md3", "md5" };
    mkdir(out.c_str(), 0755);
    for (const char *t : targets)
        mkdir((out + "/" + t).c_str(), 0755);
    mkdir((out + "/save").c_str(), 0755);
    WriteSeed(out + "/save", "small.ksg", 0, SaveSeed(), false);

    if (DIR *dir = opendir(argv[2]))
    {
        while (struct dirent *entry = readdir(dir))
        {
            bytes_t text;
            std::string name = entry->d_name;
            if (name[0] == '.' || !ReadFile(std::string(argv[2]) + "/" + name, &text))
                continue;
            // The tag decides before the extension: a tagged file goes to qsl with its kind byte,
            // an .rts file without a known tag goes to rts as it is, and others are ignored.
            int kind = KindOfDefinitionText(text);
            if (kind >= 0)
                WriteSeed(out + "/qsl", name, (uint8_t)kind, text);
            else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rts") == 0)
                WriteSeed(out + "/rts", name, 0, text, false);
        }
        closedir(dir);
    }

    // Boxes of a few frames in each model format; MD5 seeds lead with their
    // kind (0 mesh, 1 animation).
    WriteSeed(out + "/md2", "box.md2", 0, krag_test::WriteMD2(krag_test::BoxMD2(32, 40, 3)), false);
    WriteSeed(out + "/md3", "box.md3", 0, krag_test::WriteMD3(krag_test::BoxMD3(32, 40, 3)), false);
    krag_test::md3_desc_s two_meshes = krag_test::BoxMD3(16, 8, 2, 40, 90);
    two_meshes.meshes = 2;
    WriteSeed(out + "/md3", "two-meshes.md3", 0, krag_test::WriteMD3(two_meshes), false);
    const std::string mesh = krag_test::BoxMD5(32, 40, "box.png");
    WriteSeed(out + "/md5", "box.md5mesh", 0, bytes_t(mesh.begin(), mesh.end()));
    const std::string anim = krag_test::WriteMD5Anim(
        { { "origin", -1, 63, 0, { 0, 0, 0 }, { 0, 0, 0 } },
          { "arm", 0, 12, 6, { 0, 0, 10 }, { 0, 0, 0 } } },
        { { 0, 0, 0, 0, 0, 0, 0.1f, 0.2f }, { 1, 2, 3, 0.5f, 0, 0, 0.3f, 0 } }, 8);
    WriteSeed(out + "/md5", "two-joints.md5anim", 1, bytes_t(anim.begin(), anim.end()));

    // Ogg streams of one and two channels at the usual rates, and one of
    // headers alone.
    const int ogg_shapes[][3] = { { 1, 11025, 4000 }, { 2, 22050, 9000 }, { 1, 44100, 0 },
                                  { 2, 44100, 30000 } };
    for (const auto &shape : ogg_shapes)
    {
        std::string ogg = krag_test::EncodeOgg(shape[0], shape[1], shape[2]);
        WriteSeed(out + "/ogg",
                  "sine-" + std::to_string(shape[0]) + "-" + std::to_string(shape[1]) + "-" +
                      std::to_string(shape[2]),
                  0, bytes_t(ogg.begin(), ogg.end()), false);
    }

    for (int a = 3; a < argc; a++)
    {
        std::vector<lump_s> lumps = ReadWad(argv[a]);
        if (lumps.empty())
        {
            fprintf(stderr, "%s: not a readable WAD\n", argv[a]);
            return 1;
        }
        // The file name without folder or extension starts each seed's name: /games/freedoom2.wad
        // gives freedoom2, and its MAP01 the seed freedoom2-MAP01.
        std::string base = std::string(strrchr(argv[a], '/') ? strrchr(argv[a], '/') + 1 : argv[a]);
        base = base.substr(0, base.find('.'));

        const bytes_t *palette = nullptr;
        std::vector<std::pair<size_t, bytes_t>> levels;
        std::vector<const lump_s *> flats;
        bool in_flats = false;
        int sounds = 0;
        int songs = 0;
        for (size_t k = 0; k < lumps.size(); k++)
        {
            const lump_s &lump = lumps[k];
            std::string seed = base + "-" + lump.name;
            // 768 bytes hold 256 colours of 3 bytes, so any flat byte is a valid index later: 255
            // * 3 + 2 = 767.
            if (lump.name == "PLAYPAL" && lump.data.size() >= 768)
                palette = &lump.data;
            // Only lumps between the markers count as flats, and 4096 bytes is a 64 by 64 picture;
            // the size test also passes over empty inner markers.
            if (lump.name == "F_START" || lump.name == "FF_START")
                in_flats = true;
            else if (lump.name == "F_END" || lump.name == "FF_END")
                in_flats = false;
            else if (in_flats && lump.data.size() == 4096 && flats.size() < 4)
                flats.push_back(&lump);

            if (IsLevelMarker(lumps, k))
            {
                bytes_t level = WriteWad(LevelLumps(lumps, k));
                WriteSeed(out + "/nodes", seed, 0, level, false);
                levels.push_back({ level.size(), level });
                WriteSeed(out + "/level", seed, 0, LevelSeed(out, LevelLumps(lumps, k)), false);
            }
            else if (lump.data.size() >= 4 && memcmp(lump.data.data(), "MUS\x1a", 4) == 0)
                WriteSeed(out + "/mus", seed, 0, lump.data, false);
            else if (lump.data.size() >= 4 && memcmp(lump.data.data(), "MThd", 4) == 0 &&
                     songs++ < 12)
            {
                // songs rises only for MIDI lumps, as the tests before it fail first for others,
                // so the first 12 of each WAD are taken. A song that cannot be converted leaves an
                // empty mus seed.
                WriteSeed(out + "/mus", seed, 0, MusFromMidi(lump.data, 3000), false);
                WriteSeed(out + "/midi", seed, 0, lump.data, false);
            }
            else if (lump.name == "DEHACKED")
            {
                WriteSeed(out + "/deh", seed, 0, lump.data, false);
                WriteSeed(out + "/wad", seed, 0, WriteWad({ &lump }), false);
            }
            else if (lump.name == "SWITCHES")
                WriteSeed(out + "/qsl", seed, BOOM_SWITCHES_KIND, lump.data);
            else if (lump.name == "ANIMATED")
                WriteSeed(out + "/qsl", seed, BOOM_ANIMATED_KIND, lump.data);

            unsigned rate;
            bytes_t samples;
            // Not part of the chain above, so every lump is tried as a sound until 40 are found.
            // Each fourth also becomes a 16-bit and an ADPCM file, at most 10 of each.
            if (sounds < 40 && BaseGameSound(lump, &rate, &samples))
            {
                sounds++;
                WriteSeed(out + "/wav", seed + "-8", 0, PcmWave(rate, samples, 8), false);
                if (sounds % 4 == 0)
                {
                    WriteSeed(out + "/wav", seed + "-16", 0, PcmWave(rate, samples, 16), false);
                    WriteSeed(out + "/wav", seed + "-adpcm", 0, AdpcmWave(rate, samples), false);
                }
            }
        }

        // The smallest levels, mounted whole, and the picture lists with
        // their markers.
        std::sort(levels.begin(), levels.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t k = 0; k < levels.size() && k < 3; k++)
            WriteSeed(out + "/wad", base + "-level" + std::to_string(k), 0, levels[k].second,
                      false);
        std::vector<const lump_s *> lists;
        // These markers are not in lumps, so they must live until WriteWad has read them.
        lump_s f_start = { "F_START", {} }, f_end = { "F_END", {} };
        lists.push_back(&f_start);
        lists.insert(lists.end(), flats.begin(), flats.end());
        lists.push_back(&f_end);
        for (const lump_s &lump : lumps)
            if (lump.name == "PNAMES" || lump.name == "TEXTURE1" || lump.name == "PLAYPAL" ||
                lump.name == "COLORMAP")
                lists.push_back(&lump);
        WriteSeed(out + "/wad", base + "-lists", 0, WriteWad(lists), false);

        // Flats are palette indices, so without a PLAYPAL there are no pictures to make; the other
        // seeds of this WAD are written by now.
        if (!palette)
            continue;
        for (size_t f = 0; f < flats.size(); f++)
        {
            // The flat in full colour, with a see-through corner for alpha.
            std::vector<uint8_t> rgba(64 * 64 * 4);
            plib::image_data_c rgb_img(64, 64, 3), rgba_img(64, 64, 4);
            for (int i = 0; i < 64 * 64; i++)
            {
                const uint8_t *c = &(*palette)[flats[f]->data[i] * 3];
                uint8_t alpha = (i % 64 < 16 && i / 64 < 16) ? 0 : 255;
                uint8_t px[4] = { c[0], c[1], c[2], alpha };
                memcpy(&rgba[i * 4], px, 4);
                memcpy(rgb_img.pixels + i * 3, px, 3);
                memcpy(rgba_img.pixels + i * 4, px, 4);
            }
            std::string seed = base + "-" + flats[f]->name;
            std::string scratch = out + "/image/.scratch";
            // The prefixes 0, 1 and 2 follow the image target's table of PNG, JPEG and TGA. PNG
            // alternates between 3 and 4 channels from flat to flat; JPEG gets the 3-channel image
            // since it has no alpha.
            WriteSeed(out + "/image", seed + ".png", 0,
                      SavedImage(plib::PNG_Save, 9, f % 2 ? rgba_img : rgb_img, scratch));
            WriteSeed(out + "/image", seed + ".jpg", 1,
                      SavedImage(plib::JPEG_Save, 85, rgb_img, scratch));
            WriteSeed(out + "/image", seed + ".tga", 2, Tga(64, 64, 3, rgba.data(), false));
            WriteSeed(out + "/image", seed + "-rle.tga", 2, Tga(64, 64, 4, rgba.data(), true));
        }
    }

    // The synthesizer's patches (patch): a few of freepats' melodic patches
    // of one and several samples, and drums, when installed. The MIDI-out
    // sequencer (musout) reads the same MUS scores as the converter.
    mkdir((out + "/patch").c_str(), 0755);
    for (const char *patch : { "Tone_000/000_Acoustic_Grand_Piano.pat", "Tone_000/024_Nylon_Guitar.pat",
                               "Tone_000/033_Finger_Bass.pat", "Tone_000/048_String_Ensemble_1_Marcato.pat",
                               "Drum_000/036_Kick_2.pat", "Drum_000/038_Snare_1.pat",
                               "Drum_000/042_Hi-Hat_Closed.pat" })
    {
        bytes_t data;
        if (ReadFile(std::string("/usr/share/midi/freepats/") + patch, &data))
            WriteSeed(out + "/patch", strchr(patch, '/') + 1, 0, data, false);
    }
    mkdir((out + "/musout").c_str(), 0755);
    // Runs after the WAD loop, when the mus folder is full; it copies whatever files are there,
    // those of earlier runs included.
    if (DIR *dir = opendir((out + "/mus").c_str()))
    {
        while (struct dirent *entry = readdir(dir))
        {
            bytes_t score;
            std::string name = entry->d_name;
            if (name[0] != '.' && ReadFile(out + "/mus/" + name, &score))
                WriteSeed(out + "/musout", name, 0, score, false);
        }
        closedir(dir);
    }
    // Last: the engine mounts the base game for these.
    SaveSeeds(out);
    return 0;
}
