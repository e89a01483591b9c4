// Models in the scene, by the pixels they change: freedoom2's MAP01 from
// player 1's start with a PWAD of written models (MD2, MD3, MD5 with an
// animation) and their QSL things and skins. Each model thing ahead of the
// camera must change pixels only inside the screen box of its projected
// corners; frames blend, MD5 scales and poses, big meshes split into
// units, skins keep their colour, lights and passes follow the rules, and
// the GLSL path lights only models.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "plib/file.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/con_var.h"
#include "src/engine/g_game.h"
#include "src/engine/m_math.h"
#include "src/engine/n_network.h"
#include "src/play/p_mobj.h"
#include "src/play/p_gaps.h"
#include "src/render/r_bump.h"
#include "src/play/p_level.h"
#include "src/render/r_effects.h"
#include "src/render/r_glsetup.h"
#include "src/render/r_main.h"
#include "src/render/r_md2.h"
#include "src/render/r_model.h"
#include "src/render/r_modes.h"
#include "src/render/r_units.h"
#include "src/render/w_image.h"
#include "src/render/w_sprite.h"
#include "tests/play/level_harness.h"
#include "tests/render/model_view.h"
#include "tests/support/model_files.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"

namespace
{
constexpr int WIDTH = 320, HEIGHT = 240;
constexpr float AHEAD = 128;

typedef model_test::box_s box_s;

enum
{
    BOX_MD2 = 9100,
    BOX_MD3 = 9101,
    BOX_MD5 = 9102,
    WALL_MD5 = 9103,
    FLAT_UP = 9104,
    FLAT_DOWN = 9105,
    GLOWER = 9106,
    LAMP = 9107,
    BLEND_MD2 = 9108,
    OTHER_JOINTS_MD5 = 9109,
    NO_SKIN_MD2 = 9110
};

// A vertical wall of quads facing along +x (the model's front), `w` wide
// and `h` tall, as one MD5 mesh of 2 x cols x rows triangles.
std::string WallMD5(int cols, int rows, float w, float h)
{
    krag_test::md5_mesh_s m;
    m.shader = "WALLSKN";
    for (int r = 0; r <= rows; r++)
        for (int c = 0; c <= cols; c++)
        {
            const int v = (int)m.verts.size();
            m.verts.push_back({ (float)c / cols, (float)r / rows, (float)v, 1 });
            m.weights.push_back({ 0, 1, { 0, -w / 2 + w * c / cols, h * r / rows } });
        }
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
        {
            const int a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
            m.tris.push_back({ a, b, e });
            m.tris.push_back({ a, e, d });
        }
    return krag_test::WriteMD5Mesh({ { "origin", -1, { 0, 0, 0 }, { 0, 0, 0 } } }, { m });
}

// A flat square 32 across, 20 units above its origin, every normal from
// the MD3 bytes given.
krag_test::md3_desc_s FlatMD3(uint8_t n1)
{
    krag_test::md3_desc_s d;
    d.frame_names = { "flat" };
    d.st = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    std::vector<krag_test::md3_desc_s::vert_s> v;
    for (int i = 0; i < 4; i++)
    {
        const float x = (i == 1 || i == 2) ? 16 : -16, y = i >= 2 ? 16 : -16;
        v.push_back({ (int16_t)(x * 64), (int16_t)(y * 64), (int16_t)(20 * 64), n1, 0 });
    }
    d.frames = { v };
    d.tris = { { 0, 1, 2 }, { 0, 2, 3 } };
    return d;
}

std::string Thing(int number, const char *states, const char *more = "")
{
    return "[MODEL_THING_" + std::to_string(number) + ":" + std::to_string(number) +
           "]\nRADIUS=16;\nHEIGHT=40;\n" + more + "STATES(IDLE)=" + states + ";\n";
}

class model_draw : public play_test::freedoom2_test_c
{
protected:
    void SetUp() override
    {
        play_test::freedoom2_test_c::SetUp();
        if (IsSkipped())
            return;
        krag_test::OpenRenderWindow(WIDTH, HEIGHT);
        window_open = true;

        // Two frames of the MD2 box: 40 and 80 tall.
        krag_test::md2_desc_s blend = krag_test::BoxMD2(32, 40, 2);
        blend.frames[1].scale[2] = 80 / 255.0f;
        // The MD5 animation lifts the box 40 units in its frame 1.
        const std::string anim = krag_test::WriteMD5Anim(
            { { "origin", -1, 4, 0, { 0, 0, 0 }, { 0, 0, 0 } } }, { { 0 }, { 40 } }, 1);

        krag_test::wad_writer_c wad;
        wad.Add("BOXAMD2", krag_test::WriteMD2(krag_test::BoxMD2(32, 40, 1)))
            .Add("BOXBMD3", krag_test::WriteMD3(krag_test::BoxMD3(32, 40, 1)))
            .Add("BOXCMD5", krag_test::BoxMD5(32, 40, "BOXCSKN.png"))
            .Add("BOXCANIM", anim)
            .Add("TWOJANIM", krag_test::WriteMD5Anim({ { "origin", -1, 4, 0, { 0, 0, 0 }, { 0, 0, 0 } },
                                                       { "other", 0, 0, 0, { 0, 0, 0 }, { 0, 0, 0 } } },
                                                     { { 40 } }, 1))
            .Add("WALLMD5", WallMD5(50, 30, 40, 40))
            .Add("FLTUMD3", krag_test::WriteMD3(FlatMD3(0)))
            .Add("FLTDMD3", krag_test::WriteMD3(FlatMD3(128)))
            .Add("BLNDMD2", krag_test::WriteMD2(blend))
            .Add("GUNAMD2", krag_test::WriteMD2(krag_test::BoxMD2(8, 8, 1)))
            .Add("QSLWEAP", "<WEAPONS>\n[MD2_GUN]\nAMMOTYPE=NOAMMO;\nMODEL_FORWARD=40;\nMODEL_SIDE=12;\n"
                            "STATES(UP)=GUNA:@1:1:NORMAL:RAISE;\nSTATES(DOWN)=GUNA:@1:1:NORMAL:LOWER;\n"
                            "STATES(READY)=GUNA:@1:1:NORMAL:READY;\n"
                            "STATES(ATTACK)=GUNA:@1:4:NORMAL:NOTHING;\n")
            .Add("QSLTHING",
                 "<THINGS>\n" + Thing(BOX_MD2, "BOXA:@1:-1:NORMAL:NOTHING") +
                     Thing(BOX_MD3, "BOXB:@1:-1:NORMAL:NOTHING") +
                     Thing(BOX_MD5, "BOXC:%BOXCANIM%1:-1:NORMAL:NOTHING,BOXC:%BOXCANIM%2:-1:NORMAL:NOTHING") +
                     Thing(WALL_MD5, "WALL:@1:-1:NORMAL:NOTHING") +
                     Thing(OTHER_JOINTS_MD5, "BOXC:%TWOJANIM%1:-1:NORMAL:NOTHING") +
                     Thing(NO_SKIN_MD2, "BOXA:@1:-1:NORMAL:NOTHING", "MODEL_SKIN=2;\n") +
                     Thing(FLAT_UP, "FLTU:@1:-1:NORMAL:NOTHING") +
                     Thing(FLAT_DOWN, "FLTD:@1:-1:NORMAL:NOTHING") +
                     Thing(BLEND_MD2, "BLND:@1:8:NORMAL:NOTHING,BLND:@2:8:NORMAL:NOTHING") +
                     Thing(GLOWER, "NULL:A:-1:BRIGHT:NOTHING",
                           "GLOW_TYPE=FLOOR;\nDLIGHT.TYPE=MODULATE;\nDLIGHT.RADIUS=300;\n"
                           "DLIGHT.COLOUR=#FFFFFF;\n") +
                     Thing(LAMP, "NULL:A:-1:BRIGHT:NOTHING",
                           "DLIGHT.TYPE=MODULATE;\nDLIGHT.RADIUS=200;\nDLIGHT.COLOUR=#FFFFFF;\n"))
            .Add("QSLIMAGE", "<IMAGES>\n"
                             "[spr:BOXASKN1] IMAGE_DATA = COLOUR:#C02020;\n"
                             "[spr:BOXBSKN1] IMAGE_DATA = COLOUR:#20C020;\n"
                             "[spr:BOXCSKN] IMAGE_DATA = COLOUR:#C02020;\n"
                             "[spr:WALLSKN] IMAGE_DATA = COLOUR:#2020C0;\n"
                             "[spr:FLTUSKN1] IMAGE_DATA = COLOUR:#C0C0C0;\n"
                             "[spr:FLTDSKN1] IMAGE_DATA = COLOUR:#C0C0C0;\n"
                             "[spr:BLNDSKN1] IMAGE_DATA = COLOUR:#C02020;\n"
                             "[spr:GUNASKN1] IMAGE_DATA = COLOUR:#D0A020;\n");
        const std::string path = dir.File("models.wad");
        ASSERT_TRUE(wad.WriteTo(path));
        play_test::MountGame(krag_test::FREEDOOM2, { path }, krag_test::SharedCacheDir());
        // The fuzz picture of an earlier mount is gone with its images.
        fuzz_image = nullptr;
        krag_test::Printed([] {
            W_ImageCreateUser();
            W_InitSprites();
            W_InitModels();
        });
        play_test::LoadLevel("MAP01");

        const spawnpoint_t *start = G_FindCoopPlayer(1);
        ASSERT_NE(start, nullptr);
        yaw = start->angle;
        cx = start->x;
        cy = start->y;
        camera.Place(cx, cy, yaw);
        floor_h = camera.mo->z;
        eye = floor_h + krag_test::view_camera_c::EYE_HEIGHT;
        view = { WIDTH, HEIGHT, cx, cy, eye, yaw };
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            if (mo != camera.mo)
                mo->visibility = 0;
        baseline = Render();
    }

    void TearDown() override
    {
        if (!IsSkipped())
        {
            r_md5scale = 1;
            r_gl2_path = 0;
            P_RemoveAllMobjs();
        }
        if (window_open)
            krag_test::CloseRenderWindow();
        play_test::freedoom2_test_c::TearDown();
    }

    // The thing `ahead` units in front of the camera, facing it.
    mobj_s *Spawn(int type, float ahead = AHEAD, float side = 0)
    {
        const float x = cx + ahead * M_Cos(yaw) + side * M_Sin(yaw);
        const float y = cy + ahead * M_Sin(yaw) - side * M_Cos(yaw);
        mobj_s *mo = P_MobjCreateObject(x, y, ONFLOORZ, mobjtypes.Lookup(type));
        mo->angle = yaw + ANG180;
        mo->visibility = 1;
        return mo;
    }

    krag_test::view_frame_s Render() { return krag_test::RenderView(camera, krag_test::SENTINEL); }

    int Changed(const krag_test::view_frame_s &frame, box_s *box) const
    {
        return krag_test::ChangedPixels(baseline, frame, box);
    }

    box_s Predict(const mobj_s *mo, float w, float z1, float z2) const
    {
        return view.Predict(mo, w, w, z1, z2);
    }
    box_s Predict(const mobj_s *mo, float across, float deep, float z1, float z2) const
    {
        return view.Predict(mo, across, deep, z1, z2);
    }
    krag_test::pixel_s MeanChanged(const krag_test::view_frame_s &frame) const
    {
        return model_test::MeanChanged(frame, baseline);
    }

    bool window_open = false;
    krag_test::view_camera_c camera;
    angle_t yaw = 0;
    float cx = 0, cy = 0, floor_h = 0, eye = 0;
    model_test::view_geometry_s view;
    krag_test::view_frame_s baseline;
};

TEST_F(model_draw, EachKindChangesPixelsOnlyInsideItsBox)
{
    for (int type : { BOX_MD2, BOX_MD3, BOX_MD5 })
    {
        mobj_s *mo = Spawn(type);
        box_s got;
        const int n = Changed(Render(), &got);
        const box_s want = Predict(mo, 32, floor_h, floor_h + 40);
        std::printf("type %d: %d changed pixels in (%.0f %.0f)-(%.0f %.0f), box (%.1f %.1f)-(%.1f %.1f)\n",
                    type, n, got.x1, got.y1, got.x2, got.y2, want.x1, want.y1, want.x2, want.y2);
        ASSERT_GT(n, 0) << type;
        model_test::ExpectInside(got, want);
        // The near face alone fills most of the box.
        EXPECT_GT(n, 0.6f * want.Area()) << type;
        P_RemoveMobj(mo);
    }
}

TEST_F(model_draw, FramesBlendByTheStatesTics)
{
    mobj_s *mo = Spawn(BLEND_MD2);
    box_s got;
    ASSERT_GT(Changed(Render(), &got), 0);
    const float top1 = got.y2;
    model_test::ExpectInside(got, Predict(mo, 32, floor_h, floor_h + 40));

    // Halfway through the second state, coming from frame 1.
    P_SetMobjState(mo, mo->state->next_state);
    mo->tics = 4;
    ASSERT_EQ(mo->model_last_frame, 0);
    const float lerp = (8 - 4 + N_GetInterpolater()) / 8.0f;
    ASSERT_GT(Changed(Render(), &got), 0);
    const box_s want = Predict(mo, 32, floor_h, floor_h + 40 + 40 * lerp);
    EXPECT_NEAR(got.y2, want.y2, 2);
    EXPECT_GT(got.y2, top1 + 2);

    // A fresh object in that state draws its own frame, 80 tall.
    mo->model_last_frame = -1;
    ASSERT_GT(Changed(Render(), &got), 0);
    EXPECT_NEAR(got.y2, Predict(mo, 32, floor_h, floor_h + 80).y2, 2);
}

TEST_F(model_draw, MD5ScaleAndPose)
{
    // The default draws models at their own size.
    EXPECT_EQ(r_md5scale.d, 1);
    mobj_s *mo = Spawn(BOX_MD5);
    box_s got;
    ASSERT_GT(Changed(Render(), &got), 0);
    model_test::ExpectInside(got, Predict(mo, 32, floor_h, floor_h + 40));
    EXPECT_NEAR(got.y2, Predict(mo, 32, floor_h, floor_h + 40).y2, 2);

    r_md5scale = 2;
    ASSERT_GT(Changed(Render(), &got), 0);
    const box_s twice = Predict(mo, 64, floor_h, floor_h + 80);
    model_test::ExpectInside(got, twice);
    EXPECT_NEAR(got.y2, twice.y2, 2);
    r_md5scale = 1;

    // The second state's frame lifts the box 40 units: a fresh object
    // shows it, not the bind pose or the pose the last drawing left.
    P_SetMobjState(mo, mo->state->next_state);
    mo->model_last_frame = -1;
    ASSERT_GT(Changed(Render(), &got), 0);
    const box_s lifted = Predict(mo, 32, floor_h + 40, floor_h + 80);
    model_test::ExpectInside(got, lifted);
    EXPECT_NEAR(got.y1, lifted.y1, 2);
}

TEST_F(model_draw, FallbacksForPosesAndSkins)
{
    // An animation made for another skeleton: the bind pose, on the floor,
    // not the lifted frame.
    mobj_s *mo = Spawn(OTHER_JOINTS_MD5);
    box_s got;
    ASSERT_GT(Changed(Render(), &got), 0);
    const box_s standing = Predict(mo, 32, floor_h, floor_h + 40);
    model_test::ExpectInside(got, standing);
    EXPECT_NEAR(got.y1, standing.y1, 2);
    P_RemoveMobj(mo);

    // Skin 2 does not exist: the dummy skin's pink and purple.
    mo = Spawn(NO_SKIN_MD2);
    const krag_test::pixel_s c = MeanChanged(Render());
    EXPECT_GT(c.r, c.g + 40);
    EXPECT_GT(c.b, c.g + 20);
    P_RemoveMobj(mo);
}

TEST_F(model_draw, BigMeshDrawsWholeAndSkinsKeepTheirColour)
{
    // 3000 triangles: more than one unit holds.
    mobj_s *wall = Spawn(WALL_MD5);
    box_s got;
    const krag_test::view_frame_s frame = Render();
    const int n = Changed(frame, &got);
    const box_s want = Predict(wall, 40, 0, floor_h, floor_h + 40);
    model_test::ExpectInside(got, want);
    EXPECT_GT(n, 0.95f * want.Area());
    // Without the GLSL path the skin is lit, not drawn white.
    const krag_test::pixel_s c = MeanChanged(frame);
    EXPECT_GT(c.b, c.r + 20);
    EXPECT_GT(c.b, c.g + 20);
    P_RemoveMobj(wall);

    for (int type : { BOX_MD2, BOX_MD5 })
    {
        mobj_s *mo = Spawn(type);
        const krag_test::pixel_s red = MeanChanged(Render());
        EXPECT_GT(red.r, red.g + 20) << type;
        EXPECT_GT(red.r, red.b + 20) << type;
        P_RemoveMobj(mo);
    }
}

TEST_F(model_draw, FloorGlowLightsOnlyDownFacingNormals)
{
    // A dark room, a glow on its floor: of two squares that differ only in
    // their normals, the one facing down is lit and the one facing up is
    // not.
    sector_s *sec = camera.mo->subsector->sector;
    sec->props.lightlevel = 0;
    baseline = Render();

    auto mean = [&](int type, bool glow) {
        // The glow lights the floor and walls too: only the model's pixels
        // count, against the view with the glow alone.
        mobj_s *glower = glow ? Spawn(GLOWER, 32, 40) : nullptr;
        const krag_test::view_frame_s without = Render();
        mobj_s *mo = Spawn(type, 64);
        const krag_test::pixel_s c = model_test::MeanChanged(Render(), without);
        P_RemoveMobj(mo);
        if (glower)
            P_RemoveMobj(glower);
        return c.r + c.g + c.b;
    };
    const int up_dark = mean(FLAT_UP, false), up_glow = mean(FLAT_UP, true);
    const int down_dark = mean(FLAT_DOWN, false), down_glow = mean(FLAT_DOWN, true);
    EXPECT_EQ(up_glow, up_dark);
    EXPECT_GT(down_glow, down_dark + 30);
}

TEST_F(model_draw, PassesFollowTheDetailLevel)
{
    // A full-bright region: the light passes carry what is beyond full.
    sector_s *sec = camera.mo->subsector->sector;
    sec->props.lightlevel = 255;
    mobj_s *mo = Spawn(BOX_MD2);
    state_s *state = const_cast<state_s *>(mo->state);
    const int16_t bright = state->bright;
    state->bright = 255;
    auto units = [&]() {
        RGL_ClearUnitStats();
        Render();
        return RGL_UnitStats().units;
    };
    // A light beside it takes the sums beyond full.
    Spawn(LAMP, AHEAD - 24);
    mo->visibility = 0;
    const long long world = units();
    mo->visibility = 1;
    // Six strips a pass; at most 2 x 1 + 2 passes.
    const long long lit = units() - world;
    EXPECT_GT(lit, 6);
    EXPECT_LE(lit, 4 * 6);
    EXPECT_EQ(lit % 6, 0);
    mo->flags |= MF_FUZZY;
    EXPECT_EQ(units() - world, 6);
    state->bright = bright;
}

TEST_F(model_draw, MD2WeaponInItsBoxAndPasses)
{
    // A full-bright room and a lamp beside the gun take its light beyond
    // full.
    sector_s *sec = camera.mo->subsector->sector;
    sec->props.lightlevel = 255;
    mobj_s *lamp = Spawn(LAMP, 20, 20);
    lamp->visibility = 0;
    ASSERT_TRUE(camera.HoldWeapon("MD2_GUN"));
    camera.player->ready_wp = -1;
    RGL_ClearUnitStats();
    const krag_test::view_frame_s empty = Render();
    const long long without = RGL_UnitStats().units;

    camera.player->ready_wp = 0;
    RGL_ClearUnitStats();
    const krag_test::view_frame_s frame = Render();
    const long long gun = RGL_UnitStats().units - without;
    box_s got;
    ASSERT_GT(krag_test::ChangedPixels(empty, frame, &got), 0);
    // 40 ahead of the eye, 12 to the right, from the eye up by 8.
    model_test::ExpectInside(got, view.PredictAt(40, 12, 8, 8, eye, eye + 8));
    // Six strips a pass, more than one pass, at most detail + 3 = 4.
    EXPECT_GT(gun, 6);
    EXPECT_LE(gun, 4 * 6);
    EXPECT_EQ(gun % 6, 0);
}

TEST_F(model_draw, GLSLPathLightsModelsOnly)
{
    // Sprites and walls look the same with the path on; it links on
    // llvmpipe.
    mobj_s *barrel = Spawn(2035, AHEAD, 40);
    const krag_test::view_frame_s plain = Render();
    r_gl2_path = 1;
    ASSERT_TRUE(RGL_GL2Enabled());
    const krag_test::view_frame_s shaded = Render();
    box_s unused;
    EXPECT_EQ(krag_test::ChangedPixels(plain, shaded, &unused), 0);
    P_RemoveMobj(barrel);

    // A light beside the model brightens it.
    sector_s *sec = camera.mo->subsector->sector;
    sec->props.lightlevel = 64;
    baseline = Render();
    mobj_s *mo = Spawn(BOX_MD2);
    const krag_test::pixel_s dark = MeanChanged(Render());
    // The lamp lights the room too: only the model's pixels count, against
    // the view with the lamp alone.
    mobj_s *lamp = Spawn(LAMP, AHEAD - 40);
    mo->visibility = 0;
    const krag_test::view_frame_s lamp_alone = Render();
    mo->visibility = 1;
    const krag_test::pixel_s lit = model_test::MeanChanged(Render(), lamp_alone);
    EXPECT_GT(lit.r, dark.r + 20);
    P_RemoveMobj(lamp);
    P_RemoveMobj(mo);
}

TEST_F(model_draw, GLSLModelsKeepNoLightsOfTheModelBefore)
{
    // With dynamic lights off, a lamp lights nothing: not the MD5 box that
    // collects it whatever the setting, and so not the MD2 box drawn after
    // it either.
    r_gl2_path = 1;
    ASSERT_TRUE(RGL_GL2Enabled());
    use_dlights = 0;
    sector_s *sec = camera.mo->subsector->sector;
    sec->props.lightlevel = 64;
    mobj_s *md2 = Spawn(BOX_MD2, AHEAD, -30);
    Spawn(BOX_MD5, AHEAD + 40, 30);
    const box_s area = Predict(md2, 32, floor_h, floor_h + 40);
    auto mean_in_area = [&](const krag_test::view_frame_s &frame) {
        long sum = 0, n = 0;
        for (int y = int(area.y1) + 2; y < int(area.y2) - 2; y++)
            for (int x = int(area.x1) + 2; x < int(area.x2) - 2; x++)
            {
                const krag_test::pixel_s p = frame.At(x, y);
                sum += p.r + p.g + p.b;
                n++;
            }
        return n ? sum / n : 0;
    };
    const long without = mean_in_area(Render());
    mobj_s *lamp = Spawn(LAMP, AHEAD + 40, 50);
    const long with = mean_in_area(Render());
    EXPECT_EQ(with, without);
    P_RemoveMobj(lamp);
    use_dlights = 1;
}

TEST_F(model_draw, GLSLModelsKeepTheirOwnLightsInOneBatch)
{
    // The MD5 box beside a lamp is drawn first (it is farther), then the
    // MD2 box out of the lamp's reach: the MD5 box keeps its light.
    r_gl2_path = 1;
    ASSERT_TRUE(RGL_GL2Enabled());
    sector_s *sec = camera.mo->subsector->sector;
    sec->props.lightlevel = 64;
    mobj_s *md5 = Spawn(BOX_MD5, AHEAD + 60, 40);
    Spawn(BOX_MD2, AHEAD - 60, -90);
    const box_s area = Predict(md5, 32, floor_h, floor_h + 40);
    auto mean_in_area = [&](const krag_test::view_frame_s &frame) {
        long sum = 0, n = 0;
        for (int y = int(area.y1) + 2; y < int(area.y2) - 2; y++)
            for (int x = int(area.x1) + 2; x < int(area.x2) - 2; x++)
            {
                const krag_test::pixel_s p = frame.At(x, y);
                sum += p.r + p.g + p.b;
                n++;
            }
        return n ? sum / n : 0;
    };
    // 90 units from the MD5 box, 220 across from the MD2 box: beyond the
    // reach of its 200.
    mobj_s *lamp = Spawn(LAMP, AHEAD + 60, 130);
    lamp->visibility = 0;
    const long lit = mean_in_area(Render());
    // A light of no size is out: a removed object would stay linked until
    // the next tic sweeps it away.
    lamp->dlight.qty = 0;
    const long dark = mean_in_area(Render());
    EXPECT_GT(lit, dark + 20);
}

TEST_F(model_draw, GLSLPathSurvivesAModeChangeAndABrokenProgram)
{
    r_gl2_path = 1;
    ASSERT_TRUE(RGL_GL2Enabled());
    // A new mode replaces the context: the shader is built again in it.
    scrmode_c other(WIDTH * 2, HEIGHT * 2, 32, false), back(WIDTH, HEIGHT, 32, false);
    ASSERT_TRUE(R_ChangeResolution(&other));
    R_SoftInitResolution();
    ASSERT_TRUE(R_ChangeResolution(&back));
    R_SoftInitResolution();
    EXPECT_TRUE(RGL_GL2Enabled());
    mobj_s *mo = Spawn(BOX_MD2);
    mo->visibility = 0;
    baseline = Render();
    mo->visibility = 1;
    box_s got;
    EXPECT_GT(Changed(Render(), &got), 0);

    // A program that does not compile turns the path off.
    bmap_shader.deinit();
    bmap_shader.set_fragment_source("#version 120\nvoid main() { this is not glsl }\n");
    const std::string printed = krag_test::Printed([] { EXPECT_FALSE(RGL_GL2Enabled()); });
    EXPECT_NE(printed.find("Unable to compile shader"), std::string::npos) << printed;
    bmap_shader.set_fragment_source(nullptr);
    bmap_shader.deinit();
    EXPECT_TRUE(RGL_GL2Enabled());
}
}  // namespace

TEST_F(model_draw, CastDrawingIn2D)
{
    // The finale's cast: one frame flat on the 320 x 200 screen, at its
    // size times the type's scale.
    RGL_SetupMatrices2D();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> before(WIDTH * HEIGHT * 3), after(WIDTH * HEIGHT * 3);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, before.data());
    // Faces are culled by their winding, front faces clockwise: the box's
    // fans turned round so its +x face, the one the cast shows, is one.
    krag_test::md2_desc_s d = krag_test::BoxMD2(32, 40, 1);
    for (krag_test::md2_desc_s::strip_s &strip : d.strips)
        if (strip.fan)
            std::reverse(strip.points.begin() + 1, strip.points.end());
    const krag_test::model_bytes_t bytes = krag_test::WriteMD2(d);
    plib::mem_file_c f(bytes.data(), (int)bytes.size(), false);
    std::unique_ptr<md2_model_c> md(MD2_LoadModel(&f, "CASTMD2"));
    const mobjtype_c *info = mobjtypes.Lookup(BOX_MD2);
    MD2_RenderModel_2D(md.get(), W_ImageLookup("BOXASKN1", INS_Sprite, ILF_Null), 0, 160, 100, 1, 1,
                       info);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, after.data());
    int x1 = WIDTH, x2 = -1, y1 = HEIGHT, y2 = -1;
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
            if (memcmp(&before[(y * WIDTH + x) * 3], &after[(y * WIDTH + x) * 3], 3) != 0)
            {
                x1 = std::min(x1, x);
                x2 = std::max(x2, x);
                y1 = std::min(y1, y);
                y2 = std::max(y2, y);
            }
    ASSERT_GE(x2, 0) << "nothing drawn";
    // Box sides -16..16 across and 0..40 up from (160, 100).
    EXPECT_NEAR(x1, 144, 1);
    EXPECT_NEAR(x2, 175, 1);
    EXPECT_NEAR(y1, 100, 1);
    EXPECT_NEAR(y2, 139, 1);
}
