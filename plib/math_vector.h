// The base library's float vectors of two, three and four components and
// its integer pair; plain values with component-wise arithmetic.
#ifndef PLIB_MATH_VECTOR_H
#define PLIB_MATH_VECTOR_H

namespace plib
{
class vec2_c
{
public:
    float x = 0, y = 0;

    vec2_c() = default;
    vec2_c(float nx, float ny) : x(nx), y(ny) {}

    float Length() const;
    // Signed distance of p from the line through the origin along this.
    float PerpDist(const vec2_c &p) const;
    // Distance of p's projection along this.
    float AlongDist(const vec2_c &p) const;

    vec2_c operator+(const vec2_c &o) const { return vec2_c(x + o.x, y + o.y); }
    vec2_c operator-(const vec2_c &o) const { return vec2_c(x - o.x, y - o.y); }
    vec2_c operator-() const { return vec2_c(-x, -y); }
    vec2_c operator*(float f) const { return vec2_c(x * f, y * f); }
    vec2_c &operator+=(const vec2_c &o) { x += o.x; y += o.y; return *this; }
    vec2_c &operator-=(const vec2_c &o) { x -= o.x; y -= o.y; return *this; }
    vec2_c &operator*=(float f) { x *= f; y *= f; return *this; }
    bool operator==(const vec2_c &o) const { return x == o.x && y == o.y; }
    bool operator!=(const vec2_c &o) const { return !(*this == o); }
};

class vec3_c
{
public:
    float x = 0, y = 0, z = 0;

    vec3_c() = default;
    vec3_c(float nx, float ny, float nz) : x(nx), y(ny), z(nz) {}

    float Length() const;
    float AlongDist(const vec3_c &p) const;
    // Rise over horizontal run; the run is at least 0.01 so that a
    // vertical vector gives a steep slope rather than infinity.
    float Slope() const;
    // The same with the cheap run max + min / 2.
    float ApproxSlope() const;

    vec3_c Cross(const vec3_c &o) const;
    vec3_c Lerp(const vec3_c &o, float t) const;

    vec3_c operator+(const vec3_c &o) const { return vec3_c(x + o.x, y + o.y, z + o.z); }
    vec3_c operator-(const vec3_c &o) const { return vec3_c(x - o.x, y - o.y, z - o.z); }
    vec3_c operator-() const { return vec3_c(-x, -y, -z); }
    vec3_c operator*(float f) const { return vec3_c(x * f, y * f, z * f); }
    vec3_c &operator+=(const vec3_c &o) { x += o.x; y += o.y; z += o.z; return *this; }
    vec3_c &operator-=(const vec3_c &o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    vec3_c &operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    bool operator==(const vec3_c &o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const vec3_c &o) const { return !(*this == o); }
};

class vec4_c
{
public:
    float x = 0, y = 0, z = 0, w = 0;

    vec4_c() = default;
    vec4_c(float nx, float ny, float nz, float nw) : x(nx), y(ny), z(nz), w(nw) {}

    float Length() const;

    vec4_c operator+(const vec4_c &o) const { return vec4_c(x + o.x, y + o.y, z + o.z, w + o.w); }
    vec4_c operator-(const vec4_c &o) const { return vec4_c(x - o.x, y - o.y, z - o.z, w - o.w); }
    vec4_c operator*(float f) const { return vec4_c(x * f, y * f, z * f, w * f); }
    bool operator==(const vec4_c &o) const
    {
        return x == o.x && y == o.y && z == o.z && w == o.w;
    }
    bool operator!=(const vec4_c &o) const { return !(*this == o); }
};

class ivec_c
{
public:
    int x = 0, y = 0;

    ivec_c() = default;
    ivec_c(int nx, int ny) : x(nx), y(ny) {}

    float Length() const;

    bool operator==(const ivec_c &o) const { return x == o.x && y == o.y; }
    bool operator!=(const ivec_c &o) const { return !(*this == o); }
};
}

#endif
