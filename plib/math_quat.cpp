// Quaternion arithmetic in single precision. Slerp runs every frame for
// every joint of a skeletal model, so it uses a fast inverse square root
// and polynomial arc tangent and sine instead of the library's.
#include "plib/math_quat.h"

#include <cmath>
#include <cstring>

namespace plib
{
mat4_c quat_c::ToMat4() const
{
    mat4_c r;
    // Column-major: element (row, column) at 4 * column + row.
    r.m[0] = 1 - 2 * (y * y + z * z);
    r.m[4] = 2 * (x * y - z * w);
    r.m[8] = 2 * (x * z + y * w);
    r.m[1] = 2 * (x * y + z * w);
    r.m[5] = 1 - 2 * (x * x + z * z);
    r.m[9] = 2 * (y * z - x * w);
    r.m[2] = 2 * (x * z - y * w);
    r.m[6] = 2 * (y * z + x * w);
    r.m[10] = 1 - 2 * (x * x + y * y);
    return r;
}

quat_c quat_c::Invert() const
{
    return quat_c(-x, -y, -z, w);
}

quat_c quat_c::operator*(const quat_c &o) const
{
    return quat_c(w * o.x + x * o.w + y * o.z - z * o.y,
                  w * o.y + y * o.w + z * o.x - x * o.z,
                  w * o.z + z * o.w + x * o.y - y * o.x,
                  w * o.w - x * o.x - y * o.y - z * o.z);
}

quat_c quat_c::operator*(const vec3_c &v) const
{
    return *this * quat_c(v.x, v.y, v.z, 0);
}

vec3_c quat_c::Rotate(const vec3_c &v) const
{
    quat_c r = (*this * v) * Invert();
    return vec3_c(r.x, r.y, r.z);
}

// One Newton step after the bit trick: about 0.2% accurate, which the
// final normalisation of Slerp absorbs.
static float FastInvSqrt(float v)
{
    unsigned int bits;
    memcpy(&bits, &v, sizeof(bits));
    bits = 0x5F3759DF - (bits >> 1);
    float r;
    memcpy(&r, &bits, sizeof(r));
    return r * (1.5f - 0.5f * v * r * r);
}

// Arc tangent for |u| <= 1 (Abramowitz and Stegun 4.4.49).
static float PolyATan(float u)
{
    float u2 = u * u;
    return u * (1 + u2 * (-0.3333314528f + u2 * (0.1999355085f + u2 * (-0.1420889944f +
                u2 * (0.1065626393f + u2 * (-0.0752896400f + u2 * (0.0429096138f +
                u2 * (-0.0161657367f + u2 * 0.0028662257f))))))));
}

// Sine for |x| <= pi/2 (Abramowitz and Stegun 4.3.97).
static float PolySin(float x)
{
    float x2 = x * x;
    return x * (1 + x2 * (-0.1666666664f + x2 * (0.0083333315f + x2 * (-0.0001984090f +
                x2 * (0.0000027526f + x2 * -0.0000000239f)))));
}

quat_c quat_c::Slerp(const quat_c &o, float t) const
{
    float c = x * o.x + y * o.y + z * o.z + w * o.w;
    float a = std::fabs(c);

    float w0, w1;
    if (a < 0.999999f)
    {
        float s2 = 1 - a * a;
        float r = FastInvSqrt(s2);
        float s = s2 * r;
        // Keep the polynomial's argument within [-1, 1].
        float theta = (s <= a) ? PolyATan(s / a) : 1.5707963268f + PolyATan(-a / s);
        w0 = PolySin((1 - t) * theta) * r;
        w1 = PolySin(t * theta) * r;
    }
    else
    {
        // Nearly equal or opposite: the sines vanish, blend linearly.
        w0 = 1 - t;
        w1 = t;
    }
    if (c < 0)
        w1 = -w1;

    quat_c q(w0 * x + w1 * o.x, w0 * y + w1 * o.y, w0 * z + w1 * o.z, w0 * w + w1 * o.w);
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return quat_c(q.x / len, q.y / len, q.z / len, q.w / len);
}
}
