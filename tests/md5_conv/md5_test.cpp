// The MD5 loader: the tokenizer, the mesh text's limits and messages, the
// conversion into shared weight sets with their bind pose, normals and
// tangents, and animations with their flags, parents, poses and blends.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "md5_conv/md5_model.h"
#include "md5_conv/md5_parse.h"
#include "tests/support/model_files.h"

using namespace krag_test;

namespace
{
// One joint, one mesh of one triangle of three vertices with a weight each.
md5_mesh_s Triangle()
{
    // The smallest mesh that loads. Tests copy it and change one thing, so a failure points at
    // that change.
    md5_mesh_s m;
    m.shader = "skin";
    // Each vertex holds two texture coordinates, its first weight and its weight count. { 0, 1, 2,
    // 1 } is written as "vert 2 ( 0 1 ) 2 1", which is the text that rows further down replace.
    m.verts = { { 0, 0, 0, 1 }, { 1, 0, 1, 1 }, { 0, 1, 2, 1 } };
    m.tris = { { 0, 1, 2 } };
    // A weight is its joint, its bias and a position in that joint's space. The biases of one
    // vertex should add up to 1.
    m.weights = { { 0, 1, { 0, 0, 0 } }, { 0, 1, { 1, 0, 0 } }, { 0, 1, { 0, 1, 0 } } };
    return m;
}

// A parent of -1 marks the root. The last three numbers are the x, y and z of the orientation; w
// is not written but worked out by the loader.
const std::vector<md5_joint_s> one_joint = { { "root", -1, { 0, 0, 0 }, { 0, 0, 0 } } };

// Gives an empty string when the text loads and the loader's message when it is refused. The model
// itself is freed on return.
std::string Load(const std::string &text)
{
    std::unique_ptr<MD5model> m(md5_load(text.c_str()));
    return m ? "" : md5_error_message();
}

// Changes the first match in a copy, so the caller's good text can serve the next row. A pattern
// that is not found fails the test but returns the text unchanged; without that check a row could
// pass or fail for the wrong reason.
std::string Replace(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Builds a chain in which each joint hangs from the one before it: joint 0 gets parent -1, joint 1
// gets 0, and so on. Parents therefore come before their children, as the loader demands.
std::vector<md5_joint_s> Joints(int n)
{
    std::vector<md5_joint_s> joints;
    for (int i = 0; i < n; i++)
        joints.push_back({ "j" + std::to_string(i), i - 1, { 0, 0, 1 }, { 0, 0, 0 } });
    return joints;
}
}  // namespace

TEST(Md5Tokenizer, SeparatorsCommentsAndStrings)
{
    // The bytes \x80 and \x90 separate words just as blanks do, a single slash belongs to its
    // word, and a quote left open ends with the text.
    const char *text = "one  \"two words\" //comment here\n3.5\t/x \x80\x90word \"open";
    const char *cursor = text;
    char token[MD5_TOKEN_LIMIT + 1];
    std::vector<std::string> got;
    while (true)
    {
        // The end of the text is told by the cursor becoming null, not by an empty token, so the
        // cursor must be tested before the token is kept.
        COM_Parse(&cursor, token);
        if (!cursor)
            break;
        got.push_back(token);
    }
    EXPECT_EQ(got, (std::vector<std::string>{ "one", "two words", "3.5", "/x", "word", "open" }));

    // A word too long for a token is empty; a long string keeps its start.
    const std::string long_word(130, 'a'), long_string = "\"" + std::string(200, 'b') + "\" next";
    // The two kinds of token treat excess length differently. The word of 130 letters comes back
    // empty, while the string of 200 is cut to 128 and its other 72 letters are skipped up to the
    // closing quote, so the next call gives "next" and not the rest of the string.
    cursor = long_word.c_str();
    EXPECT_STREQ(COM_Parse(&cursor, token), "");
    cursor = long_string.c_str();
    EXPECT_EQ(std::string(COM_Parse(&cursor, token)), std::string(128, 'b'));
    EXPECT_STREQ(COM_Parse(&cursor, token), "next");
}

TEST(Md5Load, LimitsAndMessages)
{
    const std::string good = WriteMD5Mesh(one_joint, { Triangle() });
    // The rows below are mostly this text with one edit, so they mean nothing unless it loads by
    // itself.
    ASSERT_EQ(Load(good), "");
    struct row_s
    {
        std::string text;
        const char *message;  // empty: loads
    };
    // The limits are exclusive: 99 joints load and 100 do not. Keywords match in either case, as
    // "numjoints" shows. A vertex's last weight is first + count - 1, so first 2 with count 2
    // gives "2 to 3" against 3 weights. The row with 2147483647 needs that range check to hold
    // where first + count no longer fits an int.
    const row_s rows[] = {
        { Replace(good, "MD5Version 10", "MD5Version 11"), "expected version 10, but got version 11" },
        { Replace(good, "numJoints 1", "numjoints 1"), "" },
        { Replace(good, "numJoints 1", "numBones 1"), "expected numJoints" },
        { Replace(good, "numJoints 1", "numJoints 0"), "need to have more than zero joints (found 0)" },
        { WriteMD5Mesh(Joints(99), { Triangle() }), "" },
        { WriteMD5Mesh(Joints(100), { Triangle() }), "model has 100 joints but max supported is 100" },
        { Replace(good, "numMeshes 1", "numMeshes 0"), "need to have more than zero meshes (found 0)" },
        { Replace(good, "\"root\"\t-1", "\"root\"\t-2"),
          "parent of joint #0 (\"root\") is -2; it must be greater than -1" },
        { Replace(good, "\"root\"\t-1", "\"root\"\t1"),
          "parent of joint #0 (\"root\") is 1; it must be less  than the number of joints (1)" },
        { Replace(WriteMD5Mesh(Joints(3), { Triangle() }), "\"j1\"\t0", "\"j1\"\t2"),
          "joint tree is not strictly decending" },
        { Replace(WriteMD5Mesh(Joints(3), { Triangle() }), "\"j1\"\t0", "\"j1\"\t1"),
          "joint  #1 (\"j1\") is its own parent" },
        { Replace(good, "numverts 3", "numverts 0"), "mesh #0 has less than zero vertices (0 found)" },
        { Replace(good, "numtris 1", "numtris 0"), "mesh #0 has zero or fewer triangles (0 found)" },
        { Replace(good, "numweights 3", "numweights -1"), "mesh #0 has zero or fewer weights (-1 found)" },
        { Replace(good, "MD5Version", "MD5Versio"), "md5 error: expected \"MD5Version\" but got \"MD5Versio\" \n" },
        { good.substr(0, good.size() / 2), "md5 error: unexpected EOF" },
        { Replace(good, "( 1 0 ) 1 1", "( 1 0 ) 1 1 // a comment\n"), "" },
        { Replace(good, "mesh {", "mesh ["), "md5 error: expected \"{\" but got \"[\" for start of mesh block\n" },
        { Replace(good, "( 0 0 0 ) ( 0 0 0 )", "( 0 0 0 ] ( 0 0 0 )"),
          "md5 error: expected \")\" but got \"]\" for part of vector\n" },
        { Replace(good, "\"skin\"", "\"" + std::string(79, 's') + "\""),
          "is 79 characters long, but the maximum supported length is 78\n" },
        // Indices out of range are refused where they are read.
        { Replace(good, "tri 0 0 1 2", "tri 0 0 1 3"), "mesh #0 triangle #0 names vertex 3 of 3" },
        { Replace(good, "tri 0 0 1 2", "tri 0 -1 1 2"), "mesh #0 triangle #0 names vertex -1 of 3" },
        { Replace(good, "weight 1 0 1", "weight 1 1 1"), "mesh #0 weight #1 names joint 1 of 1" },
        { Replace(good, "vert 2 ( 0 1 ) 2 1", "vert 2 ( 0 1 ) 2 2"),
          "mesh #0 vertex #2 has weights 2 to 3, beyond its 3 weights" },
        { Replace(good, "vert 2 ( 0 1 ) 2 1", "vert 2 ( 0 1 ) -1 1"), "mesh #0 vertex #2 has weights -1" },
        { Replace(good, "vert 2 ( 0 1 ) 2 1", "vert 2 ( 0 1 ) 2147483647 1"),
          "mesh #0 vertex #2 has weights 2147483647 to 2147483647, beyond its 3 weights" },
    };
    for (const row_s &row : rows)
    {
        // The message is looked for as a part of the error, since the loader may put more text
        // around it. An empty message can't be searched for that way, as it would be found in
        // every string, so it takes its own branch.
        const std::string error = Load(row.text);
        if (!row.message[0])
            EXPECT_EQ(error, "") << row.text;
        else
            EXPECT_NE(error.find(row.message), std::string::npos) << row.message << "\ngot: " << error;
    }

    // 29999 vertices load; 30000 are too many.
    md5_mesh_s big = Triangle();
    // The copies all use weight 0, and the triangle still names vertices 0 to 2, so the number of
    // vertices is the one thing that can be refused.
    big.verts.assign(29999, { 0, 0, 0, 1 });
    EXPECT_EQ(Load(WriteMD5Mesh(one_joint, { big })), "");
    big.verts.push_back({ 0, 0, 0, 1 });
    EXPECT_NE(Load(WriteMD5Mesh(one_joint, { big })).find(
                  "mesh #0 has too many vertices (30000 found, max is 30000)"),
              std::string::npos);
}

TEST(Md5Load, ShaderLosesItsPngEnding)
{
    // The ending is matched without regard to case and just at the end of the name. A name that is
    // nothing but ".png" is kept, since cutting it would leave no name.
    const struct
    {
        const char *shader, *kept;
    } rows[] = { { "skin.png", "skin" }, { "SKIN.PnG", "SKIN" }, { ".png", ".png" }, { "a.png.tga", "a.png.tga" } };
    for (const auto &row : rows)
    {
        md5_mesh_s m = Triangle();
        m.shader = row.shader;
        std::unique_ptr<MD5model> model(md5_load(WriteMD5Mesh(one_joint, { m }).c_str()));
        ASSERT_TRUE(model) << md5_error_message();
        EXPECT_STREQ(model->meshes[0].shader, row.kept);
    }
}

TEST(Md5Normalize, SmallWeightsFoldAndReorderedSetsShare)
{
    md5_mesh_s m = Triangle();
    // Vertex 0: 0.96 on joint 0 and 0.04 on joint 1; vertex 1: joints 1
    // then 0 at 0.5 each; vertex 2: the same pair the other way round.
    m.weights = { { 0, 0.96f, { 0, 0, 0 } }, { 1, 0.04f, { 5, 5, 5 } },
                  { 1, 0.5f, { 1, 0, 0 } },  { 0, 0.5f, { 1, 0, 0 } },
                  { 0, 0.5f, { 1, 0, 0 } },  { 1, 0.5f, { 1, 0, 0 } } };
    // The third number steps by two because each vertex owns two weights: 0 and 1, 2 and 3, 4 and
    // 5.
    m.verts = { { 0, 0, 0, 2 }, { 1, 0, 2, 2 }, { 0, 1, 4, 2 } };
    const std::vector<md5_joint_s> joints = { { "a", -1, { 0, 0, 0 }, { 0, 0, 0 } },
                                              { "b", 0, { 0, 0, 0 }, { 0, 0, 0 } } };
    std::unique_ptr<MD5model> parsed(md5_load(WriteMD5Mesh(joints, { m }).c_str()));
    ASSERT_TRUE(parsed) << md5_error_message();
    std::unique_ptr<MD5umodel> u(md5_normalize_model(parsed.get()));
    ASSERT_TRUE(u);

    // Six weights go in and three come out: one set with joint 0 alone, and one pair that vertices
    // 1 and 2 share.
    EXPECT_EQ(u->weightsetcount, 2);
    EXPECT_EQ(u->weights.size(), 3u);
    const MD5vertex &v0 = u->meshes[0].verts[0];
    ASSERT_EQ(v0.weightcount, 1);
    // The 0.04 on joint 1 is gone and the weight left on joint 0 carries the full 1, so the vertex
    // still has a total bias of 1.
    EXPECT_FLOAT_EQ(u->weights[v0.firstweight].bias, 1.0f);
    const MD5vertex &v1 = u->meshes[0].verts[1], &v2 = u->meshes[0].verts[2];
    // The same first weight means the set is stored once. This needs the pairs to be put in one
    // order before they are compared, because the two vertices list their joints in opposite
    // order.
    EXPECT_EQ(v1.firstweight, v2.firstweight);
    EXPECT_EQ(v1.weightcount, 2);
    // Joint 0 comes first in the stored set although vertex 1 names joint 1 first.
    EXPECT_EQ(u->weights[v1.firstweight].joint, 0);
    EXPECT_EQ(u->weights[v1.firstweight + 1].joint, 1);
}

TEST(Md5Normalize, TwoJointBindPoseAndNormals)
{
    // Joint "arm" sits 10 up and is turned a quarter about z (x becomes
    // y). Vertex weights in the arm's space: (1, 0, 0) lands at (0, 1, 10).
    const float s = std::sqrt(0.5f);
    // With z = -s the derived w is -s as well. The quaternion (0, 0, -s, -s) turns the same way as
    // (0, 0, s, s), a quarter turn from x to y.
    const std::vector<md5_joint_s> joints = { { "root", -1, { 0, 0, 0 }, { 0, 0, 0 } },
                                              { "arm", 0, { 0, 0, 10 }, { 0, 0, -s } } };
    md5_mesh_s m = Triangle();
    // Vertices 0 and 1 hang on the arm and vertex 2 on the root, so one triangle tests the normal
    // in two joint spaces.
    m.weights = { { 1, 1, { 0, 0, 0 } }, { 1, 1, { 1, 0, 0 } }, { 0, 1, { 0, 0, 11 } } };
    std::unique_ptr<MD5model> parsed(md5_load(WriteMD5Mesh(joints, { m }).c_str()));
    ASSERT_TRUE(parsed) << md5_error_message();
    // w is negative: -sqrt(1 - x^2 - y^2 - z^2).
    EXPECT_NEAR(parsed->joints[1].quat.w, -s, 1e-6);
    std::unique_ptr<MD5umodel> u(md5_normalize_model(parsed.get()));
    ASSERT_TRUE(u);

    // Bind positions: (0, 0, 10), (0, 1, 10) (turned by the arm) and
    // (0, 0, 11). Their normal (A - B) x (C - B) and tangent A - B, made
    // unit, come back into each joint's space.
    const plib::vec3_c A(0, 0, 10), B(0, 1, 10), C(0, 0, 11);
    // Here A - B is (0, -1, 0) and C - B is (0, -1, 1), which makes the normal (-1, 0, 0) and the
    // tangent (0, -1, 0).
    plib::vec3_c n = (A - B).Cross(C - B), e = A - B;
    n *= 1.0f / n.Length();
    e *= 1.0f / e.Length();
    // The root has no turn, so its stored normal can be compared with the world normal directly.
    const MD5weight &root_w = u->weights[u->meshes[0].verts[2].firstweight];
    EXPECT_NEAR(root_w.normal.x, n.x, 1e-5);
    EXPECT_NEAR(root_w.normal.y, n.y, 1e-5);
    EXPECT_NEAR(root_w.normal.z, n.z, 1e-5);
    // In the arm's space the world normal is turned back a quarter.
    const MD5weight &arm_w = u->weights[u->meshes[0].verts[1].firstweight];
    // Rotating by the joint's quaternion leads from joint space to world space. The arm should
    // hold (0, 1, 0), which the quarter turn takes to (-1, 0, 0).
    const plib::vec3_c back = parsed->joints[1].quat.Rotate(arm_w.normal);
    EXPECT_NEAR(back.x, n.x, 1e-5);
    EXPECT_NEAR(back.y, n.y, 1e-5);
    EXPECT_NEAR(back.z, n.z, 1e-5);
    const plib::vec3_c back_t = parsed->joints[1].quat.Rotate(arm_w.tangent);
    EXPECT_NEAR(back_t.y, e.y, 1e-5);
    // The bind matrix applies both turn and offset: (1, 0, 0) becomes (0, 1, 10), of which y is
    // checked.
    EXPECT_NEAR((parsed->joints[1].bindmat * plib::vec3_c(1, 0, 0)).y, 1.0f, 1e-5);
}

TEST(Md5Normalize, VertexWithoutWeightsFails)
{
    md5_mesh_s m = Triangle();
    // Element 3 is the weight count. The loader accepts a count of zero; the refusal comes from
    // md5_normalize_model, so the parse must succeed first.
    m.verts[1][3] = 0;
    std::unique_ptr<MD5model> parsed(md5_load(WriteMD5Mesh(one_joint, { m }).c_str()));
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(md5_normalize_model(parsed.get()));
    EXPECT_STREQ(md5_error_message(), "have zero weights");

    m = Triangle();
    // This vertex does have a weight, but 0.01 is too small to be kept. Nothing remains after the
    // small ones are dropped, which has a message of its own.
    m.weights[1].bias = 0.01f;
    parsed.reset(md5_load(WriteMD5Mesh(one_joint, { m }).c_str()));
    EXPECT_FALSE(md5_normalize_model(parsed.get()));
    EXPECT_STREQ(md5_error_message(), "have zero weights result");
}

TEST(Md5Anim, FlagsParentsAndBlends)
{
    // Root animates x, z and its quaternion's z; the child only its y,
    // from component 4.
    const std::vector<md5_anim_joint_s> joints = {
        { "root", -1, 1 | 4 | 32, 0, { 5, 6, 7 }, { 0, 0, 0 } },
        { "child", 0, 2, 3, { 1, 0, 0 }, { 0, 0, 0 } },
    };
    const float s = std::sqrt(0.5f);
    // Components 0 to 2 are the root's x, z and quaternion z, and component 3 is the child's y.
    // Values without a flag come from the base pose, so the root's y stays 6 in both frames.
    const std::vector<std::vector<float>> frames = { { 1, 2, 0, 9 }, { 3, 4, -s, 8 } };
    std::unique_ptr<MD5animation> a(md5_load_anim(WriteMD5Anim(joints, frames, 4).c_str()));
    ASSERT_TRUE(a) << md5_error_message();
    EXPECT_EQ(a->framecount, 2);
    EXPECT_EQ(a->JointCount(), 2);

    MD5jointpose p0[2], p1[2], mid[2];
    md5_pose_load(a.get(), 0, p0);
    EXPECT_FLOAT_EQ(p0[0].pos.x, 1);
    EXPECT_FLOAT_EQ(p0[0].pos.y, 6);
    EXPECT_FLOAT_EQ(p0[0].pos.z, 2);
    // The child is placed by its parent: (1, 9, 0) from (1, 2, 6).
    EXPECT_FLOAT_EQ(p0[1].pos.x, 2);
    // The root's base y of 6 plus the child's animated 9; the root has no turn in this frame.
    EXPECT_FLOAT_EQ(p0[1].pos.y, 15);
    EXPECT_FLOAT_EQ(p0[1].pos.z, 2);

    md5_pose_load(a.get(), 1, p1);
    // The root's (0, 0, -s) has w = -s too: a quarter turn about z, which
    // takes the child's (1, 8, 0) to (-8, 1, 0).
    EXPECT_NEAR(p1[1].pos.x, 3 - 8, 1e-5);
    EXPECT_NEAR(p1[1].pos.y, 6 + 1, 1e-5);
    // The child has no turn of its own and takes on the root's. The sign is left out because a
    // quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(p1[1].quat.z), s, 1e-5);

    md5_pose_lerp(p0, p1, 2, 0.5f, mid);
    EXPECT_FLOAT_EQ(mid[0].pos.x, 2);
    // Half of a quarter turn: an eighth.
    EXPECT_NEAR(std::fabs(mid[0].quat.z), std::sin(M_PI / 8), 1e-5);
    // The result is written over the first input, so blending in place must work. From here on p0
    // holds frame 1, not frame 0.
    md5_pose_lerp(p0, p1, 2, 1.0f, p0);
    EXPECT_NEAR(p0[1].pos.x, p1[1].pos.x, 1e-5);

    // One matrix more than there are joints: slot 0 moves nothing and joint i goes to slot i + 1.
    // The child is therefore mats[2], with x = 3 - 8 = -5.
    plib::mat4_c mats[3];
    md5_pose_to_matrix(p1, 2, mats);
    EXPECT_FLOAT_EQ(mats[0].m[12], 0);
    EXPECT_NEAR(mats[2].m[12], -5, 1e-5);
}

TEST(Md5Anim, BadTextIsRefused)
{
    const std::vector<md5_anim_joint_s> joints = { { "root", -1, 1, 0, { 0, 0, 0 }, { 0, 0, 0 } },
                                                   { "child", 0, 2, 1, { 0, 0, 0 }, { 0, 0, 0 } } };
    // Each joint animates one component, so a frame has components 0 and 1. Moving the child's
    // start to 2 asks for a component past the end of the frame.
    const std::string good = WriteMD5Anim(joints, { { 1, 2 } }, 2);
    ASSERT_TRUE(std::unique_ptr<MD5animation>(md5_load_anim(good.c_str())));
    const struct
    {
        std::string text;
        const char *message;
    } rows[] = {
        { Replace(good, "numFrames", "frames"), "expected numFrames" },
        { Replace(good, "numJoints 2", "numJoints 100"), "model has 100 joints but max supported is 100" },
        { Replace(good, "\"child\"\t0", "\"child\"\t1"), "parent of joint #1 (\"child\") is 1" },
        { Replace(good, "\"child\"\t0 2 1", "\"child\"\t0 2 2"), "joint #1 (\"child\") takes components from 2" },
        { good.substr(0, good.size() - 6), "md5 error: unexpected EOF" },
    };
    for (const auto &row : rows)
    {
        EXPECT_FALSE(std::unique_ptr<MD5animation>(md5_load_anim(row.text.c_str()))) << row.message;
        // The message is read straight after the load that it belongs to.
        EXPECT_NE(std::string(md5_error_message()).find(row.message), std::string::npos)
            << row.message << "\ngot: " << md5_error_message();
    }
}
