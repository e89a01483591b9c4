// Moving-plane and light parts: the defaults of each owner kind, copies,
// the plane field table, and the reference-point, movement, light and exit
// keywords.
#include <gtest/gtest.h>

#include <cstring>

#include "qsl/planes.h"
#include "tests/qsl/qsl_harness.h"

namespace
{
// The tests need the log because unknown keywords are reported there while the value is left
// alone.
class QslPlanes : public qsl_test::LoggedTest
{
};

TEST_F(QslPlanes, DefaultsByKind)
{
    // Holds the expected result for one owner kind. The single speed serves for both directions,
    // since Default gives them the same value. The other reference of a line floor, 0xA02, is what
    // HISURROUNDINGFLOOR followed by INCLUDE gives in the reference test below.
    struct case_s
    {
        int kind;
        bool is_ceiling;
        float speed;
        float dest;
        int otherref;
        float other;
    } cases[] = {
        { MPD_LINE_CEILING, true, -1, 0, 0x101, 0 },
        { MPD_SECTOR_CEILING, true, 0, 0, 0, 0 },
        { MPD_DONUT_FLOOR, false, 0.5f, 2147483648.0f, 0, 2147483648.0f },
        { MPD_LINE_FLOOR, false, -1, 0, 0xA02, 0 },
        { MPD_SECTOR_FLOOR, false, 0, 0, 0, 0 },
        { 99, false, 0, 0, 0, 0 },  // unknown kinds act as a sector floor
    };

    for (const case_s &c : cases)
    {
        // The plane is made dirty first, with a type, a damage and a texture, so that the checks
        // show Default overwriting old contents and not just keeping what the constructor set.
        movplanedef_c plane;
        plane.type = MOV_STOP;
        plane.crush_damage = 5;
        strcpy(plane.tex, "FLAT1");
        plane.Default(c.kind);

        EXPECT_EQ(plane.is_ceiling, c.is_ceiling) << c.kind;
        EXPECT_EQ(plane.speed_up, c.speed) << c.kind;
        EXPECT_EQ(plane.speed_down, c.speed) << c.kind;
        EXPECT_EQ(plane.destref, 0) << c.kind;
        // The large value is 2 to the power of 31, which a float holds exactly, so comparing for
        // equality is sound.
        EXPECT_EQ(plane.dest, c.dest) << c.kind;
        EXPECT_EQ(plane.otherref, c.otherref) << c.kind;
        EXPECT_EQ(plane.other, c.other) << c.kind;
        EXPECT_EQ(plane.type, MOV_NONE);
        EXPECT_EQ(plane.tex[0], 0);
        EXPECT_EQ(plane.crush_damage, 0);
        EXPECT_EQ(plane.sfxup, nullptr);
        EXPECT_FALSE(plane.ignore_texture);
    }
}

TEST_F(QslPlanes, FieldTableFillsThePlane)
{
    // The plane is filled through the field table alone, without Default, and each field named in
    // the list is then checked for its own value.
    movplanedef_c plane;
    const char *fields[][2] = {
        { "TYPE", "MOVEWAITRETURN" }, { "SPEED_UP", "2.5" },     { "SPEED_DOWN", "4" },
        { "DEST_REF", "TRIGGERCEILING" }, { "DEST_OFFSET", "-8" }, { "OTHER_REF", "FLOOR" },
        { "CRUSH_DAMAGE", "20" },     { "TEXTURE", "NUKAGE1" }, { "PAUSE_TIME", "2" },
        { "WAIT_TIME", "35T" },       { "SCROLL_SPEED", "3" },  { "IGNORE_TEXTURE", "TRUE" },
    };
    for (auto &f : fields)
        EXPECT_TRUE(QSL_MainParseField(floor_commands, f[0], f[1], &plane)) << f[0];
    // An unknown field gives false and no fatal error, which leaves the caller to decide what to
    // do with the name.
    EXPECT_FALSE(QSL_MainParseField(floor_commands, "HEIGHT", "3", &plane));

    EXPECT_EQ(plane.type, MOV_MOVEWAITRETURN);
    EXPECT_EQ(plane.speed_up, 2.5f);
    EXPECT_EQ(plane.speed_down, 4.0f);
    EXPECT_EQ(plane.destref, 0x104);
    EXPECT_EQ(plane.dest, -8.0f);
    EXPECT_EQ(plane.otherref, 0x001);
    EXPECT_EQ(plane.crush_damage, 20);
    EXPECT_STREQ(plane.tex, "NUKAGE1");
    // A bare time is multiplied by 35, so 2 becomes 70, while a trailing T takes the number as it
    // stands, so 35T stays 35.
    EXPECT_EQ(plane.prewait, 70);
    EXPECT_EQ(plane.postwait, 35);
    EXPECT_EQ(plane.scroll_speed, 3.0f);
    EXPECT_TRUE(plane.ignore_texture);
}

TEST_F(QslPlanes, ReferencePointsAndInclusion)
{
    // The words are applied in turn to one value. A name replaces the whole value, while INCLUDE
    // sets 0x800 and EXCLUDE clears it: 0x202 becomes 0xA02 and 0x802 becomes 0x002. INCLUDE
    // therefore has an effect only after the name.
    struct case_s
    {
        std::vector<const char *> words;
        int result;
    } cases[] = {
        { { "LOSURROUNDINGFLOOR" }, 0x802 },
        { { "LOSURROUNDINGFLOOR", "EXCLUDE" }, 0x002 },
        { { "INCLUDE", "HISURROUNDINGFLOOR" }, 0x202 },  // the name overwrites
        { { "HISURROUNDINGFLOOR", "INCLUDE" }, 0xA02 },
        { { "NEXTLOWESTCEILING" }, 0x702 },
        { { "Next_Highest_Ceiling" }, 0x502 },
        { { "LOWESTBOTTOMTEXTURE" }, 0x003 },
        { { "ABSOLUTE" }, 0 },
    };
    for (const case_s &c : cases)
    {
        // The odd starting bits would show in the result if a name were merged into the old value
        // instead of replacing it.
        int ref = 0x55;
        for (const char *word : c.words)
            QSL_SectGetDestRef(word, &ref);
        EXPECT_EQ(ref, c.result) << c.words[0];
    }

    // An unknown word must leave the reference as it was, so it starts from a value that can be
    // recognised.
    int ref = 0x101;
    QSL_SectGetDestRef("SIDEWAYS", &ref);
    EXPECT_EQ(ref, 0x101);
    EXPECT_NE(Log().find("Unknown Reference Point: SIDEWAYS"), std::string::npos);
}

TEST_F(QslPlanes, KeywordsTakeNoPrefixes)
{
    int value = 0;
    QSL_SectGetMType("BUILDSTAIRS", &value);
    EXPECT_EQ(value, MOV_BUILDSTAIRS);
    // A NO_ in front is not taken as switching the keyword off; the whole word is looked up, not
    // found and reported, and the value stays.
    QSL_SectGetMType("NO_BUILDSTAIRS", &value);
    EXPECT_EQ(value, MOV_BUILDSTAIRS);
    EXPECT_NE(Log().find("Unknown Movement type: NO_BUILDSTAIRS"), std::string::npos);

    QSL_SectGetLighttype("FLICKER", &value);
    EXPECT_EQ(value, LITE_FLICKER);
    QSL_SectGetLighttype("PULSE", &value);
    EXPECT_EQ(value, LITE_FLICKER);
    EXPECT_NE(Log().find("Unknown light type: PULSE"), std::string::npos);
}

TEST_F(QslPlanes, ExitWords)
{
    struct case_s
    {
        const char *word;
        int exit;
    } cases[] = {
        { "NONE", 0 }, { "NORMAL", 1 }, { "SECRET", 2 }, { "EXIT", 1 }, { "exit", 1 },
    };
    for (const case_s &c : cases)
    {
        // Starts at 7, which is no expected result, so a word that was silently ignored would be
        // noticed.
        int value = 7;
        QSL_SectGetExit(c.word, &value);
        EXPECT_EQ(value, c.exit) << c.word;
    }

    // Starts at 2 because an unknown word must keep the old exit and not fall back to none or
    // normal.
    int value = 2;
    QSL_SectGetExit("!EXITS", &value);
    EXPECT_EQ(value, 2);
    EXPECT_NE(Log().find("Unknown Exit type: !EXITS"), std::string::npos);
}

TEST_F(QslPlanes, CopiesKeepNineCharactersAndLightDefaults)
{
    movplanedef_c plane;
    // Default has to come before the texture is written, since it empties the texture.
    plane.Default(MPD_LINE_FLOOR);
    // Ten characters leave no terminator. The copy must stop after nine and add its own, or the
    // string comparison below would read past the name.
    memcpy(plane.tex, "ABCDEFGHIJ", 10);  // no terminator
    plane.crush_damage = 10;

    movplanedef_c copy(plane);
    EXPECT_STREQ(copy.tex, "ABCDEFGHI");
    EXPECT_EQ(copy.crush_damage, 10);
    EXPECT_EQ(copy.otherref, 0xA02);

    // Assigning a plane to itself must not clear the fields it is about to copy from.
    copy = copy;
    EXPECT_STREQ(copy.tex, "ABCDEFGHI");

    lightdef_c light;
    EXPECT_EQ(light.type, LITE_NONE);
    EXPECT_EQ(light.level, 64);
    EXPECT_EQ(light.chance, 0.5f);
    EXPECT_EQ(light.step, 8);
    // Set to a recognisable value so that the assignment below is seen to copy it.
    light.darktime = 9;
    lightdef_c other;
    other = light;
    EXPECT_EQ(other.darktime, 9);
}
}
