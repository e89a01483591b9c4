// Plays a loaded song: runs its events at their sample times, starts,
// releases and steals voices, keeps the sixteen channels' controllers, and
// between events renders every sounding voice into a 32-bit buffer that
// becomes the caller's 16-bit samples.
#include "synth/sy_playmidi.h"

#include "synth/sy_channel.h"
#include "synth/sy_common.h"
#include "synth/sy_output.h"
#include "synth/sy_readmidi.h"
#include "synth/synth.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <algorithm>

ChannelState channel[MIDI_CHANNELS];
Voice voice[MAX_VOICES];

double vol_table[128];
double bend_coarse[128];
double bend_fine[256];

namespace
{
// Velocity through a logarithmic curve, which lifts the middle: 64 gives 109, while 127 stays 127.
int vcurve[128];

// The tables are pure functions of their index, made before anything
// plays.
struct tables_init_s
{
    tables_init_s()
    {
        for (int n = 0; n < 128; n++)
        {
            // Six doublings over the range: 127 is 1.0 and 0 is 1/64, so the table alone never
            // gives silence.
            vol_table[n] = pow(2.0, 6.0 * (n - 127) / 127.0);
            bend_coarse[n] = pow(2.0, n / 12.0);
            // The logarithm of 0 is not finite, so that entry is set directly.
            vcurve[n] = n == 0 ? 0 : static_cast<int>(lround(127.0 * log(n) / log(127.0)));
        }
        // 3072 is 12 * 256, so each entry is 1/256 of a semitone and the table refines one step of
        // bend_coarse.
        for (int i = 0; i < 256; i++)
            bend_fine[i] = pow(2.0, i / 3072.0);
    }
} tables_init;

int midi_playing;
// Samples rendered since the start; 64 bits, so that no song time wraps.
int64_t current_sample;
// The next event to carry out. It points into the song's own array, which must therefore stay
// alive while the song plays.
const MidiEvent_s *current_event;
int sample_count;
double master_volume;
double amplification = 1.0;
int quiet_factor = 1;

// The sums of a block, and the same held to the output range for the
// converter.
int64_t *mix_sums;
int32_t *common_buffer;
// Capacity of both buffers, counted in values: frames times output channels.
int32_t common_buf_size;

// One call renders at most this many frames between two looks at the
// events: it bounds the mixing buffer whatever the caller asks for, and
// changes nothing that is heard (every block still ends at the next
// event).
constexpr int32_t MAX_BLOCK_FRAMES = 4096;

// A voice at full velocity, volume and expression reaches about half of
// the output's range, and songs sound a dozen voices and more at once: the
// loudest Freedoom songs would peak at over three times the range. The
// master level keeps that much room, so they are not clipped at the normal
// quiet factor; each quiet step halves it from there.
constexpr double MASTER_HEADROOM = 0.25;

// With a base of 1.0, quiet factor 0 gives 0.5, 1 gives 0.25, 2 gives 0.125 and 3 gives 0.0625.
// Holding the shift at 30 keeps it within an int.
void compute_master_volume(double base)
{
    master_volume = base * MASTER_HEADROOM;
    if (quiet_factor == 0)
        master_volume *= 2.0;
    else if (quiet_factor >= 2)
        master_volume /= static_cast<double>(1 << std::min(quiet_factor - 1, 30));
}

// The constant is 16383 / 16384, the same level that an ME_MASTERVOLUME event with both of its
// values at 127 produces.
void adjust_master_volume()
{
    compute_master_volume(0.99993896484375 * amplification);
}

bool stereo_output()
{
    return num_ochannels >= 2;
}

// Works out the voice's frequency from its unbent pitch and the channel's pitch wheel, then the
// step through the sample. The voice must already have its sample, channel and orig_frequency.
void recompute_freq(int v)
{
    Voice &vp = voice[v];
    const Sample *sp = vp.sample;
    // Pre-resampled data is already at its note's pitch.
    if (sp->sample_rate == 0)
        return;
    // Increments stored under the former frequency must not outlive it.
    if (vp.vibrato_control_ratio)
        memset(vp.vibrato_sample_increment, 0, sizeof(vp.vibrato_sample_increment));
    ChannelState &ch = channel[vp.channel];
    int pitchbend = ch.pitchbend;
    // 8192 is the wheel's centre. A value outside the 14-bit range is treated like the centre.
    if (pitchbend < 0 || pitchbend > 16383 || pitchbend == 8192)
        vp.frequency = vp.orig_frequency;
    else
    {
        int p = pitchbend - 8192;
        // A factor of 0 means not yet computed. The first voice to need it fills it in for the
        // whole channel, so whatever changes the bend or its sensitivity must set it back to 0.
        if (ch.pitchfactor == 0)
        {
            // One semitone is 8192 units: the bits above 13 pick whole semitones and the eight
            // bits below them the fraction. A wheel at 12288 with a sensitivity of 2 gives 4096 *
            // 2 = 8192, one semitone up, a factor of about 1.059.
            int i = std::abs(p * ch.pitchsens);
            ch.pitchfactor = bend_coarse[std::min(i >> 13, 127)] * bend_fine[(i >> 5) & 255];
        }
        // The factor comes from the absolute distance and is at least 1, so a bend downwards
        // divides by it.
        double bent = p > 0 ? vp.orig_frequency * ch.pitchfactor : vp.orig_frequency / ch.pitchfactor;
        vp.frequency = static_cast<int32_t>(std::min(bent, 2147483647.0));
    }
    int32_t step = static_cast<int32_t>(sample_step(vp, vp.frequency));
    // The sign is the direction of travel through the sample and is kept, so a voice running
    // backwards does not turn round on a pitch change.
    vp.sample_increment = vp.sample_increment < 0 ? -step : step;
}

// Combines velocity, channel volume, expression, sample volume and master volume into left_amp and
// right_amp, and picks the panning case. The mixer reads only the integer levels, so a call to
// apply_envelope_to_amp has to follow before the change is heard.
void recompute_amp(int v)
{
    Voice &vp = voice[v];
    const ChannelState &ch = channel[vp.channel];
    int volume = ch.volume & 127;
    int expression = ch.expression & 127;
    int panning = vp.panning;
    int n = vp.sample->note_to_use;
    if (ch.kit && n > 0)
    {
        // In the per-drum tables -1 means no setting of its own, and the channel's value stays in
        // force.
        if (drumvolume[vp.channel][n] != -1)
            volume = drumvolume[vp.channel][n] & 127;
        if (drumpanpot[vp.channel][n] != -1)
            panning = drumpanpot[vp.channel][n] & 127;
    }
    // With velocity, volume and expression all at 127 this is 127 * 16129 = 2048383, which the
    // centre's scale of 1 / 2^21 brings to about 0.98.
    double a = static_cast<int>(vcurve[vp.velocity & 127] * vol_table[volume] *
                                vol_table[expression] * 16129.0);
    double g = vp.sample->volume * master_volume;
    if (!stereo_output())
    {
        vp.panned = PANNED_CENTER;
        vp.left_amp = static_cast<float>(a * (1.0 / (1 << 21)) * g);
    }
    else if (panning > 60 && panning < 68)
    {
        vp.panned = PANNED_CENTER;
        vp.left_amp = static_cast<float>(a * (1.0 / (1 << 21)) * g);
    }
    else if (panning < 5)
    {
        // A voice on one side alone gets twice the centre's factor, since only one output carries
        // it.
        vp.panned = PANNED_LEFT;
        vp.left_amp = static_cast<float>(a * (1.0 / (1 << 20)) * g);
    }
    else if (panning > 123)
    {
        vp.panned = PANNED_RIGHT;
        vp.left_amp = static_cast<float>(a * (1.0 / (1 << 20)) * g);
    }
    else
    {
        vp.panned = PANNED_MYSTERY;
        // These weights meet the fixed cases at their ends: at 64 each side gets 64 / 2^27 = 1 /
        // 2^21, as in the centre, and at 0 the left gets 128 / 2^27 = 1 / 2^20, as on the far
        // left.
        vp.left_amp = static_cast<float>((128 - panning) * (1.0 / (1 << 27)) * a * g);
        vp.right_amp = static_cast<float>(panning * (1.0 / (1 << 27)) * a * g);
    }
}

// An entry's instrument, or null for one not loaded (an entry still
// marked for loading belongs to a song that has not started: it is not
// played).
InstrumentLayer_s *loaded(const ToneBank *bank, int number)
{
    if (!bank)
        return nullptr;
    InstrumentLayer_s *ip = bank->tone[number & 127].instrument;
    return ip == MAGIC_LOAD_INSTRUMENT ? nullptr : ip;
}

// Looks for a drum in three steps: the XG mapping, the given set, then set 0. The caller's note is
// changed only when the mapped drum is really loaded, so the later steps still search for the note
// as played.
InstrumentLayer_s *drum_instrument(const ChannelState &ch, int bank, int &note)
{
    int target_set, target_note;
    if (XG_System_On && xmap_lookup(ch.kit, bank, note, target_set, target_note))
    {
        if (InstrumentLayer_s *ip = loaded(drumset[target_set], target_note))
        {
            note = target_note;
            return ip;
        }
    }
    if (InstrumentLayer_s *ip = loaded(drumset[bank], note))
        return ip;
    return loaded(drumset[0], note);
}

// Looks up the channel's program, falling back to bank 0 when the chosen bank lacks it. A program
// of -1 stands for the default instrument.
InstrumentLayer_s *melodic_instrument(const ChannelState &ch, int bank)
{
    if (ch.program == -1)
        return default_instrument;
    // Bank 129, used by effect channels, gives way to bank 120 if that exists, unless XG is on and
    // bank 129 is present.
    if (bank == 129 && (!XG_System_On || !tonebank[129]) && tonebank[120])
        bank = 120;
    if (InstrumentLayer_s *ip = loaded(tonebank[bank], ch.program))
        return ip;
    return loaded(tonebank[0], ch.program);
}

// Picks the layer whose velocity range holds the note, by distance from the middle of the range.
// For velocity 100, layers 0..63 and 64..127 score 200 and 5, so the second wins. Ties go to the
// earlier layer, and if none fits one is still returned.
const InstrumentLayer_s *select_layer(const InstrumentLayer_s *ip, int velocity)
{
    const InstrumentLayer_s *best = ip;
    int best_distance = 500;
    for (const InstrumentLayer_s *layer = ip; layer; layer = layer->next)
    {
        int mid = (layer->lo + layer->hi) / 2;
        int distance;
        // A layer with its middle at 0 scores 127: better than one that misses the velocity, worse
        // than one that holds it near its middle.
        if (mid == 0)
            distance = 127;
        else if (velocity < layer->lo || velocity > layer->hi)
            distance = 200;
        else
            distance = std::abs(velocity - mid);
        if (distance < best_distance)
        {
            best_distance = distance;
            best = layer;
        }
    }
    return best;
}

// Picks the sample with the root frequency closest to the wanted one, measured as a plain
// difference and not as an interval; the first of equals wins. The difference is taken in 64 bits
// so that it cannot overflow.
Sample *select_sample(const PatchInstrument *patch, int32_t frequency)
{
    Sample *best = patch->left_sample;
    int64_t best_distance = INT64_MAX;
    for (int i = 0; i < patch->left_samples; i++)
    {
        int64_t distance = std::llabs(static_cast<int64_t>(patch->left_sample[i].root_freq) - frequency);
        if (distance < best_distance)
        {
            best_distance = distance;
            best = &patch->left_sample[i];
        }
    }
    return best;
}

// Only marks the voice. mix_voice fades and frees it at the next rendering, so until then
// find_voice cannot hand it out.
void kill_note(int v)
{
    voice[v].status = VOICE_DIE;
}

void finish_note(int v)
{
    Voice &vp = voice[v];
    if (vp.sample->modes & MODES_ENVELOPE)
    {
        // The release begins at stage 3. The status has to change before recompute_envelope runs,
        // because a voice that is still on or sustained would be parked at its sustain level
        // again.
        vp.envelope_stage = 3;
        vp.status = VOICE_OFF;
        recompute_envelope(v);
        apply_envelope_to_amp(v);
    }
    else
        // Without an envelope the sample plays on to its end, unlooped.
        vp.status = VOICE_OFF;
}

// Sets up voice v, which find_voice has left free. The status becomes VOICE_ON only after
// instrument, layer and sample are all found, so an early return leaves the voice free for another
// note.
void start_note(const MidiEvent_s &e, int c, int note, int v)
{
    ChannelState &ch = channel[c];
    int bank = ch.sfx ? 129 : ch.bank;
    Voice &vp = voice[v];
    vp.velocity = e.b;

    const InstrumentLayer_s *ip;
    int drum_pan = -1;
    if (ch.kit)
        ip = drum_instrument(ch, bank, note);
    else
        ip = melodic_instrument(ch, bank);
    if (!ip || !ip->instrument || ip->instrument->left_samples <= 0)
        return;

    const Sample *first = ip->instrument->left_sample;
    // A nonzero note_to_use fixes the pitch whatever key was played, as for a drum. The choice of
    // sample below uses this frequency too.
    vp.orig_frequency = freq_table[first->note_to_use ? first->note_to_use & 127 : note & 127];
    if (ch.kit && first->note_to_use)
        drum_pan = drumpanpot[c][first->note_to_use & 127];

    const InstrumentLayer_s *layer = select_layer(ip, e.b);
    const PatchInstrument *patch = layer->instrument;
    if (!patch || patch->left_samples <= 0)
        return;
    Sample *sp = select_sample(patch, vp.orig_frequency);

    vp.status = VOICE_ON;
    vp.channel = static_cast<uint8_t>(c);
    vp.note = static_cast<uint8_t>(ch.kit && sp->note_to_use ? sp->note_to_use : note & 127);
    vp.sample = sp;
    // While the offset is 0, render_block takes the voice as not yet started and honours its
    // delay.
    vp.sample_offset = 0;
    vp.sample_increment = 0;
    vp.tremolo_phase = 0;
    vp.tremolo_sweep_position = 0;
    vp.tremolo_sweep = sp->tremolo_sweep_increment;
    vp.tremolo_phase_increment = sp->tremolo_phase_increment;
    vp.tremolo_volume = 1.0;
    vp.vibrato_sweep = sp->vibrato_sweep_increment;
    vp.vibrato_sweep_position = 0;
    vp.vibrato_depth = sp->vibrato_depth;
    vp.vibrato_phase = 0;
    vp.vibrato_control_counter = 0;
    vp.vibrato_control_ratio = sp->vibrato_control_ratio;
    memset(vp.vibrato_sample_increment, 0, sizeof(vp.vibrato_sample_increment));
    vp.delay = sp->envelope_rate[6];
    // recompute_amp writes right_amp only for a voice between the sides, so the values of the
    // slot's former note are cleared first.
    vp.left_amp = vp.right_amp = 0;
    vp.left_mix = vp.right_mix = 0;

    // A new note cuts the others of its exclusive class on the same channel. The loop must leave
    // out v itself, which already carries this channel and the status VOICE_ON.
    if (sp->exclusive_class)
    {
        for (int i = 0; i < MAX_VOICES; i++)
        {
            Voice &other = voice[i];
            if (i == v || other.channel != c ||
                (other.status != VOICE_ON && other.status != VOICE_SUSTAINED && other.status != VOICE_OFF))
                continue;
            if (other.sample->note_to_use && other.sample->exclusive_class == sp->exclusive_class)
                kill_note(i);
        }
    }

    // The drum's own panning comes before the channel's, and the channel's before the sample's; -1
    // means unset in the first two.
    int panning = ch.panning != -1 ? ch.panning : sp->panning;
    if (drum_pan != -1)
        panning = drum_pan;
    if (ch.variationbank == 1)
    {
        int velocity = vp.velocity;
        if (ch.program > 20)
        {
            // Moves the voice towards and perhaps past the centre by an amount taken from velocity
            // and note. Velocity 100 and note 60 give 3 + 4 = 7 steps, so a panning of 64 becomes
            // 57.
            int steps = (velocity >> 5) + (vp.note & 7);
            if (panning > 63)
                panning = std::max(panning - steps, 0);
            else
                panning = std::min(panning + steps, 127);
        }
        else
            panning = std::min(panning / 2 + std::clamp(velocity - 32, 0, 64), 127);
    }
    vp.panning = panning & 127;

    // Both calls read fields set above: the sample and channel for the pitch, the velocity and
    // panning for the amplitude.
    recompute_freq(v);
    recompute_amp(v);
    if (sp->modes & MODES_ENVELOPE)
    {
        vp.envelope_stage = 0;
        vp.envelope_volume = 0;
        // A counter of 0 makes mix_voice take a control step before the first sample.
        vp.control_counter = 0;
        recompute_envelope(v);
    }
    else
        vp.envelope_increment = 0;
    apply_envelope_to_amp(v);
}

// A voice for a new note: the highest-numbered free one, else the
// quietest of those released (sustained or off); -1 when every voice is
// on or dying.
int find_voice()
{
    for (int i = MAX_VOICES - 1; i >= 0; i--)
        if (voice[i].status == VOICE_FREE)
            return i;
    int quietest = -1;
    int32_t lowest = INT32_MAX;
    for (int i = 0; i < MAX_VOICES; i++)
    {
        const Voice &vp = voice[i];
        if (vp.status != VOICE_SUSTAINED && vp.status != VOICE_OFF)
            continue;
        // right_mix is kept up to date only for voices between the sides; for the others left_mix
        // is the whole level.
        int32_t loudness = vp.panned == PANNED_MYSTERY ? std::max(vp.left_mix, vp.right_mix) : vp.left_mix;
        if (loudness < lowest)
        {
            lowest = loudness;
            quietest = i;
        }
    }
    // The chosen voice is freed directly, without the fade of a dying one, because its slot is
    // needed for the new note now.
    if (quietest >= 0)
        voice[quietest].status = VOICE_FREE;
    return quietest;
}

// Releases the note's voice, or hands it to the sustain pedal until drop_sustain. It stops at the
// first match, which is enough because note_on kills earlier voices of the same note.
void note_off(int c, int note)
{
    for (int i = 0; i < MAX_VOICES; i++)
    {
        Voice &vp = voice[i];
        if (vp.status == VOICE_ON && vp.channel == c && vp.note == note)
        {
            if (channel[c].sustain)
                vp.status = VOICE_SUSTAINED;
            else
                finish_note(i);
            return;
        }
    }
}

void note_on(const MidiEvent_s &e)
{
    int c = e.channel & 15;
    // The sum is cut to 8 bits. Note-off events are transposed by the same arithmetic, so that the
    // two find each other.
    int note = static_cast<uint8_t>(e.a + channel[c].transpose);
    // By MIDI convention a note-on with velocity 0 is a note-off.
    if (e.b == 0)
    {
        note_off(c, note);
        return;
    }
    // A repeated note silences its earlier voices in whatever state they are. They still occupy
    // their slots until the next rendering, so the new note needs another one.
    for (int i = 0; i < MAX_VOICES; i++)
        if (voice[i].status != VOICE_FREE && voice[i].channel == c && voice[i].note == note)
            kill_note(i);
    int v = find_voice();
    if (v >= 0)
        start_note(e, c, note, v);
}

void adjust_pressure(const MidiEvent_s &e)
{
    int c = e.channel & 15;
    for (int i = 0; i < MAX_VOICES; i++)
    {
        Voice &vp = voice[i];
        if (vp.status == VOICE_ON && vp.channel == c && vp.note == e.a)
        {
            vp.velocity = e.b;
            recompute_amp(i);
            apply_envelope_to_amp(i);
            return;
        }
    }
}

// Applies a changed volume or expression to held and sustained voices. Released ones are passed
// over and keep the amplitude they had.
void adjust_volume(int c)
{
    for (int i = 0; i < MAX_VOICES; i++)
    {
        Voice &vp = voice[i];
        if (vp.channel == c && (vp.status == VOICE_ON || vp.status == VOICE_SUSTAINED))
        {
            recompute_amp(i);
            apply_envelope_to_amp(i);
        }
    }
}

void drop_sustain(int c)
{
    for (int i = 0; i < MAX_VOICES; i++)
        if (voice[i].status == VOICE_SUSTAINED && voice[i].channel == c)
            finish_note(i);
}

// Released and dying voices follow the wheel as well. The channel's pitchfactor must have been set
// to 0 beforehand, or the voices would be bent by the old amount.
void adjust_pitchbend(int c)
{
    for (int i = 0; i < MAX_VOICES; i++)
        if (voice[i].status != VOICE_FREE && voice[i].channel == c)
            recompute_freq(i);
}

// Cuts every sounding voice of the channel with the short fade, ignoring the pedal; all_notes_off
// instead releases held notes as their note-offs would.
void all_sounds_off(int c)
{
    for (int i = 0; i < MAX_VOICES; i++)
    {
        Voice &vp = voice[i];
        if (vp.channel == c &&
            (vp.status == VOICE_ON || vp.status == VOICE_SUSTAINED || vp.status == VOICE_OFF))
            kill_note(i);
    }
}

void all_notes_off(int c)
{
    for (int i = 0; i < MAX_VOICES; i++)
    {
        Voice &vp = voice[i];
        if (vp.status == VOICE_ON && vp.channel == c)
        {
            if (channel[c].sustain)
                vp.status = VOICE_SUSTAINED;
            else
                finish_note(i);
        }
    }
}

void reset_controllers(int c)
{
    ChannelState &ch = channel[c];
    ch.volume = 90;
    ch.expression = 127;
    ch.sustain = 0;
    ch.pitchbend = 8192;
    ch.pitchfactor = 0;
    ch.reverberation = 0;
    ch.chorusdepth = 0;
}

void reset_channels()
{
    for (int c = 0; c < MIDI_CHANNELS; c++)
    {
        ChannelState &ch = channel[c];
        reset_controllers(c);
        ch.bank = 0;
        ch.program = default_program;
        // -1 leaves the panning to each sample until a pan event arrives.
        ch.panning = -1;
        ch.harmoniccontent = ch.releasetime = ch.attacktime = ch.brightness = 64;
        ch.sfx = 0;
        ch.pitchsens = 2;
    }
}

// Skipped while nothing plays, since recompute_amp needs voices that have been given a sample.
// Synth_Start sets the volume up again anyway.
void recompute_all_amps()
{
    if (!midi_playing)
        return;
    for (int i = 0; i < MAX_VOICES; i++)
    {
        if (voice[i].status != VOICE_FREE)
        {
            recompute_amp(i);
            apply_envelope_to_amp(i);
        }
    }
}

// Carries out one event; false at the end of the song.
bool play_event(const MidiEvent_s &e)
{
    int c = e.channel & 15;
    ChannelState &ch = channel[c];
    switch (e.type)
    {
    case ME_NOTEON: note_on(e); break;
    case ME_NOTEOFF: note_off(c, static_cast<uint8_t>(e.a + ch.transpose)); break;
    case ME_KEYPRESSURE: adjust_pressure(e); break;
    case ME_MAINVOLUME:
        ch.volume = e.a;
        adjust_volume(c);
        break;
    case ME_EXPRESSION:
        ch.expression = e.a;
        adjust_volume(c);
        break;
    // Takes effect with the next note; voices already sounding keep the panning stored in them.
    case ME_PAN: ch.panning = e.a; break;
    case ME_SUSTAIN:
        ch.sustain = e.a;
        if (!e.a)
            drop_sustain(c);
        break;
    case ME_PITCHWHEEL:
        // Joins two 7-bit halves, low one first: 0 and 64 make 8192, the centre.
        ch.pitchbend = e.a + 128 * e.b;
        ch.pitchfactor = 0;
        adjust_pitchbend(c);
        break;
    case ME_PROGRAM:
        // On a drum channel a program change selects the drum set, which is kept in bank.
        if (ch.kit)
            ch.bank = e.a;
        else
            ch.program = e.a;
        break;
    case ME_PITCH_SENS:
        ch.pitchsens = e.a;
        ch.pitchfactor = 0;
        break;
    case ME_ALL_SOUNDS_OFF: all_sounds_off(c); break;
    case ME_RESET_CONTROLLERS: reset_controllers(c); break;
    case ME_ALL_NOTES_OFF: all_notes_off(c); break;
    case ME_TONE_BANK: ch.bank = e.a; break;
    case ME_TONE_KIT:
        // Kit 64 selects sound effects: the channel is then played as a melodic one, with
        // start_note using 129 as its bank.
        if (e.a == 64)
        {
            ch.sfx = 129;
            ch.kit = 0;
        }
        else
        {
            ch.sfx = 0;
            ch.kit = e.a;
        }
        break;
    case ME_MASTERVOLUME:
        compute_master_volume((e.a + 128 * e.b) * amplification / 16384.0);
        break;
    case ME_HARMONICCONTENT: ch.harmoniccontent = e.a; break;
    case ME_RELEASETIME: ch.releasetime = e.a; break;
    case ME_ATTACKTIME: ch.attacktime = e.a; break;
    case ME_BRIGHTNESS: ch.brightness = e.a; break;
    case ME_REVERBERATION: ch.reverberation = e.a; break;
    case ME_CHORUSDEPTH: ch.chorusdepth = e.a; break;
    case ME_EOT: return false;
    default: break;
    }
    return true;
}

// Grows both buffers together and never shrinks them. The old contents are dropped, which is
// harmless because render_block clears the sums and rewrites the rest.
void ensure_common_buffer(int32_t values)
{
    if (common_buf_size >= values)
        return;
    free(common_buffer);
    free(mix_sums);
    common_buffer = static_cast<int32_t *>(safe_malloc(values * sizeof(int32_t) + 100));
    mix_sums = static_cast<int64_t *>(safe_malloc(values * sizeof(int64_t) + 100));
    common_buf_size = values;
}

constexpr int64_t SUM_LIMIT = (1 << 27) - 1;

// Renders n frames of every sounding voice into the mixing buffer.
void render_block(int32_t n)
{
    int32_t values = num_ochannels * n;
    ensure_common_buffer(values);
    // The voices add to what is there, so the sums have to start from zero.
    memset(mix_sums, 0, values * sizeof(int64_t));
    for (int i = 0; i < MAX_VOICES; i++)
    {
        Voice &vp = voice[i];
        if (vp.status == VOICE_FREE)
            continue;
        // A voice that is under way, or has no delay left, starts at the top of the block.
        if (vp.sample_offset || !vp.delay)
            mix_voice(mix_sums, i, n);
        else if (vp.delay < n)
        {
            // The delay ends inside this block: with 100 frames left of 256, the voice is mixed
            // from frame 100 for 156 frames. The offset is multiplied by the channels because the
            // buffer counts values.
            mix_voice(mix_sums + vp.delay * num_ochannels, i, n - vp.delay);
            vp.delay = 0;
        }
        else
            vp.delay -= n;
    }
    // Held to the range only after all voices are added, so loud voices that cancel each other are
    // not distorted on the way.
    for (int32_t i = 0; i < values; i++)
        common_buffer[i] = static_cast<int32_t>(std::clamp(mix_sums[i], -SUM_LIMIT, SUM_LIMIT));
}
}

// The step per output sample in 20.12 fixed point. A sample recorded at 22050 Hz and played at its
// root frequency into a 44100 Hz output advances by half a value, 2048. The root frequency and the
// output rate must not be 0.
float sample_step(const Voice &v, int32_t frequency)
{
    const Sample *sp = v.sample;
    double step = static_cast<double>(frequency) * sp->sample_rate /
                  (static_cast<double>(sp->root_freq) * play_mode_rate) * 4096.0;
    // A step beyond the 20.12 range is no pitch anyone hears; held so the
    // conversion stays defined.
    return static_cast<float>(std::min(step, 1073741824.0));
}

// Loads what the song needs before any event can ask for it, then returns clock, channels and
// voices to their starting state. Freeing the voices drops whatever still sounded from an earlier
// song, without a fade.
void Synth_Start(MidiSong *song)
{
    load_missing_instruments();
    adjust_master_volume();
    current_sample = 0;
    sample_count = song->samples;
    current_event = song->events;
    reset_channels();
    for (Voice &vp : voice)
        vp.status = VOICE_FREE;
    midi_playing = 1;
}

// Alternates between carrying out the events that are due and rendering up to the next one, so
// each event takes effect at its exact frame. Returns the frames written, which is fewer than
// asked for when the song ends and 0 when nothing plays.
int Synth_PlaySome(short *stream, int frames)
{
    if (!midi_playing || frames <= 0)
        return 0;
    int64_t end = current_sample + frames;
    int rendered = 0;
    while (current_sample < end)
    {
        // Events of the same time run in array order before any sound is made. The loop has no
        // other bound, so the array must end with an ME_EOT event.
        while (current_event->time <= current_sample)
        {
            if (!play_event(*current_event))
            {
                // The rest of the caller's buffer is left untouched, and sounding voices are not
                // rendered any further.
                midi_playing = 0;
                return rendered;
            }
            current_event++;
        }
        // The loop above leaves the next event strictly in the future, so there is at least one
        // frame to render. At sample 1000 with 1024 frames wanted and an event at 1500, the blocks
        // are 500 and 524 frames, if no other event falls between.
        int64_t until = std::min<int64_t>(end, current_event->time);
        int32_t n = static_cast<int32_t>(std::min<int64_t>(until - current_sample, MAX_BLOCK_FRAMES));
        if (n < 1)
            synth_fatal("Assertion '%s' failed in %s (%s:%d).\n", "n >= 1", "Synth_PlaySome", "synth/playmidi",
                        __LINE__);
        render_block(n);
        current_sample += n;
        s32tobuf(stream, common_buffer, num_ochannels * n);
        stream += num_ochannels * n;
        rendered += n;
    }
    return rendered;
}

int Synth_Active()
{
    return midi_playing;
}

// Voices and buffers stay as they are; Synth_Start clears the voices and free_play_buffers
// releases the memory.
void Synth_Stop()
{
    midi_playing = 0;
}

void Synth_SetVolume(int v)
{
    amplification = std::clamp(v, 0, 1);
    adjust_master_volume();
    recompute_all_amps();
}

void Synth_QuietFactor(int q)
{
    quiet_factor = q;
    // The master volume has to be settled first, because recompute_all_amps multiplies it into
    // every voice.
    adjust_master_volume();
    recompute_all_amps();
}

void free_play_buffers()
{
    free(common_buffer);
    free(mix_sums);
    // Null pointers and a size of 0 let ensure_common_buffer allocate afresh if a song is started
    // later.
    common_buffer = nullptr;
    mix_sums = nullptr;
    common_buf_size = 0;
    free_resample_buffer();
    midi_playing = 0;
}
