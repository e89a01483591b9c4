// Things in the scene, by the difference they make: freedoom2's MAP01 is
// drawn from player 1's start with and without a thing placed ahead, and
// the pixels that changed must lie inside the screen box predicted from
// the sprite's size, offsets and scale and the view's projection. Rows:
// rotations, alignments, placement against the floor, visibility, depth
// writes, the drawing order at equal depths and lighting.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/g_game.h"
#include "src/system/i_video.h"
#include "src/engine/m_math.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_gaps.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/render/r_bsp.h"
#include "src/play/p_level.h"
#include "src/render/r_main.h"
#include "src/render/r_mirror.h"
#include "src/render/r_point.h"
#include "src/render/r_things.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/w_image.h"
#include "src/render/w_sprite.h"
#include "src/engine/z_zone.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"

namespace
{
constexpr int WIDTH = 320, HEIGHT = 240;
constexpr float AHEAD = 128;

typedef krag_test::pixel_box_s box_s;

class thing_sprite : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2 is not installed";
        krag_test::OpenRenderWindow(WIDTH, HEIGHT);
        window_open = true;
        ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
        krag_test::StartViewLevel("MAP01");
        const spawnpoint_t *start = G_FindCoopPlayer(1);
        ASSERT_NE(start, nullptr);
        yaw = start->angle;
        cx = start->x;
        cy = start->y;
        camera.Place(cx, cy, yaw);
        eye = camera.mo->z + krag_test::view_camera_c::EYE_HEIGHT;
        // Nothing but the thing under test in front of the camera.
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            if (Depth(mo->x, mo->y) > 0 && Depth(mo->x, mo->y) < 2 * AHEAD)
                hidden.push_back(mo);
        for (mobj_s *mo : hidden)
            mo->visibility = 0;
        baseline = Render();
    }

    void TearDown() override
    {
        // Removed objects wait in the removal queue; this frees them too.
        P_RemoveAllMobjs();
        if (window_open)
            krag_test::CloseRenderWindow();
    }

    float Depth(float x, float y) const
    {
        return (x - cx) * M_Cos(yaw) + (y - cy) * M_Sin(yaw);
    }
    float Side(float x, float y) const
    {
        return (x - cx) * M_Sin(yaw) - (y - cy) * M_Cos(yaw);
    }

    // A thing `ahead` units in front of the camera, `side` to the right,
    // standing on the floor (or `dz` above it), facing `facing` (0: the
    // camera).
    mobj_s *Spawn(int type_number, float ahead = AHEAD, float side = 0, angle_t facing = 0)
    {
        const mobjtype_c *type = mobjtypes.Lookup(type_number);
        EXPECT_NE(type, nullptr);
        const float x = cx + ahead * M_Cos(yaw) + side * M_Sin(yaw);
        const float y = cy + ahead * M_Sin(yaw) - side * M_Cos(yaw);
        mobj_s *mo = P_MobjCreateObject(x, y, ONFLOORZ, type);
        mo->angle = yaw + ANG180 + facing;
        mo->visibility = 1;
        return mo;
    }

    krag_test::view_frame_s Render()
    {
        return krag_test::RenderView(camera, krag_test::SENTINEL);
    }

    // The screen box of the object's sprite as drawn from its image's size
    // and offsets, the type's scale and aspect and the projection; `top`
    // and `bottom` in map heights.
    box_s Predict(const mobj_s *mo, const image_c *image, float bottom, float top) const
    {
        const float k = mo->info->aspect * mo->info->scale;
        const float w = image->actual_w * image->scale_x;
        // The image keeps its offset from the picture's middle.
        const float left = (-0.5f * w - image->offset_x * image->scale_x) * k;
        const float d = Depth(mo->x, mo->y), s = Side(mo->x, mo->y);
        const float xs = std::tan(float(M_PI) / 4), ys = 0.525f;
        box_s b;
        b.x1 = WIDTH / 2.0f * (1 + (s + left) / (d * xs));
        b.x2 = WIDTH / 2.0f * (1 + (s + left + w * k) / (d * xs));
        b.y1 = HEIGHT / 2.0f * (1 + (bottom - eye) / (d * ys));
        b.y2 = HEIGHT / 2.0f * (1 + (top - eye) / (d * ys));
        return b;
    }

    // The sprite's own heights standing at its z, aligned at the bottom
    // and lifted out of the floor.
    void Heights(const mobj_s *mo, const image_c *image, float *bottom, float *top) const
    {
        const float s = mo->info->scale;
        *bottom = mo->z + image->offset_y * image->scale_y * s;
        *top = *bottom + s * image->actual_h * image->scale_y;
        if (*bottom < mo->floorz)
        {
            *top += mo->floorz - *bottom;
            *bottom = mo->floorz;
        }
    }

    const image_c *Rotation(const mobj_s *mo, int index) const
    {
        const spriteframe_c *frame = W_GetSpriteFrame(mo->state->sprite, mo->state->frame);
        EXPECT_NE(frame, nullptr);
        return frame ? frame->images[index] : nullptr;
    }

    // The pixels that differ from the baseline.
    int Changed(const krag_test::view_frame_s &frame, box_s *bound) const
    {
        return krag_test::ChangedPixels(frame, baseline, bound);
    }

    void ExpectInside(const box_s &got, const box_s &want) const
    {
        EXPECT_GE(got.x1, std::floor(want.x1) - 1);
        EXPECT_LE(got.x2, std::ceil(want.x2) + 1);
        EXPECT_GE(got.y1, std::floor(want.y1) - 1);
        EXPECT_LE(got.y2, std::ceil(want.y2) + 1);
    }

    // The pixels of the frame inside the box, as one list.
    std::vector<krag_test::pixel_s> Crop(const krag_test::view_frame_s &frame, const box_s &b) const
    {
        std::vector<krag_test::pixel_s> px;
        for (int y = std::max(0, int(b.y1)); y < std::min(HEIGHT, int(b.y2)); y++)
            for (int x = std::max(0, int(b.x1)); x < std::min(WIDTH, int(b.x2)); x++)
                px.push_back(frame.At(x, y));
        return px;
    }

    double MeanBrightness(const krag_test::view_frame_s &frame, const box_s &b) const
    {
        double sum = 0;
        int n = 0;
        for (const krag_test::pixel_s &p : Crop(frame, b))
        {
            sum += p.r + p.g + p.b;
            n++;
        }
        return n ? sum / n : 0;
    }

    krag_test::view_camera_c camera;
    bool window_open = false;
    angle_t yaw = 0;
    float cx = 0, cy = 0, eye = 0;
    std::vector<mobj_s *> hidden;
    krag_test::view_frame_s baseline;
};

constexpr int ZOMBIEMAN = 3004, BARREL = 2035;

TEST_F(thing_sprite, ASolidSpriteFillsItsPredictedBox)
{
    mobj_s *mo = Spawn(BARREL);
    const image_c *image = Rotation(mo, 0);
    ASSERT_NE(image, nullptr);
    float bottom, top;
    Heights(mo, image, &bottom, &top);
    const box_s want = Predict(mo, image, bottom, top);

    box_s got;
    const int n = Changed(Render(), &got);
    ExpectInside(got, want);
    EXPECT_GT(n, 0.6 * want.Area()) << n << " of " << want.Area();
}

TEST_F(thing_sprite, EightAnglesOfAnEightRotationMonsterLookDifferent)
{
    mobj_s *mo = Spawn(ZOMBIEMAN);
    const spriteframe_c *frame = W_GetSpriteFrame(mo->state->sprite, mo->state->frame);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->rots, 8);

    std::set<std::vector<unsigned char>> looks;
    for (int i = 0; i < 8; i++)
    {
        mo->angle = yaw + ANG180 + angle_t(i) * ANG45;
        const krag_test::view_frame_s frame = Render();
        box_s got;
        ASSERT_GT(Changed(frame, &got), 0) << i;
        const image_c *image = Rotation(mo, (8 - i) % 8);
        float bottom, top;
        Heights(mo, image, &bottom, &top);
        ExpectInside(got, Predict(mo, image, bottom, top));
        looks.insert(frame.rgb);
    }
    EXPECT_EQ(looks.size(), 8u);
}

// The rotation index and flip straight from the choice of sprite.
TEST_F(thing_sprite, RotationIndexAndFlipFollowTheAngle)
{
    mobj_s *mo = Spawn(ZOMBIEMAN);
    const spriteframe_c *frame = W_GetSpriteFrame(mo->state->sprite, mo->state->frame);
    ASSERT_NE(frame, nullptr);
    viewx = cx;
    viewy = cy;
    const struct
    {
        double degrees;  // turned past facing the viewer
        int index;
    } rows[] = {
        { 0, 0 }, { 22.49, 0 }, { 22.5, 1 }, { 45, 1 }, { 67.6, 2 }, { 180, 4 }, { 315, 7 },
        { 337.6, 0 },
    };
    for (const auto &row : rows)
    {
        const angle_t facing = R_PointToAngle(mo->x, mo->y, cx, cy);
        mo->angle = facing - angle_t(row.degrees / 360.0 * 4294967296.0);
        bool flip = true;
        const image_c *image = R2_GetThingSprite2(mo, mo->x, mo->y, &flip);
        EXPECT_EQ(image, frame->images[row.index]) << row.degrees;
        EXPECT_EQ(flip, frame->flip[row.index] != 0) << row.degrees;
    }
    // Freedoom's monsters mirror some rotations: each of those is flipped.
    int flipped = 0;
    for (int i = 0; i < 8; i++)
        flipped += frame->flip[i] != 0;
    EXPECT_GT(flipped, 0);

    // A frame or image that is missing draws the dummy sprite, unflipped.
    const state_s *own = mo->state;
    state_s missing = *own;
    missing.frame = 28;
    mo->state = &missing;
    bool flip = true;
    EXPECT_EQ(R2_GetThingSprite2(mo, mo->x, mo->y, &flip), W_ImageForDummySprite());
    EXPECT_FALSE(flip);
    missing.sprite = 0;
    EXPECT_EQ(R2_GetThingSprite2(mo, mo->x, mo->y, &flip), nullptr);
    mo->state = own;
}

TEST_F(thing_sprite, EachAlignmentPlacesTheSprite)
{
    mobj_s *mo = Spawn(BARREL);
    mo->z += 24;  // held in the air so no alignment meets the floor
    mo->floorz = -32768;
    mo->ceilingz = 32768;
    mobjtype_c *type = const_cast<mobjtype_c *>(mo->info);
    const int saved = type->sprite_yalign;
    const image_c *image = Rotation(mo, 0);
    const float h = image->actual_h * image->scale_y * type->scale;
    const float oy = image->offset_y * image->scale_y * type->scale;
    const struct
    {
        int align;
        float bottom;
    } rows[] = {
        { SPYA_BOTTOMUP, mo->z + oy },
        { SPYA_MIDDLE, mo->z + 0.5f * mo->height + oy - 0.5f * h },
        { SPYA_TOPDOWN, mo->z + mo->height + oy - h },
    };
    for (const auto &row : rows)
    {
        type->sprite_yalign = row.align;
        box_s got;
        ASSERT_GT(Changed(Render(), &got), 0);
        const box_s want = Predict(mo, image, row.bottom, row.bottom + h);
        ExpectInside(got, want);
        // The top row reaches the predicted top within a pixel.
        EXPECT_NEAR(got.y2, want.y2, 1.5) << row.align;
    }
    type->sprite_yalign = saved;
}

TEST_F(thing_sprite, ASunkSpriteIsLiftedUnlessAMissileOrKludged)
{
    mobj_s *mo = Spawn(BARREL);
    const image_c *image = Rotation(mo, 0);
    float bottom, top;
    Heights(mo, image, &bottom, &top);
    const float floor_z = mo->z;
    mo->z -= 10;

    mobjtype_c *type = const_cast<mobjtype_c *>(mo->info);
    const int saved_flags = type->flags;
    const struct
    {
        const char *name;
        bool missile;
        bool kludge;
        float drop;  // how far the sprite is drawn below standing on the floor
    } rows[] = {
        { "lifted", false, false, 0 },
        { "missile", true, false, 10 },
        { "kludge", false, true, 10 },
    };
    for (const auto &row : rows)
    {
        type->flags = row.missile ? (saved_flags | MF_MISSILE) : (saved_flags & ~MF_MISSILE);
        sprite_kludge = row.kludge;
        box_s got;
        ASSERT_GT(Changed(Render(), &got), 0) << row.name;
        const box_s want = Predict(mo, image, bottom - row.drop, top - row.drop);
        EXPECT_NEAR(got.y2, want.y2, 1.5) << row.name;
        ExpectInside(got, want);
    }
    type->flags = saved_flags;
    sprite_kludge = 0;
    EXPECT_EQ(mo->z + 10, floor_z);
}

// Whether the frame just drawn queued a record for the object.
bool Queued(const mobj_s *mo)
{
    for (const drawsub_c *dsub : drawsubs)
        for (const drawfloor_s *dfloor : dsub->floors)
            for (const drawthing_s *dt = dfloor->things; dt; dt = dt->next)
                if (dt->mo == mo)
                    return true;
    return false;
}

TEST_F(thing_sprite, VisibilityZeroIsNotQueuedNegativeDrawsNothing)
{
    mobj_s *mo = Spawn(BARREL);
    box_s got;
    for (float vis : { 0.0f, -0.5f })
    {
        mo->visibility = vis;
        EXPECT_EQ(Changed(Render(), &got), 0) << vis;
        EXPECT_EQ(Queued(mo), vis != 0) << vis;
    }
    mo->visibility = 1;
    EXPECT_GT(Changed(Render(), &got), 0);
    EXPECT_TRUE(Queued(mo));
}

TEST_F(thing_sprite, TheCamerasOwnBodyIsNotDrawnOutsideMirrors)
{
    // The body becomes a barrel standing where the camera stands, seen by
    // a second camera behind it.
    mobj_s *body = camera.mo;
    mobj_s *barrel = Spawn(BARREL);
    body->info = barrel->info;
    body->state = barrel->state;
    P_RemoveMobj(barrel);
    P_SetThingPosition(body);
    EXPECT_FALSE(Queued(body));
    box_s got;
    EXPECT_EQ(Changed(Render(), &got), 0);
    EXPECT_FALSE(Queued(body));

    krag_test::view_camera_c facing;
    facing.Place(cx + AHEAD * M_Cos(yaw), cy + AHEAD * M_Sin(yaw), yaw + ANG180);
    krag_test::RenderView(facing, krag_test::SENTINEL);
    EXPECT_TRUE(Queued(body));
    P_UnsetThingPosition(body);
    body->state = nullptr;
}

TEST_F(thing_sprite, NoZBufferThingsWriteNoDepthButAreStillHidden)
{
    mobj_s *mo = Spawn(BARREL);
    mobjtype_c *type = const_cast<mobjtype_c *>(mo->info);
    const int saved = type->hyperflags;

    auto depth_at_middle = [&](float *depth) {
        box_s got;
        const int n = Changed(Render(), &got);
        const int x = int((got.x1 + got.x2) / 2), y = int((got.y1 + got.y2) / 2);
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
        return n;
    };
    float with_depth = 0, without = 0;
    ASSERT_GT(depth_at_middle(&with_depth), 0);
    mo->hyperflags |= HF_NOZBUFFER;
    ASSERT_GT(depth_at_middle(&without), 0);
    // Drawn, but what lies behind it keeps the depth buffer.
    EXPECT_GT(without, with_depth);

    // Behind a wall it is hidden by the wall all the same: far beyond the
    // room's far wall.
    P_RemoveMobj(mo);
    mo = Spawn(BARREL, 4000);
    mo->hyperflags |= HF_NOZBUFFER;
    box_s got;
    EXPECT_EQ(Changed(Render(), &got), 0);
    type->hyperflags = saved;
}

TEST_F(thing_sprite, FuzzyThingsAreDarkInOnePass)
{
    mobj_s *mo = Spawn(BARREL);
    mo->flags |= MF_FUZZY;
    const image_c *image = Rotation(mo, 0);
    float bottom, top;
    Heights(mo, image, &bottom, &top);
    const box_s want = Predict(mo, image, bottom, top);
    const krag_test::view_frame_s frame = Render();
    box_s got;
    ASSERT_GT(Changed(frame, &got), 0);
    ExpectInside(got, want);
    EXPECT_LT(MeanBrightness(frame, got), MeanBrightness(baseline, got));
}

TEST_F(thing_sprite, DarkerInADarkSector)
{
    mobj_s *mo = Spawn(BARREL);
    const krag_test::view_frame_s lit = Render();
    box_s got;
    ASSERT_GT(Changed(lit, &got), 0);
    region_properties_s *props = mo->subsector->sector->p;
    const int saved = props->lightlevel;
    props->lightlevel = 64;
    const double dark = MeanBrightness(Render(), got);
    props->lightlevel = saved;
    EXPECT_LT(dark, 0.75 * MeanBrightness(lit, got));
}

TEST_F(thing_sprite, ADynamicLightNearbyBrightensASprite)
{
    mobj_s *mo = Spawn(BARREL);
    region_properties_s *props = mo->subsector->sector->p;
    const int saved_light = props->lightlevel;
    props->lightlevel = 64;
    const krag_test::view_frame_s dark = Render();
    box_s got;
    ASSERT_GT(Changed(dark, &got), 0);

    // An unseen lamp just in front of the barrel: a zombieman type given a
    // light for the while, in a state bright enough to shine.
    mobjtype_c *type = const_cast<mobjtype_c *>(mobjtypes.Lookup(ZOMBIEMAN));
    const dlight_info_c saved = type->dlight[0];
    type->dlight[0].type = DLITE_MODULATE;
    type->dlight[0].radius = 96;
    type->dlight[0].colour = 0xFFFFFF;
    mobj_s *lamp = Spawn(ZOMBIEMAN, AHEAD - 24);
    state_s shining = *lamp->state;
    shining.bright = 255;
    lamp->state = &shining;
    lamp->visibility = 0;

    use_dlights = 1;
    const double lit = MeanBrightness(Render(), got);
    use_dlights = 0;
    const double unlit = MeanBrightness(Render(), got);
    use_dlights = 1;
    EXPECT_GT(lit, 1.2 * unlit);
    EXPECT_NEAR(unlit, MeanBrightness(dark, got), 1);

    P_RemoveMobj(lamp);
    lamp->state = nullptr;
    type->dlight[0] = saved;
    props->lightlevel = saved_light;
}

// What a loaded game does with its objects: numbered again oldest first,
// so equal depths keep their order, and later objects continue from there.
TEST_F(thing_sprite, ObjectsAreNumberedAgainInListOrder)
{
    mobj_s *a = Spawn(BARREL), *b = Spawn(BARREL), *c = Spawn(BARREL);
    EXPECT_LT(a->serial, b->serial);
    EXPECT_LT(b->serial, c->serial);
    a->serial = b->serial = c->serial = 0;
    P_NumberMobjsInListOrder();
    EXPECT_LT(a->serial, b->serial);
    EXPECT_LT(b->serial, c->serial);
    uint32_t highest = 0;
    int count = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next, count++)
        highest = std::max(highest, mo->serial);
    EXPECT_EQ(highest, uint32_t(count));
    EXPECT_EQ(Spawn(BARREL)->serial, highest + 1);
}

// Equal depths draw in creation order whatever the addresses: two
// translucent things at one spot, created in the same order, the second
// time with their addresses in the other order.
TEST_F(thing_sprite, EqualDepthsDrawInTheSameOrderWhereverTheObjectsLie)
{
    // Two blocks of an object's size are freed just before each object is
    // made, so the two runs place the first object below and then above
    // the second.
    auto pair = [&](bool first_low, mobj_s **a, mobj_s **b) {
        void *x = Z_Malloc2(sizeof(mobj_s));
        void *y = Z_Malloc2(sizeof(mobj_s));
        void *low = std::min(x, y), *high = std::max(x, y);
        Z_Free(first_low ? low : high);
        *a = Spawn(BARREL);
        Z_Free(first_low ? high : low);
        *b = Spawn(ZOMBIEMAN);
        for (mobj_s *mo : { *a, *b })
            mo->visibility = 0.5f;
        return Render();
    };
    mobj_s *a, *b;
    const krag_test::view_frame_s first = pair(true, &a, &b);
    const bool a_below = a < b;
    // With the serials the other way round the picture changes: the order
    // matters here.
    std::swap(a->serial, b->serial);
    EXPECT_NE(Render().rgb, first.rgb);
    std::swap(a->serial, b->serial);
    P_RemoveMobj(a);
    P_RemoveMobj(b);

    const krag_test::view_frame_s second = pair(false, &a, &b);
    // The sanitizers' allocator holds freed blocks back, so there the order
    // of addresses cannot be turned round.
    if ((a < b) == a_below)
        GTEST_SKIP() << "the allocator kept the address order";
    EXPECT_EQ(second.rgb, first.rgb);
}

TEST_F(thing_sprite, ANearTranslucentThingIsDrawnOverAFarOne)
{
    mobj_s *far = Spawn(BARREL, AHEAD + 48);
    const krag_test::view_frame_s far_alone = Render();
    mobj_s *near = Spawn(ZOMBIEMAN, AHEAD);
    near->visibility = 0.5f;
    const krag_test::view_frame_s both = Render();
    far->visibility = 0;
    const krag_test::view_frame_s near_alone = Render();

    // Where both cover the screen, the far thing shows through the near.
    int checked = 0;
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
        {
            const krag_test::pixel_s base = baseline.At(x, y), f = far_alone.At(x, y);
            const krag_test::pixel_s n = near_alone.At(x, y), m = both.At(x, y);
            if (f == base || n == base)
                continue;
            // near at 0.5 over far, where alone it was near at 0.5 over the
            // background: m - n = 0.5 (f - base).
            EXPECT_NEAR(m.g - n.g, 0.5 * (f.g - base.g), 3) << x << "," << y;
            checked++;
        }
    EXPECT_GT(checked, 20);
}
}  // namespace

namespace
{
// The passes of one sprite quad, counted by the render units.
struct pass_case_s
{
    const char *name;
    int mod_R, add_R;
    bool fuzzy;
    int units;
};

const pass_case_s pass_cases[] = {
    { "within full light", 200, 0, false, 1 },
    { "a red sum of 300 adds one pass", 300, 0, false, 2 },
    { "600 adds two", 600, 0, false, 3 },
    { "beyond the modulating passes", 2000, 0, false, 4 },
    { "additive light takes the last pass", 200, 10, false, 2 },
    { "a fuzzy sprite is one pass whatever its light", 600, 10, true, 1 },
};

TEST(thing_light, PassesFollowTheLightSums)
{
    krag_test::OpenRenderWindow(64, 48);
    detail_level = 1;
    for (const pass_case_s &c : pass_cases)
    {
        SCOPED_TRACE(c.name);
        sprite_passes_s q{};
        for (multi_color_c &col : q.col)
        {
            col.Clear();
            col.mod_G = col.mod_B = 100;
        }
        q.col[2].mod_R = c.mod_R;
        q.col[2].add_R = c.add_R;
        q.passes = 2 * detail_level + 3;
        q.fuzzy = c.fuzzy;
        q.alpha = 1;
        RGL_ClearUnitStats();
        RGL_StartUnits(false);
        RGL_DrawSpritePasses(&q);
        RGL_FinishUnits();
        EXPECT_EQ(RGL_UnitStats().units, c.units);
    }
    krag_test::CloseRenderWindow();
}
}  // namespace

namespace
{
// The hover bob: at most 4 units, one cycle every 64 tics, its phase fixed
// by the object's serial.
TEST(thing_hover, BobsFourUnitsEvery64TicsInAPhaseOfItsOwn)
{
    mobj_s a{}, b{};
    a.serial = 1;
    b.serial = 2;
    const int saved = leveltime;
    float lowest = 0, highest = 0;
    bool phases_differ = false;
    for (leveltime = 100; leveltime < 164; leveltime++)
    {
        const float dz = R_HoverOffset(&a);
        lowest = std::min(lowest, dz);
        highest = std::max(highest, dz);
        EXPECT_FLOAT_EQ(dz, ([&] {
                            leveltime += 64;
                            const float later = R_HoverOffset(&a);
                            leveltime -= 64;
                            return later;
                        })());
        phases_differ |= std::fabs(dz - R_HoverOffset(&b)) > 0.5f;
    }
    leveltime = saved;
    EXPECT_NEAR(highest, 4, 0.05);
    EXPECT_NEAR(lowest, -4, 0.05);
    EXPECT_TRUE(phases_differ);
}
}  // namespace
