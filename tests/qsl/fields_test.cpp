// Field tables and the shared value parsers: sub-table routing, flag
// keywords with their prefixes, bracket and list decoding, each parser's
// accepted forms and failures, and the embedded records.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>

#include "qsl/attacks.h"
#include "qsl/colmaps.h"
#include "qsl/fields.h"
#include "qsl/things.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Checks how definition text becomes typed values, from single parsers up to whole field tables.
// The parser tests feed tables of text and expected results to ExpectParses, and refused text to
// ExpectFatal, then search the log for the warnings that go with tolerated values. Later tests
// send dotted field names through nested tables into a made-up record. Reference parsers find
// other kinds through the global qsl_lookups, which a test fills with its own functions and
// TearDown empties again.
class QslFields : public qsl_test::LoggedTest
{
protected:
    void TearDown() override
    {
        qsl_lookups = {};
        qsl_test::LoggedTest::TearDown();
    }
};

template <class T>
struct parse_case_s
{
    const char *value;
    T expected;
};

// Each value parsed into a destination that starts as `start`.
template <class T, size_t N>
void ExpectParses(qsl_parser_t parser, const parse_case_s<T> (&cases)[N], T start = T())
{
    for (const parse_case_s<T> &c : cases)
    {
        // Each case gets a fresh destination. With a start such as 77, a parser that leaves the
        // destination alone can be told from one that stores 0.
        T result = start;
        parser(c.value, &result);
        EXPECT_EQ(result, c.expected) << c.value;
    }
}

struct fatal_value_s
{
    const char *value;
    const char *message;
};

void ExpectFatal(qsl_parser_t parser, std::initializer_list<fatal_value_s> cases)
{
    for (const fatal_value_s &c : cases)
    {
        // One buffer serves parsers of different types, so it must stay at least as large as the
        // widest value they write, such as the two angles of a range.
        char room[64] = {};
        KRAG_EXPECT_FATAL(parser(c.value, room), c.message) << c.value;
    }
}

TEST_F(QslFields, Numbers)
{
    // The base follows the C prefixes, so 010 is octal 8, and trailing letters are dropped as in
    // 12abc. A5 has no leading digit: it keeps the start value 77 and draws a warning.
    const parse_case_s<int> numbers[] = {
        { "010", 8 }, { "0x10", 16 }, { "-5", -5 }, { "12abc", 12 }, { "A5", 77 },
        { "99999999999", INT_MAX }, { "4294967296", INT_MAX },
        { "99999999999999999999", INT_MAX }, { "-99999999999999999999", INT_MIN },
        { "0x100000000", INT_MAX },
    };
    ExpectParses(QSL_MainGetNumeric, numbers, 77);
    EXPECT_EQ(Log().find("WARNING: Bad numeric value: A5\n"), 0u);

    // A value beyond the int range is held at the limit with a warning,
    // never wrapped (4294967296 would be 0).
    for (const char *big : { "99999999999", "4294967296", "99999999999999999999", "0x100000000" })
        EXPECT_NE(Log().find(std::string("WARNING: Number ") + big +
                             " is out of range: 2147483647 used\n"),
                  std::string::npos)
            << big;
    EXPECT_NE(Log().find("WARNING: Number -99999999999999999999 is out of range: -2147483648 used\n"),
              std::string::npos);
    EXPECT_EQ(Log().find("Number -5 "), std::string::npos);

    const parse_case_s<bool> booleans[] = {
        { "TRUE", true }, { "false", false }, { "1", true }, { "0", false },
    };
    ExpectParses(QSL_MainGetBoolean, booleans);
    ExpectFatal(QSL_MainGetBoolean, { { "YES", "Bad boolean value: YES\n" } });

    const parse_case_s<float> floats[] = {
        { "1.5", 1.5f }, { "-2", -2.0f }, { "25%", 0.25f },
    };
    ExpectParses(QSL_MainGetFloat, floats);
    ExpectFatal(QSL_MainGetFloat, { { "ABC", "Bad floating point value: ABC\n" },
                                                     { "INF", "Bad floating point value: INF\n" } });
}

TEST_F(QslFields, Times)
{
    // A bare number is in seconds of 35 tics, so 2 gives 70 and 0.5 gives 17.5, cut to 17. A
    // trailing T means tics. T8 has no leading number, so it is warned about and the start value
    // -3 stays; 1e30 is held at INT_MAX.
    const parse_case_s<int> times[] = {
        { "2", 70 },          { "8T", 8 },  { "0.5", 17 },  { "MAXT", INT_MAX },
        { "maxt", INT_MAX },  { "T8", -3 }, { "1e30", INT_MAX },
    };
    ExpectParses(QSL_MainGetTime, times, -3);
    EXPECT_NE(Log().find("Bad numeric value: T8"), std::string::npos);
    ExpectFatal(QSL_MainGetTime, { { "SOON", "Bad time value: SOON\n" } });
}

TEST_F(QslFields, AnglesAndSlopes)
{
    // A full turn is 2^32, so 90 is 0x40000000 and -90 wraps to 0xC0000000. 360 and 360.7 are both
    // pulled back to 359.5, which float rounding makes 0xFFA4FB00, while 450 wraps to 90 with a
    // warning. 359.99997 must give 0xFFFFFF00, the largest float below 2^32, and not round up to a
    // full turn.
    const parse_case_s<angle_t> angles[] = {
        { "360", 0xFFA4FB00 }, { "360.7", 0xFFA4FB00 }, { "90", 0x40000000 },
        { "-90", 0xC0000000 }, { "359", 0xFF49F500 },   { "30", 0x15555560 },
        { "0", 0 },            { "450", 0x40000000 },   { "-450", 0xC0000000 },
        { "359.99997", 0xFFFFFF00 },
    };
    ExpectParses(QSL_MainGetAngle, angles);
    EXPECT_NE(Log().find("WARNING: Angle '450' too large (must be less than 360)\n"),
              std::string::npos);
    EXPECT_EQ(Log().find("Angle '360.7'"), std::string::npos);
    ExpectFatal(QSL_MainGetAngle, { { "EAST", "Bad angle value: EAST\n" },
                                                     { "NAN", "Bad angle value: NAN\n" } });

    // A slope is the tangent of its angle, so 45 degrees gives about 1. The tangent grows without
    // bound towards 90, so steeper input is held at 89.5 degrees on either side.
    const parse_case_s<float> slopes[] = {
        { "45", qsl_test::Tangent(0x20000000) },
        { "-45", qsl_test::Tangent(0xE0000000) },
        { "90", qsl_test::Tangent(QSL_DegreesToAngle(89.5f)) },
        { "-1000", qsl_test::Tangent(QSL_DegreesToAngle(-89.5f)) },
    };
    ExpectParses(QSL_MainGetSlope, slopes);
    float steep = 0;
    QSL_MainGetSlope("90", &steep);
    EXPECT_NEAR(steep, 114.59f, 0.05f);
    ExpectFatal(QSL_MainGetSlope, { { "UP", "Bad slope value: UP\n" } });
}

TEST_F(QslFields, Percentages)
{
    // Without the percent sign the number is taken as a fraction and held between 0 and 1: 0.5 is
    // kept with a warning, 5 becomes 1.0 and -3 becomes 0.
    const parse_case_s<float> percents[] = {
        { "50%", 0.5f }, { "0%", 0.0f }, { "100%", 1.0f }, { "0.5", 0.5f }, { "5", 1.0f },
        { "-3", 0.0f },
    };
    ExpectParses(QSL_MainGetPercent, percents);
    EXPECT_NE(Log().find("WARNING: Bad percent value '0.5': Should be a number followed by %\n"),
              std::string::npos);
    ExpectFatal(QSL_MainGetPercent,
                { { "150%", "Bad percent value '150%': Must be between 0% and 100%\n" },
                                   { "X%", "Bad floating point value: X%\n" } });

    // This parser has no limits, so 150% passes and a bare 3 stays 3.0 instead of being held at 1.
    const parse_case_s<float> any[] = { { "150%", 1.5f }, { "-20%", -0.2f }, { "3", 3.0f } };
    ExpectParses(QSL_MainGetPercentAny, any);
}

TEST_F(QslFields, ColoursAndLumpNames)
{
    const parse_case_s<int> colours[] = {
        { "#FF8000", 0xFF8000 }, { "NONE", RGB_NO_VALUE }, { "#01FEFE", 0x00FFFF },
        { " #00ff00 ", 0x00FF00 },
    };
    ExpectParses(QSL_MainGetRGB, colours);
    ExpectFatal(QSL_MainGetRGB, { { "#FFF", "Bad RGB colour value: #FFF\n" },
                                                   { "FF8000", "Bad RGB colour value: FF8000\n" },
                                                   { "#FF8000X", "Bad RGB colour value: #FF8000X\n" } });

    // Room for nine characters and the terminator, the longest name that is stored: eight pass
    // quietly, nine are kept whole with a warning and ten are fatal.
    char name[10] = {};
    QSL_MainGetLumpName("ABCDEFGH", name);
    EXPECT_STREQ(name, "ABCDEFGH");
    EXPECT_EQ(Log(), "");
    QSL_MainGetLumpName("ABCDEFGHI", name);
    EXPECT_STREQ(name, "ABCDEFGHI");
    EXPECT_EQ(Log(), "WARNING: Name ABCDEFGHI too long (should be 8 characters or less)\n");
    ExpectFatal(QSL_MainGetLumpName,
                { { "ABCDEFGHIJ", "Name ABCDEFGHIJ too long (must be 8 characters or less)\n" } });
}

TEST_F(QslFields, AppearanceAndBitSets)
{
    // Bits 0 to 4 stand for the numbers 1 to 5, and 0x100, 0x200 and 0x400 for SP, COOP and DM. A
    // group that is not mentioned counts as fully set: 2-4 gives 0xE plus 0x700, so 0x70E, and
    // coop gives 0x200 plus 0x1F, so 0x21F. A leading ! takes away from the full set: 0x71F
    // without 0x400 is 0x31F.
    const parse_case_s<int> appear[] = {
        { "1:2:SP", 0x103 }, { "!DM", 0x31F },  { "2-4", 0x70E }, { "", 0x71F },
        { "coop", 0x21F },   { "!1", 0x71E },   { "5", 0x710 },   { "SP:DM:3-3", 0x504 },
    };
    ExpectParses(QSL_MainGetWhenAppear, appear);
    ExpectFatal(QSL_MainGetWhenAppear,
                { { "3-1", "Bad range in WHEN_APPEAR value: 3-1\n" },
                                   { "-3", "Bad range in WHEN_APPEAR value: -3\n" },
                                   { "5-", "Bad range in WHEN_APPEAR value: 5-\n" },
                                   { "1-7", "Bad range in WHEN_APPEAR value: 1-7\n" } });

    // Letters name bits from A = bit 0 to Z = bit 25, so B-D is 2 + 4 + 8 = 0xE. Digits are read
    // as a plain value, so 12 is not a bit position.
    const parse_case_s<int> bits[] = {
        { "B-D", 0xE }, { "12", 12 }, { "0x10", 16 }, { "A,C", 5 }, { "  7", 7 }, { "Z", 1 << 25 },
    };
    ExpectParses(QSL_MainGetBitSet, bits);
}

TEST_F(QslFields, RangesLightsAndLabels)
{
    angle_t angles[2];
    QSL_MobjGetAngleRange("0:90", angles);
    EXPECT_EQ(angles[0], 0u);
    EXPECT_EQ(angles[1], 0x40000000u);
    // The first angle may be larger than the second, an order the percentage range below refuses.
    // An angle of 400 is fatal in a range, where 450 on its own only draws a warning.
    QSL_MobjGetAngleRange("360:-90", angles);
    EXPECT_EQ(angles[0], 0xFFA4FB00u);
    EXPECT_EQ(angles[1], 0xC0000000u);
    ExpectFatal(QSL_MobjGetAngleRange,
                { { "10", "Bad angle range: 10\n" },
                                   { "0:400", "Angle '400.0' too large (must be less than 360)\n" } });

    float heights[2];
    QSL_MobjGetPercentRange("25%:75%", heights);
    EXPECT_FLOAT_EQ(heights[0], 0.25f);
    EXPECT_FLOAT_EQ(heights[1], 0.75f);
    ExpectFatal(QSL_MobjGetPercentRange,
                { { "25%:75", "Bad percentage range: 25%:75\n" },
                                   { "25:75%", "Bad percentage range: 25:75%\n" },
                                   { "75%:25%", "Bad percent range (low > high) : 75%:25%\n" } });

    const parse_case_s<int> lights[] = { { "ADD", 2 }, { "constant", 3 }, { "Quadratic", 4 },
                                         { "FOO", 9 } };
    ExpectParses(QSL_MobjGetDLight, lights, 9);
    EXPECT_EQ(Log().find("WARNING: Unknown dlight type 'FOO'\n"), 0u);

    label_offset_c label;
    QSL_AtkGetLabel("PAIN", &label);
    EXPECT_STREQ(label.label, "PAIN");
    EXPECT_EQ(label.offset, 0);
    // The number counts from 1 in the text and from 0 in the record, so DEATH:3 is stored as 2,
    // and DEATH:0 is held at 0 instead of becoming -1.
    QSL_AtkGetLabel("DEATH:3", &label);
    EXPECT_STREQ(label.label, "DEATH");
    EXPECT_EQ(label.offset, 2);
    QSL_AtkGetLabel("DEATH:0", &label);
    EXPECT_EQ(label.offset, 0);
    KRAG_EXPECT_FATAL(QSL_AtkGetLabel(":3", &label), "Bad State `:3'.\n");
    KRAG_EXPECT_FATAL(QSL_AtkGetLabel("", &label), "Bad State `'.\n");
}

atkdef_c imp_ball;
colourmap_c nukage;
mobjtype_c imp;
int thing_lookups = 0;

TEST_F(QslFields, ReferencesGoThroughTheKindsLookups)
{
    qsl_lookups.attack = [](const char *name) {
        return strcmp(name, "IMP_BALL") == 0 ? &imp_ball : nullptr;
    };
    qsl_lookups.colourmap = [](const char *name) {
        return strcmp(name, "NUKAGE") == 0 ? &nukage : nullptr;
    };
    qsl_lookups.thing = [](const char *) {
        thing_lookups++;
        return &imp;
    };

    atkdef_c *attack = nullptr;
    QSL_MainRefAttack("IMP_BALL", &attack);
    EXPECT_EQ(attack, &imp_ball);
    // An unknown attack clears the pointer set just before and warns, while an unknown colour map
    // is fatal.
    QSL_MainRefAttack("NOPE", &attack);
    EXPECT_EQ(attack, nullptr);
    EXPECT_EQ(Log(), "WARNING: Unknown Attack: NOPE\n");

    colourmap_c *colmap = nullptr;
    QSL_MainGetColourmap("NUKAGE", &colmap);
    EXPECT_EQ(colmap, &nukage);
    KRAG_EXPECT_FATAL(QSL_MainGetColourmap("SLIME", &colmap),
                      "QSL_MainGetColourmap: No such colourmap 'SLIME'\n");

    // Asking twice runs the lookup once, because the reference keeps what it found.
    mobj_strref_c ref("IMP");
    EXPECT_EQ(ref.GetRef(), &imp);
    EXPECT_EQ(ref.GetRef(), &imp);
    EXPECT_EQ(thing_lookups, 1);

    KRAG_EXPECT_FATAL(QSL_MainGetNumeric("1", nullptr), "Assertion 'value && destination' failed");
}

//
// Tables
//

struct inner_s
{
    damage_c damage;
};

struct test_thing_s
{
    int health = 0;
    float speed = 0;
    damage_c explode;
    dlight_info_c dlight[2];
    weakness_info_c weak;
    inner_s outer;
};

// A row holds a name, a parser, a function that finds the field in its record, and a sub-table. A
// star marks a prefix row, which has a sub-table in place of a parser. The all-null row ends the
// table and must stay last.
const commandlist_s inner_commands[] = {
    { "*DAMAGE", nullptr, QSL_FIELD(inner_s, damage), damage_commands },
    { nullptr, nullptr, nullptr, nullptr },
};

// DLIGHT comes before DLIGHT2 and is also the start of its name, so a prefix may only match right
// up to the dot. Both rows spell out the field finder to pick one array element each.
const commandlist_s thing_commands[] = {
    { "*EXPLODE_DAMAGE", nullptr, QSL_FIELD(test_thing_s, explode), damage_commands },
    { "*DLIGHT", nullptr, [](void *t) -> void * { return &((test_thing_s *)t)->dlight[0]; },
      dlight_commands },
    { "*DLIGHT2", nullptr, [](void *t) -> void * { return &((test_thing_s *)t)->dlight[1]; },
      dlight_commands },
    { "*WEAKNESS", nullptr, QSL_FIELD(test_thing_s, weak), weakness_commands },
    { "*OUTER", nullptr, QSL_FIELD(test_thing_s, outer), inner_commands },
    { "SPAWNHEALTH", QSL_MainGetNumeric, QSL_FIELD(test_thing_s, health), nullptr },
    { "SPEED", QSL_MainGetFloat, QSL_FIELD(test_thing_s, speed), nullptr },
    { "FAST", QSL_MainGetFloat, QSL_FIELD(test_thing_s, speed), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

TEST_F(QslFields, FieldsRouteThroughSubTables)
{
    test_thing_s thing;
    auto parse = [&](const char *field, const char *value) {
        return QSL_MainParseField(thing_commands, field, value, &thing);
    };

    EXPECT_TRUE(parse("SPAWN_HEALTH", "100"));
    EXPECT_EQ(thing.health, 100);
    EXPECT_TRUE(parse("FAST", "2.5"));
    EXPECT_FLOAT_EQ(thing.speed, 2.5f);

    EXPECT_TRUE(parse("DLIGHT.RADIUS", "64"));
    // Were this field caught by the DLIGHT row, the first light would turn green; its colour is
    // checked below to be still the default 0xFFFFFF.
    EXPECT_TRUE(parse("DLIGHT2.COLOUR", "#00FF00"));
    EXPECT_TRUE(parse("DLIGHT2.INTENSITY", "20"));
    EXPECT_FLOAT_EQ(thing.dlight[0].radius, 64);
    EXPECT_EQ(thing.dlight[0].colour, 0xFFFFFF);
    EXPECT_EQ(thing.dlight[1].colour, 0x00FF00);
    EXPECT_FLOAT_EQ(thing.dlight[1].radius, 20);

    EXPECT_TRUE(parse("EXPLODE_DAMAGE.VAL", "128"));
    EXPECT_TRUE(parse("EXPLODE_DAMAGE.PAIN_STATE", "PAIN:2"));
    EXPECT_FLOAT_EQ(thing.explode.val, 128);
    EXPECT_STREQ(thing.explode.pain_state.label, "PAIN");
    EXPECT_EQ(thing.explode.pain_state.offset, 1);

    EXPECT_TRUE(parse("WEAKNESS.ANGLES", "90:180"));
    EXPECT_EQ(thing.weak.angle[1], 0x80000000u);
    // Two prefixes come off in turn, OUTER through thing_commands and DAMAGE through
    // inner_commands, before damage_commands reads DELAY as 2 seconds, or 70 tics.
    EXPECT_TRUE(parse("OUTER.DAMAGE.DELAY", "2"));
    EXPECT_EQ(thing.outer.damage.delay, 70);

    // The prefix must match exactly and be followed by a name.
    for (const char *field : { "DLIGHT.NOSUCH", "DLIGHT.", "DLIGHT._RADIUS", "dlight.radius",
                               "DLIGHTRADIUS", "UNKNOWN" })
        EXPECT_FALSE(parse(field, "1")) << field;
}

TEST_F(QslFields, FlagKeywordsAndPrefixes)
{
    // The third value turns a flag's sense round: plain GRAVITY reports CHKF_NEGATIVE and
    // NOGRAVITY reports CHKF_POSITIVE, both with bit 0x200.
    const specflags_t flags[] = {
        { "FLOAT", 0x1, false },
        { "GRAVITY", 0x200, true },
        { "SOLID", 0x4, false },
        { nullptr, 0, false },
    };
    struct
    {
        const char *keyword;
        // These switch on the NO, NOT, DISABLE and ENABLE prefixes and the USER_ prefix; with its
        // switch off, a prefixed word is unknown.
        bool prefixes, user;
        checkflag_result_e result;
        int value;
    } cases[] = {
        { "SOLID", false, false, CHKF_POSITIVE, 4 },
        { "Solid", true, true, CHKF_POSITIVE, 4 },
        { "NOSOLID", true, false, CHKF_NEGATIVE, 4 },
        { "NO_SOLID", true, false, CHKF_NEGATIVE, 4 },
        { "NOT_SOLID", true, false, CHKF_NEGATIVE, 4 },
        { "DISABLE_SOLID", true, false, CHKF_NEGATIVE, 4 },
        { "ENABLESOLID", true, false, CHKF_POSITIVE, 4 },
        { "NOSOLID", false, true, CHKF_UNKNOWN, -1 },
        { "GRAVITY", true, false, CHKF_NEGATIVE, 0x200 },
        { "NOGRAVITY", true, false, CHKF_POSITIVE, 0x200 },
        { "NO_GRAVITY", true, false, CHKF_POSITIVE, 0x200 },
        { "USER_FLOAT", true, true, CHKF_USER, 1 },
        { "USER_FLOAT", true, false, CHKF_UNKNOWN, -1 },
        { "BOGUS", true, true, CHKF_UNKNOWN, -1 },
    };
    for (const auto &c : cases)
    {
        // An unknown keyword must leave the caller's value untouched, so -1 has to survive.
        int value = -1;
        EXPECT_EQ(QSL_MainCheckSpecialFlag(c.keyword, flags, &value, c.prefixes, c.user), c.result)
            << c.keyword;
        EXPECT_EQ(value, c.value) << c.keyword;
    }
}

TEST_F(QslFields, BracketsAndLists)
{
    // The size passed below counts the terminator, so each part holds at most seven characters and
    // LONGNAME, with eight, is refused.
    char outer[8], inner[8];
    EXPECT_TRUE(QSL_MainDecodeBrackets("NAME(ARG)", outer, inner, 8));
    EXPECT_STREQ(outer, "NAME");
    EXPECT_STREQ(inner, "ARG");
    // Inside quotes a closing bracket or an escaped quote does not end the argument, and the
    // quotes and backslash stay in the result.
    EXPECT_TRUE(QSL_MainDecodeBrackets("A(\"x)\\\"\")", outer, inner, 8));
    EXPECT_STREQ(inner, "\"x)\\\"\"");
    for (const char *text : { "(X)", "NAME", "A(B", "LONGNAME(X)", "A(TOOLONGARG)" })
        EXPECT_FALSE(QSL_MainDecodeBrackets(text, outer, inner, 8)) << text;

    // The commas sit at 3 inside the brackets, 6 after them, 9 inside the quotes and 12 before C.
    // The search passes over 3 and 9, but with the last argument true it ignores bracket depth and
    // stops at 3.
    const char *text = "F(A,B),\"a,b\",C";
    EXPECT_EQ(QSL_MainDecodeList(text, ',', false), text + 6);
    EXPECT_EQ(QSL_MainDecodeList(text + 7, ',', false), text + 12);
    EXPECT_EQ(QSL_MainDecodeList(text, ',', true), text + 3);
    EXPECT_EQ(QSL_MainDecodeList("ABC", ',', false), nullptr);
    KRAG_EXPECT_FATAL(QSL_MainDecodeList("A)B", ',', false), "Too many ')' found: A)B\n");
    KRAG_EXPECT_FATAL(QSL_MainDecodeList("\"ab", ',', false), "Unterminated string found: \"ab\n");
    KRAG_EXPECT_FATAL(QSL_MainDecodeList("(a", ',', false), "Unclosed brackets found: (a\n");
}

TEST_F(QslFields, SharedRecordsDefaultAndCopy)
{
    damage_c damage;
    damage.Default(DAMAGE_DEFAULT_CHOKE);
    EXPECT_FLOAT_EQ(damage.val, 6);
    EXPECT_FLOAT_EQ(damage.max, 14);
    EXPECT_FLOAT_EQ(damage.error, -1);
    EXPECT_EQ(damage.delay, 70);
    EXPECT_STREQ(damage.obituary, "OB_DROWN");
    EXPECT_TRUE(damage.bypass_armour);

    damage.pain_state.label.Set("PAIN");
    damage_c copy;
    copy.Copy(damage);
    // Changing the source after the copy shows that the copy has its own strings. This second
    // Default must also clear the obituary and pain state left from before.
    damage.Default(DAMAGE_DEFAULT_SECTOR);
    EXPECT_STREQ(copy.obituary, "OB_DROWN");
    EXPECT_STREQ(copy.pain_state.label, "PAIN");
    EXPECT_EQ(damage.obituary.GetString(), nullptr);
    EXPECT_EQ(damage.pain_state.label.GetString(), nullptr);
    EXPECT_EQ(damage.delay, 31);
    EXPECT_FALSE(damage.bypass_armour);

    dlight_info_c light;
    EXPECT_STREQ(light.shape, "DLIGHT_EXP");
    EXPECT_FLOAT_EQ(light.height, 0.5f);
    // The pointer only has to be non-null. Neither copy construction nor assignment may carry the
    // cache over, though both records share the same shape text.
    light.cache_data = &light;
    dlight_info_c light_copy(light);
    EXPECT_EQ(light_copy.cache_data, nullptr);
    light_copy = light;
    EXPECT_EQ(light_copy.cache_data, nullptr);
    EXPECT_STREQ(light_copy.shape, "DLIGHT_EXP");

    weakness_info_c weak;
    EXPECT_EQ(weak.angle[1], 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(weak.multiply, 2.5f);
    EXPECT_FLOAT_EQ(weak.painchance, -1);
}
}
