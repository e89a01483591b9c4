// Font definitions: character ranges of PATCHES, font types, redefinition
// and extension, and the font lookup that styles use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsl/fonts.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Checks how font text fills the global fontdefs list and how fonts are found in it again. Each
// test starts from an emptied list, feeds entries to the reader through ReadText, and then
// compares the linked patch list as flattened by Ranges. The list order matters, since newer
// patches stand at the head.
class QslFonts : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        qsl_test::LoggedTest::SetUp();
        QSL_FontInit();
    }

    static void ReadText(const std::string &body)
    {
        qsl_test::ReadSource(QSL_ReadFonts, "FONTS", body);
    }

    // The ranges as "FIRST-LAST:PATCH", head first.
    static std::string Ranges(const fontdef_c *font)
    {
        std::string out;
        for (const fontpatch_c *p = font->patches; p; p = p->next)
            out += std::to_string(p->char1) + "-" + std::to_string(p->char2) + ":" +
                   p->patch1.GetString() + " ";
        return out;
    }
};

TEST_F(QslFonts, PatchRanges)
{
    // A single character stands for itself, so 0:9 is 48 to 57, while several digits are a
    // character code, so 48:57 gives the same range. The two forms mix, as in 65:Z. A lone colon
    // is the character 58, not a separator. In the last case each new patch goes in front, so C is
    // listed first.
    const struct
    {
        const char *value, *ranges;
    } cases[] = {
        { "STCFN033(!:_)", "33-95:STCFN033 " },
        { "STCFN048(0:9)", "48-57:STCFN048 " },
        { "XFONT(48:57)", "48-57:XFONT " },
        { "STCFN058(:)", "58-58:STCFN058 " },
        { "STCFN065(A)", "65-65:STCFN065 " },
        { "BIG(65:Z)", "65-90:BIG " },
        { "A(A:B), B(C:D), C(E:F)", "69-70:C 67-68:B 65-66:A " },
    };
    for (const auto &c : cases)
    {
        QSL_FontInit();
        ReadText(std::string("[F] PATCHES = ") + c.value + ";\n");
        ASSERT_EQ(fontdefs.GetSize(), 1);
        EXPECT_EQ(Ranges(fontdefs[0]), c.ranges) << c.value;
        EXPECT_EQ(fontdefs[0]->type, FNTYP_PATCH);
    }
}

TEST_F(QslFonts, FatalValues)
{
    // The MISSING_PATCH case fails because a font of the default type must have PATCHES. The last
    // case needs F to be unknown, so nothing may remain of the F entries in the fatal reads before
    // it.
    const struct
    {
        const char *body, *message;
    } cases[] = {
        { "[F] PATCHES = FONT(Z:A);", "Bad character range: Z > A\n" },
        { "[F] PATCHES = NOBRACKETS;", "Malformed font patch: NOBRACKETS\n" },
        { "[F] PATCHES = (A:B);", "Malformed font patch: (A:B)\n" },
        { "[F] TYPE = VECTOR;", "Unknown font type: VECTOR\n" },
        { "[F] SIZE = 3;", "Unknown fonts.qsl command: SIZE\n" },
        { "[F] MISSING_PATCH = X;", "Missing font patch list.\n" },
        { "[++F] TYPE = IMAGE;", "Unknown font to extend: F\n" },
    };
    for (const auto &c : cases)
        KRAG_EXPECT_FATAL(ReadText(c.body), c.message) << c.body;
}

TEST_F(QslFonts, ImageFontsNeedNoPatches)
{
    ReadText("[CON] TYPE = IMAGE; IMAGE = \"CONFONT\"; MISSING_PATCH = \"QMARK\";\n");
    const fontdef_c *font = fontdefs.Lookup("con");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->type, FNTYP_IMAGE);
    EXPECT_STREQ(font->image_name.GetString(), "CONFONT");
    EXPECT_STREQ(font->missing_patch.GetString(), "QMARK");
    EXPECT_EQ(font->patches, nullptr);
}

TEST_F(QslFonts, RedefinitionClearsAndExtensionAddsInFront)
{
    ReadText("[F] PATCHES = A(A:B); MISSING_PATCH = \"M\";\n[G] PATCHES = G(1);\n");
    fontdef_c *f = fontdefs[0];
    // Extending keeps the missing patch and puts the new range ahead of the old one. The plain [F]
    // further down reuses the same object, so f stays valid, but empties it first.
    ReadText("[++F] PATCHES = B(C:D);\n");
    EXPECT_EQ(Ranges(f), "67-68:B 65-66:A ");
    EXPECT_STREQ(f->missing_patch.GetString(), "M");

    ReadText("[F] PATCHES = C(E);\n");
    EXPECT_EQ(fontdefs.GetSize(), 2);
    EXPECT_EQ(fontdefs[0], f);
    EXPECT_EQ(Ranges(f), "69-69:C ");
    EXPECT_EQ(f->missing_patch.GetString(), nullptr);

    fontdef_c copy;
    copy.CopyDetail(*fontdefs[1]);
    EXPECT_EQ(Ranges(&copy), "49-49:G ");
    // The copy must own separate patch nodes, not share the list of the font it came from.
    EXPECT_NE(copy.patches, fontdefs[1]->patches);
}

TEST_F(QslFonts, LookupParserAndCleanUp)
{
    KRAG_EXPECT_FATAL(QSL_FontCleanUp(), "There are no fonts defined in QSL !\n");

    ReadText("[BIG_FONT] PATCHES = X(A);\n");
    // Fonts ignore #CLEARALL with a warning, so BIG_FONT from the previous read is still there and
    // the count below is 2.
    ReadText("#CLEARALL\n[SMALL] PATCHES = Y(B);\n");
    EXPECT_EQ(Log(), "WARNING: Ignoring #CLEARALL in fonts.qsl\n");
    QSL_FontCleanUp();
    EXPECT_EQ(fontdefs.GetSize(), 2);

    fontdef_c *font = nullptr;
    // Underscores do not count in the comparison, so BIGFONT finds BIG_FONT. A name that is not
    // found is fatal here.
    QSL_MainLookupFont("BIGFONT", &font);
    EXPECT_EQ(font, fontdefs[0]);
    KRAG_EXPECT_FATAL(QSL_MainLookupFont("HUGE", &font), "Unknown font: HUGE\n");
    KRAG_EXPECT_FATAL(QSL_MainLookupFont("", &font), "Unknown font: \n");
}

TEST_F(QslFonts, MissingNameWarns)
{
    ReadText("[] PATCHES = X(A);\n");
    EXPECT_TRUE(fontdefs.Lookup("FONT_WITH_NO_NAME"));
    EXPECT_NE(Log().find("WARNING: New font entry is missing a name!"), std::string::npos);
}
}
