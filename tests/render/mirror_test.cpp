// Mirrors and portals on small written maps: the transforms themselves (a
// reflection about the x axis, angles through a mirror, a portal into a
// room twice as tall, a partner of no length), then what the view shows: a
// marked thing behind the camera seen in a mirror where its reflection
// stands, the camera's own body only in the mirror, facing mirrors nested
// three deep with the fourth drawn as a wall, a thing in a room seen
// through a portal, and no background showing through in either map. With
// KRAG_RENDER_DUMP naming a directory, the views are written there as PNGs
// for a person to look at (else into the test's temporary directory).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qsl/lines.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_gaps.h"
#include "src/play/p_mobj.h"
#include "src/render/r_bsp.h"
#include "src/play/p_level.h"
#include "src/render/r_mirror.h"
#include "src/render/r_view.h"
#include "src/render/w_image.h"
#include "src/render/w_sprite.h"
#include "tests/play/level_harness.h"
#include "tests/render/wall_bands.h"
#include "tests/support/render_view.h"

namespace
{
constexpr int WIDTH = 320, HEIGHT = 240;
constexpr int BARREL = 2035;

// A rectangular room of one sector from four long lines, their right sides
// inside; the line numbers south, west, north, east.
struct room_s
{
    int sector;
    int south, west, north, east;
};

room_s Room(krag_test::map_builder_c &map, char letter, int x1, int y1, int x2, int y2)
{
    room_s r;
    r.sector = map.AddSector(letter);
    r.west = map.Line(x1, y1, x1, y2, r.sector, -1);
    r.north = map.Line(x1, y2, x2, y2, r.sector, -1);
    r.east = map.Line(x2, y2, x2, y1, r.sector, -1);
    r.south = map.Line(x2, y1, x1, y1, r.sector, -1);
    return r;
}

class mirror : public play_test::freedoom2_test_c
{
protected:
    void SetUp() override
    {
        play_test::freedoom2_test_c::SetUp();
        if (IsSkipped())
            return;
        krag_test::OpenRenderWindow(WIDTH, HEIGHT);
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            P_RemoveAllMobjs();
            krag_test::CloseRenderWindow();
        }
        play_test::freedoom2_test_c::TearDown();
    }

    // Every room of these maps starts at (0, 0): player 1's start goes
    // there, as a level must have a thing. `textures` go into a PWAD of
    // their own.
    void Load(krag_test::map_builder_c &map,
              const std::vector<krag_test::banded_texture_s> &textures = {})
    {
        map.Thing(64, 64, 1);
        std::vector<std::string> wads = {
            play_test::WriteTestWad(dir, "mirror.wad", { { "MAP01", map } }) };
        if (!textures.empty())
        {
            krag_test::wad_writer_c wad;
            krag_test::AddBandedTextures(wad, textures);
            wads.push_back(dir.File("textures.wad"));
            EXPECT_TRUE(wad.WriteTo(wads.back()));
        }
        play_test::MountGame(krag_test::FREEDOOM2, wads, cache.Path());
        krag_test::Printed([] {
            W_ImageCreateUser();
            W_InitSprites();
        });
        play_test::LoadLevel("MAP01");
    }

    mobj_s *Barrel(float x, float y)
    {
        mobj_s *mo = P_MobjCreateObject(x, y, ONFLOORZ, mobjtypes.Lookup(BARREL));
        mo->visibility = 1;
        return mo;
    }

    krag_test::view_frame_s Render(float x, float y, angle_t yaw)
    {
        camera.Place(x, y, yaw);
        return krag_test::RenderView(camera, krag_test::SENTINEL);
    }

    void Dump(const krag_test::view_frame_s &frame, const std::string &name) const
    {
        const char *dump = std::getenv("KRAG_RENDER_DUMP");
        const std::string path =
            (dump && dump[0] ? std::string(dump) + "/" : testing::TempDir()) + name + ".png";
        EXPECT_TRUE(frame.WritePng(path));
        std::printf("Wrote %s\n", path.c_str());
    }

    // The screen box of a barrel standing at (x, y) on a floor at 0 seen
    // from a camera at (cx, cy) facing south.
    krag_test::pixel_box_s Predict(const mobj_s *mo, float x, float y, float cx, float cy) const
    {
        const spriteframe_c *frame = W_GetSpriteFrame(mo->state->sprite, mo->state->frame);
        const image_c *image = frame->images[0];
        const float w = image->actual_w * image->scale_x, h = image->actual_h * image->scale_y;
        const float left = -0.5f * w - image->offset_x * image->scale_x;
        const float bottom = image->offset_y * image->scale_y;
        // Facing south: depth is the fall in y, the right hand is west.
        const float d = cy - y, s = cx - x;
        const float eye = krag_test::view_camera_c::EYE_HEIGHT, ys = 0.525f;
        krag_test::pixel_box_s b;
        b.x1 = WIDTH / 2.0f * (1 + (s + left) / d);
        b.x2 = WIDTH / 2.0f * (1 + (s + left + w) / d);
        b.y1 = HEIGHT / 2.0f * (1 + (bottom - eye) / (d * ys));
        b.y2 = HEIGHT / 2.0f * (1 + (bottom + h - eye) / (d * ys));
        return b;
    }

    static void ExpectInside(const krag_test::pixel_box_s &got, const krag_test::pixel_box_s &want)
    {
        EXPECT_GE(got.x1, std::floor(want.x1) - 1);
        EXPECT_LE(got.x2, std::ceil(want.x2) + 1);
        EXPECT_GE(got.y1, std::floor(want.y1) - 1);
        EXPECT_LE(got.y2, std::ceil(want.y2) + 1);
    }

    krag_test::view_camera_c camera;
};

// The deepest nesting of the mirrors collected in the frame just drawn,
// and whether a mirror line was drawn as a wall at that depth.
void Nesting(const std::vector<drawsub_c *> &subs, int depth, int *deepest, bool *wall_at_deepest)
{
    for (const drawsub_c *dsub : subs)
    {
        for (const drawseg_c *dseg : dsub->segs)
            if (depth == MAX_MIRRORS && (dseg->seg->linedef->flags & MLF_Mirror))
                *wall_at_deepest = true;
        for (const drawmirror_c *mir : dsub->mirrors)
        {
            *deepest = std::max(*deepest, depth + 1);
            Nesting(mir->drawsubs, depth + 1, deepest, wall_at_deepest);
        }
    }
}

constexpr angle_t SOUTH = ANG270;

TEST_F(mirror, AnXAxisMirrorShowsAThingAtItsReflection)
{
    krag_test::map_builder_c map({});
    const room_s room = Room(map, 'a', 0, 0, 1024, 512);
    Load(map);
    lines[room.south].flags |= MLF_Mirror;

    // The camera looks south at the mirror; the barrel stands behind it.
    const float cx = 512, cy = 300, bx = 470, by = 420;
    const krag_test::view_frame_s bare = Render(cx, cy, SOUTH);
    EXPECT_EQ(bare.Count(krag_test::SENTINEL), 0);
    mobj_s *mo = Barrel(bx, by);
    const krag_test::view_frame_s with = Render(cx, cy, SOUTH);
    Dump(with, "mirror_reflection");
    EXPECT_EQ(with.Count(krag_test::SENTINEL), 0);

    krag_test::pixel_box_s got;
    ASSERT_GT(krag_test::ChangedPixels(with, bare, &got), 0);
    ExpectInside(got, Predict(mo, bx, 2 * 0 - by, cx, cy));

    // Without the mirror the wall hides what is behind the camera.
    lines[room.south].flags &= ~MLF_Mirror;
    EXPECT_EQ(krag_test::ChangedPixels(Render(cx, cy, SOUTH), Render(cx, cy, SOUTH), &got), 0);
    mo->visibility = 0;
    const krag_test::view_frame_s plain = Render(cx, cy, SOUTH);
    mo->visibility = 1;
    EXPECT_EQ(krag_test::ChangedPixels(Render(cx, cy, SOUTH), plain, &got), 0);
}

TEST_F(mirror, TheCamerasBodyShowsOnlyInTheMirror)
{
    krag_test::map_builder_c map({});
    const room_s room = Room(map, 'a', 0, 0, 1024, 512);
    Load(map);
    lines[room.south].flags |= MLF_Mirror;

    const float cx = 512, cy = 300;
    const krag_test::view_frame_s bare = Render(cx, cy, SOUTH);
    mobj_s *barrel = Barrel(100, 100);
    mobj_s *body = camera.mo;
    body->info = barrel->info;
    body->state = barrel->state;
    P_RemoveMobj(barrel);
    P_SetThingPosition(body);

    krag_test::pixel_box_s got;
    const krag_test::view_frame_s seen = Render(cx, cy, SOUTH);
    ASSERT_GT(krag_test::ChangedPixels(seen, bare, &got), 0);
    ExpectInside(got, Predict(body, cx, -cy, cx, cy));

    lines[room.south].flags &= ~MLF_Mirror;
    const krag_test::view_frame_s wall = Render(cx, cy, SOUTH);
    P_UnsetThingPosition(body);
    const krag_test::view_frame_s wall_bare = Render(cx, cy, SOUTH);
    EXPECT_EQ(krag_test::ChangedPixels(wall, wall_bare, &got), 0);
    body->state = nullptr;
}

TEST_F(mirror, FacingMirrorsNestThreeDeepAndTheFourthIsAWall)
{
    krag_test::map_builder_c map({});
    const room_s room = Room(map, 'a', 0, 0, 1024, 384);
    Load(map);
    lines[room.south].flags |= MLF_Mirror;
    lines[room.north].flags |= MLF_Mirror;

    const krag_test::view_frame_s frame = Render(512, 192, SOUTH);
    Dump(frame, "mirror_facing");
    EXPECT_EQ(frame.Count(krag_test::SENTINEL), 0);
    int deepest = 0;
    bool wall = false;
    Nesting(drawsubs, 0, &deepest, &wall);
    EXPECT_EQ(deepest, MAX_MIRRORS);
    EXPECT_TRUE(wall);
    EXPECT_EQ(num_active_mirrors, 0);
    for (int i = 0; i < 6; i++)
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0 + i)) << i;
}

TEST_F(mirror, TransformsOfAMirror)
{
    // A hand-made mirror seg along the x axis at y = 64, facing north.
    vertex_s v1 = { 200, 64 }, v2 = { 0, 64 };
    line_s ld{};
    ld.v1 = &v1;
    ld.v2 = &v2;
    ld.dx = -200;
    ld.dy = 0;
    seg_s seg{};
    seg.v1 = &v1;
    seg.v2 = &v2;
    seg.linedef = &ld;
    seg.angle = ANG180;
    seg.length = 200;
    drawmirror_c mir;
    mir.seg = &seg;
    mir.is_portal = false;
    MIR_Push(&mir);

    float x = 30, y = 100, z = 20;
    MIR_Coordinate(x, y);
    MIR_Height(z);
    EXPECT_FLOAT_EQ(x, 30);
    EXPECT_FLOAT_EQ(y, 2 * 64 - 100);
    EXPECT_FLOAT_EQ(z, 20);
    EXPECT_TRUE(MIR_Reflective());
    EXPECT_EQ(MIR_XYScale(), 1.0f);
    // A thing's angle a is drawn as 2 x (seg angle) - a.
    for (angle_t a : { angle_t(0), ANG45, ANG90 + 12345, ANG270 })
        EXPECT_EQ(MIR_Angle(a), angle_t(2 * seg.angle - a));

    // Two reflections make a turn, not a reflection.
    MIR_Push(&mir);
    EXPECT_FALSE(MIR_Reflective());
    x = 30;
    y = 100;
    MIR_Coordinate(x, y);
    EXPECT_FLOAT_EQ(y, 100);
    MIR_Pop();
    MIR_Pop();
    EXPECT_EQ(num_active_mirrors, 0);
}

TEST_F(mirror, APortalIntoARoomTwiceAsTallHalvesHeights)
{
    krag_test::map_builder_c map({});
    const room_s near_room = Room(map, 'a', 0, 0, 512, 512);
    const room_s far_room = Room(map, 'b', 2048, 0, 2560, 512);
    map.SetSector(near_room.sector, 0, 128);
    map.SetSector(far_room.sector, 0, 256);
    Load(map);
    // The near room's south wall opens onto the far room's north wall.
    line_s *a = &lines[near_room.south], *b = &lines[far_room.north];
    a->portal_pair = b;
    b->portal_pair = a;

    // The first seg of the near room's south line.
    seg_s *seg = nullptr;
    for (int i = 0; i < numsegs && !seg; i++)
        if (segs[i].linedef == a)
            seg = &segs[i];
    ASSERT_NE(seg, nullptr);
    drawmirror_c mir;
    mir.seg = seg;
    mir.is_portal = true;
    MIR_Push(&mir);
    EXPECT_FLOAT_EQ(MIR_ZScale(), 0.5f);
    float z = 256;
    MIR_Height(z);
    EXPECT_FLOAT_EQ(z, 128);
    EXPECT_FALSE(MIR_Reflective());
    MIR_Pop();

    // A barrel in the far room shows through the portal.
    const float cx = 256, cy = 400;
    const krag_test::view_frame_s bare = Render(cx, cy, SOUTH);
    EXPECT_EQ(bare.Count(krag_test::SENTINEL), 0);
    Barrel(2304, 300);
    const krag_test::view_frame_s with = Render(cx, cy, SOUTH);
    Dump(with, "portal_view");
    EXPECT_EQ(with.Count(krag_test::SENTINEL), 0);
    krag_test::pixel_box_s got;
    EXPECT_GT(krag_test::ChangedPixels(with, bare, &got), 0);
}

// The overlays: a mirror's tint takes its line type's colour (red without
// a type); a STANDARD portal with a middle texture lays that texture over
// the opening.
TEST_F(mirror, OverlaysTakeTheLineTypesColourAndTexture)
{
    krag_test::map_builder_c map({});
    const room_s near_room = Room(map, 'a', 0, 0, 512, 512);
    const room_s far_room = Room(map, 'b', 2048, 0, 2560, 512);
    Load(map);
    line_s *a = &lines[near_room.south], *b = &lines[far_room.north];

    // The middle of the view looks at the south wall, 400 units away.
    auto mean = [&](const krag_test::view_frame_s &f, int channel) {
        double sum = 0;
        int n = 0;
        for (int y = HEIGHT / 2 - 10; y < HEIGHT / 2 + 10; y++)
            for (int x = WIDTH / 2 - 40; x < WIDTH / 2 + 40; x++, n++)
            {
                const krag_test::pixel_s p = f.At(x, y);
                sum += channel == 0 ? p.r : channel == 1 ? p.g : p.b;
            }
        return sum / n;
    };

    a->flags |= MLF_Mirror;
    const krag_test::view_frame_s red = Render(256, 400, SOUTH);
    linetype_c green_type;
    green_type.fx_color = 0x00FF00;
    a->special = &green_type;
    const krag_test::view_frame_s green = Render(256, 400, SOUTH);
    EXPECT_GT(mean(red, 0) - mean(red, 1), mean(green, 0) - mean(green, 1) + 10);
    EXPECT_GT(mean(green, 1), mean(red, 1));
    a->flags &= ~MLF_Mirror;

    a->portal_pair = b;
    b->portal_pair = a;
    linetype_c standard;
    standard.portal_effect = 1;
    standard.fx_color = 0xFFFFFF;
    standard.translucency = 1;
    a->special = &standard;
    const krag_test::view_frame_s textured = Render(256, 400, SOUTH);
    Dump(textured, "portal_textured");
    EXPECT_EQ(textured.Count(krag_test::SENTINEL), 0);
    // The wall texture, opaque and in its own colours (the overlay is not
    // lit by the sector), covers what the portal shows behind it: grey,
    // not the red of the plain tint.
    a->special = nullptr;
    const krag_test::view_frame_s tinted = Render(256, 400, SOUTH);
    krag_test::pixel_box_s got;
    EXPECT_GT(krag_test::ChangedPixels(textured, tinted, &got), 0);
    EXPECT_NEAR(mean(textured, 0), mean(textured, 1), 25);
    EXPECT_GT(mean(tinted, 0), mean(tinted, 1) + 10);
    a->portal_pair = b->portal_pair = nullptr;
}

// A portal's texture repeats at its picture's own size: a picture 96 high
// over an opening 128 high starts again at 96, with no band of what lies
// beyond the picture in its texture.
TEST_F(mirror, APortalsTextureRepeatsAtItsPicturesSize)
{
    krag_test::map_builder_c map({});
    const room_s near_room = Room(map, 'a', 0, 0, 512, 512);
    const room_s far_room = Room(map, 'b', 2048, 0, 2560, 512);
    Load(map, { wall_bands::rows96_texture });
    line_s *a = &lines[near_room.south], *b = &lines[far_room.north];
    a->portal_pair = b;
    b->portal_pair = a;
    a->side[0]->middle.image = W_ImageLookup("KROWS96", INS_Texture);
    linetype_c standard;
    standard.portal_effect = 1;
    standard.fx_color = 0xFFFFFF;
    standard.translucency = 1;
    a->special = &standard;

    // The overlay stands on the floor: height z shows the picture's row
    // 96 − z, round its height.
    constexpr float distance = 400;
    const krag_test::view_frame_s frame = Render(256, distance, SOUTH);
    Dump(frame, "portal_repeat");
    int checked = 0, wrong = 0;
    for (float z = 4; z < 124; z += 0.5f)
    {
        const int expected = wall_bands::BandAt(96 - z, 96);
        if (expected == wall_bands::UNCHECKED)
            continue;
        const int y = written_test::RowOfHeight(z, distance);
        for (int x = WIDTH / 2 - 40; x <= WIDTH / 2 + 40; x += 8, checked++)
            if (wall_bands::BandOf(frame.At(x, y)) != expected && wrong++ < 4)
                ADD_FAILURE() << "height " << z << ": band " << wall_bands::BandOf(frame.At(x, y))
                              << ", want " << expected;
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(wrong, 0);
    a->special = nullptr;
    a->portal_pair = b->portal_pair = nullptr;
}

TEST_F(mirror, APartnerOfNoLengthDividesByOne)
{
    vertex_s v1 = { 0, 0 }, v2 = { 100, 0 }, p = { 500, 500 };
    sector_s front{}, back{};
    front.c_h = 128;
    back.c_h = 128;
    line_s other{};
    other.v1 = other.v2 = &p;
    other.frontsector = &back;
    line_s ld{};
    ld.v1 = &v1;
    ld.v2 = &v2;
    ld.dx = 100;
    ld.portal_pair = &other;
    subsector_s sub{};
    sub.sector = &front;
    seg_s seg{};
    seg.v1 = &v1;
    seg.v2 = &v2;
    seg.linedef = &ld;
    seg.front_sub = &sub;
    seg.length = 100;
    drawmirror_c mir;
    mir.seg = &seg;
    mir.is_portal = true;
    MIR_Push(&mir);
    EXPECT_FLOAT_EQ(MIR_XYScale(), 100.0f);
    float x = 500, y = 500;
    MIR_Coordinate(x, y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 0);
    MIR_Pop();
}
}  // namespace
