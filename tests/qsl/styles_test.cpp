// Style definitions: the sub-tables, specials, redefinition in place,
// extension, and the DEFAULT style required at clean-up.
#include <gtest/gtest.h>

#include <string>

#include "qsl/colmaps.h"
#include "qsl/fields.h"
#include "qsl/fonts.h"
#include "qsl/styles.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Reads style entries from text and checks their background, text and sound parts. Styles name
// fonts and colour maps, and these are looked up while the entry is read, so the fixture sets up
// those tables and defines one of each before any style. Definitions are found by name in
// styledefs, where a later entry of the same name works on the same object. The clean-up step
// comes last, after all reading, and picks out the default style.
class QslStyles : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        qsl_test::LoggedTest::SetUp();
        QSL_ColmapInit();
        QSL_FontInit();
        QSL_StyleInit();

        // This becomes colourmaps[0], and the font below fontdefs[0]; the tests compare against
        // both.
        qsl_test::ReadSource(QSL_ReadColourMaps, "COLOURMAPS", "[TEXT_RED] GL_COLOUR = #FF0000;");
        qsl_test::ReadSource(QSL_ReadFonts, "FONTS", "[NORMAL] PATCHES = STCFN033(!:_);");
    }

    static void ReadText(const std::string &body)
    {
        qsl_test::ReadSource(QSL_ReadStyles, "STYLES", body);
    }
};

TEST_F(QslStyles, DefaultsOfAStyleWithoutFields)
{
    // An entry without fields is still stored, with each part at its defaults.
    ReadText("[EMPTY]\n");
    const styledef_c *s = styledefs.Lookup("EMPTY");
    ASSERT_TRUE(s);
    // A separate value marks a missing colour, so that black can still be asked for.
    EXPECT_EQ(s->bg.colour, RGB_NO_VALUE);
    EXPECT_FLOAT_EQ(s->bg.translucency, 1.0f);
    EXPECT_EQ(s->bg.image_name.GetString(), nullptr);
    // The four text parts share one type and must all start out alike.
    for (const textstyle_c &t : s->text)
    {
        EXPECT_EQ(t.font, nullptr);
        EXPECT_EQ(t.colmap, nullptr);
        EXPECT_FLOAT_EQ(t.translucency, 1.0f);
        EXPECT_FLOAT_EQ(t.scale, 1.0f);
    }
    EXPECT_EQ(s->sounds.begin, nullptr);
    EXPECT_EQ(s->special, 0);
}

TEST_F(QslStyles, SubTablesFillTheirParts)
{
    // The word before the dot picks the part and the rest names a field in it; TEXT is the normal
    // text style. Repeated SPECIAL fields add up: after TILED and TILED_NOSCALE, NO_TILED clears
    // just the first.
    ReadText("[MENU]\n"
             "BACKGROUND.COLOUR = #102030; BACKGROUND.TRANSLUCENCY = 50%;\n"
             "BACKGROUND.IMAGE = \"M_BACK\"; BACKGROUND.SCALE = 2; BACKGROUND.ASPECT = 1.5;\n"
             "TEXT.FONT = NORMAL; TEXT.COLOURMAP = TEXT_RED; ALT.SCALE = 3;\n"
             "TITLE.TRANSLUCENCY = 25%; HELP.ASPECT = 0.5;\n"
             "SPECIAL = TILED; SPECIAL = TILED_NOSCALE; SPECIAL = NO_TILED;\n");
    // Style names are found without regard to case.
    const styledef_c *s = styledefs.Lookup("menu");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bg.colour, 0x102030);
    EXPECT_FLOAT_EQ(s->bg.translucency, 0.5f);
    EXPECT_STREQ(s->bg.image_name.GetString(), "M_BACK");
    EXPECT_FLOAT_EQ(s->bg.scale, 2.0f);
    EXPECT_FLOAT_EQ(s->bg.aspect, 1.5f);
    EXPECT_EQ(s->text[TEXT_STYLE_Normal].font, fontdefs[0]);
    EXPECT_EQ(s->text[TEXT_STYLE_Normal].colmap, colourmaps[0]);
    EXPECT_FLOAT_EQ(s->text[TEXT_STYLE_Alt].scale, 3.0f);
    EXPECT_FLOAT_EQ(s->text[TEXT_STYLE_Title].translucency, 0.25f);
    EXPECT_FLOAT_EQ(s->text[TEXT_STYLE_Help].aspect, 0.5f);
    EXPECT_EQ(s->special, SYLSP_TiledNoScale);
    // An empty log shows that each field and special above was known.
    EXPECT_EQ(Log(), "");
}

TEST_F(QslStyles, RedefinitionResetsInPlaceAndExtensionKeeps)
{
    // The second style makes it visible below that redefining the first neither moves it nor adds
    // an entry.
    ReadText("[MENU] TEXT.SCALE = 2; ALT.SCALE = 3;\n[OTHER]\n");
    styledef_c *menu = styledefs[0];
    ReadText("[++MENU] ALT.SCALE = 4;\n");
    // The part that the extension does not mention keeps its 2; only ALT changes, from 3 to 4.
    EXPECT_FLOAT_EQ(menu->text[0].scale, 2.0f);
    EXPECT_FLOAT_EQ(menu->text[1].scale, 4.0f);

    ReadText("[MENU] HELP.SCALE = 5;\n");
    ASSERT_EQ(styledefs.GetSize(), 2);
    // The style keeps its address and place, so pointers to it stay valid.
    EXPECT_EQ(styledefs[0], menu);
    // All parts go back to their defaults, and not just HELP, which the new entry sets.
    EXPECT_FLOAT_EQ(menu->text[0].scale, 1.0f);
    EXPECT_FLOAT_EQ(menu->text[1].scale, 1.0f);
    EXPECT_FLOAT_EQ(menu->text[3].scale, 5.0f);
}

TEST_F(QslStyles, WarningsAndFatalFields)
{
    // Each of these three fields is skipped with a warning, and the style itself is kept.
    ReadText("[A] SPECIAL = USER_TILED; SPECIAL = WOBBLY; COLOR = 3;\n");
    ReadText("#CLEARALL\n");
    std::string log = Log();
    EXPECT_NE(log.find("WARNING: Unknown style special: USER_TILED"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING: Unknown style special: WOBBLY"), std::string::npos);
    EXPECT_NE(log.find("WARNING: Unknown styles.qsl command: COLOR\n"), std::string::npos);
    EXPECT_NE(log.find("WARNING: Ignoring #CLEARALL in styles.qsl\n"), std::string::npos);
    // The ignored clear has left style A in place.
    EXPECT_EQ(styledefs.GetSize(), 1);

    // An unknown font or colour map stops the reading, unlike an unknown special.
    KRAG_EXPECT_FATAL(ReadText("[B] TITLE.FONT = NOFONT;"), "Unknown font: NOFONT\n");
    KRAG_EXPECT_FATAL(ReadText("[B] TEXT.COLOURMAP = NOMAP;"),
                      "QSL_MainGetColourmap: No such colourmap 'NOMAP'\n");
    KRAG_EXPECT_FATAL(ReadText("[++B]"), "Unknown style to extend: B\n");
}

TEST_F(QslStyles, CleanUpNeedsTheDefaultStyle)
{
    // An empty table and a table that lacks DEFAULT are told apart by their messages.
    KRAG_EXPECT_FATAL(QSL_StyleCleanUp(), "There are no styles defined in QSL !\n");
    ReadText("[MENU]\n");
    KRAG_EXPECT_FATAL(QSL_StyleCleanUp(), "Styles.qsl is missing the [DEFAULT] style.\n");

    // Sets a font and a scale that the next entry must wipe out again.
    ReadText("[DEFAULT] TEXT.FONT = NORMAL; ALT.SCALE = 2;\n");
    ReadText("[DEFAULT] TITLE.SCALE = 3;\n");
    // Sets default_style, so it has to run after the last definition has been read.
    QSL_StyleCleanUp();
    ASSERT_EQ(default_style, styledefs.Lookup("DEFAULT"));
    // The later definition reset the earlier one before its own fields.
    EXPECT_FLOAT_EQ(default_style->text[TEXT_STYLE_Alt].scale, 1.0f);
    EXPECT_FLOAT_EQ(default_style->text[TEXT_STYLE_Title].scale, 3.0f);
    // The font was given only in the first definition and went with the reset. A missing font is
    // no more than a warning, so default_style is set all the same.
    EXPECT_EQ(Log(), "WARNING: The [DEFAULT] style is missing TEXT.FONT\n");
}
}
