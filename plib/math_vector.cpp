// Lengths, distances and slopes of the base library's vectors, in single
// precision.
#include "plib/math_vector.h"

#include <algorithm>
#include <cmath>

namespace plib
{
// Computes lengths, projections and slopes straight from the components, with nothing cached.
// PerpDist and both AlongDist methods divide by Length(), so the vector they are called on must
// not be zero.
float vec2_c::Length() const
{
    return std::sqrt(x * x + y * y);
}

// The sign tells the side: for this = (1, 0), the point (0, 1) gives -1 and (0, -1) gives 1.
float vec2_c::PerpDist(const vec2_c &p) const
{
    return (y * p.x - x * p.y) / Length();
}

float vec2_c::AlongDist(const vec2_c &p) const
{
    return (x * p.x + y * p.y) / Length();
}

float vec3_c::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

float vec3_c::AlongDist(const vec3_c &p) const
{
    return (x * p.x + y * p.y + z * p.z) / Length();
}

float vec3_c::Slope() const
{
    float run = std::sqrt(x * x + y * y);
    return z / std::max(run, 0.01f);
}

// For x = 3 and y = 4 the run is 4 + 1.5 = 5.5, where Slope uses 5.
float vec3_c::ApproxSlope() const
{
    float ax = std::fabs(x);
    float ay = std::fabs(y);
    float run = std::max(ax, ay) + std::min(ax, ay) / 2;
    return z / std::max(run, 0.01f);
}

vec3_c vec3_c::Cross(const vec3_c &o) const
{
    return vec3_c(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
}

vec3_c vec3_c::Lerp(const vec3_c &o, float t) const
{
    float s = 1 - t;
    return vec3_c(x * s + o.x * t, y * s + o.y * t, z * s + o.z * t);
}

float vec4_c::Length() const
{
    return std::sqrt(x * x + y * y + z * z + w * w);
}

float ivec_c::Length() const
{
    return std::sqrt(static_cast<float>(x * x + y * y));
}
}
