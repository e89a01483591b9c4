// Reading MD5 mesh text: version, joints with their bind matrices, and per
// mesh its shader, vertices, triangles and weights, every count and index
// checked as it is read.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "md5_conv/md5_model.h"
#include "md5_conv/md5_parse.h"

// Turns MD5 mesh text into an MD5model, and holds the error text that the animation reader and the
// normalizer set too. md5_load reads the header and counts, then calls ReadJoints, then ReadMesh
// once per mesh, in the order the text must have. A failed check throws out of the parser to
// md5_load, which stores the message and returns null. This string is the one copy of that
// message: a later failure replaces it, and success leaves it as it was.
static std::string error_text;

void md5_set_error(const std::string &message)
{
    error_text = message;
}

// The pointer leads into error_text, so it is good only until the next md5_set_error.
const char *md5_error_message()
{
    return error_text.c_str();
}

// A unit quaternion's x, y and z fix w up to its sign, and the negative root is taken: x 0.6 with
// y and z 0 leaves 0.64, so w is -0.8. Rounded input can make the remainder negative, hence the
// test before the root.
float md5_quat_w(float x, float y, float z)
{
    const float r = 1.0f - x * x - y * y - z * z;
    return r < 0 ? 0.0f : -std::sqrt(r);
}

namespace
{
void ReadJoints(md5_parser_c &p, MD5model *m, int count)
{
    p.expect_token("joints", "");
    p.expect_token("{", "for start of joint block");
    m->joints.resize(count);
    for (int i = 0; i < count; i++)
    {
        MD5joint_s &j = m->joints[i];
        p.expect_string(j.name, MD5_NAME_LIMIT);
        j.parent = p.expect_int();
        j.pos = p.expect_vec3();
        const plib::vec3_c q = p.expect_vec3();
        j.quat = plib::quat_c(q.x, q.y, q.z, md5_quat_w(q.x, q.y, q.z));

        if (j.parent < -1)
            p.md5_parse_error("parent of joint #%i (\"%s\") is %i; it must be greater than -1",
                              i, j.name, j.parent);
        if (j.parent >= count)
            p.md5_parse_error("parent of joint #%i (\"%s\") is %i; it must be less  than the "
                              "number of joints (%i)", i, j.name, j.parent, count);
        if (j.parent > i)
            p.md5_parse_error("joint tree is not strictly decending");
        if (j.parent == i)
            p.md5_parse_error("joint  #%i (\"%s\") is its own parent", i, j.name);

        // Position and rotation are taken as model-space values, so the matrix needs no product
        // with the parent's; md5_normalize_model places weights with it directly.
        j.bindmat = j.quat.ToMat4();
        j.bindmat.SetOrigin(j.pos);
    }
    p.expect_token("}", "for end of joint block");
}

void ReadMesh(md5_parser_c &p, MD5mesh &mesh, int index, int joint_count)
{
    p.expect_token("mesh", "");
    p.expect_token("{", "for start of mesh block");
    p.expect_token("shader", "");
    p.expect_string(mesh.shader, MD5_NAME_LIMIT);
    const size_t len = strlen(mesh.shader);
    // The length must exceed 4 so that a name of just ".png" is not cut to nothing; case is
    // ignored, so "skin.PNG" becomes "skin".
    if (len > 4 && md5_words_equal(mesh.shader + len - 4, ".png"))
        mesh.shader[len - 4] = 0;

    p.expect_token("numverts", "");
    const int numverts = p.expect_int();
    if (numverts < 1)
        p.md5_parse_error("mesh #%i has less than zero vertices (%i found)", index, numverts);
    // At most 29999 vertices pass, so every index a triangle names fits its uint16_t, and the
    // resize below stays bounded.
    if (numverts >= MD5_MAX_VERTS)
        p.md5_parse_error("mesh #%i has too many vertices (%i found, max is %i)", index,
                          numverts, MD5_MAX_VERTS);
    mesh.verts.resize(numverts);
    for (MD5vertex &v : mesh.verts)
    {
        p.expect_token("vert", "");
        // The record's own index is read and dropped; its place in the text is its number.
        p.expect_int();
        float st[2];
        p.expect_paren_vector(2, st);
        v.s = st[0];
        v.t = 1.0f - st[1];
        v.firstweight = p.expect_int();
        v.weightcount = p.expect_int();
    }

    p.expect_token("numtris", "");
    const int numtris = p.expect_int();
    if (numtris < 1)
        p.md5_parse_error("mesh #%i has zero or fewer triangles (%i found)", index, numtris);
    // The counts come from the text: records are added as they are read, so
    // a false count ends at the text's end, not in a huge allocation.
    for (int t = 0; t < numtris; t++)
    {
        p.expect_token("tri", "");
        p.expect_int();
        MD5triangle tri;
        for (int k = 0; k < 3; k++)
        {
            const int v = p.expect_int();
            if (v < 0 || v >= numverts)
                p.md5_parse_error("mesh #%i triangle #%i names vertex %i of %i", index, t, v,
                                  numverts);
            tri.vidx[k] = (uint16_t)v;
        }
        mesh.tris.push_back(tri);
    }

    p.expect_token("numweights", "");
    const int numweights = p.expect_int();
    if (numweights < 1)
        p.md5_parse_error("mesh #%i has zero or fewer weights (%i found)", index, numweights);
    for (int w = 0; w < numweights; w++)
    {
        p.expect_token("weight", "");
        p.expect_int();
        MD5weight weight = {};
        weight.joint = p.expect_int();
        if (weight.joint < 0 || weight.joint >= joint_count)
            p.md5_parse_error("mesh #%i weight #%i names joint %i of %i", index, w, weight.joint,
                              joint_count);
        weight.bias = p.expect_float();
        weight.pos = p.expect_vec3();
        mesh.weights.push_back(weight);
    }
    p.expect_token("}", "for end of mesh block");

    // The vertices come before the weights in the text, so their ranges can be checked only now.
    // With 8 weights, first 5 and count 3 passes (8), first 6 and count 3 fails (9); the 64-bit
    // sum keeps large values from wrapping. A count of 0 passes here and is refused by
    // md5_normalize_model.
    for (size_t i = 0; i < mesh.verts.size(); i++)
    {
        const MD5vertex &v = mesh.verts[i];
        if (v.firstweight < 0 || v.weightcount < 0 ||
            (int64_t)v.firstweight + v.weightcount > numweights)
            p.md5_parse_error("mesh #%i vertex #%i has weights %i to %lld, beyond its %i weights",
                              index, (int)i, v.firstweight,
                              (long long)v.firstweight + v.weightcount - 1, numweights);
    }
    printf("MESH %i: v %i, t %i, w %i\n", index, numverts, numtris, numweights);
}
}  // namespace

MD5model *md5_load(const char *text)
{
    // Frees the half-read model when an error is thrown; release() passes ownership to the caller,
    // who ends it with md5_free.
    std::unique_ptr<MD5model> m(new MD5model);
    try
    {
        // The parser is made inside the try because its constructor throws on null text.
        md5_parser_c p(text);
        m->version = p.expect_header(m->commandline, "numJoints");
        const int joints = p.expect_joint_count();
        printf("JOINTS: %i\n", joints);

        p.expect_token("numMeshes", "");
        const int meshes = p.expect_int();
        if (meshes < 1)
            p.md5_parse_error("need to have more than zero meshes (found %i)", meshes);

        ReadJoints(p, m.get(), joints);
        for (int i = 0; i < meshes; i++)
        {
            m->meshes.emplace_back();
            ReadMesh(p, m->meshes.back(), i, joints);
        }
    }
    catch (const md5_parse_error_x &err)
    {
        md5_set_error(err.message);
        return nullptr;
    }
    return m.release();
}

void md5_free(MD5model *m)
{
    delete m;
}
