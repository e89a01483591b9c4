// Small float routines of map geometry shared by the play code, the
// renderer and the sound code: distance and slope estimates, the side of a
// partition line a point or a box lies on, and where a segment crosses a
// partition line. Sides are 0 for the front (right) of a directed line and
// 1 for the back (left); box tests give -1 when the box straddles the line.
#ifndef KRAG_P_GEOMETRY_H
#define KRAG_P_GEOMETRY_H

struct divline_s;
struct line_s;

// The larger component plus half of the smaller.
float P_ApproxDistance(float dx, float dy);
// The horizontal estimate folded with dz the same way.
float P_ApproxDistance(float dx, float dy, float dz);
// dz over the horizontal estimate, which counts as at least 1/32.
float P_ApproxSlope(float dx, float dy, float dz);

int P_PointOnDivlineSide(float x, float y, const divline_s *div);
// `box` is top, bottom, left, right.
int P_BoxOnLineSide(const float *box, const line_s *line);
int P_BoxOnDivLineSide(const float *box, const divline_s *div);

// Where the segment (x1, y1)-(x2, y2) crosses the partition line; the caller
// makes sure it does.
void P_ComputeIntersection(const divline_s *div, float x1, float y1, float x2, float y2,
                           float *ix, float *iy);

#endif
