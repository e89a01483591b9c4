// Keyframe models and model definitions: the normal tables, MD2 and MD3
// lumps read into the one form (counts, names, decoded vertices, flipped t,
// strips and fans, used normals), every kind of broken lump refused with a
// message naming it, and definitions over freedoom2 with QSL lumps: the
// lump order MD3, MD2, MD5, skins, named frames, and precaching.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "plib/file.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/system/i_system.h"
#include "src/play/p_mobj.h"
#include "md5_conv/md5_model.h"
#include "src/render/r_md2.h"
#include "src/render/r_md5.h"
#include "src/render/r_model.h"
#include "src/render/w_image.h"
#include "tests/play/level_harness.h"
#include "tests/support/fatal.h"
#include "tests/support/model_files.h"

using krag_test::model_bytes_t;

namespace
{
// Wraps the bytes in a memory file and hands it to the loader, as LoadMD3 below does for the other
// format. The caller owns the model that comes back, so the tests hold it in a unique_ptr or
// delete it. The name is what the error messages print after "lump".
md2_model_c *LoadMD2(const model_bytes_t &bytes, const char *name = "TESTMD2")
{
    plib::mem_file_c f(bytes.data(), (int)bytes.size(), false);
    return MD2_LoadModel(&f, name);
}

md2_model_c *LoadMD3(const model_bytes_t &bytes, const char *name = "TESTMD3")
{
    plib::mem_file_c f(bytes.data(), (int)bytes.size(), false);
    return MD3_LoadModel(&f, name);
}

// Serves two ends: the dot of a vector with itself is its squared length, and the dot of two unit
// vectors is the cosine of the angle between them.
float Dot(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
}  // namespace

// The 27 groups hold eight normal numbers each, one for each octant. The first number must lie in
// the all-positive octant, and the other seven must be the same direction with some signs turned.
TEST(model_normals, TableIsUnitAndGroupsMirrorTheirFirstNormal)
{
    for (int i = 0; i < MD2_NUM_NORMALS; i++)
        EXPECT_NEAR(std::sqrt(Dot(md2_normals[i], md2_normals[i])), 1.0, 1e-5) << i;

    for (int g = 0; g < 27; g++)
    {
        const float *first = md2_normals[md2_normal_groups[g][0]];
        EXPECT_TRUE(first[0] >= 0 && first[1] >= 0 && first[2] >= 0) << "set " << g;
        for (int o = 0; o < 8; o++)
        {
            // The octant number is three sign bits: 4 turns x, 2 turns y and 1 turns z. Octant 5
            // is 4 + 1, so it wants (-x, y, -z) of the first normal. A zero component is the same
            // either way.
            const float want[3] = { (o & 4) ? -first[0] : first[0], (o & 2) ? -first[1] : first[1],
                                    (o & 1) ? -first[2] : first[2] };
            const float *got = md2_normals[md2_normal_groups[g][o]];
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(got[k], want[k], 1e-6) << "set " << g << " octant " << o;
        }
    }
}

TEST(model_normals, MD3DirectionsMapToANearNormal)
{
    // Every encodable direction (the halved bytes' grid over the sphere)
    // lands on an MD2 normal close to it: the table's normals lie at most
    // about 11 degrees apart, the grid's own step is under 3.
    double worst = 0;
    // 64 by 128 steps make 8192 directions. The zenith stops one step short of straight down (63 *
    // 180 / 64 is about 177 degrees), which is why the pole has a check of its own at the end.
    for (int r = 0; r < 64; r++)
        for (int c = 0; c < 128; c++)
        {
            const double zen = r * M_PI / 64, azi = c * M_PI / 64;
            const float dir[3] = { (float)(std::cos(azi) * std::sin(zen)),
                                   (float)(std::sin(azi) * std::sin(zen)), (float)std::cos(zen) };
            // The function takes the bytes as stored in the lump, where 128 stands for half a
            // turn. Doubling the grid numbers gives the even bytes: r = 32 is byte 64, a zenith of
            // 90 degrees.
            const int n = MD3_NormalToMD2(2 * r, 2 * c);
            ASSERT_GE(n, 0);
            ASSERT_LT(n, MD2_NUM_NORMALS);
            // Rounding can leave the dot a hair above 1, where acos gives NaN. Since std::max
            // keeps its first argument when compared with NaN, such a result would vanish without
            // notice, so the value is clamped first.
            worst = std::max(worst, std::acos(std::min(1.0f, Dot(dir, md2_normals[n]))) * 180 / M_PI);
        }
    EXPECT_LT(worst, 15.0);
    // Straight up and straight down.
    EXPECT_EQ(MD3_NormalToMD2(0, 0), 5);
    // Byte 128 is a zenith of 180 degrees, just past the grid above. The numbers 5 (up) and 84
    // (down) come back in the box tests below.
    EXPECT_EQ(MD3_NormalToMD2(128, 0), 84);
}

// The box is 32 wide and 40 tall with three frames. Each of its six sides is one command of four
// points, which gives 24 points over the 8 corners that a frame stores.
TEST(model_load, MD2BoxDecodes)
{
    std::unique_ptr<md2_model_c> md(LoadMD2(krag_test::WriteMD2(krag_test::BoxMD2(32, 40, 3))));
    EXPECT_EQ(md->num_frames, 3);
    EXPECT_EQ(md->num_strips, 6);
    EXPECT_EQ(md->num_points, 24);
    EXPECT_EQ(md->verts_per_frame, 8);
    EXPECT_STREQ(md->frames[0].name, "frame1");
    EXPECT_STREQ(md->frames[2].name, "frame3");
    // The lookup ignores case and gives a number counted from 0, so "FRAME2" finds frame2 at 1. A
    // name that no frame has gives -1.
    EXPECT_EQ(MD2_FindFrame(md.get(), "FRAME2"), 1);
    EXPECT_EQ(MD2_FindFrame(md.get(), "frame9"), -1);

    // Strips and fans alternate, each four consecutive points.
    for (int i = 0; i < 6; i++)
    {
        // In the lump the sign of a command's count picks the mode: positive is a strip, negative
        // a fan. The loaded count is positive for both.
        EXPECT_EQ(md->strips[i].mode, (GLenum)((i % 2) ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP)) << i;
        EXPECT_EQ(md->strips[i].count, 4);
        EXPECT_EQ(md->strips[i].first, 4 * i);
    }
    // t is flipped: the file's 0 is 1 here.
    EXPECT_FLOAT_EQ(md->points[0].skin_t, 1.0f);
    EXPECT_FLOAT_EQ(md->points[2].skin_t, 0.0f);
    EXPECT_FLOAT_EQ(md->points[1].skin_s, 1.0f);

    // Corner 7 is (+16, +16, top) with the top growing a unit per frame.
    const md2_vertex_c &v = md->frames[2].vertices[7];
    // MD2 keeps positions as bytes with a scale and an offset for each frame, so the decoded
    // values are compared with a small tolerance. The third frame's top is 40 + 2 = 42.
    EXPECT_NEAR(v.x, 16, 1e-4);
    EXPECT_NEAR(v.y, 16, 1e-4);
    EXPECT_NEAR(v.z, 42, 1e-4);
    EXPECT_NEAR(md->frames[0].vertices[0].x, -16, 1e-4);
    EXPECT_EQ(v.normal_idx, 5);
    // The list holds each normal that the frame uses once, in rising order here, and ends with -1.
    // Eight corners pointing up or down therefore leave two entries and the end mark.
    EXPECT_EQ(md->frames[0].used_normals, (std::vector<short>{ 5, 84, -1 }));
}

// An MD3 has plain triangles instead of GL commands, so each of the 12 becomes a strip of three
// points. That makes 36 points which still share the 8 vertices of a frame.
TEST(model_load, MD3BoxDecodes)
{
    std::unique_ptr<md2_model_c> md(LoadMD3(krag_test::WriteMD3(krag_test::BoxMD3(32, 40, 2))));
    EXPECT_EQ(md->num_frames, 2);
    EXPECT_EQ(md->num_strips, 12);
    EXPECT_EQ(md->num_points, 36);
    EXPECT_EQ(md->verts_per_frame, 8);
    EXPECT_STREQ(md->frames[1].name, "frame2");
    for (int k = 0; k < 12; k++)
    {
        EXPECT_EQ(md->strips[k].mode, (GLenum)GL_TRIANGLE_STRIP);
        EXPECT_EQ(md->strips[k].count, 3);
        EXPECT_EQ(md->strips[k].first, 3 * k);
    }
    // Triangle 0 is corners 0, 1, 3: their texture coordinates, t flipped.
    EXPECT_EQ(md->points[2].vert_idx, 3);
    EXPECT_FLOAT_EQ(md->points[2].skin_s, 1.0f);
    EXPECT_FLOAT_EQ(md->points[2].skin_t, 0.0f);
    EXPECT_FLOAT_EQ(md->points[0].skin_t, 1.0f);
    // Corner numbers are bits: 1 is +x, 2 is +y and 4 is the top. Corner 6 is 4 + 2, so it sits at
    // x = -16, y = +16 on the top, which is 40 + 1 = 41 in the second frame.
    const md2_vertex_c &v = md->frames[1].vertices[6];
    EXPECT_FLOAT_EQ(v.x, -16);
    EXPECT_FLOAT_EQ(v.y, 16);
    EXPECT_FLOAT_EQ(v.z, 41);
    EXPECT_EQ(v.normal_idx, 5);
}

// Normals belong to a frame and not to the model: changing the second frame must leave the first
// frame's list as it was.
TEST(model_load, MD3DistinctNormalsPerFrame)
{
    krag_test::md3_desc_s d = krag_test::BoxMD3(32, 40, 2);
    // Frame 2's vertices point down and along +x.
    for (size_t i = 0; i < d.frames[1].size(); i++)
    {
        // The first byte is the zenith and the second the azimuth. Byte 128 is straight down
        // (normal 84), and 64 is 90 degrees, which with azimuth 0 points along +x (normal 52).
        d.frames[1][i].n1 = (i % 2) ? 128 : 64;
        d.frames[1][i].n2 = 0;
    }
    std::unique_ptr<md2_model_c> md(LoadMD3(krag_test::WriteMD3(d)));
    EXPECT_EQ(md->frames[0].used_normals, (std::vector<short>{ 5, -1 }));
    EXPECT_EQ(md->frames[1].used_normals, (std::vector<short>{ 52, 84, -1 }));
}

TEST(model_load, MD3ExtraMeshesWarn)
{
    krag_test::md3_desc_s d = krag_test::BoxMD3(32, 40, 1);
    d.meshes = 2;
    std::unique_ptr<md2_model_c> md;
    // The model is stored through the captured pointer while Printed collects the text, so both
    // the warning and the loaded result can be checked afterwards. The 12 strips show that one
    // mesh was taken.
    const std::string printed = krag_test::Printed([&] { md.reset(LoadMD3(krag_test::WriteMD3(d))); });
    EXPECT_NE(printed.find("Ignoring extra meshes in MD3 model."), std::string::npos) << printed;
    EXPECT_EQ(md->num_strips, 12);
}

// A broken lump stops the program with a message naming it; never a read
// past its end.
struct corrupt_case_s
{
    // A label for the case, shown when its check fails.
    const char *what;
    // Damages a sound lump in place. The lambdas in the tables capture nothing, so they convert to
    // this plain function pointer.
    void (*breaks)(model_bytes_t &b);
    // The text the fatal error must give. Several cases hold just the part up to the name of the
    // broken piece and leave out sizes and offsets.
    const char *message;
};

// Each case changes one thing in a sound lump, so the refusal can come from nothing else. The
// suite name ends in DeathTest, which makes GoogleTest run it ahead of the ordinary suites.
TEST(model_load_DeathTest, BrokenMD2LumpsAreRefused)
{
    // The commands follow the 68-byte header. Word 68 is the first strip's count, and each point
    // after it is s, t and a vertex number, so the first vertex number lies at 68 + 12. A count of
    // -5000 is a fan of 5000 points. The most negative int has no positive twin in 32 bits, yet
    // the message must still print 2147483648.
    const corrupt_case_s cases[] = {
        { "ident", [](model_bytes_t &b) { b[0] = 'X'; }, "MD2_LoadModel: lump is not an MD2 model!" },
        { "version", [](model_bytes_t &b) { krag_test::PutModelInt(b, 4, 7); },
          "MD2_LoadModel: strange version!" },
        { "short header", [](model_bytes_t &b) { b.resize(40); },
          "MD2_LoadModel: lump BADMD2: the header (1 of 68 bytes at 0) runs past the lump's end" },
        { "negative vertices",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, krag_test::MD2_OFS_VERTS, -1); },
          "MD2_LoadModel: lump BADMD2: negative vertices per frame (-1)" },
        { "negative GL command count",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, krag_test::MD2_OFS_NUM_GLCMDS, -5); },
          "MD2_LoadModel: lump BADMD2: negative count of the GL commands (-5)" },
        { "GL commands past the end",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, krag_test::MD2_OFS_GLCMDS, 1 << 30); },
          "MD2_LoadModel: lump BADMD2: the GL commands" },
        { "negative frames offset",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, krag_test::MD2_OFS_FRAMES, -8); },
          "MD2_LoadModel: lump BADMD2: negative offset of the frames (-8)" },
        { "too many frames",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, krag_test::MD2_OFS_NUM_FRAMES, 4); },
          "MD2_LoadModel: lump BADMD2: the frames" },
        { "huge vertex count",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, krag_test::MD2_OFS_VERTS, 0x7FFFFFFF); },
          "MD2_LoadModel: lump BADMD2: the frames" },
        { "frames whose size overflows",
          [](model_bytes_t &b) {
              // A frame takes 40 + 4 * 1835102822 = 7340411328 bytes. Times 1409286144 frames that
              // is about 1.03e19, past the largest signed 64-bit number (about 9.22e18), and its
              // low 32 bits are all zero. A size computed with wrap-around would thus look
              // negative or empty and slip by a simple comparison with the lump's length.
              krag_test::PutModelInt(b, krag_test::MD2_OFS_NUM_FRAMES, 1409286144);
              krag_test::PutModelInt(b, krag_test::MD2_OFS_VERTS, 1835102822);
          },
          "MD2_LoadModel: lump BADMD2: the frames" },
        { "truncated frames", [](model_bytes_t &b) { b.resize(b.size() - 3); },
          "MD2_LoadModel: lump BADMD2: the frames" },
        { "strip past the commands", [](model_bytes_t &b) { krag_test::PutModelInt(b, 68, 200); },
          "MD2_LoadModel: lump BADMD2: a strip of 200 points runs past the GL commands" },
        { "strip larger than a unit", [](model_bytes_t &b) { krag_test::PutModelInt(b, 68, -5000); },
          "MD2_LoadModel: lump BADMD2: a strip of 5000 points, more than a render unit holds (4096)" },
        { "most negative strip",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, 68, (int32_t)0x80000000); },
          "MD2_LoadModel: lump BADMD2: a strip of 2147483648 points, more than a render unit "
          "holds (4096)" },
        { "vertex index", [](model_bytes_t &b) { krag_test::PutModelInt(b, 68 + 12, 8); },
          "MD2_LoadModel: lump BADMD2: a point names vertex 8 of 8" },
        { "negative vertex index", [](model_bytes_t &b) { krag_test::PutModelInt(b, 68 + 12, -1); },
          "MD2_LoadModel: lump BADMD2: a point names vertex -1 of 8" },
    };
    const model_bytes_t good = krag_test::WriteMD2(krag_test::BoxMD2(32, 40, 3));
    for (const corrupt_case_s &c : cases)
    {
        // A fresh copy for each case keeps the damage from adding up.
        model_bytes_t b = good;
        c.breaks(b);
        KRAG_EXPECT_FATAL(delete LoadMD2(b, "BADMD2"), c.message) << c.what;
    }

    model_bytes_t bad_normal = good;
    // Six commands of 1 + 4 * 3 words make 78, and the closing zero makes 79. The 40 bytes after
    // them are the first frame's scale, offset and name.
    const int first_vertex = 68 + 4 * 79 + 40;  // after the 79 command words
    // A vertex is three position bytes and then the normal number. Valid numbers run from 0 to
    // 161, so 162 is the first one outside the table.
    bad_normal[first_vertex + 3] = 162;
    KRAG_EXPECT_FATAL(delete LoadMD2(bad_normal, "BADMD2"),
                      "MD2_LoadModel: lump BADMD2: normal index 162 in frame 1 (the table has 162)");
}

TEST(model_load_DeathTest, BrokenMD3LumpsAreRefused)
{
    const model_bytes_t good = krag_test::WriteMD3(krag_test::BoxMD3(32, 40, 2));
    // The offsets follow from the writer's layout: a header of 108 bytes, two frame records of 56,
    // then the mesh at 220. Inside the mesh the frame count is at 72, the vertex count at 80, the
    // triangle count at 84 and the triangle offset at 88. The triangles start at 108, so 108 + 4
    // is the second corner of triangle 0. The vertices come last, which is why cutting one byte
    // hits them.
    const corrupt_case_s cases[] = {
        { "ident", [](model_bytes_t &b) { b[3] = '2'; }, "MD3_LoadModel: lump is not an MD3 model!" },
        { "version", [](model_bytes_t &b) { krag_test::PutModelInt(b, 4, 16); },
          "MD3_LoadModel: strange version!" },
        { "short header", [](model_bytes_t &b) { b.resize(100); },
          "MD3_LoadModel: lump BADMD3: the header" },
        { "no mesh", [](model_bytes_t &b) { krag_test::PutModelInt(b, krag_test::MD3_OFS_NUM_MESHES, 0); },
          "MD3_LoadModel: lump BADMD3: the model has no mesh" },
        { "negative meshes",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, krag_test::MD3_OFS_NUM_MESHES, -2); },
          "MD3_LoadModel: lump BADMD3: negative mesh count (-2)" },
        { "frames table past the end",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, krag_test::MD3_OFS_NUM_FRAMES, 1000000); },
          "MD3_LoadModel: lump BADMD3: the frames" },
        { "meshes past the end",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, krag_test::MD3_OFS_MESHES, 0x10000000); },
          "MD3_LoadModel: lump BADMD3: the mesh header" },
        { "more mesh frames than the table",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, 108 + 2 * 56 + 72, 3); },
          "MD3_LoadModel: lump BADMD3: the mesh has 3 frames, the model's table 2" },
        { "negative vertex count", [](model_bytes_t &b) { krag_test::PutModelInt(b, 108 + 2 * 56 + 80, -8); },
          "MD3_LoadModel: lump BADMD3: negative vertex count (-8)" },
        { "triangles past the end",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, 108 + 2 * 56 + 84, 100000); },
          "MD3_LoadModel: lump BADMD3: the triangles" },
        { "negative triangle offset",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, 108 + 2 * 56 + 88, -4); },
          "MD3_LoadModel: lump BADMD3: negative triangle offset (-4)" },
        { "truncated vertices", [](model_bytes_t &b) { b.resize(b.size() - 1); },
          "MD3_LoadModel: lump BADMD3: the vertices" },
        { "triangle index", [](model_bytes_t &b) { krag_test::PutModelInt(b, 108 + 2 * 56 + 108, 8); },
          "MD3_LoadModel: lump BADMD3: triangle 0 names vertex 8 of 8" },
        { "negative triangle index",
          [](model_bytes_t &b) { krag_test::PutModelInt(b, 108 + 2 * 56 + 108 + 4, -3); },
          "MD3_LoadModel: lump BADMD3: triangle 0 names vertex -3 of 8" },
    };
    for (const corrupt_case_s &c : cases)
    {
        model_bytes_t b = good;
        c.breaks(b);
        KRAG_EXPECT_FATAL(delete LoadMD3(b, "BADMD3"), c.message) << c.what;
    }
}

// Model definitions over freedoom2: a PWAD with the model lumps, their
// skins as QSL images and a thing whose states name the model.
class model_defs : public play_test::freedoom2_test_c
{
protected:
    // Objects that a test created are removed before the base fixture takes its own state down.
    void TearDown() override
    {
        P_RemoveAllMobjs();
        play_test::freedoom2_test_c::TearDown();
    }

    // Adds the definition lumps to the test's models, writes the PWAD and mounts it over
    // freedoom2. It returns void because ASSERT_TRUE needs that, and a failed assertion leaves
    // this function but not the test that called it.
    void Mount(krag_test::wad_writer_c &wad, const std::string &things, const std::string &images)
    {
        wad.Add("QSLTHING", "<THINGS>\n" + things).Add("QSLIMAGE", "<IMAGES>\n" + images);
        const std::string path = dir.File("models.wad");
        ASSERT_TRUE(wad.WriteTo(path));
        play_test::MountGame(krag_test::FREEDOOM2, { path }, cache.Path());
        // The user images are created before the models are set up. Printed is used here just to
        // keep the start-up text out of the test log, and its result is dropped.
        krag_test::Printed([] {
            W_ImageCreateUser();
            W_InitModels();
        });
    }

    // Turns a model name into the number that W_GetModel takes, by a search through the names the
    // definitions brought in. The result is -1 when no definition uses the name.
    static int ModelNumber(const char *name)
    {
        for (size_t i = 0; i < qsl_model_names.size(); i++)
            if (qsl_model_names[i] == name)
                return (int)i;
        return -1;
    }

    // Builds one thing entry: Thing("BOX_THING", 9100, s) starts with [BOX_THING:9100] and puts s
    // in as the idle states.
    static std::string Thing(const char *name, int number, const char *states)
    {
        return "[" + std::string(name) + ":" + std::to_string(number) +
               "]\nRADIUS=16;\nHEIGHT=40;\nSTATES(IDLE)=" + states + ";\n";
    }

    static std::string Skin(const char *name, const char *colour = "#FF0000")
    {
        return "[spr:" + std::string(name) + "] IMAGE_DATA = COLOUR:" + colour + ";\n";
    }
};

// The two BOXM lumps differ in frames (2 and 3) and strips (6 and 12), so the counts tell which
// one was loaded. Both formats end up as MODEL_MD2, and the type alone would not show it.
TEST_F(model_defs, MD3WinsOverMD2AndSkinsLoad)
{
    krag_test::wad_writer_c wad;
    wad.Add("BOXMMD2", krag_test::WriteMD2(krag_test::BoxMD2(32, 40, 2)))
        .Add("BOXMMD3", krag_test::WriteMD3(krag_test::BoxMD3(32, 40, 3)))
        .Add("TWOMMD2", krag_test::WriteMD2(krag_test::BoxMD2(32, 40, 2)));
    Mount(wad,
          Thing("BOX_THING", 9100, "BOXM:@1:-1:NORMAL:NOTHING") +
              Thing("TWO_THING", 9101, "TWOM:@2:-1:NORMAL:NOTHING"),
          Skin("BOXMSKN1") + Skin("TWOMSKN1") + Skin("TWOMSKN3", "#00FF00") + Skin("TWOMNRM3"));

    modeldef_c *box = W_GetModel(ModelNumber("BOXM"));
    EXPECT_EQ(box->modeltype, MODEL_MD2);
    EXPECT_EQ(box->md2->num_frames, 3);  // the MD3's
    EXPECT_EQ(box->md2->num_strips, 12);
    // A second request gives the same pointer, so the model is loaded once.
    EXPECT_EQ(W_GetModel(ModelNumber("BOXM")), box);

    modeldef_c *two = W_GetModel(ModelNumber("TWOM"));
    EXPECT_EQ(two->md2->num_frames, 2);
    // The digit at the end of an image name is the slot: TWOMSKN3 and TWOMNRM3 both fill slot 3,
    // one as the skin and one as the normal map. Slots without an image stay empty.
    ASSERT_TRUE(two->skins[1].skin);
    ASSERT_TRUE(two->skins[3].skin);
    EXPECT_STREQ(two->skins[3].skin->name, "TWOMSKN3");
    EXPECT_TRUE(two->skins[3].norm);
    EXPECT_FALSE(two->skins[3].spec);
    EXPECT_FALSE(two->skins[0].skin);
    EXPECT_FALSE(two->skins[2].skin);
}

TEST_F(model_defs, NamedFramesResolveOnce)
{
    krag_test::wad_writer_c wad;
    wad.Add("BOXMMD2", krag_test::WriteMD2(krag_test::BoxMD2(32, 40, 3)));
    Mount(wad,
          Thing("BOX_THING", 9100, "BOXM:@frame3:4:NORMAL:NOTHING,BOXM:@frame2:4:NORMAL:NOTHING"),
          Skin("BOXMSKN1"));
    const mobjtype_c *info = mobjtypes.Lookup(9100);
    ASSERT_TRUE(info);
    const int first = info->idle_state;
    // The definitions are read before the model is, so a state such as @frame3 can hold no number
    // yet and carries this flag instead.
    EXPECT_TRUE(states[first].flags & STATEF_NAMED_FRAME);
    // Called for its effect on the states: loading the model looks the names up, stores numbers
    // counted from 0 (frame3 becomes 2) and clears the flag.
    W_GetModel(ModelNumber("BOXM"));
    EXPECT_EQ(states[first].frame, 2);
    EXPECT_EQ(states[first + 1].frame, 1);
    EXPECT_FALSE(states[first].flags & STATEF_NAMED_FRAME);
}

// Three models are defined, but just two should be taken: BOXM from a thing placed in the level
// and GUNM from a weapon's states. IDLE belongs to a thing that this test does not place.
TEST_F(model_defs, PrecachingTakesLevelAndWeaponModels)
{
    krag_test::wad_writer_c wad;
    wad.Add("BOXMMD2", krag_test::WriteMD2(krag_test::BoxMD2(32, 40, 1)))
        .Add("GUNMMD2", krag_test::WriteMD2(krag_test::BoxMD2(8, 8, 1)))
        .Add("IDLEMD2", krag_test::WriteMD2(krag_test::BoxMD2(8, 8, 1)))
        .Add("QSLWEAP", "<WEAPONS>\n[MODEL_GUN]\nAMMOTYPE=NOAMMO;\n"
                        "STATES(UP)=GUNM:@1:1:NORMAL:RAISE;\nSTATES(DOWN)=GUNM:@1:1:NORMAL:LOWER;\n"
                        "STATES(READY)=GUNM:@1:1:NORMAL:READY;\n"
                        "STATES(ATTACK)=GUNM:@1:1:NORMAL:NOTHING;\n");
    Mount(wad,
          Thing("BOX_THING", 9100, "BOXM:@1:-1:NORMAL:NOTHING") +
              Thing("IDLE_THING", 9101, "IDLE:@1:-1:NORMAL:NOTHING"),
          Skin("BOXMSKN1") + Skin("GUNMSKN1") + Skin("IDLESKN1"));
    play_test::LoadLevel("MAP01");
    P_MobjCreateObject(0, 0, 0, mobjtypes.Lookup(9100));

    // What the debug file gets tells which models were precached.
    play_test::debug_capture_c capture;
    W_PrecacheModels();
    const std::string debug = capture.Text();

    // The newline in the text pins the end of the name.
    EXPECT_NE(debug.find("Precaching model: BOXM\n"), std::string::npos) << debug;
    EXPECT_NE(debug.find("Precaching model: GUNM\n"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("Precaching model: IDLE"), std::string::npos) << debug;
}

// Each block mounts a WAD of its own with one mistake in it: a missing skin, missing frame names,
// and a missing model lump.
TEST_F(model_defs, DefinitionErrorsAreFatal)
{
    {
        krag_test::wad_writer_c wad;
        wad.Add("BOXMMD2", krag_test::WriteMD2(krag_test::BoxMD2(32, 40, 3)));
        // The state shows @1 and so needs BOXMSKN1, while the one skin given is for slot 3.
        Mount(wad, Thing("BOX_THING", 9100, "BOXM:@1:-1:NORMAL:NOTHING"), Skin("BOXMSKN3"));
        KRAG_EXPECT_FATAL(W_GetModel(ModelNumber("BOXM")), "Missing model skin: BOXMSKN1");
    }
    {
        krag_test::wad_writer_c wad;
        wad.Add("BOXMMD2", krag_test::WriteMD2(krag_test::BoxMD2(32, 40, 3)));
        Mount(wad,
              Thing("BOX_THING", 9100,
                    "BOXM:@frame1:4:NORMAL:NOTHING,BOXM:@walk:4:NORMAL:NOTHING,"
                    "BOXM:@run:4:NORMAL:NOTHING"),
              Skin("BOXMSKN1"));
        // frame1 exists while walk and run do not, so the count is 2: the missing names are
        // gathered before the program stops.
        KRAG_EXPECT_FATAL(W_GetModel(ModelNumber("BOXM")),
                          "Failed to find 2 frames for model 'BOXMMDx' (see KRAG2.LOG)");
    }
    {
        krag_test::wad_writer_c wad;
        Mount(wad, Thing("BOX_THING", 9100, "NONE:@1:-1:NORMAL:NOTHING"), "");
        // MD5 is the last format tried, so its lump name is the one reported when none of the
        // three exists.
        KRAG_EXPECT_FATAL(W_GetModel(ModelNumber("NONE")), "W_GetNumForName: 'NONEMD5' not found!");
    }
}

TEST_F(model_defs, AnimationsLoadOnceByName)
{
    // One joint with flag 1, meaning that just its x is animated. Each frame then has a single
    // number, and the three frames give the count checked below.
    const std::string anim = krag_test::WriteMD5Anim(
        { { "origin", -1, 1, 0, { 0, 0, 0 }, { 0, 0, 0 } } }, { { 1 }, { 2 }, { 3 } }, 1);
    krag_test::wad_writer_c wad;
    wad.Add("WALKANIM", anim).Add("BADANIM", "MD5Version 11\n");
    Mount(wad, "", "");

    const int walk = R_LoadMD5AnimationName("WALKANIM");
    ASSERT_GE(walk, 0);
    const MD5animation *a = R_GetMD5Animation(walk);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->framecount, 3);
    // The second request is answered from the table: the same animation.
    EXPECT_EQ(R_LoadMD5AnimationName("WALKANIM"), walk);
    EXPECT_EQ(R_GetMD5Animation(walk), a);
    EXPECT_EQ(R_LoadMD5AnimationName("NOSUCHANIM"), -1);
    EXPECT_EQ(R_LoadMD5AnimationName(nullptr), -1);
    // One animation is loaded at this point, and the failed requests above added nothing, so the
    // next number has none.
    EXPECT_EQ(R_GetMD5Animation(walk + 1), nullptr);

    // This name has eleven characters. The ten of NOSUCHANIM above were accepted and simply not
    // found.
    KRAG_EXPECT_FATAL(R_LoadMD5AnimationName("ELEVENCHARS"),
                      "Assertion 'strlen(lumpname) < MAX_ANIMATION_NAME_LENGTH' failed");
    KRAG_EXPECT_FATAL(R_LoadMD5AnimationName("BADANIM"),
                      "expected version 10, but got version 11");
}
