// The player think with the real thinker in small written maps: a crouched
// player walks under a 40-unit gap, stays down there after the key is let
// go and rises two units a tic once out under a free ceiling; a ladder
// line climbs at the full vertical rate; in a swimmable liquid the move
// follows the view pitch.
#include <gtest/gtest.h>

#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/play/p_player.h"
#include "tests/play/level_harness.h"
#include "tests/support/play_input.h"

namespace
{

class PlayerMapTest : public play_test::freedoom2_test_c
{
protected:
    // Mounts the map as MAP01 and spawns the player at its start.
    void Load(const krag_test::map_builder_c &map)
    {
        const std::string wad = play_test::WriteTestWad(dir, "map.wad", {{"MAP01", map}});
        play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());
        numplayers = 0;
        play_test::LoadLevel("MAP01");
        level_flags = default_gameflags;  // gravity among them

        P_CreatePlayer(0, false);
        consoleplayer1 = 0;
        players[0]->playerstate = PS_REBORN;
        SpawnInitialPlayers(false);
        p = players[0];
        ASSERT_NE(p->mo, nullptr);
        type = const_cast<mobjtype_c *>(p->mo->info);
        saved_crouch = type->crouchheight;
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
    // Open floor to the west, a 40-unit gap to the east.
    krag_test::map_builder_c gap({"aaab"});
    gap.SetSector(0, 0, 128);
    gap.SetSector(1, 0, 40);
    gap.Thing(64, 32, 1);
    Load(gap);
    if (HasFatalFailure())
        return;
    type->crouchheight = 28;
    level_flags.crouching = true;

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

// A room crossed by a ladder line (its type climbs 128 units from the
// floor): a player walking into it and pressing up climbs at the full
// vertical rate, one beside it does not leave the floor.
TEST_F(PlayerMapTest, ALadderLineClimbsAtTheFullVerticalRate)
{
    krag_test::map_builder_c room(std::vector<std::string>(4, "aaaa"));
    room.SetSector(0, 0, 256);
    const int ladder = room.Line(160, 32, 160, 224, 0, 0, 403);
    room.Thing(128, 128, 1);
    Load(room);
    if (HasFatalFailure())
        return;
    mobj_s *mo = p->mo;
    mo->angle = 0;  // east, toward the ladder
    for (int tic = 0; tic < 40 && mo->on_ladder < 0; tic++)
        Run(1, 5, 0);
    ASSERT_EQ(mo->on_ladder, ladder);

    const float rate = mo->speed * 0.015625f * 30;
    // The first press lifts the body by the whole rate, gravity or not.
    Run(1, 0, 30);
    EXPECT_NEAR(mo->z, rate, 1e-3);
    Run(9, 0, 30);
    EXPECT_GT(mo->z, 5 * rate);
    EXPECT_EQ(mo->on_ladder, ladder);

    // Away from the line the body falls back, and the same press leaves it
    // on the floor.
    mo->angle = ANG180;
    Run(20, 25, 0);
    Run(30, 0, 0);
    ASSERT_LT(mo->x + mo->radius, 160);
    EXPECT_EQ(mo->on_ladder, -1);
    Run(10, 0, 30);
    EXPECT_FLOAT_EQ(mo->z, mo->floorz);
}

// A room under a liquid extra floor 128 units deep whose control sector is
// swimmable water (an eighth of the normal gravity): the player is
// swimming, and walking forward with the view pitched up rises along the
// pitch.
TEST_F(PlayerMapTest, InASwimmableLiquidTheMoveFollowsThePitch)
{
    krag_test::map_builder_c pool({"aaaa.w", "aaaa..", "aaaa..", "aaaa.."});
    pool.SetSector(0, 0, 256, 0, 5);
    pool.SetSector(1, 0, 128, 4461);
    pool.Line(352, 224, 352, 192, 1, 1, 404, 5);
    pool.Thing(64, 128, 1);
    Load(pool);
    if (HasFatalFailure())
        return;
    ASSERT_NE(sectors[0].bottom_liq, nullptr);
    level_flags.mlook = true;

    mobj_s *mo = p->mo;
    mo->angle = 0;
    mo->vertangle = ANG45 / 2;
    Run(1, 0, 0);
    ASSERT_TRUE(p->swimming);
    const float z = mo->z, x = mo->x;
    Run(20, 40, 0);
    EXPECT_TRUE(p->swimming);
    EXPECT_GT(mo->z, z + 8);
    EXPECT_GT(mo->x, x + 8);
}

}  // namespace
