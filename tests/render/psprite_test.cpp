// The weapon in hand and the crosshair, by the difference they make to
// freedoom2's MAP01 seen from player 1's start: the pistol lands where its
// patch offsets put it on the 320 x 200 screen stretched over the view, in
// two window sizes and in split-screen; a zoomed view shows the zoom state
// alone; the crosshair's choice, colour table, size and pulse.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "qsl/states.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/con_var.h"
#include "src/engine/e_main.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_video.h"
#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "src/render/r_bsp.h"
#include "src/render/r_main.h"
#include "src/render/r_weapon.h"
#include "src/render/w_image.h"
#include "src/render/w_sprite.h"
#include "src/engine/w_wad.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"

namespace
{
typedef krag_test::pixel_box_s box_s;

struct window_s
{
    int width, height;
    bool split;
};

void PrintTo(const window_s &w, std::ostream *os)
{
    *os << w.width << "x" << w.height << (w.split ? " split" : "");
}

class psprite_view_c
{
public:
    explicit psprite_view_c(const window_s &win) : win(win)
    {
        krag_test::OpenRenderWindow(win.width, win.height);
        EXPECT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
        krag_test::StartViewLevel("MAP01");
        const spawnpoint_t *start = G_FindCoopPlayer(1);
        camera.Place(start->x, start->y, start->angle);
        EXPECT_TRUE(camera.HoldWeapon("PISTOL"));
        r_crosshair = 0;
        splitscreen_mode = win.split;
    }
    ~psprite_view_c()
    {
        splitscreen_mode = false;
        r_crosshair = 0;
        krag_test::CloseRenderWindow();
    }

    // The view fills the window, or its upper half in split-screen.
    void ViewWindow(int *x, int *y, int *w, int *h) const
    {
        *x = 0;
        *w = win.width;
        *h = win.split ? win.height / 2 : win.height;
        *y = win.height - *h;
    }

    krag_test::view_frame_s Render()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        int x, y, w, h;
        ViewWindow(&x, &y, &w, &h);
        R_Render(x, y, w, h, camera.mo);
        glFinish();
        krag_test::view_frame_s frame;
        frame.w = win.width;
        frame.h = win.height;
        frame.rgb.resize((size_t)frame.w * frame.h * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, frame.w, frame.h, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
        return frame;
    }

    // The frame without anything of the player's: no weapon in hand, no
    // crosshair.
    krag_test::view_frame_s Bare()
    {
        const int ready = camera.player->ready_wp;
        const int cross = r_crosshair.d;
        camera.player->ready_wp = -1;
        r_crosshair = 0;
        krag_test::view_frame_s frame = Render();
        camera.player->ready_wp = ready;
        r_crosshair = cross;
        return frame;
    }

    static int Changed(const krag_test::view_frame_s &a, const krag_test::view_frame_s &b,
                       box_s *bound)
    {
        return krag_test::ChangedPixels(a, b, bound);
    }

    // Where the patch of the state's sprite lands: from its own header
    // offsets on the 320 x 200 screen (the weapon raised: its top 32
    // pixels below the screen's top less its top offset), scaled to the
    // view window, the heights by 2/3 in split-screen.
    box_s Predict(const state_s *state, const pspdef_t &psp) const
    {
        const spriteframe_c *frame = W_GetSpriteFrame(state->sprite, state->frame);
        EXPECT_NE(frame, nullptr);
        const image_c *image = frame->images[0];
        const int16_t *header =
            static_cast<const int16_t *>(W_CacheLumpNum2(image->source.graphic.lump));
        const float pw = header[0], ph = header[1], left = header[2], top = header[3];
        W_DoneWithLump(header);

        int x0, y0, w, h;
        ViewWindow(&x0, &y0, &w, &h);
        const float from_top = 32 + psp.sy - top;
        float a = 200 - (from_top + ph), b = 200 - from_top;
        if (win.split)
        {
            a *= 2.0f / 3.0f;
            b *= 2.0f / 3.0f;
        }
        box_s box;
        box.x1 = x0 + (psp.sx - left) * w / 320.0f;
        box.x2 = box.x1 + pw * w / 320.0f;
        box.y1 = std::max(float(y0), y0 - 1 + a * h / 200.0f);
        box.y2 = y0 - 1 + b * h / 200.0f;
        return box;
    }

    window_s win;
    krag_test::view_camera_c camera;
};

void ExpectSameBox(const box_s &got, const box_s &want)
{
    EXPECT_NEAR(got.x1, want.x1, 1.5);
    EXPECT_NEAR(got.x2, want.x2, 1.5);
    EXPECT_NEAR(got.y2, want.y2, 1.5);
    EXPECT_GE(got.y1, want.y1 - 1.5);
}

class psprite : public testing::TestWithParam<window_s>
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2 is not installed";
    }
};

TEST_P(psprite, TheFirstWeaponLandsAtItsOffsets)
{
    psprite_view_c view(GetParam());
    const krag_test::view_frame_s bare = view.Bare();
    const pspdef_t &psp = view.camera.player->psprites[0];
    for (float sx : { 0.0f, 20.0f })
    {
        view.camera.player->psprites[0].sx = sx;
        box_s got;
        ASSERT_GT(psprite_view_c::Changed(view.Render(), bare, &got), 100) << sx;
        ExpectSameBox(got, view.Predict(psp.state, psp));
    }
}

TEST_P(psprite, AZoomedViewShowsTheZoomStateAlone)
{
    psprite_view_c view(GetParam());
    player_s *p = view.camera.player;
    weapondef_c *info = const_cast<weapondef_c *>(p->weapons[0].info);
    const int saved_zoom = info->zoom_state;
    const krag_test::view_frame_s bare = view.Bare();

    // The flash in slot 1 beside the weapon; zoomed, the flash's state as
    // the zoom state in place of both.
    state_s *flash = &states[info->flash_state[0]];
    ASSERT_NE(flash->sprite, 0);
    p->psprites[1].state = flash;
    p->psprites[1].visibility = 1;
    r_crosshair = 1;
    box_s unzoomed;
    ASSERT_GT(psprite_view_c::Changed(view.Render(), bare, &unzoomed), 0);

    p->zoom_fov = 30;
    const krag_test::view_frame_s zoomed_bare = view.Bare();
    info->zoom_state = info->flash_state[0];
    box_s got;
    ASSERT_GT(psprite_view_c::Changed(view.Render(), zoomed_bare, &got), 0);
    ExpectSameBox(got, view.Predict(flash, p->psprites[0]));
    EXPECT_LT(got.y2, unzoomed.y2);

    // Without a zoom state nothing of the weapon shows, nor the crosshair.
    info->zoom_state = 0;
    EXPECT_EQ(psprite_view_c::Changed(view.Render(), zoomed_bare, &got), 0);
    info->zoom_state = saved_zoom;
    p->zoom_fov = 0;
}

// The weapon's light, fuzz and visibility, in the window of 640 x 480.
TEST(psprite_light, DarkerInTheDarkBlackWhenFuzzyAndGoneWhenInvisible)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP() << "freedoom2 is not installed";
    psprite_view_c view(window_s{ 640, 480, false });
    const krag_test::view_frame_s bare = view.Bare();
    const krag_test::view_frame_s normal = view.Render();
    box_s box;
    ASSERT_GT(psprite_view_c::Changed(normal, bare, &box), 100);

    // Only the weapon's own pixels: those the weapon changed.
    auto weapon_brightness = [&](const krag_test::view_frame_s &f) {
        double sum = 0;
        int n = 0;
        for (int y = int(box.y1); y < int(box.y2); y++)
            for (int x = int(box.x1); x < int(box.x2); x++)
                if (normal.At(x, y) != bare.At(x, y))
                {
                    const krag_test::pixel_s p = f.At(x, y);
                    sum += p.r + p.g + p.b;
                    n++;
                }
        return sum / n;
    };
    const double lit = weapon_brightness(normal);

    // The light of the point ahead of the player, in the same sector here.
    region_properties_s *props = view.camera.mo->subsector->sector->p;
    const int saved = props->lightlevel;
    props->lightlevel = 80;
    const double dark = weapon_brightness(view.Render());
    props->lightlevel = saved;
    EXPECT_LT(dark, 0.8 * lit);

    mobj_s *mo = view.camera.mo;
    mo->flags |= MF_FUZZY;
    const double fuzzy = weapon_brightness(view.Render());
    mo->flags &= ~MF_FUZZY;
    EXPECT_LT(fuzzy, 0.5 * lit);

    view.camera.player->psprites[0].visibility = 0;
    EXPECT_EQ(psprite_view_c::Changed(view.Render(), bare, &box), 0);
    view.camera.player->psprites[0].visibility = 1;
    mo->visibility = 0;
    EXPECT_EQ(psprite_view_c::Changed(view.Render(), bare, &box), 0);
    mo->visibility = 1;
}

INSTANTIATE_TEST_SUITE_P(Windows, psprite,
                         testing::Values(window_s{ 640, 480, false }, window_s{ 800, 600, false },
                                         window_s{ 640, 480, true }),
                         [](const testing::TestParamInfo<window_s> &info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) +
                                    (info.param.split ? "_split" : "");
                         });

class psprite_crosshair : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2 is not installed";
        view = std::make_unique<psprite_view_c>(window_s{ 640, 480, false });
        // No weapon sprite in the way of the crosshair.
        view->camera.player->psprites[0].state = nullptr;
        bare = view->Bare();
    }
    void TearDown() override
    {
        r_crosscolor = 0;
        view.reset();
    }

    std::unique_ptr<psprite_view_c> view;
    krag_test::view_frame_s bare;
};

TEST_F(psprite_crosshair, OnlyNumbersOneToNineDrawOne)
{
    for (int which : { 0, 1, 9, 10, -1 })
    {
        r_crosshair = which;
        box_s got;
        const bool drawn = psprite_view_c::Changed(view->Render(), bare, &got) > 0;
        EXPECT_EQ(drawn, which >= 1 && which <= 9) << which;
    }

    // A weapon with a crosshair state of its own draws no standard one
    // (its state here shows no sprite, so nothing at all is drawn).
    r_crosshair = 1;
    state_s blank = states[0];
    view->camera.player->psprites[2].state = &blank;
    box_s got;
    EXPECT_EQ(psprite_view_c::Changed(view->Render(), bare, &got), 0);
    view->camera.player->psprites[2].state = nullptr;

    // Nor does a dead player.
    view->camera.player->health = 0;
    EXPECT_EQ(psprite_view_c::Changed(view->Render(), bare, &got), 0);
    view->camera.player->health = 100;
}

TEST_F(psprite_crosshair, ColourNineIsColourOneAndTheSizeFollowsTheWidth)
{
    r_crosshair = 2;
    r_crosssize = 16;
    auto draw = [&](int colour) {
        r_crosscolor = colour;
        xh_count = 10;
        xh_dir = 1;
        return view->Render();
    };
    const krag_test::view_frame_s one = draw(1), nine = draw(9), zero = draw(0);
    EXPECT_EQ(one.rgb, nine.rgb);
    EXPECT_NE(one.rgb, zero.rgb);

    // 32 pixels square about the middle at 640 wide: the picture's marks
    // stay within it, centred, and grow with the size.
    box_s got;
    ASSERT_GT(psprite_view_c::Changed(one, bare, &got), 0);
    EXPECT_GE(got.x1, 320 - 16);
    EXPECT_LE(got.x2, 320 + 16);
    EXPECT_GE(got.y1, 240 - 16);
    EXPECT_LE(got.y2, 240 + 16);
    EXPECT_NEAR(got.x1 + got.x2, 640, 2);
    EXPECT_NEAR(got.y1 + got.y2, 480, 2);
    r_crosssize = 32;
    box_s twice;
    ASSERT_GT(psprite_view_c::Changed(draw(1), bare, &twice), 0);
    EXPECT_NEAR(twice.x2 - twice.x1, 2 * (got.x2 - got.x1), 2);
    EXPECT_NEAR(twice.y2 - twice.y1, 2 * (got.y2 - got.y1), 2);
    r_crosssize = 16;
}

TEST_F(psprite_crosshair, PulsesOncePerFrame)
{
    r_crosshair = 1;
    xh_count = 0;
    xh_dir = 1;
    std::vector<int> counts;
    double first_sum = 0, dimmest_sum = 0;
    for (int frame = 0; frame < 64; frame++)
    {
        const krag_test::view_frame_s shot = view->Render();
        counts.push_back(xh_count);
        if (xh_count == 1 || xh_count == 31)
        {
            double sum = 0;
            for (size_t i = 0; i < shot.rgb.size(); i++)
                sum += shot.rgb[i] - bare.rgb[i];
            (xh_count == 1 ? first_sum : dimmest_sum) = sum;
        }
    }
    // Up from 1 to 31, down to 0, up again.
    for (int i = 0; i < 64; i++)
    {
        const int want = i < 31 ? i + 1 : i < 62 ? 61 - i : i - 61;
        EXPECT_EQ(counts[i], want) << i;
    }
    EXPECT_GT(first_sum, dimmest_sum * 1.2);
}
}  // namespace
