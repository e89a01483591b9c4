// Monster behaviour in a one-room level: seeing players, choosing and
// keeping directions, the chase's decisions, the walk-sound chase, path
// modes, and aggression between monsters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "qsl/attacks.h"
#include "src/engine/con_var.h"
#include "src/engine/e_player.h"
#include "src/engine/m_random.h"
#include "src/play/p_action.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_enemy.h"
#include "src/rad/rad_defs.h"
#include "tests/play/mobj_harness.h"
#include "tests/support/log_capture.h"

namespace
{

using mobj_test::mobj_world_c;

class ai_world_c : public mobj_world_c
{
protected:
    void SetUp() override
    {
        mobj_world_c::SetUp();
        Make(monster, "MONSTER", mobj_test::S_FOREVER, 20, 56);
        monster.flags = MF_SOLID | MF_SHOOTABLE;
        monster.extendedflags = EF_MONSTER;
        monster.speed = 8;
        monster.chase_state = mobj_test::S_TICK;
        monster.idle_state = mobj_test::S_CHAIN;
        monster.melee_state = mobj_test::S_MODEL_A;
        monster.missile_state = mobj_test::S_MODEL_B;
        monster.meander_state = mobj_test::S_COUNT;
        Make(other_kind, "OTHER_KIND", mobj_test::S_FOREVER, 20, 56);
        other_kind.flags = MF_SOLID | MF_SHOOTABLE;
        other_kind.extendedflags = EF_MONSTER;
        ranged.name = "RANGED";
        monster.rangeattack = &ranged;
    }

    void TearDown() override
    {
        g_aggression = 0;
        mobj_world_c::TearDown();
    }

    mobj_s *Player(float x, float y)
    {
        P_CreatePlayer(0, false);
        player_s *p = players[0];
        p->health = 100;
        mobj_s *body = GiveBody(p);
        body->flags |= MF_SHOOTABLE;
        // As tall as the monsters: the one-room level has no sight gaps
        // for a look from above a shorter thing's head.
        body->height = 56;
        P_ChangeThingPosition(body, x, y, 0);
        return body;
    }

    mobj_s *Monster(float x, float y, angle_t angle = 0)
    {
        mobj_s *mo = Spawn(&monster, x, y);
        mo->angle = angle;
        return mo;
    }

    mobjtype_c monster, other_kind;
    atkdef_c ranged;
};

TEST_F(ai_world_c, APlayerIsSeenInFrontOrCloseBehind)
{
    struct row_s
    {
        const char *where;
        float x, y;
        bool seen;
    } rows[] = {
        {"far ahead", 900, 0, true},
        {"ahead to the side", 300, 280, true},
        {"behind within 64", -50, 0, true},
        {"behind beyond 64", -100, 0, false},
        {"beside, just behind, far", -10, -600, false},
    };
    for (const row_s &row : rows)
    {
        mobj_s *body = Player(row.x, row.y);
        mobj_s *mo = Monster(0, 0);
        // One call may stop just short of the player's slot; the next
        // starts there.
        const bool seen = P_LookForPlayers(mo, monster.sight_angle) ||
                          P_LookForPlayers(mo, monster.sight_angle);
        EXPECT_EQ(seen, row.seen) << row.where;
        EXPECT_EQ(mo->target, row.seen ? body : nullptr) << row.where;
        // Looking all around sees it anywhere in sight.
        EXPECT_TRUE(P_LookForPlayers(mo, ANG180) || P_LookForPlayers(mo, ANG180)) << row.where;
        P_RemoveMobj(mo);
        P_DestroyAllPlayers();
        P_RemoveMobj(body);
    }
}

TEST_F(ai_world_c, ALookoutWakesToTheNoiseOfItsSectorAndChases)
{
    mobj_s *body = Player(-300, 0);
    mobj_s *mo = Monster(0, 0);
    mo->next_state = mo->state;
    mo->subsector->sector->sound_player = -1;
    // Behind it and unheard: it goes on looking.
    P_ActStandardLook(mo);
    EXPECT_EQ(mo->target, nullptr);
    EXPECT_EQ(mo->next_state, mo->state);

    mo->subsector->sector->sound_player = 0;
    P_ActStandardLook(mo);
    EXPECT_EQ(mo->target, body);
    EXPECT_EQ(mo->next_state, &states[monster.chase_state]);
}

TEST_F(ai_world_c, TurningSnapsToEighthsAndStepsTowardTheDirection)
{
    struct row_s
    {
        double from_degrees;
        int movedir;
        double to_degrees;
    } rows[] = {{10, 2, 45}, {100, 2, 90}, {95, 0, 45}, {350, 0, 0}, {181, 6, 225}};
    for (const row_s &row : rows)
    {
        mobj_s *mo = Monster(0, 0, static_cast<angle_t>(row.from_degrees / 360.0 * 4294967296.0));
        mo->movedir = row.movedir;
        mo->movecount = 10;
        P_ActStandardMeander(mo);
        EXPECT_NEAR(mo->angle / 4294967296.0 * 360.0, row.to_degrees, 1e-6)
            << row.from_degrees << " toward " << row.movedir;
        P_RemoveMobj(mo);
    }
}

TEST_F(ai_world_c, WithNothingToChaseAMonsterKeepsItsWay)
{
    for (int dir = 0; dir < 8; dir++)
    {
        mobj_s *mo = Monster(0, 0);
        mo->movedir = dir;
        mo->movecount = 0;
        for (int step = 0; step < 5; step++)
            P_ActStandardMeander(mo);
        EXPECT_EQ(mo->movedir, dir);
        P_RemoveMobj(mo);
    }
}

// A walk-sound chase plays the type's walk sound, then chases; a type
// without one does nothing but complain, once however often the step comes
// round, and each such type for itself.
TEST_F(ai_world_c, AWalkSoundChaseSoundsThenChasesAndAMissingSoundWarnsOncePerType)
{
    strict_errors = false;
    no_warnings = false;
    sfx_s metal = {1, {0}};
    monster.walksound = &metal;
    mobj_s *mo = Monster(0, 0);
    mo->next_state = mo->state;
    P_ActWalkSoundChase(mo);
    ASSERT_EQ(sounds.started.size(), 1u);
    EXPECT_EQ(sounds.started[0].sound, &metal);
    EXPECT_EQ(sounds.started[0].origin, mo);
    EXPECT_EQ(mo->next_state, &states[monster.idle_state]) << "the chase found nobody";

    krag_test::log_capture_c log;
    mobj_s *silent[] = { Spawn(&other_kind, 200, 0), Spawn(&plain, -200, 0) };
    for (int tic = 0; tic < 5; tic++)
        for (mobj_s *s : silent)
        {
            s->next_state = s->state;
            P_ActWalkSoundChase(s);
            EXPECT_EQ(s->next_state, s->state) << s->info->name;
        }
    EXPECT_EQ(log.Text(), "WARNING: WALKSOUND_CHASE: OTHER_KIND hasn't got a walksound.\n"
                          "WARNING: WALKSOUND_CHASE: PLAIN hasn't got a walksound.\n");
    EXPECT_EQ(sounds.started.size(), 1u);
}

// With no target, no friend and no direction there is nothing to head
// for: the search starts from no offset and still finds a way to walk.
// Path modes 9..12 count as no direction in the chase and the meander.
TEST_F(ai_world_c, NoDirectionAndPathModesPickAWalkableDirection)
{
    for (int movedir : {8, 9, 10, 11, 12})
    {
        for (bool chase : {false, true})
        {
            mobj_s *mo = Monster(0, 0);
            mobj_s *target = chase ? Spawn(&other_kind, 0, 1200) : nullptr;
            if (target)
                mo->SetTarget(target);
            mo->movedir = movedir;
            mo->movecount = 3;
            mo->reactiontime = 5;
            if (chase)
                P_ActStandardChase(mo);
            else
                P_ActStandardMeander(mo);
            EXPECT_GE(mo->movedir, 0) << movedir;
            EXPECT_LT(mo->movedir, 8) << movedir;
            EXPECT_NE(mo->x * mo->x + mo->y * mo->y, 0) << movedir << " moved";
            if (chase)
                EXPECT_EQ(mo->movedir, 2) << "toward the target in the north";
            P_RemoveMobj(mo);
            if (target)
                P_RemoveMobj(target);
        }
    }
}

TEST_F(ai_world_c, TheChaseStrikesInReachAttacksWhenHitAndGivesUpWithoutATarget)
{
    mobj_s *mo = Monster(0, 0);
    mobj_s *near = Spawn(&other_kind, 60, 0);
    mo->SetTarget(near);
    mo->next_state = mo->state;
    P_ActStandardChase(mo);
    EXPECT_EQ(mo->next_state, &states[monster.melee_state]) << "60 is within 64 + 20 - 20";

    P_ChangeThingPosition(near, 400, 0, 0);
    mo->next_state = mo->state;
    mo->reactiontime = 8;
    mo->flags |= MF_JUSTHIT;
    P_ActStandardChase(mo);
    EXPECT_EQ(mo->next_state, &states[monster.missile_state]) << "hit, it answers at once";
    EXPECT_FALSE(mo->flags & MF_JUSTHIT);
    EXPECT_TRUE(mo->flags & MF_JUSTATTACKED);

    // Just attacked: the next step only picks a new direction.
    mo->next_state = mo->state;
    const float x = mo->x, y = mo->y;
    P_ActStandardChase(mo);
    EXPECT_FALSE(mo->flags & MF_JUSTATTACKED);
    EXPECT_EQ(mo->next_state, mo->state);
    EXPECT_TRUE(mo->x != x || mo->y != y);

    near->flags &= ~MF_SHOOTABLE;
    P_ActStandardChase(mo);
    EXPECT_EQ(mo->target, nullptr);
    EXPECT_EQ(mo->next_state, &states[monster.idle_state]);
}

TEST_F(ai_world_c, AggressionNeverSetsMonstersOfOneKindOnEachOther)
{
    g_aggression = 1;
    // Each in the same block, so that a random block near the looker
    // holds all three whenever it holds one.
    mobj_s *looker = Monster(10, 10);
    mobj_s *same = Monster(40, 40);
    mobj_s *other = Spawn(&other_kind, 70, 70);
    ASSERT_EQ(P_BlockIndex(10, 10), P_BlockIndex(70, 70));
    int fights = 0;
    for (int seed = 0; seed < 3000; seed++)
    {
        P_WriteRandomState(seed);
        looker->SetTarget(nullptr);
        P_ActStandardLook(looker);
        EXPECT_NE(looker->target, same) << "seed " << seed;
        fights += looker->target == other;
    }
    EXPECT_GT(fights, 0) << "monsters of another kind are fought";

    g_aggression = 0;
    looker->SetTarget(nullptr);
    for (int seed = 0; seed < 300; seed++)
    {
        P_WriteRandomState(seed);
        P_ActStandardLook(looker);
        EXPECT_EQ(looker->target, nullptr);
    }
}

TEST_F(ai_world_c, ASupporterAdoptsAFriendAndATypedSideSeesOtherSides)
{
    mobj_s *enemy = Spawn(&other_kind, -200, 0);
    enemy->side = 2;
    mobj_s *friend_mo = Spawn(&other_kind, 200, 0);
    friend_mo->side = 1;
    mobj_s *mo = Monster(0, 0);
    mo->side = 1;
    // The object list is newest first: the friend comes first and is
    // adopted; once the looker supports it, the enemy behind is targeted.
    EXPECT_TRUE(P_ActLookForTargets(mo));
    EXPECT_EQ(mo->supportobj, friend_mo);
    EXPECT_EQ(mo->next_state, &states[monster.meander_state]);
    EXPECT_TRUE(P_ActLookForTargets(mo));
    EXPECT_EQ(mo->target, enemy);
    EXPECT_EQ(mo->next_state, &states[monster.chase_state]);
}

// A path follower turns toward its node, walks there correcting its
// course, and on arrival at the last node leaves the path.
TEST_F(ai_world_c, APathFollowerTurnsWalksAndArrives)
{
    rad_script_s node{};
    node.x = 800;
    node.y = 0;
    node.half_x = node.half_y = 32;
    node.half_z = -1;
    mobj_s *mo = Monster(0, 0, ANG90);
    mo->path_trigger = &node;
    P_ActPathCheck(mo);
    EXPECT_EQ(mo->movedir, 9);
    EXPECT_EQ(mo->next_state, &states[monster.meander_state]);

    bool walked = false;
    int steps = 0;
    for (; steps < 400 && mo->path_trigger; steps++)
    {
        const float x = mo->x;
        P_ActPathFollow(mo);
        if (mo->movedir == 11)
        {
            walked = true;
            EXPECT_GT(mo->x, x) << "walking east, toward the node";
            EXPECT_LT(std::fabs(static_cast<int32_t>(mo->angle) / 4294967296.0 * 360.0), 31.0);
        }
    }
    EXPECT_TRUE(walked);
    EXPECT_EQ(mo->path_trigger, nullptr) << "arrived within " << steps << " steps";
    EXPECT_EQ(mo->movedir, 8);
    EXPECT_NEAR(mo->x, 800, 32 + monster.radius + monster.speed);
}

}  // namespace
