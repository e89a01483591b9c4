// Trigonometry on the engine's 32-bit angles and the float bounding boxes
// of map geometry.
#ifndef KRAG_M_MATH_H
#define KRAG_M_MATH_H

#include "plib/math_angle.h"
#include "plib/math_vector.h"

using plib::angle_t;

constexpr angle_t ANG45 = 0x20000000;
constexpr angle_t ANG90 = 0x40000000;
constexpr angle_t ANG180 = 0x80000000;
constexpr angle_t ANG270 = 0xC0000000;

float M_Sin(angle_t ang);
float M_Cos(angle_t ang);
float M_Tan(angle_t ang);
// A negative slope gives a clockwise angle, just below a full turn.
angle_t M_ATan(float slope);
// The rows of the 2D rotation by ang: x_axis (cos, sin), y_axis (-sin, cos).
void M_Angle2Matrix(angle_t ang, plib::vec2_c *x_axis, plib::vec2_c *y_axis);

// Boxes are four floats indexed by these.
enum
{
    BOXTOP,
    BOXBOTTOM,
    BOXLEFT,
    BOXRIGHT
};

// An empty box that the first point added sets.
void M_ClearBox(float *box);
void M_AddToBox(float *box, float x, float y);
void M_CopyBox(float *box, const float *other);
void M_UnionBox(float *box, const float *other);

#endif
