// Thing actions in a one-room level: each action reads the argument its
// state carries, so each row gives the object a state of its own with
// that argument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "qsl/attacks.h"
#include "src/engine/m_random.h"
#include "src/play/p_action.h"
#include "src/play/p_inter.h"
#include "src/render/r_shader.h"
#include "tests/play/mobj_harness.h"
#include "tests/support/fatal.h"

namespace
{

using mobj_test::mobj_world_c;

// Calls thing actions directly on spawned objects and checks the fields they write, without
// running the thinker; a change of state is therefore read from next_state. WithArgument copies
// the object's current state into own_state and hangs the argument on the copy. The argument is
// held by pointer, so a test can change the variable and call the next action without setting up
// again. The fixture has one own_state, so a later WithArgument changes it for any object still
// using it.
class action_world_c : public mobj_world_c
{
protected:
    // The object enters a state outside the table that carries `arg`.
    void WithArgument(mobj_s *mo, void *arg, int jump_state = 0)
    {
        own_state = *mo->state;
        own_state.action_arg = arg;
        own_state.jump_state = jump_state;
        mo->state = &own_state;
    }

    state_s own_state{};
};

TEST_F(action_world_c, TranslucencyActionsMoveTheTargetWithinTheirBounds)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    float arg = 0.3f;
    WithArgument(mo, &arg);

    // Starting solid and on the way up, the pulse turns at each end.
    mo->vis_target = 1;
    // The first step up from 1 is held at 1 and turns the pulse. Then 0.3 comes off each time
    // until 0.1 - 0.3 is held at 0 and it turns again; 0.9 + 0.3 is likewise held at 1.
    const float expected[] = {1, 0.7f, 0.4f, 0.1f, 0, 0.3f, 0.6f, 0.9f, 1, 0.7f};
    for (size_t i = 0; i < std::size(expected); i++)
    {
        P_ActTransAlternate(mo);
        EXPECT_NEAR(mo->vis_target, expected[i], 1e-5) << "step " << i;
    }

    arg = 0.25f;
    P_ActTransSet(mo);
    EXPECT_FLOAT_EQ(mo->visibility, 0.25f);
    EXPECT_FLOAT_EQ(mo->vis_target, 0.25f);
    // 0.25 - 0.5 would be -0.25 and is held at 0; further down, 0 + 0.7 + 0.7 would be 1.4 and is
    // held at 1.
    arg = 0.5f;
    P_ActTransLess(mo);
    EXPECT_FLOAT_EQ(mo->vis_target, 0.0f) << "never below invisible";
    arg = 0.7f;
    P_ActTransMore(mo);
    P_ActTransMore(mo);
    EXPECT_FLOAT_EQ(mo->vis_target, 1.0f) << "never above solid";
    // Without an argument the fade aims at 0, while the set falls back to fully solid.
    WithArgument(mo, nullptr);
    P_ActTransFade(mo);
    EXPECT_FLOAT_EQ(mo->vis_target, 0.0f);
    P_ActTransSet(mo);
    EXPECT_FLOAT_EQ(mo->visibility, 1.0f);
}

TEST_F(action_world_c, TurningAtRandomIsNeverBackwardAndStaysUnderTheArgument)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    angle_t arg = ANG90;
    WithArgument(mo, &arg);
    double largest = 0;
    for (int r = 0; r < 256; r++)
    {
        mo->angle = 0;
        P_ActTurnRandom(mo);
        // A full circle is 2^32 angle units, so a turn backward would wrap to just under 360
        // degrees and fail the upper bound.
        const double degrees = mo->angle * 360.0 / 4294967296.0;
        EXPECT_GE(degrees, 0.0);
        EXPECT_LT(degrees, 90.0);
        largest = std::max(largest, degrees);
    }
    // 90 * 255 / 256 is 89.648: the turn is the argument times a draw over 256, and the highest
    // draw, 255, has to come up within the 256 calls.
    EXPECT_NEAR(largest, 89.65, 0.01);

    // Facing and fixed turns.
    angle_t face = ANG270;
    WithArgument(mo, &face);
    P_ActFaceDir(mo);
    EXPECT_EQ(mo->angle, ANG270);
    // 270 + 270 is 540, which wraps in the unsigned angle to 180; the half turn after it wraps to
    // 0.
    P_ActTurnDir(mo);
    EXPECT_EQ(mo->angle, ANG180);
    WithArgument(mo, nullptr);
    P_ActTurnDir(mo);
    EXPECT_EQ(mo->angle, 0u) << "half a turn without an argument";
}

TEST_F(action_world_c, PushesGoAlongTheFacingAndToItsRight)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    float arg = 4;
    WithArgument(mo, &arg);
    mo->angle = ANG90;  // facing north
    P_ActMoveFwd(mo);
    EXPECT_NEAR(mo->mom[0], 0, 1e-5);
    EXPECT_NEAR(mo->mom[1], 4, 1e-5);
    P_ActMoveRight(mo);
    EXPECT_NEAR(mo->mom[0], 4, 1e-5) << "north's right is east";
    P_ActMoveUp(mo);
    EXPECT_NEAR(mo->mom[2], 4, 1e-5);
    P_ActStopMoving(mo);
    EXPECT_EQ(mo->mom[0] + mo->mom[1] + mo->mom[2], 0);
}

TEST_F(action_world_c, LightActionsTakeConvertedLightsAsASquareRoot)
{
    // A converted light becomes 10 times the root of its value: 100 stays 100, and 400 gives 10 *
    // 20 = 200. A negative value gives 0 either way.
    struct row_s
    {
        bool converted;
        int value;
        float light;
    } rows[] = {{false, 100, 100}, {true, 100, 100}, {true, 400, 200}, {true, -5, 0}, {false, -5, 0}};
    for (const row_s &row : rows)
    {
        plain.hyperflags = row.converted ? HF_QUADRATIC_COMPAT : 0;
        mobj_s *mo = Spawn(&plain, 0, 0);
        int arg = row.value;
        WithArgument(mo, &arg);
        P_ActDLightSet(mo);
        EXPECT_FLOAT_EQ(mo->dlight.qty, row.light) << row.value;
        EXPECT_FLOAT_EQ(mo->dlight.target, row.light) << row.value;
    }

    mobj_s *mo = Spawn(&plain, 0, 0);
    plain.hyperflags = 0;
    // This action reads two ints, the lowest and the highest light, so the array itself is the
    // argument; both ends are allowed.
    int pair[2] = {10, 265};
    WithArgument(mo, pair);
    for (int i = 0; i < 300; i++)
    {
        P_ActDLightRandom(mo);
        EXPECT_GE(mo->dlight.qty, 10);
        EXPECT_LE(mo->dlight.qty, 265);
    }
    int colour = 0x123456;
    WithArgument(mo, &colour);
    P_ActDLightColour(mo);
    EXPECT_EQ(mo->dlight.color, 0x123456);
}

// The old light's shader goes when the thing becomes a type with a light
// of its own: the renderer makes the new one.
class counting_shader_c : public abstract_shader_c
{
public:
    explicit counting_shader_c(int *deleted) : deleted(deleted) {}
    ~counting_shader_c() override { (*deleted)++; }
    void Sample(multi_color_c *, float, float, float) override {}
    void Corner(multi_color_c *, float, float, float, mobj_s *, bool) override {}
    void WorldMix(GLuint, int, GLuint, float, int *, int, bool, void *, shader_coord_func_t) override {}

private:
    int *deleted;
};

TEST_F(action_world_c, BecomingAnotherTypeTakesItsFieldsAndFreesTheOldLight)
{
    mobjtype_c lamp;
    Make(lamp, "LAMP", mobj_test::S_FOREVER, 30, 70);
    lamp.flags = MF_SOLID;
    lamp.speed = 3;
    lamp.translucency = 0.5f;
    lamp.dlight[0].type = DLITE_MODULATE;
    lamp.dlight[0].radius = 64;
    lamp.dlight[0].colour = 0xFF0000;
    static char idle[] = "IDLE";
    // become.start is left as constructed, and the new type is then entered at its IDLE label;
    // S_TICK is the one state that carries it here.
    table[mobj_test::S_TICK].label = idle;
    lamp.state_grp = {{1, mobj_test::NUM_TEST_STATES - 1}};

    mobj_s *mo = Spawn(&plain, 0, 0);
    int deleted = 0;
    // Ownership passes to the object: the action deletes this shader, so the test must not.
    mo->dlight.shader = new counting_shader_c(&deleted);
    atkdef_c attack;
    mo->currentattack = &attack;
    act_become_info_s become;
    become.info = &lamp;
    WithArgument(mo, &become);
    P_ActBecome(mo);
    table[mobj_test::S_TICK].label = nullptr;

    EXPECT_EQ(mo->info, &lamp);
    EXPECT_EQ(mo->radius, 30);
    EXPECT_EQ(mo->height, 70);
    EXPECT_EQ(mo->speed, 3);
    EXPECT_EQ(mo->flags, MF_SOLID);
    EXPECT_FLOAT_EQ(mo->vis_target, 0.5f);
    EXPECT_EQ(mo->currentattack, nullptr);
    EXPECT_FLOAT_EQ(mo->dlight.target, 64);
    EXPECT_EQ(mo->dlight.color, 0xFF0000);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(mo->dlight.shader, nullptr);
    EXPECT_EQ(mo->next_state, &states[mobj_test::S_TICK]);
}

TEST_F(action_world_c, ABecomeWithoutItsLabelIsFatal)
{
    mobj_s *mo = Spawn(&plain, 0, 0);
    act_become_info_s become;
    become.info = &walker;
    // The label is looked up among the states of the new type. WALKER covers every state but 0,
    // and none of them has this label.
    become.start.label.Set("NOWHERE");
    WithArgument(mo, &become);
    KRAG_EXPECT_FATAL(P_ActBecome(mo), "BECOME action: frame 'NOWHERE' in [WALKER] not found!");
}

TEST_F(action_world_c, JumpsSkinsAndChecks)
{
    mobj_s *mo = Spawn(&walker, 0, 0);
    act_jump_info_s jump;
    jump.chance = 1;
    WithArgument(mo, &jump, mobj_test::S_TICK);
    P_ActJump(mo);
    EXPECT_EQ(mo->next_state, &states[mobj_test::S_TICK]);
    jump.chance = 0;
    // Puts next_state back, or the jump taken above would hide whether this one was refused.
    mo->next_state = mo->state;
    P_ActJump(mo);
    EXPECT_EQ(mo->next_state, mo->state);

    int skin = 7;
    WithArgument(mo, &skin);
    P_ActSetSkin(mo);
    EXPECT_EQ(mo->model_skin, 7);
    skin = 10;
    KRAG_EXPECT_FATAL(P_ActSetSkin(mo), "Thing [WALKER]: Bad skin number 10 in SET_SKIN action.");

    // Long-lasting blood: 1 to 64 seconds by the cube of a draw.
    level_flags.blood = true;
    for (int seed : {0, 7, 100, 1000, 30000})
    {
        // Draws once to learn r, then rewinds the generator so that the action gets the same draw.
        // For r = 128 the cube is 2097152, which shifted down by 18 bits is 8, so the state lasts
        // 8 * 35 + 35 = 315 tics, or 9 seconds. Draws up to 63 give the minimum of 35 tics.
        P_WriteRandomState(seed);
        const int r = P_Random();
        P_WriteRandomState(seed);
        mo->tics = 3;
        P_ActCheckBlood(mo);
        EXPECT_EQ(mo->tics, ((r * r * r) >> 18) * 35 + 35) << r;
        EXPECT_GE(mo->tics, 35);
        EXPECT_LE(mo->tics, 64 * 35);
    }
    mo->tics = -1;
    P_ActCheckBlood(mo);
    EXPECT_EQ(mo->tics, -1) << "a state that lasts for ever stays so";
}

TEST_F(action_world_c, ADroppedItemLandsNearTheFloorAsAnUnsolidDroppedThing)
{
    mobj_s *mo = Spawn(&walker, 100, 100, 40);
    mo->angle = ANG90;
    item.flags = MF_SPECIAL | MF_SOLID;
    walker.dropitem = &item;
    // With no argument the action takes the item from the type's dropitem.
    WithArgument(mo, nullptr);
    P_ActDropItem(mo);
    // New objects go to the head of the list, so the head is the thing just dropped.
    mobj_s *dropped = mobjlisthead;
    ASSERT_EQ(dropped->info, &item);
    EXPECT_FALSE(dropped->flags & MF_SOLID);
    EXPECT_TRUE(dropped->flags & MF_DROPPED);
    EXPECT_LE(std::fabs(dropped->x - 100), walker.radius);
    EXPECT_LE(std::fabs(dropped->y - 100), walker.radius);
    EXPECT_EQ(dropped->z, 0);
    EXPECT_EQ(dropped->angle, ANG90);
    EXPECT_EQ(dropped->spawnpoint.info, &item);
    EXPECT_EQ(dropped->spawnpoint.x, dropped->x);
    EXPECT_EQ(dropped->spawnpoint.flags, 0);
}

// A thing that explodes without a radius and draws no damage hurts
// nobody; it does not end the game.
TEST_F(action_world_c, AnExplosionOfNoSizeIsNoError)
{
    mobj_s *mo = Spawn(&walker, 0, 0);
    walker.explode_damage.val = 0;
    walker.explode_radius = 0;
    P_ActDamageExplosion(mo);
    P_ActThrust(mo);
    SUCCEED();
}

TEST_F(action_world_c, DyingByOwnHandTakesAllTheHealth)
{
    mobj_s *mo = Spawn(&walker, 0, 0);
    mo->health = 50;
    P_ActDie(mo);
    EXPECT_LE(mo->health, 0);
}

TEST_F(action_world_c, AThingThatAlmostStoppedStopsAndIdles)
{
    walker.idle_state = mobj_test::S_TICK;
    // Both parts have to be small, whatever their sign: 0.05 and -0.06 count as stopped, but one
    // part of 0.08 or -0.2 does not. An object already at rest idles as well.
    struct row_s
    {
        float momx, momy;
        bool idles;
    } rows[] = {{0.05f, -0.06f, true}, {0.05f, 0.08f, false}, {-0.2f, 0, false}, {0, 0, true}};
    for (const row_s &row : rows)
    {
        mobj_s *mo = Spawn(&walker, 0, 0);
        mo->mom[0] = row.momx;
        mo->mom[1] = row.momy;
        mo->next_state = mo->state;
        P_ActCheckMoving(mo);
        EXPECT_EQ(mo->next_state == &states[mobj_test::S_TICK], row.idles) << row.momx << ", " << row.momy;
        if (row.idles)
            EXPECT_EQ(mo->mom[0] + mo->mom[1], 0);
        else
            EXPECT_EQ(mo->mom[0], row.momx);
        // Each row spawns at the same spot and walkers are solid, so this one makes room for the
        // next.
        P_RemoveMobj(mo);
    }
}

}  // namespace
