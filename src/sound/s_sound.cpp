// Positional sound effects: the definition picked, distance cut-off,
// singular and precious sounds, channels shared between the categories by
// fixed limits, stealing the least valuable channel, and the volumes set
// once per tic from the listener's place and facing.
#include "src/sound/s_sound.h"

#include <cmath>

#include "plib/sound_data.h"
#include "qsl/sounds.h"
#include "src/engine/e_main.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/engine/m_math.h"
#include "src/engine/m_random.h"
#include "src/play/p_geometry.h"
#include "src/play/p_mobj.h"
#include "src/play/p_tick.h"
#include "src/render/r_point.h"
#include "src/sound/s_cache.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_music.h"

// A new sound is filtered by S_StartFX, then given a channel by StartUnderLock while the audio
// lock is held. It starts at zero volume; S_SoundTicker sets the real volumes through
// S_UpdateSounds, which also clears finished channels. The listener's place is kept from that
// update, so distance checks between tics use the last one known. A channel holds its origin as a
// pointer and reads it again at each update, so S_StopFX has to be called before the origin goes
// away.
sound_seam_s *sound_seam = nullptr;

int sfx_volume = 8;
int mix_channels = 3;
int quiet_factor = 1;

int cat_limits[SNCAT_NUMTYPES];
// Counted afresh for each new sound, so the values mean something only during StartUnderLock.
static int cat_counts[SNCAT_NUMTYPES];

// Indexed by mix_channels, whose default of 3 gives 64 channels.
static const int channel_counts[5] = { 8, 16, 32, 64, 96 };

// [size][category][game mode]: size 0 below 16 channels, 1 below 32, 2
// from 32 on (multiplied for 64 and 96); mode 0 single player, 1 more than
// one player, 2 deathmatch. Every row set sums to at most its channels,
// which the stealing relies on.
static const int category_limit_table[3][SNCAT_NUMTYPES][3] = {
    { { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 } },
    { { 1, 1, 1 }, { 1, 1, 1 }, { 2, 2, 2 }, { 0, 2, 7 }, { 7, 5, 0 }, { 3, 3, 3 }, { 2, 2, 2 } },
    { { 2, 2, 2 }, { 2, 2, 2 }, { 3, 3, 3 }, { 0, 5, 12 }, { 14, 10, 2 }, { 7, 6, 7 }, { 4, 4, 4 } },
};

static const float slider_to_gain[20] = {
    0.0f,     0.002f,   0.004f,   0.008f,   0.016f,   0.03196f, 0.0562f,
    0.08886f, 0.12894f, 0.17584f, 0.22855f, 0.28459f, 0.34761f, 0.41788f,
    0.49553f, 0.58075f, 0.67369f, 0.77451f, 0.88329f, 1.0f,
};

static float listen_x, listen_y, listen_z;
static angle_t listen_angle;

static int ClampSetting(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// A setting outside 0 to 19 takes the nearest end, so it cannot index past the table.
float S_SliderGain(int slider)
{
    return slider_to_gain[ClampSetting(slider, 0, 19)];
}

static bool IsPositioned(int category)
{
    // Depends on the order of the category enum: from SNCAT_OTHERPLAYER on an origin is required,
    // before it the origin may be null.
    return category >= SNCAT_OTHERPLAYER;
}

// Whether sound runs at all: a device, and channels made by S_Init.
static bool SoundActive()
{
    return !nosound && num_chan > 0;
}

static int GameMode()
{
    if (deathmatch > 0)
        return 2;
    if (numplayers > 1)
        return 1;
    return 0;
}

static void ComputeCategoryLimits()
{
    int size = (num_chan < 16) ? 0 : (num_chan < 32) ? 1 : 2;
    // 96 channels use the 32-channel rows times 3, so a single-player limit of 14 becomes 42 and
    // the sum stays at 96.
    int multiplier = (num_chan >= 64) ? num_chan / 32 : 1;
    // The game mode is read only here; the limits keep it until this runs again.
    int mode = GameMode();
    for (int c = 0; c < SNCAT_NUMTYPES; c++)
    {
        cat_limits[c] = multiplier * category_limit_table[size][c][mode];
        cat_counts[c] = 0;
    }
}

static float DistanceToListener(const position_c *pos)
{
    return P_ApproxDistance(listen_x - pos->x, listen_y - pos->y, listen_z - pos->z);
}

static sfxdef_c *LookupEffectDef(const sfx_s *s)
{
    SYS_ASSERT(s->num >= 1);
    // A single choice draws no random number.
    int num = (s->num == 1) ? s->sounds[0] : s->sounds[M_Random() % s->num];
    SYS_ASSERT(0 <= num && num < sfxdefs.GetSize());
    sfxdef_c *def = sfxdefs[num];
    SYS_ASSERT(def);
    return def;
}

// Higher means more worth keeping.
static int ChannelScore(const sfxdef_c *def, int category, const position_c *pos, bool boss)
{
    // Scores are compared only within one category, so this small scale never meets the positioned
    // one below. In both, a lower priority number is worth more.
    if (!IsPositioned(category))
        return 200 - def->priority;
    SYS_ASSERT(pos);
    // A boss scores as if it stood right at the listener, whatever its distance.
    if (boss)
        return 99900 - def->priority;
    double tenth = 0.1 * static_cast<double>(DistanceToListener(pos));
    // Distance counts in steps of 10 units, each worth 100 points of priority. At distance 500
    // with priority 10 the score is (999 - 50) * 100 - 10 = 94890.
    return (999 - static_cast<int>(tenth)) * 100 - def->priority;
}

static void CountPlayingChannels()
{
    for (int c = 0; c < SNCAT_NUMTYPES; c++)
        cat_counts[c] = 0;
    for (int i = 0; i < num_chan; i++)
        if (mix_chan[i]->state == CHAN_PLAYING)
            cat_counts[mix_chan[i]->category]++;
}

// The category furthest over its limit among the others; an equal excess
// keeps the earlier category.
static int FindBiggestHog(int real_cat)
{
    int biggest_hog = -1;
    int biggest_extra = 0;
    for (int c = 0; c < SNCAT_NUMTYPES; c++)
    {
        if (c == real_cat)
            continue;
        int extra = cat_counts[c] - cat_limits[c];
        if (extra > biggest_extra)
        {
            biggest_hog = c;
            biggest_extra = extra;
        }
    }
    // This is reached only when every channel is playing and real_cat is below its limit. The
    // counts then add up to num_chan and the limits to no more than that, so some other category
    // must be over. With 16 channels and real_cat holding 2 of its 3, the others hold 14 against
    // limits of at most 13.
    SYS_ASSERT(biggest_hog >= 0);
    return biggest_hog;
}

// The weakest playing channel of the category, the first of equals; its
// score in *score.
static int FindChannelToKill(int kill_cat, int *score)
{
    int kill_idx = -1;
    int kill_score = 0x40000000;
    for (int i = 0; i < num_chan; i++)
    {
        const mix_channel_c *chan = mix_chan[i];
        if (chan->state != CHAN_PLAYING || chan->category != kill_cat)
            continue;
        int s = ChannelScore(chan->def, kill_cat, chan->pos, chan->boss);
        if (s < kill_score)
        {
            kill_idx = i;
            kill_score = s;
        }
    }
    SYS_ASSERT(kill_idx >= 0);
    *score = kill_score;
    return kill_idx;
}

static int FindSameSource(const sfxdef_c *def, int category, const position_c *pos)
{
    for (int i = 0; i < num_chan; i++)
    {
        const mix_channel_c *chan = mix_chan[i];
        // Origins are compared as pointers, so two objects at the same spot stay distinct, while
        // all sounds of a category with a null origin count as one source.
        if (chan->state != CHAN_PLAYING || chan->category != category || chan->pos != pos)
            continue;
        // Different definitions with the same positive singularity number also match; 0 puts a
        // definition in no group.
        if (chan->def == def || (chan->def->singularity > 0 && chan->def->singularity == def->singularity))
            return i;
    }
    return -1;
}

static int FindFreeChannel()
{
    for (int i = 0; i < num_chan; i++)
    {
        // Finished channels are reclaimed on the way, so a result of -1 means that every channel
        // is playing, which the stealing counts on.
        if (mix_chan[i]->state == CHAN_FINISHED)
            S_KillChannel(i);
        if (mix_chan[i]->state == CHAN_EMPTY)
            return i;
    }
    return -1;
}

// The channel the new sound may take from a playing one, or -1 when it is
// worth less than everything its own category holds.
static int StealChannel(const sfxdef_c *def, int category, const position_c *pos, bool boss)
{
    int new_score = ChannelScore(def, category, pos, boss);
    // A category at its limit pays with one of its own channels; one below it takes from the
    // category furthest over.
    int kill_cat = (cat_counts[category] >= cat_limits[category]) ? category
                                                                    : FindBiggestHog(category);
    SYS_ASSERT(cat_counts[kill_cat] >= cat_limits[kill_cat]);

    int kill_score;
    int k = FindChannelToKill(kill_cat, &kill_score);
    // The new sound has to compete only within its own category, and a tie goes to it. A category
    // over its limit loses its weakest channel whatever the scores.
    if (kill_cat == category && new_score < kill_score)
        return -1;
    S_KillChannel(k);
    return k;
}

static bool IsPlayerObject(const position_c *pos, int player)
{
    return player >= 0 && player < MAXPLAYERS && players[player] && players[player]->mo &&
           pos == players[player]->mo;
}

static void StartInChannel(int k, sfxdef_c *def, int category, position_c *pos, int flags)
{
    plib::sound_data_c *data = S_CacheLoad(def);
    // Without data the channel stays empty, since the callers pass one that is free or was just
    // killed.
    if (!data)
        return;

    mix_channel_c *chan = mix_chan[k];
    chan->state = CHAN_PLAYING;
    chan->data = data;
    chan->def = def;
    chan->pos = pos;
    chan->category = category;
    chan->volume_L = 0;
    chan->volume_R = 0;
    chan->offset = 0;
    // Lengths are fixed point with 10 fraction bits: 11025 becomes 11289600. A length must stay
    // below 4194304 to fit in 32 bits.
    chan->length = static_cast<uint32_t>(data->length) << 10;
    chan->loop = false;
    chan->boss = (flags & FX_BOSS) != 0;
    chan->split = 0;
    chan->ComputeDelta();

    // Remembers which split-screen player made the sound. ComputeVolume_Split uses this only for
    // sounds it does not fade by distance.
    if (splitscreen_mode && pos && consoleplayer1 >= 0 && consoleplayer2 >= 0)
    {
        if (IsPlayerObject(pos, consoleplayer1))
            chan->split = 1;
        else if (IsPlayerObject(pos, consoleplayer2))
            chan->split = 2;
    }
}

// Under the audio lock: where the sound goes, and whether it goes at all.
static void StartUnderLock(sfxdef_c *def, int category, position_c *pos, int flags)
{
    CountPlayingChannels();

    int k = FindSameSource(def, category, pos);
    if (k >= 0)
    {
        mix_channel_c *chan = mix_chan[k];
        // Asking again for a looping sound that still plays marks its channel to loop, where
        // otherwise a second copy would start.
        if (def->looping && chan->def == def)
        {
            chan->loop = true;
            return;
        }
        // A precious sound that is playing shuts out the new one; any other singular sound is cut
        // off and replaced in the same channel. Without the flag both play side by side.
        if (flags & FX_SINGULAR)
        {
            if (flags & FX_PRECIOUS)
                return;
            S_KillChannel(k);
            StartInChannel(k, def, category, pos, flags);
            return;
        }
    }

    k = FindFreeChannel();
    if (k < 0)
        k = StealChannel(def, category, pos, (flags & FX_BOSS) != 0);
    if (k >= 0)
        StartInChannel(k, def, category, pos, flags);
}

void S_StartFX(sfx_s *sfx, int category, position_c *pos, int flags)
{
    if (!sfx || fast_forward_active)
        return;
    // The headless seam hears of every sound, with or without a device,
    // and so checks the origin the same way.
    if (!SoundActive() && !sound_seam)
        return;

    SYS_ASSERT(0 <= category && category < SNCAT_NUMTYPES);
    if (IsPositioned(category) && !pos)
        I_Error("S_StartFX: position missing for category: %d\n", category);

    if (sound_seam)
        sound_seam->start(sfx, category, pos, flags);
    if (!SoundActive())
        return;

    sfxdef_c *def = LookupEffectDef(sfx);

    // Boss sounds are heard at any distance. The check comes before the lock is taken, so sounds
    // out of range cost the mixer nothing.
    if (IsPositioned(category) && !(flags & FX_BOSS) && DistanceToListener(pos) > def->max_distance)
        return;

    if (def->singularity > 0)
    {
        flags |= FX_SINGULAR;
        if (def->precious)
            flags |= FX_PRECIOUS;
    }

    // Other players' sounds count as monsters' in single player, monsters'
    // as things' where their limit is 0; the level's limit never is.
    while (category < SNCAT_LEVEL && cat_limits[category] == 0)
        category++;

    I_LockAudio();
    StartUnderLock(def, category, pos, flags);
    I_UnlockAudio();
}

void S_StopFX(position_c *pos)
{
    if (sound_seam)
        sound_seam->stop(pos);
    if (!SoundActive())
        return;

    I_LockAudio();
    // The match is by pointer, so a null origin stops every playing sound that was started without
    // one.
    for (int i = 0; i < num_chan; i++)
        if (mix_chan[i]->state == CHAN_PLAYING && mix_chan[i]->pos == pos)
            S_KillChannel(i);
    I_UnlockAudio();
}

void S_StopLevelFX()
{
    if (!SoundActive())
        return;

    I_LockAudio();
    // Finished channels are killed too, since they may still refer to the level's sounds;
    // interface sounds play on.
    for (int i = 0; i < num_chan; i++)
        if (mix_chan[i]->state != CHAN_EMPTY && mix_chan[i]->category != SNCAT_INTERFACE)
            S_KillChannel(i);
    I_UnlockAudio();
}

void S_ChangeChannelNum()
{
    if (!SoundActive())
        return;

    I_LockAudio();
    // The limits are worked out from the channel count, so they have to follow the change, and
    // both stay under one lock.
    S_ReallocChannels(channel_counts[ClampSetting(mix_channels, 0, 4)]);
    ComputeCategoryLimits();
    I_UnlockAudio();
}

// The attenuation over distance: none up to 160 units, then an
// exponential fall.
static float Attenuation(float d)
{
    // The constant is the curve's own value at 161, exp(-0.00125), so the volume does not jump
    // where the fall begins. At 960 units the result is exp(-1), about 0.37.
    if (d < 161.0f)
        return 0.9987508f;
    return std::exp((160.0f - d) * 0.00125f);
}

static float EffectBase()
{
    int q = ClampSetting(quiet_factor, 0, 3);
    // Each quietening step roughly halves the level: 8189, 4093, 2045, 1021 at full slider. The
    // default of 1 gives 4093, the same top level as the music.
    return static_cast<float>((1 << (13 - q)) - 3) * S_SliderGain(sfx_volume);
}

static void SwapIfReversed(mix_channel_c *chan)
{
    if (var_sound_stereo == 2)
    {
        int t = chan->volume_L;
        chan->volume_L = chan->volume_R;
        chan->volume_R = t;
    }
}

void mix_channel_c::ComputeVolume()
{
    float base = EffectBase();
    bool placed = pos && IsPositioned(category);

    float a = 1.0f;
    if (placed && !boss)
        a = Attenuation(DistanceToListener(pos));

    // The two shares always add up to 1; an unplaced sound or a mono device keeps them even.
    double R = 0.5;
    double L = 0.5;
    if (placed && dev_stereo)
    {
        // Angles grow to the left and the unsigned subtraction wraps around correctly. A sound 90
        // degrees to the left has a sine of 1, giving R = 0.12 and L = 0.88, so neither side ever
        // falls silent through panning alone.
        float s = M_Sin(R_PointToAngle(listen_x, listen_y, pos->x, pos->y) - listen_angle);
        R = 0.5 - 0.38 * s;
        L = 1.0 - R;
    }

    float g = base * a * def->volume;
    volume_L = static_cast<int>(g * L);
    volume_R = static_cast<int>(g * R);
    SwapIfReversed(this);
}

static const position_c *LocalPlayerPoint(int player)
{
    // Stands in for a player without an object, so the split volumes always have two points to
    // measure from.
    static const position_c origin = { 0, 0, 0 };
    if (player >= 0 && player < MAXPLAYERS && players[player] && players[player]->mo)
        return players[player]->mo;
    return &origin;
}

void mix_channel_c::ComputeVolume_Split()
{
    float g = EffectBase() * def->volume;

    // Each side carries one player's hearing: the left fades with the distance to the first
    // console player, the right with the distance to the second. There is no panning by angle.
    if (pos && IsPositioned(category) && !boss)
    {
        const position_c *p1 = LocalPlayerPoint(consoleplayer1);
        const position_c *p2 = LocalPlayerPoint(consoleplayer2);
        float a1 = Attenuation(P_ApproxDistance(p1->x - pos->x, p1->y - pos->y, p1->z - pos->z));
        float a2 = Attenuation(P_ApproxDistance(p2->x - pos->x, p2->y - pos->y, p2->z - pos->z));
        volume_L = static_cast<int>(g * a1);
        volume_R = static_cast<int>(g * a2);
    }
    else
    {
        // A sound tagged 1 is heard only on the left and one tagged 2 only on the right; untagged
        // ones go to both at full level.
        volume_L = (split == 2) ? 0 : static_cast<int>(g);
        volume_R = (split == 1) ? 0 : static_cast<int>(g);
    }
    SwapIfReversed(this);
}

void mix_channel_c::ComputeMusicVolume()
{
    volume_L = volume_R = static_cast<int>(4093 * S_SliderGain(music_volume));
}

void S_UpdateSounds(position_c *listener, unsigned angle)
{
    // Takes no lock itself; S_SoundTicker holds it around the call. Without a listener the sounds
    // are measured from the map's origin.
    listen_x = listener ? listener->x : 0;
    listen_y = listener ? listener->y : 0;
    listen_z = listener ? listener->z : 0;
    listen_angle = angle;

    for (int i = 0; i < num_chan; i++)
    {
        mix_channel_c *chan = mix_chan[i];
        // Killed before any volume work, so the origin of a finished sound is not read again.
        if (chan->state == CHAN_FINISHED)
            S_KillChannel(i);
        else if (chan->state == CHAN_PLAYING)
        {
            if (splitscreen_mode)
                chan->ComputeVolume_Split();
            else
                chan->ComputeVolume();
        }
    }

    // The music's channel is set here as well, so a changed music slider takes effect at the next
    // update.
    if (queue_chan)
        queue_chan->ComputeMusicVolume();
}

void S_Init()
{
    if (nosound)
        return;

    int count = channel_counts[ClampSetting(mix_channels, 0, 4)];
    I_Printf("I_StartupSound: Init %d mixing channels\n", count);

    // The order matters: the limits need the channel count, and the channels and the queue must be
    // in place before the callbacks start.
    S_InitChannels(count);
    ComputeCategoryLimits();
    S_QueueInit();

    // The device opened paused; from here on the callbacks run.
    I_PauseAudio(false);
}

void S_Shutdown()
{
    if (num_chan > 0 || queue_chan)
    {
        // A callback that saw the device playing may be waiting for the
        // lock while this runs: what it mixes goes only under the lock, and
        // a callback after that finds no channels.
        I_PauseAudio(true);
        S_QueueShutdown();
        I_LockAudio();
        S_FreeChannels();
        I_UnlockAudio();
    }
    // No channel holds an entry any more.
    S_CacheClearAll();
}

void S_SoundTicker()
{
    if (!SoundActive())
        return;

    I_LockAudio();
    if (gamestate == GS_PLAYING)
    {
        SYS_ASSERT(::numplayers > 0);
        mobj_s *pmo = (displayplayer >= 0 && players[displayplayer]) ? players[displayplayer]->mo
                                                                     : nullptr;
        // During play there must be a displayed player with an object, as its angle is read on the
        // next line.
        SYS_ASSERT(pmo);
        S_UpdateSounds(pmo, pmo->angle);
    }
    else
    {
        S_UpdateSounds(nullptr, 0);
    }
    I_UnlockAudio();
}

void S_PauseSound()
{
    if (nosound)
        return;
    // Only the flag changes; the channels keep their sounds and positions for S_ResumeSound.
    sfxpaused = true;
}

void S_ResumeSound()
{
    if (nosound)
        return;
    sfxpaused = false;
}
