// Instruments: GF1 patches read into chains of velocity layers, the tone
// banks and drum sets that name them, and the loading of what a song needs.
#ifndef SYNTH_SY_INSTRUM_H
#define SYNTH_SY_INSTRUM_H

#include <cstdint>

// Sample modes.
enum
{
    MODES_16BIT = 1,
    MODES_UNSIGNED = 2,
    MODES_LOOPING = 4,
    MODES_PINGPONG = 8,
    MODES_REVERSE = 16,
    MODES_SUSTAIN = 32,
    MODES_ENVELOPE = 64
};

// One recorded wave. Positions and lengths are 20.12 fixed point,
// frequencies in thousandths of a hertz.
struct Sample
{
    int32_t loop_start, loop_end, data_length;
    int32_t sample_rate, low_freq, high_freq, root_freq;
    // Stages 0..5 of the envelope; index 6 holds the start delay in output
    // samples.
    int32_t envelope_rate[7], envelope_offset[7];
    double volume;
    // data_length / 4096 values and SAMPLE_GUARD_VALUES copies of the last
    // after them.
    int16_t *data;
    int32_t tremolo_sweep_increment, tremolo_phase_increment;
    int32_t vibrato_sweep_increment, vibrato_control_ratio;
    uint8_t tremolo_depth, vibrato_depth, modes;
    int8_t panning, note_to_use;
    uint8_t exclusive_class;
    uint8_t scale_note;
    uint16_t scale_factor;
};

// Values after a sample's data, copies of its last: the guard value that
// the length counts to, and one more that interpolating exactly at the end
// reads (times a fraction of 0).
constexpr int SAMPLE_GUARD_VALUES = 2;

struct PatchInstrument
{
    int samples;
    Sample *sample;
    int left_samples;
    Sample *left_sample;
    int right_samples;
    Sample *right_sample;
};

// One velocity layer of an instrument; an instrument is a chain of them.
struct InstrumentLayer_s
{
    uint8_t lo, hi;
    int size;
    PatchInstrument *instrument;
    InstrumentLayer_s *next;
};

// The mark of an entry that the current song needs and that is still to
// be loaded.
#define MAGIC_LOAD_INSTRUMENT (reinterpret_cast<InstrumentLayer_s *>(-1))

struct ToneBankEntry
{
    char *name;
    InstrumentLayer_s *instrument;
    int borrowed;
    int last_used;
    int note, amp, pan, strip_loop, strip_envelope, strip_tail;
};

struct ToneBank
{
    char *name;
    ToneBankEntry tone[128];
};

// Banks 0 always exist; 1..127 come from the configuration; 128 and 129
// are looked up only and never exist.
constexpr int MAX_BANKS = 130;
extern ToneBank *tonebank[MAX_BANKS];
extern ToneBank *drumset[MAX_BANKS];

extern InstrumentLayer_s *default_instrument;
extern int default_program;
extern int current_tune_number;

// Note frequencies in thousandths of a hertz.
extern const int32_t freq_table[128];

InstrumentLayer_s *load_instrument(const char *name, int pan, int amp, int note,
                                   int strip_loop, int strip_envelope, int strip_tail);
int try_load_instr(ToneBank *bank, bool drums, int bank_number, int i);
int load_missing_instruments();
void free_instruments();
void free_layer(InstrumentLayer_s *layer);
int set_default_instrument(const char *name);
void pre_resample(Sample *sample);

int32_t convert_envelope_rate_attack(uint8_t rate);
int32_t convert_envelope_rate(uint8_t rate);
int32_t convert_envelope_offset(uint8_t offset);
int32_t convert_tremolo_sweep(uint8_t sweep);
int32_t convert_tremolo_rate(uint8_t rate);
int32_t convert_vibrato_sweep(uint8_t sweep, int32_t vibrato_control_ratio);
int32_t convert_vibrato_rate(uint8_t rate);
int fallback_program(int program, int distance);
int fallback_drum(int note, int distance);

// Frees the banks the configuration created (bank 0 of each kind stays).
void free_banks();

#endif
