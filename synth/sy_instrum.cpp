// Reads GF1 patches into layers of 16-bit samples in the synthesizer's
// fixed-point units, loads the instruments a song needs, lends a
// neighbour's instrument to a program or drum note without one, and frees
// them all on shut-down.
#include "synth/sy_instrum.h"

#include "synth/sy_common.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <string>

namespace
{
// Turns patch files into linked layers of samples and tracks which bank entries hold them. Entries
// flagged MAGIC_LOAD_INSTRUMENT are resolved by load_missing_instruments, which visits bank 0 last
// so that failures in other banks can pass their request to it. A patch goes through
// load_instrument, read_side and read_sample, whose unit conversions need play_mode_rate and
// control_ratio set beforehand. A borrowed entry shares the layers of the entry that owns them,
// and freeing skips it. free_instruments must run before free_banks, which releases the bank
// structures but not the names and layers inside.
ToneBank standard_tonebank;
ToneBank standard_drumset;

constexpr int PATCH_HEADER_SIZE = 239;
constexpr int SAMPLE_HEADER_SIZE = 96;
// Nine records start at byte 153 of the header and ten at byte 199; the last ends at 199 + 4 * 10
// = 239, the header's size.
constexpr int MAX_EXTENSION_LAYERS = 19;
// A sample's length in bytes as the file states it may not exceed this.
constexpr uint32_t MAX_SAMPLE_BYTES = 2097153;
// Positions are 20.12 fixed point in 32 bits, and the values with their
// guard value must fit one allocation: longer samples are refused.
constexpr int64_t MAX_SAMPLE_VALUES = 524287;
// Drum-set fallback table: a note and its substitutes at distances 1..3.
const uint8_t drum_substitutes[][4] = {
    {36, 40, 38, 0}, {35, 38, 40, 0}, {75, 77, 0, 0}, {40, 35, 36, 0}, {58, 70, 0, 0},
    {38, 36, 35, 0}, {45, 47, 0, 0}, {44, 46, 0, 0}, {50, 48, 0, 0}, {42, 46, 0, 0},
    {47, 41, 0, 0}, {44, 42, 0, 0}, {45, 41, 0, 0}, {50, 43, 0, 0}, {57, 51, 0, 0},
    {48, 43, 0, 0}, {59, 0, 0, 0}, {55, 0, 0, 0}, {56, 0, 0, 0}, {69, 0, 0, 0},
    {52, 0, 0, 0}, {53, 0, 0, 0}, {49, 59, 0, 0}, {39, 0, 0, 0}, {51, 0, 0, 0},
    {61, 0, 0, 0}, {60, 0, 0, 0}, {63, 64, 0, 0}, {62, 64, 0, 0}, {63, 62, 0, 0},
    {66, 67, 0, 0}, {65, 68, 0, 0}, {68, 65, 0, 0}, {67, 66, 0, 0}, {70, 0, 0, 0},
    {69, 0, 0, 0}, {72, 73, 0, 0}, {71, 74, 0, 0}, {74, 71, 0, 0}, {73, 72, 0, 0},
    {37, 76, 0, 0}, {77, 75, 0, 0}, {76, 75, 0, 0}, {79, 80, 0, 0}, {78, 81, 0, 0},
    {81, 78, 0, 0}, {80, 79, 0, 0},
};

// Assembling the bytes by hand gives the same result whatever the host's byte order and the
// pointer's alignment.
uint16_t le16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int32_t le32(const uint8_t *p)
{
    // The shifts are done unsigned, because a top byte of 128 or more shifted by 24 would overflow
    // a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

// The notes lo to hi that a layer covers, and how many samples it has for the left and right side.
struct layer_record_s
{
    uint8_t lo, hi, left, right;
};

void free_samples(Sample *samples, int count)
{
    if (!samples)
        return;
    // After a failed read the later samples have no data yet; new_samples left their pointers
    // null, which free accepts.
    for (int i = 0; i < count; i++)
        free(samples[i].data);
    free(samples);
}

Sample *new_samples(int count)
{
    if (count == 0)
        return nullptr;
    Sample *samples = static_cast<Sample *>(safe_malloc(sizeof(Sample) * count));
    // The zeros matter later: data stays null until it is read, and tremolo and vibrato fields
    // that convert_modulation skips stay 0.
    memset(samples, 0, sizeof(Sample) * count);
    return samples;
}

// The automatic volume: loud enough that the sample's loud part (its
// values above three quarters of the peak) averages to 28672.
double automatic_volume(const int16_t *data, int64_t count)
{
    int peak = 0;
    for (int64_t i = 0; i < count; i++)
        if (data[i] != -32768)
            peak = std::max(peak, std::abs(static_cast<int>(data[i])));
    // With a peak of 20000 the threshold is 15000; if the values above it average 16000, the
    // volume is 28672 / 16000 = 1.792. The value -32768 is left out of both passes.
    int threshold = (3 * peak) >> 2;
    int64_t sum = 0, loud = 0;
    for (int64_t i = 0; i < count; i++)
    {
        int magnitude = data[i] == -32768 ? 0 : std::abs(static_cast<int>(data[i]));
        if (magnitude > threshold)
        {
            sum += magnitude;
            loud++;
        }
    }
    // Any peak above 0 exceeds its own threshold, so this is the case of an empty or silent
    // sample. Past it every counted magnitude is at least 1, and the integer average cannot be 0.
    if (loud == 0)
        return 2.8672;
    return 28672.0 / static_cast<double>(sum / loud);
}

void decide_modes(Sample &sample, const uint8_t *header, int strip_loop, int strip_envelope)
{
    uint8_t &modes = sample.modes;
    // This must precede the stripping below, which takes the sustain flag away again together with
    // the loop.
    if (modes & MODES_LOOPING)
        modes |= MODES_SUSTAIN;
    if (strip_loop == 1)
        modes &= ~(MODES_SUSTAIN | MODES_LOOPING | MODES_PINGPONG | MODES_REVERSE);
    if (strip_envelope == 1)
        modes &= ~MODES_ENVELOPE;
    else if (strip_envelope == -1)
    {
        // With no choice configured, the envelope survives just for a looped, sustained sample
        // with usable envelope data. Six question marks in place of the rates, or a last offset
        // byte above 99, count as unusable.
        if (!(modes & (MODES_LOOPING | MODES_PINGPONG | MODES_REVERSE)))
            modes &= ~(MODES_SUSTAIN | MODES_ENVELOPE);
        else if (!memcmp(header + 37, "??????", 6) || header[48] > 99)
            modes &= ~MODES_ENVELOPE;
        else if (!(modes & MODES_SUSTAIN))
            modes &= ~MODES_ENVELOPE;
    }
}

void convert_modulation(Sample &sample, const uint8_t *header)
{
    uint8_t tremolo_sweep = header[49], tremolo_rate = header[50], tremolo_depth = header[51];
    // Both rate and depth must be nonzero. For vibrato the same test also protects
    // convert_vibrato_rate, which divides by the rate.
    if (tremolo_rate && tremolo_depth)
    {
        sample.tremolo_sweep_increment = convert_tremolo_sweep(tremolo_sweep);
        sample.tremolo_phase_increment = convert_tremolo_rate(tremolo_rate);
        sample.tremolo_depth = tremolo_depth;
    }
    uint8_t vibrato_sweep = header[52], vibrato_rate = header[53], vibrato_depth = header[54];
    if (vibrato_rate && vibrato_depth)
    {
        // The sweep conversion takes this result as input, so the rate has to be converted first.
        sample.vibrato_control_ratio = convert_vibrato_rate(vibrato_rate);
        sample.vibrato_sweep_increment =
            convert_vibrato_sweep(vibrato_sweep, sample.vibrato_control_ratio);
        sample.vibrato_depth = vibrato_depth;
    }
}

// Reads one sample header and its data; false on a short read or a sample
// too long to hold.
bool read_sample(FILE *file, Sample &sample, const char *name, bool extension, int pan, int amp,
                 int note, int strip_loop, int strip_envelope, int strip_tail)
{
    uint8_t header[SAMPLE_HEADER_SIZE];
    if (fread(header, 1, sizeof(header), file) != sizeof(header))
        return false;
    // The low four bits are the fraction of the loop start and the high four that of the loop end;
    // they are joined to the positions further down.
    uint8_t fractions = header[7];
    uint32_t length_bytes = static_cast<uint32_t>(le32(header + 8));
    uint32_t loop_start_bytes = static_cast<uint32_t>(le32(header + 12));
    uint32_t loop_end_bytes = static_cast<uint32_t>(le32(header + 16));
    sample.sample_rate = le16(header + 20);
    sample.low_freq = le32(header + 22);
    sample.high_freq = le32(header + 26);
    sample.root_freq = le32(header + 30);
    // A configured pan wins. Otherwise the header byte is spread over 0..127: 0 gives 4, 7 gives
    // 60 and 15 gives 124.
    sample.panning = static_cast<int8_t>(pan != -1 ? pan & 127 : (header[36] * 8 + 4) & 127);
    // Six rate bytes start at 37 and six offset bytes at 43. The first three stages use the attack
    // conversion, whose result is about twice as large.
    for (int stage = 0; stage < 6; stage++)
    {
        sample.envelope_rate[stage] = stage < 3 ? convert_envelope_rate_attack(header[37 + stage])
                                                : convert_envelope_rate(header[37 + stage]);
        sample.envelope_offset[stage] = convert_envelope_offset(header[43 + stage]);
    }
    sample.envelope_rate[6] = extension ? play_mode_rate * std::min<int>(header[62], 5) / 1000 : 0;
    sample.envelope_offset[6] = 0;
    convert_modulation(sample, header);
    sample.modes = header[55];
    decide_modes(sample, header, strip_loop, strip_envelope);
    // Note 0 stands for "no fixed note"; a nonzero one leads to pre_resample below when the sample
    // does not loop.
    sample.note_to_use = static_cast<int8_t>(note == -1 ? 0 : note);
    sample.scale_note = header[56];
    sample.scale_factor = le16(header + 58);
    sample.exclusive_class = extension ? header[63] : 0;

    // Every pitch is a ratio to the root frequency and the recording rate.
    if (sample.root_freq <= 0 || sample.sample_rate == 0)
        return false;
    if (length_bytes > MAX_SAMPLE_BYTES)
        return false;
    bool wide = sample.modes & MODES_16BIT;
    // Counted in values, not bytes: 1001 bytes of 16-bit data make 500 values, and the odd byte is
    // read but not used.
    int64_t count = wide ? length_bytes / 2 : length_bytes;
    if (count > MAX_SAMPLE_VALUES)
        return false;
    uint8_t *raw = static_cast<uint8_t *>(safe_malloc(length_bytes));
    bool complete = fread(raw, 1, length_bytes, file) == length_bytes;
    if (!complete)
    {
        // sample.data is still null here, so the caller can release the half-built patch through
        // free_layer.
        free(raw);
        return false;
    }
    sample.data = static_cast<int16_t *>(safe_malloc((count + SAMPLE_GUARD_VALUES) * sizeof(int16_t)));
    for (int64_t i = 0; i < count; i++)
    {
        // An 8-bit value moves to the high byte, so 0x40 becomes 0x4000 and both widths share one
        // scale.
        uint16_t value = wide ? le16(raw + 2 * i) : static_cast<uint16_t>(raw[i] << 8);
        // Flipping the top bit moves the unsigned midpoint to zero: 0x8000 becomes 0 and 0xFF00
        // becomes 0x7F00.
        if (sample.modes & MODES_UNSIGNED)
            value ^= 0x8000;
        sample.data[i] = static_cast<int16_t>(value);
    }
    free(raw);

    // Loop points in bytes of 16-bit data; a patch's loop lying outside its
    // data is held to the data.
    int64_t bytes = count * 2;
    int64_t loop_start = std::min<int64_t>(wide ? loop_start_bytes : 2LL * loop_start_bytes, bytes);
    int64_t loop_end = std::min<int64_t>(wide ? loop_end_bytes : 2LL * loop_end_bytes, bytes);
    if (sample.modes & MODES_REVERSE)
    {
        ctl_msg(CMSG_WARNING, 0, "Reverse loop in %s", name);
        // The data is turned round once, and the loop with it, so that playback can treat it as a
        // forward loop. In 1000 bytes a loop from 200 to 600 becomes 400 to 800.
        std::reverse(sample.data, sample.data + count);
        int64_t old_start = loop_start;
        loop_start = bytes - loop_end;
        loop_end = bytes - old_start;
        sample.modes &= ~MODES_REVERSE;
        sample.modes |= MODES_LOOPING;
    }
    // The configured amplification is a percentage, so 150 gives 1.5. Without it the extension's
    // header supplies the volume, and a plain patch has it measured from the data.
    if (amp != -1)
        sample.volume = amp / 100.0;
    else if (extension)
        sample.volume = le16(header + 60) / 255.0;
    else
        sample.volume = automatic_volume(sample.data, count);

    loop_start /= 2;
    loop_end /= 2;
    // Interpolation reads beyond the last value; repeating that value there avoids a jump. An
    // empty sample gets zeros.
    sample.data[count] = sample.data[count + 1] = count > 0 ? sample.data[count - 1] : 0;
    int64_t trimmed = count;
    // Trailing silence is cut, but one value is left even when all are 0. The loop end then has to
    // be held to the shorter length.
    while (trimmed > 1 && sample.data[trimmed - 1] == 0)
        trimmed--;
    loop_end = std::min(loop_end, trimmed);
    if (loop_start >= loop_end)
        sample.modes &= ~MODES_LOOPING;
    // Value index in the upper bits, fraction in the lower 12: index 100 with fraction 8 gives
    // 409600 + 2048, which is 100.5 values.
    sample.loop_start = static_cast<int32_t>((loop_start << 12) | ((fractions & 15) << 8));
    sample.loop_end = static_cast<int32_t>((loop_end << 12) | ((fractions >> 4) << 8));
    sample.data_length = static_cast<int32_t>(trimmed << 12);
    // A loop end's fraction may not reach past the last value.
    if (sample.loop_end > sample.data_length)
    {
        sample.loop_end = sample.data_length;
        if (sample.loop_start >= sample.loop_end)
            sample.modes &= ~MODES_LOOPING;
    }

    // A fixed note has one pitch, so it can be resampled once here. Stripping the tail comes
    // afterwards because pre_resample rescales loop_end, which becomes the new length.
    if (sample.note_to_use && !(sample.modes & MODES_LOOPING))
        pre_resample(&sample);
    if (strip_tail == 1)
        sample.data_length = sample.loop_end;
    return true;
}

bool read_side(FILE *file, Sample *samples, int count, int &size, const char *name,
               bool extension, int pan, int amp, int note, int strip_loop, int strip_envelope,
               int strip_tail)
{
    // Samples lie one after another in the file, so a failed one leaves no known position for the
    // next and the whole side is given up.
    for (int i = 0; i < count; i++)
    {
        if (!read_sample(file, samples[i], name, extension, pan, amp, note, strip_loop,
                         strip_envelope, strip_tail))
        {
            ctl_msg(CMSG_ERROR, 0, "Error reading sample %d", i);
            return false;
        }
        // Shifting by 11 instead of 12 turns the fixed-point length into bytes at two per value:
        // 10 values are 40960, and 40960 >> 11 = 20.
        size += sizeof(Sample) + (samples[i].data_length >> 11);
    }
    return true;
}

FILE *open_patch(const char *name)
{
    if (FILE *file = open_via_paths_NOCASE(name, 1))
        return file;
    std::string with_extension = std::string(name) + ".pat";
    // A longer name would not fit current_filename and would be cut before it was opened.
    if (with_extension.size() <= 1023)
        return open_via_paths_NOCASE(with_extension.c_str(), 1);
    return nullptr;
}

// Loads an entry that exists and has a name but no loaded instrument;
// true when it now holds one of its own.
bool can_lend(ToneBank *bank, bool drums, int number)
{
    ToneBankEntry &entry = bank->tone[number];
    if (!entry.name)
        return false;
    // A substitute is loaded even if nothing asked for it. An entry still carrying the load flag
    // is not tried again, since load_bank has already failed on it.
    if (!entry.instrument)
        try_load_instr(bank, drums, 0, number);
    return entry.instrument && entry.instrument != MAGIC_LOAD_INSTRUMENT && !entry.borrowed;
}

// Lends substitutes to the entries of bank 0 still flagged for loading.
void fill_gaps(ToneBank *bank, bool drums)
{
    int max_distance = drums ? 3 : 7;
    // Distance is the outer loop, so each entry gets its nearest usable substitute; once filled it
    // no longer carries the flag and later rounds pass it by.
    for (int distance = 1; distance <= max_distance; distance++)
    {
        for (int k = 0; k < 128; k++)
        {
            ToneBankEntry &entry = bank->tone[k];
            if (entry.instrument != MAGIC_LOAD_INSTRUMENT)
                continue;
            int substitute = drums ? fallback_drum(k, distance) : fallback_program(k, distance);
            if (substitute < 0 || !can_lend(bank, drums, substitute))
                continue;
            entry.instrument = bank->tone[substitute].instrument;
            // The pointer is now held twice, and this mark keeps free_bank from releasing the
            // layers a second time.
            entry.borrowed = 1;
            ctl_msg(CMSG_WARNING, 0, "No instrument mapped to %s %d, program %d - remapped to program %d",
                    drums ? "drum set" : "tone bank", 0, k, substitute);
        }
    }
}

// Returns a count of problems, not of programs: in bank 0 a failed load adds one, and staying
// without a substitute adds another.
int load_bank(ToneBank **banks, bool drums, int b)
{
    ToneBank *bank = banks[b];
    int problems = 0;
    const char *kind = drums ? "drum set" : "tone bank";
    for (int i = 0; i < 128; i++)
    {
        ToneBankEntry &entry = bank->tone[i];
        if (entry.instrument != MAGIC_LOAD_INSTRUMENT)
            continue;
        if (try_load_instr(bank, drums, b, i))
            continue;
        problems++;
        if (b != 0)
        {
            // The entry gives up its own instrument and flags the same number in bank 0, unless
            // something is there already. This works because bank 0 is handled last.
            entry.instrument = nullptr;
            if (!banks[0]->tone[i].instrument)
                banks[0]->tone[i].instrument = MAGIC_LOAD_INSTRUMENT;
        }
        else
            entry.instrument = MAGIC_LOAD_INSTRUMENT;
    }
    if (b == 0)
    {
        // A failed load leaves null in the entry, so the loop above puts the flag back; fill_gaps
        // finds its work by that flag.
        fill_gaps(bank, drums);
        for (int i = 0; i < 128; i++)
        {
            ToneBankEntry &entry = bank->tone[i];
            if (entry.instrument != MAGIC_LOAD_INSTRUMENT)
                continue;
            // The flag is not a real instrument and must not remain in the entry once loading is
            // over.
            entry.instrument = nullptr;
            ctl_msg(CMSG_WARNING, 0, "No instrument mapped to %s %d, program %d%s", kind, 0, i,
                    " - this instrument will not be heard");
            problems++;
        }
    }
    return problems;
}

void free_bank(ToneBank *bank)
{
    for (ToneBankEntry &entry : bank->tone)
    {
        // Entries may be visited in any order, because a borrower merely drops its pointer. Names
        // go too, so the configuration has to be read again before these entries can load.
        if (entry.instrument && entry.instrument != MAGIC_LOAD_INSTRUMENT && !entry.borrowed)
            free_layer(entry.instrument);
        entry.instrument = nullptr;
        entry.borrowed = 0;
        entry.last_used = -1;
        free(entry.name);
        entry.name = nullptr;
    }
}
}

// Bank 0 is static and exists from the start, which load_bank relies on when it passes on a failed
// request. The other banks are null until the configuration creates them.
ToneBank *tonebank[MAX_BANKS] = {&standard_tonebank};
ToneBank *drumset[MAX_BANKS] = {&standard_drumset};

InstrumentLayer_s *default_instrument;
int default_program;
int current_tune_number;

// Note frequencies in thousandths of a hertz: entry 69 is 440000, or 440 Hz.
const int32_t freq_table[128] = {
    8176,     8662,     9177,     9723,     10301,    10913,    11562,    12250,    12978,
    13750,    14568,    15434,    16352,    17324,    18354,    19445,    20602,    21827,
    23125,    24500,    25957,    27500,    29135,    30868,    32703,    34648,    36708,
    38891,    41203,    43654,    46249,    48999,    51913,    55000,    58270,    61735,
    65406,    69296,    73416,    77782,    82407,    87307,    92499,    97999,    103826,
    110000,   116541,   123471,   130813,   138591,   146832,   155563,   164814,   174614,
    184997,   195998,   207652,   220000,   233082,   246942,   261626,   277183,   293665,
    311127,   329628,   349228,   369994,   391995,   415305,   440000,   466164,   493883,
    523251,   554365,   587330,   622254,   659255,   698456,   739989,   783991,   830609,
    880000,   932328,   987767,   1046502,  1108731,  1174659,  1244508,  1318510,  1396913,
    1479978,  1567982,  1661219,  1760000,  1864655,  1975533,  2093005,  2217461,  2349318,
    2489016,  2637020,  2793826,  2959955,  3135963,  3322438,  3520000,  3729310,  3951066,
    4186009,  4434922,  4698636,  4978032,  5274041,  5587652,  5919911,  6271927,  6644875,
    7040000,  7458620,  7902133,  8372018,  8869844,  9397273,  9956063,  10548082, 11175303,
    11839822, 12543854,
};

int32_t convert_envelope_rate_attack(uint8_t rate)
{
    // The top two bits choose a shift of 9, 6, 3 or 0 for the low six: 0x8A has 2 on top and 10
    // below, giving 10 << 3 = 80. That is then scaled from 44100 to the output rate.
    int64_t value = static_cast<int64_t>(rate & 63) << (3 * (3 - (rate >> 6)));
    return static_cast<int32_t>(((value * 44100 / play_mode_rate) * control_ratio) << 10);
}

int32_t convert_envelope_rate(uint8_t rate)
{
    int64_t value = static_cast<int64_t>(rate & 63) << (3 * (3 - (rate >> 6)));
    // The same decoding as for the attack stages, but one bit less of shift, so an equal byte runs
    // at half the speed.
    return static_cast<int32_t>(((value * 44100 / play_mode_rate) * control_ratio) << 9);
}

int32_t convert_envelope_offset(uint8_t offset)
{
    // The largest offset, 255, becomes 1069547520, which still fits a signed 32-bit value.
    return static_cast<int32_t>(offset) << 22;
}

int32_t convert_tremolo_sweep(uint8_t sweep)
{
    // A zero sweep yields 0 here, since the formula below would divide by it.
    if (!sweep)
        return 0;
    return static_cast<int32_t>((static_cast<int64_t>(control_ratio) * 38 * 65536) /
                                (static_cast<int64_t>(play_mode_rate) * sweep));
}

int32_t convert_tremolo_rate(uint8_t rate)
{
    return static_cast<int32_t>((static_cast<int64_t>(rate) * control_ratio * 32768) /
                                (38LL * play_mode_rate));
}

int32_t convert_vibrato_sweep(uint8_t sweep, int32_t vibrato_control_ratio)
{
    if (!sweep)
        return 0;
    // The constant is 38 * 65536, the same factor as in the tremolo sweep.
    float scaled = static_cast<float>(vibrato_control_ratio * 2490368.0);
    return static_cast<int32_t>(scaled / (static_cast<double>(sweep) * play_mode_rate));
}

int32_t convert_vibrato_rate(uint8_t rate)
{
    // The rate must not be 0. At 32000 output values a second, rate 10 gives 1216000 / 640 = 1900.
    return static_cast<int32_t>((38LL * play_mode_rate) / (64 * rate));
}

int fallback_program(int program, int distance)
{
    if (distance < 1)
        synth_fatal("fallback_program: distance %d", distance);
    if ((program >= 96 && program <= 103) || program >= 112)
        return -1;
    // Substitutes stay within the program's group of eight, going down first and then up. Program
    // 10 gets 9, 8, 11, 12, 13, 14, 15 for distances 1 to 7, so each neighbour comes up once.
    int first = program & ~7;
    int candidate = program - distance;
    if (candidate < first)
        candidate = first + distance;
    return candidate;
}

int fallback_drum(int note, int distance)
{
    if (distance < 1)
        synth_fatal("fallback_drum: distance %d", distance);
    // Tested before the lookup, because a table row has no column beyond 3.
    if (distance > 3)
        return -1;
    for (const uint8_t *row : drum_substitutes)
        if (row[0] == note && row[distance])
            return row[distance];
    return -1;
}

void pre_resample(Sample *sample)
{
    if (sample->root_freq <= 0 || play_mode_rate <= 0)
        return;
    // f is how many source values pass per output value at the fixed note; at 2 the result is half
    // as long.
    double f = static_cast<double>(freq_table[sample->note_to_use & 127]) * sample->sample_rate /
               (static_cast<double>(sample->root_freq) * play_mode_rate);
    // A sample already converted has a sample_rate of 0, which makes f 0, so a second call changes
    // nothing.
    if (!(f > 0))
        return;
    double new_length = sample->data_length / f;
    // Too short to interpolate, or longer than a sample may be: played as
    // it is.
    if (!(new_length >= 3 * 4096.0) || new_length >= (MAX_SAMPLE_VALUES + 1) * 4096.0)
        return;
    int32_t length = static_cast<int32_t>(new_length);
    int32_t count = length >> 12;
    if (count < 3)
        return;
    const int16_t *data = sample->data;
    int16_t *out = static_cast<int16_t *>(safe_malloc((count + SAMPLE_GUARD_VALUES) * sizeof(int16_t)));
    // Spreads the output over the source so that both ends line up: 1000 values turned into 500
    // give 4091904 / 499 = 8200, slightly over two source values per step.
    int64_t step = (static_cast<int64_t>(sample->data_length) - 4096) / (count - 1);
    out[0] = data[0];
    for (int32_t k = 1; k <= count - 3; k++)
    {
        int64_t position = k * step;
        int64_t i = position >> 12;
        double x = (position & 4095) / 4096.0;
        // The first position has no earlier neighbour, so the first value stands in for it. At the
        // other end data[i + 2] can be a guard value when the step is below one value.
        double v0 = i == 0 ? data[0] : data[i - 1];
        double v1 = data[i], v2 = data[i + 1], v3 = data[i + 2];
        // A cubic through four neighbours. It meets the data exactly: x = 0 gives v1, and at x = 1
        // the terms add up to v2.
        double a = -v0 + 3 * v1 - 3 * v2 + v3;
        double b = 3 * v0 - 6 * v1 + 3 * v2;
        double c = -2 * v0 - 3 * v1 + 6 * v2 - v3;
        out[k] = static_cast<int16_t>(static_cast<int>(v1 + (x / 6) * (c + x * (b + x * a))));
    }
    int64_t position = (count - 2) * step;
    int64_t i = position >> 12;
    // The last computed value is interpolated in a straight line, which needs just one later
    // neighbour.
    out[count - 2] = static_cast<int16_t>(data[i] + (((data[i + 1] - data[i]) * (position & 4095)) >> 12));
    // The final value and the two guard values repeat it, as readers of the data expect values
    // past the end.
    out[count - 1] = out[count] = out[count + 1] = out[count - 2];
    sample->data_length = length;
    sample->loop_start = static_cast<int32_t>(sample->loop_start / f);
    sample->loop_end = static_cast<int32_t>(sample->loop_end / f);
    free(sample->data);
    // Marks the data as already at its playing pitch, so the recording rate no longer applies.
    sample->sample_rate = 0;
    sample->data = out;
}

InstrumentLayer_s *load_instrument(const char *name, int pan, int amp, int note,
                                   int strip_loop, int strip_envelope, int strip_tail)
{
    if (!name)
        return nullptr;
    FILE *file = open_patch(name);
    if (!file)
    {
        ctl_msg(CMSG_ERROR, 0, "Instrument `%s' can't be found.", name);
        return nullptr;
    }
    uint8_t header[PATCH_HEADER_SIZE];
    // The signatures contain a zero byte, so they are compared as 22 raw bytes and not as strings.
    if (fread(header, 1, sizeof(header), file) != sizeof(header) ||
        (memcmp(header, "GF1PATCH110\0ID#000002", 22) && memcmp(header, "GF1PATCH100\0ID#000002", 22)))
    {
        ctl_msg(CMSG_ERROR, 0, "%s: not an instrument", name);
        fclose(file);
        return nullptr;
    }
    if (header[82] > 1)
    {
        ctl_msg(CMSG_ERROR, 0, "Can't handle patches with %d instruments", header[82]);
        fclose(file);
        return nullptr;
    }
    if (header[151] > 1)
    {
        ctl_msg(CMSG_ERROR, 0, "Can't handle instruments with %d layers", header[151]);
        fclose(file);
        return nullptr;
    }

    bool extension = !memcmp(header + 93, "SF2EXT", 6);
    // The header holds 19 layer records; a patch that counts more is no
    // patch this reader knows.
    if (extension && header[152] > MAX_EXTENSION_LAYERS)
    {
        ctl_msg(CMSG_ERROR, 0, "%s: not an instrument", name);
        fclose(file);
        return nullptr;
    }
    layer_record_s layers[MAX_EXTENSION_LAYERS];
    int layer_count = extension ? header[152] : 0;
    for (int i = 0; i < layer_count; i++)
    {
        // Records 0 to 8 sit in the first block and 9 onward in the second, so record 9 is read
        // from byte 199.
        const uint8_t *record = i < 9 ? header + 153 + 4 * i : header + 199 + 4 * (i - 9);
        layers[i] = {record[0], record[1], record[2], record[3]};
    }
    if (layer_count == 0)
    {
        // A patch without layer records becomes one layer over all notes, with its samples on the
        // left side.
        layers[0] = {0, 127, header[198], 0};
        layer_count = 1;
    }

    InstrumentLayer_s *first = nullptr;
    InstrumentLayer_s **link = &first;
    for (int i = 0; i < layer_count; i++)
    {
        InstrumentLayer_s *layer = static_cast<InstrumentLayer_s *>(safe_malloc(sizeof(InstrumentLayer_s)));
        layer->lo = layers[i].lo;
        layer->hi = layers[i].hi;
        layer->size = sizeof(InstrumentLayer_s) + sizeof(PatchInstrument);
        layer->next = nullptr;
        PatchInstrument *patch = static_cast<PatchInstrument *>(safe_malloc(sizeof(PatchInstrument)));
        patch->left_samples = layers[i].left;
        patch->left_sample = new_samples(layers[i].left);
        patch->right_samples = layers[i].right;
        patch->right_sample = new_samples(layers[i].right);
        // These two alias the left side and own nothing; free_layer releases the samples through
        // left_sample.
        patch->samples = patch->left_samples;
        patch->sample = patch->left_sample;
        layer->instrument = patch;
        *link = layer;
        // The layer joins the chain before its samples are read, so free_layer(first) can release
        // everything if a read fails.
        link = &layer->next;
        if (!read_side(file, patch->left_sample, patch->left_samples, layer->size, name, extension,
                       pan, amp, note, strip_loop, strip_envelope, strip_tail) ||
            !read_side(file, patch->right_sample, patch->right_samples, layer->size, name,
                       extension, pan, amp, note, strip_loop, strip_envelope, strip_tail))
        {
            fclose(file);
            free_layer(first);
            return nullptr;
        }
    }
    fclose(file);
    return first;
}

void free_layer(InstrumentLayer_s *layer)
{
    while (layer)
    {
        // Fetched before the layer is freed. A null layer is accepted and does nothing.
        InstrumentLayer_s *next = layer->next;
        PatchInstrument *patch = layer->instrument;
        free_samples(patch->left_sample, patch->left_samples);
        free_samples(patch->right_sample, patch->right_samples);
        free(patch);
        free(layer);
        layer = next;
    }
}

int try_load_instr(ToneBank *bank, bool drums, int bank_number, int i)
{
    if (i < 0)
        synth_fatal("try_load_instr: entry %d", i);
    ToneBankEntry &entry = bank->tone[i];
    if (!entry.name)
        return 0;
    // Whatever is loaded next belongs to this entry. The old pointer is overwritten without being
    // freed, so the entry must not own an instrument when this is called.
    entry.borrowed = 0;
    // Unset options differ for drums: the note defaults to the entry's own number, so drum 38
    // plays at 38, and loop and envelope are stripped. Tone programs pass -1 on and let the reader
    // decide.
    if (drums)
        entry.instrument = load_instrument(
            entry.name, entry.pan, entry.amp, entry.note != -1 ? entry.note : i,
            entry.strip_loop != -1 ? entry.strip_loop : 1,
            entry.strip_envelope != -1 ? entry.strip_envelope : 1, entry.strip_tail);
    else
        entry.instrument = load_instrument(entry.name, entry.pan, entry.amp, entry.note,
                                           entry.strip_loop, entry.strip_envelope, entry.strip_tail);
    if (!entry.instrument)
    {
        ctl_msg(CMSG_ERROR, 0, "Couldn't load instrument %s (%s %d, program %d)", entry.name,
                drums ? "drum set" : "tone bank", bank_number, i);
        return 0;
    }
    entry.last_used = current_tune_number;
    return 1;
}

int load_missing_instruments()
{
    int problems = 0;
    // Counting down is required, because higher banks add requests to bank 0 while they load.
    for (int i = MAX_BANKS - 1; i >= 0; i--)
    {
        if (tonebank[i])
            problems += load_bank(tonebank, false, i);
        if (drumset[i])
            problems += load_bank(drumset, true, i);
    }
    // Raised after loading, so entries loaded in this pass carry the number of the current tune in
    // last_used.
    current_tune_number++;
    return problems;
}

void free_instruments()
{
    for (int i = MAX_BANKS - 1; i >= 0; i--)
    {
        if (tonebank[i])
            free_bank(tonebank[i]);
        if (drumset[i])
            free_bank(drumset[i]);
    }
}

void free_banks()
{
    // Starts at 1 because bank 0 is static storage and must not be passed to free.
    for (int i = 1; i < MAX_BANKS; i++)
    {
        free(tonebank[i]);
        tonebank[i] = nullptr;
        free(drumset[i]);
        drumset[i] = nullptr;
    }
}

int set_default_instrument(const char *name)
{
    InstrumentLayer_s *layer = load_instrument(name, -1, -1, -1, -1, -1, -1);
    if (!layer)
        return -1;
    // The old default is released after the new one has loaded, so a failure leaves it in use.
    free_layer(default_instrument);
    default_instrument = layer;
    default_program = -1;
    return 0;
}
