// Animation definitions become image cycles: flat and texture ranges as
// one WAD orders them, name lists, and the later definition winning an
// image that two definitions name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qsl/anims.h"
#include "src/render/w_anim.h"
#include "tests/render/image/image_harness.h"

using namespace image_test;

namespace
{
// With `pics` empty the definition is a range from `first` to `last`; otherwise it is a list and
// the tests leave both names empty. It has no effect until W_InitPicAnims runs.
animdef_c *Anim(int type, const char *first, const char *last, int speed,
                const std::vector<const char *> &pics = {})
{
    animdef_c *def = animdefs.Append(new animdef_c);
    def->type = type;
    snprintf(def->startname, sizeof(def->startname), "%s", first);
    snprintf(def->endname, sizeof(def->endname), "%s", last);
    def->speed = speed;
    for (const char *pic : pics)
        def->pics.Insert(pic);
    return def;
}

const image_c *Flat(const char *name)
{
    // ILF_NoNew allows only flats that W_InitFlats has already made.
    return W_ImageLookup(name, INS_Flat, ILF_Null | ILF_NoNew);
}

const image_c *Tex(const char *name)
{
    return W_ImageLookup(name, INS_Texture, ILF_Null | ILF_Exact);
}

// The names of the cycle from an image, following the links.
std::vector<std::string> Cycle(const image_c *image)
{
    std::vector<std::string> names;
    const image_c *at = image;
    // The walk ends at a null link or back at the start. The cap of ten names stops it should the
    // links run into a loop that never returns to the first image.
    do
    {
        names.push_back(at->name);
        at = at->anim.next;
    } while (at && at != image && names.size() < 10);
    return names;
}

class Anims : public ::testing::Test
{
protected:
    void SetUp() override
    {
        animdefs.Clear();
        wad_writer_c iwad(true);
        // NUKAGE1 to NUKAGE3 and SLAD1 to SLAD3 stand next to each other because a range is made
        // of what lies between its two ends. OTHER follows SLAD3 to show where the range stops.
        iwad.Add("PLAYPAL", Playpal())
            .Add("F_START")
            .Add("NUKAGE1", std::string(4096, 1)).Add("NUKAGE2", std::string(4096, 1))
            .Add("NUKAGE3", std::string(4096, 1)).Add("LAVA1", std::string(4096, 1))
            .Add("F_END")
            .Add("P_START").Add("PA", SolidPatch(2, 2, 1)).Add("P_END")
            .Add("PNAMES", Pnames({"PA"}))
            .Add("TEXTURE1", TextureLump({{"SLAD1", 2, 2, {{0, 0, 0}}}, {"SLAD2", 2, 2, {{0, 0, 0}}},
                                          {"SLAD3", 2, 2, {{0, 0, 0}}}, {"OTHER", 2, 2, {{0, 0, 0}}}}))
            .Add("GFXA", SolidPatch(2, 2, 1)).Add("GFXB", SolidPatch(2, 2, 1));
        wad_writer_c pwad;
        pwad.Add("FF_START").Add("LAVA2", std::string(4096, 1)).Add("FF_END");
        m = std::make_unique<mounted_c>(std::vector<wad_writer_c>{iwad, pwad});
        // Mounting empties the image lists, so flats and textures are made afterwards, and before
        // a test calls W_InitPicAnims.
        W_InitFlats();
        W_InitTextures();
    }
    void TearDown() override { animdefs.Clear(); }

    std::unique_ptr<mounted_c> m;
};
}

TEST_F(Anims, RangesAndListsBecomeCycles)
{
    Anim(ANIM_Flat, "NUKAGE1", "NUKAGE3", 8);
    Anim(ANIM_Texture, "SLAD1", "SLAD3", 5);
    Anim(ANIM_Graphic, "", "", 3, {"GFXA", "GFXB"});
    Anim(ANIM_Flat, "", "", 4, {"LAVA1"});
    W_InitPicAnims();

    EXPECT_EQ(Cycle(Flat("NUKAGE1")), (std::vector<std::string>{"NUKAGE1", "NUKAGE2", "NUKAGE3"}));
    EXPECT_EQ(Flat("NUKAGE2")->anim.speed, 8);
    // The links form a ring: starting in the middle, the walk passes SLAD3 and comes round to
    // SLAD1.
    EXPECT_EQ(Cycle(Tex("SLAD2")), (std::vector<std::string>{"SLAD2", "SLAD3", "SLAD1"}));
    EXPECT_EQ(Tex("SLAD1")->anim.speed, 5);
    EXPECT_EQ(Tex("OTHER")->anim.speed, 0);
    EXPECT_EQ(Cycle(W_ImageLookup("GFXA")), (std::vector<std::string>{"GFXA", "GFXB"}));
    // A list of one name animates nothing.
    EXPECT_EQ(Flat("LAVA1")->anim.speed, 0);
}

TEST_F(Anims, AFlatRangeSpreadOverTwoWadsWarns)
{
    // Both LAVA flats exist, but in different WADs, so no single WAD orders the range and a
    // warning is printed. The other two definitions name ends that exist nowhere and are passed
    // over in silence.
    Anim(ANIM_Flat, "LAVA1", "LAVA2", 8);
    Anim(ANIM_Flat, "NOSUCH1", "NOSUCH2", 8);
    Anim(ANIM_Texture, "NOTEX1", "NOTEX2", 8);
    std::string log = krag_test::Printed(W_InitPicAnims);
    EXPECT_NE(log.find("Missing flat animation: LAVA1-LAVA2 not in any wad."), std::string::npos) << log;
    EXPECT_EQ(log.find("NOSUCH"), std::string::npos) << log;
    EXPECT_EQ(log.find("NOTEX"), std::string::npos) << log;
    EXPECT_EQ(Flat("LAVA1")->anim.speed, 0);
}

TEST_F(Anims, TheLaterDefinitionWinsAnImageBothName)
{
    Anim(ANIM_Flat, "NUKAGE1", "NUKAGE3", 8);
    // This list takes NUKAGE3 away from the range above, whose cycle then closes over NUKAGE1 and
    // NUKAGE2 at its own speed of 8.
    Anim(ANIM_Flat, "", "", 2, {"NUKAGE3", "LAVA1"});
    W_InitPicAnims();

    EXPECT_EQ(Cycle(Flat("LAVA1")), (std::vector<std::string>{"LAVA1", "NUKAGE3"}));
    EXPECT_EQ(Flat("NUKAGE3")->anim.speed, 2);
    EXPECT_EQ(Cycle(Flat("NUKAGE1")), (std::vector<std::string>{"NUKAGE1", "NUKAGE2"}));
    EXPECT_EQ(Flat("NUKAGE1")->anim.speed, 8);
}
