// The base library's 3x3 and 4x4 float matrices: column-major (row r,
// column c at index rows * c + r, as OpenGL reads them), identity when
// constructed, acting on column vectors (a point p becomes M * p).
#ifndef PLIB_MATH_MATRIX_H
#define PLIB_MATH_MATRIX_H

#include <string>

#include "plib/math_vector.h"

namespace plib
{
class mat3_c
{
public:
    float m[9];

    mat3_c();

    std::string ToStr() const;

    mat3_c &Negate();
    mat3_c &Transpose();

    mat3_c &operator+=(const mat3_c &o);
    mat3_c &operator-=(const mat3_c &o);
    // this = this * o: o's transform applies first.
    mat3_c &operator*=(const mat3_c &o);
    mat3_c &operator*=(float f);
    mat3_c &operator/=(float f);

    vec3_c operator*(const vec3_c &v) const;
};

class mat4_c
{
public:
    float m[16];

    mat4_c();
    // m's block in the upper left, no translation, w in the corner.
    mat4_c(const mat3_c &m3, float w);

    std::string ToStr() const;

    mat4_c &Negate();
    mat4_c &Transpose();

    mat4_c &operator+=(const mat4_c &o);
    mat4_c &operator-=(const mat4_c &o);
    mat4_c &operator*=(const mat4_c &o);
    mat4_c &operator*=(float f);
    mat4_c &operator/=(float f);
    mat4_c operator*(const mat4_c &o) const;

    // The point v (w = 1) transformed; the vector v4 transformed.
    vec3_c operator*(const vec3_c &v) const;
    vec4_c operator*(const vec4_c &v4) const;

    // The translation column.
    mat4_c &SetOrigin(const vec3_c &v);
    mat4_c &SetOrigin(const vec3_c &v, float w);
    mat4_c &SetOrigin(const vec4_c &v);
};
}

#endif
