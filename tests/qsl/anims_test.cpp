// Animation definitions: the QSL kind with sequences, ranges and the
// finish checks, and the binary ANIMATED lump read from fixtures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qsl/anims.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Feeds QSL text and hand-built binary records to the animation readers and inspects the shared
// animdefs list they fill. SetUp prepares that list before each test, and within a test successive
// reads add to it or change it. Read handles the text form, while AnimRecord and ParseAnimated
// build and parse the lump form. Mistakes that are corrected are looked for in the log, the others
// must end in a fatal error.
class QslAnims : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        QSL_AnimInit();
    }

    // Adds the tag line, so that tests give just their entries. ASSERT_TRUE needs a void function,
    // and its failure leaves this helper but not the calling test.
    static void Read(const std::string &text)
    {
        std::string all = "<ANIMATIONS>\n" + text;
        ASSERT_TRUE(QSL_ReadAnims(all.data(), (int)all.size()));
    }
};

// One 23-byte record of an ANIMATED lump.
std::string AnimRecord(int kind, const char *last, const char *first, unsigned speed)
{
    // Zero filling pads short names. The kind is at 0, the last name at 1, the first name at 10
    // and the speed at 19, so the end of the range comes before its start.
    std::string record(23, '\0');
    record[0] = (char)kind;
    // Capped at nine bytes so that a long name cannot run into the next field. A name of nine
    // fills its field and has no terminator.
    memcpy(&record[1], last, strnlen(last, 9));
    memcpy(&record[10], first, strnlen(first, 9));
    // Lowest byte first: 300 is stored as 0x2C, 0x01, 0, 0.
    for (int i = 0; i < 4; i++)
        record[19 + i] = (char)(speed >> (8 * i));
    return record;
}

void ParseAnimated(const std::string &lump)
{
    QSL_ParseANIMATED(reinterpret_cast<const unsigned char *>(lump.data()), (int)lump.size());
}

TEST_F(QslAnims, SequencesRangesAndDefaults)
{
    Read("[WATER] TYPE=FLAT; SEQUENCE=FWATER1,FWATER2,FWATER3; SPEED=4T;\n"
         "[BLOOD] FIRST=BFALL1; LAST=BFALL4;\n"
         "[SKULL] TYPE=GRAPHIC; SEQUENCE=M_SKULL1,M_SKULL2;\n");

    ASSERT_EQ(animdefs.GetSize(), 3);
    animdef_c *water = animdefs[0];
    EXPECT_EQ(water->type, ANIM_Flat);
    ASSERT_EQ(water->pics.GetSize(), 3);
    EXPECT_STREQ(water->pics[0], "FWATER1");
    EXPECT_STREQ(water->pics[2], "FWATER3");
    EXPECT_EQ(water->speed, 4);

    animdef_c *blood = animdefs[1];
    EXPECT_EQ(blood->type, ANIM_Texture);
    EXPECT_STREQ(blood->startname, "BFALL1");
    EXPECT_STREQ(blood->endname, "BFALL4");
    // BLOOD names neither TYPE nor SPEED, so it shows the defaults: a texture at speed 8.
    EXPECT_EQ(blood->speed, 8);
    EXPECT_EQ(animdefs[2]->type, ANIM_Graphic);

    animdef_c copy;
    copy.CopyDetail(*water);
    EXPECT_EQ(copy.pics.GetSize(), 3);
    EXPECT_NE(copy.pics[0], water->pics[0]);

    // Redefinition resets in place; extending keeps the sequence.
    Read("[WATER] SEQUENCE=A;\n[++BLOOD] SPEED=3T;\n");
    EXPECT_EQ(animdefs.GetSize(), 3);
    EXPECT_EQ(animdefs[0], water);
    EXPECT_EQ(water->pics.GetSize(), 1);
    // WATER was a flat; a plain redefinition puts the type back to its default, whereas BLOOD
    // below keeps its range under "++".
    EXPECT_EQ(water->type, ANIM_Texture);
    EXPECT_STREQ(blood->startname, "BFALL1");
    EXPECT_EQ(blood->speed, 3);
}

TEST_F(QslAnims, WarningsAndCorrections)
{
    Read("[A] TYPE=SPRITE; SEQUENCE=X; SPEED=0; COLOUR=3;\n");
    // An unknown type becomes a flat, not the texture an entry without TYPE gets.
    EXPECT_EQ(animdefs[0]->type, ANIM_Flat);
    EXPECT_EQ(animdefs[0]->speed, 8);
    std::string log = Log();
    EXPECT_NE(log.find("Unknown animation type: SPRITE"), std::string::npos);
    EXPECT_NE(log.find("Bad TICS value for anim: 0"), std::string::npos);
    EXPECT_NE(log.find("Unknown anims.qsl command: COLOUR"), std::string::npos);

    Read("#CLEARALL\n");
    EXPECT_EQ(animdefs.GetSize(), 0);
}

TEST_F(QslAnims, FinishChecksAreFatal)
{
    // A range needs both ends, so FIRST without LAST counts as no sequence at all.
    KRAG_EXPECT_FATAL(Read("[A] FIRST=X;\n"), "Missing animation sequence.");
    KRAG_EXPECT_FATAL(Read("[A] TYPE=GRAPHIC; FIRST=X; LAST=Y;\n"),
                      "TYPE=GRAPHIC animations must use the SEQUENCE command.");
    KRAG_EXPECT_FATAL(Read("[++A] SPEED=1;\n"), "Unknown animdef to extend: A");
}

TEST_F(QslAnims, BinaryLump)
{
    // Seven records give four definitions: the one with an empty first name is skipped, 0xFF ends
    // the lump, and the record after it is not reached. The low two bytes of 65536 are zero, so
    // that speed becomes 1 as well.
    std::string lump = AnimRecord(0, "NUKAGE3", "NUKAGE1", 8) +
                       AnimRecord(1, "BLODGR4", "BLODGR1", 0) +       // speed 0 gives 1
                       AnimRecord(1, "SLADRIP3", "", 8) +             // skipped
                       AnimRecord(3, "ABCDEFGHI", "LONGFIRST9", 65536) +  // two bytes only
                       AnimRecord(0, "FIREBLU2", "FIREBLU1", 300) +
                       AnimRecord(0xFF, "", "", 0) + AnimRecord(0, "AFTER2", "AFTER1", 8);
    ParseAnimated(lump);

    // A first name is cut to eight characters, while a last name may keep nine.
    struct expect_s
    {
        int type;
        const char *first, *last;
        int speed;
    } expected[] = {
        { ANIM_Flat, "NUKAGE1", "NUKAGE3", 8 },
        { ANIM_Texture, "BLODGR1", "BLODGR4", 1 },
        { ANIM_Texture, "LONGFIRS", "ABCDEFGHI", 1 },
        { ANIM_Flat, "FIREBLU1", "FIREBLU2", 300 },
    };
    ASSERT_EQ(animdefs.GetSize(), 4);
    for (int i = 0; i < 4; i++)
    {
        animdef_c *def = animdefs[i];
        EXPECT_STREQ(def->name, "BOOM_ANIM");
        EXPECT_EQ(def->type, expected[i].type) << i;
        EXPECT_STREQ(def->startname, expected[i].first);
        EXPECT_STREQ(def->endname, expected[i].last);
        EXPECT_EQ(def->speed, expected[i].speed) << i;
        EXPECT_EQ(def->pics.GetSize(), 0);
    }
}

TEST_F(QslAnims, ShortAndEndedLumps)
{
    // A kind with its top bit set ends the lump, so the good record behind it adds nothing.
    ParseAnimated(AnimRecord(0x80, "", "", 0) + AnimRecord(0, "B", "A", 8));
    ParseAnimated(AnimRecord(0, "B", "A", 8).substr(0, 22));
    // The one call that adds a definition: 22 trailing bytes are one short of a record and are
    // ignored.
    ParseAnimated(AnimRecord(0, "B", "A", 8) + std::string(22, '\0'));
    QSL_ParseANIMATED(nullptr, 46);
    EXPECT_EQ(animdefs.GetSize(), 1);
}
}
