// Angle trigonometry in double precision returned as float, and the
// top/bottom/left/right bounding boxes of map geometry.
#include "src/engine/m_math.h"

#include <cfloat>
#include <cmath>

static constexpr double ANGLE_TO_RAD = M_PI / 2147483648.0;
static constexpr double RAD_TO_ANGLE = 2147483648.0 / M_PI;

float M_Sin(angle_t ang)
{
    return static_cast<float>(sin(ang * ANGLE_TO_RAD));
}

float M_Cos(angle_t ang)
{
    return static_cast<float>(cos(ang * ANGLE_TO_RAD));
}

float M_Tan(angle_t ang)
{
    return static_cast<float>(tan(ang * ANGLE_TO_RAD));
}

angle_t M_ATan(float slope)
{
    // atan lies within +-pi/2, so the truncated value always fits an int;
    // the cast to unsigned wraps a negative one round the full turn.
    return static_cast<angle_t>(static_cast<int>(atan(slope) * RAD_TO_ANGLE));
}

void M_Angle2Matrix(angle_t ang, plib::vec2_c *x_axis, plib::vec2_c *y_axis)
{
    float s = M_Sin(ang);
    float c = M_Cos(ang);

    *x_axis = plib::vec2_c(c, s);
    *y_axis = plib::vec2_c(-s, c);
}

void M_ClearBox(float *box)
{
    box[BOXTOP] = -FLT_MAX;
    box[BOXBOTTOM] = FLT_MAX;
    box[BOXLEFT] = FLT_MAX;
    box[BOXRIGHT] = -FLT_MAX;
}

void M_AddToBox(float *box, float x, float y)
{
    // Independent tests: the first point of a cleared box sets all four.
    if (x < box[BOXLEFT])
        box[BOXLEFT] = x;
    if (x > box[BOXRIGHT])
        box[BOXRIGHT] = x;
    if (y < box[BOXBOTTOM])
        box[BOXBOTTOM] = y;
    if (y > box[BOXTOP])
        box[BOXTOP] = y;
}

void M_CopyBox(float *box, const float *other)
{
    for (int i = 0; i < 4; i++)
        box[i] = other[i];
}

void M_UnionBox(float *box, const float *other)
{
    if (other[BOXLEFT] < box[BOXLEFT])
        box[BOXLEFT] = other[BOXLEFT];
    if (other[BOXBOTTOM] < box[BOXBOTTOM])
        box[BOXBOTTOM] = other[BOXBOTTOM];
    if (other[BOXRIGHT] > box[BOXRIGHT])
        box[BOXRIGHT] = other[BOXRIGHT];
    if (other[BOXTOP] > box[BOXTOP])
        box[BOXTOP] = other[BOXTOP];
}
