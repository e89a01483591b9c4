// The base library's axis-aligned box of float coordinates.
#ifndef PLIB_MATH_BBOX_H
#define PLIB_MATH_BBOX_H

#include "plib/math_vector.h"

namespace plib
{
class bbox3_c
{
public:
    vec3_c lo, hi;  // lo holds the smallest coordinates

    bbox3_c() = default;
    bbox3_c(const vec3_c &low, const vec3_c &high) : lo(low), hi(high) {}

    // Which side of the plane through `point` with `normal` the box lies:
    // 2 wholly on the normal's side (or touching it), 1 cut by the plane,
    // 0 wholly behind.
    int IntersectPlane(vec3_c point, vec3_c normal) const;
};
}

#endif
