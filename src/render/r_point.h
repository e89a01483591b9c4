// The point routines of the view maths that the play code, the sound code
// and the scripts use too: the angle and distance between two points, the
// subsector holding a point, and the region properties at a height.
#ifndef KRAG_R_POINT_H
#define KRAG_R_POINT_H

#include "src/engine/m_math.h"

struct subsector_s;
struct region_properties_s;

// The direction from (x1, y1) to (x2, y2); 0 when the points coincide.
angle_t R_PointToAngle(float x1, float y1, float x2, float y2);
float R_PointToDist(float x1, float y1, float x2, float y2);
// Walks the loaded level's BSP tree.
subsector_s *R_PointInSubsector(float x, float y);
// The properties in force at height z in the subsector, by its sector's
// extra floors at their current heights.
region_properties_s *R_PointGetProps(subsector_s *sub, float z);

#endif
