// Sound effects on a mixer without SDL: which channel a sound gets, the
// category limits, stealing, and the volumes set once per tic.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "plib/sound_data.h"
#include "src/engine/e_main.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "tests/support/mount.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/sound_record.h"
#include "tests/support/temp_dir.h"

namespace
{
using krag_test::MakeSoundDef;

// Each test starts from the same settings, with S_Init building the channels anew. Sounds are
// followed by looking straight into mix_chan; the mixer itself is not run, so offsets and states
// move only when the sound code or a test changes them.
class SoundEffectsTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Static, so that the directory with the mounted WAD outlives this function and is there
        // for all the tests of the suite.
        static krag_test::temp_dir_c dir;
        std::string wad = dir.File("sounds.wad");
        krag_test::wad_writer_c(true)
            .Add("DSTEST", krag_test::BaseGameLump(11025, std::vector<unsigned char>(1000, 200)))
            .WriteTo(wad);
        krag_test::Mount({ { wad, FILEKIND_IWAD } }, dir.Path());
    }

    void SetUp() override
    {
        krag_test::SetDeviceFormat(11025, 16, true, true, 256);
        // The category limits depend on the game mode and on mix_channels, and tests change both,
        // so they are put back before S_Init.
        deathmatch = 0;
        numplayers = 1;
        splitscreen_mode = false;
        var_sound_stereo = 1;
        sfx_volume = 19;
        quiet_factor = 1;
        mix_channels = 1;  // 16 channels
        S_Init();
        // Gives the sound code a listener before the first sound starts: S_StartFX already drops
        // sounds by distance, without waiting for the next update.
        S_UpdateSounds(&listener, 0);
    }
    void TearDown() override { S_Shutdown(); }

    sfxdef_c *Def(const char *name = "test")
    {
        sfxdef_c *def = MakeSoundDef(name, "DSTEST");
        return def;
    }
    position_c *At(float x, float y = 0)
    {
        // Channels keep the pointer they are given, and ChannelOf compares it. Each position is
        // allocated by itself so that its address holds while the vector grows.
        places.push_back(std::make_unique<position_c>(position_c{ x, y, 0 }));
        return places.back().get();
    }
    // A negative category counts the playing channels of every category.
    static int Playing(int category = -1)
    {
        int n = 0;
        for (int i = 0; i < num_chan; i++)
            if (mix_chan[i]->state == CHAN_PLAYING &&
                (category < 0 || mix_chan[i]->category == category))
                n++;
        return n;
    }
    // Compares addresses, not coordinates, so two sources at the same spot stay distinct. With
    // several sounds at one source it gives the lowest channel, and -1 with none.
    static int ChannelOf(const position_c *pos)
    {
        for (int i = 0; i < num_chan; i++)
            if (mix_chan[i]->state == CHAN_PLAYING && mix_chan[i]->pos == pos)
                return i;
        return -1;
    }

    position_c listener{ 0, 0, 0 };
    std::vector<std::unique_ptr<position_c>> places;
};

TEST_F(SoundEffectsTest, LimitTablesFollowChannelsAndGameMode)
{
    // From setting 1 up each row adds up to the number of channels: 16, 32, 64 and 96. In single
    // player the share of other players goes to the monsters: at setting 1, 2 and 5 become 0 and
    // 7. In deathmatch the same setting gives 7 and 0.
    struct
    {
        int setting, deathmatch, players;
        int limits[SNCAT_NUMTYPES];
    } cases[] = {
        { 0, 0, 1, { 1, 1, 1, 1, 1, 1, 1 } },
        { 1, 0, 1, { 1, 1, 2, 0, 7, 3, 2 } },
        { 1, 0, 2, { 1, 1, 2, 2, 5, 3, 2 } },
        { 1, 1, 2, { 1, 1, 2, 7, 0, 3, 2 } },
        { 2, 0, 1, { 2, 2, 3, 0, 14, 7, 4 } },
        { 3, 0, 2, { 4, 4, 6, 10, 20, 12, 8 } },
        { 4, 1, 4, { 6, 6, 9, 36, 6, 21, 12 } },
        // An edited configuration file: the nearest end.
        { 50, 0, 1, { 6, 6, 9, 0, 42, 21, 12 } },
        { -3, 0, 1, { 1, 1, 1, 1, 1, 1, 1 } },
    };
    for (const auto &c : cases)
    {
        mix_channels = c.setting;
        deathmatch = c.deathmatch;
        numplayers = c.players;
        // Works out the limits again from the three globals just set.
        S_ChangeChannelNum();
        for (int cat = 0; cat < SNCAT_NUMTYPES; cat++)
            EXPECT_EQ(cat_limits[cat], c.limits[cat]) << "setting " << c.setting << " cat " << cat;
    }
}

TEST_F(SoundEffectsTest, DistanceSingularPreciousAndLooping)
{
    sfxdef_c *plain = Def();
    plain->max_distance = 1000;

    position_c *edge = At(1000);
    S_StartFX(&plain->normal, SNCAT_MONSTER, edge, 0);
    EXPECT_GE(ChannelOf(edge), 0) << "exactly at the maximum distance plays";
    position_c *beyond = At(1001);
    S_StartFX(&plain->normal, SNCAT_MONSTER, beyond, 0);
    EXPECT_EQ(ChannelOf(beyond), -1);
    position_c *far_boss = At(100000);
    S_StartFX(&plain->normal, SNCAT_MONSTER, far_boss, FX_BOSS);
    ASSERT_GE(ChannelOf(far_boss), 0);
    S_UpdateSounds(&listener, 0);
    // 2046 is what a sound without a position gets at quiet factor 1, so the distance of 100000
    // has taken nothing off.
    EXPECT_EQ(mix_chan[ChannelOf(far_boss)]->volume_L, 2046) << "a boss sound does not fade";

    // Without a singular group the same sound plays twice at one source.
    S_StartFX(&plain->normal, SNCAT_MONSTER, edge, 0);
    // Two at `edge` and the boss sound; the one beyond the maximum distance never got a channel.
    EXPECT_EQ(Playing(SNCAT_MONSTER), 3);

    // Looping: started again, the playing one goes round once more.
    sfxdef_c *hum = Def("hum");
    hum->looping = true;
    position_c *machine = At(10);
    S_StartFX(&hum->normal, SNCAT_LEVEL, machine, 0);
    int k = ChannelOf(machine);
    ASSERT_GE(k, 0);
    EXPECT_FALSE(mix_chan[k]->loop);
    S_StartFX(&hum->normal, SNCAT_LEVEL, machine, 0);
    // The second request takes no new channel but sets the flag on the one already playing, hence
    // the count of 1 below.
    EXPECT_TRUE(mix_chan[k]->loop);
    EXPECT_EQ(Playing(SNCAT_LEVEL), 1);

    // Singular: restarts from its first sample in the same channel.
    sfxdef_c *shout = Def("shout");
    shout->singularity = 7;
    position_c *imp = At(20);
    S_StartFX(&shout->normal, SNCAT_MONSTER, imp, 0);
    k = ChannelOf(imp);
    ASSERT_GE(k, 0);
    // The offset is moved by hand, as no mixer runs here to advance it. A restart then shows as a
    // return to 0.
    mix_chan[k]->offset = 5000;
    S_StartFX(&shout->normal, SNCAT_MONSTER, imp, 0);
    EXPECT_EQ(ChannelOf(imp), k);
    EXPECT_EQ(mix_chan[k]->offset, 0u);

    // Another definition of the same group counts as the same sound.
    sfxdef_c *cry = Def("cry");
    // The group number decides, not the definition: the channel is kept, but its definition
    // changes to the newer sound.
    cry->singularity = 7;
    mix_chan[k]->offset = 5000;
    S_StartFX(&cry->normal, SNCAT_MONSTER, imp, 0);
    EXPECT_EQ(ChannelOf(imp), k);
    EXPECT_EQ(mix_chan[k]->def, cry);
    EXPECT_EQ(mix_chan[k]->offset, 0u);

    // Precious: the playing one stays.
    sfxdef_c *gem = Def("gem");
    gem->singularity = 9;
    gem->precious = true;
    position_c *box = At(30);
    S_StartFX(&gem->normal, SNCAT_THING, box, 0);
    k = ChannelOf(box);
    ASSERT_GE(k, 0);
    mix_chan[k]->offset = 5000;
    S_StartFX(&gem->normal, SNCAT_THING, box, 0);
    // Still 5000, so the second request neither restarted the sound nor replaced it.
    EXPECT_EQ(mix_chan[k]->offset, 5000u);
    EXPECT_EQ(Playing(SNCAT_THING), 1);

    // Two interface sounds side by side.
    S_StartFX(&plain->normal, SNCAT_INTERFACE, nullptr, 0);
    // This goes over the category's limit of 1, which is allowed as long as free channels remain.
    // Limits decide only once all channels are taken.
    S_StartFX(&plain->normal, SNCAT_INTERFACE, nullptr, 0);
    EXPECT_EQ(Playing(SNCAT_INTERFACE), 2);
}

TEST_F(SoundEffectsTest, OtherPlayersAreMonstersInSinglePlayer)
{
    sfxdef_c *def = Def();
    position_c *other = At(50);
    S_StartFX(&def->normal, SNCAT_OTHERPLAYER, other, 0);
    ASSERT_GE(ChannelOf(other), 0);
    // The limit for other players is 0 in single player, so a sound left in that category would
    // have no share of the channels.
    EXPECT_EQ(mix_chan[ChannelOf(other)]->category, SNCAT_MONSTER);
}

TEST_F(SoundEffectsTest, StealingByScoreAndFromTheBiggestHog)
{
    sfxdef_c *def = Def();
    // Fill all 16 channels with every category at its limit.
    const int fill[SNCAT_NUMTYPES] = { 1, 1, 2, 0, 7, 3, 2 };
    std::vector<position_c *> monsters;
    for (int cat = 0; cat < SNCAT_NUMTYPES; cat++)
        for (int n = 0; n < fill[cat]; n++)
        {
            position_c *p = At(100);
            if (cat == SNCAT_MONSTER)
                monsters.push_back(p);
            // Categories before SNCAT_OTHERPLAYER are heard from the player and need no position;
            // the others must have one.
            S_StartFX(&def->normal, cat, cat >= SNCAT_OTHERPLAYER ? p : nullptr, 0);
        }
    ASSERT_EQ(Playing(), 16);

    // Own category at its limit: a farther (lower-scoring) sound is dropped.
    position_c *far_one = At(3000);
    S_StartFX(&def->normal, SNCAT_MONSTER, far_one, 0);
    EXPECT_EQ(ChannelOf(far_one), -1);
    // An equal score replaces the first of the equals.
    int first = ChannelOf(monsters[0]);
    position_c *equal = At(100);
    S_StartFX(&def->normal, SNCAT_MONSTER, equal, 0);
    EXPECT_EQ(ChannelOf(equal), first);
    EXPECT_EQ(ChannelOf(monsters[0]), -1);

    // Under its limit, a sound takes from the category most over its own.
    S_StopLevelFX();
    // The stopped channels are released by the update, which leaves them free for the refill
    // below.
    S_UpdateSounds(&listener, 0);
    ASSERT_EQ(Playing(), 1) << "the interface sound stays";
    // With the interface sound, 8 monsters and 7 things make 16. Both groups may pass their limits
    // of 7 and 3 because channels are still free when they start.
    for (int n = 0; n < 8; n++)
        S_StartFX(&def->normal, SNCAT_MONSTER, At(100), 0);
    for (int n = 0; n < 7; n++)
        S_StartFX(&def->normal, SNCAT_THING, At(100), 0);
    ASSERT_EQ(Playing(), 16);
    // The level category has none of its 2 yet, so the new sound is not weighed against the
    // others. Even from 3500 away it gets a channel.
    S_StartFX(&def->normal, SNCAT_LEVEL, At(3500), 0);
    EXPECT_EQ(Playing(SNCAT_THING), 6) << "things are 4 over, monsters 1";
    EXPECT_EQ(Playing(SNCAT_LEVEL), 1);
    // Even a weapon sound of low worth takes a channel then.
    def->priority = 150;
    S_StartFX(&def->normal, SNCAT_OWNWEAPON, nullptr, 0);
    EXPECT_EQ(Playing(SNCAT_OWNWEAPON), 1);
    // Things stood at 6 against a limit of 3, still further over than the monsters with 8 against
    // 7, so they give up a channel again.
    EXPECT_EQ(Playing(SNCAT_THING), 5);
}

// Volumes on a stereo device with the listener at the origin facing east;
// q is the quiet factor, at full slider.
TEST_F(SoundEffectsTest, VolumesFromDistanceFacingAndSettings)
{
    sfxdef_c *def = Def();
    // Far beyond every case, so none is dropped for its distance.
    def->max_distance = 100000;
    // Each step of the quiet factor about halves the volume, from 4094 down to 510. Swapping the
    // sign of y, or setting stereo to 2, exchanges left and right.
    struct
    {
        int q;
        float x, y;
        int stereo;
        int left, right;
    } cases[] = {
        { 0, 0, 0, 1, 4094, 4094 },  // interface: no position
        { 1, 0, 0, 1, 2046, 2046 },
        { 2, 0, 0, 1, 1022, 1022 },
        { 3, 0, 0, 1, 510, 510 },
        { 1, 160, 0, 1, 2043, 2043 },
        { 1, 161, 0, 1, 2043, 2043 },
        { 1, 1000, 0, 1, 716, 716 },
        { 1, 0, 500, 1, 2354, 321 },  // to the left: louder on the left
        { 1, 0, -500, 1, 321, 2354 },
        { 1, 0, 500, 2, 321, 2354 },  // sides swapped
    };
    for (const auto &c : cases)
    {
        quiet_factor = c.q;
        var_sound_stereo = c.stereo;
        // The rows at 0, 0 stand for sounds without a position, not for a source at the listener's
        // own spot.
        bool placed = c.x != 0 || c.y != 0;
        position_c *p = placed ? At(c.x, c.y) : nullptr;
        S_StopLevelFX();
        // S_StopLevelFX lets interface sounds play on. Killing every channel makes sure that the
        // next sound lands in channel 0, where it is looked for.
        for (int i = 0; i < num_chan; i++)
            S_KillChannel(i);
        S_StartFX(&def->normal, placed ? SNCAT_THING : SNCAT_INTERFACE, p, 0);
        int k = 0;
        ASSERT_EQ(mix_chan[k]->state, CHAN_PLAYING);
        EXPECT_EQ(mix_chan[k]->volume_L, 0) << "silent until the next tic";
        S_UpdateSounds(&listener, 0);
        EXPECT_NEAR(mix_chan[k]->volume_L, c.left, 1) << c.q << " " << c.x << "," << c.y;
        EXPECT_NEAR(mix_chan[k]->volume_R, c.right, 1) << c.q << " " << c.x << "," << c.y;
    }

    // Settings beyond their ranges play at the nearest end.
    quiet_factor = 9;
    sfx_volume = 50;
    var_sound_stereo = 1;
    S_KillChannel(0);
    S_StartFX(&def->normal, SNCAT_INTERFACE, nullptr, 0);
    S_UpdateSounds(&listener, 0);
    // The same 510 as for factor 3 in the table: 9 counts as 3, and a slider of 50 as full.
    EXPECT_EQ(mix_chan[0]->volume_L, 510);
    sfx_volume = -4;
    S_UpdateSounds(&listener, 0);
    // The sound already playing is changed by the update alone, without being started again.
    EXPECT_EQ(mix_chan[0]->volume_L, 0);
}

TEST_F(SoundEffectsTest, SplitScreenSides)
{
    player_s one{};
    player_s two{};
    mobj_s body1{};
    mobj_s body2{};
    body1.x = 0;
    body2.x = 1000;
    one.mo = &body1;
    two.mo = &body2;
    players[0] = &one;
    players[1] = &two;
    consoleplayer1 = 0;
    consoleplayer2 = 1;
    splitscreen_mode = true;

    sfxdef_c *def = Def();
    // A player's own sound goes to one side only, the first player's left and the second's right,
    // or the other way round with stereo at 2. The interface is heard on both sides.
    struct
    {
        position_c *pos;
        int category, stereo;
        int left, right;
    } cases[] = {
        { &body1, SNCAT_OWNPLAYER, 1, 4093, 0 },
        { &body2, SNCAT_OWNPLAYER, 1, 0, 4093 },
        { &body2, SNCAT_OWNPLAYER, 2, 4093, 0 },
        { nullptr, SNCAT_INTERFACE, 1, 4093, 4093 },
        { At(1000), SNCAT_MONSTER, 1, 1432, 4087 },  // faded by each player's distance
    };
    for (const auto &c : cases)
    {
        var_sound_stereo = c.stereo;
        for (int i = 0; i < num_chan; i++)
            S_KillChannel(i);
        S_StartFX(&def->normal, c.category, c.pos, 0);
        S_UpdateSounds(&listener, 0);
        EXPECT_NEAR(mix_chan[0]->volume_L, c.left, 1) << c.category;
        EXPECT_NEAR(mix_chan[0]->volume_R, c.right, 1) << c.category;
    }
    splitscreen_mode = false;
    // The players and bodies live on this test's stack, so the global pointers must not outlast
    // it.
    players[0] = players[1] = nullptr;
    consoleplayer2 = -1;
}

TEST_F(SoundEffectsTest, StopsAndTheSeam)
{
    sfxdef_c *def = Def();
    position_c *door = At(10);
    S_StartFX(&def->normal, SNCAT_LEVEL, door, 0);
    S_StartFX(&def->normal, SNCAT_INTERFACE, nullptr, 0);
    S_StopFX(door);
    EXPECT_EQ(ChannelOf(door), -1);
    EXPECT_EQ(Playing(), 1);

    // Finished channels are released by the next volume update.
    mix_chan[0]->state = CHAN_FINISHED;
    S_UpdateSounds(&listener, 0);
    EXPECT_EQ(mix_chan[0]->state, CHAN_EMPTY);
    EXPECT_EQ(mix_chan[0]->data, nullptr);

    // The recording seam hears every sound and refuses a missing origin.
    {
        // Sounds are recorded as long as this object lives, so the block limits it to the two
        // calls below.
        krag_test::sound_recorder_c recorder;
        S_StartFX(&def->normal, SNCAT_THING, door, 0);
        S_StopFX(door);
        ASSERT_EQ(recorder.started.size(), 1u);
        EXPECT_EQ(recorder.started[0].origin, door);
        EXPECT_EQ(recorder.stops, 1);
    }
    KRAG_EXPECT_FATAL(S_StartFX(&def->normal, SNCAT_LEVEL, nullptr, 0),
                      "S_StartFX: position missing for category: 6\n");
}

// Does not use the fixture, whose SetUp would start the sound code with a working device.
TEST(SoundEffectsOff, NosoundStartsNothingAndShutdownIsIdempotent)
{
    krag_test::SetDeviceFormat(11025, 16, true, true, 256);
    nosound = true;
    S_Init();
    EXPECT_EQ(num_chan, 0);
    sfxdef_c *def = MakeSoundDef("off", "DSNONE");
    // With sound on, a level sound without a position is a fatal error, as the test above shows.
    // Here the call returns before that check.
    S_StartFX(&def->normal, SNCAT_LEVEL, nullptr, 0);  // no device, no seam: nothing at all
    S_Shutdown();
    S_Shutdown();
    nosound = false;
}
}  // namespace
