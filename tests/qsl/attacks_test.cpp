// Attack definitions: default classes, implicit things, DAMAGE_RANGE and
// DAMAGE_MULTI, redefinition, extension and TEMPLATE, PLAYER_PUNCH, the
// style and special keywords, the lookup, and the clean-up's references.
#include <gtest/gtest.h>

#include "tests/qsl/defs_harness.h"
#include "tests/support/fatal.h"

using qsl_test::Attack;
using qsl_test::ReadAttacks;
using qsl_test::ReadThings;
using qsl_test::Thing;

namespace
{
// Reads small attack entries and checks the definitions they leave in atkdefs, along with the
// implicit thing an attack gets when it uses thing fields. Names that refer to things stay text
// until the clean-up calls turn them into pointers, so those tests read all their entries first
// and then clean up. Pointers taken before a second read show what is changed in place and what is
// replaced. Bad input is followed to either a logged warning or a fatal error.
class QslAttacks : public qsl_test::DefsTest
{
};

// SPEED and STATES are thing fields, so this entry gets an implicit thing. The text ends inside
// the entry: a field appended to it still belongs to IMP_FIREBALL, and a new entry needs its own
// header.
const char fireball_text[] = "[IMP_FIREBALL]\n"
                             "ATTACKTYPE = PROJECTILE; DAMAGE.VAL = 3; SPEED = 10;\n"
                             "STATES(SPAWN) = BAL1:A:4:BRIGHT:NOTHING;\n"
                             "STATES(DEATH) = BAL1:C:6:BRIGHT:NOTHING;\n";

TEST_F(QslAttacks, ClassFollowsTheKind)
{
    ReadAttacks("[BULLET]\nATTACKTYPE = SHOT;\n"
                "[CLAW]\nATTACKTYPE = CLOSECOMBAT;\n"
                "[CHARGE]\nATTACKTYPE = SKULLFLY;\n"
                "[TAGGED]\nATTACKTYPE = SHOT; ATTACK_CLASS = Z;\n" +
                std::string(fireball_text));
    EXPECT_EQ(Attack("BULLET")->attack_class, 0x2);
    EXPECT_EQ(Attack("CLAW")->attack_class, 0x4);
    EXPECT_EQ(Attack("CHARGE")->attack_class, 0x4);
    // Letters count from bit 0 for A, so Z is bit 25. The explicit class replaces the 0x2 that
    // SHOT would give.
    EXPECT_EQ(Attack("TAGGED")->attack_class, 1 << 25);
    EXPECT_EQ(Attack("BULLET")->implicit_thing, nullptr);

    const atkdef_c *ball = Attack("IMP_FIREBALL");
    EXPECT_EQ(ball->attack_class, 0x1000);
    ASSERT_TRUE(ball->implicit_thing);
    // The thing is named after its attack with "atk:" in front, and has a number shared by
    // implicit things instead of one of its own.
    EXPECT_EQ(ball->implicit_thing->name, "atk:IMP_FIREBALL");
    EXPECT_EQ(ball->implicit_thing->number, IMPLICIT_THING_NUMBER);
    EXPECT_FLOAT_EQ(ball->implicit_thing->speed, 10);
    EXPECT_NE(ball->implicit_thing->death_state, 0);
    EXPECT_EQ(mobjtypes.GetSize(), 0);  // implicit things stay with their attack
}

TEST_F(QslAttacks, FieldsAndDefaults)
{
    ReadAttacks("[A]\nATTACKTYPE = SPRAY; ATTACK_SPECIAL = NO_TRIGGER_LINES, FACE_TARGET;\n"
                "DAMAGE = 5; DAMAGE.MAX = 9; SHOTCOUNT = 3; ANGLE_OFFSET = 90; PUFF = SMOKE;\n"
                "[B]\nATTACK_SPECIAL = KILL_FAILED_SPAWN, REMOVE_FAILED_SPAWN, NOAMMO;\n");
    const atkdef_c *a = Attack("A");
    EXPECT_EQ(a->attackstyle, ATK_SPRAY);
    EXPECT_EQ(a->flags, AF_NOTRIGGERLINES | AF_FACETARGET);
    // Plain DAMAGE sets the same value as DAMAGE.VAL.
    EXPECT_FLOAT_EQ(a->damage.val, 5);
    EXPECT_FLOAT_EQ(a->damage.max, 9);
    EXPECT_EQ(a->count, 3);
    // Angles are fractions of a full 32-bit circle: 90 degrees is a quarter of it, 2^32 / 4 =
    // 0x40000000.
    EXPECT_EQ(a->angle_offset, 0x40000000u);
    EXPECT_STREQ(a->puff_ref.GetString(), "SMOKE");

    const atkdef_c *b = Attack("B");
    // None of the three keywords of B leaves a flag set.
    EXPECT_EQ(b->flags, 0);
    EXPECT_EQ(b->trace_angle, 0x0C000000u);
    EXPECT_FLOAT_EQ(b->berserk_mul, 1.0f);
}

TEST_F(QslAttacks, BadKeywordsWarn)
{
    ReadAttacks("[A]\nATTACKTYPE = LASER; ATTACK_SPECIAL = WOBBLY; DAMAGE.VAL = -2;\n");
    const atkdef_c *a = Attack("A");
    // An unknown type falls back to SHOT, and the negative damage is kept in spite of its warning.
    EXPECT_EQ(a->attackstyle, ATK_SHOT);
    EXPECT_FLOAT_EQ(a->damage.val, -2);
    std::string log = Log();
    EXPECT_NE(log.find("QSL_AtkGetType: No such attack type 'LASER'"), std::string::npos);
    EXPECT_NE(log.find("QSL_AtkGetSpecials: Unknown Attack Special: WOBBLY"), std::string::npos);
    EXPECT_NE(log.find("Bad DAMAGE.VAL value -2.000000 in QSL."), std::string::npos);
}

TEST_F(QslAttacks, DamageRangeAndMulti)
{
    // DAMAGE_MULTI multiplies DAMAGE_RANGE to give the maximum, 10 * 3 = 30. With either one
    // missing or zero the maximum stays at -1, and a zero range leaves an earlier DAMAGE.VAL
    // alone.
    struct range_case_s
    {
        const char *fields;
        float val, max;
    };
    static const range_case_s cases[] = {
        { "DAMAGE_RANGE = 10; DAMAGE_MULTI = 3;", 10, 30 },
        { "DAMAGE_RANGE = 10;", 10, -1 },
        { "DAMAGE_MULTI = 3;", 0, -1 },
        { "DAMAGE.VAL = 4; DAMAGE_RANGE = 0; DAMAGE_MULTI = 3;", 4, -1 },
    };
    for (const range_case_s &c : cases)
    {
        // Each pass redefines A, which resets it, so nothing is carried over from the case before.
        ReadAttacks(std::string("[A]\n") + c.fields + "\n");
        EXPECT_FLOAT_EQ(Attack("A")->damage.val, c.val) << c.fields;
        EXPECT_FLOAT_EQ(Attack("A")->damage.max, c.max) << c.fields;
    }
}

TEST_F(QslAttacks, PlayerPunchIsStrongerWhenBerserk)
{
    // A multiplier of 1 counts as not given, so even an explicit 1.0 turns into 10 for the
    // player's punch, while 2 is kept. The name matches with or without its underscore, but PUNCH
    // is another attack and stays at 1.
    struct punch_case_s
    {
        const char *text;
        float multiplier;
    };
    static const punch_case_s cases[] = {
        { "[PLAYER_PUNCH]\n", 10 },
        { "[PLAYERPUNCH]\nBERSERK_MULTIPLY = 1.0;\n", 10 },
        { "[PLAYER_PUNCH]\nBERSERK_MULTIPLY = 2;\n", 2 },
        { "[PUNCH]\n", 1 },
    };
    for (const punch_case_s &c : cases)
    {
        // Starts the list again, so that the entry just read is at index 0.
        QSL_AttackInit();
        ReadAttacks(c.text);
        EXPECT_FLOAT_EQ(atkdefs[0]->berserk_mul, c.multiplier) << c.text;
    }
}

TEST_F(QslAttacks, RedefinitionResetsInPlaceAndExtensionKeeps)
{
    ReadAttacks(std::string(fireball_text) + "[BULLET]\nATTACKTYPE = SHOT;\n");
    atkdef_c *ball = Attack("IMP_FIREBALL");
    mobjtype_c *thing = ball->implicit_thing;
    int spawn = thing->spawn_state;

    // Extending works on the existing thing: the new bounce state and radius are added, and the
    // spawn state keeps its number.
    ReadAttacks("[++IMP_FIREBALL]\nSTATES(BOUNCE) = BAL1:B:4:BRIGHT:NOTHING; RADIUS = 6;\n");
    EXPECT_EQ(ball->implicit_thing, thing);
    EXPECT_EQ(thing->spawn_state, spawn);
    EXPECT_NE(thing->bounce_state, 0);
    EXPECT_FLOAT_EQ(thing->radius, 6);
    EXPECT_EQ(ball->attackstyle, ATK_PROJECTILE);

    // The attack object itself is reused, so pointers to it stay good, but its fields go back to
    // defaults. With no thing field in the new text it ends up without an implicit thing.
    ReadAttacks("[IMP_FIREBALL]\nATTACKTYPE = SHOT;\n");
    EXPECT_EQ(atkdefs[0], ball);  // its place does not change
    EXPECT_EQ(ball->implicit_thing, nullptr);
    EXPECT_FLOAT_EQ(ball->damage.val, 0);
    EXPECT_EQ(ball->attack_class, 0x2);
    EXPECT_EQ(thing->name, "atk:IMP_FIREBALL");  // still valid for whoever holds it

    KRAG_EXPECT_FATAL(ReadAttacks("[++NOSUCH]\n"), "Unknown attack to extend: NOSUCH");
}

TEST_F(QslAttacks, TemplateCopiesTheImplicitThing)
{
    // The template is copied where its line stands, so the fields after it override the copy:
    // damage 8 instead of 3, and a new death state.
    ReadAttacks(std::string(fireball_text) +
                "[BIG_FIREBALL]\nTEMPLATE = IMP_FIREBALL; DAMAGE.VAL = 8;\n"
                "STATES(DEATH) = BAL2:C:6:BRIGHT:NOTHING;\n");
    const atkdef_c *small = Attack("IMP_FIREBALL");
    const atkdef_c *big = Attack("BIG_FIREBALL");

    EXPECT_EQ(big->attackstyle, ATK_PROJECTILE);
    EXPECT_FLOAT_EQ(big->damage.val, 8);
    EXPECT_FLOAT_EQ(small->damage.val, 3);
    ASSERT_TRUE(big->implicit_thing);
    // Sharing one thing would let changes to the big fireball reach the small one. Only the object
    // is separate: the copied spawn state is the same state number.
    EXPECT_NE(big->implicit_thing, small->implicit_thing);
    EXPECT_EQ(big->implicit_thing->name, "atk:BIG_FIREBALL");
    EXPECT_EQ(big->implicit_thing->number, IMPLICIT_THING_NUMBER);
    EXPECT_FLOAT_EQ(big->implicit_thing->speed, 10);
    EXPECT_EQ(big->implicit_thing->spawn_state, small->implicit_thing->spawn_state);
    EXPECT_NE(big->implicit_thing->death_state, small->implicit_thing->death_state);

    // An entry cannot be its own template, even though its name has been read by then.
    KRAG_EXPECT_FATAL(ReadAttacks("[X]\nTEMPLATE = X;\n"), "Unknown attack template: 'X'");
    KRAG_EXPECT_FATAL(ReadAttacks("[X]\nTEMPLATE = NOSUCH;\n"), "Unknown attack template: 'NOSUCH'");
}

TEST_F(QslAttacks, ImplicitThingChecks)
{
    // These three values are warned about and reading goes on, unlike the skin number and the
    // state below, which are fatal.
    ReadAttacks("[A]\nEXPLODE_DAMAGE.VAL = -1; EXPLODE_RADIUS = -5; DLIGHT.RADIUS = 600;\n");
    std::string log = Log();
    EXPECT_NE(log.find("Bad EXPLODE_DAMAGE.VAL value -1.000000 in QSL."), std::string::npos);
    EXPECT_NE(log.find("Bad EXPLODE_RADIUS value -5.000000 in QSL."), std::string::npos);
    EXPECT_NE(log.find("DLIGHT RADIUS value 600.0 too large (over 512)."), std::string::npos);

    KRAG_EXPECT_FATAL(ReadAttacks("[B]\nMODEL_SKIN = 12;\n"),
                      "Bad MODEL_SKIN value 12 in QSL (must be 0-9).");
    // The reference has a frame number but no label before the colon.
    KRAG_EXPECT_FATAL(ReadAttacks("[C]\nDAMAGE.PAIN_STATE = :2;\n"), "Bad State `:2'.");
}

TEST_F(QslAttacks, Lookup)
{
    ReadAttacks("[IMP_CLAW]\nATTACKTYPE = CLOSECOMBAT;\n");
    EXPECT_EQ(atkdefs.Lookup(""), nullptr);
    EXPECT_EQ(atkdefs.Lookup(nullptr), nullptr);
    // The lookup ignores both case and underscores.
    EXPECT_EQ(atkdefs.Lookup("impclaw"), atkdefs[0]);
    EXPECT_EQ(atkdefs.Lookup("NOSUCH"), nullptr);

    // Attack names are resolved while the thing is read, with no clean-up call, so the attack has
    // to be read first. An unknown name gives a warning and a null pointer.
    ReadThings("[IMP]\nCLOSE_ATTACK = IMP_CLAW; RANGE_ATTACK = NOSUCH;\n");
    EXPECT_EQ(Thing("IMP")->closecombat, atkdefs[0]);
    EXPECT_EQ(Thing("IMP")->rangeattack, nullptr);
    EXPECT_NE(Log().find("Unknown Attack: NOSUCH"), std::string::npos);
}

TEST_F(QslAttacks, CleanUpResolvesThings)
{
    // BLOOD and RESPAWN_FLASH are the things used when an entry names none, as the fireball below
    // shows.
    ReadThings("[BLOOD]\n[RESPAWN_FLASH]\n[PUFF]\n[SPARK]\n"
               "[SKULL]\nSTATES(SPAWN) = SKUL:A:4:NORMAL:NOTHING;\n"
               "STATES(CHARGE) = SKUL:C:4:NORMAL:NOTHING, SKUL:D:4:NORMAL:NOTHING;\n");
    ReadAttacks("[SPIT]\nATTACKTYPE = SPAWNER; SPAWNED_OBJECT = SKULL; PUFF = PUFF;\n"
                "[SPIT2]\nATTACKTYPE = SPAWNER; SPAWNED_OBJECT = SKULL;\n"
                "SPAWN_OBJECT_STATE = CHARGE:2;\n" +
                std::string(fireball_text) + "DROPITEM = SPARK;\n");
    // This call also visits the implicit things of attacks, which are not in mobjtypes.
    QSL_MobjCleanUp();
    QSL_AttackCleanUp();

    const mobjtype_c *skull = Thing("SKULL");
    EXPECT_EQ(Attack("SPIT")->puff, Thing("PUFF"));
    EXPECT_EQ(Attack("SPIT")->spawned_thing, skull);
    // Without SPAWN_OBJECT_STATE the spawned thing starts in its own spawn state.
    EXPECT_EQ(Attack("SPIT")->spawn_state, skull->spawn_state);
    // The number after the colon counts from one, so CHARGE:2 is one state past the label.
    EXPECT_EQ(Attack("SPIT2")->spawn_state, QSL_StateFindLabel(skull->state_grp, "CHARGE", false) + 1);
    // A puff has no default: an attack that names none gets null.
    EXPECT_EQ(Attack("SPIT2")->puff, nullptr);

    // The thing of an attack gets the references any thing gets.
    const mobjtype_c *ball = Attack("IMP_FIREBALL")->implicit_thing;
    EXPECT_EQ(ball->blood, Thing("BLOOD"));
    EXPECT_EQ(ball->respawneffect, Thing("RESPAWN_FLASH"));
    EXPECT_EQ(ball->dropitem, Thing("SPARK"));
    // With no idle state given, the spawn state takes its place.
    EXPECT_EQ(ball->idle_state, ball->spawn_state);
    // The entry name is added to error messages, so it must be empty once the clean-up is over, or
    // later errors would blame the last entry.
    EXPECT_TRUE(cur_qsl_entryname.empty());
}

TEST_F(QslAttacks, CleanUpOfUnknownThings)
{
    // With both default things present, the unknown name in each message is the one under test.
    ReadThings("[BLOOD]\n[RESPAWN_FLASH]\n");
    ReadAttacks("[SPIT]\nSPAWNED_OBJECT = GHOST;\n");
    KRAG_EXPECT_FATAL(QSL_AttackCleanUp(), "Unknown thing type: GHOST\n"
                                           "Error occurred in entry: [SPIT]  (attacks.qsl)");

    // SPEED and BLOOD give BALL an implicit thing. The error comes from the clean-up of things but
    // must still name the attack entry and its file.
    ReadAttacks("[BALL]\nSPEED = 4; BLOOD = GORE;\n");
    KRAG_EXPECT_FATAL(QSL_MobjCleanUp(), "Unknown thing type: GORE\n"
                                         "Error occurred in entry: [BALL]  (attacks.qsl)");
}

TEST_F(QslAttacks, ClearAllIsIgnored)
{
    // The entry has to survive the #CLEARALL that follows.
    ReadAttacks("[A]\n");
    ReadAttacks("#CLEARALL\n");
    EXPECT_EQ(atkdefs.GetSize(), 1);
    EXPECT_NE(Log().find("Ignoring #CLEARALL in attacks.qsl"), std::string::npos);
}
}
