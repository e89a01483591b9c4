// The condition chains of radius trigger scripts: each type, negated, with
// and without a player.
#include <gtest/gtest.h>

#include "qsl/benefits.h"
#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"

namespace
{
// Evaluates script conditions against small hand-made worlds: an object with a player, and a
// second object without one. A table pairs each condition with a function that makes it true, and
// the test checks it before and after that change, plain and negated, on both objects. Further
// tests pin the exact limits of the amounts and the rules for chains. The object with the player
// points into its own world, so a world must be built in place and not copied.
struct world_s
{
    player_s player = {};
    mobj_s body = {};
    mobj_s thing = {};  // no player
    // Only an address to compare with: it really points at the thing, which is enough to tell one
    // weapon from another.
    weapondef_c *weapon = reinterpret_cast<weapondef_c *>(&thing);

    world_s()
    {
        body.player = &player;
        body.health = 50;
        thing.health = 50;
    }
};

// Covers the conditions that are described by a number. For a weapon the caller must fill in
// sub.weap afterwards.
condition_check_s Cond(int type, float amount = 0, int sub = 0, bool negate = false)
{
    condition_check_s c = {};
    c.type = type;
    c.amount = amount;
    c.sub.type = sub;
    c.negate = negate;
    return c;
}
}

TEST(ConditionTest, EachTypeHoldsAndFails)
{
    world_s w;
    player_s &p = w.player;
    struct case_s
    {
        const char *what;
        condition_check_s cond;
        void (*make_true)(world_s &);
    };
    // Each change only just satisfies its condition: 19.6 is rounded to 20 armour and 4.5 to 5
    // rounds, and a power timer of 11 exceeds 10. The key value 0x14 names two keys, and holding
    // one of them, 0x4, is enough.
    const case_s cases[] = {
        {"armour", Cond(COND_ARMOUR, 19.6f, 2), [](world_s &w) { w.player.armours[2] = 20; }},
        {"any armour", Cond(COND_ARMOUR, 30, COND_ANY_ARMOUR),
         [](world_s &w) { w.player.totalarmour = 30; }},
        {"key", Cond(COND_KEY, 0, 0x14), [](world_s &w) { w.player.cards = 0x4; }},
        {"weapon", Cond(COND_WEAPON),
         [](world_s &w) {
             // A high slot is used so that the check has to search the player's weapons; the slot
             // must both match and be owned.
             w.player.weapons[9].info = w.weapon;
             w.player.weapons[9].owned = true;
         }},
        {"powerup", Cond(COND_POWERUP, 10, 3), [](world_s &w) { w.player.powers[3] = 11; }},
        {"ammo", Cond(COND_AMMO, 4.5f, 1), [](world_s &w) { w.player.ammo[1].num = 5; }},
        {"jumping", Cond(COND_JUMPING), [](world_s &w) { w.player.jumpwait = 1; }},
        {"crouching", Cond(COND_CROUCHING), [](world_s &w) { w.body.extendedflags = 0x2000000; }},
        {"swimming", Cond(COND_SWIMMING), [](world_s &w) { w.player.swimming = true; }},
        {"attacking", Cond(COND_ATTACKING), [](world_s &w) { w.player.cmd.button_bits = BUTTON_FIRE; }},
        {"second attack", Cond(COND_ATTACKING),
         [](world_s &w) { w.player.cmd.xbutton_bits = XBUTTON_ALT_ATTACK; }},
        {"rampaging", Cond(COND_RAMPAGING), [](world_s &w) { w.player.attackdown_count = 70; }},
        {"using", Cond(COND_USING), [](world_s &w) { w.player.cmd.button_bits = BUTTON_USE; }},
        {"action1", Cond(COND_ACTION1), [](world_s &w) { w.player.cmd.xbutton_bits = XBUTTON_ACTION1; }},
        {"action2", Cond(COND_ACTION2), [](world_s &w) { w.player.cmd.xbutton_bits = XBUTTON_ACTION2; }},
        {"walking", Cond(COND_WALKING),
         [](world_s &w) {
             w.player.actual_speed = 1.5f;
             w.body.floorz = w.body.z;
         }},
    };
    for (const case_s &c : cases)
    {
        world_s fresh;
        condition_check_s cond = c.cond;
        // The weapon's address differs in each world, so the table cannot hold it. It is set
        // before the negated copy is made, so both have it.
        if (cond.type == COND_WEAPON)
            cond.sub.weap = fresh.weapon;
        condition_check_s negated = cond;
        negated.negate = true;

        // Must fail first, otherwise the success after the change would prove nothing.
        EXPECT_FALSE(G_CheckConditions(&fresh.body, &cond)) << c.what;
        EXPECT_TRUE(G_CheckConditions(&fresh.body, &negated)) << c.what;
        c.make_true(fresh);
        EXPECT_TRUE(G_CheckConditions(&fresh.body, &cond)) << c.what;
        EXPECT_FALSE(G_CheckConditions(&fresh.body, &negated)) << c.what;
        // Without a player it fails, negated or not.
        EXPECT_FALSE(G_CheckConditions(&fresh.thing, &cond)) << c.what;
        EXPECT_FALSE(G_CheckConditions(&fresh.thing, &negated)) << c.what;
    }
    (void)p;
}

TEST(ConditionTest, BoundariesOfTheAmounts)
{
    world_s w;
    // Walking needs more than a speed of 1 and the feet on the floor.
    w.player.actual_speed = 1.0f;
    condition_check_s walking = Cond(COND_WALKING);
    EXPECT_FALSE(G_CheckConditions(&w.body, &walking));
    w.player.actual_speed = 3;
    // The speed is now sufficient, so being 10 above the floor is the only reason left to fail.
    w.body.z = 10;
    w.body.floorz = 0;
    EXPECT_FALSE(G_CheckConditions(&w.body, &walking));

    // The power timer must exceed the amount; ammunition reach the rounded one.
    w.player.powers[0] = 10;
    // A timer equal to the amount is not enough: 10 > 10 is false.
    condition_check_s power = Cond(COND_POWERUP, 10, 0);
    EXPECT_FALSE(G_CheckConditions(&w.body, &power));
    w.player.ammo[0].num = 4;
    // 4.4 rounds to 4, which 4 rounds satisfy, while 4.5 rounds to 5 and they do not.
    condition_check_s ammo = Cond(COND_AMMO, 4.4f, 0);
    EXPECT_TRUE(G_CheckConditions(&w.body, &ammo));
    ammo.amount = 4.5f;
    EXPECT_FALSE(G_CheckConditions(&w.body, &ammo));
    // One below the 70 that counted as rampaging in the table above.
    w.player.attackdown_count = 69;
    condition_check_s rampage = Cond(COND_RAMPAGING);
    EXPECT_FALSE(G_CheckConditions(&w.body, &rampage));
}

TEST(ConditionTest, HealthNeedsNoPlayerAndChainsNeedEveryCondition)
{
    world_s w;
    // Health equal to the amount is enough, so 50 passes and 51 fails.
    condition_check_s health = Cond(COND_HEALTH, 50);
    EXPECT_TRUE(G_CheckConditions(&w.thing, &health));
    health.amount = 51;
    EXPECT_FALSE(G_CheckConditions(&w.thing, &health));
    health.negate = true;
    // Health belongs to the object itself, so negation works here, whereas conditions that need a
    // player fail both ways without one.
    EXPECT_TRUE(G_CheckConditions(&w.thing, &health));

    // The empty chain and the empty condition hold, negated or not.
    EXPECT_TRUE(G_CheckConditions(&w.thing, nullptr));
    condition_check_s none = Cond(COND_NONE, 0, 0, true);
    EXPECT_TRUE(G_CheckConditions(&w.thing, &none));

    condition_check_s key = Cond(COND_KEY, 0, 1);
    condition_check_s low = Cond(COND_HEALTH, 10);
    // The health condition holds throughout, so the result depends on the key that follows it in
    // the chain: cards 1 matches key 1, cards 2 does not.
    low.next = &key;
    w.player.cards = 1;
    EXPECT_TRUE(G_CheckConditions(&w.body, &low));
    w.player.cards = 2;
    EXPECT_FALSE(G_CheckConditions(&w.body, &low));
}
