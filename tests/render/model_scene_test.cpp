// The model scene: the test writes models.wad (an MD2, an MD3 and an
// animated MD5 thing and an MD5 weapon, checkered skins as PNG lumps, the
// QSL things, weapon and images), mounts it over freedoom2 as render_bench
// --file does, and draws MAP01 from player 1's start with the models in a
// row ahead and the weapon in hand, with the GLSL path off and on. Each
// model alone must change pixels only inside its projected box; the counts
// are printed. With KRAG_RENDER_DUMP naming a directory, models.wad and
// the two views go there for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plib/image_data.h"
#include "plib/image_png.h"
#include "qsl/things.h"
#include "src/engine/con_var.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"
#include "src/render/r_main.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "tests/render/model_view.h"
#include "tests/support/model_files.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"
#include "tests/support/wad_writer.h"

namespace
{
// The window and the projection that predicts the boxes must use the same size.
constexpr int WIDTH = 640, HEIGHT = 480;

// A 32 x 32 checkerboard of the colour and white, as a PNG file.
std::string CheckerPng(int rgb)
{
    plib::image_data_c img(32, 32, 3);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
        {
            unsigned char *p = img.pixels + (y * 32 + x) * 3;
            // The squares are 8 pixels wide. Pixel (0, 0) is white and (8, 0) has the sum 1, so it
            // takes the colour.
            const bool white = ((x / 8) + (y / 8)) % 2 == 0;
            p[0] = white ? 255 : (unsigned char)(rgb >> 16);
            p[1] = white ? 255 : (unsigned char)(rgb >> 8);
            p[2] = white ? 255 : (unsigned char)rgb;
        }
    // PNG_Save writes to a stream, so the bytes go through a temporary file and are read back from
    // its start.
    FILE *fp = tmpfile();
    plib::PNG_Save(fp, &img, 6);
    std::string bytes;
    rewind(fp);
    // c is an int so that a byte of 255 is not taken for EOF.
    for (int c; (c = fgetc(fp)) != EOF;)
        bytes += (char)c;
    fclose(fp);
    return bytes;
}

// The MD5 thing: a box of two joints whose upper half sways from side to
// side over four frames.
std::string SwayingMD5()
{
    krag_test::md5_mesh_s m;
    m.shader = "BOXCSKIN.png";
    for (int v = 0; v < 8; v++)
    {
        m.verts.push_back({ (v & 1) ? 1.0f : 0.0f, (v & 2) ? 1.0f : 0.0f, (float)v, 1 });
        const bool top = (v & 4) != 0;
        // Each vertex hangs on one weight, and a weight's position is relative to its joint. The
        // top joint is at z = 20, so another 20 puts the top corners at 40. The sides are 24 wide,
        // so a sway of 4 reaches 12 + 4 = 16 and stays inside the 32-wide box that the scene test
        // predicts.
        m.weights.push_back({ top ? 1 : 0, 1.0f,
                              { (v & 1) ? 12.0f : -12.0f, (v & 2) ? 12.0f : -12.0f, top ? 20.0f : 0.0f } });
    }
    const int faces[6][4] = { { 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 },
                              { 2, 6, 7, 3 }, { 0, 4, 6, 2 }, { 1, 3, 7, 5 } };
    for (const auto &q : faces)
    {
        // Each side's four corners are cut along the diagonal from the first to the third, which
        // gives 12 triangles.
        m.tris.push_back({ q[0], q[1], q[2] });
        m.tris.push_back({ q[0], q[2], q[3] });
    }
    return krag_test::WriteMD5Mesh({ { "base", -1, { 0, 0, 0 }, { 0, 0, 0 } },
                                     { "top", 0, { 0, 0, 20 }, { 0, 0, 0 } } },
                                   { m });
}

// Flag 2 animates just the y of the top joint, and the base joint stays still. The joints must
// agree with those of the mesh, so both the swaying box and the heavy cylinder name theirs base
// and top.
std::string SwayAnim()
{
    // The top joint's y moves -4, 0, 4, 0.
    return krag_test::WriteMD5Anim({ { "base", -1, 0, 0, { 0, 0, 0 }, { 0, 0, 0 } },
                                     { "top", 0, 2, 0, { 0, 0, 20 }, { 0, 0, 0 } } },
                                   { { -4 }, { 0 }, { 4 }, { 0 } }, 1);
}

// Writes the lumps of the scene and returns the path for mounting. The MD2 and MD3 things find
// their skins by model name and slot, as in BOXASKN1, while an MD5 mesh names its image itself.
// The weapon's MODEL_FORWARD and MODEL_SIDE must agree with the numbers given to PredictAt in the
// test.
std::string ModelsWad(const std::string &path)
{
    krag_test::wad_writer_c wad;
    wad.Add("BOXAMD2", krag_test::WriteMD2(krag_test::BoxMD2(32, 40, 2)))
        .Add("BOXBMD3", krag_test::WriteMD3(krag_test::BoxMD3(32, 40, 2)))
        .Add("BOXCMD5", SwayingMD5())
        .Add("BOXCANIM", SwayAnim())
        .Add("GUNMMD5", krag_test::BoxMD5(8, 8, "GUNMSKIN"))
        .Add("GUNMANIM", krag_test::WriteMD5Anim({ { "origin", -1, 0, 0, { 0, 0, 0 }, { 0, 0, 0 } } },
                                                 { {}, {} }, 0))
        .Add("BOXASKIN", CheckerPng(0xC02020))
        .Add("BOXBSKIN", CheckerPng(0x20A020))
        .Add("BOXCSKIN", CheckerPng(0x2040D0))
        .Add("GUNMSKIN", CheckerPng(0xD0A020))
        .Add("QSLIMAGE", "<IMAGES>\n"
                         "[spr:BOXASKN1] IMAGE_DATA = LUMP:PNG:BOXASKIN;\n"
                         "[spr:BOXBSKN1] IMAGE_DATA = LUMP:PNG:BOXBSKIN;\n"
                         "[spr:BOXCSKIN] IMAGE_DATA = LUMP:PNG:BOXCSKIN;\n"
                         "[spr:GUNMSKIN] IMAGE_DATA = LUMP:PNG:GUNMSKIN;\n")
        .Add("QSLTHING", "<THINGS>\n"
                         "[MODEL_MD2:9200]\nRADIUS=16;\nHEIGHT=40;\n"
                         "STATES(SPAWN)=BOXA:@1:6:NORMAL:NOTHING,BOXA:@2:6:NORMAL:NOTHING;\n"
                         "[MODEL_MD3:9201]\nRADIUS=16;\nHEIGHT=40;\n"
                         "STATES(SPAWN)=BOXB:@1:-1:NORMAL:NOTHING;\n"
                         "[MODEL_MD5:9202]\nRADIUS=16;\nHEIGHT=40;\n"
                         "STATES(SPAWN)=BOXC:%BOXCANIM%1:4:NORMAL:NOTHING,"
                         "BOXC:%BOXCANIM%2:4:NORMAL:NOTHING,BOXC:%BOXCANIM%3:4:NORMAL:NOTHING,"
                         "BOXC:%BOXCANIM%4:4:NORMAL:NOTHING;\n")
        .Add("QSLWEAP", "<WEAPONS>\n[MODEL_GUN]\nAMMOTYPE=NOAMMO;\nMODEL_FORWARD=40;\nMODEL_SIDE=12;\n"
                        "STATES(UP)=GUNM:%GUNMANIM%1:1:NORMAL:RAISE;\n"
                        "STATES(DOWN)=GUNM:%GUNMANIM%1:1:NORMAL:LOWER;\n"
                        "STATES(READY)=GUNM:%GUNMANIM%1:1:NORMAL:READY;\n"
                        "STATES(ATTACK)=GUNM:%GUNMANIM%2:4:NORMAL:NOTHING;\n");
    EXPECT_TRUE(wad.WriteTo(path));
    return path;
}

// The benchmark's heavy model: a cylinder of 3000 triangles, 16 across
// and 48 tall, whose upper half sways with the animation above.
std::string HeavyWad(const std::string &path)
{
    krag_test::md5_mesh_s m;
    m.shader = "BOXCSKIN";
    // 50 columns by 30 rows of two triangles each make 3000.
    const int cols = 50, rows = 30;
    // Both loops include their last value. The extra column repeats the positions of the first
    // with a texture coordinate of 1 instead of 0, so the skin closes at the seam.
    for (int r = 0; r <= rows; r++)
        for (int c = 0; c <= cols; c++)
        {
            const double a = 2 * M_PI * c / cols;
            const float z = 48.0f * r / rows;
            const bool top = z > 20;
            // The weight list's size is read before the new weight is added, so it is the number
            // that this vertex's one weight is about to get.
            m.verts.push_back({ (float)c / cols, (float)r / rows, (float)m.weights.size(), 1 });
            m.weights.push_back({ top ? 1 : 0, 1.0f,
                                  { float(16 * std::cos(a)), float(16 * std::sin(a)), top ? z - 20 : z } });
        }
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
        {
            // A row holds cols + 1 = 51 vertices. The first cell has a = 0, b = 1, d = 51 and e =
            // 52, and its triangles are 0, 1, 52 and 0, 52, 51.
            const int a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
            m.tris.push_back({ a, b, e });
            m.tris.push_back({ a, e, d });
        }
    krag_test::wad_writer_c wad;
    wad.Add("HEAVMD5", krag_test::WriteMD5Mesh({ { "base", -1, { 0, 0, 0 }, { 0, 0, 0 } },
                                                 { "top", 0, { 0, 0, 20 }, { 0, 0, 0 } } },
                                               { m }))
        .Add("BOXCANIM", SwayAnim())
        .Add("BOXCSKIN", CheckerPng(0x2040D0))
        .Add("QSLIMAGE", "<IMAGES>\n[spr:BOXCSKIN] IMAGE_DATA = LUMP:PNG:BOXCSKIN;\n")
        .Add("QSLTHING", "<THINGS>\n[MODEL_HEAVY:9210]\nRADIUS=16;\nHEIGHT=48;\n"
                         "STATES(SPAWN)=HEAV:%BOXCANIM%1:4:NORMAL:NOTHING,"
                         "HEAV:%BOXCANIM%2:4:NORMAL:NOTHING,HEAV:%BOXCANIM%3:4:NORMAL:NOTHING;\n");
    EXPECT_TRUE(wad.WriteTo(path));
    return path;
}

std::string DumpDir()
{
    const char *dump = std::getenv("KRAG_RENDER_DUMP");
    // An empty variable counts as unset. The slash is added for the user's directory, while
    // TempDir brings its own.
    return dump && dump[0] ? std::string(dump) + "/" : testing::TempDir();
}
}  // namespace

// For each drawing path the test takes one picture without models, then shows a single model at a
// time and compares. The weapon goes through the same comparison, and a last picture with
// everything visible is written out.
TEST(model_scene, EveryModelSkinnedInsideItsBox)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP() << "freedoom2 is not installed";
    const std::string wad = ModelsWad(DumpDir() + "models.wad");
    // For render_bench --file md5_heavy.wad --copies 20.
    HeavyWad(DumpDir() + "md5_heavy.wad");
    krag_test::OpenRenderWindow(WIDTH, HEIGHT);
    ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir(), { wad }));
    krag_test::StartViewLevel("MAP01");
    const spawnpoint_t *start = G_FindCoopPlayer(1);
    ASSERT_NE(start, nullptr);
    krag_test::view_camera_c camera;
    camera.Place(start->x, start->y, start->angle);
    // The level's own objects are hidden, since they could cover a model or change between two
    // pictures. This must come before PlaceModelThings, or the models would be hidden as well.
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        if (mo != camera.mo)
            mo->visibility = 0;
    const char *weapon = krag_test::FirstModelWeapon();
    ASSERT_TRUE(weapon);
    ASSERT_TRUE(camera.HoldWeapon(weapon));

    const model_test::view_geometry_s view = { WIDTH, HEIGHT, start->x, start->y,
                                               camera.mo->z + krag_test::view_camera_c::EYE_HEIGHT,
                                               start->angle };
    const std::vector<mobj_s *> placed = krag_test::PlaceModelThings(camera, 1);
    ASSERT_EQ(placed.size(), 3u);

    for (int gl2 : { 0, 1 })
    {
        r_gl2_path = gl2;
        if (gl2)
        {
            ASSERT_TRUE(RGL_GL2Enabled());
        }
        // Needed on the second pass too, because the first one ends with everything visible.
        for (mobj_s *mo : placed)
            mo->visibility = 0;
        // With -1 no weapon is in hand, so the reference picture shows the bare level. It is taken
        // anew for each path, as the two need not draw the level alike.
        camera.player->ready_wp = -1;
        const krag_test::view_frame_s empty = krag_test::RenderView(camera, krag_test::SENTINEL);

        for (mobj_s *mo : placed)
        {
            mo->visibility = 1;
            model_test::box_s got;
            const int n = krag_test::ChangedPixels(empty, krag_test::RenderView(camera, krag_test::SENTINEL), &got);
            const model_test::box_s want = view.Predict(mo, 32, 32, mo->z, mo->z + 40);
            std::printf("r_gl2_path %d, %s: %d changed pixels inside (%.0f %.0f)-(%.0f %.0f)\n", gl2,
                        mo->info->name.c_str(), n, want.x1, want.y1, want.x2, want.y2);
            // Staying inside the box is not enough, since a model that is not drawn would pass.
            // More than half of the box must change as well.
            EXPECT_GT(n, 0.5f * want.Area()) << mo->info->name;
            model_test::ExpectInside(got, want);
            // Hidden again so that the next comparison sees one model.
            mo->visibility = 0;
        }

        // Slot 0 brings back the weapon taken up before the loop, while the three things are still
        // hidden.
        camera.player->ready_wp = 0;
        model_test::box_s got;
        const int n = krag_test::ChangedPixels(empty, krag_test::RenderView(camera, krag_test::SENTINEL), &got);
        // The weapon box: 40 ahead of the eye, 12 to the right, from the
        // eye up by 8.
        const model_test::box_s want = view.PredictAt(40, 12, 8, 8, view.eye, view.eye + 8);
        std::printf("r_gl2_path %d, %s: %d changed pixels inside (%.0f %.0f)-(%.0f %.0f)\n", gl2, weapon,
                    n, want.x1, want.y1, want.x2, want.y2);
        EXPECT_GT(n, 0.5f * want.Area());
        model_test::ExpectInside(got, want);

        for (mobj_s *mo : placed)
            mo->visibility = 1;
        const std::string png = DumpDir() + "models_gl2_" + std::to_string(gl2) + ".png";
        EXPECT_TRUE(krag_test::RenderView(camera, krag_test::SENTINEL).WritePng(png));
        std::printf("Wrote %s\n", png.c_str());
    }
    // The setting is global, so it goes back to 0 for whatever runs next in this program.
    r_gl2_path = 0;
    P_RemoveAllMobjs();
    krag_test::CloseRenderWindow();
}
