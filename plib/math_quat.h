// The base library's quaternions (x, y, z and the scalar w): products,
// rotation of vectors, conversion to a matrix and spherical interpolation.
#ifndef PLIB_MATH_QUAT_H
#define PLIB_MATH_QUAT_H

#include "plib/math_matrix.h"
#include "plib/math_vector.h"

namespace plib
{
class quat_c
{
public:
    float x = 0, y = 0, z = 0, w = 1;

    quat_c() = default;
    quat_c(float nx, float ny, float nz, float nw) : x(nx), y(ny), z(nz), w(nw) {}

    // The rotation of a unit quaternion, in an otherwise identity matrix.
    mat4_c ToMat4() const;
    // The conjugate: the inverse of a unit quaternion.
    quat_c Invert() const;
    // The Hamilton product this * o.
    quat_c operator*(const quat_c &o) const;
    // this * (v, 0).
    quat_c operator*(const vec3_c &v) const;
    vec3_c Rotate(const vec3_c &v) const;
    // From this (t = 0) to o (t = 1) the shorter way round, always unit.
    quat_c Slerp(const quat_c &o, float t) const;
};
}

#endif
