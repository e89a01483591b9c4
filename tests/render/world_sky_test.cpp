// The sky: heights of sky ceilings by clusters, the faces of a built box,
// and where the sky shows, found by rendering twice with the sky swapped
// between two pure colours: the pixels that differ are the sky's.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <vector>

#include "qsl/images.h"
#include "src/engine/g_game.h"
#include "src/play/p_level.h"
#include "src/render/r_main.h"
#include "src/render/r_sky.h"
#include "src/render/r_texgl.h"
#include "src/render/w_image.h"
#include "tests/render/pure_sky.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"

namespace
{
// A hand-made level of sectors joined by two-sided lines, for the height
// rules alone.
class sky_level_c
{
public:
    struct sector_spec_s
    {
        float f_h, c_h;
        bool sky;
    };

    sky_level_c(const std::vector<sector_spec_s> &specs, const std::vector<std::pair<int, int>> &joins)
        : secs(specs.size()), lns(joins.size()), sds(joins.size() * 2)
    {
        static image_c plain;
        for (size_t i = 0; i < specs.size(); i++)
        {
            secs[i].f_h = specs[i].f_h;
            secs[i].c_h = specs[i].c_h;
            secs[i].sky_h = -1;
            secs[i].ceil.image = specs[i].sky ? skyflatimage : &plain;
        }
        for (size_t i = 0; i < joins.size(); i++)
        {
            lns[i].frontsector = &secs[joins[i].first];
            lns[i].backsector = &secs[joins[i].second];
            lns[i].side[0] = &sds[i * 2];
            lns[i].side[1] = &sds[i * 2 + 1];
        }
        sectors = secs.data();
        numsectors = (int)secs.size();
        lines = lns.data();
        numlines = (int)lns.size();
    }
    ~sky_level_c()
    {
        sectors = nullptr;
        numsectors = 0;
        lines = nullptr;
        numlines = 0;
    }

    std::vector<sector_s> secs;
    std::vector<line_s> lns;
    std::vector<side_s> sds;
};

class SkyHeightTest : public testing::Test
{
protected:
    void SetUp() override { W_InitImages(); }
};

TEST_F(SkyHeightTest, LowSkyRoomsRiseAndJoinedRoomsShareTheHighest)
{
    // 0: 128 high, raised to floor + 256; 1: 40000 keeps its height; 2..4 a
    // chain reaching the highest; 5: no sky, untouched; 6: a sky room joined
    // only to the plain room.
    sky_level_c level({ { 0, 128, true },
                        { 0, 40000, true },
                        { 0, 300, true },
                        { 64, 400, true },
                        { 0, 350, true },
                        { 0, 500, false },
                        { 0, 600, true } },
                      { { 2, 3 }, { 3, 4 }, { 5, 6 } });
    R_ComputeSkyHeights();
    EXPECT_EQ(level.secs[0].sky_h, 256);
    EXPECT_EQ(level.secs[1].sky_h, 40000);
    EXPECT_EQ(level.secs[2].sky_h, 400);
    EXPECT_EQ(level.secs[3].sky_h, 400);
    EXPECT_EQ(level.secs[4].sky_h, 400);
    EXPECT_EQ(level.secs[5].sky_h, -1);
    EXPECT_EQ(level.secs[6].sky_h, 600);
}

TEST_F(SkyHeightTest, ARingJoinedTwiceKeepsOneHeight)
{
    sky_level_c level({ { 0, 300, true }, { 0, 320, true }, { 0, 310, true } },
                      { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 1 } });
    R_ComputeSkyHeights();
    for (const sector_s &sec : level.secs)
        EXPECT_EQ(sec.sky_h, 320);
}

// Every Freedoom level: a sky ceiling is drawn no lower than itself, and
// sky rooms that meet share one height so the walls between line up.
TEST(SkyHeights, FreedoomSkyRoomsMeetAtOneHeight)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP();
    krag_test::OpenRenderWindow(64, 48);
    ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
    int sky_sectors = 0;
    for (const std::string &map : krag_test::MapNames())
    {
        krag_test::StartViewLevel(map);
        for (int i = 0; i < numsectors; i++)
        {
            if (sectors[i].ceil.image != skyflatimage)
                continue;
            sky_sectors++;
            EXPECT_GE(sectors[i].sky_h, sectors[i].c_h) << map << " sector " << i;
        }
        for (int i = 0; i < numlines; i++)
        {
            const line_s &ld = lines[i];
            if (!ld.frontsector || !ld.backsector || ld.frontsector->ceil.image != skyflatimage ||
                ld.backsector->ceil.image != skyflatimage)
                continue;
            EXPECT_EQ(ld.frontsector->sky_h, ld.backsector->sky_h) << map << " line " << i;
        }
    }
    EXPECT_GT(sky_sectors, 100);
    krag_test::CloseRenderWindow();
}

struct sky_view_s
{
    float x, y;
    angle_t yaw;
    float pitch;
};

// The pixels where the two renders differ, and whether each of them is
// exactly the one colour or the other.
struct sky_pixels_s
{
    int count = 0;
    bool pure = true;
};

sky_pixels_s SkyPixels(const sky_view_s &view)
{
    static image_c *red = krag_test::PureSky("TESTSKYR", 0xFF0000);
    static image_c *green = krag_test::PureSky("TESTSKYG", 0x00FF00);
    krag_test::view_camera_c camera;
    camera.Place(view.x, view.y, view.yaw, view.pitch);
    sky_image = red;
    const krag_test::view_frame_s a = krag_test::RenderView(camera, krag_test::SENTINEL);
    sky_image = green;
    const krag_test::view_frame_s b = krag_test::RenderView(camera, krag_test::SENTINEL);

    sky_pixels_s result;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++)
        {
            if (a.At(x, y) == b.At(x, y))
                continue;
            result.count++;
            result.pure &= a.At(x, y) == krag_test::pixel_s{ 255, 0, 0 } &&
                           b.At(x, y) == krag_test::pixel_s{ 0, 255, 0 };
        }
    return result;
}

class SkyShowsTest : public testing::TestWithParam<bool>
{
};

// Outdoors in MAP01 the sky shows, each of its pixels the sky's own colour;
// in the closed start room it shows nowhere; the same with the flat sky
// (no mouse look) and the box.
TEST_P(SkyShowsTest, OutdoorsOnlyAndPure)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP();
    krag_test::OpenRenderWindow(320, 240);
    ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
    krag_test::StartViewLevel("MAP01");
    level_flags.mlook = GetParam();

    const spawnpoint_t *start = G_FindCoopPlayer(1);
    ASSERT_NE(start, nullptr);
    const sky_pixels_s inside = SkyPixels({ start->x, start->y, start->angle, 0 });
    EXPECT_EQ(inside.count, 0);

    const sky_pixels_s outside = SkyPixels({ 918, 1003, 0, 10 });
    EXPECT_GT(outside.count, 320 * 240 / 10);
    EXPECT_TRUE(outside.pure);
    krag_test::CloseRenderWindow();
}

INSTANTIATE_TEST_SUITE_P(SkyKinds, SkyShowsTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "Box" : "Flat";
                         });
}  // namespace

namespace
{
// A sky with faces of its own keeps them through a level with a built box:
// the built faces are the sky's to delete, the custom ones the texture
// cache's.
TEST(SkyBoxFaces, CustomFacesSurviveABuiltBoxAndShowAgain)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP();
    krag_test::OpenRenderWindow(320, 240);
    ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
    krag_test::StartViewLevel("MAP01");
    level_flags.mlook = true;

    static image_c *custom = krag_test::PureSky("TESTBOX", 0x0000FF);
    // Owned here and listed with the textures, where the box finds them.
    static std::vector<std::unique_ptr<image_c>> owned;
    std::vector<image_c *> faces;
    if (owned.empty())
        for (const char *name : { "TESTBOX_N", "TESTBOX_E", "TESTBOX_S", "TESTBOX_W",
                                  "TESTBOX_T", "TESTBOX_B" })
        {
            owned.emplace_back(krag_test::PureSky(name, 0xFFFF00));
            real_textures.push_back(owned.back().get());
        }
    for (const auto &face : owned)
        faces.push_back(face.get());
    static image_c *plain = krag_test::PureSky("TESTSKYP", 0x00FFFF);

    sky_image = custom;
    RGL_UpdateSkyBoxTextures();
    ASSERT_TRUE(custom_sky_box);
    std::vector<GLuint> face_tex;
    for (image_c *face : faces)
        face_tex.push_back(W_ImageCache(face, false, nullptr));

    sky_image = plain;
    RGL_UpdateSkyBoxTextures();
    EXPECT_FALSE(custom_sky_box);

    sky_image = custom;
    for (size_t i = 0; i < faces.size(); i++)
    {
        EXPECT_TRUE(glIsTexture(face_tex[i])) << W_ImageGetName(faces[i]);
        EXPECT_EQ(W_ImageCache(faces[i], false, nullptr), face_tex[i]);
    }
    krag_test::view_camera_c camera;
    camera.Place(918, 1003, 0, 10);
    const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
    EXPECT_GT(frame.Count({ 255, 255, 0 }), 320 * 240 / 10);
    krag_test::CloseRenderWindow();
}
}  // namespace
