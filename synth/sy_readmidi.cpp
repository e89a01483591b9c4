// Reads Standard MIDI Files (formats 0, 1 and 2, optionally RIFF-wrapped)
// from memory into a song: tracks are merged into one time-ordered list,
// then groomed into an array timed in output samples, with redundant bank
// and program changes dropped and the needed instruments flagged.
#include "synth/sy_readmidi.h"

#include "synth/sy_channel.h"
#include "synth/sy_common.h"
#include "synth/sy_instrum.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <algorithm>

// Turns the bytes of a song into one array of events for the player, in two passes. Synth_LoadSong
// resets the file-wide cursor and list, checks the header and reads each track, whose messages
// become nodes of a linked list ordered by tick. groom_list then walks that list once, tracking
// each channel's bank, kit and program, and copies what survives with sample times. Both passes
// also write straight into the shared channel array, and the drum tables and instrument entries
// change too, so only one song can be loaded at a time.
int GM_System_On, GS_System_On, XG_System_On;

// Per channel and drum note, -1 where the song sets nothing. These values carry no time: the last
// one read holds for the whole song.
int8_t drumvolume[16][128];
int8_t drumpanpot[16][128];
int8_t drumreverberation[16][128];
int8_t drumchorusdepth[16][128];

namespace
{
struct MidiEventNode
{
    // Its time is in ticks while it sits in the list; groom_list writes sample times into the
    // copies.
    MidiEvent_s event;
    MidiEventNode *next;
};

// Channels 10 and 16 (counted from 1) are drum channels unless a song
// says otherwise.
constexpr unsigned DRUM_CHANNELS = 0x8200;
// The song's events must fit one allocation of the synthesizer.
constexpr int MAX_EVENTS = static_cast<int>(SYNTH_MAX_ALLOC / sizeof(MidiEvent_s)) - 2;

// Borrowed from the caller of Synth_LoadSong and read only while loading; events hold copies of
// the values.
const unsigned char *song_data;
int song_len;
int song_pos;
int at;
// The head is a dummy event at tick 0, so an insertion point always exists, even before the first
// real event.
MidiEventNode *evlist;
int event_count;
bool too_many_events;
// Running status: the message kind (0 to 7) and channel that a data byte without its own status
// byte belongs to.
int last_kind, last_channel;
// Kept from song to song.
int rpn_msb[16], rpn_lsb[16];
// Tells whether the latest parameter number came through controllers 98/99 or 100/101, which
// decides how data_entry reads the pair.
bool nrpn;

struct xmap_rule_s
{
    int kit;
    // Only the first set_count entries count. The rest are zero-filled and would otherwise match
    // set 0.
    int sets[7];
    int set_count;
    int note;
    int target_set, target_note;
};

const xmap_rule_s xmap[] = {
    {127, {0, 8, 16, 24, 25, 32, 40}, 7, 40, 25, 38},
    {127, {0}, 1, 0, 29, 25},
    {127, {8}, 1, 8, 29, 25},
    {127, {16}, 1, 16, 29, 25},
    {127, {32}, 1, 32, 29, 25},
    {127, {24}, 1, 24, 28, 100},
    {127, {25}, 1, 25, 28, 100},
    {127, {24, 25}, 2, 0, 78, 17},
    {127, {40}, 1, 0, 39, 39},
    {126, {0}, 1, 121, 36, 36},
    {126, {1}, 1, 122, 36, 36},
};

int remaining()
{
    return song_len - song_pos;
}

// The next byte, or -1 at the end of the data.
int get_byte()
{
    return song_pos < song_len ? song_data[song_pos++] : -1;
}

// Stops at the end of the data and ignores negative distances. The sum is 64-bit, so a huge length
// read from the song cannot wrap the position.
void advance(long long n)
{
    song_pos = static_cast<int>(std::min<long long>(song_len, song_pos + std::max(0LL, n)));
}

// The caller must have checked that four bytes are left. The top byte is widened to unsigned
// first, since shifting it as an int could reach the sign bit.
uint32_t be32(const unsigned char *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// A variable-length number; false when the data ends inside it. Numbers
// longer than four bytes saturate rather than wrap.
bool read_varlen(int &value)
{
    long long result = 0;
    for (;;)
    {
        int c = get_byte();
        if (c < 0)
            return false;
        // Seven bits come from each byte, high bits first: 0x81 0x48 gives 1 * 128 + 72 = 200.
        // Clamping on every round keeps the next shift within 64 bits.
        result = std::min<long long>((result << 7) | (c & 0x7F), INT_MAX);
        if (!(c & 0x80))
            break;
    }
    value = static_cast<int>(result);
    return true;
}

// Where the last event of the track being read went.
MidiEventNode *insertion;

void add_event(int channel_number, int type, int a, int b)
{
    // Only sets a flag, so the track is still parsed to its end; Synth_LoadSong refuses the song
    // afterwards.
    if (event_count >= MAX_EVENTS)
    {
        too_many_events = true;
        return;
    }
    MidiEventNode *node = static_cast<MidiEventNode *>(safe_malloc(sizeof(MidiEventNode)));
    node->event = {at, static_cast<uint8_t>(channel_number), static_cast<uint8_t>(type),
                   static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
    // The search resumes from the track's previous event, which works because time never runs
    // backwards within a track. Stopping at equal times puts the new event ahead of those that
    // earlier tracks left at the same tick, while events of one track keep their order.
    while (insertion->next && insertion->next->event.time < at)
        insertion = insertion->next;
    node->next = insertion->next;
    insertion->next = node;
    insertion = node;
    event_count++;
}

// Applies a data entry value to the parameter chosen before it. Controllers 99 = 0x1A, 98 = 38 and
// 6 = 100 store 100 in drumvolume[c][38] at once, whereas brightness, harmonic content and pitch
// sensitivity become timed events. The pair 0x7F, 0x7F outside nrpn mode puts the sensitivity back
// to 2.
void data_entry(int c, int v)
{
    int msb = rpn_msb[c], lsb = rpn_lsb[c];
    if (nrpn)
    {
        if (msb == 1 && lsb == 0x20)
            add_event(c, ME_BRIGHTNESS, v, 0);
        else if (msb == 1 && lsb == 0x21)
            add_event(c, ME_HARMONICCONTENT, v, 0);
        else if (msb == 0x1A)
            drumvolume[c][lsb & 127] = static_cast<int8_t>(v);
        else if (msb == 0x1C)
            // A drum pan of 0 stands for a random pan.
            drumpanpot[c][lsb & 127] = static_cast<int8_t>(v ? v : rand() % 128);
        else if (msb == 0x1D)
            drumreverberation[c][lsb & 127] = static_cast<int8_t>(v);
        else if (msb == 0x1E)
            drumchorusdepth[c][lsb & 127] = static_cast<int8_t>(v);
    }
    else if (msb == 0 && lsb == 0)
        add_event(c, ME_PITCH_SENS, v, 0);
    else if (msb == 0x7F && lsb == 0x7F)
        add_event(c, ME_PITCH_SENS, 2, 0);
}

void controller(int c, int number, int v)
{
    switch (number)
    {
    // In XG mode controller 0 picks the kit and controller 32 the bank; otherwise controller 0
    // picks the bank and 32 is ignored. The mode is the one in force at this point of reading, not
    // at this tick.
    case 0: add_event(c, XG_System_On ? ME_TONE_KIT : ME_TONE_BANK, v, 0); break;
    case 6: data_entry(c, v); break;
    case 7: add_event(c, ME_MAINVOLUME, v, 0); break;
    case 10: add_event(c, ME_PAN, v, 0); break;
    case 11: add_event(c, ME_EXPRESSION, v, 0); break;
    case 32:
        if (XG_System_On)
            add_event(c, ME_TONE_BANK, v, 0);
        break;
    case 64: add_event(c, ME_SUSTAIN, v, 0); break;
    // The controller number itself is stored as the event type, so readers of the events must know
    // these types by the same numbers.
    case 71: case 72: case 73: case 74: case 91: case 93: add_event(c, number, v, 0); break;
    case 98: rpn_lsb[c] = v; nrpn = true; break;
    case 99: rpn_msb[c] = v; nrpn = true; break;
    case 100: rpn_lsb[c] = v; nrpn = false; break;
    case 101: rpn_msb[c] = v; nrpn = false; break;
    case 120: add_event(c, ME_ALL_SOUNDS_OFF, v, 0); break;
    case 121: add_event(c, ME_RESET_CONTROLLERS, v, 0); break;
    case 123: add_event(c, ME_ALL_NOTES_OFF, v, 0); break;
    default: break;
    }
}

void xg_part_parameter(const unsigned char *d)
{
    // Only sixteen channels exist: d[1] = 0x10 with d[4] = 9 gives channel 9, but d[1] = 0x11
    // gives 25 and is dropped.
    int c = ((d[1] & 3) * 16) + (d[4] & 15);
    if (c > 15)
        return;
    int v = d[6] & 127;
    switch (d[5])
    {
    case 0x01: add_event(c, ME_TONE_KIT, v, 0); break;
    case 0x02: add_event(c, ME_TONE_BANK, v, 0); break;
    case 0x03: add_event(c, ME_PROGRAM, v, 0); break;
    // Centred on 64, so 52 means 12 down. It goes directly into the channel state and applies to
    // the whole song.
    case 0x08: channel[c].transpose = static_cast<int8_t>(d[6] - 64); break;
    case 0x0B: add_event(c, ME_MAINVOLUME, v, 0); break;
    case 0x0E: add_event(c, ME_PAN, v, 0); break;
    case 0x12: add_event(c, ME_CHORUSDEPTH, v, 0); break;
    case 0x13: add_event(c, ME_REVERBERATION, v, 0); break;
    case 0x18: add_event(c, ME_BRIGHTNESS, v, 0); break;
    case 0x19: add_event(c, ME_HARMONICCONTENT, v, 0); break;
    default: break;
    }
}

void system_exclusive()
{
    int length;
    if (!read_varlen(length))
        return;
    // A message longer than the data moves the cursor to the end, so read_track then fails with
    // its end-of-data error.
    if (length > remaining())
    {
        advance(length);
        return;
    }
    const unsigned char *d = song_data + song_pos;
    // The cursor moves past the message before it is examined, so every return below leaves it at
    // the next event.
    advance(length);
    if (length < 5)
        return;
    if (d[0] == 0x7E && d[1] == 0x7F && d[2] == 0x09 && d[3] == 0x01)
    {
        GM_System_On = 1;
        return;
    }
    if (d[0] == 0x7F && length == 7)
    {
        if (d[1] == 0x7F && d[2] == 4 && d[3] == 1)
            add_event(0, ME_MASTERVOLUME, d[4], d[5]);
        return;
    }
    // The tests below read up to d[7]; the one that also needs d[8] checks for nine bytes itself.
    if (length < 8)
        return;
    if (d[0] == 0x41 && d[2] == 0x42 && d[3] == 0x12 && d[4] == 0x40 && length >= 9)
    {
        if (d[5] == 0 && d[6] == 0x7F && d[7] == 0 && d[8] == 0x41)
            GS_System_On = 1;
        else if (d[6] == 0x15 && d[5] >= 0x10 && d[5] <= 0x1F)
        {
            int part = d[5] & 15;
            // Part 0 is the drum part on channel index 9, and parts 1 to 9 fill indexes 0 to 8
            // around it: 0x10 gives 9, 0x11 gives 0, 0x1A gives 10.
            int c = part == 0 ? 9 : part <= 9 ? part - 1 : part;
            // Becomes the channel's starting kit when groom_list sets up its channels, wherever in
            // the song the message stood.
            channel[c].kit = d[7];
        }
        return;
    }
    if (d[0] == 0x43 && d[2] == 0x4C)
    {
        if (d[3] == 0 && d[4] == 0 && d[5] == 0x7E && d[6] == 0)
            XG_System_On = 1;
        else if (d[3] == 8 && d[5] <= 0x28)
            xg_part_parameter(d);
    }
}

// False when the track has ended.
bool meta_event()
{
    int type = get_byte();
    int length;
    // The data is exhausted here, so reporting the track as still running makes the next read in
    // read_track fail and the song be refused.
    if (type < 0 || !read_varlen(length))
        return true;
    if (type == 0x2F)
        return false;
    if (type == 0x51)
    {
        unsigned char tempo[3] = {};
        for (int i = 0; i < 3 && i < length && i < remaining(); i++)
            tempo[i] = song_data[song_pos + i];
        advance(length);
        // An event has room for only three bytes, so the lowest tempo byte travels in the channel
        // field: 500000 = 0x07A120 is stored as a = 0x07, b = 0xA1, channel = 0x20. groom_event
        // puts it together again.
        add_event(tempo[2], ME_TEMPO, tempo[0], tempo[1]);
        return true;
    }
    advance(length);
    return true;
}

void channel_message(int kind, int c, int a)
{
    // Called only by kinds that have a second data byte; reading it for program changes or kind 5
    // would swallow the next delta time. At the end of the data the -1 is masked to 127.
    auto second = []() { return get_byte() & 0x7F; };
    switch (kind)
    {
    case 0: add_event(c, ME_NOTEOFF, a, second()); break;
    case 1: add_event(c, ME_NOTEON, a, second()); break;
    case 2: add_event(c, ME_KEYPRESSURE, a, second()); break;
    case 3: controller(c, a, second()); break;
    case 4: add_event(c, ME_PROGRAM, a, 0); break;
    case 5: break;
    case 6: add_event(c, ME_PITCHWHEEL, a, second()); break;
    default:
        ctl_msg(CMSG_ERROR, 0, "*** Can't happen: status 0x%02X, channel 0x%02X", kind, c);
        break;
    }
}

// 0 at the end of a track, -1 when no track header can be read, -2 for a
// corrupt track.
int read_track(bool append)
{
    // Each track searches from the head again, since its times restart at 0 and must be merged
    // with the tracks already read.
    insertion = evlist;
    at = 0;
    // Format 2 holds separate sequences, so each starts at the tick of the last event so far and
    // plays after it.
    if (append)
    {
        while (insertion->next)
            insertion = insertion->next;
        at = insertion->event.time;
    }
    if (remaining() < 8)
    {
        ctl_msg(CMSG_ERROR, 0, "Can't read track header.");
        return -1;
    }
    if (memcmp(song_data + song_pos, "MTrk", 4))
    {
        ctl_msg(CMSG_ERROR, 0, "Corrupt MIDI file.");
        return -2;
    }
    // Skips the tag and the track's stated length, which is not used: only an end-of-track event
    // finishes a track.
    advance(8);
    for (;;)
    {
        int delta;
        // Stays -1 when the delta time is cut short, so one test covers both ways of running out
        // of data.
        int status = -1;
        if (read_varlen(delta))
            status = get_byte();
        if (status < 0)
        {
            ctl_msg(CMSG_ERROR, 0, "read_midi_event: EOF!");
            return -2;
        }
        at = static_cast<int>(std::min<long long>(static_cast<long long>(at) + delta, INT_MAX));
        if (status == 0xF0 || status == 0xF7)
            system_exclusive();
        else if (status == 0xFF)
        {
            if (!meta_event())
                return 0;
        }
        else
        {
            int a;
            // After 0x90 60 100, the bytes 64 100 following the next delta time are another
            // note-on for channel 0. System and meta events leave the remembered kind and channel
            // alone.
            if (status & 0x80)
            {
                last_channel = status & 15;
                last_kind = (status >> 4) & 7;
                a = get_byte() & 0x7F;
            }
            else
                a = status;
            channel_message(last_kind, last_channel, a);
        }
    }
}

// Leaves evlist null, so a second call does nothing.
void free_list()
{
    while (evlist)
    {
        MidiEventNode *next = evlist->next;
        free(evlist);
        evlist = next;
    }
}

// What a channel would have selected at the current point of the song. A nonzero kit makes it a
// drum channel, where drumset applies instead of bank and program.
struct groom_channel_s
{
    int bank, sfx, drumset, kit, program;
};

// An empty entry gets a marker that it is needed; one already filled, even by that marker, is
// stamped with the current tune instead.
void flag_entry(ToneBankEntry &entry)
{
    if (!entry.instrument)
        entry.instrument = MAGIC_LOAD_INSTRUMENT;
    else
        entry.last_used = current_tune_number;
}

void flag_drum(const groom_channel_s &ch, int note)
{
    int set = ch.drumset;
    int target_set, target_note;
    // The redirected drum is used only if its set exists; otherwise the original set and note
    // stay. Set 0 must exist, since it is the start value and the fallback for missing sets.
    if (XG_System_On && xmap_lookup(ch.kit, set, note, target_set, target_note) &&
        drumset[target_set])
    {
        set = target_set;
        note = target_note;
    }
    flag_entry(drumset[set]->tone[note & 127]);
}

// Handles one event before it is copied; false when it is dropped.
bool groom_event(MidiEvent_s &e, groom_channel_s &ch, int divisions, int64_t &step)
{
    // The mask matters for tempo events, whose channel field holds a tempo byte that can be above
    // 15.
    ChannelState &state = channel[e.channel & 15];
    switch (e.type)
    {
    case ME_TEMPO:
    {
        double tempo = (e.a << 16) | (e.b << 8) | e.channel;
        // Microseconds per quarter note become samples per tick times 65536. With 500000, 480
        // divisions and a rate of 44100, that is 45.9375 samples, or about 3010560. The tempo
        // event itself is then dropped.
        step = std::min<int64_t>(static_cast<int64_t>(tempo * (1.0 / divisions) * (play_mode_rate * 0.065536)),
                                 INT_MAX);
        return false;
    }
    case ME_NOTEON:
        // Instruments are flagged by notes rather than by program changes, so a program that is
        // selected but never played is not requested.
        if (ch.kit)
            flag_drum(ch, e.a);
        else if (ch.program != -1)
            flag_entry(tonebank[ch.sfx ? 120 : ch.bank]->tone[ch.program & 127]);
        return true;
    case ME_PROGRAM:
        if (!ch.kit)
        {
            if (ch.program == -1 || ch.program == e.a)
                return false;
            ch.program = e.a;
            return true;
        }
        if (ch.kit == 126)
            return false;
        // Rewriting the event as well as the tracked state keeps the player on the set whose drums
        // get flagged.
        if (!drumset[e.a])
            e.a = 0;
        if (ch.drumset == e.a)
            return false;
        ch.drumset = e.a;
        return true;
    case ME_TONE_BANK:
        if (ch.kit)
            return false;
        // In XG mode banks 1 to 47 are remembered as a variation in the channel state, and the
        // channel itself uses bank 0.
        if (XG_System_On && e.a >= 1 && e.a <= 47)
        {
            state.variationbank = e.a;
            e.a = 0;
        }
        else if (!tonebank[e.a])
            e.a = 0;
        if (ch.bank == e.a)
            return false;
        ch.bank = e.a;
        return true;
    case ME_TONE_KIT:
        if (e.a == 0 || e.a == 127)
        {
            if (ch.kit == e.a)
                return false;
            ch.kit = e.a;
            return true;
        }
        // Value 64 switches a melodic channel to bank 120 if that bank exists. Nothing here clears
        // sfx, so its later notes flag bank 120 whenever the channel is not a drum channel.
        if (e.a != 64 || ch.kit || !tonebank[120] || ch.sfx)
            return false;
        ch.sfx = 1;
        return true;
    case ME_HARMONICCONTENT:
        state.harmoniccontent = e.a;
        return true;
    case ME_BRIGHTNESS:
        state.brightness = e.a;
        return true;
    default:
        return true;
    }
}

MidiEvent_s *groom_list(int divisions, int &count, int &samples)
{
    groom_channel_s channels[MIDI_CHANNELS];
    for (int c = 0; c < MIDI_CHANNELS; c++)
        channels[c] = {0, 0, 0, channel[c].kit, default_program};
    // Samples per tick in 16.16 fixed point, first at 120 beats a minute.
    int64_t step = static_cast<int64_t>(play_mode_rate * 32768.0 / divisions);
    // Two extra places: one for the dummy head, which is copied like any kept event, and one for
    // the end marker.
    MidiEvent_s *events =
        static_cast<MidiEvent_s *>(safe_malloc((event_count + 2) * sizeof(MidiEvent_s)));
    int kept = 0;
    int64_t sample_time = 0;
    uint64_t fraction = 0;
    int previous_tick = 0;
    bool sounding = false;
    for (MidiEventNode *node = evlist; node; node = node->next)
    {
        MidiEvent_s e = node->event;
        bool keep = groom_event(e, channels[e.channel & 15], divisions, step);
        // Time stands still until the first note-on, which removes leading silence: that note and
        // everything before it land at sample 0.
        if (sounding)
        {
            int64_t ticks = e.time - previous_tick;
            // The fractional part is carried between events so that rounding does not add up. With
            // a step of 0x18000 (1.5 samples), two events one tick apart advance the time by 1 and
            // then 2 samples, 3 in all.
            fraction += static_cast<uint64_t>(ticks) * (step & 0xFFFF);
            sample_time += ticks * (step >> 16) + static_cast<int64_t>(fraction >> 16);
            // Event times are stored as int, so a very long song piles up at INT_MAX instead of
            // wrapping negative.
            sample_time = std::min<int64_t>(sample_time, INT_MAX);
            fraction &= 0xFFFF;
        }
        previous_tick = e.time;
        if (e.type == ME_NOTEON)
            sounding = true;
        if (keep)
        {
            e.time = static_cast<int>(sample_time);
            events[kept++] = e;
        }
    }
    events[kept++] = {static_cast<int>(sample_time), 0, ME_EOT, 0, 0};
    count = kept;
    samples = static_cast<int>(sample_time);
    free_list();
    return events;
}

// Must run before any reading, as it also creates the list head. The old list pointer can be
// overwritten because each load frees its list on both success and failure.
void reset_reader(const unsigned char *data, int length)
{
    song_data = data;
    song_len = std::max(length, 0);
    song_pos = 0;
    at = 0;
    event_count = 0;
    too_many_events = false;
    last_kind = last_channel = 0;
    GM_System_On = GS_System_On = XG_System_On = 0;
    memset(drumvolume, -1, sizeof(drumvolume));
    memset(drumpanpot, -1, sizeof(drumpanpot));
    memset(drumreverberation, -1, sizeof(drumreverberation));
    memset(drumchorusdepth, -1, sizeof(drumchorusdepth));
    for (int c = 0; c < MIDI_CHANNELS; c++)
    {
        ChannelState &state = channel[c];
        // Bits 9 and 15 of the mask are set, so channel indexes 9 and 15 start with kit 127 and
        // the others with 0.
        state.kit = (DRUM_CHANNELS >> c) & 1 ? 127 : 0;
        state.harmoniccontent = state.brightness = 64;
        state.variationbank = state.reverberation = state.chorusdepth = 0;
        state.transpose = 0;
    }
    evlist = static_cast<MidiEventNode *>(safe_malloc(sizeof(MidiEventNode)));
    evlist->event = {0, 0, ME_NONE, 0, 0};
    evlist->next = nullptr;
}

// Reads the header; the division in ticks per quarter note (or per SMPTE
// second), or 0 after printing why the file is refused.
int read_header(int &format, int &tracks)
{
    // Twenty bytes cover the RIFF tag and size, the form type, and the tag and size of the first
    // chunk, assumed to be the song data.
    if (remaining() >= 8 && !memcmp(song_data + song_pos, "RIFF", 4))
        advance(20);
    if (remaining() < 8 || memcmp(song_data + song_pos, "MThd", 4) || be32(song_data + song_pos + 4) < 6)
    {
        ctl_msg(CMSG_ERROR, 0, "Not a MIDI file!");
        return 0;
    }
    uint32_t header_length = be32(song_data + song_pos + 4);
    advance(8);
    if (remaining() < 6)
    {
        ctl_msg(CMSG_ERROR, 0, "Not a MIDI file!");
        return 0;
    }
    const unsigned char *h = song_data + song_pos;
    format = (h[0] << 8) | h[1];
    tracks = (h[2] << 8) | h[3];
    int division = (h[4] << 8) | h[5];
    if (header_length != 6)
        ctl_msg(CMSG_WARNING, 0, "MIDI file header size %ld bytes", static_cast<long>(header_length));
    // Uses the stated length, so a header longer than six bytes is skipped whole.
    advance(header_length);
    // The SMPTE form holds a negative frame rate in the high byte and ticks per frame in the low
    // one: 0xE728 is -25 and 40, giving 1000.
    if (division & 0x8000)
        division = -static_cast<int8_t>(division >> 8) * (division & 0xFF);
    if (format > 2)
    {
        ctl_msg(CMSG_ERROR, 0, "Unknown MIDI file format %d", format);
        return 0;
    }
    // Every time in the song is divided by it.
    if (division <= 0)
    {
        ctl_msg(CMSG_ERROR, 0, "Corrupt MIDI file.");
        return 0;
    }
    return division;
}
}

// Leaves the targets untouched when it returns false. Kit 127, set 25, note 40 gives set 25, note
// 38.
bool xmap_lookup(int kit, int set, int note, int &target_set, int &target_note)
{
    if (kit != 127 && kit != 126)
        return false;
    for (const xmap_rule_s &rule : xmap)
    {
        if (rule.kit != kit || rule.note != note ||
            std::find(rule.sets, rule.sets + rule.set_count, set) == rule.sets + rule.set_count)
            continue;
        target_set = rule.target_set;
        target_note = rule.target_note;
        return true;
    }
    return false;
}

// Returns null when the song is refused; otherwise the caller owns the result and releases it with
// Synth_FreeSong.
MidiSong *Synth_LoadSong(const unsigned char *data, int length)
{
    reset_reader(data, length);
    int format = 0, tracks = 0;
    int division = read_header(format, tracks);
    bool ok = division > 0;
    // Format 0 has a single track by definition, so the header's count is ignored for it.
    int track_count = format == 0 ? 1 : tracks;
    for (int i = 0; ok && i < track_count; i++)
        ok = read_track(format == 2) == 0;
    if (ok && too_many_events)
    {
        ctl_msg(CMSG_ERROR, 0, "MIDI file has more than %d events.", MAX_EVENTS);
        ok = false;
    }
    if (!ok)
    {
        free_list();
        return nullptr;
    }
    MidiSong *song = static_cast<MidiSong *>(safe_malloc(sizeof(MidiSong)));
    int count;
    // Also frees the list, so only the failure path above calls free_list directly.
    song->events = groom_list(division, count, song->samples);
    return song;
}

void Synth_FreeSong(MidiSong *song)
{
    if (!song)
        return;
    // The event array is a separate allocation and must go before the song that points to it.
    free(song->events);
    free(song);
}
