// A bot in Freedoom's MAP01: the console player made a bot, with helpers
// to set its inventory and to put things in front of it.
#ifndef KRAG_TESTS_PLAY_BOT_HARNESS_H
#define KRAG_TESTS_PLAY_BOT_HARNESS_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/play/p_bot.h"
#include "src/play/p_inventory.h"
#include "src/play/p_mobj.h"
#include "tests/play/player_harness.h"

namespace bot_test
{

class freedoom_bot_c : public player_test::freedoom_player_c
{
protected:
    void SetUp() override
    {
        player_test::freedoom_player_c::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        P_BotCreate(p, false);
        bot = static_cast<bot_s *>(p->build_data);
        saved_skill = bot_skill;
    }

    void TearDown() override
    {
        bot_skill = saved_skill;
        numplayers = 1;
        deathmatch = 0;
        player_test::freedoom_player_c::TearDown();
    }

    // Only these weapons, each with `ammo` of its ammunition; the first is
    // in hand and none is pending.
    void Arm(std::initializer_list<const char *> names, int ammo)
    {
        for (playerweapon_t &w : p->weapons)
            w = playerweapon_t{};
        for (playerammo_t &a : p->ammo)
            a.num = 0;
        p->ready_wp = -1;
        p->pending_wp = -2;
        for (const char *name : names)
        {
            weapondef_c *w = weapondefs.Lookup(name);
            ASSERT_NE(w, nullptr) << name;
            int slot = -1;
            ASSERT_TRUE(P_AddWeapon(p, w, &slot)) << name;
            if (p->ready_wp < 0)
                p->ready_wp = slot;
            if (w->ammo[0] >= 0)
                p->ammo[w->ammo[0]].num = ammo;
        }
    }

    const char *WeaponName(int slot) const
    {
        return slot >= 0 ? p->weapons[slot].info->name.c_str() : "none";
    }

    // A thing of the named type `distance` units ahead of the body.
    mobj_s *Ahead(const char *type, float distance, angle_t off = 0) const
    {
        const mobjtype_c *info = mobjtypes.Lookup(type);
        const angle_t a = p->mo->angle + off;
        return P_MobjCreateObject(p->mo->x + distance * M_Cos(a), p->mo->y + distance * M_Sin(a),
                                  p->mo->z, info);
    }

    bot_s *bot = nullptr;
    int saved_skill = 1;
};

}  // namespace bot_test

#endif
