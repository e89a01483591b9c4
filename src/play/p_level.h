// The records of the loaded level and the level arrays that hold them:
// vertices, sectors with their surfaces and region properties, lines and
// their sides, GL segs, subsectors and BSP nodes, extra floors, vertical
// gaps and the small link records that tie things to sectors.
//
// P_SetupLevel builds every array once per level and the next set-up frees
// them; the play code, the renderer, the automap, the scripts and the save
// games all read and change the same records through the globals below.
// Coordinates and heights are floats in map units, angles are 32-bit with a
// full turn of 2^32, links are plain pointers (null when missing), and boxes
// are four floats: top (largest y), bottom, left (smallest x), right.
#ifndef KRAG_P_LEVEL_H
#define KRAG_P_LEVEL_H

#include <cstdint>

#include "plib/checksum.h"
#include "src/engine/m_math.h"
#include "src/play/p_mobj.h"

class image_c;
class colourmap_c;
class sectortype_c;
class linetype_c;
class extrafloordef_c;
struct plane_move_s;
struct slider_move_s;

struct sector_s;
struct line_s;
struct side_s;
struct subsector_s;
struct extrafloor_s;

struct vertex_s
{
    float x, y;
};

// A point and a direction: a partition line.
struct divline_s
{
    float x, y;
    float dx, dy;
};

// The physical and lighting state of one vertical region.
struct region_properties_s
{
    int lightlevel;
    const colourmap_c *colourmap;
    // The sector type number and its definition.
    int type;
    const sectortype_c *special;
    float gravity;
    float friction;
    float viscosity;
    float drag;
    // Applied to things every tic.
    float push[3];
};

// A floor, ceiling or wall face.
struct surface_s
{
    const image_c *image;
    // 1.0 is opaque.
    float translucency;
    // The texture matrix's rows, default (1, 0) and (0, 1).
    float x_mat[2];
    float y_mat[2];
    float offset[2];
    // Per tic.
    float scroll[2];
    // Overrides the region's properties for this face.
    region_properties_s *override_p;
};

// The height offset from the flat height grows linearly from dz1 at
// (x1, y1) to dz2 at (x2, y2).
struct slope_plane_s
{
    float x1, y1, dz1;
    float x2, y2, dz2;
};

// An open vertical range.
struct vgap_t
{
    float f;
    float c;
};

// Links one thing to one sector it touches.
struct touch_node_s
{
    mobj_s *mo;
    touch_node_s *mo_next, *mo_prev;
    sector_s *sec;
    touch_node_s *sec_next, *sec_prev;
};

// The distinct sectors around a map vertex that 3 or more lines meet at.
constexpr int VERTEX_SECLIST_MAX = 11;
struct vertex_seclist_s
{
    uint16_t num;
    uint16_t sec[VERTEX_SECLIST_MAX];
};

struct sector_s
{
    float f_h, c_h;
    // Heights at the previous tic, for drawing between tics.
    float old_f_h, old_c_h;

    surface_s floor, ceil;
    region_properties_s props;

    int tag;

    // Extra-floor slots reserved at load and in use; the block of
    // exfloor_max slots starts at exfloor_first.
    uint16_t exfloor_max;
    uint16_t exfloor_used;
    extrafloor_s *exfloor_first;

    // Solid and liquid extra floors, each list sorted upward by bottom_h.
    extrafloor_s *bottom_ef, *top_ef;
    extrafloor_s *bottom_liq, *top_liq;

    // The properties above the highest extra floor: &props unless a
    // flooding liquid fills the sector.
    region_properties_s *p;

    slope_plane_s *f_slope, *c_slope;

    // Extra floors whose control sector this is, through ctrl_next.
    extrafloor_s *control_floors;

    plane_move_s *floor_move, *ceil_move;

    int soundtraversed;
    // -1 for none.
    int sound_player;

    position_c sfx_origin;

    int linecount;
    line_s **lines;

    touch_node_s *touch_things;
    mobj_s *glow_things;

    float sky_h;

    uint16_t max_gaps;
    uint16_t sight_gap_num;
    vgap_t *sight_gaps;

    int validcount;

    sector_s *tag_next, *tag_prev;

    // Through sec_next.
    subsector_s *subsectors;
};

// Line flags the geometry code reads.
enum
{
    MLF_TwoSided = 0x4,
    MLF_UpperUnpegged = 0x8,
    MLF_LowerUnpegged = 0x10,
    MLF_SoundBlock = 0x40,
    MLF_Mapped = 0x100,
    MLF_ShootBlock = 0x800,
    MLF_SightBlock = 0x1000,
    MLF_Mirror = 0x10000
};

enum slopetype_e
{
    ST_HORIZONTAL = 0,
    ST_VERTICAL = 1,
    ST_POSITIVE = 2,
    ST_NEGATIVE = 3
};

struct line_s
{
    // Always from vertexes.
    vertex_s *v1, *v2;
    float dx, dy;
    float length;

    int flags;
    int tag;
    // Activations left.
    int count;
    const linetype_c *special;

    // side[1] is null for a one-sided line.
    side_s *side[2];
    sector_s *frontsector, *backsector;

    float bbox[4];
    int slopetype;

    int validcount;

    // Nothing can pass.
    bool blocked;

    uint16_t max_gaps;
    uint16_t gap_num;
    vgap_t *gaps;

    const linetype_c *slide_door;
    slider_move_s *slider_move;

    line_s *portal_pair;
};

struct side_s
{
    surface_s top, middle, bottom;
    sector_s *sector;
    // The map's y offset of a middle texture on a two-sided line.
    float midmask_offset;
};

struct seg_s
{
    // Into vertexes or gl_vertexes.
    vertex_s *v1, *v2;
    angle_t angle;
    float length;

    seg_s *sub_next;
    seg_s *partner;
    subsector_s *front_sub, *back_sub;

    // Lies on no line: linedef and sidedef are null.
    bool miniseg;

    // From the line's v1 (front) or v2 (back) to the seg's v1.
    float offset;

    side_s *sidedef;
    line_s *linedef;
    // 0 front, 1 back.
    int side;

    sector_s *frontsector, *backsector;

    vertex_seclist_s *nb_sec[2];
};

struct subsector_s
{
    subsector_s *sec_next;
    sector_s *sector;
    seg_s *segs;
    mobj_s *thinglist;
    // The parent node's box for this child, or dummy_bbox.
    float *bbox;
    // The sector a deep-water subsector shows.
    sector_s *deep_ref;
};

// A BSP child code with this bit set is a subsector index.
constexpr unsigned int NF_SUBSECTOR = 0x80000000u;

struct node_s
{
    divline_s div;
    float div_len;
    // Child 0 is the front (right) side, child 1 the back (left).
    int children[2];
    float bbox[2][4];
};

struct extrafloor_s
{
    extrafloor_s *higher, *lower;
    sector_s *sector;

    float top_h, bottom_h;
    float old_top_h, old_bottom_h;

    surface_s *top, *bottom;
    // In force below this extra floor.
    region_properties_s *p;

    const extrafloordef_c *ef_info;
    // Its front sector is the control sector.
    line_s *ef_line;
    extrafloor_s *ctrl_next;
};

// The level arrays, each with its count.
extern vertex_s *vertexes;
extern int numvertexes;
extern vertex_s *gl_vertexes;
extern int num_gl_vertexes;
extern sector_s *sectors;
extern int numsectors;
extern line_s *lines;
extern int numlines;
extern side_s *sides;
extern int numsides;
extern seg_s *segs;
extern int numsegs;
extern subsector_s *subsectors;
extern int numsubsectors;
extern node_s *nodes;
extern int numnodes;
// numnodes - 1, or subsector 0 with NF_SUBSECTOR when there are no nodes.
extern int root_node;
// In blocks per sector.
extern extrafloor_s *extrafloors;
extern int numextrafloors;
// Every line's gap slice, then every sector's sight-gap slice.
extern vgap_t *vertgaps;
extern int numvertgaps;
// Indexed by a vertex's list number; null when no vertex has 3 lines.
extern vertex_seclist_s *v_seclists;
// The box of all seg vertices: every subsector's box without nodes.
extern float dummy_bbox[4];
// Holds every sector's line list.
extern line_s **linebuffer;

extern bool level_active;

// Running checksums of the SECTORS, LINEDEFS and THINGS lumps.
extern plib::crc32_c mapsector_CRC;
extern plib::crc32_c mapline_CRC;
extern plib::crc32_c mapthing_CRC;
extern int mapthing_NUM;

#endif
