// Thing definitions: defaults, redefinition order, "++" and TEMPLATE,
// SPECIAL keywords, the end-of-entry checks, the clean-up's references,
// the number cache, cast and player lookups, and the thing action table.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <cstring>

#include "tests/qsl/defs_harness.h"
#include "tests/support/fatal.h"

using qsl_test::ReadThings;
using qsl_test::Thing;

namespace
{
// Consecutive ReadThings calls in a test build on the same mobjtypes list, and Thing fetches the
// current definition of a name. Checks at the end of an entry fire inside ReadThings, while
// references from one thing to another stay as names until QSL_MobjCleanUp resolves them.
class QslThings : public qsl_test::DefsTest
{
};

// A thing with a number, plain values, a benefit and two runs of states, so that the tests for
// redefinition, extension and templates can see which of these are reset, kept or copied.
const char imp_text[] = "[IMP:3001]\n"
                        "SPAWNHEALTH = 60; RADIUS = 20; HEIGHT = 56; SPEED = 8;\n"
                        "PICKUP_BENEFIT = BULLETS(10);\n"
                        "STATES(SPAWN) = TROO:A:10:NORMAL:LOOKOUT;\n"
                        "STATES(CHASE) = TROO:A:3:NORMAL:CHASE;\n";

TEST_F(QslThings, BareEntryHasEveryDefault)
{
    ReadThings("[PLAIN]\n");
    const mobjtype_c *m = Thing("PLAIN");
    ASSERT_TRUE(m);

    EXPECT_EQ(m->number, 0);
    EXPECT_FLOAT_EQ(m->spawnhealth, 1000);
    EXPECT_FLOAT_EQ(m->float_speed, 2);
    EXPECT_FLOAT_EQ(m->step_size, 24);
    EXPECT_FLOAT_EQ(m->mass, 100);
    EXPECT_EQ(m->respawntime, 1050);
    EXPECT_FLOAT_EQ(m->translucency, 1.0f);
    EXPECT_EQ(m->jump_delay, 35);
    EXPECT_FLOAT_EQ(m->viewheight, 0.75f);
    EXPECT_FLOAT_EQ(m->shotheight, 0.64f);
    EXPECT_FLOAT_EQ(m->sight_slope, 16.0f);
    EXPECT_EQ(m->sight_angle, 0x40000000u);
    EXPECT_FLOAT_EQ(m->ride_friction, 0.7f);
    EXPECT_EQ(m->reload_shots, 5);
    EXPECT_FLOAT_EQ(m->armour_protection, -1);
    EXPECT_EQ(m->armour_class, 0x7FFFFFFF);
    EXPECT_EQ(m->model_skin, 1);
    EXPECT_EQ(m->lung_capacity, 700);
    EXPECT_EQ(m->gasp_start, 70);
    EXPECT_FLOAT_EQ(m->choke_damage.val, 6);
    EXPECT_FLOAT_EQ(m->resistance_multiply, 0.4f);
    EXPECT_FLOAT_EQ(m->resistance_painchance, -1);
    // The OR of the three words is 0 only if no flag is set in any of them.
    EXPECT_EQ(m->flags | m->extendedflags | m->hyperflags, 0);

    ASSERT_TRUE(default_mobjtype);
    EXPECT_EQ(default_mobjtype->name, "__DEFAULT_MOBJ");
    // The default thing is a separate object outside the list, so a search by name can't return it
    // even though default_mobjtype points to it.
    EXPECT_EQ(mobjtypes.FindFirst("__DEFAULT_MOBJ", 0), -1);
}

TEST_F(QslThings, FieldsReachTheirMembers)
{
    ReadThings("[T]\n"
               "EXTRA = YES; PLAYER = 2; SPRITE_YALIGN = MIDDLE; GLOW_TYPE = WALL;\n"
               "EXPLOSION_DAMAGE = 40; DLIGHT2.RADIUS = 99; WEAKNESS.MULTIPLY = 3;\n"
               "LIFESPAN = 2; ARMOUR_DEPLETION = 150%; SIDE = 3; DROPITEM = CLIP;\n");
    const mobjtype_c *m = Thing("T");
    EXPECT_TRUE(m->extendedflags & EF_EXTRA);
    EXPECT_EQ(m->playernum, 2);
    EXPECT_EQ(m->sprite_yalign, SPYA_MIDDLE);
    EXPECT_EQ(m->glow_type, GLOW_WALL);
    EXPECT_FLOAT_EQ(m->explode_damage.val, 40);
    // Lights are numbered from 1 in the text, so DLIGHT2 lands in dlight[1] and the first light
    // keeps its default radius.
    EXPECT_FLOAT_EQ(m->dlight[1].radius, 99);
    EXPECT_FLOAT_EQ(m->dlight[0].radius, 32);
    EXPECT_FLOAT_EQ(m->weak.multiply, 3);
    // LIFESPAN is multiplied by 35: 2 gives 70.
    EXPECT_EQ(m->fuse, 70);
    EXPECT_FLOAT_EQ(m->armour_depletion, 1.5f);
    EXPECT_EQ(m->side, 3);
    EXPECT_STREQ(m->dropitem_name.GetString(), "CLIP");

    // An extension is used because a plain [T] would reset the flag anyway; here it can only be
    // the NULL value that clears it.
    ReadThings("[++T]\nEXTRA = NULL;\n");
    EXPECT_FALSE(m->extendedflags & EF_EXTRA);
}

TEST_F(QslThings, FieldProblemsWarn)
{
    // None of these stops the load. Each is logged and reading goes on, and the player number is
    // stored even though it is reported as unusable.
    ReadThings("[T]\nPLAYER = 33; SPRITE_YALIGN = SIDEWAYS; GLOW_TYPE = SKY; WOBBLE = 3;\n"
               "[]\n");
    EXPECT_EQ(Thing("T")->playernum, 33);
    std::string log = Log();
    for (const char *message :
         { "Player number '33' will not work.", "QSL_MobjGetYAlign: Unknown alignment: SIDEWAYS",
           "QSL_MobjGetGlowType: Unknown glow type: SKY", "Unknown thing/attack command: WOBBLE",
           "New thing entry is missing a name!" })
        EXPECT_NE(log.find(message), std::string::npos) << message;
    // The entry without a name is still added, under this fallback name.
    EXPECT_GE(mobjtypes.FindFirst("THING_WITH_NO_NAME", 0), 0);
}

TEST_F(QslThings, RedefinitionResetsAndMovesToTheEnd)
{
    ReadThings(std::string(imp_text) + "[ZOMBIE:3004]\n");
    mobjtype_c *imp = Thing("IMP");
    // This lookup also brings IMP into the number cache, which gives the last check of the test
    // something stale to trip over.
    EXPECT_EQ(mobjtypes.Lookup(3001), imp);

    ReadThings("[IMP]\n");
    // Two and not three: the second [IMP] reuses the existing entry.
    ASSERT_EQ(mobjtypes.GetSize(), 2);
    EXPECT_EQ(mobjtypes[0]->name, "ZOMBIE");
    EXPECT_EQ(mobjtypes[1], imp);  // the same object, so held pointers stay valid
    EXPECT_EQ(imp->number, 0);
    EXPECT_FLOAT_EQ(imp->spawnhealth, 1000);
    EXPECT_EQ(imp->pickup_benefits, nullptr);
    EXPECT_EQ(imp->spawn_state, 0);
    // IMP was found under 3001 before, but its number is now 0. A cached entry must therefore be
    // checked against the number asked for and not returned just because it is there.
    EXPECT_EQ(mobjtypes.Lookup(3001), nullptr);
}

// Fifty thousand things, each one a new name and one redefined, load, and
// lookups find the latest of each name. That the searches reading makes
// stay linear in the entries is counted in the containers' own test.
TEST_F(QslThings, ManyEntriesLoadAndLookupsFindTheLatest)
{
    std::string text;
    for (int i = 0; i < 50000; i++)
        text += "[THING" + std::to_string(i) + ":" + std::to_string(i + 1) + "]\n";
    // THING7 first had the number 8, from i + 1. The redefinition gives it 70000 and moves it
    // behind THING49999, to the last index.
    text += "[THING7:70000]\n";
    ReadThings(text);
    ASSERT_TRUE(Thing("THING49999"));
    EXPECT_EQ(Thing("THING7")->number, 70000);
    EXPECT_EQ(mobjtypes.FindFirst("THING7", 0), mobjtypes.GetSize() - 1);
}

// Entry numbers follow the number rule: a negative one is kept, one beyond
// the int range is held at the limit with a warning, and a number that is
// no number warns.
TEST_F(QslThings, EntryNumbersAreKeptOrWarned)
{
    ReadThings("[FOO:99999999999999999999]\n[BAR:-5]\n[BAZ:12X]\n[QUX:]\n");
    EXPECT_EQ(Thing("FOO")->number, INT_MAX);
    EXPECT_EQ(Thing("BAR")->number, -5);
    // Negative numbers can be looked up like others, as long as a thing carries them.
    EXPECT_EQ(mobjtypes.Lookup(-5), Thing("BAR"));
    // The leading digits are used and the rest is reported: 12X gives 12, and nothing after the
    // colon gives 0.
    EXPECT_EQ(Thing("BAZ")->number, 12);
    EXPECT_EQ(Thing("QUX")->number, 0);

    std::string log = Log();
    EXPECT_NE(log.find("WARNING: Number 99999999999999999999 is out of range: 2147483647 used\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("WARNING: Bad thing number: 12X (12 used)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING: Bad thing number:  (0 used)\n"), std::string::npos) << log;
    // The negative number is kept without any message.
    EXPECT_EQ(log.find("-5"), std::string::npos) << log;
}

TEST_F(QslThings, ExtensionKeepsEverything)
{
    ReadThings(imp_text);
    mobjtype_c *imp = Thing("IMP");
    int spawn = imp->spawn_state;

    // Without a number after the name, the extension leaves 3001 alone. Only SPEED changes.
    ReadThings("[++IMP]\nSPEED = 10;\n");
    EXPECT_EQ(imp->number, 3001);
    EXPECT_FLOAT_EQ(imp->spawnhealth, 60);
    EXPECT_FLOAT_EQ(imp->speed, 10);
    EXPECT_EQ(imp->spawn_state, spawn);

    // A number given with "++" replaces the old one. The new PAIN run is added without moving the
    // index of the SPAWN run read earlier.
    ReadThings("[++IMP:3005]\nSTATES(PAIN) = TROO:H:2:NORMAL:NOTHING;\n");
    EXPECT_EQ(imp->number, 3005);
    EXPECT_NE(imp->pain_state, 0);
    EXPECT_EQ(imp->spawn_state, spawn);

    KRAG_EXPECT_FATAL(ReadThings("[++NOSUCH]\n"), "Unknown thing to extend: NOSUCH");
}

TEST_F(QslThings, TemplateCopiesButStaysApart)
{
    ReadThings(std::string(imp_text) +
               "[IMP2:3002]\nTEMPLATE = IMP; PICKUP_BENEFIT = BULLETS(50);\n"
               "STATES(SPAWN) = TROO:B:5:NORMAL:NOTHING;\n");
    const mobjtype_c *imp = Thing("IMP");
    const mobjtype_c *imp2 = Thing("IMP2");

    // The number belongs to the new entry and isn't taken from the template.
    EXPECT_EQ(imp2->number, 3002);
    EXPECT_FLOAT_EQ(imp2->spawnhealth, 60);
    // States are copied by index, so until IMP2 defines a label itself it runs IMP's own states.
    EXPECT_EQ(imp2->chase_state, imp->chase_state);
    EXPECT_NE(imp2->spawn_state, imp->spawn_state);
    // The label search has to agree with the members: SPAWN gives IMP2's new run and CHASE still
    // leads to the run defined by IMP.
    EXPECT_EQ(QSL_StateFindLabel(imp2->state_grp, "SPAWN", false), imp2->spawn_state);
    EXPECT_EQ(QSL_StateFindLabel(imp2->state_grp, "CHASE", false), imp->chase_state);

    ASSERT_TRUE(imp->pickup_benefits && imp2->pickup_benefits);
    // The benefit list must be copied and not shared. IMP2 raises the amount from 10 to 50, and
    // with a shared list IMP would show 50 as well.
    EXPECT_NE(imp->pickup_benefits, imp2->pickup_benefits);
    EXPECT_FLOAT_EQ(imp->pickup_benefits->amount, 10);
    EXPECT_FLOAT_EQ(imp2->pickup_benefits->amount, 50);

    KRAG_EXPECT_FATAL(ReadThings("[X]\nTEMPLATE = NOSUCH;\n"), "Unknown thing template: 'NOSUCH'");
    // IMP exists by name at this point, but it is the entry being read, so it is refused as its
    // own template with a message of its own.
    KRAG_EXPECT_FATAL(ReadThings("[IMP]\nTEMPLATE = IMP;\n"), "Bad thing template: 'IMP'");
}

TEST_F(QslThings, SpecialKeywords)
{
    struct special_case_s
    {
        const char *keyword;
        int flags, ext, hyper;
    };
    // The expected values are whole words and not single bits, so a flag set by mistake fails too.
    // MISSILE, for example, must give MF_MISSILE and exactly two extended flags.
    static const special_case_s cases[] = {
        { "NOGRAVITY", MF_NOGRAVITY, 0, 0 },
        { "GRAVITY", 0, 0, 0 },
        { "NO_SOLID", 0, 0, 0 },
        { "SOLID", MF_SOLID, 0, 0 },
        { "DISABLE_AUTOAIM", 0, 0, HF_NO_AUTOAIM },
        { "MISSILE", MF_MISSILE, EF_CROSSLINES | EF_NOFRICTION, 0 },
        { "NO_FRICTION", 0, EF_NOFRICTION, 0 },
        { "BOSSMAN", 0, 0x20000001, 0 },
        { "ON_CEILING", MF_SPAWNCEILING | MF_NOGRAVITY, 0, 0 },
        { "TILT", 0, 0, HF_TILT },
        { "USER_FOO", 0, 0, 0 },
    };
    // The second [T] of each pass starts again from the defaults, so a row lists only what its own
    // keyword sets.
    for (const special_case_s &c : cases)
    {
        // GRAVITY and NO_SOLID clear what the entry set first.
        ReadThings(std::string("[T]\nSPECIAL = NOGRAVITY, SOLID;\n[T]\nSPECIAL = ") + c.keyword +
                   ";\n");
        const mobjtype_c *m = Thing("T");
        EXPECT_EQ(m->flags, c.flags) << c.keyword;
        EXPECT_EQ(m->extendedflags, c.ext) << c.keyword;
        EXPECT_EQ(m->hyperflags, c.hyper) << c.keyword;
    }

    // Both commands work on the same flags, in the order written: PROJECTILE_SPECIAL takes away
    // the two bits SPECIAL has just set. INVISIBLE and NOSHADOW set no flag but bring a
    // translucency to 0.
    ReadThings("[U]\nSPECIAL = NOGRAVITY, SOLID;\nPROJECTILE_SPECIAL = GRAVITY, NO_SOLID, "
               "INVISIBLE, NOSHADOW;\n");
    const mobjtype_c *u = Thing("U");
    EXPECT_EQ(u->flags, 0);
    EXPECT_FLOAT_EQ(u->translucency, 0);
    EXPECT_FLOAT_EQ(u->shadow_translucency, 0);
    // Logged by the last row of the table; an unknown keyword is no error and leaves the flags at
    // 0.
    EXPECT_NE(Log().find("QSL_MobjGetSpecial: Unknown special 'USER_FOO'"), std::string::npos);
}

TEST_F(QslThings, FinishImpliesFlagsAndFixesValues)
{
    ReadThings("[M]\nSPECIAL = COUNT_AS_KILL, COUNT_AS_ITEM, SHOOTABLE; MASS = 0;\n"
               "STATES(SPAWN) = TROO:A:10:NORMAL:NOTHING;\n"
               "DLIGHT.TYPE = QUADRATIC; DLIGHT.RADIUS = 64; DLIGHT.COLOUR = #FFFFFF;\n"
               "DLIGHT2.TYPE = LINEAR; DLIGHT2.RADIUS = 10; DLIGHT2.COLOUR = #0A6400;\n");
    const mobjtype_c *m = Thing("M");
    // The text names none of the three flags checked here and on the next line; they are implied
    // by its SPECIAL keywords when the entry ends.
    EXPECT_TRUE(m->extendedflags & EF_MONSTER);
    EXPECT_EQ(m->hyperflags & (HF_FORCEPICKUP | HF_PUSHABLE), HF_FORCEPICKUP | HF_PUSHABLE);
    EXPECT_FLOAT_EQ(m->mass, 1);
    EXPECT_NE(Log().find("Bad MASS value 0.000000 in QSL."), std::string::npos);
    // The entry has no IDLE states, so the idle state falls back to the spawn state.
    EXPECT_EQ(m->idle_state, m->spawn_state);

    EXPECT_EQ(m->dlight[0].type, DLITE_MODULATE);
    // Older light types are converted to DLITE_MODULATE. QUADRATIC scales the radius by 1.25, so
    // 64 gives 80, and the colour by 0.8, so 255 gives 204, or 0xCC.
    EXPECT_FLOAT_EQ(m->dlight[0].radius, 80);
    EXPECT_EQ(m->dlight[0].colour, 0xCCCCCC);
    EXPECT_TRUE(m->hyperflags & HF_QUADRATIC_COMPAT);
    EXPECT_EQ(m->dlight[1].type, DLITE_MODULATE);
    // LINEAR scales the radius by 1.3, so 10 gives 13. The colour is scaled by 0.8 per channel:
    // 0x0A (10) gives 8, and 0x64 (100) gives 80, or 0x50.
    EXPECT_FLOAT_EQ(m->dlight[1].radius, 13);
    EXPECT_EQ(m->dlight[1].colour, 0x085000);
}

TEST_F(QslThings, FinishChecksAreFatal)
{
    struct fatal_case_s
    {
        const char *fields;
        const char *message;
    };
    // The first two rows each leave out one of the two runs of states that CASTORDER requires. The
    // others hold a single value outside its range, with -1, 0 and 10 lying just past the limit.
    static const fatal_case_s cases[] = {
        { "CASTORDER = 3; STATES(CHASE) = TROO:A:3:NORMAL:CHASE;",
          "Cast object must have DEATH states !" },
        { "CASTORDER = 3; STATES(DEATH) = TROO:A:3:NORMAL:NOTHING;",
          "Cast object must have CHASE states !" },
        { "EXPLODE_RADIUS = -1;", "Bad EXPLODE_RADIUS value -1.000000 in QSL." },
        { "RELOAD_SHOTS = 0;", "Bad RELOAD_SHOTS value 0 in QSL." },
        { "MODEL_SKIN = 10;", "Bad MODEL_SKIN value 10 in QSL (must be 0-9)." },
    };
    for (const fatal_case_s &c : cases)
        KRAG_EXPECT_FATAL(ReadThings(std::string("[T]\n") + c.fields + "\n"), c.message);

    // A MASS of 0 is normally corrected to 1 with a warning; strict_errors turns that warning into
    // a fatal error. It is set after the table so that the rows above run under the normal rules.
    strict_errors = true;
    KRAG_EXPECT_FATAL(ReadThings("[T]\nMASS = 0;\n"), "Bad MASS value");
}

// A negative size is refused where it is read, in whatever form the
// number is written; a size of 0 is a size.
TEST_F(QslThings, NegativeSizesAreRefusedWhereRead)
{
    struct size_case_s
    {
        const char *line;
        const char *message;
    };
    static const size_case_s cases[] = {
        { "RADIUS = -20;", "Bad RADIUS value '-20': Must not be negative\n" },
        { "HEIGHT = -56;", "Bad HEIGHT value '-56': Must not be negative\n" },
        { "HEIGHT = -0.5%;", "Bad HEIGHT value '-0.5%': Must not be negative\n" },
    };
    for (const size_case_s &c : cases)
        KRAG_EXPECT_FATAL(ReadThings(std::string("[T]\nSPEED = 8;\n") + c.line + "\n"),
                          std::string(c.message) + "Error occurred near line 4 of QSLTHING\n"
                                                   "Error occurred in entry: [T]\n"
                                                   "Line contents: " + c.line + "\n")
            << c.line;
    // A projectile's size is read by the same rows.
    KRAG_EXPECT_FATAL(qsl_test::ReadAttacks("[SHOT]\nHEIGHT = -8;\n"),
                      "Bad HEIGHT value '-8': Must not be negative\n");

    ReadThings("[FLAT]\nRADIUS = 0; HEIGHT = 0;\n");
    EXPECT_EQ(Thing("FLAT")->radius, 0);
    EXPECT_EQ(Thing("FLAT")->height, 0);
}

TEST_F(QslThings, LargeLightsWarnThreeTimesThenOnce)
{
    std::string text;
    for (int i = 0; i < 6; i++)
        text += "[L" + std::to_string(i) + "]\nDLIGHT.RADIUS = 600;\n";
    ReadThings(text);

    std::string log = Log();
    int large = 0;
    // The search resumes one character past the last match, so each message is counted once.
    for (size_t at = log.find("DLIGHT_RADIUS value 600.0 too large"); at != std::string::npos;
         at = log.find("DLIGHT_RADIUS value 600.0 too large", at + 1))
        large++;
    // Six lights are too large: the first three are logged one by one, then a single message
    // covers the rest.
    EXPECT_EQ(large, 3);
    EXPECT_NE(log.find("More too large DLIGHT_RADIUS values found...."), std::string::npos);
    // The warning changes nothing, and the radius is kept as written.
    EXPECT_FLOAT_EQ(Thing("L5")->dlight[0].radius, 600);
}

TEST_F(QslThings, ClearAllIsIgnored)
{
    ReadThings("[A]\n");
    ReadThings("#CLEARALL\n[B]\n");
    // A survives the directive and B is added after it.
    EXPECT_EQ(mobjtypes.GetSize(), 2);
    EXPECT_NE(Log().find("Ignoring #CLEARALL in things.qsl"), std::string::npos);
}

// BLOOD, ITEM_RESPAWN and RESPAWN_FLASH are the names the clean-up falls back on when a thing
// gives none of its own, so they have to exist. PICKUP names no references and MONSTER names all
// four, which shows the fallbacks and the explicit choices side by side.
const char references_text[] = "[BLOOD]\n[ITEM_RESPAWN]\n[RESPAWN_FLASH]\n[CLIP]\n[SPOT]\n"
                               "[GIBS]\n"
                               "[PICKUP]\nSPECIAL = SPECIAL;\n"
                               "[MONSTER]\nDROPITEM = CLIP; BLOOD = GIBS; SPIT_SPOT = SPOT;\n"
                               "RESPAWN_EFFECT = GIBS;\n";

TEST_F(QslThings, CleanUpResolvesReferences)
{
    ReadThings(references_text);
    QSL_MobjCleanUp();

    const mobjtype_c *pickup = Thing("PICKUP");
    EXPECT_EQ(pickup->dropitem, nullptr);
    EXPECT_EQ(pickup->blood, Thing("BLOOD"));
    // The fallback depends on the thing: one with the SPECIAL flag gets ITEM_RESPAWN, while CLIP,
    // which lacks it, gets RESPAWN_FLASH.
    EXPECT_EQ(pickup->respawneffect, Thing("ITEM_RESPAWN"));
    EXPECT_EQ(pickup->spitspot, nullptr);
    EXPECT_EQ(Thing("CLIP")->respawneffect, Thing("RESPAWN_FLASH"));

    const mobjtype_c *monster = Thing("MONSTER");
    EXPECT_EQ(monster->dropitem, Thing("CLIP"));
    EXPECT_EQ(monster->blood, Thing("GIBS"));
    EXPECT_EQ(monster->respawneffect, Thing("GIBS"));
    EXPECT_EQ(monster->spitspot, Thing("SPOT"));
    // The clean-up sets the entry name for its error messages and must leave it empty, or later
    // errors would blame the last thing it handled.
    EXPECT_TRUE(cur_qsl_entryname.empty());
}

TEST_F(QslThings, CleanUpOfUnknownNames)
{
    // BLOOD and RESPAWN_FLASH are defined so that NOSUCH is the only name that fails. No entry
    // here is a pickup, so ITEM_RESPAWN isn't needed.
    ReadThings("[BLOOD]\n[RESPAWN_FLASH]\n[MONSTER]\nDROPITEM = NOSUCH;\n");
    KRAG_EXPECT_FATAL(QSL_MobjCleanUp(), "Unknown thing type: NOSUCH\n"
                                         "Error occurred in entry: [MONSTER]  (things.qsl)");

    // With lax_errors the same unknown name resolves to the default thing instead of stopping.
    lax_errors = true;
    QSL_MobjCleanUp();
    EXPECT_EQ(Thing("MONSTER")->dropitem, default_mobjtype);
}

TEST_F(QslThings, NumberLookupAndItsCache)
{
    // The two numbers are picked to collide: 3212 - 3001 = 211, and both leave 47 when divided by
    // 211. Looking them up in turn shows that a slot held by the other thing is not taken for a
    // hit.
    ReadThings(std::string(imp_text) + "[OTHER:3212]\n[HUGE:99999999999]\n");
    EXPECT_EQ(Thing("HUGE")->number, INT_MAX);
    mobjtype_c *imp = Thing("IMP");

    // 0 means the default thing, although an entry without a number also has 0.
    EXPECT_EQ(mobjtypes.Lookup(0), default_mobjtype);
    EXPECT_EQ(mobjtypes.Lookup(3001), imp);
    EXPECT_EQ(mobjtypes.Lookup(3001), imp);          // from slot 47 now
    EXPECT_EQ(mobjtypes.Lookup(3212), Thing("OTHER"));  // shares slot 47
    EXPECT_EQ(mobjtypes.Lookup(3001), imp);
    // An unknown number gives null, unlike an unknown name, which is fatal or gives the default
    // thing.
    EXPECT_EQ(mobjtypes.Lookup(-5), nullptr);
    EXPECT_EQ(mobjtypes.Lookup(9999), nullptr);

    // A later definition of the number wins once the cache is passed by.
    ReadThings("[IMP_TOO:3001]\n");
    // Resetting IMP sets its number to 0. The entry cached for 3001 no longer fits, so the list is
    // searched again and IMP_TOO is found.
    ReadThings("[IMP]\n");
    EXPECT_EQ(mobjtypes.Lookup(3001), Thing("IMP_TOO"));
}

TEST_F(QslThings, NameLookupFindsTheLatest)
{
    // The second [A] moves A behind B, so B is at index 0 and A at index 1.
    ReadThings("[A]\n[B]\n[A]\n");
    EXPECT_EQ(mobjtypes.Lookup("a"), mobjtypes[1]);
    // The lookup hook used by other parts of the reader finds the same object.
    EXPECT_EQ(qsl_lookups.thing("B"), mobjtypes[0]);
    KRAG_EXPECT_FATAL(mobjtypes.Lookup("NOSUCH"), "Unknown thing type: NOSUCH");
    lax_errors = true;
    EXPECT_EQ(mobjtypes.Lookup("NOSUCH"), default_mobjtype);
}

TEST_F(QslThings, CastMembers)
{
    // With no cast members at all the lookup gives null.
    EXPECT_EQ(mobjtypes.LookupCastMember(1), nullptr);

    std::string text;
    // The orders are defined out of sequence, so the result can't come from the position in the
    // list.
    for (int order : { 5, 9, 2 })
        text += "[CAST" + std::to_string(order) + "]\nCASTORDER = " + std::to_string(order) +
                ";\nSTATES(CHASE) = TROO:A:3:NORMAL:CHASE;\nSTATES(DEATH) = TROO:I:3:NORMAL:NOTHING;\n";
    ReadThings(text);

    struct cast_case_s
    {
        int castnum;
        const char *member;
    };
    // The lookup takes the smallest order that is not below the number asked for: 6 gives 9. Past
    // the highest it wraps round to the lowest, so 10 gives 2.
    static const cast_case_s cases[] = {
        { 5, "CAST5" }, { 6, "CAST9" }, { 10, "CAST2" }, { 0, "CAST2" }, { 2, "CAST2" },
    };
    for (const cast_case_s &c : cases)
        EXPECT_EQ(mobjtypes.LookupCastMember(c.castnum), Thing(c.member)) << c.castnum;
}

TEST_F(QslThings, PlayerLookup)
{
    ReadThings("[P1]\nPLAYER = 1;\n[P2]\nPLAYER = 2;\n[P1B]\nPLAYER = 1;\n");
    // Two things claim player 1, and the later one wins.
    EXPECT_EQ(mobjtypes.LookupPlayer(1), Thing("P1B"));
    EXPECT_EQ(mobjtypes.LookupPlayer(2), Thing("P2"));
    // A player without a thing is fatal, where a missing number only gives null.
    KRAG_EXPECT_FATAL(mobjtypes.LookupPlayer(3), "Missing QSL entry for player number 3");
}

TEST_F(QslThings, ActionKeywords)
{
    // Look_Out is spelt this way to show that action names match LOOKOUT regardless of case and
    // underscores.
    ReadThings("[A]\n"
               "STATES(SPAWN) = TROO:A:10:NORMAL:Look_Out, TROO:A:10:NORMAL:NOTHING,\n"
               "  TROO:A:10:NORMAL:CHASE(5), TROO:A:10:NORMAL:DANCE;\n"
               "STATES(MISSILE) = TROO:E:10:NORMAL:JUMP(MISSILE,50%);\n");
    const mobjtype_c *a = Thing("A");
    // The states of a run lie next to each other in the table, so the whole run can be indexed
    // from its first state.
    const state_s *spawn = &states[a->spawn_state];
    EXPECT_EQ(spawn[0].action, P_ActStandardLook);
    EXPECT_EQ(spawn[1].action, nullptr);
    EXPECT_EQ(spawn[2].action, P_ActStandardChase);
    // CHASE takes no argument, and the 5 in brackets is dropped.
    EXPECT_EQ(spawn[2].action_arg, nullptr);
    // An unknown action is logged and the state stays in place without one, so the run keeps its
    // length.
    EXPECT_EQ(spawn[3].action, nullptr);
    EXPECT_NE(Log().find("Unknown code pointer: DANCE"), std::string::npos);

    const state_s &missile = states[a->missile_state];
    EXPECT_EQ(missile.action, P_ActJump);
    ASSERT_TRUE(missile.action_arg);
    // 50% is stored as a fraction.
    EXPECT_FLOAT_EQ(static_cast<act_jump_info_s *>(missile.action_arg)->chance, 0.5f);
    // The label is resolved to a state index: MISSILE leads back to the first state of its own
    // run.
    EXPECT_EQ(missile.jump_state, a->missile_state);
}
}
