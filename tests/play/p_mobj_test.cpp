// Map objects in a one-room level with hand-made thing types and states:
// counted references, interpolation, creation and removal with the removal
// queue, item respawn, puffs and blood, the state machine and the thinker's
// order of a pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/g_game.h"
#include "src/engine/m_random.h"
#include "src/engine/n_network.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_tick.h"
#include "src/play/p_level.h"
#include "src/sound/s_sound.h"
#include "tests/play/mobj_harness.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

using namespace mobj_test;

//
// References
//

TEST_F(mobj_world_c, CountedReferencesStayExact)
{
    mobj_s *a = Spawn(&plain, 0, 0);
    mobj_s *b = Spawn(&plain, 100, 0);

    a->SetTarget(b);
    // A holder has one target field, so setting the same object again must not count it twice.
    a->SetTarget(b);
    EXPECT_EQ(b->refcount, 1);
    a->SetTracer(b);
    a->SetSupportObj(b);
    a->SetAboveMo(b);
    a->SetBelowMo(b);
    a->SetSource(b);
    // The target plus five more fields make 6. Each field counts for itself, even when they name
    // the same object.
    EXPECT_EQ(b->refcount, 6);
    a->SetTarget(nullptr);
    // Moving a reference takes one from the old object and adds one to the new. With the cleared
    // target, b goes from 6 to 4, and a now counts itself once.
    a->SetTracer(a);
    EXPECT_EQ(b->refcount, 4);
    EXPECT_EQ(a->refcount, 1);
}

TEST_F(mobj_world_c, RealSourceIsTheFirstShooterOfAMissileChain)
{
    mobj_s *monster = Spawn(&plain, 0, 0);
    mobj_s *first = Spawn(&missile, 10, 0);
    first->SetSource(monster);
    mobj_s *second = Spawn(&missile, 20, 0);
    second->SetSource(first);

    mobj_s *third = Spawn(&missile, 30, 0);
    // The walk goes from second to its source, first, and on to monster, which is not a missile.
    // The count of 2 on monster comes from first and third; second was passed through without
    // being counted.
    third->SetRealSource(second);
    EXPECT_EQ(third->source, monster);
    EXPECT_EQ(monster->refcount, 2);
    EXPECT_EQ(second->refcount, 0);

    // A thing that is not a missile ends the walk.
    first->flags &= ~MF_MISSILE;
    third->SetRealSource(second);
    // The walk now stops at first, and third lets go of monster, whose count falls from 2 to 1.
    EXPECT_EQ(third->source, first);
    EXPECT_EQ(monster->refcount, 1);

    third->SetRealSource(nullptr);
    EXPECT_EQ(third->source, nullptr);
    // The reference that remains is the one second holds as its source.
    EXPECT_EQ(first->refcount, 1);
}

TEST_F(mobj_world_c, StaleReferencesToRemovedObjectsAreDropped)
{
    mobj_s *a = Spawn(&plain, 0, 0);
    mobj_s *b = Spawn(&plain, 100, 0);
    mobj_s *c = Spawn(&plain, 200, 0);
    a->SetTarget(b);
    a->SetTracer(c);
    a->SetBelowMo(b);
    P_CreatePlayer(0, false);
    // A plain assignment, which adds nothing to the count. That is why b shows 2 below, for target
    // and below_mo, although three pointers lead to it.
    players[0]->attacker = b;

    P_RemoveMobj(b);
    EXPECT_EQ(b->refcount, 2);
    // Removal leaves the references in place; this call finds them and drops them. The pointer in
    // the player has to go as well, though it was not counted, while the tracer to the living c
    // stays.
    P_ClearAllStaleRefs();
    EXPECT_EQ(a->target, nullptr);
    EXPECT_EQ(a->below_mo, nullptr);
    EXPECT_EQ(a->tracer, c);
    EXPECT_EQ(b->refcount, 0);
    EXPECT_EQ(players[0]->attacker, nullptr);
}

TEST_F(mobj_world_c, AnglesInterpolateTheShortWayAndPositionsAlongTheirLerp)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    // Forward through 0, not back through half a turn.
    mo->last_angle = 0xFFFF0000u;
    mo->angle = 0x00010000u;
    // A full turn is 2^32, and the result is not wrapped back into it. Going forward from 65536
    // below a full turn ends 65536 above it; the opposite way ends 65536 below zero.
    EXPECT_FLOAT_EQ(mo->GetInterpolatedAngle(), 4294967296.0f + 65536.0f);
    mo->last_angle = 0x00010000u;
    mo->angle = 0xFFFF0000u;
    EXPECT_FLOAT_EQ(mo->GetInterpolatedAngle(), -65536.0f);

    float pos[3];
    mo->GetDrawnPosition(pos);
    EXPECT_EQ(pos[0], mo->x);
    // One step of four along the way from lerp_from: 40 units behind, less a quarter of 40, leaves
    // 30. Before this was set, the drawn position was simply the object's own.
    mo->lerp_num = 4;
    mo->lerp_pos = 1;
    mo->lerp_from[0] = mo->x - 40;
    mo->lerp_from[1] = mo->y;
    mo->lerp_from[2] = mo->z;
    mo->GetDrawnPosition(pos);
    EXPECT_FLOAT_EQ(pos[0], mo->x - 30);
}

TEST_F(mobj_world_c, DirectionAndSpeed)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    P_SetMobjDirAndSpeed(mo, ANG90, 0, 10);
    // Compared with a tolerance, since the cosine of a quarter turn need not come out as exactly
    // zero in floating point.
    EXPECT_NEAR(mo->mom[0], 0, 1e-4);
    EXPECT_NEAR(mo->mom[1], 10, 1e-4);
    EXPECT_NEAR(mo->mom[2], 0, 1e-4);
}

TEST_F(mobj_world_c, SoundCategories)
{
    mobj_s *thing = Spawn(&plain, 0, 0);
    mobj_s *monster = Spawn(&walker, 100, 0);
    EXPECT_EQ(P_MobjGetSfxCategory(thing), 5);
    EXPECT_EQ(P_MobjGetSfxCategory(monster), 4);

    P_CreatePlayer(0, false);
    P_CreatePlayer(1, false);
    // The category depends on whose view is shown: the displayed player's body gives 1 and another
    // player's gives 3. The same two objects gave 5 and 4 while they had no player, so the player
    // pointer takes precedence over the kind of thing.
    displayplayer = 0;
    thing->player = players[0];
    monster->player = players[1];
    EXPECT_EQ(P_MobjGetSfxCategory(thing), 1);
    EXPECT_EQ(P_MobjGetSfxCategory(monster), 3);
}

//
// Creation and removal
//

TEST_F(mobj_world_c, CreationCopiesTheDefinitionAndCountsKillsAndItems)
{
    // The types are changed before anything is spawned, because an object takes its values from
    // them at creation.
    walker.flags |= MF_COUNTKILL;
    plain.flags |= MF_COUNTITEM;
    walker.reactiontime = 8;
    walker.speed = 10;
    walker.fast = 2;
    level_flags.fastparm = true;
    gameskill = 4;
    // The totals are compared as differences, so whatever they held before does not matter.
    const int kills = wi_kills(), items = wi_items();

    mobj_s *mo = Spawn(&walker, 100, 200, 7);
    EXPECT_EQ(mo->x, 100);
    EXPECT_EQ(mo->z, 7);
    EXPECT_EQ(mo->floorz, 0);
    EXPECT_EQ(mo->ceilingz, 256);
    // Fast play multiplies the speed by the type's factor: 10 * 2 = 20.
    EXPECT_EQ(mo->speed, 20);
    // At skill 4 the 8 of the type is dropped. The spawn at skill 2 further down keeps it with
    // fastparm still on, so the skill decides this.
    EXPECT_EQ(mo->reactiontime, 0);
    // No tics are left and the next state is the spawn state itself, so the first pass of the
    // thinkers enters that state.
    EXPECT_EQ(mo->tics, 0);
    EXPECT_EQ(mo->state, mo->next_state);
    EXPECT_EQ(mo->on_ladder, -1);
    EXPECT_EQ(mo->subsector, &subsectors[0]);
    EXPECT_EQ(mobjlisthead, mo);
    Spawn(&plain, 0, 0);
    EXPECT_EQ(wi_kills(), kills + 1);
    EXPECT_EQ(wi_items(), items + 1);

    gameskill = 2;
    EXPECT_EQ(Spawn(&walker, 0, 0)->reactiontime, 8);
}

TEST_F(mobj_world_c, ARemovedObjectIsFreedByTheHundredAndFifthSweep)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    P_RemoveMobj(mo);
    EXPECT_TRUE(mo->isRemoved());
    // The marker in next tells a removed object from one in the list. Its memory is still valid
    // here, as it waits in the removal queue.
    EXPECT_EQ(mo->next, MOBJ_FREED);
    EXPECT_EQ(mobjlisthead, nullptr);
    EXPECT_EQ(P_RemoveQueueSize(), 1);

    // Read after the removal, so the one stop expected at the end must come from the sweeps.
    const int stops = sounds.stops;
    // Starting at 1 leaves this loop one sweep short of the countdown. The object must survive it
    // and go in the single sweep that follows.
    for (int sweep = 1; sweep < REMOVE_COUNTDOWN; sweep++)
        P_RunMobjThinkers();
    EXPECT_EQ(P_RemoveQueueSize(), 1);
    P_RunMobjThinkers();
    EXPECT_EQ(P_RemoveQueueSize(), 0);
    EXPECT_EQ(sounds.stops, stops + 1);
}

TEST_F(mobj_world_c, RemovingTwiceOnlyWritesADebugLine)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    P_RemoveMobj(mo);
    // A second entry in the queue would mean that the same object is freed twice, so the queue
    // must still hold one.
    P_RemoveMobj(mo);
    EXPECT_EQ(P_RemoveQueueSize(), 1);
}

TEST_F(mobj_world_c, AStillCountedObjectWarnsOnceAndWaits)
{
    mobj_s *holder = Spawn(&plain, 0, 0);
    mobj_s *held = Spawn(&plain, 100, 0);
    P_RemoveMobj(holder);
    // A removed object that still holds a reference is not thought, so
    // nothing drops it.
    holder->SetTarget(held);
    P_RemoveMobj(held);

    krag_test::log_capture_c log;
    // Many more sweeps than the countdown needs, so the held object is overdue for a long time. It
    // must stay in the queue while its count is 1, and must not warn again in later sweeps.
    for (int sweep = 0; sweep < 300; sweep++)
        P_RunMobjThinkers();
    ASSERT_EQ(P_RemoveQueueSize(), 1) << "the holder goes, the held one waits";
    EXPECT_EQ(P_RemoveQueueAt(0), held);
    const std::string text = log.Text();
    const std::string warning = "Bad ref count for PLAIN = 1.";
    ASSERT_NE(text.find(warning), std::string::npos) << text;
    // The first and the last match at the same place mean that the warning was written once.
    EXPECT_EQ(text.find(warning), text.rfind(warning));
}

TEST_F(mobj_world_c, ObjectsRemovedDuringAPassWaitForTheirReferencesToGo)
{
    mobj_s *hunter = Spawn(&plain, 0, 0);
    mobj_s *prey = Spawn(&plain, 100, 0);
    hunter->SetTarget(prey);
    P_RemoveMobj(prey);
    // The hunter drops its target while it is thought, so the count of prey reaches zero within
    // this one pass.
    P_RunMobjThinkers();
    EXPECT_EQ(hunter->target, nullptr);
    EXPECT_EQ(prey->refcount, 0);
    // The pass above was already one sweep of the countdown, so one fewer is needed here. The wait
    // runs from the removal and does not restart when the last reference goes.
    for (int sweep = 1; sweep < REMOVE_COUNTDOWN; sweep++)
        P_RunMobjThinkers();
    EXPECT_EQ(P_RemoveQueueSize(), 0);
}

// Without the cursor an object removing the one after it ended the
// program with "mobj has been Z_Freed".
TEST_F(mobj_world_c, AnObjectThatRemovesTheNextOneInThePassEndsNothing)
{
    // New objects go to the head of the list, so the victim is spawned first to come after its
    // killer.
    mobj_s *victim = Spawn(&counter, 0, 0);
    mobj_s *killer = Spawn(&remover, 100, 0);
    ASSERT_EQ(killer->next, victim);
    remove_target = victim;
    counter_calls = 0;

    P_RunMobjThinkers();
    EXPECT_TRUE(victim->isRemoved());
    EXPECT_EQ(counter_calls, 0) << "removed before its turn, it is not thought";
    // A second pass shows that the links were left whole, with the killer alone in the list.
    P_RunMobjThinkers();
    EXPECT_EQ(mobjlisthead, killer);
}

TEST_F(mobj_world_c, ACorruptListIsFatal)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    mo->next = MOBJ_FREED;
    KRAG_EXPECT_FATAL(P_RunMobjThinkers(), "P_MobjThinker INTERNAL ERROR: mobj has been Z_Freed");
    // Puts back the proper end of the list, so that later walks over it stop there and do not meet
    // the marker.
    mo->next = nullptr;
}

// Without the mend the queued object stayed counted by a freed one for
// ever, and the players kept pointers to freed bodies.
TEST_F(mobj_world_c, DroppingTheWorldFreesTheQueueAndTheirPlayersPointers)
{
    mobj_s *body = Spawn(&plain, 0, 0);
    mobj_s *queued = Spawn(&plain, 100, 0);
    body->SetTarget(queued);
    P_RemoveMobj(queued);
    P_CreatePlayer(0, false);
    players[0]->mo = body;
    players[0]->attacker = queued;
    body->player = players[0];

    // Empties the queue at once, without the countdown and although body still counts the queued
    // object. It must also clear the players' pointers, one to a live object and one to a queued
    // one.
    P_RemoveAllMobjs();
    EXPECT_EQ(mobjlisthead, nullptr);
    EXPECT_EQ(P_RemoveQueueSize(), 0);
    EXPECT_EQ(players[0]->mo, nullptr);
    EXPECT_EQ(players[0]->attacker, nullptr);
}

TEST_F(mobj_world_c, ItemsRespawnInAlternativeDeathmatchButNotDroppedOrMissileOnes)
{
    deathmatch = 2;
    item.respawntime = 3;
    // Kind 0 is a plain item, 1 a dropped one and 2 a missile. The same type serves for all three,
    // so the flags on the object decide, and one entry is expected in the queue.
    for (int kind = 0; kind < 3; kind++)
    {
        mobj_s *mo = Spawn(&item, 64.0f * kind, 0);
        // Filled in by hand because the item comes back from its spawn point: the angle checked
        // below is set here and not on the object.
        mo->spawnpoint.x = 64.0f * kind;
        mo->spawnpoint.info = &item;
        mo->spawnpoint.angle = ANG90;
        if (kind == 1)
            mo->flags |= MF_DROPPED;
        if (kind == 2)
            mo->flags |= MF_MISSILE;
        P_RemoveMobj(mo);
    }
    ASSERT_NE(itemquehead, nullptr);
    EXPECT_EQ(itemquehead->next, nullptr);

    // With a respawn time of 3, two calls must bring nothing back and the third must empty the
    // queue.
    P_MobjItemRespawn();
    P_MobjItemRespawn();
    EXPECT_EQ(mobjlisthead, nullptr);
    P_MobjItemRespawn();
    EXPECT_EQ(itemquehead, nullptr);
    ASSERT_NE(mobjlisthead, nullptr);
    EXPECT_EQ(mobjlisthead->info, &item);
    EXPECT_EQ(mobjlisthead->angle, ANG90);
    // The item is at the head and the effect behind it, so the effect was created first.
    ASSERT_NE(mobjlisthead->next, nullptr);
    EXPECT_EQ(mobjlisthead->next->info, &effect);

    // Outside those modes nothing is queued.
    deathmatch = 0;
    P_RemoveMobj(mobjlisthead);
    EXPECT_EQ(itemquehead, nullptr);
}

TEST_F(mobj_world_c, BloodIsOneStillObjectOrTenToSixteenWithMoreBlood)
{
    P_SpawnBlood(0, 0, 32, 40, 0, &plain);
    EXPECT_EQ(CountObjects(), 1);
    EXPECT_EQ(mobjlisthead->mom[0], 0);
    EXPECT_EQ(mobjlisthead->tics, 1);

    P_RemoveAllMobjs();
    level_flags.blood = true;
    // The number of objects is random, so the limits are checked over several rounds, each
    // starting from an empty world.
    for (int round = 0; round < 8; round++)
    {
        P_SpawnBlood(0, 0, 32, 40, 0, &plain);
        const int n = CountObjects();
        EXPECT_GE(n, 10);
        EXPECT_LE(n, 16);
        P_RemoveAllMobjs();
    }
}

TEST_F(mobj_world_c, APuffRisesAndChangesStateAfterOneTic)
{
    ticker.float_speed = 1.5f;
    P_SpawnPuff(0, 0, 32, &ticker, ANG90);
    mobj_s *puff = mobjlisthead;
    EXPECT_EQ(puff->mom[2], 1.5f);
    // One tic is left whatever the state would give, so a single pass is enough to reach S_TICK.
    EXPECT_EQ(puff->tics, 1);
    EXPECT_EQ(puff->angle, ANG90);
    P_RunMobjThinkers();
    EXPECT_EQ(puff->state, &states[S_TICK]);
}

TEST_F(mobj_world_c, ExplodingAMissileSchedulesItsDeathWithItsSound)
{
    mobj_s *mo = Spawn(&missile, 0, 0);
    mo->mom[0] = 5;
    // The missile flag and the momentum go at once, but the death state is merely set as the next
    // one with no tics left, to be entered when the object's clock runs. A skip of up to 3 tics
    // varies how long that state lasts.
    P_MobjExplodeMissile(mo);
    EXPECT_FALSE(mo->flags & MF_MISSILE);
    EXPECT_EQ(mo->mom[0], 0);
    EXPECT_EQ(mo->next_state, &states[S_FOREVER]);
    EXPECT_EQ(mo->tics, 0);
    EXPECT_LE(mo->tic_skip, 3);
    ASSERT_FALSE(sounds.started.empty());
    EXPECT_EQ(sounds.started.back().category, SNCAT_THING);
    EXPECT_EQ(sounds.started.back().origin, mo);

    mobj_s *gone = Spawn(&missile, 100, 0);
    // Unlike the explosion, this takes the object out of the world immediately, with no death
    // state in between.
    P_MobjRemoveMissile(gone);
    EXPECT_TRUE(gone->isRemoved());
    EXPECT_FALSE(gone->flags & MF_MISSILE);
}

//
// States
//

TEST_F(mobj_world_c, StateZeroRemovesTheObject)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    // False tells the caller that the object is gone. Later attempts to give it a state, at once
    // or deferred, must fail in the same way.
    EXPECT_FALSE(P_SetMobjState(mo, 0));
    EXPECT_TRUE(mo->isRemoved());
    EXPECT_FALSE(P_SetMobjState(mo, S_FOREVER));
    EXPECT_FALSE(P_SetMobjStateDeferred(mo, S_FOREVER, 0));
}

TEST_F(mobj_world_c, TenZeroTicStatesRunEightThenTheRest)
{
    mobj_s *mo = Spawn(&chain, 0, 0);
    // One pass enters at most eight states, S_CHAIN to S_CHAIN + 7, so a loop of states without
    // tics cannot hold it for ever. The next pass does the remaining two and stops at S_CHAIN_END,
    // which has 5 tics.
    P_RunMobjThinkers();
    EXPECT_EQ(mo->state, &states[S_CHAIN + 7]);
    P_RunMobjThinkers();
    EXPECT_EQ(mo->state, &states[S_CHAIN_END]);
    EXPECT_EQ(mo->tics, 5);
}

TEST_F(mobj_world_c, LabelsOfOtherDefinitionsLeadToTheObjectsOwnStates)
{
    mobj_s *mo = Spawn(&chaser, 0, 0);
    // This call takes the state number as given. The second form looks for the object's own state
    // with the same label and goes there.
    EXPECT_TRUE(P_SetMobjState(mo, S_OTHER_CHASE));
    EXPECT_EQ(mo->state, &states[S_OTHER_CHASE]);
    EXPECT_TRUE(P_SetMobjState2(mo, S_OTHER_CHASE));
    EXPECT_EQ(mo->state, &states[S_OWN_CHASE]);
    EXPECT_EQ(P_MobjFindLabel(mo, "CHASE"), S_OWN_CHASE);
    // Zero stands for a label that was not found. It is also the state that removes an object, so
    // a caller must check the result before setting it.
    EXPECT_EQ(P_MobjFindLabel(mo, "NOSUCH"), 0);

    // The clock redirects too.
    P_SetMobjState(mo, S_TO_OTHER);
    P_RunMobjThinkers();
    EXPECT_EQ(mo->state, &states[S_OWN_CHASE]);
}

TEST_F(mobj_world_c, DeferredStatesWaitForTheNextPassAndNeedASuccessor)
{
    mobj_s *mo = Spawn(&ticker, 0, 0);
    // Enters the spawn state first, so that the object is in a state with a successor which the
    // deferred call can replace.
    P_RunMobjThinkers();
    ASSERT_EQ(mo->state, &states[S_TICK]);
    EXPECT_TRUE(P_SetMobjStateDeferred(mo, S_FOREVER, 3));
    EXPECT_EQ(mo->state, &states[S_TICK]);
    P_RunMobjThinkers();
    EXPECT_EQ(mo->state, &states[S_FOREVER]);
    // The skip of 3 was used up by the pass that entered the new state and does not carry over to
    // later ones.
    EXPECT_EQ(mo->tic_skip, 0);
    // A final state has no successor to replace.
    EXPECT_FALSE(P_SetMobjStateDeferred(mo, S_TICK, 0));
}

TEST_F(mobj_world_c, ModelsBlendFromTheFrameBefore)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    P_SetMobjState(mo, S_MODEL_A);
    P_SetMobjState(mo, S_MODEL_B);
    // Keeps the frame of the state just left as the start of the blend. The -1 below means that
    // there is no frame to blend from.
    EXPECT_EQ(mo->model_last_frame, states[S_MODEL_A].frame);
    P_SetMobjState(mo, S_MODEL_SHORT);
    EXPECT_EQ(mo->model_last_frame, -1);
}
