// Colourmap definitions: entries read from text with their specials and
// end-of-entry checks, raw colourmap lumps, and the lookup other kinds use.
#include <gtest/gtest.h>

#include <string>

#include "qsl/colmaps.h"
#include "qsl/fields.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"
#include "tests/support/wad_reader.h"

namespace
{
// Feeds colourmap definitions into the global colourmaps list from text and from raw lump sizes,
// then checks the entries and the log. QSL_ColmapInit empties the list before each test, while
// several ReadText or QSL_ColourmapAddRaw calls within a test build on one another. Both sources
// share one set of names, so a later definition replaces an earlier one whichever way it came.
// Names match without regard to case or underscores.
class QslColmaps : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        qsl_test::LoggedTest::SetUp();
        QSL_ColmapInit();
    }

    // The body holds only entries and directives; the section name is passed separately.
    static void ReadText(const std::string &body)
    {
        qsl_test::ReadSource(QSL_ReadColourMaps, "COLOURMAPS", body);
    }
};

// A name starting with TEXT gets COLSP_WHITEN unless NO_WHITEN removes it, which is why TEXTRED
// has a special it never asked for. FLASH clears the bit that NO_FLASH sets, so it leaves FLASHY
// at 0.
TEST_F(QslColmaps, FieldsAndTextWhitening)
{
    ReadText("[TEXTRED] LUMP = COLORMAP; START = 2; LENGTH = 3; PRIORITY = 9;\n"
             "[TEXTBLUE] GL_COLOUR = #0000FF; SPECIAL = NO_WHITEN;\n"
             "[FLASHY] GL_COLOUR = #FF0000; SPECIAL = FLASH;\n"
             "[DIM] GL_COLOUR = #FF0000; SPECIAL = NO_FLASH; SPECIAL = SKY;\n");
    ASSERT_EQ(colourmaps.GetSize(), 4);

    const colourmap_c *red = colourmaps.Lookup("text_red");
    ASSERT_TRUE(red);
    EXPECT_STREQ(red->lump_name, "COLORMAP");
    EXPECT_EQ(red->start, 2);
    EXPECT_EQ(red->length, 3);
    EXPECT_EQ(red->special, COLSP_WHITEN);
    EXPECT_EQ(red->gl_colour, RGB_NO_VALUE);
    EXPECT_EQ(red->font_colour, RGB_NO_VALUE);
    EXPECT_EQ(red->cache_data, nullptr);

    EXPECT_EQ(colourmaps.Lookup("TEXTBLUE")->special, 0);
    EXPECT_EQ(colourmaps.Lookup("TEXTBLUE")->gl_colour, 0x0000FF);
    EXPECT_EQ(colourmaps.Lookup("FLASHY")->special, 0);
    EXPECT_EQ(colourmaps.Lookup("DIM")->special, COLSP_NO_FLASH);
    EXPECT_EQ(colourmaps.Lookup("NOSUCH"), nullptr);
    EXPECT_EQ(colourmaps.Lookup(""), nullptr);
    EXPECT_EQ(colourmaps.Lookup(nullptr), nullptr);
    // SPECIAL = SKY is accepted without setting a bit, and failed lookups return null without a
    // message; a warning from either would show up here.
    EXPECT_EQ(Log(), "");
}

TEST_F(QslColmaps, RedefinitionResetsInPlaceAndExtensionKeeps)
{
    ReadText("[FIRST] LUMP = COLORMAP; LENGTH = 4;\n[TEXTX] GL_COLOUR = #010101; SPECIAL = NO_WHITEN;\n");
    // Kept to show that redefinition resets the same object, so pointers already held elsewhere
    // stay valid.
    colourmap_c *first = colourmaps[0];
    ReadText("[FIRST] GL_COLOUR = #FFFFFF;\n[++TEXTX] START = 1;\n[TEXTX2] GL_COLOUR = NONE; LUMP = X;\n");
    ASSERT_EQ(colourmaps.GetSize(), 3);
    EXPECT_EQ(colourmaps[0], first);
    EXPECT_STREQ(first->lump_name, "");
    EXPECT_EQ(first->length, 0);
    EXPECT_EQ(first->gl_colour, 0xFFFFFF);
    // Extending does not apply the TEXT rule again, so the earlier NO_WHITEN still holds.
    EXPECT_EQ(colourmaps[1]->special, 0);
    EXPECT_EQ(colourmaps[1]->start, 1);
    EXPECT_EQ(colourmaps[1]->gl_colour, 0x010101);

    // A plain redefinition of a text colourmap starts whitened again.
    ReadText("[TEXTX] GL_COLOUR = #020202;\n");
    EXPECT_EQ(colourmaps[1]->special, COLSP_WHITEN);
}

// A length below 1 becomes 1 and a negative start becomes 0. An unknown special or field only
// warns.
TEST_F(QslColmaps, BadValuesAreMendedWithWarnings)
{
    ReadText("[A] LUMP = COLORMAP; LENGTH = 0; START = -3;\n[B] LUMP = X; SPECIAL = USER_FLASH; FOO = 1;\n");
    EXPECT_EQ(colourmaps.Lookup("A")->length, 1);
    EXPECT_EQ(colourmaps.Lookup("A")->start, 0);
    std::string log = Log();
    EXPECT_NE(log.find("WARNING: Bad START value for colmap: -3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING: Bad LENGTH value for colmap: 0\n"), std::string::npos);
    EXPECT_NE(log.find("WARNING: QSL_ColmapGetSpecial: Unknown Special: USER_FLASH"),
              std::string::npos);
    EXPECT_NE(log.find("WARNING: Unknown colmap.qsl command: FOO\n"), std::string::npos);

    // Set after the lenient reads because it turns the same warnings into fatal errors. Entry C
    // gives no LENGTH, so the default of 0 is what gets reported.
    strict_errors = true;
    KRAG_EXPECT_FATAL(ReadText("[C] LUMP = COLORMAP;\n"), "Bad LENGTH value for colmap: 0\n");
}

// These two errors are fatal without strict_errors being set here: an entry with no source for its
// colours, and an extension of a name that does not exist.
TEST_F(QslColmaps, FatalEntries)
{
    KRAG_EXPECT_FATAL(ReadText("[A] START = 1;\n"), "Colourmap entry missing LUMP or GL_COLOUR.\n");
    KRAG_EXPECT_FATAL(ReadText("[++NEW] LUMP = X;\n"), "Unknown colormap to extend: NEW\n");
}

// Entry A survives the directive and B is added after it. Black also counts as a given colour,
// since 0 differs from RGB_NO_VALUE.
TEST_F(QslColmaps, ClearAllIsIgnored)
{
    ReadText("[A] GL_COLOUR = #000000;\n");
    ReadText("#CLEARALL\n[B] GL_COLOUR = #000000;\n");
    EXPECT_EQ(colourmaps.GetSize(), 2);
    EXPECT_EQ(Log(), "WARNING: Ignoring #CLEARALL in colormap.qsl\n");
}

// A table is 256 bytes, the length is the number of whole tables, and it is capped at 32. So 8704
// bytes hold 34 tables but give 32, and 8191 bytes fall one short of 32 and give 31. Reusing the
// name keeps the list at one entry.
TEST_F(QslColmaps, RawLumpSizes)
{
    const struct
    {
        int size, length;
    } cases[] = {
        { 8704, 32 }, { 8448, 32 }, { 8447, 32 }, { 8191, 31 }, { 300, 1 }, { 256, 1 },
    };
    for (const auto &c : cases)
    {
        QSL_ColourmapAddRaw("TEXTMAP", c.size);
        ASSERT_EQ(colourmaps.GetSize(), 1);
        EXPECT_EQ(colourmaps[0]->length, c.length) << c.size;
        EXPECT_EQ(colourmaps[0]->start, 0);
        EXPECT_STREQ(colourmaps[0]->lump_name, "TEXTMAP");
        // Raw lumps are used as they are, never whitened.
        EXPECT_EQ(colourmaps[0]->special, 0);
    }

    QSL_ColourmapAddRaw("TINY", 255);
    EXPECT_EQ(colourmaps.GetSize(), 1);
    EXPECT_EQ(Log(), "WARNING: WAD Colourmap 'TINY' too small (255 < 256)\n");
}

// The base game's own colourmap lump holds 34 tables, of which the light
// levels are the first 32.
TEST_F(QslColmaps, BaseGameColourmapLump)
{
    for (const std::string &wad : krag_test::FreedoomWads())
    {
        // Starts each WAD with an empty list, so the lookup below cannot find the previous WAD's
        // entry.
        QSL_ColmapInit();
        for (const krag_test::wad_lump_s &lump : krag_test::ReadWadLumps(wad))
            if (lump.name == "COLORMAP")
                QSL_ColourmapAddRaw(lump.name.c_str(), (int)lump.data.size());
        const colourmap_c *def = colourmaps.Lookup("COLORMAP");
        ASSERT_TRUE(def) << wad;
        EXPECT_EQ(def->length, 32) << wad;
        EXPECT_STREQ(def->lump_name, "COLORMAP");
    }
}

// Either kind of redefinition starts from defaults: the raw lump drops the colour and START of the
// text entry and gets length 512 / 256 = 2, and the later text drops the lump name.
TEST_F(QslColmaps, RawLumpOverwritesTextAndLaterTextOverwritesRaw)
{
    ReadText("[WATERMAP] GL_COLOUR = #0000FF; START = 4;\n");
    QSL_ColourmapAddRaw("WATERMAP", 512);
    ASSERT_EQ(colourmaps.GetSize(), 1);
    EXPECT_STREQ(colourmaps[0]->lump_name, "WATERMAP");
    EXPECT_EQ(colourmaps[0]->gl_colour, RGB_NO_VALUE);
    EXPECT_EQ(colourmaps[0]->start, 0);
    EXPECT_EQ(colourmaps[0]->length, 2);

    ReadText("[WATERMAP] GL_COLOUR = #00FF00;\n");
    EXPECT_STREQ(colourmaps[0]->lump_name, "");
    EXPECT_EQ(colourmaps[0]->gl_colour, 0x00FF00);
}

// Unlike Lookup, which returns null for an unknown name, this parser treats one as a fatal error.
TEST_F(QslColmaps, SharedColourmapParserFindsDefinitions)
{
    ReadText("[TEXT_GREEN] GL_COLOUR = #00FF00;\n");
    colourmap_c *found = nullptr;
    QSL_MainGetColourmap("TEXTGREEN", &found);
    EXPECT_EQ(found, colourmaps[0]);
    KRAG_EXPECT_FATAL(QSL_MainGetColourmap("NOPE", &found),
                      "QSL_MainGetColourmap: No such colourmap 'NOPE'\n");
}

TEST_F(QslColmaps, CopyDetailSharesTableButNotShader)
{
    colourmap_c a, b;
    snprintf(a.lump_name, sizeof(a.lump_name), "COLORMAP");
    a.length = 5;
    // Any non-null address will do for these two pointers, as they are only compared and never
    // read through. The test relies on destroying a and b without freeing them.
    a.cache_data = reinterpret_cast<unsigned char *>(&a);
    a.shader = reinterpret_cast<colormap_shader_c *>(&a);
    b.CopyDetail(a);
    EXPECT_STREQ(b.lump_name, "COLORMAP");
    EXPECT_EQ(b.length, 5);
    EXPECT_EQ(b.cache_data, a.cache_data);
    EXPECT_EQ(b.shader, nullptr);
}
}
