// Movement and collision on small levels loaded the way the game loads
// them: steps and drop-offs, wall slides, standing on things and missiles
// over them in true 3D and flat play, and teleports that may not kill.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "qsl/levels.h"
#include "qsl/things.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_gaps.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "tests/play/level_harness.h"
#include "tests/support/box_level.h"
#include "tests/support/play_check.h"

namespace
{

class MoveTest : public play_test::freedoom2_test_c
{
protected:
    void SetUp() override
    {
        play_test::freedoom2_test_c::SetUp();
        if (IsSkipped())
            return;
        level_flags.true3dgameplay = true;

        // STEPS: floors 0, 24 and 49 from west to east.
        krag_test::map_builder_c steps({"abc"});
        steps.SetSector(0, 0, 200);
        steps.SetSector(1, 24, 200);
        steps.SetSector(2, 49, 200);
        // DROP: a ledge 25 high above a pit.
        krag_test::map_builder_c drop({"ab"});
        drop.SetSector(0, 25, 200);
        drop.SetSector(1, 0, 200);
        // ROOM: open floor with a 30-degree wall on its south-east side.
        krag_test::map_builder_c room({"........"});
        const int s = room.AddSector('a');
        room.Line(0, 0, 0, 512, s, -1);
        room.Line(0, 512, 512, 512, s, -1);
        room.Line(512, 512, 512, 296, s, -1);
        room.Line(512, 296, 0, 0, s, -1);
        room.SetSector(s, 0, 256);
        // BOX: a room of 128 by 128.
        krag_test::map_builder_c box({"aa", "aa"});
        box.SetSector(0, 0, 256);

        // A level needs a thing; this one blocks nothing.
        for (krag_test::map_builder_c *map : {&steps, &drop, &room, &box})
            map->Thing(8, 8, 9001);

        const std::string wad = play_test::WriteTestWad(
            dir, "moves.wad",
            {{"MAP01", steps}, {"MAP02", drop}, {"MAP03", room}, {"MAP04", box}});
        play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());

        Make(walker, "WALKER", 16, 56);
        walker.extendedflags = EF_MONSTER;
        walker.flags = MF_SOLID | MF_SHOOTABLE;
        Make(barrel, "BARREL_T", 10, 42);
        barrel.flags = MF_SOLID | MF_SHOOTABLE;
        Make(missile, "MISSILE_T", 6, 8);
        missile.flags = MF_MISSILE | MF_NOGRAVITY | MF_DROPOFF;
    }

    void TearDown() override
    {
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
        play_test::freedoom2_test_c::TearDown();
    }

    static void Make(mobjtype_c &type, const char *name, float radius, float height)
    {
        type.name = name;
        type.radius = radius;
        type.height = height;
        type.spawn_state = krag_test::ForeverState();
        type.state_grp = {{type.spawn_state, type.spawn_state}};
    }

    static void Load(const char *map) { play_test::LoadLevel(map); }

    // At (x, y) on the floor or at z, with the gap and drop-off found
    // there, as the thinker leaves things that stand.
    static mobj_s *Stand(const mobjtype_c *type, float x, float y, float z = ONFLOORZ)
    {
        mobj_s *mo = P_MobjCreateObject(x, y, z, type);
        P_TryMove(mo, x, y);
        if (z == ONFLOORZ)
            mo->z = mo->floorz;
        return mo;
    }

    mobjtype_c walker, barrel, missile;
};

TEST_F(MoveTest, AMonsterStepsUpItsStepSizeButNoHigher)
{
    Load("MAP01");
    mobj_s *mo = Stand(&walker, 32, 32);
    ASSERT_TRUE(P_TryMove(mo, 96, 32)) << "24 up";
    EXPECT_EQ(mo->floorz, 24);
    mo->z = mo->floorz;
    EXPECT_FALSE(P_TryMove(mo, 160, 32)) << "25 up";
    EXPECT_EQ(mo->x, 96);
    EXPECT_EQ(krag_test::CheckWorld(), "");
}

TEST_F(MoveTest, DropOffsNeedDropoffOrFloatUnlessAlreadyHangingOverOne)
{
    struct row_s
    {
        const char *what;
        int flags;
        float from_x, to_x;
        bool moves;
        bool hanging = false;
    } rows[] = {
        {"walks off the ledge", 0, 32, 96, false},
        {"puts its centre over the drop", 0, 32, 70, false},
        {"with DROPOFF", MF_DROPOFF, 32, 96, true},
        {"with FLOAT", MF_FLOAT, 32, 96, true},
        {"already over the drop", 0, 70, 74, true, true},
        {"overhangs the ledge", 0, 32, 60, true},
    };
    Load("MAP02");
    for (const row_s &r : rows)
    {
        walker.flags = MF_SOLID | MF_SHOOTABLE | r.flags;
        mobj_s *mo = Stand(&walker, r.from_x, 32, 25);
        if (r.hanging)
        {
            // As a floor lowered under its far side would leave it.
            mo->floorz = 25;
            mo->dropoffz = 0;
        }
        EXPECT_EQ(P_TryMove(mo, r.to_x, 32), r.moves) << r.what;
        P_RemoveMobj(mo);
    }
}

TEST_F(MoveTest, AThirtyDegreeWallSlidesAndACornerHolds)
{
    Load("MAP03");
    mobj_s *mo = Stand(&walker, 300, 220);
    // Pushing straight south into the wall (at y 173 below x 300).
    for (int tic = 0; tic < 4; tic++)
        P_SlideMove(mo, mo->x, mo->y - 20);
    EXPECT_LT(mo->x, 300) << "slid along the wall toward the south-west";
    EXPECT_LT(mo->y, 220);
    // Never into the wall: the centre stays a radius above its line.
    const float wall_y = mo->x * 296.0f / 512.0f;
    EXPECT_GT(mo->y - wall_y, 16 * 0.8f);

    Load("MAP04");
    mobj_s *cornered = Stand(&walker, 100, 100);
    for (int tic = 0; tic < 4; tic++)
        P_SlideMove(cornered, cornered->x + 20, cornered->y + 20);
    EXPECT_LE(cornered->x, 112);
    EXPECT_LE(cornered->y, 112);
    EXPECT_GT(cornered->x + cornered->y, 200) << "it got somewhere";
    EXPECT_EQ(krag_test::CheckWorld(), "");
}

TEST_F(MoveTest, AThingTestedWhereItStandsMeetsTheWallsOfEachSquareItWasPutOn)
{
    // Put on each square in turn (as a teleport or a thrust would leave it)
    // and tested twice where it stands: the wall across its box blocks it
    // on every test, however it stood on open floor before.
    struct row_s
    {
        const char *where;
        float x, y;
        bool blocked;
    } rows[] = {
        {"open floor", 192, 320, false},
        {"across the north wall", 192, 504, true},
        {"open floor again", 192, 320, false},
        {"beside the north wall", 192, 488, false},
        {"across the west wall", 8, 320, true},
    };
    Load("MAP03");
    mobj_s *mo = Stand(&walker, 192, 320);
    for (const row_s &r : rows)
    {
        P_ChangeThingPosition(mo, r.x, r.y, mo->z);
        for (int test = 0; test < 2; test++)
        {
            EXPECT_EQ(P_TryMove(mo, r.x, r.y), !r.blocked) << r.where << ", test " << test;
            EXPECT_EQ(blockline != nullptr, r.blocked) << r.where << ", test " << test;
        }
    }
}

TEST_F(MoveTest, InTrueThreeDAThingStandsOnAnotherAndWalksOff)
{
    Load("MAP04");
    mobj_s *under = Stand(&barrel, 64, 64);
    // Climbs on with DROPOFF, then has to do without it.
    walker.flags |= MF_DROPOFF;
    mobj_s *mo = Stand(&walker, 64, 64, 42);
    mo->flags &= ~MF_DROPOFF;
    ASSERT_TRUE(P_TryMove(mo, 66, 64));
    EXPECT_EQ(mo->below_mo, under);
    EXPECT_EQ(mo->floorz, 42);
    EXPECT_EQ(under->above_mo, nullptr) << "only the one on top counts what it rests on";
    EXPECT_EQ(under->refcount, 1);

    // A 42-unit drop without DROPOFF: walking off the top skips the tests.
    ASSERT_TRUE(P_TryMove(mo, 100, 100));
    EXPECT_EQ(mo->below_mo, nullptr);
    EXPECT_EQ(mo->floorz, 0);
    EXPECT_EQ(under->refcount, 0);
    EXPECT_EQ(krag_test::CheckWorld(), "");
}

// Missiles meet things in 3D in both modes; flat play makes every other
// solid thing block at any height.
TEST_F(MoveTest, MissilesPassOverMonstersAndOnlyTrueThreeDLetsThingsPassOverThings)
{
    for (bool true3d : {true, false})
    {
        const char *mode = true3d ? "true 3D" : "flat";
        level_flags.true3dgameplay = true3d;
        Load("MAP04");
        Stand(&walker, 64, 64);
        mobj_s *high = P_MobjCreateObject(30, 64, 100, &missile);
        EXPECT_TRUE(P_TryMove(high, 64, 64)) << mode;
        mobj_s *low = P_MobjCreateObject(30, 64, 20, &missile);
        EXPECT_FALSE(P_TryMove(low, 64, 64)) << mode;

        walker.flags |= MF_FLOAT;
        mobj_s *flyer = P_MobjCreateObject(30, 64, 100, &walker);
        EXPECT_EQ(P_TryMove(flyer, 64, 64), true3d) << mode;
        walker.flags &= ~MF_FLOAT;
    }
}

TEST_F(MoveTest, ATeleportOntoAPlayerFailsWhenTheMapForbidsStomping)
{
    Load("MAP04");
    P_CreatePlayer(0, false);
    // A telefragged player drops the weapon in hand: a fresh one holds none.
    players[0]->Reborn();
    mobj_s *body = Stand(&walker, 64, 64);
    body->player = players[0];
    players[0]->mo = body;
    mobj_s *monster = Stand(&walker, 20, 20);

    currmap->force_off |= MPF_Stomp;
    EXPECT_FALSE(P_TeleportMove(monster, 64, 64, 0));
    EXPECT_EQ(monster->x, 20);
    currmap->force_off &= ~MPF_Stomp;
    EXPECT_TRUE(P_TeleportMove(monster, 64, 64, 0));
    EXPECT_EQ(monster->x, 64);
}

TEST_F(MoveTest, TheAbsoluteTestFitsAnyHeightForTheFloorAndCeilingRequests)
{
    Load("MAP01");
    mobj_s *mo = Stand(&walker, 32, 32);
    // Across the line of a and b: a gap must hold it from z up, or for the
    // floor request be tall enough anywhere.
    EXPECT_TRUE(P_CheckAbsPosition(mo, 64, 32, ONFLOORZ));
    EXPECT_TRUE(P_CheckAbsPosition(mo, 64, 32, 30));
    EXPECT_FALSE(P_CheckAbsPosition(mo, 64, 32, 0)) << "below b's floor";
    EXPECT_FALSE(P_CheckAbsPosition(mo, 64, 32, 150)) << "into the ceiling";
    Stand(&barrel, 160, 32);
    EXPECT_FALSE(P_CheckAbsPosition(mo, 165, 32, ONFLOORZ));
    EXPECT_TRUE(P_CheckAbsPosition(mo, 165, 32, 100)) << "above it in true 3D";
}

}  // namespace
