// The thinker's rows in a one-room level: the momentum limit, step
// splitting, falling damage, bouncing, the sky, the fuse, respawning dead
// monsters, and the play tic's order and freezes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "qsl/levels.h"
#include "src/menu/m_menu.h"
#include "src/play/p_tick.h"
#include "src/rad/rad_main.h"
#include "src/render/w_image.h"
#include "tests/play/mobj_harness.h"

using namespace mobj_test;

namespace
{
class think_world_c : public mobj_world_c
{
protected:
    void SetUp() override
    {
        mobj_world_c::SetUp();
        // Without gravity the momentum tests see just the momentum they set. Tests about falling
        // use another type or clear this flag before they spawn.
        plain.flags = MF_NOGRAVITY;
    }

    static mobj_s *Thrown(mobjtype_c *type, float x, float y, float mx, float my)
    {
        mobj_s *mo = Spawn(type, x, y);
        // Set after the spawn, so the first pass already moves the object by it.
        mo->mom[0] = mx;
        mo->mom[1] = my;
        return mo;
    }
};
}  // namespace

TEST_F(think_world_c, MomentumIsLimitedAndTinyComponentsAreDropped)
{
    struct row_s
    {
        // The larger component is cut to 200 and the other shrinks in proportion, which keeps the
        // direction: 300 and 30 become 200 and 20. A component of 0.5 is dropped, while 3 and 4
        // pass unchanged.
        float mx, my, want_x, want_y;
    } rows[] = {
        {300, 30, 200, 20},
        {0.5f, 200, 0, 200},
        {-300, 0, -200, 0},
        {3, 4, 3, 4},
    };
    for (const row_s &r : rows)
    {
        mobj_s *mo = Thrown(&plain, 0, 0, r.mx, r.my);
        P_RunMobjThinkers();
        // From a start at the origin, the position after one pass equals the momentum that was
        // really used.
        EXPECT_NEAR(mo->x, r.want_x, 1e-3) << r.mx << "," << r.my;
        EXPECT_NEAR(mo->y, r.want_y, 1e-3) << r.mx << "," << r.my;
        P_RemoveAllMobjs();
    }
}

TEST_F(think_world_c, AMoveIsSplitIntoStepsThatStopAtTheWall)
{
    // 17 units from the east wall: in steps of 8, 8 and 4 the first two fit;
    // taken whole the move would not have moved at all.
    plain.radius = 6;
    mobj_s *mo = Thrown(&plain, 2048 - 6 - 17, 0, 20, 0);
    P_RunMobjThinkers();
    // Two steps of 8 use 16 of the 17 units. The last step of 4 would go 3 too far and is refused
    // as a whole, so a gap of 1 remains.
    EXPECT_FLOAT_EQ(mo->x, 2048 - 6 - 1);
    EXPECT_EQ(mo->mom[0], 0) << "a blocked thing stops";
}

TEST_F(think_world_c, StandingThingsRunOnlyTheirClocks)
{
    mobj_s *mo = Spawn(&walker, 100, 100);
    P_RunMobjThinkers();
    EXPECT_EQ(mo->x, 100);
    EXPECT_EQ(mo->z, 0);
    // Gravity must not build up in a thing that rests on the floor, or it would seem to fall while
    // standing.
    EXPECT_EQ(mo->mom[2], 0);
}

TEST_F(think_world_c, FallsGainOneUnitATicAndHurtBeyondMaxFall)
{
    walker.spawnhealth = 100;
    mobj_s *faller = Spawn(&walker, 0, 0, 100);
    P_RunMobjThinkers();
    // Gravity takes 1 from the speed, and the drag of 0.99 then applies to the result, already in
    // the first tic.
    EXPECT_FLOAT_EQ(faller->mom[2], -1 * 0.99f);

    walker.maxfall = 35;
    // Spawned 300 units away to keep clear of the faller. From a height of 40 at a speed of 40 it
    // lands in one pass; the speed is 5 over the limit of 35, which costs 5 of its 100 health.
    mobj_s *lander = Spawn(&walker, 300, 0, 40);
    lander->mom[2] = -40;
    P_RunMobjThinkers();
    EXPECT_EQ(lander->z, 0);
    EXPECT_EQ(lander->mom[2], 0);
    EXPECT_FLOAT_EQ(lander->health, 95);
}

TEST_F(think_world_c, ABouncerLeavesAtHalfSpeedAndComesToRest)
{
    plain.flags = 0;
    plain.extendedflags = EF_BOUNCE;
    plain.bounce_speed = 0.5f;
    plain.bounce_state = S_BOUNCE;
    mobj_s *mo = Spawn(&plain, 0, 0, 10);
    // Enters a known state first, so that S_BOUNCE below can be put down to the bounce.
    P_SetMobjState(mo, S_FOREVER);
    mo->speed = 10;
    // As high up as it is fast, so it meets the floor within the first pass.
    mo->mom[2] = -10;
    P_RunMobjThinkers();
    // The factor of 0.5 takes the speed from 10 to 5. The object had no sideways momentum, so the
    // 5 along x comes from its speed and its angle.
    EXPECT_FLOAT_EQ(mo->speed, 5);
    EXPECT_NEAR(mo->mom[0], 5, 1e-4);
    EXPECT_NEAR(mo->mom[1], 0, 1e-4);
    EXPECT_GT(mo->mom[2], 0);
    EXPECT_EQ(mo->state, &states[S_BOUNCE]);
    EXPECT_TRUE(mo->extendedflags & EF_BOUNCE_DISARMED);

    // The cap of 200 tics turns a bouncer that does not settle into a failed check, where an open
    // loop would hang the test.
    for (int tic = 0; tic < 200 && (mo->mom[0] != 0 || mo->mom[2] != 0); tic++)
        P_RunMobjThinkers();
    EXPECT_EQ(mo->mom[0], 0);
    EXPECT_EQ(mo->mom[2], 0);
    EXPECT_EQ(mo->z, mo->floorz);
}

TEST_F(think_world_c, AMissileIntoASkyCeilingVanishesWithoutDeathOrSound)
{
    // The sky is recognised by comparing image pointers, so a unique address will do. It does not
    // point at a real image and must not be read as one.
    static const char sky_pixel = 0;
    const image_c *saved = skyflatimage;
    skyflatimage = reinterpret_cast<const image_c *>(&sky_pixel);
    sectors[0].ceil.image = skyflatimage;

    // Leaves 8 for the height of the missile and 2 of air under the ceiling at 256, so a climb of
    // 10 hits it in the first pass.
    mobj_s *mo = Spawn(&missile, 0, 0, 256 - 8 - 2);
    mo->mom[2] = 10;
    const size_t heard = sounds.started.size();
    P_RunMobjThinkers();
    EXPECT_TRUE(mo->isRemoved());
    EXPECT_EQ(sounds.started.size(), heard);

    // Under a plain ceiling it explodes.
    sectors[0].ceil.image = nullptr;
    mobj_s *hit = Spawn(&missile, 0, 0, 256 - 8 - 2);
    hit->mom[2] = 10;
    P_RunMobjThinkers();
    EXPECT_FALSE(hit->isRemoved());
    EXPECT_FALSE(hit->flags & MF_MISSILE);
    EXPECT_EQ(sounds.started.size(), heard + 1);
    // The sky image is a global that outlives this test, so its former value is put back.
    skyflatimage = saved;
}

TEST_F(think_world_c, TheFuseExplodesAndEntersTheDeathStateInTheSamePass)
{
    missile.fuse = 2;
    missile.spawn_state = S_TICK;
    missile.death_state = S_CHAIN_END;
    mobj_s *mo = Spawn(&missile, 0, 0, 50);
    P_RunMobjThinkers();
    EXPECT_TRUE(mo->flags & MF_MISSILE);
    // The second pass takes the fuse to its end. An explosion just schedules the death state, so
    // the fuse has to be handled before the state clock for that state to show in the same pass.
    // Its 5 tics outlast the skip of up to 3.
    P_RunMobjThinkers();
    EXPECT_FALSE(mo->flags & MF_MISSILE);
    EXPECT_EQ(mo->state, &states[S_CHAIN_END]);
}

TEST_F(think_world_c, ADeadMonsterRisesOnlyOnceItsSpotIsFree)
{
    level_flags.respawn = true;
    level_flags.resurrect_respawn = true;
    walker.raise_state = S_TICK;
    walker.respawntime = 1;
    walker.spawnhealth = 60;
    mobj_s *corpse = Spawn(&walker, 0, 0);
    // Lets the object enter its spawn state before it is turned into a corpse by hand.
    P_RunMobjThinkers();
    corpse->flags = MF_CORPSE;
    corpse->health = -5;
    mobj_s *blocker = Spawn(&walker, 10, 0);

    auto run = [&] {
        for (int tries = 0; tries < 400 && corpse->health < 0; tries++)
        {
            // Time jumps from one multiple of 32 to the next without the tics between. The limit
            // of 400 tries ends the loop when the corpse does not rise, as expected in the first
            // run.
            leveltime = 32 * tries;
            P_RunMobjThinkers();
        }
    };
    run();
    EXPECT_LT(corpse->health, 0) << "a living thing stands on the spot";
    // A refused attempt must leave the corpse as it was, its size included.
    EXPECT_EQ(corpse->radius, walker.radius);

    P_RemoveMobj(blocker);
    run();
    EXPECT_EQ(corpse->health, 60);
    // The flags were overwritten with MF_CORPSE alone, so being solid again shows that they were
    // restored from the type.
    EXPECT_TRUE(corpse->flags & MF_SOLID);
    EXPECT_EQ(corpse->reactiontime, 17);
}

TEST_F(think_world_c, ADeadMonsterWithoutRisingComesBackAtItsSpawnPoint)
{
    level_flags.respawn = true;
    level_flags.resurrect_respawn = false;
    walker.respawntime = 1;
    walker.respawneffect = &effect;
    mobj_s *corpse = Spawn(&walker, 500, 0);
    corpse->spawnpoint.info = &walker;
    // The body lies at x 500 and the spawn point is at 0, so the position of the new monster shows
    // which of them was used.
    corpse->spawnpoint.x = 0;
    corpse->spawnpoint.angle = ANG90;
    corpse->spawnpoint.flags = MF_AMBUSH;
    P_RunMobjThinkers();
    for (int tries = 0; tries < 400 && !corpse->isRemoved(); tries++)
    {
        leveltime = 32 * tries;
        P_RunMobjThinkers();
    }
    ASSERT_TRUE(corpse->isRemoved());
    int monsters = 0, effects = 0;
    // The old body has left the list by now, so the one monster counted here is the new one, with
    // the angle and the ambush flag of its spawn point.
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        monsters += mo->info == &walker;
        effects += mo->info == &effect;
        if (mo->info == &walker)
        {
            EXPECT_EQ(mo->x, 0);
            EXPECT_EQ(mo->angle, ANG90);
            EXPECT_TRUE(mo->flags & MF_AMBUSH);
        }
    }
    EXPECT_EQ(monsters, 1);
    EXPECT_EQ(effects, 2);
}

//
// The play tic
//

namespace
{
class tick_world_c : public mobj_world_c
{
protected:
    void SetUp() override
    {
        mobj_world_c::SetUp();
        P_CreatePlayer(0, false);
        GiveBody(players[0]);
        consoleplayer1 = 0;
        // These globals can freeze the tic or end the level, so each test starts with none of them
        // set.
        exittime = EXIT_TIME_NONE;
        gameaction = GA_NONE;
        paused = false;
        menuactive = false;
        rts_menuactive = false;
    }

    void TearDown() override
    {
        // Cleared again before the base teardown, so that no open menu or pending exit reaches the
        // tests that follow.
        menuactive = false;
        exittime = EXIT_TIME_NONE;
        gameaction = GA_NONE;
        mobj_world_c::TearDown();
    }

    static void MarkLevelStart()
    {
        const uint32_t bits = 0x404B928D;
        // Copies the bits as they are; assigning the integer would convert its value to a float.
        // P_Ticker recognises the first tic of a level by this mark.
        memcpy(&players[0]->viewz, &bits, sizeof(bits));
    }
};
}  // namespace

TEST_F(tick_world_c, AMenuFreezesEveryTicButTheFirst)
{
    MarkLevelStart();
    menuactive = true;
    P_Ticker();
    EXPECT_EQ(leveltime, 1) << "the first tic of a level runs";
    // Any ordinary view height takes the mark away, and from then on the open menu holds the level
    // time at 1.
    players[0]->viewz = 41;
    P_Ticker();
    EXPECT_EQ(leveltime, 1);
    menuactive = false;
    P_Ticker();
    EXPECT_EQ(leveltime, 2);
    paused = true;
    P_Ticker();
    EXPECT_EQ(leveltime, 2);
    paused = false;
}

TEST_F(tick_world_c, TheTicMovesObjectsAndAdvancesTheirInterpolation)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    plain.flags = MF_NOGRAVITY;
    // The object copied its flags when it was spawned, so changing the type afterwards does not
    // reach it.
    mo->flags = MF_NOGRAVITY;
    mo->mom[0] = 4;
    P_Ticker();
    EXPECT_EQ(mo->last_pos[0], 0) << "history is taken before the objects move";
    EXPECT_FLOAT_EQ(mo->x, 4);
    P_Ticker();
    // Each tic starts by saving the position reached in the one before, here 4. Were it saved
    // after the move, both ends of the interpolation would be the same.
    EXPECT_FLOAT_EQ(mo->last_pos[0], 4);
}

TEST_F(tick_world_c, TheExitWaitsForAPendingGameAction)
{
    exittime = 1;
    gameaction = GA_SAVE_GAME;
    P_Ticker();
    // The waiting save must not be overwritten. The exit is not lost either: it is tried again in
    // the next tic, once the action has been cleared.
    EXPECT_EQ(gameaction, GA_SAVE_GAME);
    gameaction = GA_NONE;
    P_Ticker();
    EXPECT_EQ(gameaction, GA_LEVEL_DONE);
}

TEST_F(tick_world_c, AHubCatchesUpElevenTicsWithoutSound)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    mo->flags = MF_NOGRAVITY;
    mo->mom[0] = 1;
    P_HubFastForward();
    EXPECT_EQ(leveltime, 11);
    // The flag must be down again when the call returns, or ordinary play would go on as if it
    // were still catching up.
    EXPECT_FALSE(fast_forward_active);
}

TEST_F(think_world_c, ABouncerReflectsOffAWall)
{
    plain.extendedflags = EF_BOUNCE;
    plain.bounce_speed = 0.5f;
    plain.radius = 16;
    // Five units short of the wall and moving 10, so the first pass must hit it. At height 100 and
    // without gravity the floor plays no part.
    mobj_s *mo = Spawn(&plain, 2048 - 16 - 5, 0, 100);
    mo->flags = MF_NOGRAVITY;
    mo->speed = 10;
    mo->mom[0] = 10;
    P_RunMobjThinkers();
    EXPECT_EQ(mo->angle, ANG180);
    EXPECT_FLOAT_EQ(mo->speed, 5);
    // The halved speed of 5 now points west, and the drag in the same pass leaves -4.95.
    EXPECT_NEAR(mo->mom[0], -5 * 0.99f, 1e-3) << "and drag in the air";
    EXPECT_NEAR(mo->mom[1], 0, 1e-3);
}

TEST_F(think_world_c, TunnellingMissilesPassWhatTheyHit)
{
    mobj_s *monster = Spawn(&walker, 100, 0);
    for (bool tunnel : {false, true})
    {
        mobj_s *shot = Spawn(&missile, 60, 0, 20);
        if (tunnel)
            shot->extendedflags |= EF_TUNNEL;
        // At height 20 the shot flies into the monster's body. An ordinary missile is refused the
        // move, while one with EF_TUNNEL completes it.
        EXPECT_EQ(P_TryMove(shot, 100, 0), tunnel);
        P_RemoveMobj(shot);
    }
    EXPECT_FALSE(monster->isRemoved());
}

TEST_F(think_world_c, APlayersPropertiesSumTheRegionsItsHeightSpans)
{
    mobj_s *mo = Spawn(&walker, 0, 0);
    region_properties_s props;
    P_CalcFullProperties(mo, &props);
    // The object stands wholly inside one region, so that region's values come through at full
    // weight.
    EXPECT_FLOAT_EQ(props.gravity, 8);
    EXPECT_FLOAT_EQ(props.friction, 0.9063f);
    EXPECT_FLOAT_EQ(props.drag, 0.99f);

    // Standing half out of the room's top: half the weight.
    mo->z = 256 - mo->height / 2;
    P_CalcFullProperties(mo, &props);
    // Each region counts by the share of the object's height inside it: half of 8 is 4, and the
    // half above the room adds nothing.
    EXPECT_FLOAT_EQ(props.gravity, 4);
}
