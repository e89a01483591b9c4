// Sound definitions: fields and defaults, redefinition keeping indices,
// the eight-character and "?" wildcard matching of sound names into sets,
// and the cache of sets made by name.
#include <gtest/gtest.h>

#include <string>

#include "qsl/sounds.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Reads sound entries from text and checks how names are turned into sets of definition indices. A
// definition carries a set holding just its own index, and a lookup returns either that set or one
// gathered from several matches. Indices follow the order of definition, so the tests rely on the
// order in which names are given. The sound table is made anew before each test, and the log is
// searched for the warnings that a lookup or a field gives.
class QslSounds : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        QSL_SFXInit();
    }

    static void Read(const std::string &text)
    {
        std::string all = "<SOUNDS>\n" + text;
        ASSERT_TRUE(QSL_ReadSFX(all.data(), (int)all.size()));
    }

    // Defines each name with a lump of its own.
    static void Define(std::initializer_list<const char *> names)
    {
        std::string text;
        // The lump is there because an entry with neither LUMP_NAME nor FILE_NAME is fatal;
        // lookups go by the name in brackets.
        for (const char *name : names)
            text += std::string("[") + name + "] LUMP_NAME=DSX;\n";
        // All entries go in with one read, so the first name gets the next free index and the
        // others follow in order.
        Read(text);
    }

    static std::vector<int> Indices(const sfx_s *set)
    {
        std::vector<int> result;
        // A null set stops the loop at once and gives an empty list, so a case can expect "no set"
        // by writing an empty list.
        for (int i = 0; set && i < set->num; i++)
            result.push_back(set->sounds[i]);
        return result;
    }
};

TEST_F(QslSounds, FieldsDefaultsAndIgnoredFields)
{
    Read("[PISTOL] LUMP_NAME=DSPISTOL; VOLUME=50%; LOOP=TRUE; BITS=8; STEREO=1;\n"
         "[WIND] FILE_NAME=\"sounds/wind.wav\"; PRIORITY=20; SINGULAR=3; PRECIOUS=TRUE;\n"
         "  MAX_DISTANCE=1200;\n");

    ASSERT_EQ(sfxdefs.GetSize(), 2);
    // Lookup ignores case, so the lower-case name finds PISTOL.
    sfxdef_c *pistol = sfxdefs.Lookup("pistol");
    ASSERT_NE(pistol, nullptr);
    EXPECT_STREQ(pistol->lump_name, "DSPISTOL");
    EXPECT_FLOAT_EQ(pistol->volume, 0.5f);
    EXPECT_TRUE(pistol->looping);
    // From here on PISTOL shows the defaults of fields it does not set, while WIND below sets the
    // same fields.
    EXPECT_EQ(pistol->priority, 999);
    EXPECT_EQ(pistol->singularity, 0);
    EXPECT_FALSE(pistol->precious);
    EXPECT_FLOAT_EQ(pistol->max_distance, 4000.0f);
    EXPECT_EQ(pistol->normal.num, 1);
    EXPECT_EQ(pistol->normal.sounds[0], 0);

    sfxdef_c *wind = sfxdefs[1];
    EXPECT_STREQ(wind->file_name, "sounds/wind.wav");
    EXPECT_EQ(wind->priority, 20);
    EXPECT_EQ(wind->singularity, 3);
    EXPECT_TRUE(wind->precious);
    EXPECT_FLOAT_EQ(wind->max_distance, 1200.0f);
    EXPECT_EQ(wind->normal.sounds[0], 1);

    // BITS and STEREO are accepted without a warning although nothing is checked for them here.
    EXPECT_EQ(Log().find("Unknown"), std::string::npos);
}

TEST_F(QslSounds, UnknownFieldWarnsAndClearAllIsIgnored)
{
    Read("[PISTOL] LUMP_NAME=DSPISTOL; PITCH=3;\n");
    EXPECT_NE(Log().find("Unknown sounds.qsl command: PITCH"), std::string::npos);

    Read("#CLEARALL\n[OTHER] LUMP_NAME=DSOTHER;\n");
    EXPECT_NE(Log().find("Ignoring #CLEARALL in sounds.qsl"), std::string::npos);
    // PISTOL survives the ignored clear, and OTHER after it is still read, which makes two.
    EXPECT_EQ(sfxdefs.GetSize(), 2);
}

TEST_F(QslSounds, FatalEntries)
{
    KRAG_EXPECT_FATAL(Read("[NOTHING] PRIORITY=3;\n"), "Missing LUMP_NAME or FILE_NAME for sound.");
    KRAG_EXPECT_FATAL(Read("[++PISTOL] VOLUME=10%;\n"), "Unknown sound to extend: PISTOL");
}

TEST_F(QslSounds, RedefinitionKeepsIndexAndExtendKeepsFields)
{
    Define({ "PISTOL", "SHOTGN" });
    // The set is fetched before the redefinition so that its address can be compared afterwards.
    sfx_s *own = sfxdefs.GetEffect("SHOTGN");

    Read("[SHOTGN] FILE_NAME=\"x.wav\";\n");
    EXPECT_EQ(sfxdefs.GetSize(), 2);
    EXPECT_EQ(sfxdefs[1]->lump_name[0], 0);  // reset to the defaults
    // The set keeps its address and its index 1, so whoever stored the pointer earlier now plays
    // the new definition.
    EXPECT_EQ(sfxdefs.GetEffect("SHOTGN"), own);
    EXPECT_EQ(own->num, 1);
    EXPECT_EQ(own->sounds[0], 1);

    // An extension needs no new lump or file, since the file name of the earlier definition is
    // kept.
    Read("[++SHOTGN] PRIORITY=7;\n");
    EXPECT_STREQ(sfxdefs[1]->file_name, "x.wav");
    EXPECT_EQ(sfxdefs[1]->priority, 7);
}

TEST_F(QslSounds, NamesThatGiveNoSet)
{
    Define({ "PISTOL" });
    EXPECT_EQ(sfxdefs.GetEffect(nullptr), nullptr);
    EXPECT_EQ(sfxdefs.GetEffect(""), nullptr);
    // The word NULL, in either case, means no sound on purpose, so it gives no warning, just like
    // a null or empty name.
    EXPECT_EQ(sfxdefs.GetEffect("null"), nullptr);
    EXPECT_EQ(sfxdefs.GetEffect("NULL"), nullptr);
    EXPECT_EQ(Log().find("Unknown SFX"), std::string::npos);

    // With false as the second argument an unknown name gives null without a word in the log; with
    // true it is logged.
    EXPECT_EQ(sfxdefs.GetEffect("PLASMA", false), nullptr);
    EXPECT_EQ(Log().find("Unknown SFX"), std::string::npos);
    EXPECT_EQ(sfxdefs.GetEffect("ABCDEFGHIJK", true), nullptr);
    // The name is cut to eight characters before it is searched, so the warning shows the cut
    // form.
    EXPECT_NE(Log().find("Unknown SFX: 'ABCDEFGH'"), std::string::npos);
}

TEST_F(QslSounds, WildcardsAndEightCharacters)
{
    // The order fixes the indices used below: PAIN1 is 0, PAIN2 is 1, PAIN is 2, POPAIN is 3 and
    // SKELATK1 is 4.
    Define({ "PAIN1", "PAIN2", "PAIN", "POPAIN", "SKELATK1" });
    // Entry names cannot hold "?"; a definition named so comes from code.
    sfxdef_c *dog = sfxdefs.Append(new sfxdef_c);
    dog->name.Set("DOG?");
    // Nothing has filled the set of a definition made by hand, so it gets its own index here: 5,
    // after the five read above.
    dog->normal.num = 1;
    dog->normal.sounds[0] = 5;

    struct case_s
    {
        const char *wanted;
        std::vector<int> indices;  // highest first
    } cases[] = {
        { "PAIN1", { 0 } },
        { "pain?", { 2, 1, 0 } },       // the shorter name matches too
        { "P?IN", { 2 } },
        { "SKELATK1XYZ", { 4 } },       // only eight characters count
        { "SKELATK", {} },
        { "DOG", { 5 } },               // "?" on the definition's side
        { "DOGS", { 5 } },
        { "DOGSX", {} },
    };
    // A "?" stands for one character or for the end of the name. So "pain?" takes PAIN, PAIN1 and
    // PAIN2 but not POPAIN, whose second letter differs. "P?IN" does not take PAIN1, which has a
    // letter left over, and "SKELATK" fails on the final 1 for the same reason. "DOGSX" is one
    // letter too long for "DOG?".
    for (const case_s &c : cases)
        EXPECT_EQ(Indices(sfxdefs.GetEffect(c.wanted, false)), c.indices) << c.wanted;
}

TEST_F(QslSounds, OneMatchIsTheOwnSetAndSetsAreCachedByName)
{
    Define({ "PAIN1", "PAIN2" });

    EXPECT_EQ(sfxdefs.GetEffect("PAIN1"), &sfxdefs[0]->normal);
    EXPECT_EQ(sfxdefs.GetEffect("PAIN1"), sfxdefs.GetEffect("pain1"));

    // Two matches need a set of their own; it is kept under the name asked for, without regard to
    // case.
    sfx_s *set = sfxdefs.GetEffect("PAIN?");
    EXPECT_EQ(sfxdefs.GetEffect("pain?"), set);
    EXPECT_EQ(Indices(set), (std::vector<int>{ 1, 0 }));

    // A new definition forgets the sets; the old one stays as it was.
    Define({ "PAIN3" });
    sfx_s *wider = sfxdefs.GetEffect("PAIN?");
    EXPECT_NE(wider, set);
    EXPECT_EQ(Indices(wider), (std::vector<int>{ 2, 1, 0 }));
    // Callers may still hold the old set, so it must be neither freed nor changed when the cache
    // is dropped.
    EXPECT_EQ(Indices(set), (std::vector<int>{ 1, 0 }));
}

TEST_F(QslSounds, FieldParserResolvesThroughTheContainer)
{
    Define({ "PISTOL" });
    sfx_s *field = nullptr;
    QSL_MainLookupSound("PISTOL", &field);
    EXPECT_EQ(field, &sfxdefs[0]->normal);

    // The field still holds the PISTOL set, which shows that a failed lookup overwrites it with
    // null and does not leave the old sound in place.
    QSL_MainLookupSound("NOSUCH", &field);
    EXPECT_EQ(field, nullptr);
    EXPECT_NE(Log().find("Unknown SFX: 'NOSUCH'"), std::string::npos);
}
}
