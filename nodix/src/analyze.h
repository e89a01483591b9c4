// What the build must know of the map before splitting: the wall tips of
// each vertex, split and degenerate vertices, polyobject sectors and
// one-sided windows.
#ifndef NODIX_ANALYZE_H
#define NODIX_ANALYZE_H

#include "nodix/src/level.h"

void CalculateWallTips();
// The sector open at `vert` in the direction of `angle` (degrees, as
// UtilComputeAngle gives them), or NULL when a wall lies along it.
sector_t *VertexCheckOpen(vertex_t *vert, double angle);
vertex_t *NewVertexFromSplitSeg(seg_t *seg, double x, double y);
// The wall tips of a seg that runs through `vert`, in both directions.
void VertexAddSegTips(vertex_t *vert, const seg_t *seg);
vertex_t *NewVertexDegenerate(vertex_t *start, vertex_t *end);
void DetectPolyobjSectors();
void DetectWindowEffects();

#endif
