// Image definitions: [prefix:NAME] entries and their namespaces, the forms of
// IMAGE_DATA, the format of image files, and the built-in definitions.
#include <gtest/gtest.h>

#include <string>

#include "qsl/images.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Feeds short [prefix:NAME] texts through QSL_ReadImages and checks the entries that end up in the
// shared imagedefs container. SetUp runs the base fixture and then QSL_ImageInit, so a test begins
// with no entries. Several ReadText calls within one test work on the same container, which is
// what the redefinition and extension tests rely on. Built-in definitions appear only once
// QSL_ImageCleanUp runs, so indices and sizes checked before that count just the entries read.
class QslImages : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        qsl_test::LoggedTest::SetUp();
        QSL_ImageInit();
    }

    static void ReadText(const std::string &body)
    {
        qsl_test::ReadSource(QSL_ReadImages, "IMAGES", body);
    }
};

TEST_F(QslImages, ImageDataForms)
{
    // A file's format comes from its extension whatever its case, so wall.JPEG gives LIF_JPEG, and
    // the dot in the directory a.b does not count as one. A lump has no extension, so the word
    // between the two colons gives its format. Colour and builtin rows expect LIF_PNG, the value
    // left when no format is given.
    const struct
    {
        const char *data;
        int type, colour, builtin, format;
        const char *info;
    } cases[] = {
        { "COLOUR:#FF8000", IMGDT_Colour, 0xFF8000, 0, LIF_PNG, nullptr },
        { "BUILTIN:LINEAR", IMGDT_Builtin, 0, BLTIM_Linear, LIF_PNG, nullptr },
        { "BUILTIN:SHADOW", IMGDT_Builtin, 0, BLTIM_Shadow, LIF_PNG, nullptr },
        { "\"FILE:textures/wall.JPEG\"", IMGDT_File, 0, 0, LIF_JPEG, "textures/wall.JPEG" },
        { "\"FILE:sky.tga\"", IMGDT_File, 0, 0, LIF_TGA, "sky.tga" },
        { "\"FILE:a.b/logo.png\"", IMGDT_File, 0, 0, LIF_PNG, "a.b/logo.png" },
        { "LUMP:JPG:MYLUMP", IMGDT_Lump, 0, 0, LIF_JPEG, "MYLUMP" },
        { "LUMP:TGA:X", IMGDT_Lump, 0, 0, LIF_TGA, "X" },
    };
    for (const auto &c : cases)
    {
        // Starting afresh for each row keeps a value left by the row before from satisfying these
        // checks.
        QSL_ImageInit();
        ReadText(std::string("[GFX:PIC] IMAGE_DATA = ") + c.data + ";\n");
        const imagedef_c *def = imagedefs.Lookup("PIC", INS_Graphic);
        ASSERT_TRUE(def) << c.data;
        EXPECT_EQ(def->type, c.type) << c.data;
        EXPECT_EQ(def->colour, c.colour) << c.data;
        EXPECT_EQ(def->builtin, c.builtin) << c.data;
        EXPECT_EQ(def->format, c.format) << c.data;
        // EXPECT_STREQ treats null as equal to null only, so the colour and builtin rows demand an
        // unset info, not an empty one.
        EXPECT_STREQ(def->info.GetString(), c.info) << c.data;
    }
}

TEST_F(QslImages, OtherFields)
{
    ReadText("[spr:CROSS] IMAGE_DATA = COLOUR:#000000; SPECIAL = CROSSHAIR; SPECIAL = NOALPHA;\n"
             "X_OFFSET = -3; Y_OFFSET = 7; SCALE = 2; ASPECT = 0.5; FIX_TRANS = BLACKEN;\n");
    // Written as CROSS and found as cross, because the lookup ignores case.
    const imagedef_c *def = imagedefs.Lookup("cross", INS_Sprite);
    ASSERT_TRUE(def);
    // The second SPECIAL adds to the first instead of replacing it.
    EXPECT_EQ(def->special, IMGSP_Crosshair | IMGSP_NoAlpha);
    EXPECT_EQ(def->x_offset, -3);
    EXPECT_EQ(def->y_offset, 7);
    EXPECT_FLOAT_EQ(def->scale, 2.0f);
    EXPECT_FLOAT_EQ(def->aspect, 0.5f);
    EXPECT_EQ(def->fix_trans, FIXTRN_Blacken);
    EXPECT_EQ(imagedefs.Lookup("cross", INS_Graphic), nullptr);

    // The same name without "++" starts the entry over in the same object, so def stays valid
    // while SCALE goes from 2 back to 1. The unknown word sets no flag and only warns.
    ReadText("[spr:CROSS] SPECIAL = NO_CROSSHAIR;\n");
    EXPECT_EQ(def->special, 0);
    EXPECT_FLOAT_EQ(def->scale, 1.0f);
    EXPECT_NE(Log().find("WARNING: Unknown image special: NO_CROSSHAIR\n"), std::string::npos);
}

TEST_F(QslImages, NamespacesKeepSeparateDefinitions)
{
    // One name in three namespaces makes three entries, in reading order: graphic 0, texture 1,
    // flat 2. The flat shows that an entry needs no fields.
    ReadText("[gfx:LOGO] SCALE = 2;\n[tex:LOGO] SCALE = 3;\n[flat:LOGO]\n");
    ASSERT_EQ(imagedefs.GetSize(), 3);
    imagedef_c *gfx = imagedefs[0];
    // The plain graphic entry loses its SCALE of 2 and gets ASPECT 4, while the "++" texture entry
    // keeps its SCALE of 3 and gains ASPECT 5. Neither adds an entry, so the size stays 3.
    ReadText("[gfx:LOGO] ASPECT = 4;\n[++tex:LOGO] ASPECT = 5;\n");
    ASSERT_EQ(imagedefs.GetSize(), 3);
    EXPECT_EQ(imagedefs.Lookup("LOGO", INS_Graphic), gfx);
    EXPECT_FLOAT_EQ(gfx->scale, 1.0f);
    EXPECT_FLOAT_EQ(gfx->aspect, 4.0f);
    EXPECT_FLOAT_EQ(imagedefs[1]->scale, 3.0f);
    EXPECT_FLOAT_EQ(imagedefs[1]->aspect, 5.0f);
    EXPECT_EQ(imagedefs.Lookup("LOGO", INS_Sprite), nullptr);
    EXPECT_EQ(imagedefs.Lookup("", INS_Graphic), nullptr);
}

TEST_F(QslImages, NameLimit)
{
    // Fifteen characters is the longest name accepted; the sixteenth is fatal.
    ReadText("[gfx:ABCDEFGHIJKLMNO]\n");
    EXPECT_TRUE(imagedefs.Lookup("ABCDEFGHIJKLMNO", INS_Graphic));
    KRAG_EXPECT_FATAL(ReadText("[gfx:ABCDEFGHIJKLMNOP]\n"), "Image name [ABCDEFGHIJKLMNOP] too long.\n");
}

TEST_F(QslImages, FatalEntriesAndValues)
{
    // Sixteen letters in the type word or the lump's format word make the whole spec malformed,
    // while a shorter word that is not known, such as PICTURE or BMP, gets the message that names
    // it.
    const struct
    {
        const char *body, *message;
    } cases[] = {
        { "[LOGO]", "Missing image prefix.\n" },
        { "[:LOGO]", "Missing image prefix.\n" },
        { "[pic:LOGO]", "Invalid image prefix 'PIC' (use: gfx,tex,flat,spr)\n" },
        { "[gfx:]", "Missing image name.\n" },
        { "[++gfx:NEW]", "Unknown image to extend: GFX:NEW\n" },
        { "[gfx:A] IMAGE_DATA = \"FILE:textures/wall\";", "Unknown image extension for 'textures/wall'\n" },
        { "[gfx:A] IMAGE_DATA = \"FILE:wall.bmp\";", "Unknown image extension for 'wall.bmp'\n" },
        { "[gfx:A] IMAGE_DATA = LUMP:MYLUMP;", "Malformed image lump spec: 'LUMP:MYLUMP'\n" },
        { "[gfx:A] IMAGE_DATA = LUMP:BMP:X;", "Unknown image format: BMP (use PNG or JPEG)\n" },
        { "[gfx:A] IMAGE_DATA = LUMP:ABCDEFGHIJKLMNOP:X;",
          "Malformed image lump spec: 'LUMP:ABCDEFGHIJKLMNOP:X'\n" },
        { "[gfx:A] IMAGE_DATA = COLOUR;", "Malformed image type spec: COLOUR\n" },
        { "[gfx:A] IMAGE_DATA = COLOUR:;", "Malformed image type spec: COLOUR:\n" },
        { "[gfx:A] IMAGE_DATA = ABCDEFGHIJKLMNOP:X;", "Malformed image type spec: ABCDEFGHIJKLMNOP:X\n" },
        { "[gfx:A] IMAGE_DATA = PICTURE:X;", "Unknown image type: PICTURE\n" },
        { "[gfx:A] IMAGE_DATA = BUILTIN:CUBIC;", "Unknown image BUILTIN kind: CUBIC\n" },
        { "[gfx:A] IMAGE_DATA = COLOUR:RED;", "Bad RGB colour value: RED\n" },
        { "[gfx:A] FIX_TRANS = WHITEN;", "Unknown FIX_TRANS type: WHITEN\n" },
        { "[gfx:A] TEMPLATE = B;", "Unknown images.qsl command: TEMPLATE\n" },
    };
    for (const auto &c : cases)
        KRAG_EXPECT_FATAL(ReadText(c.body), c.message) << c.body;
}

TEST_F(QslImages, CleanUpAddsMissingBuiltIns)
{
    ReadText("#CLEARALL\n[gfx:DLIGHT_EXP] IMAGE_DATA = COLOUR:#FFFFFF;\n[tex:CON_FONT_2]\n");
    EXPECT_EQ(Log(), "WARNING: Ignoring #CLEARALL in images.qsl\n");
    QSL_ImageCleanUp();
    // Two entries were read and two are added after them. The DLIGHT_EXP that was read stands as
    // it is, but CON_FONT_2 was read as a texture, which does not count as the built-in graphic of
    // that name, so the graphic still arrives at index 3.
    ASSERT_EQ(imagedefs.GetSize(), 4);
    EXPECT_EQ(imagedefs[0]->type, IMGDT_Colour);

    const imagedef_c *fuzz = imagedefs[2];
    EXPECT_STREQ(fuzz->name.GetString(), "FUZZ_MAP");
    EXPECT_EQ(fuzz->belong, INS_Texture);
    EXPECT_EQ(fuzz->type, IMGDT_Lump);
    EXPECT_STREQ(fuzz->info.GetString(), "FUZZMAP8");
    EXPECT_EQ(fuzz->special, IMGSP_NoMip | IMGSP_NoSmooth);

    const imagedef_c *font = imagedefs[3];
    EXPECT_STREQ(font->name.GetString(), "CON_FONT_2");
    EXPECT_EQ(font->belong, INS_Graphic);
    EXPECT_STREQ(font->info.GetString(), "CONFONT2");
    EXPECT_EQ(font->format, LIF_PNG);
    EXPECT_EQ(font->special, 0x1C);
}
}
