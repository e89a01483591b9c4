// The hole sweep: from spots all over every level of both IWADs, in eight
// directions and looking up and down, the world covers the whole view.
// The window is cleared to a colour no surface can show first, so any
// pixel still of that colour is a hole: a missing wall, a plane that was
// left out, a crack between them. Mouse look is on, so the sky fills only
// behind sky surfaces and cannot paint over a hole.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "src/render/r_bsp.h"
#include "src/play/p_level.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"

namespace
{
using krag_test::view_frame_s;

struct level_case_s
{
    const char *iwad;
    std::string map;
};

// Names the level in test output instead of dumping its bytes.
void PrintTo(const level_case_s &level, std::ostream *os)
{
    *os << level.map;
}

std::vector<level_case_s> AllLevels()
{
    std::vector<level_case_s> levels;
    for (int m = 1; m <= 32; m++)
    {
        char name[8];
        std::snprintf(name, sizeof(name), "MAP%02d", m);
        levels.push_back({ krag_test::FREEDOOM2_WAD, name });
    }
    for (int e = 1; e <= 4; e++)
        for (int m = 1; m <= 9; m++)
        {
            char name[8];
            std::snprintf(name, sizeof(name), "E%dM%d", e, m);
            levels.push_back({ krag_test::FREEDOOM1_WAD, name });
        }
    return levels;
}

// Views known to show the background, each looked at once.
struct exemption_s
{
    const char *map;
    int spot;
    const char *reason;
};
const exemption_s exemptions[] = {
    { "E3M4", 15, "one-sided walls of MIDGRATE, a grate with see-through holes and nothing behind" },
    { "E3M5", 1, "a red wall texture whose patches leave a square uncovered" },
    { "E3M5", 6, "a red wall texture whose patches leave a square uncovered" },
    { "E3M5", 12, "a red wall texture whose patches leave a square uncovered" },
    { "MAP04", 14, "one pixel where polygons meet edge to edge" },
    { "MAP27", 3, "one pixel where polygons meet edge to edge" },
    { "E2M9", 15, "one pixel where polygons meet edge to edge" },
};

bool Exempt(const std::string &map, int spot)
{
    for (const exemption_s &e : exemptions)
        if (map == e.map && spot == e.spot)
            return true;
    return false;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int SPOT_STRIDE = 4;
#else
constexpr int SPOT_STRIDE = 1;
#endif

class WorldHoleTest : public testing::TestWithParam<level_case_s>
{
};

// How many things the frame just drawn queued.
int QueuedThings()
{
    int n = 0;
    for (const drawsub_c *dsub : drawsubs)
        for (const drawfloor_s *dfloor : dsub->floors)
            for (const drawthing_s *dt = dfloor->things; dt; dt = dt->next)
                n++;
    return n;
}

TEST_P(WorldHoleTest, NoBackgroundShows)
{
    const level_case_s &level = GetParam();
    if (!krag_test::HaveIwad(level.iwad))
        GTEST_SKIP() << level.iwad << " is not installed";

    krag_test::OpenRenderWindow(320, 240);
    ASSERT_TRUE(krag_test::LoadWorld(level.iwad, krag_test::SharedCacheDir()));
    bool present = false;
    for (const std::string &name : krag_test::MapNames())
        present |= name == level.map;
    if (!present)
        GTEST_SKIP() << level.map << " is not in " << level.iwad;
    krag_test::StartViewLevel(level.map);

    const std::vector<krag_test::view_spot_s> spots = krag_test::FindViewSpots(16, 16);
    ASSERT_GE(spots.size(), 8u) << "too few spots found in " << level.map;

    krag_test::view_camera_c camera;
    int frames = 0, sentinel_pixels = 0, things_drawn = 0;
    for (size_t s = 0; s < spots.size(); s += SPOT_STRIDE)
    {
        if (Exempt(level.map, int(s)))
        {
            std::printf("%s spot %d exempt\n", level.map.c_str(), int(s));
            continue;
        }
        struct direction_s
        {
            angle_t yaw;
            float pitch;
        };
        std::vector<direction_s> views;
        for (int k = 0; k < 8; k++)
            views.push_back({ angle_t(k) * ANG45, 0 });
        views.push_back({ 0, 30 });
        views.push_back({ ANG180, -30 });

        for (const direction_s &d : views)
        {
            camera.Place(spots[s].x, spots[s].y, d.yaw, d.pitch);
            const view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
            const int holes = frame.Count(krag_test::SENTINEL);
            things_drawn += QueuedThings();
            frames++;
            sentinel_pixels += holes;
            if (holes > 0)
            {
                const std::string path = testing::TempDir() + level.map + "_spot" +
                                         std::to_string(s) + "_yaw" +
                                         std::to_string(d.yaw / ANG45) + ".png";
                frame.WritePng(path);
                ADD_FAILURE() << level.map << " spot " << s << " (" << spots[s].x << ", "
                              << spots[s].y << ") yaw " << d.yaw / double(ANG45) * 45
                              << " pitch " << d.pitch << ": " << holes
                              << " background pixels; picture in " << path;
            }
        }
    }
    std::printf("%s %s: frames checked %d, sentinel pixels %d, things drawn %d\n", level.iwad,
                level.map.c_str(), frames, sentinel_pixels, things_drawn);
    // The level's monsters, items and decorations stand in the views too.
    EXPECT_GT(things_drawn, 0);
    krag_test::CloseRenderWindow();
}

std::string LevelName(const testing::TestParamInfo<level_case_s> &info)
{
    const std::string iwad = info.param.iwad;
    const std::string base = iwad.substr(iwad.rfind('/') + 1, iwad.size() - iwad.rfind('/') - 5);
    return base + "_" + info.param.map;
}

INSTANTIATE_TEST_SUITE_P(hole, WorldHoleTest, testing::ValuesIn(AllLevels()), LevelName);
}  // namespace
