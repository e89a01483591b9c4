// MD2 models read into the keyframe form, with the format's normal table,
// the sets of mirrored normals that MD3 normals are mapped through, and
// the frame-name search.
#include "src/render/r_md2.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "qsl/main.h"
#include "src/system/i_system.h"
#include "src/render/r_model_lump.h"

// Row order is part of the file format: vertices in a lump and the entries of md2_normal_groups
// both name a normal by its row here, so moving a row would change the shading of loaded models.
const float md2_normals[MD2_NUM_NORMALS][3] = {
    { -0.525731f, 0.000000f, 0.850651f },   { -0.442863f, 0.238856f, 0.864188f },
    { -0.295242f, 0.000000f, 0.955423f },   { -0.309017f, 0.500000f, 0.809017f },
    { -0.162460f, 0.262866f, 0.951056f },   { 0.000000f, 0.000000f, 1.000000f },
    { 0.000000f, 0.850651f, 0.525731f },    { -0.147621f, 0.716567f, 0.681718f },
    { 0.147621f, 0.716567f, 0.681718f },    { 0.000000f, 0.525731f, 0.850651f },
    { 0.309017f, 0.500000f, 0.809017f },    { 0.525731f, 0.000000f, 0.850651f },
    { 0.295242f, 0.000000f, 0.955423f },    { 0.442863f, 0.238856f, 0.864188f },
    { 0.162460f, 0.262866f, 0.951056f },    { -0.681718f, 0.147621f, 0.716567f },
    { -0.809017f, 0.309017f, 0.500000f },   { -0.587785f, 0.425325f, 0.688191f },
    { -0.850651f, 0.525731f, 0.000000f },   { -0.864188f, 0.442863f, 0.238856f },
    { -0.716567f, 0.681718f, 0.147621f },   { -0.688191f, 0.587785f, 0.425325f },
    { -0.500000f, 0.809017f, 0.309017f },   { -0.238856f, 0.864188f, 0.442863f },
    { -0.425325f, 0.688191f, 0.587785f },   { -0.716567f, 0.681718f, -0.147621f },
    { -0.500000f, 0.809017f, -0.309017f },  { -0.525731f, 0.850651f, 0.000000f },
    { 0.000000f, 0.850651f, -0.525731f },   { -0.238856f, 0.864188f, -0.442863f },
    { 0.000000f, 0.955423f, -0.295242f },   { -0.262866f, 0.951056f, -0.162460f },
    { 0.000000f, 1.000000f, 0.000000f },    { 0.000000f, 0.955423f, 0.295242f },
    { -0.262866f, 0.951056f, 0.162460f },   { 0.238856f, 0.864188f, 0.442863f },
    { 0.262866f, 0.951056f, 0.162460f },    { 0.500000f, 0.809017f, 0.309017f },
    { 0.238856f, 0.864188f, -0.442863f },   { 0.262866f, 0.951056f, -0.162460f },
    { 0.500000f, 0.809017f, -0.309017f },   { 0.850651f, 0.525731f, 0.000000f },
    { 0.716567f, 0.681718f, 0.147621f },    { 0.716567f, 0.681718f, -0.147621f },
    { 0.525731f, 0.850651f, 0.000000f },    { 0.425325f, 0.688191f, 0.587785f },
    { 0.864188f, 0.442863f, 0.238856f },    { 0.688191f, 0.587785f, 0.425325f },
    { 0.809017f, 0.309017f, 0.500000f },    { 0.681718f, 0.147621f, 0.716567f },
    { 0.587785f, 0.425325f, 0.688191f },    { 0.955423f, 0.295242f, 0.000000f },
    { 1.000000f, 0.000000f, 0.000000f },    { 0.951056f, 0.162460f, 0.262866f },
    { 0.850651f, -0.525731f, 0.000000f },   { 0.955423f, -0.295242f, 0.000000f },
    { 0.864188f, -0.442863f, 0.238856f },   { 0.951056f, -0.162460f, 0.262866f },
    { 0.809017f, -0.309017f, 0.500000f },   { 0.681718f, -0.147621f, 0.716567f },
    { 0.850651f, 0.000000f, 0.525731f },    { 0.864188f, 0.442863f, -0.238856f },
    { 0.809017f, 0.309017f, -0.500000f },   { 0.951056f, 0.162460f, -0.262866f },
    { 0.525731f, 0.000000f, -0.850651f },   { 0.681718f, 0.147621f, -0.716567f },
    { 0.681718f, -0.147621f, -0.716567f },  { 0.850651f, 0.000000f, -0.525731f },
    { 0.809017f, -0.309017f, -0.500000f },  { 0.864188f, -0.442863f, -0.238856f },
    { 0.951056f, -0.162460f, -0.262866f },  { 0.147621f, 0.716567f, -0.681718f },
    { 0.309017f, 0.500000f, -0.809017f },   { 0.425325f, 0.688191f, -0.587785f },
    { 0.442863f, 0.238856f, -0.864188f },   { 0.587785f, 0.425325f, -0.688191f },
    { 0.688191f, 0.587785f, -0.425325f },   { -0.147621f, 0.716567f, -0.681718f },
    { -0.309017f, 0.500000f, -0.809017f },  { 0.000000f, 0.525731f, -0.850651f },
    { -0.525731f, 0.000000f, -0.850651f },  { -0.442863f, 0.238856f, -0.864188f },
    { -0.295242f, 0.000000f, -0.955423f },  { -0.162460f, 0.262866f, -0.951056f },
    { 0.000000f, 0.000000f, -1.000000f },   { 0.295242f, 0.000000f, -0.955423f },
    { 0.162460f, 0.262866f, -0.951056f },   { -0.442863f, -0.238856f, -0.864188f },
    { -0.309017f, -0.500000f, -0.809017f }, { -0.162460f, -0.262866f, -0.951056f },
    { 0.000000f, -0.850651f, -0.525731f },  { -0.147621f, -0.716567f, -0.681718f },
    { 0.147621f, -0.716567f, -0.681718f },  { 0.000000f, -0.525731f, -0.850651f },
    { 0.309017f, -0.500000f, -0.809017f },  { 0.442863f, -0.238856f, -0.864188f },
    { 0.162460f, -0.262866f, -0.951056f },  { 0.238856f, -0.864188f, -0.442863f },
    { 0.500000f, -0.809017f, -0.309017f },  { 0.425325f, -0.688191f, -0.587785f },
    { 0.716567f, -0.681718f, -0.147621f },  { 0.688191f, -0.587785f, -0.425325f },
    { 0.587785f, -0.425325f, -0.688191f },  { 0.000000f, -0.955423f, -0.295242f },
    { 0.000000f, -1.000000f, 0.000000f },   { 0.262866f, -0.951056f, -0.162460f },
    { 0.000000f, -0.850651f, 0.525731f },   { 0.000000f, -0.955423f, 0.295242f },
    { 0.238856f, -0.864188f, 0.442863f },   { 0.262866f, -0.951056f, 0.162460f },
    { 0.500000f, -0.809017f, 0.309017f },   { 0.716567f, -0.681718f, 0.147621f },
    { 0.525731f, -0.850651f, 0.000000f },   { -0.238856f, -0.864188f, -0.442863f },
    { -0.500000f, -0.809017f, -0.309017f }, { -0.262866f, -0.951056f, -0.162460f },
    { -0.850651f, -0.525731f, 0.000000f },  { -0.716567f, -0.681718f, -0.147621f },
    { -0.716567f, -0.681718f, 0.147621f },  { -0.525731f, -0.850651f, 0.000000f },
    { -0.500000f, -0.809017f, 0.309017f },  { -0.238856f, -0.864188f, 0.442863f },
    { -0.262866f, -0.951056f, 0.162460f },  { -0.864188f, -0.442863f, 0.238856f },
    { -0.809017f, -0.309017f, 0.500000f },  { -0.688191f, -0.587785f, 0.425325f },
    { -0.681718f, -0.147621f, 0.716567f },  { -0.442863f, -0.238856f, 0.864188f },
    { -0.587785f, -0.425325f, 0.688191f },  { -0.309017f, -0.500000f, 0.809017f },
    { -0.147621f, -0.716567f, 0.681718f },  { -0.425325f, -0.688191f, 0.587785f },
    { -0.162460f, -0.262866f, 0.951056f },  { 0.442863f, -0.238856f, 0.864188f },
    { 0.162460f, -0.262866f, 0.951056f },   { 0.309017f, -0.500000f, 0.809017f },
    { 0.147621f, -0.716567f, 0.681718f },   { 0.000000f, -0.525731f, 0.850651f },
    { 0.425325f, -0.688191f, 0.587785f },   { 0.587785f, -0.425325f, 0.688191f },
    { 0.688191f, -0.587785f, 0.425325f },   { -0.955423f, 0.295242f, 0.000000f },
    { -0.951056f, 0.162460f, 0.262866f },   { -1.000000f, 0.000000f, 0.000000f },
    { -0.850651f, 0.000000f, 0.525731f },   { -0.955423f, -0.295242f, 0.000000f },
    { -0.951056f, -0.162460f, 0.262866f },  { -0.864188f, 0.442863f, -0.238856f },
    { -0.951056f, 0.162460f, -0.262866f },  { -0.809017f, 0.309017f, -0.500000f },
    { -0.864188f, -0.442863f, -0.238856f }, { -0.951056f, -0.162460f, -0.262866f },
    { -0.809017f, -0.309017f, -0.500000f }, { -0.681718f, 0.147621f, -0.716567f },
    { -0.681718f, -0.147621f, -0.716567f }, { -0.850651f, 0.000000f, -0.525731f },
    { -0.688191f, 0.587785f, -0.425325f },  { -0.587785f, 0.425325f, -0.688191f },
    { -0.425325f, 0.688191f, -0.587785f },  { -0.425325f, -0.688191f, -0.587785f },
    { -0.587785f, -0.425325f, -0.688191f }, { -0.688191f, -0.587785f, -0.425325f },
};

// A zero component mirrors onto itself, so such sets repeat their indices. Set 0 starts from
// normal 5, (0, 0, 1): only the sign of z matters, so the even columns hold 5 and the odd ones 84,
// which is (0, 0, -1).
const short md2_normal_groups[27][8] = {
    { 5, 84, 5, 84, 5, 84, 5, 84 },           { 6, 28, 106, 90, 6, 28, 106, 90 },
    { 8, 71, 136, 92, 7, 77, 130, 91 },       { 9, 79, 137, 93, 9, 79, 137, 93 },
    { 10, 72, 135, 94, 3, 78, 129, 88 },      { 11, 64, 11, 64, 0, 80, 0, 80 },
    { 12, 85, 12, 85, 2, 82, 2, 82 },         { 13, 74, 133, 95, 1, 81, 127, 87 },
    { 14, 86, 134, 96, 4, 83, 132, 89 },      { 32, 32, 104, 104, 32, 32, 104, 104 },
    { 33, 30, 107, 103, 33, 30, 107, 103 },   { 35, 38, 108, 97, 23, 29, 121, 113 },
    { 36, 39, 109, 105, 34, 31, 122, 115 },   { 37, 40, 110, 98, 22, 26, 120, 114 },
    { 41, 41, 54, 54, 18, 18, 116, 116 },     { 42, 43, 111, 100, 20, 25, 118, 117 },
    { 44, 44, 112, 112, 27, 27, 119, 119 },   { 45, 73, 138, 99, 24, 158, 131, 159 },
    { 46, 61, 56, 69, 19, 147, 123, 150 },    { 47, 76, 140, 101, 21, 156, 125, 161 },
    { 48, 62, 58, 68, 16, 149, 124, 152 },    { 49, 65, 59, 66, 15, 153, 126, 154 },
    { 50, 75, 139, 102, 17, 157, 128, 160 },  { 51, 51, 55, 55, 141, 141, 145, 145 },
    { 52, 52, 52, 52, 143, 143, 143, 143 },   { 53, 63, 57, 70, 142, 148, 146, 151 },
    { 60, 67, 60, 67, 144, 155, 144, 155 },
};

namespace
{
// Seventeen four-byte fields; the last one read below starts at byte 60.
constexpr int MD2_HEADER_SIZE = 68;
// What precedes the vertices of a frame: three scale floats (12 bytes), three translate floats
// (12) and a 16-byte name.
constexpr int MD2_FRAME_HEAD = 40;

// The MD2 normal of a direction: the set whose first normal lies nearest
// the direction folded into the first octant, mirrored back into the
// direction's octant.
short NearestNormal(float x, float y, float z)
{
    // Must match the column order of md2_normal_groups. For (-0.5, 0.2, -0.8) it is 4 + 0 + 1 = 5.
    // A zero component counts as positive.
    const int octant = 4 * (x < 0) + 2 * (y < 0) + (z < 0);
    // The first normals of the sets have no negative component and the direction is folded by
    // fabs, so a dot product here is never below zero and set 0 always replaces this start value.
    float best = -1;
    int which = 0;
    for (int g = 0; g < 27; g++)
    {
        const float *n = md2_normals[md2_normal_groups[g][0]];
        // Folding with fabs makes 27 comparisons do the work of 162: the mirror images of a set's
        // first normal are equally near to the equally mirrored direction.
        const float dot = n[0] * std::fabs(x) + n[1] * std::fabs(y) + n[2] * std::fabs(z);
        // A strict comparison, so on a tie the earlier set stays.
        if (dot > best)
        {
            best = dot;
            which = g;
        }
    }
    return md2_normal_groups[which][octant];
}
}  // namespace

// The first byte is the angle away from +z and the second the angle around z, 256 steps to a full
// turn. Bytes 64 and 0 give r = 32 and c = 0, so the direction is (1, 0, 0) and the result is
// normal 52.
int MD3_NormalToMD2(int first_byte, int second_byte)
{
    static unsigned char table[128][128];
    static bool built = false;
    if (!built)
    {
        // One sine table serves for cosine too, read a quarter turn (32 steps) further on. The 32
        // extra entries spare a wrap: the highest index used is 127 + 32 = 159.
        float S[160];
        for (int k = 0; k < 160; k++)
            S[k] = (float)std::sin(k * M_PI / 64.0);
        for (int r = 0; r < 128; r++)
            for (int c = 0; c < 128; c++)
            {
                const float C_c = S[c + 32], C_r = S[r + 32];
                // Indices run only to 161, so a byte is enough for an entry.
                table[r][c] = (unsigned char)NearestNormal(C_c * S[r], S[c] * S[r], C_r);
            }
        built = true;
    }
    // The mask brings a sign-extended byte back into 0 .. 255 before it is halved: -1 becomes 255
    // and then 127, the last row or column.
    return table[(first_byte & 0xFF) >> 1][(second_byte & 0xFF) >> 1];
}

// Marks the normals in a flag array and then reads the flags in index order, which both sorts and
// removes duplicates: vertices with normals 7, 3, 7 give 3, 7, -1. The normal indices must already
// be known to lie below MD2_NUM_NORMALS, since they index that array unchecked.
void MD2_BuildUsedNormals(md2_frame_c *frame)
{
    bool used[MD2_NUM_NORMALS] = {};
    for (const md2_vertex_c &v : frame->vertices)
        used[v.normal_idx] = true;
    // Replaces an earlier list, so a frame may be built again after its vertices change.
    frame->used_normals.clear();
    for (int i = 0; i < MD2_NUM_NORMALS; i++)
        if (used[i])
            frame->used_normals.push_back((short)i);
    // Added even for a frame without vertices: the drawing code walks the list by pointer until it
    // meets a negative entry and never asks for its size.
    frame->used_normals.push_back(-1);
}

// Walks the GL commands twice, first to check and count them, then to fill arrays of exactly that
// size, and unpacks the frames last. The caller owns the model returned.
md2_model_c *MD2_LoadModel(plib::file_c *f, const char *lump_name)
{
    model_lump_c lump(f, "MD2_LoadModel", lump_name);
    lump.CheckHeader(MD2_HEADER_SIZE, "KWP2", 8, "MD2_LoadModel: lump is not an MD2 model!",
                     "MD2_LoadModel: strange version!");

    // The arguments are byte positions of fields in the header.
    const int32_t verts_per_frame = lump.Int(24);
    const int32_t num_glcmds = lump.Int(36);
    const int32_t num_frames = lump.Int(40);
    const int32_t ofs_frames = lump.Int(56);
    const int32_t ofs_glcmds = lump.Int(60);
    // Has to come before the frame table check, which works out the size of a frame from this
    // count.
    lump.CheckCount(verts_per_frame, "vertices per frame");
    lump.CheckTable(ofs_glcmds, num_glcmds, 4, "GL commands");
    // A frame of 100 vertices takes 40 + 4 * 100 = 440 bytes. The product is taken in 64 bits so
    // that a huge count cannot wrap to a small size and pass the check.
    lump.CheckTable(ofs_frames, num_frames, MD2_FRAME_HEAD + 4 * (int64_t)verts_per_frame,
                    "frames");

    // First count the strips and points, checking that each strip lies
    // inside the command table and fits one render unit.
    int num_strips = 0, num_points = 0;
    // Here w counts four-byte words, not bytes. A command is a point count followed by three words
    // for each point, so a count of -4 means four points and moves w on by 1 + 12 = 13. A zero
    // count ends the list, as does reaching num_glcmds.
    for (int64_t w = 0; w < num_glcmds;)
    {
        const int64_t count = lump.Int(ofs_glcmds + 4 * w);
        if (count == 0)
            break;
        // The sign only tells a fan from a strip. Being 64 bits wide, count can be negated even
        // when it holds the lowest 32-bit value.
        const int64_t n = count < 0 ? -count : count;
        if (n > MD2_MAX_STRIP_POINTS)
            lump.Fail("a strip of %lld points, more than a render unit holds (%d)",
                      (long long)n, MD2_MAX_STRIP_POINTS);
        // Ending exactly at num_glcmds is accepted, so a list need not close with a zero count.
        if (w + 1 + 3 * n > num_glcmds)
            lump.Fail("a strip of %lld points runs past the GL commands", (long long)n);
        num_strips++;
        num_points += (int)n;
        w += 1 + 3 * n;
    }

    // Held until the whole lump has been read: a fault may stop the reading.
    std::unique_ptr<md2_model_c> md(new md2_model_c);
    md->num_frames = num_frames;
    md->num_points = num_points;
    md->num_strips = num_strips;
    md->verts_per_frame = verts_per_frame;
    I_Debugf("  frames:%d  points:%d  strips: %d\n", num_frames, num_points, num_strips);
    I_Debugf("  verts_per_frame:%d  glcmds:%d\n", verts_per_frame, num_glcmds);

    md->strips.resize(num_strips);
    md->points.resize(num_points);
    int64_t w = 0;
    int point = 0;
    // This walk repeats the steps of the first one without its checks, relying on them for the
    // bounds of the commands and of md->points. The two must move w by the same amounts.
    for (md2_strip_c &strip : md->strips)
    {
        const int count = lump.Int(ofs_glcmds + 4 * w++);
        // A negative count is a fan and a positive one a strip; only the size is stored.
        strip.mode = count < 0 ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP;
        strip.count = count < 0 ? -count : count;
        strip.first = point;
        for (int i = 0; i < strip.count; i++, point++)
        {
            md2_point_c &p = md->points[point];
            p.skin_s = lump.Float(ofs_glcmds + 4 * w);
            p.skin_t = 1.0f - lump.Float(ofs_glcmds + 4 * w + 4);
            p.vert_idx = lump.Int(ofs_glcmds + 4 * w + 8);
            w += 3;
            // Checked against the vertices of one frame, because the same index is used in
            // whichever frame is drawn; MD2_RenderModel_2D uses it without a further test.
            if (p.vert_idx < 0 || p.vert_idx >= verts_per_frame)
                lump.Fail("a point names vertex %d of %d", p.vert_idx, verts_per_frame);
        }
    }

    md->frames.resize(num_frames);
    // Frames lie back to back, so this byte position runs on through heads and vertices without
    // being set again.
    int64_t at = ofs_frames;
    for (int i = 0; i < num_frames; i++)
    {
        md2_frame_c &frame = md->frames[i];
        float scale[3], translate[3];
        for (int k = 0; k < 3; k++)
        {
            scale[k] = lump.Float(at + 4 * k);
            translate[k] = lump.Float(at + 12 + 4 * k);
        }
        // The name may fill its 16 bytes with no terminator, so the seventeenth byte of the field
        // is set to zero.
        memcpy(frame.name, lump.Chars(at + 24), 16);
        frame.name[16] = 0;
        I_Debugf("Frame %d = '%s'\n", i + 1, frame.name);
        at += MD2_FRAME_HEAD;

        frame.vertices.resize(verts_per_frame);
        for (md2_vertex_c &v : frame.vertices)
        {
            // Coordinates are stored as bytes within the frame's own box: byte 100 with scale 0.5
            // and translate -20 gives 30.
            v.x = lump.Byte(at) * scale[0] + translate[0];
            v.y = lump.Byte(at + 1) * scale[1] + translate[1];
            v.z = lump.Byte(at + 2) * scale[2] + translate[2];
            v.normal_idx = lump.Byte(at + 3);
            // The byte can hold up to 255 but the table ends at 161. This must be settled before
            // MD2_BuildUsedNormals runs, as it uses the value as an array index.
            if (v.normal_idx >= MD2_NUM_NORMALS)
                lump.Fail("normal index %d in frame %d (the table has %d)", v.normal_idx,
                          i + 1, MD2_NUM_NORMALS);
            at += 4;
        }
        MD2_BuildUsedNormals(&frame);
    }
    return md.release();
}

// A linear search from frame 0, so the lowest index wins when a name occurs twice. Indices count
// from 0, while the debug lines of the loader number frames from 1. MD2_RenderModel draws nothing
// if it is handed the -1 of a failed search.
int MD2_FindFrame(const md2_model_c *md, const char *name)
{
    SYS_ASSERT(strlen(name) > 0);
    for (int i = 0; i < md->num_frames; i++)
        if (QSL_CompareName(md->frames[i].name, name) == 0)
            return i;
    return -1;
}
