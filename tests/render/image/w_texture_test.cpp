// Flats and wall textures at start-up: newest WAD wins a name, TEXTURE2
// stands in for TEXTURE1, sky origins, dropped textures, and every check
// of the texture directory against its lumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/image/image_harness.h"

using namespace image_test;

namespace
{
// Checks how flats and wall textures are collected at start-up. Iwad() supplies a palette, two
// patches and three flats but no texture directory, so each test adds its own PNAMES and TEXTURE1
// or TEXTURE2 before mounting. W_InitFlats then runs ahead of W_InitTextures, and the results are
// read through image lookups, decoded pixels, printed warnings or fatal messages.
wad_writer_c Iwad()
{
    wad_writer_c wad(true);
    // FLAT1 holds 64 x 64 bytes and BIG 128 x 128. ODD's 100 bytes are not an accepted flat size,
    // so looking it up later gives null.
    wad.Add("PLAYPAL", Playpal())
        .Add("P_START").Add("PA", SolidPatch(4, 4, 1)).Add("PB", SolidPatch(4, 4, 2)).Add("P_END")
        .Add("F_START")
        .Add("FLAT1", std::string(4096, 1))
        .Add("BIG", std::string(16384, 1))
        .Add("ODD", std::string(100, 1))
        .Add("F_END");
    return wad;
}

// The flags make a missing texture come back as null; without them the lookup would hand out a
// dummy image and hide the absence.
const image_c *Texture(const char *name)
{
    return W_ImageLookup(name, INS_Texture, ILF_Null | ILF_Exact);
}

// Takes no arguments, so that it can be passed whole to Printed().
void InitBoth()
{
    W_InitFlats();
    W_InitTextures();
}
}

TEST(TextureStartup, FlatsAndTexturesTakeTheNewestWadsVersion)
{
    wad_writer_c iwad = Iwad();
    iwad.Add("PNAMES", Pnames({"PA", "PB"}))
        .Add("TEXTURE1", TextureLump({{"WALL", 4, 4, {{0, 0, 0}}}, {"OLDONLY", 4, 4, {{0, 0, 1}}}}));
    wad_writer_c pwad;
    pwad.Add("F_START").Add("FLAT1", std::string(4096, 5)).Add("F_END")
        .Add("PNAMES", Pnames({"PB"}))
        .Add("TEXTURE1", TextureLump({{"wall", 8, 4, {{0, 0, 0}}, 16, 4}}));
    mounted_c m({iwad, pwad});
    InitBoth();

    // Counts the entries, since a lookup alone would not show an older FLAT1 left in the list
    // beside the new one.
    int flats_named_flat1 = 0;
    for (const image_c *image : real_flats)
        flats_named_flat1 += std::string(image->name) == "FLAT1";
    EXPECT_EQ(flats_named_flat1, 1);
    EXPECT_EQ(W_GetFileForLump(W_ImageLookup("FLAT1", INS_Flat, ILF_Null)->source.flat.lump), 1);
    EXPECT_EQ(W_ImageLookup("BIG", INS_Flat, ILF_Null)->actual_w, 128);
    EXPECT_EQ(W_ImageLookup("ODD", INS_Flat, ILF_Null | ILF_NoNew), nullptr);

    const image_c *wall = Texture("WALL");
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->source.texture.tdef->file, 1);
    EXPECT_EQ(wall->actual_w, 8);
    // A scale byte of 8 stands for 1.0: 8 / 16 gives 0.5 across and 8 / 4 gives 2.0 down.
    EXPECT_FLOAT_EQ(wall->scale_x, 0.5f);
    EXPECT_FLOAT_EQ(wall->scale_y, 2.0f);
    // Must be checked before Read(), as start-up does not look at the pixels.
    EXPECT_EQ(wall->opacity, OPAC_Unknown);
    // The PWAD's own PNAMES: index 0 is PB there.
    auto block = Read(wall);
    // PB is 4 wide in a texture 8 wide, so the right half stays clear.
    EXPECT_EQ(Rows(*block, 8, 1)[0], "cccc....");
    EXPECT_TRUE(Texture("OLDONLY"));

    int s = -1, e = -1;
    // Sequences are searched within one WAD's directory. Set 0 still lists the IWAD's WALL at 0
    // and OLDONLY at 1, though the WALL image now comes from the PWAD; asking in reverse order
    // finds nothing.
    EXPECT_EQ(W_FindTextureSequence("WALL", "OLDONLY", &s, &e), 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 1);
    EXPECT_STREQ(W_TextureNameInSet(1, 0), "WALL");
    EXPECT_EQ(W_FindTextureSequence("OLDONLY", "WALL", &s, &e), -1);
}

TEST(TextureStartup, Texture2AloneSkyOriginsAndMissingPatches)
{
    wad_writer_c iwad = Iwad();
    // Index 1 names a patch that has no lump.
    iwad.Add("PNAMES", Pnames({"PA", "NOPATCH"}))
        .Add("TEXTURE2", TextureLump({{"SKY3", 4, 8, {{0, -8, 0}}},
                                      {"LOW", 4, 8, {{0, -2, 0}}},
                                      {"BROKEN", 4, 4, {{0, 0, 0}, {0, 0, 1}}}}));
    mounted_c m({iwad});
    std::string log = krag_test::Printed(InitBoth);
    EXPECT_NE(log.find("Missing patch 'NOPATCH' in texture 'BROKEN'"), std::string::npos) << log;

    // At y = -8 the 4-high patch would lie wholly above the texture, yet the sky shows it from row
    // 0. LOW keeps its -2, so only the patch's last two rows land, in rows 0 and 1.
    EXPECT_EQ(Rows(*Read(Texture("SKY3")), 4, 8)[0], "bbbb");
    EXPECT_EQ(Rows(*Read(Texture("LOW")), 4, 8)[0], "bbbb");
    EXPECT_EQ(Rows(*Read(Texture("LOW")), 4, 8)[2], "....");
    // One missing patch drops the whole texture, even though its other patch is good.
    EXPECT_EQ(Texture("BROKEN"), nullptr);
    // Its name now falls back like any missing texture.
    EXPECT_EQ(W_ImageLookup("BROKEN", INS_Texture, 0)->source_type, IMSRC_Dummy);
}

TEST(TextureStartup, NoFlatsOrNoTexturesIsFatal)
{
    // The WAD mounts normally but has neither flats nor a texture directory.
    wad_writer_c bare(true);
    bare.Add("PLAYPAL", Playpal()).Add("STUFF", "x");
    {
        mounted_c m({bare});
        KRAG_EXPECT_FATAL(W_InitFlats(), "No flats found !  Make sure the chosen IWAD is valid.");
        KRAG_EXPECT_FATAL(W_InitTextures(), "No textures found !  Make sure the chosen IWAD is valid.");
    }
}

// Each fault of the texture directory, and what it gives: a fatal message
// or a warning with the texture dropped.
TEST(TextureStartup, HardeningOfTheTextureDirectory)
{
    // The lump starts with a 4-byte count, then a 4-byte offset for its one texture; the variants
    // below overwrite one of these or cut the end.
    std::string good = TextureLump({{"GOOD", 4, 4, {{0, 0, 0}}}});
    std::string at_end = good;
    at_end.replace(4, 4, Le32((int)good.size()));
    std::string head_cut = good;
    // Ten bytes remain after this offset, too few for a texture's head.
    head_cut.replace(4, 4, Le32((int)good.size() - 10));
    std::string patches_cut = good.substr(0, good.size() - 4);
    // Multiplied by 4 bytes per offset, this count wraps to 0 in 32 bits, so a check done on the
    // product alone would let it pass.
    std::string huge = Le32(0x40000000) + good.substr(4);
    std::string negative = Le32(-1) + good.substr(4);
    // Claims 1000 names but holds one. The explicit length keeps the zero padding, which would
    // otherwise end the string after "PA".
    std::string pnames_over = Le32(1000) + std::string("PA\0\0\0\0\0\0", 8);

    struct row_s
    {
        const char *what;
        std::string pnames;
        std::string texture1;
        // Each row sets just one of these two; the loop tests fatal first.
        const char *fatal;    // or null
        const char *warning;  // or null
    };
    const row_s rows[] = {
        {"record at the lump's end", Pnames({"PA"}), at_end, "W_InitTextures: bad texture directory", nullptr},
        {"head past the end", Pnames({"PA"}), head_cut, "W_InitTextures: bad texture directory", nullptr},
        {"patches past the end", Pnames({"PA"}), patches_cut, "W_InitTextures: bad texture directory", nullptr},
        {"huge count", Pnames({"PA"}), huge, "W_InitTextures: bad texture directory", nullptr},
        {"negative count", Pnames({"PA"}), negative, "W_InitTextures: bad texture directory", nullptr},
        {"short lump", Pnames({"PA"}), "\x01\x00", "W_InitTextures: bad texture directory", nullptr},
        {"PNAMES overrun", pnames_over, good, "W_InitTextures: bad texture directory", nullptr},
        {"patch index outside PNAMES", Pnames({"PA"}), TextureLump({{"FAR", 4, 4, {{0, 0, 7}}}}), nullptr,
         "Bad patch index 7 in texture 'FAR'"},
        {"no patches", Pnames({"PA"}), TextureLump({{"NONE", 4, 4, {}}}),
         "W_InitTextures: Texture 'NONE' has no patches", nullptr},
        {"zero width", Pnames({"PA"}), TextureLump({{"THIN", 0, 4, {{0, 0, 0}}}}),
         "W_InitTextures: Texture 'THIN' has zero width", nullptr},
        {"negative width", Pnames({"PA"}), TextureLump({{"NEG", -4, 4, {{0, 0, 0}}}}),
         "W_InitTextures: Texture 'NEG' has zero width", nullptr},
        {"zero height", Pnames({"PA"}), TextureLump({{"FLAT", 4, 0, {{0, 0, 0}}}}),
         "W_InitTextures: Texture 'FLAT' has zero height", nullptr},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        wad_writer_c iwad = Iwad();
        iwad.Add("PNAMES", row.pnames).Add("TEXTURE1", row.texture1);
        mounted_c m({iwad});
        W_InitFlats();
        if (row.fatal)
        {
            KRAG_EXPECT_FATAL(W_InitTextures(), row.fatal);
            // A fatal start-up leaves no log or texture list to check.
            continue;
        }
        std::string log = krag_test::Printed(W_InitTextures);
        EXPECT_NE(log.find(row.warning), std::string::npos) << log;
        // The dropped texture was the only one, and an empty list is not fatal as long as a
        // directory was present.
        EXPECT_EQ(real_textures.size(), 0u);
    }
}
