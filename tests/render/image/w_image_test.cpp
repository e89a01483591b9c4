// Image lookup with its fallbacks, flags and messages, user images of every
// data kind, replacements, animation cycles and the save-game names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plib/image_png.h"
#include "qsl/images.h"
#include "src/engine/e_dirs.h"
#include "src/engine/m_argv.h"
#include "src/render/r_main.h"
#include "tests/render/image/image_harness.h"
#include "tests/support/image_fixtures.h"

using namespace image_test;

namespace
{
std::string PngBytes(int w, int h, int bpp)
{
    // The picture is one flat value, since the tests using it look at sizes and channel counts,
    // not at pixels.
    plib::image_data_c img(w, h, bpp);
    img.Clear(200);
    return krag_test::SavedBytes([&](FILE *fp) { return plib::PNG_Save(fp, &img, 1); });
}

// A short account of what a lookup gave: its source, name and the data
// file it came from.
std::string Describe(const image_c *image)
{
    if (!image)
        return "none";
    // The sky and the sprite dummy are single shared images, so they are recognised by pointer
    // before the source type is looked at.
    if (image == skyflatimage)
        return "sky";
    if (image == W_ImageForDummySprite())
        return "dummy-sprite";
    // Indexed by source_type, so the words must stay in the order of the IMSRC values.
    static const char *const kinds[] = {"graphic", "raw", "sprite", "flat", "texture", "user", "tx", "dummy"};
    std::string out = std::string(kinds[image->source_type]) + " " + image->name;
    // "@0" means the base WAD and "@1" the PWAD, which shows which of two lumps with the same name
    // won. Dummies show their foreground colour, which differs by the kind of image that was
    // missing.
    char extra[32] = "";
    if (image->source_type == IMSRC_Flat)
        snprintf(extra, sizeof(extra), " @%d", W_GetFileForLump(image->source.flat.lump));
    else if (image->source_type == IMSRC_Texture)
        snprintf(extra, sizeof(extra), " @%d", image->source.texture.tdef->file);
    else if (image->source_type == IMSRC_Dummy)
        snprintf(extra, sizeof(extra), " #%06X", image->source.dummy.fg);
    return out + extra;
}

imagedef_c *UserDef(const char *name, int belong, int type)
{
    // This only records a definition in the global list; the image itself is made when
    // W_ImageCreateUser runs.
    imagedef_c *def = imagedefs.Append(new imagedef_c);
    def->name.Set(name);
    def->belong = belong;
    def->type = type;
    return def;
}

class ImageLookup : public ::testing::Test
{
protected:
    ImageLookup()
        : base(true)
    {
        std::vector<column_t> cols(4, column_t{{0, std::string(4, 1)}});
        // LOOSE64 lies outside the flat markers but its 4160 bytes, 64 x 65, can still be used as
        // a flat; the 4000 bytes of NOTFLAT cannot. TITLEPIC has the 320 x 200 bytes of a raw
        // picture.
        base.Add("PLAYPAL", Playpal())
            .Add("GFX1", Patch(4, 4, 1, 2, cols))
            .Add("LOOSE64", std::string(4160, 2))
            .Add("NOTFLAT", std::string(4000, 2))
            .Add("TITLEPIC", std::string(64000, 3))
            .Add("PNAMES", Pnames({"WALLP"}))
            .Add("TEXTURE1", TextureLump({{"WALL1", 4, 4, {{0, 0, 0}}}, {"ONLYTEX", 4, 4, {{0, 0, 0}}}}))
            .Add("S_START").Add("TROOA1", Patch(4, 4, 2, 4, cols)).Add("S_END")
            .Add("P_START").Add("WALLP", SolidPatch(4, 4, 1)).Add("P_END")
            .Add("F_START").Add("FLAT1", std::string(4096, 1)).Add("F_END");
        // The PWAD repeats WALL1 at twice the width and FLAT1 with other pixels, so a test can
        // tell the newer one from the older.
        pwad.Add("PNAMES", Pnames({"WALLP"}))
            .Add("TEXTURE1", TextureLump({{"WALL1", 8, 4, {{0, 0, 0}}}}))
            .Add("FF_START").Add("FLAT1", std::string(4096, 4)).Add("FF_END");
    }

    // Mounting is left to the test body, because lumps added to `base` or `pwad` after this call
    // would not reach the files on disk.
    void MountBoth()
    {
        m = std::make_unique<mounted_c>(std::vector<wad_writer_c>{base, pwad});
        W_InitFlats();
        W_InitTextures();
        // Sprite images are not made by the two calls above, so TROOA1 is created here from the
        // first sprite lump of file 0, the base WAD.
        W_ImageCreateSprite("TROOA1", (int)W_GetListLumps(0, LMPLST_Sprites)[0], false);
    }

    wad_writer_c base;
    wad_writer_c pwad;
    std::unique_ptr<mounted_c> m;
};
}

TEST_F(ImageLookup, EachStepByNamespaceAndFlag)
{
    MountBoth();

    struct row_s
    {
        const char *name;
        int ns;
        int flags;
        const char *result;
        const char *message;  // expected in the log, or "" for no warning
    };
    // The order matters, because an image made by one row stays for the next. LOOSE64 is first
    // asked for with ILF_NoNew, while it does not exist yet, and only then made. ONLYTEX and FLAT1
    // show flats and textures standing in for each other until ILF_Exact forbids it. TROOA1
    // answers as a graphic, but not when ILF_Font is set.
    const row_s rows[] = {
        {nullptr, INS_Graphic, 0, "none", ""},
        {"", INS_Flat, 0, "none", ""},
        {"-", INS_Texture, 0, "none", ""},
        {"F_SKY", INS_Flat, 0, "sky", ""},
        {"f_sky1", INS_Flat, 0, "sky", ""},
        {"flat1", INS_Flat, 0, "flat FLAT1 @1", ""},
        {"LOOSE64", INS_Flat, ILF_NoNew | ILF_Null, "none", ""},
        {"LOOSE64", INS_Flat, 0, "flat LOOSE64 @0", ""},
        {"NOTFLAT", INS_Flat, 0, "dummy NOTFLAT #11AA11", "Unknown flat found in level: 'NOTFLAT'"},
        {"ONLYTEX", INS_Flat, 0, "texture ONLYTEX @0", ""},
        {"ONLYTEX", INS_Flat, ILF_Exact | ILF_Null, "none", ""},
        {"AASTINKY", INS_Texture, 0, "none", ""},
        {"abadone", INS_Texture, 0, "none", ""},
        {"WALL1", INS_Texture, 0, "texture WALL1 @1", ""},
        {"FLAT1", INS_Texture, 0, "flat FLAT1 @1", ""},
        {"FLAT1", INS_Texture, ILF_Exact, "dummy FLAT1 #AA5511", "Unknown texture found in level: 'FLAT1'"},
        {"SKYHIGH", INS_Texture, 0, "dummy SKYHIGH #0000AA", "Unknown texture found in level: 'SKYHIGH'"},
        {"TROOA1", INS_Sprite, 0, "sprite TROOA1", ""},
        {"NOSPRITE", INS_Sprite, 0, "dummy-sprite", ""},
        {"NOSPRITE", INS_Sprite, ILF_Null, "none", ""},
        {"GFX1", INS_Graphic, 0, "graphic GFX1", ""},
        {"TROOA1", INS_Graphic, 0, "sprite TROOA1", ""},
        {"TROOA1", INS_Graphic, ILF_Font | ILF_NoNew | ILF_Null, "none", ""},
        {"TITLEPIC", INS_Graphic, 0, "raw TITLEPIC", ""},
        {"NOPE", INS_Graphic, ILF_Font, "dummy NOPE #FFFFFF", "Unknown graphic: 'NOPE'"},
        {"NOPE2", INS_Graphic, 0, "dummy NOPE2 #FF0000", "Unknown graphic: 'NOPE2'"},
        {"NOPE3", INS_Graphic, ILF_Null, "none", ""},
    };
    for (const row_s &row : rows)
    {
        const image_c *got = nullptr;
        // Printed returns the log text, so the image is carried out through the captured variable.
        std::string log = krag_test::Printed([&] { got = W_ImageLookup(row.name, row.ns, row.flags); });
        std::string what = std::string(row.name ? row.name : "(null)") + " ns " + std::to_string(row.ns) +
                           " flags " + std::to_string(row.flags);
        EXPECT_EQ(Describe(got), row.result) << what;
        // An empty message demands silence: falling back to another namespace, or to the sprite
        // dummy, must print no warning.
        if (row.message[0])
            EXPECT_NE(log.find(row.message), std::string::npos) << what << ": " << log;
        else
            EXPECT_EQ(log.find("WARNING"), std::string::npos) << what << ": " << log;
    }

    // A made image is found again, not made twice.
    const image_c *loose = W_ImageLookup("LOOSE64", INS_Flat, 0);
    // The name differs in case, yet the same object has to come back.
    EXPECT_EQ(W_ImageLookup("loose64", INS_Flat, 0), loose);
    // The extra 64 bytes do not change the size: the flat is 64 wide.
    EXPECT_EQ(loose->actual_w, 64);
    // ILF_Null does not give null here, since the dummy made by the loop above is now found under
    // that name.
    const image_c *dummy = W_ImageLookup("NOTFLAT", INS_Flat, ILF_Null);
    EXPECT_EQ(Describe(dummy), "dummy NOTFLAT #11AA11");
    EXPECT_EQ(dummy->opacity, OPAC_Solid);
    // Dummies for graphics are see-through, those for flats are solid.
    EXPECT_EQ(W_ImageLookup("NOPE", INS_Graphic, ILF_Null)->opacity, OPAC_Masked);
    const image_c *gfx = W_ImageLookup("GFX1");
    // Offsets 1 and 2 are the left and top values of the patch header.
    EXPECT_EQ(gfx->offset_x, 1);
    EXPECT_EQ(gfx->offset_y, 2);
}

TEST_F(ImageLookup, StrictErrorsStopAndQuietOnesSayNothing)
{
    MountBoth();
    // Set after mounting, because the mount resets both message flags.
    no_warnings = true;
    std::string log = krag_test::Printed([] {
        EXPECT_EQ(Describe(W_ImageLookup("MISSING", INS_Texture, 0)), "dummy MISSING #AA5511");
    });
    EXPECT_EQ(log.find("MISSING"), std::string::npos) << log;

    no_warnings = false;
    strict_errors = true;
    // GONE must not have been looked up before with errors off: the dummy left behind would be
    // found and no error raised. The fatal lookup here leaves none, so the same name serves again
    // below.
    KRAG_EXPECT_FATAL(W_ImageLookup("GONE", INS_Flat, 0), "Unknown flat found in level: 'GONE'");
    KRAG_EXPECT_FATAL(W_ImageLookup("GONE", INS_Graphic, 0), "Unknown graphic: 'GONE'");
    // The flag is global and would make lookups in later tests fatal.
    strict_errors = false;
}

TEST_F(ImageLookup, UserImagesWinOverNewerWadImagesAndNamesAreCutTo15)
{
    imagedef_c *def = UserDef("WALL1", INS_Texture, IMGDT_Colour);
    def->colour = 0x123456;
    UserDef("A VERY LONG IMAGE NAME", INS_Graphic, IMGDT_Colour);
    MountBoth();
    // Called after the mount, which empties the image lists and would throw the user images away.
    W_ImageCreateUser();
    // A texture made after the user image has the same name.
    W_ImageAddTX(W_CheckNumForName2("GFX1"), "WALL1", false);

    // The PWAD's texture and the one just added both carry this name, and the user image still
    // wins over them.
    EXPECT_EQ(Describe(W_ImageLookup("WALL1", INS_Texture, 0)), "user WALL1");
    // Spaces in a defined name become underscores, and what follows the fifteenth character is
    // dropped on both sides. The "_2" at the end therefore makes no difference.
    const image_c *user = W_ImageLookup("A_VERY_LONG_IMAGE_NAME_2", INS_Graphic, ILF_Null);
    EXPECT_EQ(Describe(user), "user A_VERY_LONG_IMA");
    EXPECT_EQ(user->actual_w, 8);
    EXPECT_EQ(user->opacity, OPAC_Solid);
    auto block = Read(user);
    EXPECT_EQ(block->bpp, 3);
    // This definition was given no colour and comes out black, in an 8 x 8 block.
    EXPECT_EQ(krag_test::PixelAt(*block, 7, 7), (std::vector<int>{0, 0, 0}));
    auto colour = Read(W_ImageLookup("WALL1", INS_Texture, 0));
    EXPECT_EQ(krag_test::PixelAt(*colour, 3, 3), (std::vector<int>{0x12, 0x34, 0x56}));
}

TEST_F(ImageLookup, UserImagesOfEveryDataKind)
{
    krag_test::temp_dir_c files;
    // The definition below names just "shot.png", which is looked for in the game directory.
    game_dir = files.Path();
    files.Write("shot.png", PngBytes(20, 10, 4));
    base.Add("HEADLUMP", PngBytes(5, 7, 3));

    UserDef("BUILT", INS_Flat, IMGDT_Builtin);
    imagedef_c *file = UserDef("FROMFILE", INS_Sprite, IMGDT_File);
    file->info.Set("shot.png");
    file->x_offset = 3;
    file->y_offset = -4;
    // The aspect applies to the width only: scale_y is 2.0 and scale_x is 2.0 x 0.5 = 1.0.
    file->scale = 2.0f;
    file->aspect = 0.5f;
    imagedef_c *lump = UserDef("FROMLUMP", INS_Graphic, IMGDT_Lump);
    lump->info.Set("HEADLUMP");
    imagedef_c *cross = UserDef("CROSS", INS_Graphic, IMGDT_Lump);
    cross->info.Set("HEADLUMP");
    // A crosshair gets its vertical offset worked out from its height and scale, to place it in
    // the view; this definition sets no offset itself.
    cross->special = IMGSP_Crosshair;
    cross->scale = 2.0f;
    imagedef_c *gone = UserDef("GONE", INS_Graphic, IMGDT_Lump);
    gone->info.Set("NOSUCH");
    MountBoth();

    std::string log = krag_test::Printed(W_ImageCreateUser);
    // A missing lump costs only that one image: a warning is printed and the remaining definitions
    // are still made.
    EXPECT_NE(log.find("Unable to add image lump: NOSUCH"), std::string::npos) << log;

    const image_c *built = W_ImageLookup("BUILT", INS_Flat, ILF_Null);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->actual_w, 256);
    EXPECT_EQ(built->opacity, OPAC_Unknown);

    const image_c *ff = W_ImageLookup("FROMFILE", INS_Sprite, ILF_Null);
    ASSERT_TRUE(ff);
    EXPECT_EQ(ff->actual_w, 20);
    EXPECT_EQ(ff->total_w, 32);
    EXPECT_EQ(ff->offset_x, 3);
    EXPECT_EQ(ff->offset_y, -4);
    EXPECT_FLOAT_EQ(ff->scale_y, 2.0f);
    EXPECT_FLOAT_EQ(ff->scale_x, 1.0f);
    // Four channels alone do not tell whether a pixel is see-through, so the opacity is left open.
    // The three-channel FROMLUMP is known to be solid.
    EXPECT_EQ(ff->opacity, OPAC_Unknown);
    auto block = Read(ff);
    EXPECT_EQ(block->bpp, 4);
    // The block is padded from 20 to the next power of two, 32, and used_w keeps the real width.
    EXPECT_EQ(block->width, 32);
    EXPECT_EQ(block->used_w, 20);

    const image_c *fl = W_ImageLookup("FROMLUMP", INS_Graphic, ILF_Null);
    ASSERT_TRUE(fl);
    EXPECT_EQ(fl->actual_h, 7);
    EXPECT_EQ(fl->opacity, OPAC_Solid);
    // (0.5 x (200 - 7 x 2) - 32) / 2 = 30.5, truncated.
    EXPECT_EQ(W_ImageLookup("CROSS", INS_Graphic, ILF_Null)->offset_y, 30);
    // ILF_NoNew keeps the lookup from making something else under the name, so null shows that no
    // image was registered.
    EXPECT_EQ(W_ImageLookup("GONE", INS_Graphic, ILF_Null | ILF_NoNew), nullptr);
}

TEST_F(ImageLookup, BlackenClearsTheColourOfTransparentPixels)
{
    // A 4x4 red picture whose left half is fully transparent.
    plib::image_data_c img(4, 4, 4);
    for (int i = 0; i < 16; i++)
    {
        unsigned char *p = img.pixels + i * 4;
        p[0] = 255, p[1] = p[2] = 0;
        // Columns 0 and 1 get alpha 0 but stay red underneath, which is the colour FIXTRN_Blacken
        // has to remove.
        p[3] = (i % 4) < 2 ? 0 : 255;
    }
    base.Add("HALF", krag_test::SavedBytes([&](FILE *fp) { return plib::PNG_Save(fp, &img, 1); }));
    for (const char *name : {"PLAINHALF", "BLACKHALF"})
    {
        imagedef_c *def = UserDef(name, INS_Graphic, IMGDT_Lump);
        def->info.Set("HALF");
        // Both definitions use the same lump and differ only in this setting, chosen by the first
        // letter of the name.
        def->fix_trans = name[0] == 'B' ? FIXTRN_Blacken : FIXTRN_None;
    }
    MountBoth();
    W_ImageCreateUser();

    auto plain = Read(W_ImageLookup("PLAINHALF", INS_Graphic, ILF_Null));
    auto black = Read(W_ImageLookup("BLACKHALF", INS_Graphic, ILF_Null));
    // Untouched, the hidden red is still there; smoothing could let it bleed into the visible
    // edge.
    EXPECT_EQ(krag_test::PixelAt(*plain, 0, 0), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(krag_test::PixelAt(*black, 0, 0), (std::vector<int>{0, 0, 0, 0}));
    // An opaque pixel keeps its colour in the blackened image too.
    EXPECT_EQ(krag_test::PixelAt(*black, 3, 3), (std::vector<int>{255, 0, 0, 255}));
}

TEST_F(ImageLookup, UserImageHeadersThatCannotBeReadAreFatal)
{
    // The eight bytes are the genuine PNG signature, so the lump is taken for a PNG and fails only
    // when the header behind it is read.
    base.Add("BADPNG", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
    imagedef_c *bad = UserDef("BAD", INS_Graphic, IMGDT_Lump);
    bad->info.Set("BADPNG");
    MountBoth();
    KRAG_EXPECT_FATAL(W_ImageCreateUser(), "Error occurred scanning image: BADPNG");
    // The same lump reached by name instead of through a definition fails with its own message.
    KRAG_EXPECT_FATAL(W_ImageLookup("BADPNG", INS_Graphic, 0), "Error scanning PNG image in 'BADPNG' lump");
}

TEST_F(ImageLookup, ReplacementsAreScaledToWhatTheyReplace)
{
    // Between the HI markers a lump replaces the image of the same name, while lumps between the
    // TX markers become textures of their own. LONELY matches nothing.
    base.Add("HI_START")
        .Add("WALL1", PngBytes(16, 8, 3))
        .Add("TROOA1", PngBytes(8, 8, 4))
        .Add("LONELY", PngBytes(4, 4, 3))
        .Add("HI_END")
        .Add("TX_START").Add("NEWTEX", SolidPatch(2, 2, 1)).Add("TX_END");
    MountBoth();

    // Both are looked up before the replacements are loaded, since afterwards these names lead to
    // the new images.
    const image_c *old_wall = W_ImageLookup("WALL1", INS_Texture, 0);
    const image_c *old_troo = W_ImageLookup("TROOA1", INS_Sprite, 0);
    std::string log = krag_test::Printed(W_ProcessTX_HI);
    EXPECT_NE(log.find("HIRES replacement 'LONELY' has no counterpart."), std::string::npos) << log;

    const image_c *tx = W_ImageLookup("NEWTEX", INS_Texture, ILF_Exact | ILF_Null);
    EXPECT_EQ(Describe(tx), "tx NEWTEX");

    const image_c *wall = W_ImageLookup("WALL1", INS_Texture, 0);
    ASSERT_NE(wall, old_wall);
    EXPECT_EQ(wall->source_type, IMSRC_TX_HI);
    // The old wall is the PWAD's 8 x 4 one, so both scales are one half and the 16 x 8 picture
    // covers the same area.
    EXPECT_FLOAT_EQ(wall->scale_x, old_wall->actual_w / 16.0f);
    EXPECT_FLOAT_EQ(wall->scale_y, old_wall->actual_h / 8.0f);

    const image_c *troo = W_ImageLookup("TROOA1", INS_Sprite, 0);
    ASSERT_NE(troo, old_troo);
    // The sprite keeps the offsets of the image it replaces, so it stays in its place; 4 / 8 gives
    // the scale of 0.5.
    EXPECT_EQ(troo->offset_x, old_troo->offset_x);
    EXPECT_EQ(troo->offset_y, old_troo->offset_y);
    EXPECT_FLOAT_EQ(troo->scale_x, 0.5f);

    // Without a counterpart the lump is still kept, as a texture under its own name.
    EXPECT_EQ(Describe(W_ImageLookup("LONELY", INS_Texture, ILF_Exact | ILF_Null)), "tx LONELY");
}

TEST_F(ImageLookup, ReplacementOfARawPictureIsRefused)
{
    base.Add("HI_START").Add("TITLEPIC", std::string(64000, 0)).Add("HI_END");
    MountBoth();
    // Looked up first so that there is an image to replace.
    W_ImageLookup("TITLEPIC");
    std::string log = krag_test::Printed(W_ProcessTX_HI);
    EXPECT_NE(log.find("Graphic 'TITLEPIC' does not seem to be a graphic."), std::string::npos) << log;
    // The refused lump leaves the old picture in place under its name.
    EXPECT_EQ(W_ImageLookup("TITLEPIC")->source_type, IMSRC_Raw320x200);
}

TEST_F(ImageLookup, SaveStringsRoundTripForEachSourceType)
{
    UserDef("USERFLAT", INS_Flat, IMGDT_Colour);
    UserDef("USERSPR", INS_Sprite, IMGDT_Colour);
    base.Add("TX_START").Add("NEWTEX", SolidPatch(2, 2, 1)).Add("TX_END");
    MountBoth();
    W_ImageCreateUser();
    // NEWTEX is made by this call, so it has to come before the table below.
    W_ProcessTX_HI();

    struct row_s
    {
        const image_c *image;
        char letter;
        const char *name;
    };
    // The letter follows the use of the image, not its source: patches and raw pictures both give
    // 'P', and a user image takes the letter of its namespace. The sky has its own letter, and the
    // small 'd' marks a dummy.
    const row_s rows[] = {
        {skyflatimage, 'K', "F_SKY1"},
        {W_ImageLookup("GFX1"), 'P', "GFX1"},
        {W_ImageLookup("TITLEPIC"), 'P', "TITLEPIC"},
        {W_ImageLookup("TROOA1", INS_Sprite), 'S', "TROOA1"},
        {W_ImageLookup("WALL1", INS_Texture), 'T', "WALL1"},
        {W_ImageLookup("NEWTEX", INS_Texture), 'T', "NEWTEX"},
        {W_ImageLookup("FLAT1", INS_Flat), 'F', "FLAT1"},
        {W_ImageLookup("USERFLAT", INS_Flat), 'F', "USERFLAT"},
        {W_ImageLookup("USERSPR", INS_Sprite), 'S', "USERSPR"},
        {W_ImageLookup("NOWALL", INS_Texture), 'd', "NOWALL"},
    };
    for (const row_s &row : rows)
    {
        char type = 0;
        char name[IMAGE_NAME_LIMIT + 1];
        W_ImageMakeSaveString(row.image, &type, name);
        EXPECT_EQ(type, row.letter) << row.name;
        EXPECT_STREQ(name, row.name);
        // The same object must come back, not merely one with an equal name.
        EXPECT_EQ(W_ImageParseSaveString(type, name), row.image) << row.name;
    }
    // This dummy name stands for the sky as well, although the sky is now written with 'K'.
    EXPECT_EQ(W_ImageParseSaveString('d', "DUMMY__2"), skyflatimage);
    // An unknown letter is reported, and the name is then tried as a texture.
    std::string log = krag_test::Printed([] {
        EXPECT_EQ(Describe(W_ImageParseSaveString('x', "WALL1")), "texture WALL1 @1");
    });
    EXPECT_NE(log.find("W_ImageParseSaveString: unknown type 'x'"), std::string::npos) << log;
}

TEST_F(ImageLookup, AnimationCyclesStepTogetherAndKeepTheirFirstCycle)
{
    MountBoth();
    const image_c *a = W_ImageLookup("GFX1");
    const image_c *b = W_ImageLookup("TITLEPIC");
    const image_c *c = W_ImageLookup("NOPE", INS_Graphic, 0);
    const image_c *d = W_ImageLookup("NOPE2", INS_Graphic, 0);
    // The empty slot is skipped, so the cycle is a, b, c and back to a, with 8 tics for each step.
    const image_c *set[] = {a, nullptr, b, c};
    W_AnimateImageSet(set, 4, 8);
    // An image already in a cycle stays out of a second one.
    const image_c *again[] = {a, d};
    W_AnimateImageSet(again, 2, 3);
    // With `a` already taken only d is left, and a single image makes no cycle.
    EXPECT_EQ(d->anim.speed, 0);

    std::vector<std::vector<const image_c *>> shown;
    for (int tic = 1; tic <= 24; tic++)
    {
        W_UpdateImageAnims();
        // Sampled once per step: after 8 tics each image shows its successor, and after 24 each
        // shows itself again.
        if (tic % 8 == 0)
            shown.push_back({a->anim.cur, b->anim.cur, c->anim.cur});
    }
    std::vector<std::vector<const image_c *>> want = {{b, c, a}, {c, a, b}, {a, b, c}};
    EXPECT_EQ(shown, want);
}

TEST(ImageDummies, BuiltInsAndTheHallOfMirrorsPair)
{
    // No WAD is mounted here, because the built-in images do not need one; images left by earlier
    // tests are dropped first.
    ForgetImages();
    W_InitImages();
    // The pair changes every 16 counts, so 0 to 15 give the first, 16 to 31 the second, and 32
    // starts over.
    EXPECT_STREQ(W_ImageForHOMDetect(0)->name, "DUMMY_HOM1");
    EXPECT_STREQ(W_ImageForHOMDetect(15)->name, "DUMMY_HOM1");
    EXPECT_STREQ(W_ImageForHOMDetect(16)->name, "DUMMY_HOM2");
    EXPECT_STREQ(W_ImageForHOMDetect(31)->name, "DUMMY_HOM2");
    EXPECT_STREQ(W_ImageForHOMDetect(32)->name, "DUMMY_HOM1");
    EXPECT_FLOAT_EQ(W_ImageForDummySprite()->scale_x, 3.0f);
    EXPECT_EQ(W_ImageForDummySprite()->opacity, OPAC_Masked);
    EXPECT_EQ(skyflatimage->opacity, OPAC_Solid);
    float w, h;
    W_ImageGetSize(W_ImageForDummySprite(), &w, &h);
    // The size includes the scale: 16 pixels x 3.0 = 48.
    EXPECT_FLOAT_EQ(w, 48.0f);
    EXPECT_FLOAT_EQ(h, 48.0f);
}

TEST(ImageDummies, ImageOptionsComeFromTheCommandLine)
{
    struct row_s
    {
        std::vector<const char *> args;
        int smoothing, mipmapping;
        bool dither;
    };
    // A "-no" option wins over its positive form even when that comes later, and "-nomipmap" also
    // defeats "-trilinear", which otherwise selects mode 2.
    const row_s rows[] = {
        {{}, 0, 0, false},
        {{"-smoothing", "-mipmap", "-dither"}, 1, 1, true},
        {{"-nosmoothing", "-smoothing", "-trilinear"}, 0, 2, false},
        {{"-nomipmap", "-trilinear", "-nodither"}, 0, 0, false},
    };
    for (const row_s &row : rows)
    {
        // The first argument is the program's name, as in main, so the options start at index 1.
        std::vector<const char *> argv = {"krag2"};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        M_InitArguments((int)argv.size(), argv.data());
        // Reset for each row, so that a setting from the row before cannot pass for the result of
        // this one.
        var_smoothing = var_mipmapping = 0;
        var_dither = false;
        W_InitImages();
        EXPECT_EQ(var_smoothing, row.smoothing);
        EXPECT_EQ(var_mipmapping, row.mipmapping);
        EXPECT_EQ(var_dither, row.dither);
    }
}
