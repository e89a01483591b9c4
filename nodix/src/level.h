// The level being built: its map records, the seg, subsector and node
// arrays, loading with clean-up, and writing of the finished level.
#ifndef NODIX_LEVEL_H
#define NODIX_LEVEL_H

#include <cstdint>

struct sector_t;
struct seg_t;
struct superblock_t;

struct wall_tip_t
{
    wall_tip_t *next, *prev;
    double angle;
    sector_t *left;
    sector_t *right;
};

// Bit 30 of a vertex's index marks a vertex made by splitting for GL nodes.
constexpr int IS_GL_VERTEX = (1 << 30);

struct intersection_t;

struct vertex_t
{
    double x, y;
    int index;
    int ref_count;
    vertex_t *equiv;
    wall_tip_t *tip_set;
    vertex_t *normal_dup;
    // the vertex's record on the partition of division `cut_division`
    intersection_t *cut;
    int cut_division;
};

struct sector_t
{
    int index;
    int coalesce;
    int has_polyobj;
    int ref_count;
    int floor_h, ceil_h;
    uint8_t floor_tex[8];
    uint8_t ceil_tex[8];
    int light, special, tag;
    int rej_group;
    sector_t *rej_next, *rej_prev;
    int warned_facing;
    char warned_unclosed;
};

struct sidedef_t
{
    sector_t *sector;
    int x_offset, y_offset;
    uint8_t upper_tex[8];
    uint8_t lower_tex[8];
    uint8_t mid_tex[8];
    int index;
    int ref_count;
    sidedef_t *equiv;
    int on_special;
};

struct linedef_t
{
    vertex_t *start, *end;
    sidedef_t *right, *left;
    char two_sided;
    char is_precious;
    char zero_len;
    char self_ref;
    sector_t *window_effect;
    int flags, type, tag;
    int specials[5];
    linedef_t *overlap;
    int index;
};

struct thing_t
{
    int x, y, type, options, index;
};

// The fields the partition search reads for every seg come first, so that
// one cache line serves an evaluation.
struct seg_t
{
    seg_t *next;
    double psx, psy, pex, pey;
    linedef_t *source_line;
    linedef_t *linedef;
    // the partition choice (see `choice_count`) before which the seg's
    // ends were last set: a seg changed since a choice has this >= it
    int changed;
    // the linedef's is_precious, kept beside the ends for the partition
    // search (which would otherwise follow the pointer for it)
    uint8_t precious;
    vertex_t *start, *end;
    sector_t *sector;
    int side;
    seg_t *partner;
    int index;
    int degenerate;
    superblock_t *block;
    // set when a split moved the seg after it was filed in its superblock
    int moved;
    double pdx, pdy;
    double p_length;
    double p_para;
    double p_perp;
    // the partition search that already scored this seg while scoring its
    // partner, and the cost it found (-1: rejected)
    int mirror_search;
    int64_t mirror_cost;
    // the last partition choice at which nothing of this candidate's set
    // lay on its left (0: none): its segs not changed since stay so
    int none_left;
};

// Numbers the partition choices of a build, from 1.
extern int choice_count;

// Index of a seg left out of the written lumps.
constexpr int SEG_DROPPED = (1 << 24);

struct bbox_t
{
    int minx, miny, maxx, maxy;
};

struct node_t;
struct subsec_t;

struct child_t
{
    node_t *node;
    subsec_t *subsec;
    bbox_t bounds;
};

struct node_t
{
    int x, y;
    int dx, dy;
    child_t r;
    child_t l;
    int index;
    int too_long;
};

struct subsec_t
{
    seg_t *seg_list;
    int seg_count;
    int index;
    double mid_x, mid_y;
};

extern vertex_t **lev_vertices;
extern linedef_t **lev_linedefs;
extern sidedef_t **lev_sidedefs;
extern sector_t **lev_sectors;
extern thing_t **lev_things;
extern seg_t **lev_segs;
extern subsec_t **subsecs;
extern node_t **lev_nodes;
extern wall_tip_t **wall_tips;

extern int num_vertices, num_linedefs, num_sidedefs, num_sectors, num_things;
extern int num_segs, num_subsecs, num_nodes, num_wall_tips;

extern int num_normal_vert;
extern int num_gl_vert;
extern int num_complete_seg;

extern int lev_doing_normal;
extern int lev_doing_ulvar;

vertex_t *NewVertex();
linedef_t *NewLinedef();
sidedef_t *NewSidedef();
sector_t *NewSector();
thing_t *NewThing();
seg_t *NewSeg();
subsec_t *NewSubsec();
node_t *NewNode();
wall_tip_t *NewWallTip();

vertex_t *LookupVertex(int index);
linedef_t *LookupLinedef(int index);
sidedef_t *LookupSidedef(int index);
sector_t *LookupSector(int index);
thing_t *LookupThing(int index);
seg_t *LookupSeg(int index);
subsec_t *LookupSubsec(int index);
node_t *LookupNode(int index);

void LoadLevel();
void FreeLevel();
// Writes every lump of the current level from the built tree; false when
// some lump cannot hold its data (the level then counts as failed).
void SaveLevel(node_t *root_node);

#endif
