// Map objects in a one-room level: a state table and thing types made by
// hand, so that each row shows one rule of the lifecycle, the state machine
// or the thinker without the shipped content in the way.
#ifndef KRAG_TESTS_PLAY_MOBJ_HARNESS_H
#define KRAG_TESTS_PLAY_MOBJ_HARNESS_H

#include <gtest/gtest.h>

#include <vector>

#include "qsl/sounds.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/g_game.h"
#include "src/engine/n_network.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_level.h"
#include "src/menu/wi_stuff.h"
#include "tests/support/box_level.h"
#include "tests/support/sound_record.h"

namespace mobj_test
{

// Gives tests a fixture that points the engine's global state table at a small local one, builds a
// box level and fills in bare thing types that differ in size, flags and spawn state. Tests spawn
// objects from those types and watch what the engine does to them. The old table is saved on the
// way in and put back on the way out. The call count and the removal target are program-wide and
// outlive a single test.
enum
{
    S_FOREVER = 1,
    S_TICK,
    S_CHAIN,
    S_CHAIN_END = S_CHAIN + 10,
    S_OTHER_CHASE,
    S_TO_OTHER,
    S_OWN_CHASE,
    S_MODEL_A,
    S_MODEL_B,
    S_MODEL_SHORT,
    S_COUNT,
    S_REMOVE,
    S_BOUNCE,
    NUM_TEST_STATES
};

// SetUp does not touch this count, so a test that reads it must zero it first.
inline int counter_calls = 0;
inline mobj_s *remove_target = nullptr;

inline void CountCall(mobj_s *) { counter_calls++; }
inline void RemoveTarget(mobj_s *)
{
    if (remove_target)
        P_RemoveMobj(remove_target);
    // S_REMOVE leads back to itself, so the action can run again on the next tic; clearing the
    // pointer keeps it from removing the same object twice.
    remove_target = nullptr;
}

inline void FillStates(state_s *table)
{
    for (int i = 0; i < NUM_TEST_STATES; i++)
    {
        table[i] = state_s{};
        table[i].md5_anim = -1;
    }
    table[S_FOREVER].tics = -1;
    table[S_TICK].tics = 2;
    table[S_TICK].next_state = S_FOREVER;
    // Ten states of zero tics, S_CHAIN to S_CHAIN + 9, each lead to the next, so the first one to
    // last any time is S_CHAIN_END with 5 tics.
    for (int i = S_CHAIN; i < S_CHAIN_END; i++)
        table[i].next_state = i + 1;
    table[S_CHAIN_END].tics = 5;
    table[S_CHAIN_END].next_state = S_FOREVER;

    static char chase[] = "CHASE";
    table[S_OTHER_CHASE].tics = 3;
    table[S_OTHER_CHASE].label = chase;
    table[S_OTHER_CHASE].next_state = S_FOREVER;
    table[S_TO_OTHER].tics = 1;
    table[S_TO_OTHER].next_state = S_OTHER_CHASE;
    table[S_OWN_CHASE].tics = 4;
    table[S_OWN_CHASE].label = chase;
    table[S_OWN_CHASE].next_state = S_OWN_CHASE;

    for (int i : {S_MODEL_A, S_MODEL_B, S_MODEL_SHORT})
    {
        table[i].flags = STATEF_MODEL;
        table[i].sprite = 1;
        table[i].tics = 4;
        table[i].frame = static_cast<int16_t>(i);
    }
    // Overrides the 4 tics the loop gave it. The frame of a model state is its own index, so no
    // two of them share a frame.
    table[S_MODEL_SHORT].tics = 1;

    table[S_COUNT].tics = 1;
    table[S_COUNT].action = CountCall;
    table[S_COUNT].next_state = S_COUNT;
    table[S_REMOVE].tics = 1;
    table[S_REMOVE].action = RemoveTarget;
    table[S_REMOVE].next_state = S_REMOVE;
    table[S_BOUNCE].tics = -1;
}

class mobj_world_c : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillStates(table);
        saved_states = states;
        saved_num = num_states;
        states = table;
        num_states = NUM_TEST_STATES;

        krag_test::MakeBoxLevel(2048, 0, 256);
        level_flags = default_gameflags;
        leveltime = 0;
        deathmatch = 0;
        gameskill = 2;
        wi_stats = wi_stats_s{};
        N_ResetInterpolater();

        Make(plain, "PLAIN", S_FOREVER, 16, 32);
        Make(walker, "WALKER", S_FOREVER, 20, 56);
        walker.extendedflags = EF_MONSTER;
        walker.flags = MF_SOLID | MF_SHOOTABLE;
        Make(missile, "MISSILE", S_FOREVER, 6, 8);
        missile.flags = MF_MISSILE | MF_NOGRAVITY | MF_DROPOFF;
        missile.death_state = S_FOREVER;
        missile.deathsound = &boom;
        Make(effect, "EFFECT", S_FOREVER, 8, 8);
        Make(item, "ITEM", S_FOREVER, 20, 16);
        item.flags = MF_SPECIAL;
        item.respawneffect = &effect;
        Make(counter, "COUNTER", S_COUNT, 16, 16);
        Make(remover, "REMOVER", S_REMOVE, 16, 16);
        Make(ticker, "TICKER", S_TICK, 16, 16);
        Make(chain, "CHAIN", S_CHAIN, 16, 16);
        Make(chaser, "CHASER", S_FOREVER, 16, 16);
        // Replaces the single range from Make with two, so that the label CHASE occurs in both: at
        // S_OTHER_CHASE in the first range and at S_OWN_CHASE in the second.
        chaser.state_grp = {{S_OTHER_CHASE, S_TO_OTHER}, {S_OWN_CHASE, S_OWN_CHASE}};
    }

    void TearDown() override
    {
        // Objects go while the level, the table and the types they point to still exist; only then
        // is the level freed and the old table put back.
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
        P_RemoveItemsInQue();
        krag_test::FreeBoxLevel();
        states = saved_states;
        num_states = saved_num;
    }

    static void Make(mobjtype_c &type, const char *name, int spawn, float radius, float height)
    {
        type.name = name;
        type.spawn_state = spawn;
        type.radius = radius;
        type.height = height;
        // One range, ends included, over the whole table except state 0.
        type.state_grp = {{1, NUM_TEST_STATES - 1}};
    }

    static mobj_s *Spawn(const mobjtype_c *type, float x, float y, float z = 0)
    {
        return P_MobjCreateObject(x, y, z, type);
    }

    // The player thinks only with a body: a plain one at the centre.
    mobj_s *GiveBody(player_s *p)
    {
        mobj_s *mo = Spawn(&plain, 0, 0);
        mo->player = p;
        p->mo = mo;
        p->playerstate = PS_ALIVE;
        return mo;
    }

    static int CountObjects()
    {
        int n = 0;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            n++;
        return n;
    }

    static int wi_kills() { return wi_stats.total_kills; }
    static int wi_items() { return wi_stats.total_items; }

    // GoogleTest builds a new fixture for each test, so a test may edit a state or a type without
    // the next one seeing it.
    state_s table[NUM_TEST_STATES];
    state_s *saved_states = nullptr;
    int saved_num = 0;
    sfx_s boom = {1, {0}};
    mobjtype_c plain, walker, missile, effect, item, counter, remover, ticker, chain, chaser;
    krag_test::sound_recorder_c sounds;
};

}  // namespace mobj_test

#endif
