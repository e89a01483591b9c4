// Matrix arithmetic of the base library, in single precision. Both sizes
// share the element-wise and product helpers, which take the order N.
#include "plib/math_matrix.h"

#include <cstring>

#include "plib/str_format.h"

namespace plib
{
static void SetIdentity(float *m, int n)
{
    for (int c = 0; c < n; c++)
        for (int r = 0; r < n; r++)
            m[n * c + r] = (r == c) ? 1.0f : 0.0f;
}

static void TransposeN(float *m, int n)
{
    for (int c = 1; c < n; c++)
        for (int r = 0; r < c; r++)
        {
            float t = m[n * c + r];
            m[n * c + r] = m[n * r + c];
            m[n * r + c] = t;
        }
}

static void ScaleN(float *m, int n, float f)
{
    for (int i = 0; i < n * n; i++)
        m[i] *= f;
}

static void AddN(float *m, const float *o, int n, float sign)
{
    for (int i = 0; i < n * n; i++)
        m[i] += sign * o[i];
}

// out = a * b; out may be a or b, since both are copied first.
static void MultiplyN(float *out, const float *a, const float *b, int n)
{
    float ca[16], cb[16];
    memcpy(ca, a, sizeof(float) * n * n);
    memcpy(cb, b, sizeof(float) * n * n);
    for (int c = 0; c < n; c++)
        for (int r = 0; r < n; r++)
        {
            float sum = 0;
            for (int k = 0; k < n; k++)
                sum += ca[n * k + r] * cb[n * c + k];
            out[n * c + r] = sum;
        }
}

// Row by row, each row in parentheses on a line of its own.
static std::string FormatN(const float *m, int n)
{
    std::string text;
    for (int r = 0; r < n; r++)
    {
        text += "\n(";
        for (int c = 0; c < n; c++)
            text += STR_Format(c ? "  %1.4f" : "%1.4f", m[n * c + r]);
        text += ")";
    }
    return text;
}

//---------------------------------------------------------------------------

mat3_c::mat3_c()
{
    SetIdentity(m, 3);
}

std::string mat3_c::ToStr() const
{
    return FormatN(m, 3);
}

mat3_c &mat3_c::Negate()
{
    ScaleN(m, 3, -1.0f);
    return *this;
}

mat3_c &mat3_c::Transpose()
{
    TransposeN(m, 3);
    return *this;
}

mat3_c &mat3_c::operator+=(const mat3_c &o)
{
    AddN(m, o.m, 3, 1.0f);
    return *this;
}

mat3_c &mat3_c::operator-=(const mat3_c &o)
{
    AddN(m, o.m, 3, -1.0f);
    return *this;
}

mat3_c &mat3_c::operator*=(const mat3_c &o)
{
    MultiplyN(m, m, o.m, 3);
    return *this;
}

mat3_c &mat3_c::operator*=(float f)
{
    ScaleN(m, 3, f);
    return *this;
}

mat3_c &mat3_c::operator/=(float f)
{
    ScaleN(m, 3, 1.0f / f);
    return *this;
}

vec3_c mat3_c::operator*(const vec3_c &v) const
{
    return vec3_c(m[0] * v.x + m[3] * v.y + m[6] * v.z,
                  m[1] * v.x + m[4] * v.y + m[7] * v.z,
                  m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

//---------------------------------------------------------------------------

mat4_c::mat4_c()
{
    SetIdentity(m, 4);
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

std::string mat4_c::ToStr() const
{
    return FormatN(m, 4);
}

mat4_c &mat4_c::Negate()
{
    ScaleN(m, 4, -1.0f);
    return *this;
}

mat4_c &mat4_c::Transpose()
{
    TransposeN(m, 4);
    return *this;
}

mat4_c &mat4_c::operator+=(const mat4_c &o)
{
    AddN(m, o.m, 4, 1.0f);
    return *this;
}

mat4_c &mat4_c::operator-=(const mat4_c &o)
{
    AddN(m, o.m, 4, -1.0f);
    return *this;
}

mat4_c &mat4_c::operator*=(const mat4_c &o)
{
    MultiplyN(m, m, o.m, 4);
    return *this;
}

mat4_c &mat4_c::operator*=(float f)
{
    ScaleN(m, 4, f);
    return *this;
}

mat4_c &mat4_c::operator/=(float f)
{
    ScaleN(m, 4, 1.0f / f);
    return *this;
}

mat4_c mat4_c::operator*(const mat4_c &o) const
{
    mat4_c result;
    MultiplyN(result.m, m, o.m, 4);
    return result;
}

vec3_c mat4_c::operator*(const vec3_c &v) const
{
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
    SetOrigin(vec3_c(v.x, v.y, v.z), v.w);
    return *this;
}
}
