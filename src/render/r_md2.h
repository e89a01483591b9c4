// Keyframe models: MD2 models, and the first mesh of MD3 models, in one
// in-memory form (frames of vertices with quantised normals, strips and
// fans of textured points), drawn between two frames for a thing or the
// player's weapon, or flat for the finale's cast.
#ifndef KRAG_R_MD2_H
#define KRAG_R_MD2_H

#include <GL/glew.h>

#include <vector>

namespace plib
{
class file_c;
}
class image_c;
class mobjtype_c;
class skindef_c;
struct mobj_s;
struct region_properties_s;

constexpr int MD2_NUM_NORMALS = 162;
// The format's table of unit normals, indexed by a vertex's normal index.
extern const float md2_normals[MD2_NUM_NORMALS][3];
// 27 sets of normals; column o (octant o = 4 (x < 0) + 2 (y < 0) + (z < 0))
// of a set holds its first normal mirrored into that octant.
extern const short md2_normal_groups[27][8];

// The MD2 normal index of an MD3 vertex's two normal bytes, each halved:
// a 128 x 128 table built on first use.
int MD3_NormalToMD2(int first_byte, int second_byte);

struct md2_vertex_c
{
    float x, y, z;
    short normal_idx;
};

struct md2_frame_c
{
    std::vector<md2_vertex_c> vertices;
    char name[17];
    // The distinct normal indices of the vertices, ascending, ended by -1.
    std::vector<short> used_normals;
};

struct md2_point_c
{
    // t already flipped to 1 - t of the file.
    float skin_s, skin_t;
    int vert_idx;
};

struct md2_strip_c
{
    // GL_TRIANGLE_STRIP or GL_TRIANGLE_FAN; its points are consecutive.
    GLenum mode;
    int count;
    int first;
};

class md2_model_c
{
public:
    int num_frames = 0;
    int num_points = 0;
    int num_strips = 0;
    std::vector<md2_frame_c> frames;
    std::vector<md2_point_c> points;
    std::vector<md2_strip_c> strips;
    int verts_per_frame = 0;
};

// The most points one strip may hold: a render unit's vertices.
constexpr int MD2_MAX_STRIP_POINTS = 4096;

// Read a whole model lump; every count and table is checked against the
// lump first, and a bad lump stops the program with a message naming it.
md2_model_c *MD2_LoadModel(plib::file_c *f, const char *lump_name);
md2_model_c *MD3_LoadModel(plib::file_c *f, const char *lump_name);

// Fills the frame's used_normals from its vertices.
void MD2_BuildUsedNormals(md2_frame_c *frame);

// The first frame of that name (without regard to case), or -1.
int MD2_FindFrame(const md2_model_c *md, const char *name);

// Draws the model between frame1 and frame2 (lerp 0 .. 1) at (x, y, z) for
// the object, lit by the region and the lights in reach.
void MD2_RenderModel(md2_model_c *md, const skindef_c *skin, bool is_weapon, int frame1,
                     int frame2, float lerp, float x, float y, float z, mobj_s *mo,
                     region_properties_s *props, float scale, float aspect, float bias);

// One frame drawn flat in 2D (the finale's cast), at screen (x, y).
void MD2_RenderModel_2D(md2_model_c *md, const image_c *skin, int frame, float x, float y,
                        float xscale, float yscale, const mobjtype_c *info);

// Light-iterator callbacks of a model drawing; `data` is its
// model_coord_data_t.
void DLIT_Model(mobj_s *mo, void *data);

#endif
