// Fonts on freedoom2's lettering, styles and their backgrounds, styled
// text and the message line, on the recording seam.
#include <gtest/gtest.h>

#include <cstring>

#include "qsl/colmaps.h"
#include "qsl/fonts.h"
#include "qsl/levels.h"
#include "qsl/styles.h"
#include "src/engine/con_main.h"
#include "src/engine/e_input.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_font.h"
#include "src/hud/hu_stuff.h"
#include "src/hud/hu_style.h"
#include "tests/hud/hud_harness.h"
#include "tests/support/console.h"
#include "tests/support/fatal.h"
#include "tests/support/mount.h"

using namespace hud_test;

namespace
{
// The fonts are checked against patches looked up by lump name, so the expected images and widths
// come from the IWAD and not from fixed numbers.
class HudFonts : public recorded_test
{
protected:
    font_c *Vorn() { return hu_fonts.Lookup(fontdefs.Lookup("VORN")); }
};

TEST_F(HudFonts, CharactersComeFromTheirPatchesOrFallBack)
{
    // The lump's digits are the character's code: 065 is 'A', 063 is '?' and 121 is 'y'. All three
    // must exist first, or a null image could match a null result and prove nothing.
    font_c *font = Vorn();
    const image_c *upper_a = W_ImageLookup("STCFN065", INS_Graphic, ILF_Null);
    const image_c *question = W_ImageLookup("STCFN063", INS_Graphic, ILF_Null);
    const image_c *y = W_ImageLookup("STCFN121", INS_Graphic, ILF_Null);
    ASSERT_TRUE(upper_a && question && y);

    struct
    {
        unsigned char ch;
        const image_c *image;
        // What is drawn and what the font owns are separate answers: 'a' draws the capital's
        // patch, yet HasChar says no.
        bool has;
    } cases[] = {
        {'A', upper_a, true},
        {'a', upper_a, false},     // lower case takes the capital
        {'y', y, true},            // unless the font has it
        {'~', question, false},    // beyond the ranges: the missing patch
        {'`', question, false},    // in the gap between two ranges
        {200, question, false},    // bytes above 127 are codes, not negatives
        {255, question, false},
        {' ', nullptr, false},     // a space draws nothing
    };
    for (const auto &c : cases)
    {
        // Where char is signed, the cast makes 200 into -56, which the font has to turn back into
        // 200 before it looks in its ranges.
        EXPECT_EQ(font->CharImage((char)c.ch), c.image) << (int)c.ch;
        EXPECT_EQ(font->HasChar((char)c.ch), c.has) << (int)c.ch;
    }
    // The cache spans the lowest to the highest code of all the ranges, gaps included; '~' is 126,
    // one past its end.
    EXPECT_EQ(font->p_cache.first, 33);
    EXPECT_EQ(font->p_cache.last, 125);
    // 'M' sets the nominal size.
    const image_c *m = W_ImageLookup("STCFN077", INS_Graphic, ILF_Null);
    EXPECT_EQ(font->NominalWidth(), m->actual_w);
    EXPECT_EQ(font->NominalHeight(), m->actual_h);
}

TEST_F(HudFonts, WidthsFitsAndLines)
{
    font_c *font = Vorn();
    int w_a = W_ImageLookup("STCFN065", INS_Graphic, ILF_Null)->actual_w;
    int w_q = W_ImageLookup("STCFN063", INS_Graphic, ILF_Null)->actual_w;
    // A space is three fifths of the nominal width, rounded down by the integer division.
    int space = font->NominalWidth() * 3 / 5;

    EXPECT_EQ(font->CharWidth(' '), space);
    EXPECT_EQ(font->CharWidth('a'), w_a);
    EXPECT_EQ(font->CharWidth((char)200), w_q);
    EXPECT_EQ(font->StringWidth("A A"), 2 * w_a + space);

    struct
    {
        // MaxFit counts bytes, not pixels. With room for one 'A', "A  B" gives 3: the letter fills
        // the width, the two spaces behind it are taken along, and 'B' is left to start the next
        // line.
        int max_w;
        const char *text;
        int fit;
    } fits[] = {
        {1, "AAA", 1},               // at least one byte, even when too wide
        {w_a, "A  B", 3},            // then the spaces after it
        {2 * w_a, "AA", 2},          // the whole text fits
        {2 * w_a - 1, "AA", 1},
        {100, "", 0},
    };
    for (const auto &f : fits)
        EXPECT_EQ(font->MaxFit(f.max_w, f.text), f.fit) << f.max_w << " '" << f.text << "'";

    // The count is the newlines plus one, so an empty text is one line and a final newline opens
    // another.
    EXPECT_EQ(font->StringLines(""), 1);
    EXPECT_EQ(font->StringLines("a\n"), 2);
    EXPECT_EQ(font->StringLines("a\nb\nc"), 3);
}

TEST_F(HudFonts, PatchNamesBumpWithCarries)
{
    // The last character goes up by one; 9, Z and z wrap to 0, A and a and carry to the left.
    // "FONTA9" thus becomes "FONTB0". A carry is dropped at a character that is neither letter nor
    // digit, as in "ab-z", or at the front of the name, as in "Z9".
    struct
    {
        const char *from, *to;
    } cases[] = {
        {"FNT033", "FNT034"}, {"FNT039", "FNT040"}, {"FONTA9", "FONTB0"},
        {"Z9", "A0"},         {"STCFN099", "STCFN100"}, {"ab-z", "ab-a"},
        {"fontz", "fonua"},
    };
    for (const auto &c : cases)
    {
        // The name is changed in place, so the literal is copied into a writable buffer first.
        char name[16];
        strcpy(name, c.from);
        font_c::BumpPatchName(name);
        EXPECT_STREQ(name, c.to) << c.from;
    }
}

TEST_F(HudFonts, OneFontPerDefinitionAndImageFontsAreRefused)
{
    // The same address twice shows that the second lookup returns the font already made.
    EXPECT_EQ(Vorn(), Vorn());
    EXPECT_NE(hu_fonts.Lookup(fontdefs.Lookup("BIG_DIGIT")), Vorn());
    KRAG_EXPECT_FATAL(hu_fonts.Lookup(fontdefs.Lookup("CON_FONT_2")), "LoadImageDiv called??");
}

TEST_F(HudFonts, AFontWithoutAnyPatchMeasuresSeven)
{
    // The font is built directly and not through hu_fonts, so the cache never holds a pointer to
    // this local definition. Its range covers the codes of '0' to '9', and none of the patches
    // exists.
    fontdef_c def;
    def.name.Set("NOTHING");
    def.patches = new fontpatch_c(48, 57, "NOSUCH0");
    font_c font(&def);
    std::string printed = krag_test::Printed([&] { font.Load(); });
    EXPECT_NE(printed.find("Font [NOTHING] has no loaded patches !"), std::string::npos) << printed;
    EXPECT_EQ(font.NominalWidth(), 7);
    // The fallback width of 7 gives 7 * 3 / 5 = 4 after truncation, the width a space would have.
    EXPECT_EQ(font.CharWidth('5'), 4);
    EXPECT_EQ(font.CharImage('5'), nullptr);
}

// Backgrounds and text are checked through the recorded quads: corner 0 is the bottom left and
// corner 2 the top right, in window pixels, with s and t counting repeats of the image.
class HudStyles : public recorded_test
{
protected:
    // Styles are cached by their definition's address, and these
    // definitions live on the stack.
    void SetUp() override
    {
        recorded_test::SetUp();
        hu_styles.Clear();
    }
    void TearDown() override
    {
        // Without this, a later definition at the same address would be handed the style of one
        // that is gone.
        hu_styles.Clear();
        recorded_test::TearDown();
    }
    // A style of its own over a flat of freedoom2.
    void MakeTiled(int special, float translucency)
    {
        // The fields are filled in before Lookup, because that is where the style is made and its
        // image loaded.
        def.Default();
        def.bg.image_name.Set("FLOOR0_1");
        def.bg.translucency = translucency;
        def.special = special;
        style = hu_styles.Lookup(&def);
        ASSERT_NE(style->bg_image, nullptr);
    }
    styledef_c def;
    style_c *style = nullptr;
};

TEST_F(HudStyles, TiledBackgroundsRepeatInVirtualUnits)
{
    MakeTiled(SYLSP_Tiled, 0.5f);
    // The figures below rest on this size: 64 * 640 / 320 = 128 pixels across and 64 * 480 / 200 =
    // 153.6 up.
    ASSERT_EQ(style->bg_image->actual_w, 64);
    style->DrawBackground();
    auto quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 1u);
    // 64 x 64 at 640 x 480: a tile every 128 by 153.6 pixels, drawn opaque.
    EXPECT_FLOAT_EQ(quads[0].corners[1].s, 640.0f / 128);
    EXPECT_FLOAT_EQ(quads[0].corners[0].t, 0);
    EXPECT_FLOAT_EQ(quads[0].corners[2].t, 480.0f / 153.6f);
    EXPECT_FLOAT_EQ(quads[0].corners[0].a, 1.0f);

    // Aligned to the top: the last tile row ends at the top side.
    Rec() = recording_s();
    // The rectangle reaches from y = 100 to 480. Its 380 pixels hold about 2.47 tile rows, so with
    // t fixed at 1 on the top side the bottom comes to about -1.47.
    style->DrawBackground(0, 100, 640, 380, 1);
    quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].corners[2].t, 1.0f);
    EXPECT_FLOAT_EQ(quads[0].corners[0].t, 1.0f - 380 / 153.6f);
    EXPECT_EQ(quads[0].corners[0].y, 100);
}

TEST_F(HudStyles, UnscaledTilesAndStretchedImagesKeepTheTranslucency)
{
    // Without scaling a tile stays 64 window pixels wide, which makes 640 / 64 = 10 repeats.
    MakeTiled(SYLSP_TiledNoScale, 0.5f);
    style->DrawBackground();
    auto quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].corners[1].s, 10.0f);
    EXPECT_FLOAT_EQ(quads[0].corners[0].a, 0.5f);

    styledef_c plain;
    plain.Default();
    plain.bg.image_name.Set("FLOOR0_1");
    Rec() = recording_s();
    // With no special flag set, one copy of the image is stretched over the rectangle, so s ends
    // at 1 and the far corner is (10 + 100, 20 + 50).
    hu_styles.Lookup(&plain)->DrawBackground(10, 20, 100, 50);
    quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].corners[2].s, 1.0f);
    EXPECT_EQ(quads[0].corners[0].x, 10);
    EXPECT_EQ(quads[0].corners[2].x, 110);
    EXPECT_EQ(quads[0].corners[2].y, 70);
}

TEST_F(HudStyles, FaintBackgroundsDrawNothingAndColoursFillTheirRectangle)
{
    MakeTiled(SYLSP_Tiled, 0.01f);
    style->DrawBackground();
    // The whole recording is empty, so not even a texture was asked for.
    EXPECT_TRUE(Rec().ops.empty());

    styledef_c solid;
    solid.Default();
    solid.bg.colour = 0x204060;
    style_c *s = hu_styles.Lookup(&solid);
    s->DrawBackground(0, 300, 640, 180, 1);
    // Called without a rectangle, the background fills the whole 640 x 480 window.
    s->DrawBackground();
    auto quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].corners[0].x, 0);
    EXPECT_FLOAT_EQ(quads[0].corners[0].y, 300);
    EXPECT_FLOAT_EQ(quads[0].corners[2].x, 640);
    EXPECT_FLOAT_EQ(quads[0].corners[2].y, 480);
    EXPECT_FLOAT_EQ(quads[1].corners[2].x, 640);
    EXPECT_FLOAT_EQ(quads[1].corners[2].y, 480);
    EXPECT_FLOAT_EQ(quads[0].corners[0].r, 0x20 / 255.0f);
}

TEST_F(HudStyles, StyledTextTakesItsKindsColourAndPutsTheStateBack)
{
    style_c *style = hu_styles.Lookup(default_style);
    ASSERT_NE(style->fonts[TEXT_STYLE_Normal], nullptr);
    // The colour is packed as 0xRRGGBB, so red is in bits 16 to 23.
    unsigned red = (unsigned)V_GetFontColor(default_style->text[TEXT_STYLE_Normal].colmap);

    HL_WriteText(style, TEXT_STYLE_Normal, 10, 10, "A");
    auto quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].corners[0].r, ((red >> 16) & 0xFF) / 255.0f);
    // The letter is fetched through the whitening map and the quad carries the colour, so the tint
    // does not mix with the patch's own red.
    EXPECT_EQ(Rec().Of(OP_Texture)[0].colmap, font_whiten_map);

    // A kind without a colourmap keeps the colour in force; after it the
    // colour is none again.
    styledef_c bare;
    bare.Default();
    Rec() = recording_s();
    HUD_SetTextColor(0x00FF00);
    HL_WriteText(hu_styles.Lookup(&bare), TEXT_STYLE_Normal, 10, 10, "A");
    // The second write is what shows the reset: the first used up the green, so this one asks for
    // its texture with no colourmap.
    HL_WriteText(hu_styles.Lookup(&bare), TEXT_STYLE_Normal, 10, 10, "A");
    quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].corners[0].g, 1.0f);
    EXPECT_FLOAT_EQ(quads[0].corners[0].r, 0.0f);
    EXPECT_EQ(Rec().Of(OP_Texture)[1].colmap, nullptr);
}

// Time passes here only through HU_Ticker, so a message's life can be measured to the tic.
class HudMessages : public recorded_test
{
protected:
    void SetUp() override
    {
        recorded_test::SetUp();
        // A skip in the base class does not end this function, and without a loaded game there are
        // no maps to look up.
        if (IsSkipped())
            return;
        // HU_Start announces the current level, so the map has to be chosen before it runs.
        currmap = mapdefs.Lookup("MAP01");
        ASSERT_NE(currmap, nullptr);
        show_messages = 1;
        HU_Start();
    }
    void TearDown() override
    {
        // One test switches messages off; the setting is global and would carry over.
        show_messages = 1;
        recorded_test::TearDown();
    }
    static void Tics(int n)
    {
        for (int i = 0; i < n; i++)
            HU_Ticker();
    }
};

TEST_F(HudMessages, ANewMessageReplacesTheOldForAFullTime)
{
    HU_StartMessage("first");
    Tics(100);
    HU_StartMessage("second");
    EXPECT_STREQ(HU_CurrentMessage(), "second");
    // A message lasts 140 tics. The first would have run out 40 tics into the second, so the text
    // still being there at 139 shows that the timer was started afresh.
    Tics(139);
    EXPECT_STREQ(HU_CurrentMessage(), "second");
    Tics(1);
    EXPECT_STREQ(HU_CurrentMessage(), "");
}

TEST_F(HudMessages, EnterShowsTheLastMessageAgainAndPassesTheKeyOn)
{
    // 13 is the code of Enter; the first field is 0 for a press and 1 for a release.
    event_t down = {0, 13, 13}, up = {1, 13, 13};
    // Before any message: an empty line.
    EXPECT_FALSE(HU_Responder(&down));
    // One tic short of the full time, the empty message is still running, so the drawer is tested
    // with a live line that has no letters.
    Tics(139);
    Rec() = recording_s();
    HU_Drawer();
    EXPECT_TRUE(Rec().Of(OP_Quad).empty());

    HU_StartMessage("picked up");
    // The line goes blank after 140 tics, but its text is kept for Enter to bring back. Only the
    // press does so, and the responder returns false each time so that others still get the key.
    Tics(140);
    EXPECT_STREQ(HU_CurrentMessage(), "");
    EXPECT_FALSE(HU_Responder(&up));
    EXPECT_STREQ(HU_CurrentMessage(), "");
    EXPECT_FALSE(HU_Responder(&down));
    EXPECT_STREQ(HU_CurrentMessage(), "picked up");
}

TEST_F(HudMessages, MessagesOffLeaveTheLineAloneButNotTheConsole)
{
    show_messages = 0;
    // The console is emptied first, so the last line found can only come from the message below.
    krag_test::ClearConsole();
    CON_Message("A secret is revealed!");
    EXPECT_STREQ(HU_CurrentMessage(), "");
    auto lines = krag_test::Printed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "A secret is revealed!");
}

TEST_F(HudMessages, TheLineIsCentredAtTheTopInTwoLines)
{
    HU_StartMessage("AB\nAB");
    HU_Drawer();
    auto quads = Rec().Of(OP_Quad);
    // Two letters on each of two lines make four quads; the newline draws none.
    ASSERT_EQ(quads.size(), 4u);
    hud_area_s a = HUD_GetArea();
    // The line is centred on virtual x = 159. The left edge of its first letter and the right edge
    // of its last average to that point whatever the letters' widths.
    float centre = a.x + 159 * a.w / 320;
    EXPECT_NEAR((quads[0].corners[0].x + quads[1].corners[1].x) / 2, centre, 1.5);
    // The block is centred on y = 3: its first line starts above the area.
    EXPECT_GT(quads[0].corners[2].y, a.y - 3 * a.h / 200);
    EXPECT_LT(quads[2].corners[2].y, a.y - 3 * a.h / 200);
}

TEST_F(HudMessages, LevelStartAnnouncesTheTitle)
{
    // SetUp has already announced the level once, so the console is cleared and HU_Start run again
    // to have its output alone.
    krag_test::ClearConsole();
    HU_Start();
    auto lines = krag_test::Printed();
    // This guards the index size() - 2 below, which would wrap round on a shorter list.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], std::string(50, '-'));
    EXPECT_EQ(lines.back().rfind("Entering ", 0), 0u) << lines.back();
    EXPECT_EQ("Entering " + w_map_title, lines.back());
    EXPECT_NE(automap_style, nullptr);
}
}
