// The plane test of the base library's boxes: only the two corners nearest
// to and farthest along the normal need checking.
#include "plib/math_bbox.h"

namespace plib
{
static float Dot(const vec3_c &a, const vec3_c &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

int bbox3_c::IntersectPlane(vec3_c point, vec3_c normal) const
{
    vec3_c nearest(normal.x >= 0 ? lo.x : hi.x,
                   normal.y >= 0 ? lo.y : hi.y,
                   normal.z >= 0 ? lo.z : hi.z);
    vec3_c farthest(normal.x >= 0 ? hi.x : lo.x,
                    normal.y >= 0 ? hi.y : lo.y,
                    normal.z >= 0 ? hi.z : lo.z);

    if (Dot(normal, nearest - point) >= 0)
        return 2;
    if (Dot(normal, farthest - point) > 0)
        return 1;
    return 0;
}
}
