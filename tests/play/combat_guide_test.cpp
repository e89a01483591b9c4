// Guidance with hand-made types: homing turns and climbs, the first step's
// chance to lose the target, smoke trails, trackers held in front of their
// target while it is seen, the effect tracker and the cubes' flight.
#include <gtest/gtest.h>

#include <cmath>

#include "src/engine/m_math.h"
#include "src/play/p_action.h"
#include "src/play/p_blockmap.h"
#include "src/render/r_point.h"
#include "tests/play/combat_harness.h"
#include "tests/support/log_capture.h"

using namespace combat_test;

namespace
{

// Angles are unsigned and wrap at a full turn, so a right turn is written as 0u minus a multiple
// of this: 0u - 30 * DEG is a heading of about 330 degrees.
constexpr angle_t DEG = 0x00B60B61;  // one degree, rounded
// The extended flag of a projectile before its first homing step.
constexpr int FIRST_TRACE = 0x40;

// The tests call the action functions directly and run no tics, so an object moves only where a
// test or an action moves it, and momentum can be read just as the action left it. The attack and
// the smoke type are members because spawned objects point to them: TearDown removes the objects
// before the members are destroyed.
class GuideTest : public combat_world_c
{
protected:
    void SetUp() override
    {
        combat_world_c::SetUp();
        homing.attackstyle = ATK_PROJECTILE;
        // The most a missile may turn in one homing step.
        homing.trace_angle = 30 * DEG;
        homing.attack_class = 2;
        Make(smoke, "SMOKE_T", 4, 4);
        smoke.float_speed = 1.5f;
        homing.puff = &smoke;
    }

    // A homing missile at the origin with speed 10, heading `angle`,
    // chasing a monster 400 away at `bearing`.
    mobj_s *Chase(angle_t angle, angle_t bearing, mobj_s **target = nullptr)
    {
        mobj_s *t = Spawn(&monster, 400 * M_Cos(bearing), 400 * M_Sin(bearing));
        mobj_s *mo = Spawn(&missile, 0, 0, 24);
        mo->angle = angle;
        // Only the speed is set here, not the momentum: a homing step derives that from speed and
        // angle, and a test that needs some beforehand sets it by hand.
        mo->speed = 10;
        mo->currentattack = &homing;
        mo->SetTarget(t);
        if (target)
            *target = t;
        return mo;
    }

    atkdef_c homing;
    mobjtype_c smoke;
};

TEST_F(GuideTest, AHomingTurnNeverOvershoots)
{
    struct row_s
    {
        const char *what;
        angle_t bearing;
        bool exact;
        angle_t expected;
    };
    // The missile heads along 0. A bearing within the 30 degree limit is met exactly, a wider one
    // gets a turn of 30 degrees toward it. The last target lies 181 degrees to the left, which is
    // 179 to the right, so the shorter way is a right turn.
    const row_s rows[] = {
        {"10 degrees left: straight at it", 10 * DEG, true, 0},
        {"40 degrees left: one step", 40 * DEG, false, 30 * DEG},
        {"10 degrees right: straight at it", 0u - 10 * DEG, true, 0},
        {"40 degrees right: one step", 0u - 40 * DEG, false, 0u - 30 * DEG},
        {"straight behind: a step one way", ANG180 + DEG, false, 0u - 30 * DEG},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        mobj_s *t;
        mobj_s *mo = Chase(0, row.bearing, &t);
        P_ActHomingProjectile(mo);
        // Computed from the real positions, since the target's rounded coordinates need not give
        // back the nominal bearing to the last bit.
        const angle_t exact = R_PointToAngle(mo->x, mo->y, t->x, t->y);
        EXPECT_EQ(mo->angle, row.exact ? exact : row.expected);
        EXPECT_NEAR(mo->mom[0], 10 * M_Cos(mo->angle), 1e-4);
        EXPECT_NEAR(mo->mom[1], 10 * M_Sin(mo->angle), 1e-4);
        P_RemoveAllMobjs();
    }
}

TEST_F(GuideTest, EachStepClimbsOrSinksByAnEighth)
{
    mobj_s *t;
    mobj_s *mo = Chase(0, 0, &t);
    t->z = 200;
    // The vertical speed builds up by 0.125 a step: 0.125, 0.25, 0.375. One step toward the low
    // target then takes off an eighth and leaves 0.25, rather than reversing at once.
    for (int step = 1; step <= 3; step++)
    {
        P_ActHomingProjectile(mo);
        EXPECT_FLOAT_EQ(mo->mom[2], 0.125f * step) << "up toward a high target";
    }
    t->z = -300;
    P_ActHomingProjectile(mo);
    EXPECT_FLOAT_EQ(mo->mom[2], 0.25f);
}

TEST_F(GuideTest, WithoutALiveTargetTheMissileFliesOn)
{
    mobj_s *t;
    mobj_s *mo = Chase(0, 40 * DEG, &t);
    t->health = 0;
    // A homing step would turn the missile by 30 degrees and cut this to about 8.66, so an
    // unchanged 10 shows that guidance was skipped.
    mo->mom[0] = 10;
    P_ActHomingProjectile(mo);
    EXPECT_EQ(mo->angle, 0u);
    EXPECT_EQ(mo->mom[0], 10);
    EXPECT_EQ(mo->mom[2], 0);

    mo->currentattack = nullptr;
    // The target is alive again, so the missing attack is the only reason left not to turn.
    t->health = 100;
    P_ActHomingProjectile(mo);
    EXPECT_EQ(mo->angle, 0u) << "no attack, no guidance";
}

TEST_F(GuideTest, TheFirstStepMayLoseTheTargetForGood)
{
    // Chances of 1 and 0 make the random outcome certain. The flag is cleared either way, so the
    // chance is taken once in a missile's flight.
    for (float chance : {1.0f, 0.0f})
    {
        homing.notracechance = chance;
        mobj_s *t;
        mobj_s *mo = Chase(0, 40 * DEG, &t);
        mo->extendedflags |= FIRST_TRACE;
        P_ActHomingProjectile(mo);
        EXPECT_FALSE(mo->extendedflags & FIRST_TRACE);
        EXPECT_EQ(mo->target, chance > 0 ? nullptr : t);
        EXPECT_EQ(mo->angle, chance > 0 ? 0u : 30 * DEG);
        P_RemoveAllMobjs();
    }
}

TEST_F(GuideTest, SmokeIsLeftBehindAndAMissingPuffIsReported)
{
    mobj_s *mo = Chase(0, 0);
    mo->mom[0] = 8;
    mo->mom[1] = -4;
    P_ActCreateSmokeTrail(mo);
    // Relies on new objects going to the head of the list; the assertion stops the test if another
    // object is there.
    mobj_s *puff = mobjlisthead;
    ASSERT_EQ(puff->info, &smoke);
    // The puff appears half a step back along the momentum: 0 - 8 / 2 = -4 and 0 + 4 / 2 = 2.
    EXPECT_FLOAT_EQ(puff->x, -4);
    EXPECT_FLOAT_EQ(puff->y, 2);
    EXPECT_FLOAT_EQ(puff->z, 24);
    EXPECT_FLOAT_EQ(puff->mom[2], 1.5f);
    EXPECT_GE(puff->tics, 1);

    // With this flag the homing step leaves smoke itself, which is how the missing puff comes to
    // be reported.
    homing.flags = AF_TRACESMOKE;
    homing.puff = nullptr;
    homing.name = "SMOKELESS";
    krag_test::log_capture_c log;
    P_ActHomingProjectile(mo);
    EXPECT_NE(log.Text().find("P_ActCreateSmokeTrail: attack SMOKELESS has no PUFF object"),
              std::string::npos);
    EXPECT_EQ(mo->angle, 0u) << "the homing step still runs";
    P_RemoveAllMobjs();
}

TEST_F(GuideTest, ATrackerStaysInFrontOfItsTargetWhileItsSourceSeesIt)
{
    mobj_s *source = Spawn(&monster, -500, 0);
    mobj_s *t = Spawn(&other, 300, 100);
    t->angle = ANG90;
    mobj_s *tracker = Spawn(&missile, 0, 0);
    tracker->SetSource(source);
    tracker->SetTarget(t);

    P_ActTrackerFollow(tracker);
    EXPECT_NEAR(tracker->x, 300, 1e-3);
    // The target faces along +y, so 24 units in front of it is 100 + 24.
    EXPECT_NEAR(tracker->y, 124, 1e-3);

    t->visibility = 0;
    // Had the tracker followed, it would now be at y 424.
    P_ChangeThingPosition(t, 300, 400, 0);
    P_ActTrackerActive(tracker);
    EXPECT_NEAR(tracker->y, 124, 1e-3) << "unseen: it stays put";
}

TEST_F(GuideTest, TheEffectTrackerHurtsLiftsAndBurstsBesideTheTarget)
{
    atkdef_c effect;
    effect.attack_class = 4;
    effect.damage.val = 20;
    mobjtype_c burst;
    Make(burst, "BURST_T", 8, 8);
    burst.explode_damage.val = 30;

    mobj_s *owner = Spawn(&monster, 0, 0);
    owner->currentattack = &effect;
    mobj_s *t = Spawn(&other, 200, 0);
    t->health = 1000;
    owner->SetTarget(t);
    mobj_s *b = Spawn(&burst, 0, 0);
    owner->SetTracer(b);

    P_ActEffectTracker(owner);
    // The lift is 1000 divided by the mass.
    EXPECT_FLOAT_EQ(t->mom[2], 10) << "mass 100 goes up at 10";
    // The burst is put 24 units short of the target, on the owner's side.
    EXPECT_NEAR(b->x, 200 - 24, 1e-3);
    // The burst's radius is its own damage of 30; the target's edge is 4
    // from it.
    EXPECT_FLOAT_EQ(t->health, 1000 - 20 - 30.0f * (30 - 4) / 30);

    // Without damage there is no push, which a massless target forbids.
    effect.damage.val = 0;
    // The mass is read from the type, so the change reaches the target already spawned. Clearing
    // its momentum and the tracer leaves the second lift as the only effect to measure.
    other.mass = 0;
    t->mom[2] = 0;
    owner->SetTracer(nullptr);
    P_ActEffectTracker(owner);
    EXPECT_FLOAT_EQ(t->mom[2], 2000) << "a massless target";
    // The burst type is local to this test, so its object must go before the type does; TearDown
    // would come too late.
    P_RemoveAllMobjs();
}

TEST_F(GuideTest, ACubeFliesToItsSpotAndBurstsThere)
{
    mobj_s *spot = Spawn(&other, 300, 400, 0);
    mobj_s *cube = Spawn(&missile, 0, 0, 0);
    cube->speed = 10;
    cube->SetTarget(spot);
    P_ActHomeToSpot(cube);
    EXPECT_EQ(cube->angle, R_PointToAngle(0, 0, 300, 400));
    EXPECT_NEAR(std::hypot(cube->mom[0], cube->mom[1]), 10, 0.1);
    EXPECT_EQ(NextState(cube), -1);

    // 28 units away, the two radii of 20 and 6 plus 2, still counts as arrival, so the bodies need
    // not touch.
    P_ChangeThingPosition(cube, 300 + 20 + 6 + 2, 400, 0);
    P_ActHomeToSpot(cube);
    EXPECT_EQ(NextState(cube), S_DEATH) << "arrived";

    mobj_s *lost = Spawn(&missile, 0, 0, 0);
    P_ActHomeToSpot(lost);
    EXPECT_EQ(NextState(lost), S_DEATH) << "no spot to fly to";
}

}  // namespace
