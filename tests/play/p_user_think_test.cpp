// The player think on Freedoom's MAP01: the starting inventory the
// definitions give, movement factors on foot, in the air and crouched, the
// body running while it moves and standing once it stops, turning and
// looking with their clamps, jumping, use once per press and the death
// think.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "src/engine/m_math.h"
#include "src/render/r_point.h"
#include "tests/support/sound_record.h"
#include "src/play/p_inter.h"
#include "src/play/p_inventory.h"
#include "tests/play/player_harness.h"

using namespace player_test;

namespace
{

class PlayerThinkTest : public freedoom_player_c
{
protected:
    // One think of the player alone with this command, from rest.
    void Think(const ticcmd_t &cmd)
    {
        p->cmd = cmd;
        P_PlayerThink(p);
    }

    void Rest()
    {
        mobj_s *mo = p->mo;
        mo->mom[0] = mo->mom[1] = mo->mom[2] = 0;
        mo->z = mo->floorz;
        mo->height = mo->info->height;
        mo->extendedflags &= ~EF_CROUCHING;
        mo->reactiontime = 0;
        p->jumpwait = 0;
        p->zoom_fov = 0;
        p->powers[PW_Jetpack] = 0;
        p->swimming = false;
    }
};

TEST_F(PlayerThinkTest, StartsWithWhatItsDefinitionsGive)
{
    EXPECT_EQ(p->playerstate, PS_ALIVE);
    EXPECT_FLOAT_EQ(p->health, 100);
    EXPECT_FLOAT_EQ(p->mo->health, 100);
    EXPECT_EQ(p->ammo[AM_Bullet].num, 50);
    EXPECT_EQ(p->ammo[AM_Bullet].max, 200);
    EXPECT_EQ(p->ammo[AM_Shell].max, 50);
    EXPECT_EQ(p->ammo[AM_Cell].max, 300);
    EXPECT_FLOAT_EQ(p->totalarmour, 0);

    const int fist = SlotOf("FIST");
    const int pistol = SlotOf("PISTOL");
    ASSERT_GE(fist, 0);
    ASSERT_GE(pistol, 0);
    EXPECT_EQ(SlotOf("SHOTGUN"), -1);
    EXPECT_EQ(p->avail_weapons[1], 1);
    EXPECT_EQ(p->avail_weapons[2], 1);
    EXPECT_EQ(p->avail_weapons[3], 0);

    // The pistol is the best usable weapon; it comes up at the first tics
    // and is ready once risen.
    EXPECT_EQ(p->ready_wp, pistol);
    ASSERT_NE(p->psprites[ps_weapon].state, nullptr);
    Run(20, Cmd());
    EXPECT_FLOAT_EQ(p->psprites[ps_weapon].sy, 0);
    EXPECT_EQ(p->psprites[ps_weapon].state, &states[p->weapons[pistol].info->ready_state]);
}

TEST_F(PlayerThinkTest, MomentumFollowsTheMovementFactors)
{
    mobj_s *mo = p->mo;
    const float speed = mo->speed;
    struct row_s
    {
        const char *name;
        int fwd, side;
        bool in_air, crouched;
        float factor;
    } rows[] = {
        {"walking", 50, 0, false, false, 1.0f},
        {"strafing", 0, 40, false, false, 1.0f},
        {"both", 25, -24, false, false, 1.0f},
        {"in the air", 50, 0, true, false, 0.0625f},
        {"crouched", 50, 10, false, true, 0.5f},
    };
    level_flags.crouching = true;
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        Rest();
        mo->angle = ANG90 / 3;
        if (row.in_air)
            mo->z = mo->floorz + 100;
        if (row.crouched)
        {
            mo->height = mo->info->crouchheight;
            mo->extendedflags |= EF_CROUCHING;
        }
        Think(Cmd(row.fwd, row.side));
        const float b = speed * 0.03125f * row.factor;
        const float ca = M_Cos(mo->angle), sa = M_Sin(mo->angle);
        EXPECT_NEAR(mo->mom[0], b * (row.fwd * ca + row.side * sa), 1e-4);
        EXPECT_NEAR(mo->mom[1], b * (row.fwd * sa - row.side * ca), 1e-4);
        EXPECT_FLOAT_EQ(mo->mom[2], 0);
    }

    // Momentum over several whole tics: the thinker's friction between
    // the pushes keeps it below n pushes and above one.
    Rest();
    mo->angle = 0;
    Run(10, Cmd(50));
    EXPECT_GT(mo->mom[0], speed * 0.03125f * 50);
    EXPECT_LT(mo->mom[0], speed * 0.03125f * 50 * 10);
}

// Gives the player back the builder it had (a bot's own, which its bot is
// freed through) once a script has driven it.
class builder_kept_c
{
public:
    explicit builder_kept_c(player_s *p) : p(p), builder(p->builder), data(p->build_data) {}
    ~builder_kept_c()
    {
        p->builder = builder;
        p->build_data = data;
    }

private:
    player_s *p;
    ticcmd_builder_t builder;
    void *data;
};

// The body runs through its walking states while its player moves and is
// back in its standing state a few tics after the player stops; a second
// player's body (its own thing type, here under a script in place of the
// bot's own commands) does the same.
TEST_F(PlayerThinkTest, TheBodyRunsWhileMovingAndStandsOnceStopped)
{
    struct row_s
    {
        const char *body;
        int bots;
    } rows[] = {
        {"OUR_HERO", 0},
        {"PLAYER2", 1},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.body);
        krag_test::new_game_s game;
        game.bots = row.bots;
        ASSERT_TRUE(krag_test::StartNewGame("MAP01", game));
        p = nullptr;
        for (player_s *each : players)
            if (each && each->mo && each->mo->info->name == row.body)
                p = each;
        ASSERT_NE(p, nullptr);
        const builder_kept_c kept(p);
        mobj_s *mo = p->mo;
        const mobjtype_c *info = mo->info;
        ASSERT_NE(info->chase_state, 0);
        ASSERT_EQ(mo->state, &states[info->idle_state]);

        // The walking loop: the states from the first walking one until it
        // comes round again.
        std::vector<const state_s *> walk;
        for (int n = info->chase_state; n && walk.size() < 64; n = states[n].next_state)
        {
            walk.push_back(&states[n]);
            if (states[n].next_state == info->chase_state)
                break;
        }
        auto walking = [&] { return std::count(walk.begin(), walk.end(), mo->state) > 0; };

        // Every tic of a steady walk, past its first steps, shows a walking
        // frame, and the frames change as it goes.
        Run(10, Cmd(25));
        std::set<const state_s *> shown;
        for (int tic = 0; tic < 24; tic++)
        {
            const float x = mo->x, y = mo->y;
            Run(1, Cmd(25));
            ASSERT_TRUE(mo->x != x || mo->y != y) << "tic " << tic;
            EXPECT_TRUE(walking()) << "tic " << tic;
            shown.insert(mo->state);
        }
        EXPECT_GT(shown.size(), 1u);

        // Stopped: the body slides on, running, while its smoothed speed
        // stays at 1 or more, and stands within a walking frame (and the
        // short wait before the change) of it falling below; it then stays
        // standing.
        int slow_at = -1, stood_at = -1;
        for (int tic = 0; tic < 2 * 35 && stood_at < 0; tic++)
        {
            Run(1, Cmd());
            if (slow_at < 0 && p->actual_speed < 1)
                slow_at = tic;
            if (mo->state == &states[info->idle_state])
            {
                stood_at = tic;
            }
            else if (slow_at < 0)
            {
                EXPECT_TRUE(walking()) << "tic " << tic;
            }
        }
        ASSERT_GE(slow_at, 0);
        ASSERT_GE(stood_at, slow_at);
        EXPECT_LE(stood_at - slow_at, 8);
        Run(20, Cmd());
        EXPECT_EQ(mo->state, &states[info->idle_state]);
    }
}

TEST_F(PlayerThinkTest, TurningLookingAndTheirClamps)
{
    mobj_s *mo = p->mo;
    level_flags.mlook = true;
    Rest();

    ticcmd_t turn = Cmd();
    turn.turn_delta = 1000;
    turn.look_delta = 400;
    const angle_t a0 = mo->angle;
    Think(turn);
    EXPECT_EQ(mo->angle, a0 - (1000u << 16));
    EXPECT_EQ(mo->vertangle, 400u << 16);

    // Zoomed: a quarter in both axes, rounded toward zero.
    p->zoom_fov = 10;
    mo->vertangle = 0;
    const angle_t a1 = mo->angle;
    turn.turn_delta = -1003;
    turn.look_delta = 403;
    Think(turn);
    EXPECT_EQ(mo->angle, a1 + (250u << 16));
    EXPECT_EQ(mo->vertangle, 100u << 16);

    // Up past 75 degrees stops at the limit; a look that would wrap past
    // 180 degrees stays at the limit of its own side.
    p->zoom_fov = 0;
    turn.turn_delta = 0;
    struct row_s
    {
        int32_t from;
        int16_t look;
        int32_t want;
    } rows[] = {
        {800000000, 2000, 894784832},
        {894784832, 32767, 894784832},
        {-800000000, -2000, -894784833},
        {-894784833, -32768, -894784833},
        {0, 100, 100 * 65536},
    };
    for (const row_s &row : rows)
    {
        mo->vertangle = static_cast<angle_t>(row.from);
        turn.look_delta = row.look;
        Think(turn);
        EXPECT_EQ(static_cast<int32_t>(mo->vertangle), row.want) << row.from << " " << row.look;
    }

    // Centre view, and no looking at all without mouse look.
    Think(Cmd(0, 0, 0, 0, XBUTTON_CENTER));
    EXPECT_EQ(mo->vertangle, 0u);
    level_flags.mlook = false;
    mo->vertangle = 1234;
    turn.look_delta = 50;
    Think(turn);
    EXPECT_EQ(mo->vertangle, 0u);
}

TEST_F(PlayerThinkTest, JumpHeightAndDelay)
{
    mobj_s *mo = p->mo;
    // Freedoom's player has no jump of its own: give its type one.
    mobjtype_c *type = const_cast<mobjtype_c *>(mo->info);
    const float saved_height = type->jumpheight;
    const int saved_delay = type->jump_delay;
    type->jumpheight = 10;
    type->jump_delay = 20;
    level_flags.jumping = true;
    Rest();

    Think(Cmd(0, 0, 20));
    EXPECT_FLOAT_EQ(mo->mom[2], mo->info->jumpheight / 1.4f);
    // The think counts the wait down once in the same tic.
    EXPECT_EQ(p->jumpwait, mo->info->jump_delay - 1);

    // While the wait runs no second jump starts, even on the ground.
    mo->mom[2] = 0;
    Think(Cmd(0, 0, 20));
    EXPECT_FLOAT_EQ(mo->mom[2], 0);

    // A small up move is no jump; without the level's jumping nothing.
    Rest();
    Think(Cmd(0, 0, 4));
    EXPECT_FLOAT_EQ(mo->mom[2], 0);
    level_flags.jumping = false;
    Think(Cmd(0, 0, 20));
    EXPECT_FLOAT_EQ(mo->mom[2], 0);

    type->jumpheight = saved_height;
    type->jump_delay = saved_delay;
}

TEST_F(PlayerThinkTest, TeleportFreezeAndTheJustAttackedPull)
{
    mobj_s *mo = p->mo;
    Rest();
    mo->reactiontime = 2;
    Think(Cmd(50));
    EXPECT_EQ(mo->reactiontime, 1);
    EXPECT_FLOAT_EQ(mo->mom[0], 0);

    Rest();
    mo->angle = 0;
    mo->flags |= MF_JUSTATTACKED;
    ticcmd_t c = Cmd(-30, 20);
    c.turn_delta = 500;
    const angle_t a0 = mo->angle;
    Think(c);
    EXPECT_FALSE(mo->flags & MF_JUSTATTACKED);
    EXPECT_EQ(mo->angle, a0);
    EXPECT_NEAR(mo->mom[0], mo->speed * 0.03125f * 64, 1e-4);
    EXPECT_NEAR(mo->mom[1], 0, 1e-4);
}

TEST_F(PlayerThinkTest, PowersRunOutKeepAndFlicker)
{
    mobj_s *mo = p->mo;
    p->powers[PW_Invulnerable] = 2;
    p->keep_powers = 1 << PW_Invulnerable;
    p->powers[PW_PartInvis] = 129;
    Think(Cmd());
    EXPECT_FLOAT_EQ(p->powers[PW_Invulnerable], 1);
    EXPECT_NE(p->effect_colourmap, nullptr);
    EXPECT_EQ(p->effect_left, 1);
    EXPECT_TRUE(mo->flags & MF_FUZZY);  // 128 left
    Think(Cmd());
    EXPECT_FLOAT_EQ(p->powers[PW_Invulnerable], -1);
    Think(Cmd());
    EXPECT_FLOAT_EQ(p->powers[PW_Invulnerable], -1);

    // The flicker of the last 128 tics: on while the value modulo 16 is 8
    // or more.
    p->powers[PW_PartInvis] = 121;
    Think(Cmd());  // 120: 8 modulo 16
    EXPECT_TRUE(mo->flags & MF_FUZZY);
    p->powers[PW_PartInvis] = 120;
    Think(Cmd());  // 119: 7
    EXPECT_FALSE(mo->flags & MF_FUZZY);
    p->powers[PW_PartInvis] = -1;
    Think(Cmd());
    EXPECT_FALSE(mo->flags & MF_FUZZY);

    // A power that lasts longer than an int counts shows its effect as long
    // as any other.
    p->powers[PW_NightVision] = 1e30f;
    Think(Cmd());
    EXPECT_EQ(p->effect_left, 175);

    // A dead player's powers are cut to one tic at the next think.
    p->powers[PW_NightVision] = 500;
    p->playerstate = PS_DEAD;
    Think(Cmd());
    EXPECT_FLOAT_EQ(p->powers[PW_NightVision], 1);
    EXPECT_FLOAT_EQ(p->powers[PW_Invulnerable], -1);
    Think(Cmd());
    EXPECT_FLOAT_EQ(p->powers[PW_NightVision], 0);
}

TEST_F(PlayerThinkTest, DeathTurnsTowardTheAttackerAndUseIsReborn)
{
    mobj_s *mo = p->mo;
    mobj_s *foe = P_MobjCreateObject(mo->x + 500, mo->y + 500, mo->z, mo->info);
    p->attacker = foe;
    p->playerstate = PS_DEAD;
    mo->angle = 0;
    mo->vertangle = 0;
    p->damagecount = 10;

    // A fifth of 45 degrees passes the 5-degree step: the step is taken.
    Think(Cmd());
    EXPECT_EQ(static_cast<int32_t>(mo->angle), 59652323);
    for (int i = 0; i < 40; i++)
        Think(Cmd());
    const angle_t want = R_PointToAngle(mo->x, mo->y, foe->x, foe->y);
    EXPECT_EQ(mo->angle, want);

    // A removed attacker is dropped at the next think.
    P_RemoveMobj(foe);
    Think(Cmd());
    EXPECT_EQ(p->attacker, nullptr);
    EXPECT_EQ(p->playerstate, PS_DEAD);

    // Use while dead is reborn on the first tic.
    Think(Cmd(0, 0, 0, BUTTON_USE));
    EXPECT_EQ(p->playerstate, PS_REBORN);
}

TEST_F(PlayerThinkTest, CrouchingGoesDownAndUpTwoUnitsATic)
{
    mobj_s *mo = p->mo;
    // Freedoom's player does not crouch by itself: give its type a height.
    mobjtype_c *type = const_cast<mobjtype_c *>(mo->info);
    const float saved_crouch = type->crouchheight;
    type->crouchheight = 28;
    level_flags.crouching = true;
    Rest();
    const float stand = mo->info->height;
    const float low = mo->info->crouchheight;

    // Down two units a tic while the key is held.
    Think(Cmd(0, 0, -20));
    EXPECT_FLOAT_EQ(mo->height, stand - 2);
    while (mo->height > low)
        Think(Cmd(0, 0, -20));
    EXPECT_FLOAT_EQ(mo->height, low);
    EXPECT_TRUE(mo->extendedflags & EF_CROUCHING);

    // Released under MAP01's open ceiling: two units a tic back up (the
    // written-map test keeps a player down under a low gap).
    Think(Cmd());
    EXPECT_FLOAT_EQ(mo->height, low + 2);
    while (mo->height < stand)
        Think(Cmd());
    EXPECT_FLOAT_EQ(mo->height, stand);
    EXPECT_FALSE(mo->extendedflags & EF_CROUCHING);
    type->crouchheight = saved_crouch;
}

TEST_F(PlayerThinkTest, SwimmingAndFlyingMoveAlongTheViewPitch)
{
    mobj_s *mo = p->mo;
    level_flags.mlook = true;
    Rest();
    p->swimming = true;
    mo->angle = 0;
    mo->vertangle = ANG45 / 2;
    Think(Cmd(40, 0, 0));
    const float b = mo->speed * 0.03125f, a = mo->speed * 0.015625f;
    const float cv = M_Cos(mo->vertangle), sv = M_Sin(mo->vertangle);
    EXPECT_NEAR(mo->mom[0], b * 40 * cv, 1e-3);
    EXPECT_NEAR(mo->mom[2], a * 40 * sv, 1e-3);

    // A ladder climbs at the full vertical rate.
    Rest();
    mo->on_ladder = 0;
    Think(Cmd(0, 0, 30));
    EXPECT_NEAR(mo->mom[2], a * 30, 1e-4);
    mo->on_ladder = -1;
}

TEST_F(PlayerThinkTest, JetpackSoundsSputterAtTheEnd)
{
    krag_test::sound_recorder_c sounds;
    Rest();
    p->powers[PW_Jetpack] = 177;
    leveltime = 4;
    Think(Cmd(0, 0, 10));  // 177 left while moving: the full set
    ASSERT_EQ(sounds.started.size(), 1u);
    EXPECT_EQ(sounds.started[0].sound, sfx_jprise);

    sounds.started.clear();
    p->powers[PW_Jetpack] = 175;
    Think(Cmd(0, 0, 10));  // 175 left: only the sputter, on tics whose bits 1 and 3 are clear
    ASSERT_EQ(sounds.started.size(), 1u);
    EXPECT_EQ(sounds.started[0].sound, sfx_jpflow);
    sounds.started.clear();
    leveltime = 2;
    Think(Cmd(0, 0, 10));
    EXPECT_TRUE(sounds.started.empty());
    leveltime = 0;
}

TEST_F(PlayerThinkTest, UseActsOncePerPress)
{
    Think(Cmd(0, 0, 0, BUTTON_USE));
    EXPECT_TRUE(p->usedown);
    Think(Cmd(0, 0, 0, BUTTON_USE));
    EXPECT_TRUE(p->usedown);
    Think(Cmd());
    EXPECT_FALSE(p->usedown);
}

}  // namespace

// A patch that gives the player's standing frame a duration sends the body
// to the null state; the player goes on in it, whichever way it was sent.
TEST_F(PlayerThinkTest, StatesRunningOutLeaveThePlayersBodyInPlace)
{
    struct route_s
    {
        const char *name;
        void (*send)(mobj_s *);
    };
    const route_s routes[] = {
        {"the state clock", [](mobj_s *mo) { P_SetMobjStateDeferred(mo, 0, 0); }},
        {"an immediate change", [](mobj_s *mo) { EXPECT_FALSE(P_SetMobjState(mo, 0)); }},
        {"a redirected change", [](mobj_s *mo) { EXPECT_FALSE(P_SetMobjState2(mo, 0)); }},
    };
    for (const route_s &route : routes)
    {
        SCOPED_TRACE(route.name);
        StartMap("MAP01");
        mobj_s *mo = p->mo;
        const state_s *held = mo->state;
        route.send(mo);

        Run(2, Cmd());
        ASSERT_FALSE(mo->isRemoved());
        EXPECT_EQ(mo->state, held);

        // Past the removal queue's countdown, walking (which takes the
        // body on to its walking states).
        const float x = mo->x;
        Run(REMOVE_COUNTDOWN + 10, Cmd(25));
        ASSERT_EQ(p->mo, mo);
        EXPECT_FALSE(mo->isRemoved());
        EXPECT_NE(mo->x, x);
    }
}

// What a patch does to the standing frame: a duration and no successor.
// The state table is shared by every test of the program, so the frame is
// given back afterwards.
class patched_frame_c
{
public:
    patched_frame_c(int n, int tics) : frame(states[n]), saved(states[n])
    {
        frame.tics = tics;
        frame.next_state = 0;
    }
    ~patched_frame_c() { frame = saved; }

private:
    state_s &frame;
    const state_s saved;
};

// The state a sequence comes to rest in: the first without an end.
static const state_s *RestingState(int n)
{
    while (states[n].tics != -1 && states[n].next_state)
        n = states[n].next_state;
    return &states[n];
}

// Held in its last state after such a patch, the body still fires, feels
// pain, walks and dies through its own states, and each sequence (walking
// once the player has stopped) leaves it held again; a second body standing
// for the player (a doll) whose states run out goes away as any other
// object does.
TEST_F(PlayerThinkTest, AHeldBodyStillTakesItsLaterStates)
{
    mobj_s *mo = p->mo;
    const mobjtype_c *info = mo->info;
    const int stand = info->idle_state;
    patched_frame_c patch(stand, 3);
    P_SetMobjState(mo, stand);
    Run(20, Cmd());
    ASSERT_FALSE(mo->isRemoved());
    ASSERT_EQ(mo->state, &states[stand]);

    // Each change is taken at the body's next pass; the random ones (pain)
    // get a few tries.
    auto reaches = [&](int target, const ticcmd_t &cmd, void (*cause)(mobj_s *)) {
        for (int i = 0; i < 20; i++)
        {
            if (cause)
                cause(mo);
            Run(1, cmd);
            if (mo->state == &states[target])
                return true;
        }
        return false;
    };
    struct route_s
    {
        const char *name;
        int target;
        ticcmd_t cmd;
        void (*cause)(mobj_s *);
    };
    const route_s routes[] = {
        {"firing", info->missile_state, Cmd(0, 0, 0, BUTTON_FIRE), nullptr},
        {"pain", info->pain_state, Cmd(),
         [](mobj_s *body) { P_DamageMobj(body, nullptr, nullptr, 1, nullptr, false); }},
        {"walking", info->chase_state, Cmd(25), nullptr},
    };
    for (const route_s &route : routes)
    {
        SCOPED_TRACE(route.name);
        ASSERT_NE(route.target, 0);
        EXPECT_TRUE(reaches(route.target, route.cmd, route.cause));
        Run(60, Cmd());
        ASSERT_EQ(p->mo, mo);
        EXPECT_FALSE(mo->isRemoved());
        EXPECT_EQ(mo->state, &states[stand]);
    }

    // Killed: the death states run to their end, the body stays the
    // player's.
    P_DamageMobj(mo, nullptr, nullptr, mo->health + 10, nullptr, false);
    EXPECT_EQ(p->playerstate, PS_DEAD);
    EXPECT_TRUE(reaches(info->death_state, Cmd(), nullptr));
    Run(100, Cmd());
    ASSERT_EQ(p->mo, mo);
    EXPECT_FALSE(mo->isRemoved());
    EXPECT_EQ(mo->state, RestingState(info->death_state));

    mobj_s *doll = P_MobjCreateObject(mo->x + 64, mo->y, mo->z, info);
    doll->player = p;
    P_SetMobjState(doll, stand);
    Run(10, Cmd());
    EXPECT_TRUE(doll->isRemoved());
}
