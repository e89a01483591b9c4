// Frames drawn between two game tics: the eye goes between where the
// camera was at the last tic and where it is now, in position, facing,
// pitch and height above the feet, and the planes go with it. A frame
// drawn a fraction of the way between two poses must show what a frame at
// a tic shows for the pose that fraction of the way between them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "src/engine/con_var.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/n_network.h"
#include "src/menu/m_menu.h"
#include "src/play/p_level.h"
#include "src/play/p_mobj.h"
#include "src/render/r_point.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"

extern cvar_c r_lerp;

namespace
{
// The tic layer's clock, stopped this many milliseconds after a tic.
int fake_ms = 0;
int FakeTime() { return 0; }
int FakeMillies() { return fake_ms; }
void FakeSleep(int) {}
void FakeEvents() {}

// Where the camera is at one tic: walked `forward` units from the start
// along its facing, turned to `yaw` degrees, looking up by `pitch`, the
// eye `eye` above the feet, and its sector's floor raised by `lift`
// under it.
struct pose_s
{
    float forward, yaw, pitch, eye, lift;
};

pose_s Between(const pose_s &a, const pose_s &b, float f)
{
    auto mix = [f](float x, float y) { return x + (y - x) * f; };
    return { mix(a.forward, b.forward), mix(a.yaw, b.yaw), mix(a.pitch, b.pitch),
             mix(a.eye, b.eye), mix(a.lift, b.lift) };
}

angle_t Degrees(float d)
{
    const double turns = d / 360.0 - std::floor(d / 360.0);
    return angle_t(turns * 4294967296.0);
}

class BetweenTicsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2 is not installed";
        krag_test::OpenRenderWindow(320, 240);
        ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
        krag_test::StartViewLevel("MAP01");
        const spawnpoint_t *start = G_FindCoopPlayer(1);
        ASSERT_NE(start, nullptr);
        start_x = start->x;
        start_y = start->y;
        start_angle = start->angle;
        sector = R_PointInSubsector(start_x, start_y)->sector;
        floor_h = sector->f_h;

        was_lerp = r_lerp.d;
        r_lerp = 1;
        N_SetPlatform({ FakeTime, FakeMillies, FakeSleep, FakeEvents });
        N_ResetTics();
        paused = false;
        menuactive = false;
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;
        sector->f_h = sector->old_f_h = floor_h;
        N_ResetPlatform();
        N_ResetInterpolater();
        r_lerp = was_lerp;
        krag_test::CloseRenderWindow();
    }

    // The camera and its sector as they stand at a tic, with nothing
    // moving since the last one.
    void Stand(const pose_s &p)
    {
        sector->f_h = sector->old_f_h = floor_h + p.lift;
        const float a = float(start_angle) / 4294967296.0f * 2 * float(M_PI);
        camera.Place(start_x + p.forward * std::cos(a), start_y + p.forward * std::sin(a),
                     Degrees(p.yaw), p.pitch);
        camera.player->viewz = camera.player->prev_viewz = p.eye;
    }

    // The camera moved from `last` at the last tic to `now` at this one.
    void Move(const pose_s &last, const pose_s &now)
    {
        Stand(last);
        float last_pos[3];
        for (int i = 0; i < 3; i++)
            last_pos[i] = camera.mo->last_pos[i];
        const angle_t last_angle = camera.mo->last_angle;
        const angle_t last_vertangle = camera.mo->last_vertangle;
        const float old_f_h = sector->f_h;
        Stand(now);
        for (int i = 0; i < 3; i++)
            camera.mo->last_pos[i] = last_pos[i];
        camera.mo->last_angle = last_angle;
        camera.mo->last_vertangle = last_vertangle;
        camera.player->prev_viewz = last.eye;
        sector->old_f_h = old_f_h;
    }

    // A frame at the tic itself.
    krag_test::view_frame_s AtTic()
    {
        N_ResetInterpolater();
        return krag_test::RenderView(camera, krag_test::SENTINEL);
    }

    // A frame drawn `ms` milliseconds after the tic, as the main loop
    // draws it.
    krag_test::view_frame_s After(int ms)
    {
        fake_ms = ms;
        N_SetInterpolater();
        return krag_test::RenderView(camera, krag_test::SENTINEL);
    }

    float start_x = 0, start_y = 0;
    angle_t start_angle = 0;
    sector_s *sector = nullptr;
    float floor_h = 0;
    int was_lerp = 1;
    krag_test::view_camera_c camera;
};

TEST_F(BetweenTicsTest, TheEyeIsDrawnBetweenItsLastTwoTics)
{
    const float yaw = float(start_angle) / 4294967296.0f * 360.0f;
    struct case_s
    {
        const char *what;
        pose_s last, now;
    };
    const case_s cases[] = {
        { "walk", { 0, yaw, 0, 41, 0 }, { 40, yaw, 0, 41, 0 } },
        { "turn", { 0, yaw, 0, 41, 0 }, { 0, yaw + 40, 0, 41, 0 } },
        // Through a facing of 0: the short way, not back round the circle.
        { "turn through east", { 0, -10, 0, 41, 0 }, { 0, 30, 0, 41, 0 } },
        { "look up", { 0, yaw, 0, 41, 0 }, { 0, yaw, 30, 41, 0 } },
        { "bob", { 0, yaw, 0, 41, 0 }, { 0, yaw, 0, 47, 0 } },
        // A lift carries the body: the eye keeps its height above the floor.
        { "lift", { 0, yaw, 0, 41, 0 }, { 0, yaw, 0, 41, 24 } },
    };
    // 10 ms after the tic: 0.35 of the way.
    const int ms = 10;
    const float f = 0.35f;
    const int pixels = 320 * 240;
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.what);
        Stand(Between(c.last, c.now, f));
        const krag_test::view_frame_s want = AtTic();
        Stand(c.now);
        const krag_test::view_frame_s tic_end = AtTic();

        Move(c.last, c.now);
        const krag_test::view_frame_s between = After(ms);
        ASSERT_FLOAT_EQ(N_GetInterpolater(), f);

        krag_test::pixel_box_s box;
        const int off = krag_test::ChangedPixels(between, want, &box);
        const int moved = krag_test::ChangedPixels(tic_end, want, &box);
        std::printf("%s: %d pixels differ from the pose between, the tic's own end %d\n", c.what,
                    off, moved);
        // The case moves the view, and the frame between follows it.
        EXPECT_GT(moved, pixels / 20);
        EXPECT_LT(off, pixels / 1000);
        if (testing::Test::HasFailure())
        {
            const std::string name = std::string("between_") + c.what;
            between.WritePng(name + ".png");
            want.WritePng(name + "_want.png");
        }

        // With interpolation off a frame shows the tic's end.
        r_lerp = 0;
        const krag_test::view_frame_s unlerped = After(ms);
        r_lerp = 1;
        EXPECT_EQ(krag_test::ChangedPixels(unlerped, tic_end, &box), 0);
    }
}

}  // namespace
