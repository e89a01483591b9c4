// Aiming and explosions in an open room with hand-made types: the aiming
// windows of monsters and players, allies, auto-aim and its side tries,
// the aim point of a shooter without a target, and radius damage.
#include <gtest/gtest.h>

#include <cmath>

#include "src/engine/m_math.h"
#include "src/play/p_inter.h"
#include "src/play/p_shoot.h"
#include "tests/play/combat_harness.h"

using namespace combat_test;

namespace
{

// Spawns shooters, targets and blasts at worked-out offsets and checks whom the aim finds, at what
// slope, how the view turns and how much health or momentum a blast takes or gives. The line aim
// returns the nearest thing that passes its filters and lies in its window; auto-aim adds the game
// flag, the side tries and the turning of the view. Tests that loop over rows clear the world
// after each one, because a leftover target would be found first. Objects point to their hand-made
// types and have to be removed before those go.
class AimTest : public combat_world_c
{
protected:
    void SetUp() override
    {
        combat_world_c::SetUp();
        // Thin targets, so that what the window sees of them is one slope.
        Make(thin, "THIN", 1, 2);
        // Without this flag an aim passes over the thing.
        thin.flags = MF_SHOOTABLE;
    }

    // A thin target at distance d straight east of the origin whose bottom
    // is at that slope from a shot starting at start_z.
    mobj_s *ThinAt(float d, float slope, float start_z, float y = 0)
    {
        // At distance 160 and slope 0.6 from a start of 28, the bottom is at 28 + 96 = 124.
        return Spawn(&thin, d, y, start_z + slope * d);
    }

    mobjtype_c thin;
};

//
// Windows and what is skipped
//

TEST_F(AimTest, AMonsterAimsWithinAWindowOfFiveEighths)
{
    const struct
    {
        // The slope of the target's bottom; its 2 units add 0.0125 at distance 160. At 0.64 the
        // bottom is already above 0.625, and at -0.65 even the top, at -0.6375, is still below
        // -0.625.
        float slope;
        bool found;
    } rows[] = {{0.6f, true}, {-0.6f, true}, {0.64f, false}, {-0.65f, false}, {0, true}};
    for (const auto &row : rows)
    {
        mobj_s *shooter = Spawn(&monster, 0, 0);
        const float start = P_ShotHeight(shooter);
        EXPECT_FLOAT_EQ(start, 28);
        // Below the floor is fine for the aim: it only compares slopes.
        mobj_s *target = ThinAt(160, row.slope, start);
        // A value no aim here would give, so that the check below proves the slope was written.
        float slope = 99;
        mobj_s *found = P_AimLineAttack(shooter, 0, 1000, &slope);
        EXPECT_EQ(found, row.found ? target : nullptr) << "slope " << row.slope;
        if (row.found)
        {
            EXPECT_NEAR(slope, row.slope + 1.0f / 160, 1e-4) << "the middle of its 2 units";
        }
        P_RemoveAllMobjs();
    }
}

TEST_F(AimTest, APlayerLookingUpHalfwayAimsFromHisViewSlope)
{
    const struct
    {
        // At distance 80 the target covers 0.025 of slope. From 0.94 it reaches only 0.965 and is
        // missed, while at 1.0 it is found. 0.6, which a level monster can hit, is now too low.
        float slope;
        bool found;
    } rows[] = {{0.94f, false}, {1.0f, true}, {2.2f, true}, {2.23f, false}, {0.6f, false}};
    for (const auto &row : rows)
    {
        player_s *p = MakePlayer(0, 0, 0);
        p->mo->vertangle = ANG45;
        const float start = P_ShotHeight(p->mo);
        mobj_s *target = ThinAt(80, row.slope, start);
        EXPECT_EQ(P_AimLineAttack(p->mo, 0, 1000, nullptr), row.found ? target : nullptr)
            << "slope " << row.slope;
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
    }
}

// Sides are bits: 3 shares bit 1 with the shooter and is an ally, 2 shares none. The enemy stands
// behind the other three, so it is found only if they are passed over without ending the line.
// Forced, the aim takes the ally, the nearest.
TEST_F(AimTest, AlliesAndUnaimableThingsAreSkippedUnlessForced)
{
    mobj_s *shooter = Spawn(&monster, 0, 0);
    shooter->side = 1;
    mobj_s *ally = Spawn(&monster, 100, 0);
    ally->side = 3;
    mobj_s *unaimable = Spawn(&monster, 150, 0);
    unaimable->hyperflags |= HF_NO_AUTOAIM;
    mobj_s *scenery = Spawn(&monster, 180, 0);
    scenery->flags &= ~MF_SHOOTABLE;
    mobj_s *enemy = Spawn(&monster, 200, 0);
    enemy->side = 2;

    EXPECT_EQ(P_AimLineAttack(shooter, 0, 1000, nullptr), enemy);
    EXPECT_EQ(DoMapTargetAutoAim(shooter, 0, 1000, true), ally);
    EXPECT_EQ(P_AimLineAttack(shooter, 0, 150, nullptr), nullptr) << "out of range";
}

//
// Auto-aim
//

TEST_F(AimTest, APlayersAutoAimFollowsTheGameFlag)
{
    player_s *p = MakePlayer(0, 0, 0);
    mobj_s *target = Spawn(&monster, 300, 0);

    // The flag's values are tried in rising order, because 2 leaves the player's view turned and
    // the check for 1 needs it level.
    level_flags.autoaim = 0;
    EXPECT_EQ(P_MapTargetAutoAim(p->mo, 0, 1000, false), nullptr);
    EXPECT_EQ(P_MapTargetAutoAim(p->mo, 0, 1000, true), target);

    level_flags.autoaim = 1;
    EXPECT_EQ(P_MapTargetAutoAim(p->mo, 0, 1000, false), target);
    EXPECT_EQ(p->mo->vertangle, 0u);

    level_flags.autoaim = 2;
    target->z = 100;
    EXPECT_EQ(P_MapTargetAutoAim(p->mo, 0, 1000, false), target);
    EXPECT_EQ(p->mo->vertangle, M_ATan(100.0f / 300)) << "the view turns to its feet";

    target->z = 0;
    // Nearer than the first target, so it is found instead. Its feet are at a slope of 60 / 30 =
    // 2, beyond the limit.
    mobj_s *high = Spawn(&monster, 30, 0, 60);
    EXPECT_EQ(P_MapTargetAutoAim(p->mo, 0, 1000, false), high);
    EXPECT_EQ(p->mo->vertangle, M_ATan(1.0f)) << "clamped to a slope of 1";
}

TEST_F(AimTest, NothingStraightAheadTriesEitherSideFirstByTicParity)
{
    player_s *p = MakePlayer(0, 0, 0);
    // 5.625 degrees. At 400 units that is about 39 to the side, so the line straight ahead misses
    // a monster of radius 20.
    const angle_t turn = 0x04000000;
    const float d = 400;
    mobj_s *left = Spawn(&monster, d * M_Cos(turn), d * M_Sin(turn));
    mobj_s *right = Spawn(&monster, d * M_Cos(0u - turn), d * M_Sin(0u - turn));

    leveltime = 10;
    EXPECT_EQ(P_MapTargetAutoAim(p->mo, 0, 1000, false), left);
    leveltime = 11;
    EXPECT_EQ(P_MapTargetAutoAim(p->mo, 0, 1000, false), right);

    // The tic is still odd: the right is tried first, finds nothing, and the left follows.
    P_RemoveMobj(right);
    EXPECT_EQ(P_MapTargetAutoAim(p->mo, 0, 1000, false), left) << "the second side";

    level_flags.autoaim = 0;
    EXPECT_EQ(P_MapTargetAutoAim(p->mo, 0, 1000, false), nullptr);
}

TEST_F(AimTest, WithoutATargetTheAimIsFarAheadAlongTheView)
{
    mobj_s *shooter = Spawn(&monster, 10, 20);
    shooter->angle = ANG90;
    shooter->vertangle = M_ATan(0.25f);
    float x, y, z;
    // The point is 2000 units out: y is 20 + 2000, and z is the shot height of 28 plus 0.25 *
    // 2000. The wider tolerance for z allows for the slope going through an angle and back.
    P_TargetTheory(shooter, nullptr, &x, &y, &z);
    EXPECT_NEAR(x, 10, 1e-2);
    EXPECT_NEAR(y, 2020, 1e-2);
    EXPECT_NEAR(z, 28 + 500, 1.0);

    mobj_s *target = Spawn(&monster, 300, 400, 20);
    P_TargetTheory(shooter, target, &x, &y, &z);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 400);
    // 28 above the target's feet at 20.
    EXPECT_EQ(z, 48);
}

//
// Radius attacks
//

class RadiusTest : public AimTest
{
protected:
    mobj_s *Spot(float x = 0, float y = 0, float z = 0)
    {
        return Spawn(&missile, x, y, z);
    }
};

TEST_F(RadiusTest, TheHurtFallsWithDistanceFromTheEdgeOfTheThing)
{
    const struct
    {
        const char *what;
        // With radius and damage both 128, each unit of gap takes one point away. The gap is
        // measured from the thing's edge: 64 - 20 = 44 leaves 84, and 148 - 20 = 128 leaves
        // nothing. In 3D the height counts too: feet at 100 over a blast at 28 are 72 away, which
        // leaves 56.
        float x, z;
        bool true3d;
        float hurt;
    } rows[] = {
        {"64 away, radius 20", 64, 0, false, 84},
        {"touching", 10, 0, false, 128},
        {"just outside", 148, 0, false, 0},
        {"above, flat", 30, 100, false, 118},
        {"above, in 3D", 30, 100, true, 56},
        {"far above, in 3D", 30, 200, true, 0},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.what);
        level_flags.true3dgameplay = row.true3d;
        mobj_s *spot = Spot(0, 0, 28 - 4);
        mobj_s *mo = Spawn(&monster, row.x, 0, row.z);
        // Enough to survive the full 128, so that the loss can be read off.
        mo->health = 1000;
        P_RadiusAttack(spot, nullptr, 128, 128, nullptr, false);
        EXPECT_NEAR(1000 - mo->health, row.hurt, 1e-3);
        P_RemoveAllMobjs();
    }
}

TEST_F(RadiusTest, SomeThingsAreNeverHurtByAnExplosion)
{
    mobj_s *source = Spawn(&monster, -300, 0);
    source->side = 1;
    mobj_s *spot = Spot();
    // Made shootable and given health, so that being the centre is all that spares it.
    spot->flags |= MF_SHOOTABLE;
    spot->health = 50;

    mobj_s *ally = Spawn(&monster, 50, 0);
    ally->side = 1;
    ally->hyperflags |= HF_SIDEIMMUNE;
    mobjtype_c immune;
    Make(immune, "EXPLODE_IMMUNE_T", 20, 56);
    immune.flags = MF_SHOOTABLE;
    immune.extendedflags = EF_EXPLODEIMMUNE;
    mobj_s *unhurt = Spawn(&immune, 0, 50);
    mobj_s *scenery = Spawn(&monster, -50, 0);
    scenery->flags &= ~MF_SHOOTABLE;
    mobj_s *foe = Spawn(&monster, 0, -50);
    foe->side = 2;
    foe->hyperflags |= HF_SIDEIMMUNE;

    // The things around the centre are 50 away, a gap of 30, so each would lose about 46 of its
    // 100. The foe therefore survives to blame the source, which stands out of reach at 300.
    P_RadiusAttack(spot, source, 128, 60, nullptr, false);
    EXPECT_FLOAT_EQ(spot->health, 50) << "the centre itself";
    EXPECT_FLOAT_EQ(ally->health, 100);
    EXPECT_FLOAT_EQ(unhurt->health, 100);
    EXPECT_FLOAT_EQ(scenery->health, 100);
    EXPECT_LT(foe->health, 100) << "side immunity only against its own side";
    EXPECT_EQ(foe->target, source) << "the source is to blame";
    // The objects must go before the type made here.
    P_RemoveAllMobjs();
}

TEST_F(RadiusTest, APushOnlyBlastPushesAndANothingRadiusReachesNothing)
{
    mobj_s *spot = Spot();
    mobj_s *mo = Spawn(&monster, 84, 0);
    P_RadiusAttack(spot, nullptr, 128, 100, nullptr, true);
    EXPECT_FLOAT_EQ(mo->health, 100);
    // 84 from the centre is 64 from the edge, half the radius, so 50 of the 100 count: 50 * 12 /
    // 100 = 6, away from the blast.
    EXPECT_NEAR(mo->mom[0], 100.0f * (128 - 64) / 128 * 12 / 100, 1e-4);

    mo->mom[0] = 0;
    // The fall-off is a share of the radius, which means nothing at 0 or below; both kinds of
    // blast have to leave the thing alone.
    for (float radius : {0.0f, -5.0f})
    {
        P_RadiusAttack(spot, nullptr, radius, 0, nullptr, false);
        P_RadiusAttack(spot, nullptr, radius, 0, nullptr, true);
    }
    EXPECT_FLOAT_EQ(mo->health, 100);
    EXPECT_EQ(mo->mom[0], 0);
}

}  // namespace
