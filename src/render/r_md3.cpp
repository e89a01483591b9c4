// MD3 models: the first mesh read into the keyframe form of MD2 models,
// one three-point strip per triangle, normals mapped onto the MD2 table.
#include <cstring>
#include <memory>

#include "src/system/i_system.h"
#include "src/render/r_md2.h"
#include "src/render/r_model_lump.h"

namespace
{
// Byte sizes of the records as stored in the lump, not of C++ structs: the loader reads fields by
// fixed offsets within them, and the frame size is also the stride from one frame's name to the
// next.
constexpr int MD3_HEADER_SIZE = 108;
constexpr int MD3_FRAME_SIZE = 56;
constexpr int MD3_MESH_HEADER_SIZE = 108;
}

// Counts and offsets are checked before they size a vector or place a read, so keep the checks
// ahead of the loops. The caller owns the returned model.
md2_model_c *MD3_LoadModel(plib::file_c *f, const char *lump_name)
{
    model_lump_c lump(f, "MD3_LoadModel", lump_name);
    lump.CheckHeader(MD3_HEADER_SIZE, "KWP3", 15, "MD3_LoadModel: lump is not an MD3 model!",
                     "MD3_LoadModel: strange version!");

    const int32_t num_frames = lump.Int(76);
    const int32_t num_meshes = lump.Int(84);
    const int32_t ofs_frames = lump.Int(92);
    const int32_t ofs_meshes = lump.Int(100);
    lump.CheckTable(ofs_frames, num_frames, MD3_FRAME_SIZE, "frames");
    lump.CheckCount(num_meshes, "mesh count");
    if (num_meshes == 0)
        lump.Fail("the model has no mesh");
    if (num_meshes > 1)
        I_Warning("Ignoring extra meshes in MD3 model.\n");

    // Triangle, texture and vertex offsets count from the start of the mesh, the frame table's
    // from the start of the lump. The base is 64 bits wide so that adding a large offset cannot
    // overflow.
    const int64_t mesh = ofs_meshes;
    lump.CheckTable(mesh, 1, MD3_MESH_HEADER_SIZE, "mesh header");
    const int32_t mesh_frames = lump.Int(mesh + 72);
    const int32_t num_verts = lump.Int(mesh + 80);
    const int32_t num_tris = lump.Int(mesh + 84);
    const int32_t ofs_tris = lump.Int(mesh + 88);
    const int32_t ofs_st = lump.Int(mesh + 96);
    const int32_t ofs_verts = lump.Int(mesh + 100);
    lump.CheckCount(mesh_frames, "mesh frame count");
    // Frame names are read from the model's table by mesh frame number, so a mesh with more frames
    // would read beyond it. Fewer are fine; the extra names go unused.
    if (mesh_frames > num_frames)
        lump.Fail("the mesh has %d frames, the model's table %d", mesh_frames, num_frames);
    lump.CheckCount(num_verts, "vertex count");
    lump.CheckCount(num_tris, "triangle count");
    lump.CheckCount(ofs_tris, "triangle offset");
    lump.CheckCount(ofs_st, "texture coordinate offset");
    lump.CheckCount(ofs_verts, "vertex offset");
    lump.CheckTable(mesh + ofs_tris, num_tris, 12, "triangles");
    lump.CheckTable(mesh + ofs_st, num_verts, 8, "texture coordinates");
    // The cast comes before the product: 70,000 frames of 70,000 vertices make 4.9 billion, too
    // many for 32 bits.
    lump.CheckTable(mesh + ofs_verts, (int64_t)mesh_frames * num_verts, 8, "vertices");
    I_Debugf("  frames:%d  verts:%d  strips: %d\n", mesh_frames, num_verts, num_tris);

    // Held until the whole lump has been read: a fault may stop the reading.
    std::unique_ptr<md2_model_c> md(new md2_model_c);
    md->num_frames = mesh_frames;
    md->num_strips = num_tris;
    // Triangles share no points: two triangles give six, with strips starting at 0 and 3.
    md->num_points = 3 * num_tris;
    md->verts_per_frame = num_verts;

    // Each vertex's texture coordinates, as the points of its triangles
    // will take them.
    std::vector<md2_point_c> corner(num_verts);
    for (int i = 0; i < num_verts; i++)
    {
        corner[i].skin_s = lump.Float(mesh + ofs_st + 8 * i);
        // The vertical coordinate is flipped: a stored 0.25 becomes 0.75.
        corner[i].skin_t = 1.0f - lump.Float(mesh + ofs_st + 8 * i + 4);
        corner[i].vert_idx = i;
    }

    md->strips.resize(num_tris);
    md->points.resize(3 * (size_t)num_tris);
    for (int k = 0; k < num_tris; k++)
    {
        md->strips[k] = { GL_TRIANGLE_STRIP, 3, 3 * k };
        for (int j = 0; j < 3; j++)
        {
            const int32_t v = lump.Int(mesh + ofs_tris + 12 * k + 4 * j);
            // The index is signed and comes from the lump, so both ends are tested before it
            // selects a corner.
            if (v < 0 || v >= num_verts)
                lump.Fail("triangle %d names vertex %d of %d", k, v, num_verts);
            md->points[3 * k + j] = corner[v];
        }
    }

    md->frames.resize(mesh_frames);
    for (int i = 0; i < mesh_frames; i++)
    {
        md2_frame_c &frame = md->frames[i];
        frame.vertices.resize(num_verts);
        // Vertices lie frame after frame, 8 bytes each: with 100 vertices, frame 2 starts 1600
        // bytes into the table.
        const int64_t at = mesh + ofs_verts + 8 * (int64_t)i * num_verts;
        for (int n = 0; n < num_verts; n++)
        {
            md2_vertex_c &v = frame.vertices[n];
            // Positions are fixed point with 64 steps to the unit: 160 is read as 2.5.
            v.x = lump.Short(at + 8 * n) / 64.0f;
            v.y = lump.Short(at + 8 * n + 2) / 64.0f;
            v.z = lump.Short(at + 8 * n + 4) / 64.0f;
            v.normal_idx = (short)MD3_NormalToMD2(lump.Byte(at + 8 * n + 6), lump.Byte(at + 8 * n + 7));
        }
        MD2_BuildUsedNormals(&frame);

        // The 16 name bytes may have no terminator, so one is added before the name is used as a
        // string.
        memcpy(frame.name, lump.Chars(ofs_frames + MD3_FRAME_SIZE * (int64_t)i + 40), 16);
        frame.name[16] = 0;
        I_Debugf("Frame %d = '%s'\n", i + 1, frame.name);
    }
    return md.release();
}
