// Pixels of patches, flats, composite textures and dummies, and the lump
// checks that keep every read inside its lump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/image/image_harness.h"

using namespace image_test;

namespace
{
// A base WAD with a grey palette (index 0 is black) and one flat.
wad_writer_c BaseWad()
{
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", Playpal()).Add("F_START").Add("FLOOR1", std::string(4096, '\x03')).Add("F_END");
    return wad;
}

const image_c *Texture(const char *name)
{
    // ILF_Exact keeps a flat of the same name from answering, and ILF_Null gives null instead of a
    // dummy for a missing texture.
    return W_ImageLookup(name, INS_Texture, ILF_Null | ILF_Exact);
}
}

TEST(ImageRead, TexturePostsAreClippedAtTopAndBottomWithoutSkippingBytes)
{
    // Origin y -3 lifts every post by three rows: the first post keeps its
    // first seven bytes, the second is cut at the bottom.
    std::vector<column_t> cols = {
        {{0, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a"}},
        {{6, "\x0b\x0c\x0d\x0e\x0f\x10"}},
    };
    wad_writer_c wad = BaseWad();
    wad.Add("PNAMES", Pnames({"P1"}))
        .Add("TEXTURE1", TextureLump({{"WALL", 2, 8, {{0, -3, 0}}}}))
        .Add("P_START").Add("P1", Patch(2, 12, 0, 0, cols)).Add("P_END");
    mounted_c m({wad});
    W_InitFlats();
    W_InitTextures();

    const image_c *wall = Texture("WALL");
    ASSERT_TRUE(wall);
    auto block = Read(wall);
    EXPECT_EQ(block->width, 2);
    EXPECT_EQ(block->height, 8);
    // Column 0: the post covers rows -3 to 6, so seven rows are visible, and they show bytes 1 to
    // 7 rather than 4 to 10. Column 1: the post starts at 6 - 3 = 3 and has room for five of its
    // six bytes, 0x0b to 0x0f, which print as l to p.
    std::vector<std::string> want = {"b.", "c.", "d.", "el", "fm", "gn", "ho", ".p"};
    EXPECT_EQ(Rows(*block, 2, 8), want);
}

TEST(ImageRead, LaterPatchesOverwriteOnlyUnderTheirPostsAndGapsStayTransparent)
{
    // Both columns have a post only at rows 1 and 2, leaving rows 0 and 3 of the patch empty.
    std::vector<column_t> middle(2, column_t{{1, "\x02\x02"}});
    wad_writer_c wad = BaseWad();
    wad.Add("PNAMES", Pnames({"BACK", "FRONT"}))
        .Add("TEXTURE1", TextureLump({{"MIX", 4, 4, {{0, 0, 0}, {2, 0, 1}}},
                                      {"PLAIN", 3, 4, {{0, 0, 0}}}}))
        .Add("P_START")
        .Add("BACK", SolidPatch(3, 4, 1))
        .Add("FRONT", Patch(2, 4, 0, 0, middle))
        .Add("P_END");
    mounted_c m({wad});
    W_InitFlats();
    W_InitTextures();

    auto mix = Read(Texture("MIX"));
    // BACK covers columns 0 to 2 and FRONT columns 2 and 3. In column 2 BACK shows through above
    // and below FRONT's post; column 3 has nothing behind it and stays transparent there.
    std::vector<std::string> want = {"bbb.", "bbcc", "bbcc", "bbb."};
    EXPECT_EQ(Rows(*mix, 4, 4), want);

    auto plain = Read(Texture("PLAIN"));
    std::vector<std::string> solid = {"bbb", "bbb", "bbb", "bbb"};
    EXPECT_EQ(Rows(*plain, 3, 4), solid);
}

TEST(ImageRead, SourceIndex247IsStoredAsBlackInMaskedAndSolidData)
{
    std::string flat(4096, '\x05');
    flat[0] = (char)TRANS_PIXEL;
    // 0xf7 is 247, the index the image block keeps for transparency. A drawn pixel of that value
    // would turn into a hole if it were copied as it is.
    std::vector<column_t> cols = {{{0, "\xf7\x01\xf7"}}, {{1, "\x02"}}};
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", Playpal())
        .Add("PIC", Patch(2, 3, 0, 0, cols))
        .Add("F_START").Add("HOLEY", flat).Add("F_END");
    mounted_c m({wad});
    W_InitFlats();
    // The rows below print black as 'a', which holds only while black is index 0.
    ASSERT_EQ(pal_black, 0);

    auto pic = Read(W_ImageLookup("PIC"));
    // The 'a' pixels come from source index 247, the dots from rows without a post.
    std::vector<std::string> want = {"a.", "bc", "a."};
    EXPECT_EQ(Rows(*pic, 2, 3), want);

    const image_c *holey = W_ImageLookup("HOLEY", INS_Flat, ILF_Null);
    ASSERT_TRUE(holey);
    // A flat counts as solid, so none of its pixels may carry the transparent index.
    EXPECT_EQ(holey->opacity, OPAC_Solid);
    auto block = Read(holey);
    EXPECT_EQ(PixelAt(*block, 64, 0, 0), pal_black);
    EXPECT_EQ(PixelAt(*block, 64, 1, 0), 5);
    EXPECT_EQ(PixelAt(*block, 64, 63, 63), 5);
}

TEST(ImageRead, PostRunningPastTheLumpEndsItsColumnThere)
{
    std::string patch = Patch(1, 10, 0, 0, {{{0, "\x01\x02\x03\x04\x05\x06\x07\x08"}}});
    // Cut inside the post: three of its eight pixels remain.
    patch.resize(8 + 4 + 3 + 3);
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", Playpal()).Add("CUT", patch);
    mounted_c m({wad});

    auto block = Read(W_ImageLookup("CUT"));
    std::vector<std::string> want = {"b", "c", "d", ".", ".", ".", ".", ".", ".", "."};
    EXPECT_EQ(Rows(*block, 1, 10), want);
}

TEST(ImageRead, RawPicturesAndFlatsAreReadTopRowFirst)
{
    // 64000 bytes without a patch header are taken as a 320 x 200 picture. The block is 512 wide,
    // the next power of two, so its rows are longer than the picture's.
    std::string raw(320 * 200, '\x02');
    raw[0] = 7;
    raw[320 * 199 + 319] = 9;
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", Playpal()).Add("TITLE", raw);
    mounted_c m({wad});

    const image_c *title = W_ImageLookup("TITLE");
    ASSERT_EQ(title->source_type, IMSRC_Raw320x200);
    EXPECT_EQ(title->actual_w, 320);
    EXPECT_EQ(title->total_w, 512);
    auto block = Read(title);
    // PixelAt turns the row round, since the block stores the bottom row first.
    EXPECT_EQ(PixelAt(*block, 200, 0, 0), 7);
    EXPECT_EQ(PixelAt(*block, 200, 319, 199), 9);
    EXPECT_EQ(PixelAt(*block, 200, 5, 5), 2);
}

TEST(ImageRead, DummiesDrawTheQuestionGlyph)
{
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", Playpal());
    mounted_c m({wad});

    auto sprite = Read(W_ImageForDummySprite());
    // The helper below steps four bytes per pixel, so another depth would make it read the wrong
    // place.
    ASSERT_EQ(sprite->bpp, 4);
    // Picture row 1 (block row 14) is 0x0FF0: columns 4..11 set.
    auto px = [&](const plib::image_data_c &b, int x, int row) {
        const unsigned char *p = b.pixels + (row * 16 + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(*sprite, 4, 14), (std::vector<int>{255, 255, 0, 255}));
    // The sprite dummy leaves the background transparent, while the skin dummy further down fills
    // it with an opaque colour.
    EXPECT_EQ(px(*sprite, 3, 14), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(px(*sprite, 0, 15), (std::vector<int>{0, 0, 0, 0}));

    auto skin = Read(W_ImageForDummySkin());
    EXPECT_EQ(px(*skin, 4, 14), (std::vector<int>{0xFF, 0x77, 0xFF, 255}));
    EXPECT_EQ(px(*skin, 0, 0), (std::vector<int>{0x99, 0x33, 0x99, 255}));
}

// Each fault in patch data: the message it gives instead of a read past
// the lump.
TEST(ImageRead, HardeningOfPatchData)
{
    std::string offset_at_end = SolidPatch(2, 2, 1);
    // Column 1's offset becomes the lump's length.
    std::string len = Le32((int)offset_at_end.size());
    // The offset table starts at byte 8 with four bytes per column, so column 1's entry is at 12.
    // The new offset is 30: 16 bytes of header and table and two columns of 7 bytes.
    offset_at_end.replace(12, 4, len);

    // NOTABLE's header claims 100 columns, which need a 400-byte offset table, but only two bytes
    // follow it.
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", Playpal())
        .Add("SHORT", "\x02\x00\x02")
        .Add("NOTABLE", Le16(100) + Le16(4) + Le16(0) + Le16(0) + "\x01\x02")
        .Add("ATEND", offset_at_end)
        .Add("PNAMES", Pnames({"TINY"}))
        .Add("TEXTURE1", TextureLump({{"T1", 8, 8, {{0, 0, 0}}}}))
        .Add("P_START").Add("TINY", "\x08\x00\x08\x00\x00").Add("P_END")
        .Add("F_START").Add("FLOOR1", std::string(4096, 1)).Add("F_END");
    mounted_c m({wad});

    std::string out = krag_test::Printed([] {
        EXPECT_EQ(W_ImageLookup("SHORT", INS_Graphic, ILF_Null), nullptr);
        EXPECT_EQ(W_ImageLookup("NOTABLE", INS_Graphic, ILF_Null), nullptr);
    });
    EXPECT_NE(out.find("Graphic 'SHORT' does not seem to be a graphic."), std::string::npos) << out;
    EXPECT_NE(out.find("Graphic 'NOTABLE' does not seem to be a graphic."), std::string::npos) << out;

    // The header of ATEND is sound, so the lookup succeeds; the bad offset is met only when the
    // columns are read.
    const image_c *atend = W_ImageLookup("ATEND");
    char expect[80];
    snprintf(expect, sizeof(expect), "Bad image offset 0x%08x in image [ATEND]", (int)offset_at_end.size());
    KRAG_EXPECT_FATAL(Read(atend), expect);

    W_InitFlats();
    W_InitTextures();
    // Likewise the texture can be looked up although its patch is broken, because the patch is
    // opened when the pixels are put together.
    const image_c *t1 = Texture("T1");
    ASSERT_TRUE(t1);
    KRAG_EXPECT_FATAL(Read(t1), "Bad patch header in lump 'TINY' of texture [T1]");
}
