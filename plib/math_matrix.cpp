// Matrix arithmetic of the base library, in single precision; the shared
// operations are written once for both orders.
#include "plib/math_matrix.h"

#include <cstring>

#include "plib/str_format.h"

namespace plib
{
// Does the arithmetic of 3x3 and 4x4 matrices. Elements are stored by column, so row r of column c
// sits at m[N * c + r]. The shared template changes the matrix in place and returns it as the
// derived type M, so that calls can be chained. The derived classes add products with column
// vectors, and mat4_c also widens a mat3_c and sets its origin column.
template <int N, class M>
square_mat_c<N, M>::square_mat_c()
{
    for (int c = 0; c < N; c++)
        for (int r = 0; r < N; r++)
            m[N * c + r] = (r == c) ? 1.0f : 0.0f;
}

template <int N, class M>
std::string square_mat_c<N, M>::ToStr() const
{
    std::string text;
    for (int r = 0; r < N; r++)
    {
        text += "\n(";
        for (int c = 0; c < N; c++)
            text += STR_Format(c ? "  %1.4f" : "%1.4f", m[N * c + r]);
        text += ")";
    }
    return text;
}

template <int N, class M>
M &square_mat_c<N, M>::Negate()
{
    for (float &e : m)
        e = -e;
    return static_cast<M &>(*this);
}

template <int N, class M>
M &square_mat_c<N, M>::Transpose()
{
    // Visits only the elements above the diagonal, so each pair is swapped once; going over the
    // full square would swap them back.
    for (int c = 1; c < N; c++)
        for (int r = 0; r < c; r++)
        {
            float t = m[N * c + r];
            m[N * c + r] = m[N * r + c];
            m[N * r + c] = t;
        }
    return static_cast<M &>(*this);
}

template <int N, class M>
M &square_mat_c<N, M>::operator+=(const M &o)
{
    for (int i = 0; i < N * N; i++)
        m[i] += o.m[i];
    return static_cast<M &>(*this);
}

template <int N, class M>
M &square_mat_c<N, M>::operator-=(const M &o)
{
    for (int i = 0; i < N * N; i++)
        m[i] -= o.m[i];
    return static_cast<M &>(*this);
}

template <int N, class M>
M &square_mat_c<N, M>::operator*=(const M &o)
{
    // From copies of both, since o may be this matrix.
    float a[N * N], b[N * N];
    memcpy(a, m, sizeof(a));
    memcpy(b, o.m, sizeof(b));
    for (int c = 0; c < N; c++)
        for (int r = 0; r < N; r++)
        {
            float sum = 0;
            // Row r of this matrix times column c of o: the product applied to a vector acts as o
            // first, then as the old matrix.
            for (int k = 0; k < N; k++)
                sum += a[N * k + r] * b[N * c + k];
            m[N * c + r] = sum;
        }
    return static_cast<M &>(*this);
}

template <int N, class M>
M &square_mat_c<N, M>::operator*=(float f)
{
    for (float &e : m)
        e *= f;
    return static_cast<M &>(*this);
}

template <int N, class M>
M &square_mat_c<N, M>::operator/=(float f)
{
    // Divides once and multiplies by the reciprocal, so results may differ in the last bit from
    // dividing each element. f must not be zero.
    return *this *= 1.0f / f;
}

// The template bodies live in this source file, so both sizes are instantiated here for other
// files to link against.
template class square_mat_c<3, mat3_c>;
template class square_mat_c<4, mat4_c>;

//---------------------------------------------------------------------------

vec3_c mat3_c::operator*(const vec3_c &v) const
{
    return vec3_c(m[0] * v.x + m[3] * v.y + m[6] * v.z,
                  m[1] * v.x + m[4] * v.y + m[7] * v.z,
                  m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

mat4_c::mat4_c(const mat3_c &m3, float w)
{
    for (int c = 0; c < 3; c++)
    {
        for (int r = 0; r < 3; r++)
            m[4 * c + r] = m3.m[3 * c + r];
        m[4 * c + 3] = 0;
    }
    m[12] = m[13] = m[14] = 0;
    m[15] = w;
}

mat4_c mat4_c::operator*(const mat4_c &o) const
{
    // The in-place product works on a copy, which leaves both operands unchanged.
    mat4_c result = *this;
    return result *= o;
}

vec3_c mat4_c::operator*(const vec3_c &v) const
{
    // A w of 1 makes the origin column count, so points are translated. The resulting w is dropped
    // without dividing by it.
    vec4_c r = *this * vec4_c(v.x, v.y, v.z, 1.0f);
    return vec3_c(r.x, r.y, r.z);
}

vec4_c mat4_c::operator*(const vec4_c &v) const
{
    return vec4_c(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                  m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                  m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                  m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

mat4_c &mat4_c::SetOrigin(const vec3_c &v)
{
    // The origin is the fourth column, elements 12 to 14; m[15] keeps its value in this overload.
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
    return *this;
}

mat4_c &mat4_c::SetOrigin(const vec3_c &v, float w)
{
    SetOrigin(v);
    m[15] = w;
    return *this;
}

mat4_c &mat4_c::SetOrigin(const vec4_c &v)
{
    return SetOrigin(vec3_c(v.x, v.y, v.z), v.w);
}
}
