// Combat in a one-room level with hand-made thing types and a state table
// whose states bear the labels damage and death look for, so that each row
// shows one rule of damage, death, contacts or guidance.
#ifndef KRAG_TESTS_PLAY_COMBAT_HARNESS_H
#define KRAG_TESTS_PLAY_COMBAT_HARNESS_H

#include <gtest/gtest.h>

#include <string>

#include "qsl/attacks.h"
#include "qsl/sounds.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/m_random.h"
#include "src/engine/n_network.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/menu/wi_stuff.h"
#include "tests/support/box_level.h"
#include "tests/support/sound_record.h"

namespace combat_test
{

enum
{
    S_FOREVER = 1,
    S_IDLE,
    S_CHASE,
    S_PAIN,
    S_DEATH,
    S_OVERKILL,
    S_HURT,
    S_HURT_NEXT,
    S_FRY,
    S_SPLAT,
    S_TOUCH,
    // Only types whose states reach this far have weak spots' states.
    S_WEAKPAIN,
    S_WEAKDEATH,
    NUM_COMBAT_STATES
};

inline const char *const state_labels[NUM_COMBAT_STATES] = {
    nullptr, nullptr, "IDLE", "CHASE", "PAIN",     "DEATH",    "OVERKILL",
    "HURT",  nullptr, "FRY",  "SPLAT", "TOUCH", "WEAKPAIN", "WEAKDEATH"};

class combat_world_c : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < NUM_COMBAT_STATES; i++)
        {
            table[i] = state_s{};
            table[i].md5_anim = -1;
            table[i].tics = -1;
            table[i].next_state = i;
            table[i].label = const_cast<char *>(state_labels[i]);
        }
        saved_states = states;
        saved_num = num_states;
        states = table;
        num_states = NUM_COMBAT_STATES;

        krag_test::MakeBoxLevel(2048, 0, 256);
        level_flags = default_gameflags;
        leveltime = 0;
        deathmatch = 0;
        gameskill = 2;
        numplayers = 0;
        wi_stats = wi_stats_s{};
        N_ResetInterpolater();

        Make(monster, "MONSTER", 20, 56);
        monster.flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
        monster.extendedflags = EF_MONSTER;
        monster.idle_state = S_IDLE;
        monster.chase_state = S_CHASE;
        monster.pain_state = S_PAIN;
        monster.death_state = S_DEATH;
        monster.overkill_state = S_OVERKILL;
        Make(other, "OTHER", 20, 56);
        other.flags = MF_SOLID | MF_SHOOTABLE;
        other.death_state = S_DEATH;
        Make(hero, "HERO", 16, 56);
        hero.flags = MF_SOLID | MF_SHOOTABLE | MF_PICKUP;
        hero.death_state = S_DEATH;
        Make(missile, "MISSILE", 6, 8);
        missile.flags = MF_MISSILE | MF_NOGRAVITY | MF_DROPOFF;
        missile.death_state = S_DEATH;

        bullet.attack_class = 1;
        bullet.damage.val = 10;
        bullet.attackstyle = ATK_SHOT;
    }

    void TearDown() override
    {
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
        P_RemoveItemsInQue();
        krag_test::FreeBoxLevel();
        states = saved_states;
        num_states = saved_num;
        numplayers = 0;
    }

    static void Make(mobjtype_c &type, const char *name, float radius, float height)
    {
        type.name = name;
        type.spawn_state = S_FOREVER;
        type.radius = radius;
        type.height = height;
        type.spawnhealth = 100;
        type.mass = 100;
        type.shotheight = 0.5f;
        type.state_grp = {{1, S_TOUCH}};
    }

    // A new object of the type that has entered its start state, as after
    // its first thinker pass.
    static mobj_s *Spawn(const mobjtype_c *type, float x, float y, float z = 0)
    {
        mobj_s *mo = P_MobjCreateObject(x, y, z, type);
        mo->tics = -1;
        return mo;
    }

    // A player in slot pnum with a body of the hero type at (x, y).
    player_s *MakePlayer(int pnum, float x, float y)
    {
        P_CreatePlayer(pnum, false);
        player_s *p = players[pnum];
        p->Reborn();
        if (numplayers == 1)
        {
            consoleplayer1 = displayplayer = pnum;
            p->playerflags |= PFLAG_CONSOLE;
        }
        mobj_s *mo = Spawn(&hero, x, y);
        mo->player = p;
        p->mo = mo;
        p->playerstate = PS_ALIVE;
        p->health = mo->health;
        return p;
    }

    // The state the object enters at its next pass, or -1 for none asked.
    static int NextState(const mobj_s *mo)
    {
        if (mo->tics != 0 || !mo->next_state)
            return -1;
        return static_cast<int>(mo->next_state - states);
    }

    state_s table[NUM_COMBAT_STATES];
    state_s *saved_states = nullptr;
    int saved_num = 0;
    mobjtype_c monster, other, hero, missile;
    atkdef_c bullet;
    krag_test::sound_recorder_c sounds;
};

}  // namespace combat_test

#endif
