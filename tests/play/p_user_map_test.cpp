// The player think with the real thinker in small written maps: a crouched
// player walks under a 40-unit gap, stays down there after the key is let
// go and rises two units a tic once out under a free ceiling.
#include <gtest/gtest.h>

#include "qsl/things.h"
#include "src/e_player.h"
#include "src/p_player.h"
#include "tests/play/level_harness.h"
#include "tests/support/play_input.h"

namespace
{

class PlayerMapTest : public play_test::freedoom2_test_c
{
protected:
    void SetUp() override
    {
        play_test::freedoom2_test_c::SetUp();
        if (IsSkipped())
            return;
        // Open floor to the west, a 40-unit gap to the east.
        krag_test::map_builder_c gap({"aaab"});
        gap.SetSector(0, 0, 128);
        gap.SetSector(1, 0, 40);
        gap.Thing(64, 32, 1);
        const std::string wad = play_test::WriteTestWad(dir, "gap.wad", {{"MAP01", gap}});
        play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());
        numplayers = 0;
        play_test::LoadLevel("MAP01");

        P_CreatePlayer(0, false);
        consoleplayer1 = 0;
        players[0]->playerstate = PS_REBORN;
        SpawnInitialPlayers(false);
        p = players[0];
        ASSERT_NE(p->mo, nullptr);

        type = const_cast<mobjtype_c *>(p->mo->info);
        saved_crouch = type->crouchheight;
        type->crouchheight = 28;
        level_flags.crouching = true;
    }

    void TearDown() override
    {
        if (type)
            type->crouchheight = saved_crouch;
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
        play_test::freedoom2_test_c::TearDown();
    }

    void Run(int n, int fwd, int up)
    {
        ticcmd_t cmd{};
        cmd.forward_speed = static_cast<int8_t>(fwd);
        cmd.up_speed = static_cast<int8_t>(up);
        krag_test::tic_script_c script({{leveltime, leveltime + n - 1, cmd}});
        script.Attach(p);
        for (int i = 0; i < n; i++)
            krag_test::RunPlayTic();
    }

    player_s *p = nullptr;
    mobjtype_c *type = nullptr;
    float saved_crouch = 0;
};

TEST_F(PlayerMapTest, ACrouchedPlayerStaysDownUnderTheGapAndRisesOutside)
{
    mobj_s *mo = p->mo;
    mo->angle = 0;  // east, toward the gap
    Run(20, 0, -20);
    ASSERT_FLOAT_EQ(mo->height, 28);

    // Crouched, walk in under the gap, then let go of the key.
    Run(60, 25, -20);
    ASSERT_GT(mo->x, 192 + mo->radius);
    Run(30, 0, 0);
    EXPECT_LE(mo->height, 40.0f);
    EXPECT_TRUE(mo->extendedflags & EF_CROUCHING);

    // Back out west under the open ceiling: two units a tic up.
    mo->angle = ANG180;
    Run(60, 25, 0);
    ASSERT_LT(mo->x, 192 - mo->radius);
    const float h = mo->height;
    Run(1, 0, 0);
    EXPECT_FLOAT_EQ(mo->height, std::min(h + 2, mo->info->height));
    Run(20, 0, 0);
    EXPECT_FLOAT_EQ(mo->height, mo->info->height);
}

}  // namespace
