// Small model files written by the tests and the fuzz seeds: MD2 and MD3
// lumps from a plain description (every header field where the format puts
// it, so a test can then break any one of them), and MD5 mesh and animation
// texts. Header-only so the seed maker needs nothing but this.
#ifndef KRAG_TESTS_MODEL_FILES_H
#define KRAG_TESTS_MODEL_FILES_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace krag_test
{
// Builds small model files in memory: binary MD2 and MD3 as byte vectors, MD5 mesh and animation
// as text. The Put functions store one value at a byte offset and grow the buffer when it is too
// short, so a header field can be filled in once the data it points to has been placed. The MD2
// and MD3 writers lay out a description front to back, counting the running offset themselves. The
// Box functions make a ready description of one box, except the MD5 one, which returns the
// finished text. No state is kept between calls.
typedef std::vector<uint8_t> model_bytes_t;

// Stores the value low byte first on any host. The cast to unsigned comes before the shift so that
// negative values split into bytes plainly: -4 becomes FC FF FF FF. Bytes skipped over by the
// growth are zero, and the buffer never shrinks, so the same call can overwrite a field later.
inline void PutModelInt(model_bytes_t &b, size_t at, int32_t value)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)((uint32_t)value >> (8 * i));
}
// Copies the bit pattern instead of converting the number, so 1.0f is stored as 0x3F800000, bytes
// 00 00 80 3F.
inline void PutModelFloat(model_bytes_t &b, size_t at, float value)
{
    int32_t bits;
    memcpy(&bits, &value, 4);
    PutModelInt(b, at, bits);
}
// Keeps the low 16 bits only, so -2 becomes FE FF and a value outside 16 bits wraps.
inline void PutModelShort(model_bytes_t &b, size_t at, int value)
{
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = (uint8_t)value;
    b[at + 1] = (uint8_t)((unsigned)value >> 8);
}
// Fills exactly `width` bytes: a shorter text is padded with zeros, which also wipes an older,
// longer one, and a longer text is cut. A text of `width` characters or more ends without a zero
// byte.
inline void PutModelText(model_bytes_t &b, size_t at, const std::string &text, size_t width)
{
    if (b.size() < at + width)
        b.resize(at + width);
    for (size_t i = 0; i < width; i++)
        b[at + i] = i < text.size() ? (uint8_t)text[i] : 0;
}

// What WriteMD2 needs. The counts are not checked against each other: each frame must hold
// verts_per_frame vertices, because the frame size in the header is computed from that number
// while the vertices are written as they come.
struct md2_desc_s
{
    struct point_s
    {
        float s, t;
        // Index into the vertices of a frame; the same index is used for every frame.
        int vert;
    };
    struct strip_s
    {
        // Decides the sign of the point count in the command list, which is how the file tells
        // fans from strips.
        bool fan;
        std::vector<point_s> points;
    };
    struct frame_s
    {
        // A vertex byte becomes a position as byte * scale + translate, per axis.
        float scale[3];
        float translate[3];
        std::string name;
        // x, y, z bytes and the normal index of each vertex.
        std::vector<std::array<uint8_t, 4>> verts;
    };
    int verts_per_frame = 0;
    std::vector<strip_s> strips;
    std::vector<frame_s> frames;
};

// Header offsets of the fields a test may break.
enum
{
    // Byte offsets from the start of the file. The writers below use the plain numbers, so a
    // change of layout has to be made in both places.
    MD2_OFS_VERSION = 4,
    MD2_OFS_VERTS = 24,
    MD2_OFS_NUM_GLCMDS = 36,
    MD2_OFS_NUM_FRAMES = 40,
    MD2_OFS_FRAMES = 56,
    MD2_OFS_GLCMDS = 60,
    MD3_OFS_NUM_FRAMES = 76,
    MD3_OFS_NUM_MESHES = 84,
    MD3_OFS_FRAMES = 92,
    MD3_OFS_MESHES = 100
};

// Writes header, draw commands and frames in that order. The header starts as 68 zero bytes and
// the fields not set here, such as those for skins and triangles, stay zero; counts and offsets
// are filled in when the data is placed.
inline model_bytes_t WriteMD2(const md2_desc_s &d)
{
    model_bytes_t b(68, 0);
    memcpy(b.data(), "KWP2", 4);
    PutModelInt(b, 4, 8);
    PutModelInt(b, 24, d.verts_per_frame);

    const size_t glcmds = 68;
    size_t at = glcmds;
    for (const auto &strip : d.strips)
    {
        const int n = (int)strip.points.size();
        // A fan of four points is stored as -4, a strip as 4. A strip needs at least one point,
        // since a count of 0 is the mark that ends the list.
        PutModelInt(b, at, strip.fan ? -n : n);
        at += 4;
        for (const auto &p : strip.points)
        {
            PutModelFloat(b, at, p.s);
            PutModelFloat(b, at + 4, p.t);
            PutModelInt(b, at + 8, p.vert);
            at += 12;
        }
    }
    // The zero that ends the command list; it is counted in the length below.
    PutModelInt(b, at, 0);
    at += 4;
    // The length is in 4-byte words, not bytes. Six strips of four points give 6 * (1 + 4 * 3) + 1
    // = 79 words, so the frames start at 68 + 316 = 384.
    PutModelInt(b, 36, (int)((at - glcmds) / 4));
    PutModelInt(b, 60, (int)glcmds);

    const size_t frames = at;
    for (const auto &f : d.frames)
    {
        for (int k = 0; k < 3; k++)
        {
            PutModelFloat(b, at + 4 * k, f.scale[k]);
            PutModelFloat(b, at + 12 + 4 * k, f.translate[k]);
        }
        PutModelText(b, at + 24, f.name, 16);
        at += 40;
        for (const auto &v : f.verts)
        {
            // `at` is the end of the buffer here, so it must grow before the copy has room.
            b.resize(at + 4);
            memcpy(&b[at], v.data(), 4);
            at += 4;
        }
    }
    // Bytes per frame: 24 of scale and translation, 16 of name, 4 per vertex. Eight vertices give
    // 72.
    PutModelInt(b, 16, 40 + 4 * d.verts_per_frame);
    PutModelInt(b, 40, (int)d.frames.size());
    PutModelInt(b, 56, (int)frames);
    PutModelInt(b, 64, (int)at);
    return b;
}

// What WriteMD3 needs. frame_names and frames must be equally long, as the file header counts the
// first and the mesh header the second; each frame needs as many vertices as `st` has entries.
struct md3_desc_s
{
    struct vert_s
    {
        // Position in steps of 1/64 unit.
        int16_t x, y, z;
        uint8_t n1, n2;
    };
    std::vector<std::string> frame_names;
    std::vector<std::array<int32_t, 3>> tris;
    std::vector<std::array<float, 2>> st;
    // Per frame, per vertex.
    std::vector<std::vector<vert_s>> frames;
    // More than one writes the same mesh again.
    int meshes = 1;
};

// Writes the header, the 56-byte frame records and then the meshes. Offsets in the file header
// count from the start of the file, those in a mesh header from the start of that mesh.
inline model_bytes_t WriteMD3(const md3_desc_s &d)
{
    model_bytes_t b(108, 0);
    memcpy(b.data(), "KWP3", 4);
    PutModelInt(b, 4, 15);
    PutModelText(b, 8, "test", 64);
    PutModelInt(b, 76, (int)d.frame_names.size());
    PutModelInt(b, 84, d.meshes);
    size_t at = 108;
    PutModelInt(b, 92, (int)at);
    for (const std::string &name : d.frame_names)
    {
        b.resize(at + 56, 0);
        // The 40 bytes before the name, the bounds, origin and radius, stay zero.
        PutModelText(b, at + 40, name, 16);
        at += 56;
    }
    PutModelInt(b, 100, (int)at);

    const int nverts = d.st.empty() ? 0 : (int)d.st.size();
    for (int m = 0; m < d.meshes; m++)
    {
        const size_t mesh = at;
        b.resize(mesh + 108, 0);
        memcpy(&b[mesh], "KWP3", 4);
        PutModelText(b, mesh + 4, "mesh", 64);
        PutModelInt(b, mesh + 72, (int)d.frames.size());
        PutModelInt(b, mesh + 80, nverts);
        PutModelInt(b, mesh + 84, (int)d.tris.size());
        // Place within the mesh, starting behind its 108-byte header. With twelve triangles and
        // eight vertices the texture coordinates start at 108 + 144 = 252, the vertices at 316,
        // and one frame ends at 380.
        size_t rel = 108;
        PutModelInt(b, mesh + 88, (int)rel);
        for (const auto &t : d.tris)
        {
            for (int k = 0; k < 3; k++)
                PutModelInt(b, mesh + rel + 4 * k, t[k]);
            rel += 12;
        }
        PutModelInt(b, mesh + 96, (int)rel);
        for (const auto &st : d.st)
        {
            PutModelFloat(b, mesh + rel, st[0]);
            PutModelFloat(b, mesh + rel + 4, st[1]);
            rel += 8;
        }
        PutModelInt(b, mesh + 100, (int)rel);
        for (const auto &frame : d.frames)
            for (const auto &v : frame)
            {
                PutModelShort(b, mesh + rel, v.x);
                PutModelShort(b, mesh + rel + 2, v.y);
                PutModelShort(b, mesh + rel + 4, v.z);
                // The shorts have grown the buffer by six bytes only; the two normal bytes need
                // room before they are stored by index.
                b.resize(mesh + rel + 8);
                b[mesh + rel + 6] = v.n1;
                b[mesh + rel + 7] = v.n2;
                rel += 8;
            }
        PutModelInt(b, mesh + 104, (int)rel);
        // The next mesh starts where this one ends; after the last mesh this is the file's size.
        at = mesh + rel;
    }
    PutModelInt(b, 104, (int)at);
    return b;
}

// A box `size` units across and `height` tall standing on z = 0, as an MD2
// of `frames` frames (frame f is f units taller than frame 0), named
// "frame1", "frame2", ...; its six faces are strips and fans.
inline md2_desc_s BoxMD2(float size, float height, int frames)
{
    md2_desc_s d;
    d.verts_per_frame = 8;
    const float h = size / 2;
    for (int f = 0; f < frames; f++)
    {
        md2_desc_s::frame_s fr;
        const float top = height + f;
        // Stretches the bytes 0 to 255 over the whole box: at size 32 byte 0 lands on -16 and 255
        // on 16. The height grows through the scale, so the vertex bytes are the same in every
        // frame.
        fr.scale[0] = fr.scale[1] = size / 255.0f;
        fr.scale[2] = top / 255.0f;
        fr.translate[0] = fr.translate[1] = -h;
        fr.translate[2] = 0;
        fr.name = "frame" + std::to_string(f + 1);
        for (int v = 0; v < 8; v++)
        {
            // The bits of the corner number choose the side: 1 for x, 2 for y, 4 for z. Corner 5
            // is at high x, low y, on top.
            const uint8_t x = (v & 1) ? 255 : 0, y = (v & 2) ? 255 : 0, z = (v & 4) ? 255 : 0;
            // Normal 5 points up, 84 down: enough for lighting by normal.
            fr.verts.push_back({ x, y, z, (uint8_t)((v & 4) ? 5 : 84) });
        }
        d.frames.push_back(fr);
    }
    // Faces as quads of corner numbers, each drawn as a strip or a fan.
    const int faces[6][4] = { { 0, 1, 3, 2 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 },
                              { 2, 3, 7, 6 }, { 0, 2, 6, 4 }, { 1, 3, 7, 5 } };
    for (int i = 0; i < 6; i++)
    {
        md2_desc_s::strip_s s;
        s.fan = (i % 2) == 1;
        // The faces list their corners around the edge, which suits a fan as it is. A strip has to
        // zigzag, so the last two are swapped: face 0, 1, 3, 2 is sent as 0, 1, 2, 3.
        const int order_strip[4] = { 0, 1, 3, 2 }, order_fan[4] = { 0, 1, 2, 3 };
        for (int k = 0; k < 4; k++)
        {
            const int c = faces[i][s.fan ? order_fan[k] : order_strip[k]];
            s.points.push_back({ (k == 1 || k == 2) ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f, c });
        }
        d.strips.push_back(s);
    }
    return d;
}

// The same box as an MD3 of twelve triangles; all normals from the two
// bytes given.
inline md3_desc_s BoxMD3(float size, float height, int frames, uint8_t n1 = 0, uint8_t n2 = 0)
{
    md3_desc_s d;
    const float h = size / 2;
    for (int v = 0; v < 8; v++)
        d.st.push_back({ (v & 1) ? 1.0f : 0.0f, (v & 2) ? 1.0f : 0.0f });
    for (int f = 0; f < frames; f++)
    {
        d.frame_names.push_back("frame" + std::to_string(f + 1));
        std::vector<md3_desc_s::vert_s> verts;
        for (int v = 0; v < 8; v++)
        {
            const float x = (v & 1) ? h : -h, y = (v & 2) ? h : -h, z = (v & 4) ? height + f : 0;
            // 16 units become 1024. Half the size and the height of the tallest frame must stay
            // below 512 units, or the product does not fit in 16 bits.
            verts.push_back({ (int16_t)(x * 64), (int16_t)(y * 64), (int16_t)(z * 64), n1, n2 });
        }
        d.frames.push_back(verts);
    }
    const int faces[6][4] = { { 0, 1, 3, 2 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 },
                              { 2, 3, 7, 6 }, { 0, 2, 6, 4 }, { 1, 3, 7, 5 } };
    for (const auto &q : faces)
    {
        // Cuts the quad along the diagonal from its first to its third corner; 0, 1, 3, 2 gives 0,
        // 1, 3 and 0, 3, 2.
        d.tris.push_back({ q[0], q[1], q[2] });
        d.tris.push_back({ q[0], q[2], q[3] });
    }
    return d;
}

// MD5 texts. A joint, a vertex with its weights, a triangle.
struct md5_joint_s
{
    std::string name;
    // Index of the parent in the same list, -1 for a root.
    int parent;
    float pos[3];
    // Only x, y and z of a unit quaternion; the format leaves w to be worked out by the reader.
    float quat[3];
};
struct md5_weight_s
{
    int joint;
    float bias;
    float pos[3];
};
// A vertex names a run in `weights` by its first index and length, so the weights of one vertex
// must stand next to each other.
struct md5_mesh_s
{
    std::string shader;
    // s, t, first weight, weight count
    std::vector<std::array<float, 4>> verts;
    std::vector<std::array<int, 3>> tris;
    std::vector<md5_weight_s> weights;
};

// Six significant digits at most: 0.1 stays "0.1", 1234567 becomes "1.23457e+06".
inline std::string Md5Num(float f)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%g", f);
    return buf;
}

// The counts are taken from the list sizes, but joint, vertex and weight numbers are written
// unchecked. Names and shaders go between quotes without escaping, so they must not contain a
// quote.
inline std::string WriteMD5Mesh(const std::vector<md5_joint_s> &joints,
                                const std::vector<md5_mesh_s> &meshes)
{
    std::string t = "MD5Version 10\ncommandline \"written by a test\"\n\n";
    t += "numJoints " + std::to_string(joints.size()) + "\n";
    t += "numMeshes " + std::to_string(meshes.size()) + "\n\njoints {\n";
    for (const auto &j : joints)
        t += "\t\"" + j.name + "\"\t" + std::to_string(j.parent) + " ( " + Md5Num(j.pos[0]) +
             " " + Md5Num(j.pos[1]) + " " + Md5Num(j.pos[2]) + " ) ( " + Md5Num(j.quat[0]) +
             " " + Md5Num(j.quat[1]) + " " + Md5Num(j.quat[2]) + " )\t\t// joint\n";
    t += "}\n";
    for (const auto &m : meshes)
    {
        t += "\nmesh {\n\tshader \"" + m.shader + "\"\n\n\tnumverts " +
             std::to_string(m.verts.size()) + "\n";
        // First weight and weight count are held as floats next to s and t, and are cut to whole
        // numbers here.
        for (size_t i = 0; i < m.verts.size(); i++)
            t += "\tvert " + std::to_string(i) + " ( " + Md5Num(m.verts[i][0]) + " " +
                 Md5Num(m.verts[i][1]) + " ) " + std::to_string((int)m.verts[i][2]) + " " +
                 std::to_string((int)m.verts[i][3]) + "\n";
        t += "\n\tnumtris " + std::to_string(m.tris.size()) + "\n";
        for (size_t i = 0; i < m.tris.size(); i++)
            t += "\ttri " + std::to_string(i) + " " + std::to_string(m.tris[i][0]) + " " +
                 std::to_string(m.tris[i][1]) + " " + std::to_string(m.tris[i][2]) + "\n";
        t += "\n\tnumweights " + std::to_string(m.weights.size()) + "\n";
        for (size_t i = 0; i < m.weights.size(); i++)
        {
            const auto &w = m.weights[i];
            t += "\tweight " + std::to_string(i) + " " + std::to_string(w.joint) + " " +
                 Md5Num(w.bias) + " ( " + Md5Num(w.pos[0]) + " " + Md5Num(w.pos[1]) + " " +
                 Md5Num(w.pos[2]) + " )\n";
        }
        t += "}\n";
    }
    return t;
}

struct md5_anim_joint_s
{
    std::string name;
    int parent;
    // Bits telling which of the six values, position then rotation, are animated; `start` is where
    // the joint's first one stands in each frame's numbers. Values not animated come from pos and
    // quat, the base frame.
    int flags;
    int start;
    float pos[3];
    float quat[3];
};

// `components` is written as given, so it should equal the length of each list in `frames`.
inline std::string WriteMD5Anim(const std::vector<md5_anim_joint_s> &joints,
                                const std::vector<std::vector<float>> &frames, int components)
{
    std::string t = "MD5Version 10\ncommandline \"written by a test\"\n\n";
    t += "numFrames " + std::to_string(frames.size()) + "\nnumJoints " +
         std::to_string(joints.size()) + "\nframeRate 24\nnumAnimatedComponents " +
         std::to_string(components) + "\n\nhierarchy {\n";
    for (const auto &j : joints)
        t += "\t\"" + j.name + "\"\t" + std::to_string(j.parent) + " " + std::to_string(j.flags) +
             " " + std::to_string(j.start) + "\n";
    t += "}\n\nbounds {\n";
    // One bounds line per frame, with the same box each time whatever the joints do.
    for (size_t f = 0; f < frames.size(); f++)
        t += "\t( -1 -1 -1 ) ( 1 1 1 )\n";
    t += "}\n\nbaseframe {\n";
    for (const auto &j : joints)
        t += "\t( " + Md5Num(j.pos[0]) + " " + Md5Num(j.pos[1]) + " " + Md5Num(j.pos[2]) + " ) ( " +
             Md5Num(j.quat[0]) + " " + Md5Num(j.quat[1]) + " " + Md5Num(j.quat[2]) + " )\n";
    t += "}\n";
    for (size_t f = 0; f < frames.size(); f++)
    {
        t += "\nframe " + std::to_string(f) + " {\n\t";
        for (float c : frames[f])
            t += Md5Num(c) + " ";
        t += "\n}\n";
    }
    return t;
}

// A box of one joint at the origin: eight corners, twelve triangles, one
// weight per corner; `size` across, `height` tall, standing on z = 0.
inline std::string BoxMD5(float size, float height, const std::string &shader)
{
    md5_mesh_s m;
    m.shader = shader;
    const float h = size / 2;
    for (int v = 0; v < 8; v++)
    {
        // Corner v uses the single weight number v. Its bias of 1 and the unturned joint at the
        // origin make the weight's position the corner's own position.
        m.verts.push_back({ (v & 1) ? 1.0f : 0.0f, (v & 2) ? 1.0f : 0.0f, (float)v, 1 });
        m.weights.push_back({ 0, 1.0f, { (v & 1) ? h : -h, (v & 2) ? h : -h, (v & 4) ? height : 0 } });
    }
    // The corners run counter-clockwise seen from outside on all six faces, and the split into
    // triangles keeps that turn.
    const int faces[6][4] = { { 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 },
                              { 2, 6, 7, 3 }, { 0, 4, 6, 2 }, { 1, 3, 7, 5 } };
    for (const auto &q : faces)
    {
        m.tris.push_back({ q[0], q[1], q[2] });
        m.tris.push_back({ q[0], q[2], q[3] });
    }
    return WriteMD5Mesh({ { "origin", -1, { 0, 0, 0 }, { 0, 0, 0 } } }, { m });
}
}  // namespace krag_test

#endif
