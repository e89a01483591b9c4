// The spatial indexes of a level: the 128-unit grid of line lists the
// engine builds itself, the 128-unit thing grid, the 512-unit light map,
// subsector thing lists, sector touch lists and glow lists, and the calls
// that keep a thing's links right as it moves.
#ifndef KRAG_P_BLOCKMAP_H
#define KRAG_P_BLOCKMAP_H

#include <vector>

#include "src/play/p_level.h"

constexpr int BLOCKMAP_UNIT = 128;
constexpr int LIGHTMAP_UNIT = 512;

// Map coordinates of the grid's lower-left corner and its size in blocks.
extern float bmap_orgx, bmap_orgy;
extern int bmap_width, bmap_height;
// Per block, row-major: the lines passing through it, in line order.
extern std::vector<line_s *> *bmap_lines;
// Per block: the first thing whose centre lies in it, through bnext.
extern mobj_s **bmap_things;
// At least the radius of every thing linked into the thing grid this level
// and of its type (which a thing may take again without being relinked),
// so that a box query can leave out the blocks whose things cannot reach
// it; infinite once a thing beyond a block's reach, or with a radius that
// is no number, has been linked.
extern float bmap_thing_reach;
// Per 512-unit cell: the first light-emitting thing, through dlnext.
extern int dlmap_width, dlmap_height;
extern mobj_s **dlmap_things;

// The block of a point, or -1 when it lies outside the grid.
int P_BlockIndex(float x, float y);

// Builds the line lists for the level's map-vertex bounds.
void P_GenerateBlockMap(int min_x, int min_y, int max_x, int max_y);
// The empty thing grid and light map for the current grid size.
void P_CreateThingBlockMap();
void P_DestroyBlockMap();

// True when the thing lights the area around it or its sector.
bool P_ThingEmitsLight(const mobj_s *mo);

// The thing's square at (x, y) is, to the bit, the one its links were last
// worked out for.
bool P_AtTouchSquare(const mobj_s *mo, float x, float y);

// The subsector of the point (x, y), which for the point the thing was
// last linked at is the one it was linked into.
subsector_s *P_ThingSubsectorAt(const mobj_s *mo, float x, float y);

void P_SetThingPosition(mobj_s *mo);
// Touch nodes stay for reuse by the next P_SetThingPosition.
void P_UnsetThingPosition(mobj_s *mo);
void P_ChangeThingPosition(mobj_s *mo, float x, float y, float z);
// Unlinks for good: the thing's touch nodes go back to the free list.
void P_UnsetThingFinally(mobj_s *mo);
// At level shut-down: the sector's whole touch list goes to the free list.
void P_FreeSectorTouchNodes(sector_s *sec);

// Unused touch nodes, linked through mo_next; kept across levels.
extern touch_node_s *free_touch_nodes;

#endif
