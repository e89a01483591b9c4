// The base library's 3x3 and 4x4 float matrices: column-major (row r,
// column c at index N * c + r, as OpenGL reads them), identity when
// constructed, acting on column vectors (a point p becomes M * p).
#ifndef PLIB_MATH_MATRIX_H
#define PLIB_MATH_MATRIX_H

#include <string>

#include "plib/math_vector.h"

namespace plib
{
// What both sizes share; M is the matrix class itself, so that the
// in-place operators return it.
template <int N, class M>
class square_mat_c
{
public:
    float m[N * N];

    // Row by row, each row in parentheses on its own line, "%1.4f" apart
    // by two spaces; the text starts with a newline.
    std::string ToStr() const;

    M &Negate();
    M &Transpose();

    M &operator+=(const M &o);
    M &operator-=(const M &o);
    // this = this * o: o's transform applies first; m *= m works.
    M &operator*=(const M &o);
    M &operator*=(float f);
    // Multiplies by the reciprocal, taken once.
    M &operator/=(float f);

protected:
    square_mat_c();
};

class mat3_c : public square_mat_c<3, mat3_c>
{
public:
    using square_mat_c::operator*=;

    vec3_c operator*(const vec3_c &v) const;
};

class mat4_c : public square_mat_c<4, mat4_c>
{
public:
    using square_mat_c::operator*=;

    mat4_c() = default;
    // m3's block in the upper left, no translation, w in the corner.
    mat4_c(const mat3_c &m3, float w);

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
