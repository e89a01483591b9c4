// Line type definitions: defaults, the field table with its sub-tables,
// key words with "+", scroll words, the finish corrections, templates, the
// number cache and the fatal entries.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "qsl/lines.h"
#include "qsl/sounds.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Reads numbered line type entries with QSL_ReadLines and checks what linetypes.Lookup returns for
// them. SetUp initialises sounds before line types, since line fields can point at sound
// definitions. Line() always writes entry 1, and a repeated number resets and refills the same
// object, so a pointer from an earlier call shows the newest values. Some corrections depend on
// several fields of an entry and show in its final values, while the names of teleport things stay
// as text until QSL_LinedefCleanUp resolves them.
class QslLines : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        QSL_SFXInit();
        QSL_LinedefInit();
    }

    static void Read(const std::string &text)
    {
        std::string all = "<LINES>\n" + text;
        // A failed ASSERT returns only from this helper, so the calling test runs on.
        ASSERT_TRUE(QSL_ReadLines(all.data(), (int)all.size()));
    }

    // The line type that `fields` makes as entry 1.
    static linetype_c *Line(const std::string &fields)
    {
        Read("[1] " + fields + "\n");
        return linetypes.Lookup(1);
    }
};

TEST_F(QslLines, EmptyEntryHoldsTheDefaults)
{
    linetype_c *line = Line("");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->number, 1);
    EXPECT_EQ(line->type, line_none);
    EXPECT_EQ(line->count, -1);
    EXPECT_EQ(line->f.otherref, 0xA02);
    EXPECT_FALSE(line->f.is_ceiling);
    EXPECT_EQ(line->c.otherref, 0x101);
    EXPECT_TRUE(line->c.is_ceiling);
    EXPECT_EQ(line->f.speed_up, -1.0f);
    EXPECT_EQ(line->s.speed, 4.0f);
    EXPECT_EQ(line->s.wait, 150);
    EXPECT_EQ(line->s.distance, 0.9f);
    EXPECT_EQ(line->l.level, 64);
    EXPECT_EQ(line->gravity, FLO_UNUSED);
    EXPECT_EQ(line->friction, FLO_UNUSED);
    EXPECT_EQ(line->viscosity, FLO_UNUSED);
    EXPECT_EQ(line->drag, FLO_UNUSED);
    EXPECT_EQ(line->translucency, 1.0f);
    EXPECT_EQ(line->appear, 0xFFFF);
    // No message is a null string, not an empty one.
    EXPECT_EQ(line->failedmessage.GetString(), nullptr);

    // A given value replaces the default 0xFFFF altogether instead of adding to it.
    EXPECT_EQ(Line("WHEN_APPEAR=1-2;")->appear, 0x703);
}

TEST_F(QslLines, FieldsAndSubTables)
{
    // Sounds come first because SFX_UP and SFX_DOWN become pointers while the line is read: DOROPN
    // is sfxdefs[0] and STNMOV is sfxdefs[1].
    std::string sounds = "<SOUNDS>\n[DOROPN] LUMP_NAME=DSDOROPN;\n[STNMOV] LUMP_NAME=DSSTNMOV;\n";
    ASSERT_TRUE(QSL_ReadSFX(sounds.data(), (int)sounds.size()));

    // Prefixes route fields to sub-tables: CEILING. to c, FLOOR. to f, SLIDER. to s and LADDER. to
    // ladder. Fields without a prefix can also end up in one, as TELEPORT_DELAY does in t.
    linetype_c *line = Line(
        "TYPE=PUSH; ACTIVATORS=PLAYER,MONSTER; COUNT=3; NEWTRIGGER=12;\n"
        "CEILING.TYPE=MOVEWAITRETURN; CEILING.SPEED_UP=2; CEILING.DEST_REF=LOSURROUNDINGCEILING;\n"
        "CEILING.DEST_OFFSET=-4; CEILING.SFX_UP=DOROPN; FLOOR.SFX_DOWN=STNMOV; CRUSH=TRUE;\n"
        "SLIDER.TYPE=CENTRE; SLIDER.SPEED=8; LADDER.HEIGHT=128; DONUT=TRUE;\n"
        "TELEPORT=TRUE; TELEPORT_DELAY=1; TELEPORT_SPECIAL=RELATIVE,SILENT;\n"
        "TELEIN_EFFECTOBJ=TELEPORT_FLASH; LIGHT_TYPE=STROBE; LIGHT_DARK_TIME=15T;\n"
        "LIGHT_BRIGHTTIME=5T; FAILED_MESSAGE=NeedBlue; MUSIC=7; SINGLESIDED=TRUE;\n"
        "EXTRAFLOOR_TRANSLUCENCY=40%; LINE_EFFECT=TRANSLUCENT,BLOCK_SIGHT; LINE_PARTS=RIGHT;\n"
        "SECTOR_EFFECT=PUSH_THINGS; PORTAL_TYPE=MIRROR; SLOPE_TYPE=FAKE_FLOOR;\n"
        "RADIUS_TRIGGER=DISABLE_TAGGED; SPECIAL=MUST_REACH; COLOUR=#102030; SECSPECIAL=5;\n");

    EXPECT_EQ(line->type, line_pushable);
    EXPECT_EQ(line->obj, trig_player | trig_monster);
    EXPECT_EQ(line->count, 3);
    EXPECT_EQ(line->newtrignum, 12);
    EXPECT_EQ(line->c.type, MOV_MOVEWAITRETURN);
    EXPECT_EQ(line->c.speed_up, 2.0f);
    EXPECT_EQ(line->c.destref, 0x102);
    EXPECT_EQ(line->c.dest, -4.0f);
    EXPECT_EQ(line->c.sfxup, &sfxdefs[0]->normal);
    EXPECT_EQ(line->f.sfxdown, &sfxdefs[1]->normal);
    // CRUSH has no prefix here and sets the damage of floor and ceiling alike.
    EXPECT_EQ(line->f.crush_damage, 10);
    EXPECT_EQ(line->c.crush_damage, 10);
    EXPECT_EQ(line->s.type, SLIDE_Center);
    EXPECT_EQ(line->s.speed, 8.0f);
    EXPECT_EQ(line->ladder.height, 128.0f);
    EXPECT_TRUE(line->d.dodonut);
    EXPECT_TRUE(line->t.teleport);
    // A plain time is in seconds, so 1 becomes 35 tics. The suffix T in 15T below gives tics
    // directly, which leaves 15 as it is.
    EXPECT_EQ(line->t.delay, 35);
    EXPECT_EQ(line->t.special, 0x401);
    EXPECT_STREQ(line->t.inspawnobj_ref, "TELEPORT_FLASH");
    EXPECT_EQ(line->l.type, LITE_STROBE);
    EXPECT_EQ(line->l.darktime, 15);
    EXPECT_EQ(line->l.brighttime, 5);
    // The message reference is stored in capitals, whatever its spelling in the text.
    EXPECT_STREQ(line->failedmessage, "NEEDBLUE");
    EXPECT_EQ(line->music, 7);
    EXPECT_TRUE(line->singlesided);
    // This field scales a percentage, so 40% becomes 0.4, unlike SCROLLING_SPEED, where 50% counts
    // as 50.
    EXPECT_FLOAT_EQ(line->translucency, 0.4f);
    EXPECT_EQ(line->line_effect, 0x101);
    EXPECT_EQ(line->line_parts, 0x7);
    EXPECT_EQ(line->sector_effect, 0x10);
    EXPECT_EQ(line->portal_effect, 0x2);
    EXPECT_EQ(line->slope_type, 0x1);
    EXPECT_EQ(line->trigger_effect, -1);
    EXPECT_EQ(line->special_flags, 0x1);
    EXPECT_EQ(line->fx_color, 0x102030);
    // A misspelt command or word would only warn, so the log is searched as well.
    EXPECT_EQ(Log().find("Unknown"), std::string::npos);
}

TEST_F(QslLines, KeysWithAndWithoutPlus)
{
    // BLUE_CARD is 0x1 and RED_CARD is 0x4. Words with "+" also set 0x10000, so both together give
    // 0x10005, and without the plus just 0x5. In the mixed row RED_CARD has no plus after one that
    // has, and its 0x4 is missing from the result.
    struct case_s
    {
        const char *keys;
        int result;
    } cases[] = {
        { "+BLUE_CARD,+RED_CARD", 0x10005 },
        { "BLUE_CARD,RED_CARD", 0x5 },
        { "+BLUE_CARD,RED_CARD", 0x10001 },
        { "REQUIRES_ALL", 0x10077 },
        { "GOLD_KEY,WATER_KEY", 0x8100 },
        { "NONE", 0 },
    };
    for (const case_s &c : cases)
        EXPECT_EQ(Line(std::string("KEYS=") + c.keys + ";")->keys, c.result) << c.keys;

    // An unknown key is warned about and skipped, and the keys before it stay.
    EXPECT_EQ(Line("KEYS=BLUE_CARD,PURPLE_CARD;")->keys, 0x1);
    EXPECT_NE(Log().find("Unknown key type PURPLE_CARD"), std::string::npos);
}

TEST_F(QslLines, ScrollWordsGiveSpeeds)
{
    // UP and LEFT give positive speeds, DOWN and RIGHT negative ones, and the size is
    // SCROLLING_SPEED, or 1 if that is absent. A speed that is not a number, such as FAST, counts
    // as 0. In the last row UP sets the y speed to 1 over the explicit 9, but the x speed of 3
    // stays because no word touches that axis.
    struct case_s
    {
        const char *fields;
        float xspeed, yspeed;
    } cases[] = {
        { "SCROLL=UP; SCROLLING_SPEED=2;", 0, 2 },
        { "SCROLL=DOWN; SCROLLING_SPEED=2;", 0, -2 },
        { "SCROLL=LEFT; SCROLLING_SPEED=2;", 2, 0 },
        { "SCROLL=RIGHT; SCROLLING_SPEED=2;", -2, 0 },
        { "SCROLL=LEFT,UP;", 1, 1 },
        { "SCROLL=DOWN; SCROLLING_SPEED=50%;", 0, -50 },
        { "SCROLL=DOWN; SCROLLING_SPEED=FAST;", 0, 0 },
        { "SCROLL=UP; SCROLL_YSPEED=9; SCROLL_XSPEED=3;", 3, 1 },  // the word wins
    };
    for (const case_s &c : cases)
    {
        linetype_c *line = Line(c.fields);
        EXPECT_EQ(line->s_xspeed, c.xspeed) << c.fields;
        EXPECT_EQ(line->s_yspeed, c.yspeed) << c.fields;
    }

    // Scroll words never reach the next entry.
    Read("[1] SCROLL=UP;\n[2] SCROLL_YSPEED=5;\n");
    // Had UP been carried over from entry 1, it would have overridden this 5 with 1.
    EXPECT_EQ(linetypes.Lookup(2)->s_yspeed, 5.0f);

    Line("SCROLL=SIDEWAYS;");
    EXPECT_NE(Log().find("Unknown scroll direction SIDEWAYS"), std::string::npos);
}

TEST_F(QslLines, FinishCorrections)
{
    // A count of 0 is turned into -1, the same value an entry without COUNT has.
    EXPECT_EQ(Line("COUNT=0;")->count, -1);
    // HUB_EXIT beats the EXIT word of the same entry.
    EXPECT_EQ(Line("EXIT=SECRET; HUB_EXIT=2;")->e_exit, EXIT_HUB);
    EXPECT_EQ(Line("EXIT=EXIT;")->e_exit, EXIT_NORMAL);

    linetype_c *line = Line("FRICTION=0.01; VISCOSITY=0.99;");
    // Values out of range are moved to the nearest limit, 0.05 for friction and 0.95 for
    // viscosity, and the warning quotes the value as written. Gravity was not given and must keep
    // its marker instead of being limited.
    EXPECT_EQ(line->friction, 0.05f);
    EXPECT_EQ(line->viscosity, 0.95f);
    EXPECT_EQ(line->gravity, FLO_UNUSED);
    EXPECT_NE(Log().find("Friction value too low (0.01)"), std::string::npos);
    EXPECT_NE(Log().find("Viscosity value too high (0.99)"), std::string::npos);

    // Without THIN, THICK or LIQUID the whole type is dropped, SEE_THROUGH included, and autoline
    // is false in spite of AUTO=TRUE.
    line = Line("EXTRAFLOOR_TYPE=SEE_THROUGH; AUTO=TRUE;");
    EXPECT_EQ(line->ef.type, 0);
    EXPECT_FALSE(line->autoline);
    EXPECT_NE(Log().find("Extrafloor type missing THIN, THICK or LIQUID."), std::string::npos);

    // Of the two words that exclude each other NO_SHADE is kept and FLOODER goes. EF_PRESENT is
    // set though no word asks for it.
    line = Line("EXTRAFLOOR_TYPE=THICK,FLOODER,NO_SHADE;");
    EXPECT_EQ(line->ef.type, EF_PRESENT | EF_THICK | EF_NOSHADE);
    EXPECT_NE(Log().find("FLOODER and NOSHADE tags cannot be used together."), std::string::npos);

    // Words apply in order, so SHADE takes out the flag that NO_SHADE has just set.
    EXPECT_EQ(Line("EXTRAFLOOR_TYPE=LIQUID,NO_SHADE,SHADE;")->ef.type, EF_PRESENT | EF_LIQUID);
    EXPECT_EQ(Line("EXTRAFLOOR_TYPE=THIN; EXTRAFLOOR_CONTROL=REMOVE;")->ef.control, 1);
}

TEST_F(QslLines, FlagWordsAndNone)
{
    // TRANSLUCENT is set and then removed by its NO_ form, which leaves the 0x10 of SKEW_TEX. On
    // the next line NONE clears everything before it, so only LIGHT_WALL's 0x20 remains.
    EXPECT_EQ(Line("LINE_EFFECT=TRANSLUCENT,SKEW_TEX,NO_TRANSLUCENT;")->line_effect, 0x10);
    EXPECT_EQ(Line("LINE_EFFECT=TRANSLUCENT,NONE,LIGHT_WALL;")->line_effect, 0x20);
    // LEFT stands for several parts, and the NOT_ form takes out only its own, leaving the two
    // bits of 0x50.
    EXPECT_EQ(Line("SCROLL_PARTS=LEFT,NOT_LEFT_MIDDLE;")->scroll_parts, 0x50);

    // Four bad words in one entry give four warnings and no fatal error.
    Line("PORTAL_TYPE=WINDOW; TYPE=JUMP; ACTIVATORS=ROBOT; SLIDER.TYPE=UP;");
    std::string log = Log();
    EXPECT_NE(log.find("Unknown portal type: WINDOW"), std::string::npos);
    EXPECT_NE(log.find("Unknown Trigger type JUMP"), std::string::npos);
    EXPECT_NE(log.find("Unknown Activator type ROBOT"), std::string::npos);
    EXPECT_NE(log.find("QSL_LineGetSlideType: Unknown slider: UP"), std::string::npos);

    Line("FLYING=TRUE;");
    EXPECT_NE(Log().find("Unknown lines.qsl command: FLYING"), std::string::npos);
}

TEST_F(QslLines, RedefinitionTemplateAndExtend)
{
    // The template's values are copied where TEMPLATE stands, so the COUNT after it wins, and the
    // copy keeps its own number 6.
    Read("[5] TYPE=WALK; COUNT=1; FAILED_MESSAGE=Locked;\n"
         "[6] TEMPLATE=5; COUNT=4;\n");
    linetype_c *copy = linetypes.Lookup(6);
    EXPECT_EQ(copy->number, 6);
    EXPECT_EQ(copy->type, line_walkable);
    EXPECT_EQ(copy->count, 4);
    EXPECT_STREQ(copy->failedmessage, "LOCKED");
    // The copied message needs its own buffer, since redefining entry 5 below drops the
    // original's.
    EXPECT_NE(copy->failedmessage.GetString(), linetypes.Lookup(5)->failedmessage.GetString());

    linetype_c *five = linetypes.Lookup(5);
    Read("[++5] COUNT=2;\n");
    EXPECT_EQ(five->type, line_walkable);
    EXPECT_EQ(five->count, 2);

    // Redefining without "++" resets the object in place: the pointer stays good, COUNT returns to
    // -1, the message to null, and the size remains 2.
    Read("[5] TYPE=SHOOT;\n");
    EXPECT_EQ(linetypes.Lookup(5), five);
    EXPECT_EQ(linetypes.GetSize(), 2);
    EXPECT_EQ(five->count, -1);
    EXPECT_EQ(five->failedmessage.GetString(), nullptr);
}

TEST_F(QslLines, FatalEntries)
{
    KRAG_EXPECT_FATAL(Read("[0] COUNT=1;\n"), "Bad linetype number in lines.qsl: 0");
    KRAG_EXPECT_FATAL(Read("[++9] COUNT=1;\n"), "Unknown linetype to extend: 9");
    KRAG_EXPECT_FATAL(Read("[9] TEMPLATE=0;\n"), "Bad linetype number for template: 0");
    KRAG_EXPECT_FATAL(Read("[9] TEMPLATE=8;\n"), "Unknown linetype template: '8'");
    // An entry cannot be its own template, so 9 is reported as unknown.
    KRAG_EXPECT_FATAL(Read("[9] TEMPLATE=9;\n"), "Unknown linetype template: '9'");
    KRAG_EXPECT_FATAL(Read("[-5] COUNT=1;\n"), "Bad linetype number in lines.qsl: -5");
}

// Fifty thousand numbered entries load, one redefined, and lookups find
// the latest of each number. That the searches reading makes stay linear
// in the entries is counted in the containers' own test.
TEST_F(QslLines, ManyEntriesLoadAndLookupsFindTheLatest)
{
    std::string text;
    for (int i = 1; i <= 50000; i++)
        text += "[" + std::to_string(i) + "] COUNT=1;\n";
    text += "[7] COUNT=2;\n";
    Read(text);
    ASSERT_NE(linetypes.Lookup(50000), nullptr);
    EXPECT_EQ(linetypes.Lookup(7)->count, 2);
    // The text holds 50001 entries, but the second [7] reuses the first one's object.
    EXPECT_EQ(linetypes.GetSize(), 50000);
}

TEST_F(QslLines, HugeNumbersAreHeldAtTheLimitWithAWarning)
{
    // The number is held at INT_MAX instead of wrapping round, which could give a wrong or
    // negative number.
    Read("[99999999999999999999] COUNT=1;\n");
    EXPECT_NE(linetypes.Lookup(INT_MAX), nullptr);
    EXPECT_NE(Log().find("WARNING: Number 99999999999999999999 is out of range: 2147483647 used\n"),
              std::string::npos)
        << Log();
}

TEST_F(QslLines, NumberCache)
{
    // Number 0 stands for the default type, although a text may not define it.
    EXPECT_EQ(linetypes.Lookup(0), default_linetype);
    EXPECT_EQ(linetypes.Lookup(1), nullptr);

    // 5, 216 and -206 share a cache slot.
    Read("[5] COUNT=1;\n[216] COUNT=2;\n");
    // With 211 slots, 216 - 211 = 5 and -206 + 211 = 5. Asking for 5, 216 and 5 again makes the
    // entries displace each other, so a hit must compare the number and not just find the slot
    // filled.
    EXPECT_EQ(linetypes.Lookup(5)->count, 1);
    EXPECT_EQ(linetypes.Lookup(216)->count, 2);
    EXPECT_EQ(linetypes.Lookup(5)->count, 1);
    EXPECT_EQ(linetypes.Lookup(-206), nullptr);
    EXPECT_EQ(linetypes.Lookup(-211), nullptr);
    // The lowest int cannot be negated without overflow, so the slot has to be found without
    // taking an absolute value. It is written as a subtraction because 2147483648 does not fit an
    // int.
    EXPECT_EQ(linetypes.Lookup(-2147483647 - 1), nullptr);

    linetypes.Reset();
    EXPECT_EQ(linetypes.Lookup(5), nullptr);

    // Emptying the container any way forgets the cached pointers too.
    Read("[5] COUNT=3;\n");
    // This lookup puts the entry into the cache; without it the check after Clear would pass even
    // if the cache were left alone.
    EXPECT_EQ(linetypes.Lookup(5)->count, 3);
    linetypes.Clear();
    EXPECT_EQ(linetypes.Lookup(5), nullptr);

    // In C++ -1 % 211 is -1, which would index before the array, so 211 is added to give 210. A
    // remainder of 0, as for -211, must stay 0 and not become 211.
    EXPECT_EQ(QSL_NumberCacheSlot(-1, 211), 210);
    EXPECT_EQ(QSL_NumberCacheSlot(-211, 211), 0);
    EXPECT_EQ(QSL_NumberCacheSlot(212, 211), 1);
}

TEST_F(QslLines, LatestDefinitionIsFound)
{
    // Appending directly goes round the reader, which would reuse the entry, so two objects really
    // share number 7 here.
    linetype_c *first = linetypes.Append(new linetype_c);
    first->number = 7;
    linetype_c *second = linetypes.Append(new linetype_c);
    second->number = 7;
    EXPECT_EQ(linetypes.Lookup(7), second);
}

TEST_F(QslLines, ClearAllKeepsTheDefault)
{
    Read("[3] COUNT=1;\n");
    // The directive drops entry 3 from the earlier source, keeps 4, which follows it, and leaves
    // default_linetype in place for number 0.
    Read("#CLEARALL\n[4] COUNT=1;\n");
    EXPECT_EQ(linetypes.Lookup(3), nullptr);
    EXPECT_NE(linetypes.Lookup(4), nullptr);
    EXPECT_EQ(linetypes.Lookup(0), default_linetype);
}

// A made-up address that serves only for comparison; nothing may dereference it.
mobjtype_c *const FLASH = reinterpret_cast<mobjtype_c *>(0x1000);

mobjtype_c *TestThing(const char *name)
{
    return std::string(name) == "TELEPORT_FLASH" ? FLASH : nullptr;
}

TEST_F(QslLines, CleanUpResolvesTeleportThings)
{
    // The lookup table is global, so it is saved here and put back at the end, or later tests
    // would call TestThing. The checks in between are EXPECT, not ASSERT, so a failing one does
    // not skip the restoring line.
    qsl_lookups_s saved = qsl_lookups;
    qsl_lookups.thing = TestThing;

    Read("[1] TELEIN_EFFECTOBJ=TELEPORT_FLASH;\n[2] TELEPORT=TRUE;\n");
    // Until this call the thing is known only by its name. Fields that were never given resolve to
    // null, also in entry 2, which teleports without an effect.
    QSL_LinedefCleanUp();
    EXPECT_EQ(linetypes.Lookup(1)->t.inspawnobj, FLASH);
    EXPECT_EQ(linetypes.Lookup(1)->t.outspawnobj, nullptr);
    EXPECT_EQ(linetypes.Lookup(2)->t.inspawnobj, nullptr);

    qsl_lookups = saved;
}
}
