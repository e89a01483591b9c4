// Benefits, pick-up effects and conditions: each text form into its record,
// the warnings that drop a value, the fatal effect errors, the chain rules,
// and the berserk extras of things.
#include <gtest/gtest.h>

#include "tests/qsl/defs_harness.h"
#include "tests/support/fatal.h"

using qsl_test::ReadThings;
using qsl_test::Thing;

namespace
{
// Parses single benefit, effect and condition strings and compares the records they produce, then
// reads whole things to see how several benefits combine. Two weapons are defined before each
// test, because weapon names are looked up while the text is parsed. Benefits and effects are
// linked onto a chain whose head the caller passes in and must free. A bad benefit or condition is
// logged and dropped, while nearly all the bad effects tried here are fatal.
class QslBenefits : public qsl_test::DefsTest
{
protected:
    void SetUp() override
    {
        qsl_test::DefsTest::SetUp();
        qsl_test::ReadWeapons("[FIST]\nSTATES(READY) = PUNG:A:1:NORMAL:READY;\n"
                              "[PISTOL]\nSTATES(READY) = PISG:A:1:NORMAL:READY;\n");
    }

    // The chains belong to the test, not to a thing, so they are freed here. A head is still null
    // if the test did not use it.
    void TearDown() override
    {
        QSL_FreeBenefits(chain);
        QSL_FreePickupEffects(effects);
        qsl_test::DefsTest::TearDown();
    }

    // Must start as null, since new records are added to whatever chain the head already points
    // to.
    benefit_s *chain = nullptr;
    pickup_effect_c *effects = nullptr;
};

TEST_F(QslBenefits, EachKindOfBenefit)
{
    struct benefit_case_s
    {
        const char *text;
        int type;
        int sub;  // -1: the weapon PISTOL
        float amount, limit;
    };
    // Without a second number the limit depends on the kind: ammo and armour take the amount
    // itself, health 100, weapons and keys 1, powerups 999999. AMMO names count from one and types
    // from zero, so AMMO9 is type 8.
    static const benefit_case_s cases[] = {
        { "BULLETS(10:200)", BENEFIT_AMMO, AM_Bullet, 10, 200 },
        { "AMMO9(7)", BENEFIT_AMMO, 8, 7, 7 },
        { "BULLETS.LIMIT(300)", BENEFIT_AMMOLIMIT, AM_Bullet, 300, 0 },
        { "PISTOL", BENEFIT_WEAPON, -1, 1, 1 },
        { "PISTOL(0)", BENEFIT_WEAPON, -1, 0, 1 },
        { "KEY_REDSKULL", BENEFIT_KEY, 0x40, 1, 1 },
        { "WATER_KEY(0)", BENEFIT_KEY, 0x8000, 0, 1 },
        { "HEALTH(10)", BENEFIT_HEALTH, 0, 10, 100 },
        { "HEALTH(1:200)", BENEFIT_HEALTH, 0, 1, 200 },
        { "GREEN_ARMOUR(100)", BENEFIT_ARMOUR, 0, 100, 100 },
        { "BLUE_ARMOUR(200)", BENEFIT_ARMOUR, 1, 200, 200 },
        { "POWERUP_INVULNERABLE(30)", BENEFIT_POWERUP, 0, 30, 999999 },
        { "POWERUP_SCUBA", BENEFIT_POWERUP, 8, 999999, 999999 },
        { "POWERUP_JETPACK(5:60)", BENEFIT_POWERUP, 6, 5, 60 },
    };
    for (const benefit_case_s &c : cases)
    {
        // A new chain for each case, so that no earlier record of the same kind can be overwritten
        // instead.
        benefit_s *one = nullptr;
        QSL_MobjGetBenefit(c.text, &one);
        ASSERT_TRUE(one) << c.text;
        EXPECT_EQ(one->next, nullptr) << c.text;
        EXPECT_EQ(one->type, c.type) << c.text;
        // A weapon is identified by its definition, the other kinds by a number.
        if (c.sub < 0)
            EXPECT_EQ(one->sub.weap, weapondefs.Lookup("PISTOL")) << c.text;
        else
            EXPECT_EQ(one->sub.type, c.sub) << c.text;
        EXPECT_FLOAT_EQ(one->amount, c.amount) << c.text;
        EXPECT_FLOAT_EQ(one->limit, c.limit) << c.text;
        QSL_FreeBenefits(one);
    }
}

TEST_F(QslBenefits, BadBenefitsWarnAndAddNothing)
{
    struct bad_case_s
    {
        const char *text;
        const char *warning;
    };
    // Empty brackets fail as a bad value, but INF is read as a number and then treated like a
    // missing amount. Weapons and keys accept just 0 or 1.
    static const bad_case_s cases[] = {
        { "BULLETS", "Ammo benefit used, but amount is missing." },
        { "NOAMMO(5)", "Illegal ammo benefit: NOAMMO" },
        { "BULLETS.LIMIT(300:400)", "AmmoLimit benefit cannot have a limit value." },
        { "SHELLS.LIMIT", "AmmoLimit benefit used, but amount is missing." },
        { "PISTOL(2)", "Weapon benefit used, bad amount value: 2.0" },
        { "PISTOL(1:1)", "Weapon benefit cannot have a limit value." },
        { "REDCARD(3)", "Key benefit used, bad amount value: 3.0" },
        { "HEALTH", "Health benefit used, but amount is missing." },
        { "RED_ARMOUR", "Armour benefit used, but amount is missing." },
        { "BULLETS(10", "Malformed benefit string: BULLETS(10" },
        { "A()", "Malformed benefit string: A()" },
        { "HEALTH()", "Bad value in benefit string: HEALTH()" },
        { "HEALTH(INF)", "Health benefit used, but amount is missing." },
        { "MONEY(5)", "Unknown/Malformed benefit type: MONEY" },
    };
    for (const bad_case_s &c : cases)
    {
        // The same head serves all cases, so a record wrongly added would also show up in the
        // cases after it.
        QSL_MobjGetBenefit(c.text, &chain);
        EXPECT_EQ(chain, nullptr) << c.text;
        EXPECT_NE(Log().find(c.warning), std::string::npos) << c.text;
    }
    // A warning does not end the search, so the name is still unknown at last.
    EXPECT_NE(Log().find("Unknown/Malformed benefit type: BULLETS\n"), std::string::npos);

    // In strict mode the same warning becomes a fatal error.
    strict_errors = true;
    KRAG_EXPECT_FATAL(QSL_MobjGetBenefit("HEALTH", &chain),
                      "Health benefit used, but amount is missing.");
}

TEST_F(QslBenefits, SameKindOverwritesWeaponsAppend)
{
    // Five benefits leave four records: the second BULLETS overwrites the first where it stands,
    // and both PISTOLs are kept.
    ReadThings("[CLIP]\nPICKUP_BENEFIT = BULLETS(10), SHELLS(4), BULLETS(20), PISTOL, PISTOL;\n");
    const benefit_s *b = Thing("CLIP")->pickup_benefits;

    int types[5] = {};
    // The loop stops at five, the size of the array, so a chain that is too long fails the count
    // below instead of writing past the end.
    int n = 0;
    for (; b && n < 5; b = b->next)
        types[n++] = b->type;
    EXPECT_EQ(n, 4);
    EXPECT_EQ(types[0], BENEFIT_AMMO);
    EXPECT_EQ(types[1], BENEFIT_AMMO);
    EXPECT_EQ(types[2], BENEFIT_WEAPON);
    EXPECT_EQ(types[3], BENEFIT_WEAPON);

    const benefit_s *bullets = Thing("CLIP")->pickup_benefits;
    EXPECT_EQ(bullets->sub.type, AM_Bullet);
    EXPECT_FLOAT_EQ(bullets->amount, 20);
    // The limit follows the new amount, because BULLETS(20) gives none of its own.
    EXPECT_FLOAT_EQ(bullets->limit, 20);
}

TEST_F(QslBenefits, BerserkGivesTheFistOnlyToThings)
{
    // POWERUP_BERSERK adds two effects to its thing, a switch to the FIST and then a keep for
    // powerup 1. The BARE form gives the powerup alone.
    ReadThings("[BERSERK]\nPICKUP_BENEFIT = POWERUP_BERSERK, HEALTH(100);\n"
               "[BARE]\nPICKUP_BENEFIT = POWERUP_BARE_BERSERK;\n");

    const pickup_effect_c *fx = Thing("BERSERK")->pickup_effects;
    // Stops the test before the lines below follow a null pointer.
    ASSERT_TRUE(fx && fx->next);
    EXPECT_EQ(fx->type, PICKUP_FX_SWITCH_WEAPON);
    EXPECT_EQ(fx->sub.weap, weapondefs.Lookup("FIST"));
    EXPECT_EQ(fx->next->type, PICKUP_FX_KEEP_POWERUP);
    EXPECT_EQ(fx->next->sub.type, 1);
    EXPECT_EQ(fx->next->next, nullptr);
    EXPECT_EQ(Thing("BARE")->pickup_effects, nullptr);

    // Outside a thing (a script's benefit) no effects are made.
    QSL_MobjGetBenefit("POWERUP_BERSERK", &chain);
    ASSERT_TRUE(chain);
    // The benefit is still made, but the thing read earlier must not gain a third effect from it.
    EXPECT_EQ(Thing("BERSERK")->pickup_effects->next->next, nullptr);

    // Without a FIST weapon there is nothing to switch to.
    QSL_WeaponInit();
    ReadThings("[BERSERK2]\nPICKUP_BENEFIT = POWERUP_BERSERK;\n");
    // The keep effect is left out as well, not just the switch.
    EXPECT_EQ(Thing("BERSERK2")->pickup_effects, nullptr);
}

TEST_F(QslBenefits, PickupEffects)
{
    // Each call appends, so the chain holds the effects in the order of this list.
    for (const char *text : { "SCREEN_EFFECT(2:0.5)", "SWITCH_WEAPON(PISTOL)",
                              "KEEP_POWERUP(BERSERK)", "POWERUP_LIGHTGOGGLES(3)" })
        QSL_MobjGetPickupEffect(text, &effects);

    const pickup_effect_c *fx = effects;
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->type, PICKUP_FX_SCREEN);
    // In SCREEN_EFFECT(2:0.5) the slot comes first and the time second. For the powerup effect at
    // the end the single number is the slot.
    EXPECT_EQ(fx->slot, 2);
    EXPECT_FLOAT_EQ(fx->time, 0.5f);
    // Steps to the next effect and checks it at once, so a short chain ends the test before a null
    // is read.
    ASSERT_TRUE(fx = fx->next);
    EXPECT_EQ(fx->type, PICKUP_FX_SWITCH_WEAPON);
    EXPECT_EQ(fx->sub.weap, weapondefs.Lookup("PISTOL"));
    ASSERT_TRUE(fx = fx->next);
    EXPECT_EQ(fx->type, PICKUP_FX_KEEP_POWERUP);
    EXPECT_EQ(fx->sub.type, 1);
    ASSERT_TRUE(fx = fx->next);
    EXPECT_EQ(fx->type, PICKUP_FX_POWERUP);
    EXPECT_EQ(fx->sub.type, 5);
    EXPECT_EQ(fx->slot, 3);
    EXPECT_EQ(fx->next, nullptr);

    // An unknown weapon would leave nothing to switch to: warned and dropped.
    QSL_MobjGetPickupEffect("SWITCH_WEAPON(BFG)", &chain);
    // The unused benefit chain is still empty here, and it has to stay so.
    EXPECT_EQ(chain, nullptr);
    EXPECT_NE(Log().find("SWITCH_WEAPON: unknown weapon 'BFG'"), std::string::npos);
}

TEST_F(QslBenefits, BadPickupEffectsAreFatal)
{
    struct fatal_case_s
    {
        const char *text;
        const char *message;
    };
    // Slots are refused both below zero and at 30. 1e30 does not fit an int and is held at
    // 2147483647, so it fails the same slot check. SWITCH_WEAPON(3) has a number where a name is
    // needed.
    static const fatal_case_s cases[] = {
        { "SCREEN_EFFECT(30:1)", "SCREEN_EFFECT: bad FX slot #30" },
        { "SCREEN_EFFECT(2:0)", "SCREEN_EFFECT: bad time value: 0.00" },
        { "SWITCH_WEAPON(3)", "SWITCH_WEAPON: missing weapon name !" },
        { "KEEP_POWERUP", "KEEP_POWERUP: missing powerup name !" },
        { "KEEP_POWERUP(SCUBA)", "KEEP_POWERUP: SCUBA is not supported" },
        { "POWERUP_SCUBA(-1)", "POWERUP_EFFECT: bad FX slot #-1" },
        { "POWERUP_SCUBA(1e30)", "POWERUP_EFFECT: bad FX slot #2147483647" },
        { "FIREWORKS(1)", "Unknown/Malformed benefit effect: FIREWORKS" },
    };
    for (const fatal_case_s &c : cases)
    {
        pickup_effect_c *none = nullptr;
        KRAG_EXPECT_FATAL(QSL_MobjGetPickupEffect(c.text, &none), c.message);
    }
}

TEST_F(QslBenefits, Conditions)
{
    struct condition_case_s
    {
        const char *text;
        bool negate;
        int type;
        int sub;  // -1: the weapon PISTOL
        float amount;
    };
    // A powerup amount is multiplied by 35, so 2 becomes 70. NOT_ is recognised in either case and
    // sets negate, with the rest of the text parsed as usual. A missing amount counts as 1, and
    // ARMOUR without a colour matches any.
    static const condition_case_s cases[] = {
        { "NOT_REDCARD", true, COND_KEY, 0x4, 1 },
        { "POWERUP_JETPACK(2)", false, COND_POWERUP, 6, 70 },
        { "WALKING", false, COND_WALKING, 0, 1 },
        { "not_jumping", true, COND_JUMPING, 0, 1 },
        { "HEALTH(50)", false, COND_HEALTH, 0, 50 },
        { "ARMOUR(20)", false, COND_ARMOUR, COND_ANY_ARMOUR, 20 },
        { "YELLOW_ARMOUR", false, COND_ARMOUR, 3, 1 },
        { "SHELLS(4)", false, COND_AMMO, AM_Shell, 4 },
        { "PISTOL", false, COND_WEAPON, -1, 1 },
    };
    for (const condition_case_s &c : cases)
    {
        condition_check_s check;
        // The fields of check are compared only after the parse has succeeded.
        ASSERT_TRUE(QSL_MainParseCondition(c.text, &check)) << c.text;
        EXPECT_EQ(check.negate, c.negate) << c.text;
        EXPECT_EQ(check.type, c.type) << c.text;
        if (c.sub < 0)
            EXPECT_EQ(check.sub.weap, weapondefs.Lookup("PISTOL")) << c.text;
        else
            EXPECT_EQ(check.sub.type, c.sub) << c.text;
        EXPECT_FLOAT_EQ(check.amount, c.amount) << c.text;
    }

    struct bad_case_s
    {
        const char *text;
        const char *warning;
    };
    // An opening bracket with no name before it and a closing one with no opening are both
    // malformed.
    static const bad_case_s bad[] = {
        { "(HEALTH)", "Malformed condition string: (HEALTH)" },
        { "HEALTH)", "Malformed condition string: HEALTH)" },
        { "NOAMMO", "Illegal ammo in condition: NOAMMO" },
        { "DANCING", "Unknown/Malformed condition type: DANCING" },
    };
    for (const bad_case_s &c : bad)
    {
        condition_check_s check;
        // The false result tells the caller to drop the condition, and the log gives the reason.
        EXPECT_FALSE(QSL_MainParseCondition(c.text, &check)) << c.text;
        EXPECT_NE(Log().find(c.warning), std::string::npos) << c.text;
    }
}
}
