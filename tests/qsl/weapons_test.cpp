// Weapon definitions: defaults, the ammunition and clip rules with their
// messages, SHARED_CLIP and DISCARD, PRIORITY, TEMPLATE and "++", the
// upgrade chain, #CLEARALL's cheat exclusion and the weapon action table.
#include <gtest/gtest.h>

#include "tests/qsl/defs_harness.h"
#include "tests/support/fatal.h"

using qsl_test::Weapon;
using qsl_test::ReadAttacks;
using qsl_test::ReadWeapons;

namespace
{
// Weapons are read into the shared weapondefs list and checked by name. A weapon's UPGRADES link
// is resolved while it is read, so the weapon it names has to come earlier in the text or in an
// earlier read.
class QslWeapons : public qsl_test::DefsTest
{
};

// A new weapon without states is a fatal error, so Entry adds this line to let the tests deal only
// with the fields they are about.
const char ready[] = "STATES(READY) = PISG:A:1:NORMAL:READY;\n";

// READY is put after the fields, so a label used in them, as in SET_CROSS(READY), refers to states
// that are read later.
std::string Entry(const char *name, const std::string &fields)
{
    return std::string("[") + name + "]\n" + fields + "\n" + ready;
}

TEST_F(QslWeapons, Defaults)
{
    ReadWeapons(Entry("PLAIN", ""));
    const weapondef_c *w = Weapon("PLAIN");
    EXPECT_EQ(w->ammo[0], AM_DontCare);
    EXPECT_EQ(w->ammo[1], AM_DontCare);
    EXPECT_EQ(w->specials[0], 0xD10);
    EXPECT_EQ(w->specials[1], 0xD00);
    EXPECT_EQ(w->bind_key, -1);
    EXPECT_EQ(w->idle_wait, 525);
    EXPECT_FLOAT_EQ(w->idle_chance, 0.12f);
    EXPECT_EQ(w->model_skin, 1);
    EXPECT_FALSE(w->cheat_excluded);
    EXPECT_NE(w->ready_state, 0);
    EXPECT_EQ(states[w->ready_state].action, A_WeaponReady);
    EXPECT_TRUE(states[w->ready_state].flags & STATEF_WEAPON);
}

TEST_F(QslWeapons, FieldsReachTheirMembers)
{
    // The attacks are read first so that the weapon's two attack names have something to refer to.
    ReadAttacks("[SHOTGUN_BLAST]\nATTACKTYPE = SHOT;\n[KNIFE]\nATTACKTYPE = CLOSECOMBAT;\n");
    ReadWeapons(Entry("SHOTGUN", "AMMOTYPE = SHELLS; AMMOPERSHOT = 1; ATTACK = SHOTGUN_BLAST;\n"
                                 "SECOND_ATTACK = KNIFE; SEC_AMMOTYPE = AMMO9; SEC_AMMOPERSHOT = 2;\n"
                                 "SPECIAL = NO_SWITCH, FRESH; BINDKEY = 3; FREE = TRUE;\n"
                                 "ZOOM_FOV = 45; BOBBING = 50%; KICK = 2.5;\n"
                                 "STATES(SECFLASH) = SHTF:A:1:BRIGHT:LIGHT1;"));
    const weapondef_c *w = Weapon("SHOTGUN");
    EXPECT_EQ(w->ammo[0], AM_Shell);
    EXPECT_EQ(w->ammopershot[0], 1);
    EXPECT_EQ(w->attack[0], atkdefs.Lookup("SHOTGUN_BLAST"));
    EXPECT_EQ(w->attack[1], atkdefs.Lookup("KNIFE"));
    // Ammo types are numbered from 1 in the text and from 0 in the code, so AMMO9 is 8.
    EXPECT_EQ(w->ammo[1], 8);
    EXPECT_EQ(w->ammopershot[1], 2);
    // Keywords adjust the default flags instead of replacing them: NO_SWITCH takes 0x10 from
    // 0xD10, and FRESH adds its own bit.
    EXPECT_EQ(w->specials[0], 0xD00 | WPSP_Fresh);
    EXPECT_EQ(w->bind_key, 3);
    EXPECT_TRUE(w->autogive);
    // A full turn is 2^32, so 45 degrees, an eighth of it, is 0x20000000.
    EXPECT_EQ(w->zoom_fov, 0x20000000u);
    EXPECT_FLOAT_EQ(w->bobbing, 0.5f);
    EXPECT_FLOAT_EQ(w->kick, 2.5f);
    ASSERT_NE(w->flash_state[1], 0);
    EXPECT_EQ(states[w->flash_state[1]].action, A_Light1);
    EXPECT_EQ(states[w->flash_state[1]].next_state, 0);  // a flash ends by itself
}

TEST_F(QslWeapons, BadValuesWarn)
{
    ReadWeapons(Entry("W", "AMMOTYPE = COINS; SPECIAL = SHINY; WIGGLE = 1;"));
    // Each bad value or command is only logged, and the weapon still loads.
    std::string log = Log();
    EXPECT_NE(log.find("Unknown Ammo type 'COINS'"), std::string::npos);
    EXPECT_NE(log.find("QSL_WGetSpecialFlags: Unknown Special: SHINY"), std::string::npos);
    EXPECT_NE(log.find("Unknown weapons.qsl command: WIGGLE"), std::string::npos);
}

TEST_F(QslWeapons, AmmoAndClipRules)
{
    struct clip_case_s
    {
        const char *fields;
        int ammo, pershot, clip;
        const char *warning;  // null: none
    };
    // CLIPSIZE must be a multiple of AMMOPERSHOT. A clip of 9 holds three shots of 3; clips of 10
    // and 2 don't divide evenly, so the shot size falls back to 1 and the clip is kept.
    static const clip_case_s cases[] = {
        { "AMMOTYPE = BULLETS;", AM_DontCare, 0, 0, nullptr },
        { "AMMOTYPE = BULLETS; AMMOPERSHOT = 3; CLIPSIZE = 9;", AM_Bullet, 3, 9, nullptr },
        { "AMMOTYPE = BULLETS; AMMOPERSHOT = 3; CLIPSIZE = 10;", AM_Bullet, 1, 10,
          "AMMOPERSHOT=3 incompatible with CLIPSIZE=10" },
        { "AMMOTYPE = BULLETS; AMMOPERSHOT = 3; CLIPSIZE = 2;", AM_Bullet, 1, 2,
          "AMMOPERSHOT=3 incompatible with CLIPSIZE=2" },
        { "AMMOTYPE = BULLETS; AMMOPERSHOT = -2;", AM_DontCare, 0, 0,
          "Bad AMMOPERSHOT value for weapon: -2" },
        { "AMMOTYPE = BULLETS; AMMOPERSHOT = 1; CLIPSIZE = -4;", AM_Bullet, 1, 0,
          "Bad CLIPSIZE value for weapon: -4" },
        { "CLIPSIZE = 7;", AM_DontCare, 0, 7, nullptr },
    };
    for (const clip_case_s &c : cases)
    {
        // Every row redefines W, which resets it, so nothing carries over from the row before.
        ReadWeapons(Entry("W", c.fields));
        const weapondef_c *w = Weapon("W");
        // An ammo type counts only with a positive AMMOPERSHOT. If that is absent, or negative and
        // so set to 0, the type goes back to AM_DontCare. A clip size on its own is kept.
        EXPECT_EQ(w->ammo[0], c.ammo) << c.fields;
        EXPECT_EQ(w->ammopershot[0], c.pershot) << c.fields;
        EXPECT_EQ(w->clip_size[0], c.clip) << c.fields;
        if (c.warning)
        {
            EXPECT_NE(Log().find(c.warning), std::string::npos) << c.fields;
        }
    }

    // The secondary attack follows the same rule under its own names: 6 is no multiple of 4, so
    // each shot uses 1.
    ReadWeapons(Entry("S", "SEC_AMMOTYPE = CELLS; SEC_AMMOPERSHOT = 4; SEC_CLIPSIZE = 6;"));
    EXPECT_EQ(Weapon("S")->ammopershot[1], 1);
    EXPECT_NE(Log().find("SEC_AMMOPERSHOT=4 incompatible with SEC_CLIPSIZE=6"), std::string::npos);
}

TEST_F(QslWeapons, SharedClipAndDiscardAreChecked)
{
    const std::string clip = "AMMOTYPE = BULLETS; AMMOPERSHOT = 1; CLIPSIZE = 10; SHARED_CLIP = TRUE;";
    const std::string secattack = "STATES(SECATTACK) = PISG:B:1:NORMAL:SEC_SHOOT;";

    // The valid combination comes first, which shows that the fatal rows below fail because of
    // what they add or leave out.
    ReadWeapons(Entry("OK", clip + secattack));
    EXPECT_TRUE(Weapon("OK")->shared_clip);
    EXPECT_EQ(states[Weapon("OK")->attack_state[1]].action, A_WeaponShootSA);

    struct fatal_case_s
    {
        std::string fields;
        const char *message;
    };
    // SHARED_CLIP needs a primary clip and secondary attack states, and rules out any ammo or clip
    // for the second attack. The first four rows each break one of these conditions.
    const fatal_case_s cases[] = {
        { "SHARED_CLIP = TRUE;" + secattack,
          "SHARED_CLIP requires a clip weapon (missing CLIPSIZE)" },
        { clip, "SHARED_CLIP used without secondary attack states." },
        { clip + secattack + "SEC_CLIPSIZE = 5;",
          "SHARED_CLIP cannot be used with SEC_AMMO or SEC_CLIPSIZE commands." },
        { clip + secattack + "SEC_AMMOTYPE = SHELLS; SEC_AMMOPERSHOT = 1;",
          "SHARED_CLIP cannot be used with SEC_AMMO or SEC_CLIPSIZE commands." },
        { "SPECIAL = NO_PARTIAL; STATES(DISCARD) = PISG:C:1:NORMAL:NOTHING;",
          "Cannot use DISCARD states with NO_PARTIAL special." },
        { "SEC_SPECIAL = NO_PARTIAL; STATES(SECDISCARD) = PISG:C:1:NORMAL:NOTHING;",
          "Cannot use SEC_DISCARD states with NO_PARTIAL special." },
        { "MODEL_SKIN = 10;", "Bad MODEL_SKIN value 10 in QSL (must be 0-9)." },
    };
    for (const fatal_case_s &c : cases)
        KRAG_EXPECT_FATAL(ReadWeapons(Entry("W", c.fields)), c.message);

    // Without NO_PARTIAL the same DISCARD states are accepted.
    ReadWeapons(Entry("D", "STATES(DISCARD) = PISG:C:1:NORMAL:NOTHING;"));
    EXPECT_NE(Weapon("D")->discard_state[0], 0);
}

TEST_F(QslWeapons, ObsoletePriority)
{
    ReadWeapons(Entry("BFG", "PRIORITY = -1;"));
    // The old setting is translated and not stored: -1 becomes a priority of 10 and marks the
    // weapon as dangerous.
    EXPECT_EQ(Weapon("BFG")->priority, 10);
    EXPECT_TRUE(Weapon("BFG")->dangerous);
    EXPECT_NE(Log().find("Using PRIORITY=-1 in weapons.qsl is obsolete !"), std::string::npos);
}

TEST_F(QslWeapons, MissingStates)
{
    KRAG_EXPECT_FATAL(ReadWeapons("[EMPTY]\nKICK = 1;\n"), "Weapon `EMPTY' has missing states.");

    // An extension or a copy of a template runs the states it already has.
    ReadWeapons(Entry("PISTOL", "KICK = 1;"));
    // The extension is read before PISTOL2, so the template copy takes the changed KICK of 2 and
    // not the first value of 1.
    ReadWeapons("[++PISTOL]\nKICK = 2;\n[PISTOL2]\nTEMPLATE = PISTOL;\n");
    EXPECT_FLOAT_EQ(Weapon("PISTOL")->kick, 2);
    EXPECT_EQ(Weapon("PISTOL2")->ready_state, Weapon("PISTOL")->ready_state);
    EXPECT_FLOAT_EQ(Weapon("PISTOL2")->kick, 2);
}

TEST_F(QslWeapons, RedefinitionAndTemplate)
{
    ReadWeapons(Entry("PISTOL", "KICK = 1; AMMOTYPE = BULLETS; AMMOPERSHOT = 1;") +
                "[PISTOL2]\nTEMPLATE = PISTOL; STATES(FLASH) = PISF:A:1:BRIGHT:NOTHING;\n");
    weapondef_c *pistol = Weapon("PISTOL");
    const weapondef_c *pistol2 = Weapon("PISTOL2");
    EXPECT_EQ(pistol2->ammo[0], AM_Bullet);
    EXPECT_EQ(pistol2->ready_state, pistol->ready_state);
    EXPECT_NE(pistol2->flash_state[0], 0);
    // The copy's FLASH states must not show up in the template.
    EXPECT_EQ(pistol->flash_state[0], 0);
    EXPECT_EQ(pistol2->name, "PISTOL2");

    // A redefined weapon keeps its index, unlike a thing, which moves to the end of the list.
    ReadWeapons(Entry("PISTOL", ""));
    EXPECT_EQ(weapondefs[0], pistol);  // reset in place
    EXPECT_EQ(pistol->ammo[0], AM_DontCare);
    EXPECT_FLOAT_EQ(pistol->kick, 0);

    // PISTOL is defined, but it is the entry being read, so it isn't accepted as its own template.
    // Weapons report this as an unknown name.
    KRAG_EXPECT_FATAL(ReadWeapons("[PISTOL]\nTEMPLATE = PISTOL;\n"),
                      "Unknown weapon template: 'PISTOL'");
    KRAG_EXPECT_FATAL(ReadWeapons("[++NOSUCH]\n"), "Unknown weapon to extend: NOSUCH");
}

TEST_F(QslWeapons, UpgradeChains)
{
    // W0 <- W1 <- ... <- W11, each upgrading the one before it.
    std::string text = Entry("W0", "UPGRADES = W11;");
    for (int i = 1; i <= 11; i++)
        text += Entry(("W" + std::to_string(i)).c_str(), "UPGRADES = W" + std::to_string(i - 1) + ";");
    ReadWeapons(text);

    // An upgrade to a weapon not yet read is logged and left null, so the chain ends at W0 at this
    // stage.
    EXPECT_EQ(Weapon("W0")->upgrade_weap, nullptr);  // W11 was not yet read
    EXPECT_NE(Log().find("Unknown weapon: W11"), std::string::npos);

    EXPECT_TRUE(QSL_WeaponIsUpgrade(Weapon("W1"), Weapon("W0")));
    // The links are followed from the newer weapon back to the older one. W10 is ten links from W0
    // and still counts; W11 is eleven links away, past the limit.
    EXPECT_TRUE(QSL_WeaponIsUpgrade(Weapon("W10"), Weapon("W0")));
    EXPECT_FALSE(QSL_WeaponIsUpgrade(Weapon("W11"), Weapon("W0")));
    EXPECT_FALSE(QSL_WeaponIsUpgrade(Weapon("W0"), Weapon("W1")));
    // A weapon is no upgrade of itself, and a null weapon is an upgrade of nothing.
    EXPECT_FALSE(QSL_WeaponIsUpgrade(Weapon("W1"), Weapon("W1")));
    EXPECT_FALSE(QSL_WeaponIsUpgrade(nullptr, Weapon("W1")));

    // A cycle of links ends.
    ReadWeapons("[++W0]\nUPGRADES = W1;\n");
    // W0 and W1 now upgrade each other. Starting from W1 the links go back and forth between the
    // two and never meet W5, so the walk has to stop by itself.
    EXPECT_FALSE(QSL_WeaponIsUpgrade(Weapon("W1"), Weapon("W5")));
    EXPECT_TRUE(QSL_WeaponIsUpgrade(Weapon("W0"), Weapon("W1")));
}

TEST_F(QslWeapons, ClearAllExcludesFromCheats)
{
    ReadWeapons(Entry("FIST", "FREE = TRUE;"));
    // Only weapons defined before the directive are affected; CHAINSAW, in the same text but after
    // it, stays normal.
    ReadWeapons("#CLEARALL\n" + Entry("CHAINSAW", "FREE = TRUE;"));

    EXPECT_TRUE(Weapon("FIST")->cheat_excluded);
    // FREE was set by the entry, so it is the directive that has taken it away.
    EXPECT_FALSE(Weapon("FIST")->autogive);
    EXPECT_FALSE(Weapon("CHAINSAW")->cheat_excluded);
    EXPECT_TRUE(Weapon("CHAINSAW")->autogive);

    // Still there for whatever refers to it.
    ReadWeapons(Entry("SUPER_FIST", "UPGRADES = FIST;"));
    EXPECT_EQ(Weapon("SUPER_FIST")->upgrade_weap, Weapon("FIST"));
    // FIST keeps its place at index 0.
    EXPECT_EQ(weapondefs.FindFirst("FIST", 0), 0);
}

TEST_F(QslWeapons, ActionKeywords)
{
    ReadWeapons(Entry("W", "STATES(ATTACK) = PISG:B:4:NORMAL:KICK(2.5), PISG:B:4:NORMAL:DLIGHT_SET(80),"
                           " PISG:B:4:NORMAL:SET_CROSS(READY), PISG:B:4:NORMAL:REFIRE;"));
    const state_s *attack = &states[Weapon("W")->attack_state[0]];
    EXPECT_EQ(attack[0].action, A_WeaponKick);
    ASSERT_TRUE(attack[0].action_arg);
    // The argument is kept behind an untyped pointer, so the cast has to match what the action's
    // parser stored, here a single float.
    EXPECT_FLOAT_EQ(*static_cast<float *>(attack[0].action_arg), 2.5f);
    EXPECT_EQ(attack[1].action, P_ActDLightSet);
    EXPECT_EQ(attack[2].action, A_SetCrosshair);
    // The jump goes to READY although those states come after ATTACK in the entry, so labels are
    // resolved once the entry is complete.
    EXPECT_EQ(attack[2].jump_state, Weapon("W")->ready_state);
    EXPECT_EQ(attack[3].action, A_ReFire);
    // The last state of the attack has no successor of its own and goes on to the ready state.
    EXPECT_EQ(attack[3].next_state, Weapon("W")->ready_state);
}
}
