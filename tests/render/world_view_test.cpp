// Reference pictures of the world: six views across both IWADs, rendered
// at 320 x 240 and compared with pictures a person looked at once. A view
// that no longer matches writes NAME.new.png and NAME.diff.png beside its
// reference (the diff marks differing pixels red), so the change can be
// looked at and the reference replaced when it is right.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "src/engine/g_game.h"
#include "src/render/r_bsp.h"
#include "src/play/p_level.h"
#include "src/render/r_texgl.h"
#include "src/render/w_image.h"
#include "src/render/w_sprite.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"

namespace
{
struct view_case_s
{
    const char *name;
    const char *iwad;
    const char *map;
    // Turned from player 1's start facing, and looking up (down when
    // negative).
    float turn_degrees, pitch_degrees;
};

const view_case_s views[] = {
    { "freedoom2_map01_start", krag_test::FREEDOOM2_WAD, "MAP01", 0, 0 },
    { "freedoom2_map01_up", krag_test::FREEDOOM2_WAD, "MAP01", 180, 20 },
    { "freedoom2_map07_back", krag_test::FREEDOOM2_WAD, "MAP07", 180, 0 },
    { "freedoom1_e1m1_start", krag_test::FREEDOOM1_WAD, "E1M1", 0, 0 },
    { "freedoom1_e1m1_down", krag_test::FREEDOOM1_WAD, "E1M1", 90, -25 },
    { "freedoom1_e2m2_start", krag_test::FREEDOOM1_WAD, "E2M2", 0, 0 },
};

void PrintTo(const view_case_s &view, std::ostream *os)
{
    *os << view.name;
}

class WorldViewTest : public testing::TestWithParam<view_case_s>
{
};

TEST_P(WorldViewTest, MatchesReference)
{
    const view_case_s &view = GetParam();
    if (!krag_test::HaveIwad(view.iwad))
        GTEST_SKIP() << view.iwad << " is not installed";

    krag_test::OpenRenderWindow(320, 240);
    ASSERT_TRUE(krag_test::LoadWorld(view.iwad, krag_test::SharedCacheDir()));
    krag_test::StartViewLevel(view.map);

    const spawnpoint_t *start = G_FindCoopPlayer(1);
    ASSERT_NE(start, nullptr);
    const angle_t yaw = start->angle + angle_t(view.turn_degrees / 360.0 * 4294967296.0);
    krag_test::view_camera_c camera;
    camera.Place(start->x, start->y, yaw, view.pitch_degrees);
    const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);

    const char *source = std::getenv("KRAG_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string reference =
        std::string(source) + "/tests/render/reference/" + view.name + ".png";
    std::string why;
    EXPECT_TRUE(krag_test::MatchesReference(frame, reference, 12, 0.02, &why)) << why;
    krag_test::CloseRenderWindow();
}

std::string ViewName(const testing::TestParamInfo<view_case_s> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Views, WorldViewTest, testing::ValuesIn(views), ViewName);
}  // namespace

namespace
{
// Once the pools hold the largest frame seen, drawing it again takes no new
// record.
TEST(WorldFrame, PoolsStopGrowing)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP();
    krag_test::OpenRenderWindow(320, 240);
    ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
    krag_test::StartViewLevel("MAP01");
    krag_test::view_camera_c camera;
    camera.Place(918, 1003, 0, 0);
    krag_test::RenderView(camera, krag_test::SENTINEL);
    const int size = R2_PoolSize();
    EXPECT_GT(size, 0);
    for (int i = 0; i < 3; i++)
        krag_test::RenderView(camera, krag_test::SENTINEL);
    EXPECT_EQ(R2_PoolSize(), size);
    krag_test::CloseRenderWindow();
}
}  // namespace

namespace
{
// Starting a level builds the textures of every image on its surfaces and
// of the weapon sprites before the first frame.
TEST(WorldFrame, LevelStartPrecachesItsImages)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP();
    krag_test::OpenRenderWindow(64, 48);
    ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
    krag_test::StartViewLevel("MAP01");
    W_PrecacheTextures();

    auto built = [](const image_c *image) {
        for (const cached_image_s *rc : image->cache)
            if (rc->tex_id != 0)
                return true;
        return false;
    };
    int surfaces = 0;
    for (int i = 0; i < numsides; i++)
        for (const surface_s *surf : { &sides[i].top, &sides[i].middle, &sides[i].bottom })
            if (surf->image)
            {
                surfaces++;
                EXPECT_TRUE(built(surf->image)) << W_ImageGetName(surf->image);
            }
    for (int i = 0; i < numsectors; i++)
        if (sectors[i].floor.image && sectors[i].floor.image != skyflatimage)
        {
            EXPECT_TRUE(built(sectors[i].floor.image)) << W_ImageGetName(sectors[i].floor.image);
        }
    EXPECT_GT(surfaces, 100);

    W_PrecacheSprites();
    int weapon_images = 0;
    for (int s = 1; s < numsprites; s++)
        for (const spriteframe_c &frame : sprites[s]->frames)
            if (frame.finished && frame.is_weapon)
                for (const image_c *image : frame.images)
                    if (image)
                    {
                        weapon_images++;
                        EXPECT_TRUE(built(image)) << sprites[s]->name;
                    }
    EXPECT_GT(weapon_images, 10);
    krag_test::CloseRenderWindow();
}
}  // namespace
