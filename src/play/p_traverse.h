// Queries over the level's grids: lines and things in a box, light-emitting
// things near a box, glowing things of a sector, and path traversal, which
// collects everything a segment crosses and hands it over near to far.
#ifndef KRAG_P_TRAVERSE_H
#define KRAG_P_TRAVERSE_H

#include "src/play/p_level.h"

// One crossing of a traced path: exactly one of thing and line is set.
struct intercept_s
{
    // Along the path from its start, 0 to 1.
    float frac;
    mobj_s *thing;
    line_s *line;
};

enum
{
    PT_ADDLINES = 1,
    PT_ADDTHINGS = 2
};

// Bumped by each pass that visits a line or sector once; each visited one
// is stamped with it.
extern int validcount;

// The path of the current traversal: its start and end minus start.
extern divline_s trace;

// Iterators return false exactly when a callback did (which stops them).
bool P_BlockLinesIterator(float x1, float y1, float x2, float y2,
                          bool (*func)(line_s *, void *), void *data);
// No grid cell the box spans holds a line, so that the line iterator over
// it would call nothing.
bool P_BlockLinesNone(float x1, float y1, float x2, float y2);
bool P_BlockThingsIterator(float x1, float y1, float x2, float y2,
                           bool (*func)(mobj_s *, void *), void *data);
void P_DynamicLightIterator(float x1, float y1, float z1, float x2, float y2, float z2,
                            void (*func)(mobj_s *, void *), void *data);
void P_SectorGlowIterator(sector_s *sec, float x1, float y1, float z1, float x2, float y2,
                          float z2, void (*func)(mobj_s *, void *), void *data);

// The fraction along A at which it crosses B, 0 when they are parallel.
float P_InterceptVector(const divline_s *a, const divline_s *b);

bool P_PathTraverse(float x1, float y1, float x2, float y2, int flags,
                    bool (*func)(intercept_s *, void *), void *data);

#endif
