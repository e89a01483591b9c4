// Attacks in a one-room level with hand-made attack definitions: the
// spread patterns, the shot count, spawners and their limit, aiming ahead
// of a moving target, facing and its jitter, refire and reload, and the
// boss spots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "qsl/attacks.h"
#include "src/engine/m_random.h"
#include "src/play/p_action.h"
#include "src/play/p_attack.h"
#include "src/render/r_point.h"
#include "tests/play/mobj_harness.h"

namespace
{

using mobj_test::mobj_world_c;

// Puts the play random where its next draws start with `values`.
bool SetNextRandom(std::vector<int> values)
{
    for (int state = 0; state < 65536; state++)
    {
        P_WriteRandomState(state);
        bool all = true;
        for (int v : values)
            all = all && (v < 0 || P_Random() == v);
        if (all)
        {
            P_WriteRandomState(state);
            return true;
        }
    }
    return false;
}

// Angles are unsigned and wrap, a full circle being 2^32, so a difference taken just the other way
// round comes out huge. Read as signed it is small and negative: 0 - ANG90 gives minus a quarter
// circle instead of three quarters.
int32_t Signed(angle_t a) { return static_cast<int32_t>(a); }

// Spawned objects point at these definitions instead of copying them, so a test may change atk,
// gunner or shell after spawning and the next action call sees it. The first test relies on this
// when it fills in gunner.rangeattack between two calls for the same shooter.
class attack_world_c : public mobj_world_c
{
protected:
    void SetUp() override
    {
        mobj_world_c::SetUp();
        Make(shell, "SHELL", mobj_test::S_FOREVER, 6, 8);
        shell.flags = MF_MISSILE | MF_NOGRAVITY | MF_DROPOFF | MF_NOBLOCKMAP;
        shell.speed = 10;
        shell.fast = 2;

        Make(gunner, "GUNNER", mobj_test::S_FOREVER, 20, 56);
        gunner.flags = MF_SOLID | MF_SHOOTABLE;
        gunner.extendedflags = EF_MONSTER;
        gunner.chase_state = mobj_test::S_TICK;
        gunner.reload_state = mobj_test::S_CHAIN;
        gunner.reload_shots = 3;

        atk.name = "TEST_ATTACK";
        atk.implicit_thing = &shell;
        // Launched from the shooter's centre, so that the aim is exact.
        atk.yoffset = 0.001f;
        atk.height = 32;
        atk.damage.val = 5;
    }

    // The current attack alone does not make P_ActRangeAttack fire, as the first test shows, so
    // each test that fires also sets gunner.rangeattack.
    mobj_s *Shooter(float x = 0, float y = 0)
    {
        mobj_s *mo = Spawn(&gunner, x, y);
        mo->currentattack = &atk;
        return mo;
    }

    // The projectiles made since the last call, newest first.
    std::vector<mobj_s *> NewShells()
    {
        // Shells are remembered by address, and a second call without a shot between gives an
        // empty list. The walk starts at the list head, where new objects go, which gives the
        // newest first.
        std::vector<mobj_s *> made;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            if (mo->info == &shell && !seen_shells.count(mo))
                made.push_back(mo);
        for (mobj_s *mo : made)
            seen_shells.insert(mo);
        return made;
    }

    mobjtype_c shell, gunner;
    atkdef_c atk;
    std::set<mobj_s *> seen_shells;
};

TEST_F(attack_world_c, TheFixedSpreaderRunsItsSixStepsAndStartsAgain)
{
    atk.attackstyle = ATK_SPREADER;
    mobj_s *mo = Shooter();
    mobj_s *target = Spawn(&walker, 1024, 0);
    mo->SetTarget(target);

    // Per shot: the shooter's facing after it, and the projectile's turn
    // away from the aim, in 1/64ths of 45 degrees (5.625 is 8).
    struct step_s
    {
        int facing, turn;
    };
    const step_s expected[7] = {{16, 0}, {16, 16}, {0, 0}, {0, -32}, {0, -8}, {0, 8}, {16, 0}};
    // ANG45 is 2^29, so a unit is 8388608 raw steps, or about 0.7 degrees. Dividing as a double
    // keeps fractions, and the 0.01 tolerance below is then a hundredth of a unit.
    constexpr double UNIT = ANG45 / 64.0;
    for (int shot = 0; shot < 7; shot++)
    {
        P_ActRangeAttack(mo);  // the state has no attack: the type's range attack
        if (shot == 0)
        {
            // No range attack: the first call warns and does nothing.
            EXPECT_TRUE(NewShells().empty());
            gunner.rangeattack = &atk;
            P_ActRangeAttack(mo);
        }
        std::vector<mobj_s *> made = NewShells();
        ASSERT_EQ(made.size(), 1u) << "shot " << shot;
        // The turn is measured from the line to the target and not from the shooter's facing,
        // because the spreader swings that facing too: on the first shot the body is 16 units off
        // while the shell flies true.
        const angle_t aim = R_PointToAngle(mo->x, mo->y, target->x, target->y);
        EXPECT_NEAR(Signed(mo->angle) / UNIT, expected[shot].facing, 0.01) << "shot " << shot;
        EXPECT_NEAR(Signed(made[0]->angle - aim) / UNIT, expected[shot].turn, 0.01)
            << "shot " << shot;
        // The projectile flies along its new facing at its own speed.
        EXPECT_NEAR(std::atan2(made[0]->mom[1], made[0]->mom[0]),
                    Signed(made[0]->angle) * M_PI / 2147483648.0, 1e-4);
    }
    // The count is not the number of shots: after seven it stands at 2, the cycle having started
    // again.
    EXPECT_EQ(mo->spreadcount, 2);
    P_ActResetSpreadCount(mo);
    EXPECT_EQ(mo->spreadcount, 0);
}

TEST_F(attack_world_c, TheRandomSpreaderTurnsByAQuarterOverItsDraw)
{
    atk.attackstyle = ATK_RANDOMSPREAD;
    gunner.rangeattack = &atk;
    // The spread's draw is the launch's last: found by replaying the play
    // random from the start to where the launch left it.
    bool seen_quarter[2] = {false, false}, seen_none = false, seen_other = false;
    // Seeds are tried until a quarter turn to each side, a straight shot and some smaller turn
    // have all been seen. The 4000 is only a ceiling, and the check after the loop fails if it is
    // reached first.
    for (int seed = 0; seed < 4000; seed++)
    {
        mobj_s *mo = Shooter();
        mobj_s *target = Spawn(&walker, 1024, 0);
        mo->SetTarget(target);
        // Written after the spawns, so that any draws they make stay out of the replay.
        P_WriteRandomState(seed);
        P_ActRangeAttack(mo);
        const int end = P_ReadRandomState();
        P_WriteRandomState(seed);
        int r = -1;
        // Draws again from the same seed until the state matches the one the launch left, so r
        // ends as the launch's last draw. The cap of 16 keeps this from running on if the states
        // never meet, and the assertion below catches that case.
        for (int draws = 0; draws < 16 && P_ReadRandomState() != end; draws++)
            r = P_Random();
        ASSERT_EQ(P_ReadRandomState(), end);
        std::vector<mobj_s *> made = NewShells();
        ASSERT_EQ(made.size(), 1u);

        // Bits 1 to 6 of the draw give the divisor, 0 to 63, bit 0 gives the side and bit 7 is
        // ignored. So 2 turns by +90 degrees, 3 by -90, 11 by -18 (90 over 5), and 0 or 1 not at
        // all, which is also the case the division has to step around.
        const int n = (r & 0x7F) >> 1;
        angle_t turn = n ? ANG90 / static_cast<angle_t>(n) : 0;
        if (n && (r & 1))
            turn = 0 - turn;
        const angle_t aim = R_PointToAngle(mo->x, mo->y, 1024, 0);
        // The tolerance is in raw angle steps, about 0.017 degrees.
        EXPECT_NEAR(static_cast<double>(Signed(made[0]->angle - aim)), Signed(turn), 2e5)
            << "r = " << r;
        // Turning must redirect the momentum without changing its length, so the speed over the
        // ground stays the shell's own.
        const float speed = std::hypot(made[0]->mom[0], made[0]->mom[1]);
        EXPECT_NEAR(speed, shell.speed, 1e-3);
        if (n == 1)
            seen_quarter[r & 1] = true;
        else if (n == 0)
            seen_none = true;
        else
            seen_other = true;
        // The next round spawns at the same places, so this round's three objects have to be gone
        // first.
        for (mobj_s *m : {made[0], mo, target})
            P_RemoveMobj(m);
        if (seen_quarter[0] && seen_quarter[1] && seen_none && seen_other)
            break;
    }
    EXPECT_TRUE(seen_quarter[0] && seen_quarter[1] && seen_none && seen_other);
}

TEST_F(attack_world_c, AShotOfNoBulletsOnlySounds)
{
    atk.attackstyle = ATK_SHOT;
    atk.count = 0;
    atk.sound = &boom;
    // This gives the damage a random part, so that working it out would move the play random and
    // show in the state compared below.
    atk.damage.error = 3;
    mobj_s *mo = Shooter();
    mo->SetTarget(Spawn(&walker, 256, 0));
    gunner.rangeattack = &atk;

    const int before = P_ReadRandomState();
    P_ActRangeAttack(mo);
    EXPECT_EQ(P_ReadRandomState(), before) << "no damage is drawn for bullets never fired";
    ASSERT_EQ(sounds.started.size(), 1u);
    EXPECT_EQ(sounds.started[0].sound, &boom);
    EXPECT_EQ(sounds.started[0].origin, mo);
}

TEST_F(attack_world_c, SpawnersMakeTheirThingUntilTheLimit)
{
    atk.attackstyle = ATK_SPAWNER;
    atk.spawned_thing = &walker;
    atk.spawn_state = mobj_test::S_TICK;
    atk.spawn_limit = 2;
    atk.sound = &boom;
    atk.height = 0;
    gunner.rangeattack = &atk;

    mobj_s *mo = Shooter();
    // Set on the spawner only so that the checks below can see the side and the ambush flag passed
    // on to the spawn.
    mo->side = 4;
    mo->flags |= MF_AMBUSH;
    // The enemy is deliberately not a walker: the count below must find the spawn alone.
    mobj_s *enemy = Spawn(&plain, 600, 0);
    mo->SetTarget(enemy);
    // The step goes along the facing, here +x toward the enemy, which puts the spawn at 4 + 20 +
    // 30 = 54.
    atk.flags = AF_PRESTEP;

    P_ActRangeAttack(mo);
    int walkers = 0;
    mobj_s *made = nullptr;
    for (mobj_s *m = mobjlisthead; m; m = m->next)
        if (m->info == &walker)
        {
            walkers++;
            made = m;
        }
    ASSERT_EQ(walkers, 1);
    EXPECT_EQ(made->target, enemy);
    EXPECT_EQ(made->supportobj, mo);
    EXPECT_EQ(made->side, 4);
    EXPECT_TRUE(made->flags & MF_AMBUSH);
    EXPECT_EQ(made->next_state, &states[mobj_test::S_TICK]);
    // Stepped out in front: 4 + its radius + 1.5 times the spawner's.
    EXPECT_NEAR(made->x, 4 + 20 + 1.5f * 20, 1e-3);
    EXPECT_EQ(sounds.started.size(), 1u);

    // This walker is placed by the test and has no tie to the spawner, yet it counts: the limit
    // covers all objects of the type, whoever made them. One spawned and one placed make the two
    // allowed.
    Spawn(&walker, -600, 0);  // now at the limit
    sounds.started.clear();
    const int before = CountObjects();
    P_ActRangeAttack(mo);
    EXPECT_EQ(CountObjects(), before);
    EXPECT_TRUE(sounds.started.empty()) << "a spawner at its limit makes no sound either";
}

TEST_F(attack_world_c, ASpawnThatCannotStandIsRemovedOrKilled)
{
    atk.attackstyle = ATK_SPAWNER;
    atk.spawned_thing = &walker;
    atk.spawn_state = mobj_test::S_TICK;
    gunner.rangeattack = &atk;
    mobj_s *mo = Shooter();
    // Something solid where the spawn would stand.
    Spawn(&walker, 0, 0, 0)->flags |= MF_SOLID;
    // Counted with the blocker already in place. No tic runs before the second count, so the
    // failed spawn has to be gone by the time the call returns.
    const int before = CountObjects();
    P_ActRangeAttack(mo);
    EXPECT_EQ(CountObjects(), before) << "the failed spawn is taken away again";
}

// The lead is worked out from the target's offset from the shooter: a
// target running across and toward or away meets the projectile.
TEST_F(attack_world_c, ASmartProjectileMeetsATargetRunningTowardOrAway)
{
    atk.attackstyle = ATK_SMARTPROJECTILE;
    gunner.rangeattack = &atk;
    // Momentum is per tic. The target starts 400 ahead along x, so a negative momx runs toward the
    // shooter. All the targets are slower than the shell's 10, so a meeting point exists. For the
    // one running across at 6, the shell needs 6 of its speed sideways, which leaves 8 forward:
    // they meet after 400 / 8 = 50 tics, 300 to the side.
    struct row_s
    {
        const char *what;
        float momx, momy;
    } rows[] = {
        {"standing", 0, 0},
        {"across", 0, 6},
        {"toward and across", -4.2f, 4.2f},
        {"away and across", 4.2f, 4.2f},
        {"away and across the other way", 4.2f, -4.2f},
    };
    for (const row_s &row : rows)
    {
        mobj_s *mo = Shooter(-1000, 0);
        mobj_s *target = Spawn(&walker, -600, 0);
        target->mom[0] = row.momx;
        target->mom[1] = row.momy;
        mo->SetTarget(target);
        P_ActRangeAttack(mo);
        std::vector<mobj_s *> made = NewShells();
        ASSERT_EQ(made.size(), 1u) << row.what;
        const mobj_s *p = made[0];

        // Both fly straight on: the closest approach of the two.
        float best = 1e9f;
        for (int t = 0; t < 400; t++)
        {
            // Only whole tics are sampled. The pair closes by at most about 13 a tic, so the
            // nearest sample lies within about 7 of the true closest approach, well inside the
            // walker's radius of 20.
            const float px = p->x + p->mom[0] * t, py = p->y + p->mom[1] * t;
            const float tx = target->x + target->mom[0] * t, ty = target->y + target->mom[1] * t;
            best = std::min(best, std::hypot(px - tx, py - ty));
        }
        EXPECT_LT(best, target->radius) << row.what;
        if (row.momx == 0 && row.momy == 0)
            EXPECT_NEAR(Signed(p->angle), 0, 4) << "a still target is aimed at directly";
        // The next row spawns its pair at the same places. The shell may stay, since NewShells has
        // already recorded it.
        P_RemoveMobj(target);
        P_RemoveMobj(mo);
    }
}

TEST_F(attack_world_c, FacingATargetJittersOnlyForFuzzyOrFadedOnesAndClampsThePitch)
{
    mobj_s *mo = Shooter();
    mobj_s *target = Spawn(&walker, 100, 100);
    // Fully visible and not fuzzy, so no jitter is added and the facing can be compared exactly.
    target->visibility = 1;
    mo->SetTarget(target);
    mo->flags |= MF_AMBUSH;
    P_ActFaceTarget(mo);
    EXPECT_EQ(mo->angle, R_PointToAngle(0, 0, 100, 100));
    EXPECT_FALSE(mo->flags & MF_AMBUSH);
    EXPECT_EQ(mo->vertangle, 0u);

    // Far above: the pitch stops at 45 degrees.
    target->z = 5000;
    // The target is about 141 away and 5000 up, a true pitch of some 88 degrees, so exactly ANG45
    // can only come from the clamp.
    P_ActFaceTarget(mo);
    EXPECT_EQ(mo->vertangle, ANG45);
    target->z = 0;

    // A fuzzy target: off by at most 255 << 21 either way, never wrapped
    // to some far angle.
    target->flags |= MF_FUZZY;
    const angle_t exact = R_PointToAngle(0, 0, 100, 100);
    bool both_ways[2] = {false, false};
    for (int i = 0; i < 200; i++)
    {
        P_ActFaceTarget(mo);
        const int32_t off = Signed(mo->angle - exact);
        // The limit is about 44.8 degrees. Widening to 64 bits first matters because the most
        // negative 32-bit value has no positive counterpart for abs to return.
        EXPECT_LE(std::abs(static_cast<int64_t>(off)), 255LL << 21);
        // Index 1 is a turn below the exact angle, index 0 one above it or none. The 200 rounds
        // give both sides time to turn up.
        both_ways[off < 0] = true;
        // The pitch is unsigned as well: a slight downward one is a number near 2^32 and must be
        // read as signed before it is compared.
        EXPECT_LE(std::abs(Signed(mo->vertangle)), static_cast<int32_t>(ANG45));
    }
    EXPECT_TRUE(both_ways[0] && both_ways[1]);
}

TEST_F(attack_world_c, RefireStaysOnASeenLiveTargetAndReloadCountsShots)
{
    mobj_s *mo = Shooter();
    mobj_s *target = Spawn(&walker, 300, 0);
    mo->SetTarget(target);
    // Pointing next_state at the current state makes a marker: if a check leaves it alone, the
    // shooter goes on firing.
    mo->next_state = mo->state;
    P_ActRefireCheck(mo);
    EXPECT_EQ(mo->next_state, mo->state);

    target->health = 0;
    P_ActRefireCheck(mo);
    EXPECT_EQ(mo->next_state, &states[gunner.chase_state]) << "a dead target ends the firing";

    mo->next_state = mo->state;
    // With reload_shots at 3, the first two checks only count up to 1 and 2. The third completes
    // the load, clears the count and sends the shooter to its reload state.
    for (int shot = 1; shot <= 2; shot++)
    {
        P_ActReloadCheck(mo);
        EXPECT_EQ(mo->shot_count, shot);
    }
    P_ActReloadCheck(mo);
    EXPECT_EQ(mo->shot_count, 0);
    EXPECT_EQ(mo->next_state, &states[gunner.reload_state]);
    mo->shot_count = 2;
    P_ActReloadReset(mo);
    EXPECT_EQ(mo->shot_count, 0);
}

// A spot removed during the level is never aimed at again, and its freed
// memory never read: the list is made again.
TEST_F(attack_world_c, ARemovedBossSpotIsNeverAimedAtAgain)
{
    atk.attackstyle = ATK_SHOOTTOSPOT;
    gunner.rangeattack = &atk;
    gunner.spitspot = &effect;
    // Drops any list left from before, so that the first shot has to build one from the spots
    // spawned here. A freed list has the number -1, which tells it apart from a list that found no
    // spots.
    P_FreeShootSpots();
    mobj_s *spots[3];
    for (int i = 0; i < 3; i++)
        spots[i] = Spawn(&effect, -800 + 800 * i, 900);
    mobj_s *mo = Shooter();

    // Nothing else asks for the list: the attack itself gathers the objects of the spitspot type
    // when it has none.
    P_ActRangeAttack(mo);
    ASSERT_EQ(brain_spots.number, 3);
    std::vector<mobj_s *> made = NewShells();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->target == spots[0] || made[0]->target == spots[1] ||
                made[0]->target == spots[2]);

    P_RemoveMobj(made[0]);
    P_RemoveMobj(spots[1]);
    // Long enough for the removed spot to be freed.
    for (int tic = 0; tic < REMOVE_COUNTDOWN + 2; tic++)
        P_RunMobjThinkers();

    // Repeated because the spot is picked at random: one shot could miss a stale entry by luck.
    for (int shot = 0; shot < 20; shot++)
    {
        P_ActRangeAttack(mo);
        for (mobj_s *m : NewShells())
        {
            EXPECT_TRUE(m->target == spots[0] || m->target == spots[2]) << "shot " << shot;
            P_RemoveMobj(m);
        }
    }
    EXPECT_EQ(brain_spots.number, 2);
    P_FreeShootSpots();
    EXPECT_EQ(brain_spots.number, -1);
}

TEST_F(attack_world_c, TripleSpawnsGoLeftBackAndRight)
{
    atk.attackstyle = ATK_TRIPLESPAWNER;
    atk.spawned_thing = &plain;
    atk.spawn_state = mobj_test::S_FOREVER;
    atk.height = 0;
    atk.flags = AF_PRESTEP;
    gunner.rangeattack = &atk;
    mobj_s *mo = Shooter();
    // No target is set, as this attack works from the shooter's own facing alone.
    P_ActRangeAttack(mo);
    // Newest first: right (-90), back (180), left (+90).
    const float reach = 4 + plain.radius + 1.5f * gunner.radius;
    // The shooter faces angle 0, along +x, so left is +y and back is -x. Each spawn stands the
    // full prestep distance away, and none goes in front.
    const float expected[3][2] = {{0, -reach}, {-reach, 0}, {0, reach}};
    mobj_s *m = mobjlisthead;
    for (int i = 0; i < 3; i++, m = m->next)
    {
        ASSERT_EQ(m->info, &plain);
        EXPECT_NEAR(m->x, expected[i][0], 1e-3) << i;
        EXPECT_NEAR(m->y, expected[i][1], 1e-3) << i;
    }
}

TEST_F(attack_world_c, ASkullFlyChargesAlongItsFacingAndATrackerSitsBeforeItsTarget)
{
    atk.attackstyle = ATK_SKULLFLY;
    atk.assault_speed = 20;
    atk.initsound = &boom;
    gunner.rangeattack = &atk;
    mobj_s *mo = Shooter();
    // Facing and target are a quarter circle apart, so that a charge along the one cannot be taken
    // for a charge at the other.
    mo->angle = ANG90;
    mobj_s *target = Spawn(&walker, 300, 0);
    mo->SetTarget(target);
    P_ActRangeAttack(mo);
    EXPECT_TRUE(mo->flags & MF_SKULLFLY);
    EXPECT_NEAR(mo->mom[0], 0, 1e-3) << "along its own facing, not at the target";
    // The assault speed is the length of the whole momentum, rise included, so the speed over the
    // ground is a little under 20.
    EXPECT_NEAR(std::sqrt(mo->mom[0] * mo->mom[0] + mo->mom[1] * mo->mom[1] + mo->mom[2] * mo->mom[2]),
                20, 1e-3);
    EXPECT_GT(mo->mom[2], 0) << "rising toward the target's middle";
    ASSERT_EQ(sounds.started.size(), 1u);
    EXPECT_EQ(sounds.started[0].sound, &boom);

    // Without a target a monster only takes the flag; anything else does
    // nothing at all.
    mobj_s *idle = Shooter(500, 500);
    P_ActRangeAttack(idle);
    EXPECT_TRUE(idle->flags & MF_SKULLFLY);
    EXPECT_EQ(idle->mom[0] + idle->mom[1] + idle->mom[2], 0);
    // The flag is cleared because the call before has just set it: only then does its absence
    // below show that a non-monster is left alone.
    idle->flags &= ~MF_SKULLFLY;
    idle->extendedflags &= ~EF_MONSTER;
    P_ActRangeAttack(idle);
    EXPECT_FALSE(idle->flags & MF_SKULLFLY);

    // All shooters share this one definition, so from here on they would all cast the tracker.
    atk.attackstyle = ATK_TRACKER;
    mobj_s *caster = Shooter(-300, 0);
    // Turned to face -x, toward the caster, so 24 before the target is x = 276 and not 324.
    target->angle = ANG180;
    caster->SetTarget(target);
    P_ActRangeAttack(caster);
    ASSERT_NE(caster->tracer, nullptr);
    EXPECT_EQ(caster->tracer->info, &shell);
    EXPECT_EQ(caster->tracer->target, target);
    EXPECT_EQ(caster->tracer->source, caster);
    EXPECT_NEAR(caster->tracer->x, 300 - 24, 1e-3) << "24 before the target along its facing";
    EXPECT_NEAR(caster->tracer->y, 0, 1e-3);
}

// P_ActBrainScream is handed only the brain, so the rocket type has to be in mobjtypes under its
// own name to be found. A type held by the fixture would not do.
TEST_F(attack_world_c, TheDyingBrainFillsTheRoomWithExplosions)
{
    // The definitions own what they hold, so the rocket stays there.
    mobjtype_c &rocket = *mobjtypes.Append(new mobjtype_c("BRAIN_DEATH_MISSILE"));
    Make(rocket, "BRAIN_DEATH_MISSILE", mobj_test::S_FOREVER, 11, 8);
    rocket.flags = MF_NOBLOCKMAP | MF_NOGRAVITY | MF_NOCLIP;
    mobj_s *brain = Spawn(&gunner, 0, 0, 100);
    const int before = CountObjects();
    P_ActBrainScream(brain);
    EXPECT_EQ(CountObjects() - before, 140) << "one every 4 units over 560";
    // The new rockets lie together at the head of the list, so the walk ends at the first object
    // of another type.
    for (mobj_s *m = mobjlisthead; m && m->info == &rocket; m = m->next)
    {
        EXPECT_EQ(m->source, brain);
        // Sideways speed grows with the distance from the brain: a rocket 100 to one side drifts
        // outward at 2 a tic.
        EXPECT_NEAR(m->mom[0], (m->x - brain->x) * 0.02f, 1e-4);
        EXPECT_FLOAT_EQ(m->mom[1], -0.25f);
        EXPECT_GE(m->tics, 1);
    }
    // The head of the list is one of the rockets just made. Exploding it adds one more and does
    // not remove it, hence 141.
    P_ActBrainMissileExplode(mobjlisthead);
    EXPECT_EQ(CountObjects() - before, 141);
    for (mobj_s *m = mobjlisthead; m;)
    {
        // Read before the removal, because P_RemoveMobj may take m out of the list being walked.
        mobj_s *next = m->next;
        if (m->info == &rocket)
            P_RemoveMobj(m);
        m = next;
    }
}

// Content may give a shooter no height: its projectiles still start at a
// finite height, the attack's own.
TEST_F(attack_world_c, AShooterOfNoHeightLaunchesAtTheAttacksHeight)
{
    atk.attackstyle = ATK_PROJECTILE;
    gunner.rangeattack = &atk;
    gunner.height = 0;
    mobj_s *mo = Shooter();
    mo->SetTarget(Spawn(&walker, 600, 0));
    P_ActRangeAttack(mo);
    std::vector<mobj_s *> made = NewShells();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(std::isfinite(made[0]->z));
    // The launch has already carried the shell half a tic along its momentum. Taking that half
    // step off again gives the starting height, 32 above the shooter's feet at 0.
    EXPECT_NEAR(made[0]->z - made[0]->mom[2] / 2, atk.height, 1e-3);
}

}  // namespace
