// Distance estimates, point and box sides of partition lines, crossings.
#include "src/play/p_geometry.h"

#include <cmath>

#include "src/engine/m_math.h"
#include "src/play/p_level.h"

// Exceeds the true length by at most about an eighth, with no square root: (3, 4) gives 1.5 + 4 =
// 5.5 against a true 5.
float P_ApproxDistance(float dx, float dy)
{
    float a = std::fabs(dx);
    float b = std::fabs(dy);
    return b > a ? a / 2 + b : a + b / 2;
}

float P_ApproxDistance(float dx, float dy, float dz)
{
    float d = P_ApproxDistance(dx, dy);
    float c = std::fabs(dz);
    return c > d ? d / 2 + c : d + c / 2;
}

float P_ApproxSlope(float dx, float dy, float dz)
{
    float dist = P_ApproxDistance(dx, dy);
    // Straight up or down still gives a finite, steep slope.
    if (dist < 1.0f / 32.0f)
        dist = 1.0f / 32.0f;
    return dz / dist;
}

// The side of (x, y) relative to the line through (lx, ly) along (ldx, ldy).
static int PointSide(float x, float y, float lx, float ly, float ldx, float ldy)
{
    // A vertical line needs no products. A point exactly on it lands on side 1 when the line runs
    // up and on side 0 when it runs down.
    if (ldx == 0)
        return (x > lx) == (ldy <= 0) ? 1 : 0;
    if (ldy == 0)
        return (ldx < 0) ^ (y > ly);

    float ex = x - lx;
    float ey = y - ly;
    // With an odd number of negative terms the signs alone decide.
    int negatives = (ldx < 0) + (ldy < 0) + (ex < 0) + (ey < 0);
    // An odd count gives ldx * ey and ex * ldy opposite signs unless one is zero, so the sign of
    // ex * ldy settles the comparison.
    if (negatives & 1)
        return (ex < 0) ^ (ldy < 0);
    // A point on the line makes the products equal and counts as back. For a line along (2, 1)
    // through the origin, (1, 3) gives 6 >= 1, so side 1.
    return ldx * ey >= ex * ldy ? 1 : 0;
}

int P_PointOnDivlineSide(float x, float y, const divline_s *div)
{
    return PointSide(x, y, div->x, div->y, div->dx, div->dy);
}

// Both corners chosen by the slope class on one side, or -1.
static int BoxSide(const float *box, int slopetype, float lx, float ly, float ldx, float ldy)
{
    int p1, p2;
    switch (slopetype)
    {
    // The tests are strict: for a line running right, a box whose top lies on it is in front,
    // while one whose bottom lies on it straddles.
    case ST_HORIZONTAL:
        p1 = (box[BOXTOP] > ly) ^ (ldx < 0);
        p2 = (box[BOXBOTTOM] > ly) ^ (ldx < 0);
        break;
    case ST_VERTICAL:
        p1 = (box[BOXRIGHT] < lx) ^ (ldy < 0);
        p2 = (box[BOXLEFT] < lx) ^ (ldy < 0);
        break;
    // Top left and bottom right are the corners farthest apart across a rising line, so if they
    // agree the whole box does.
    case ST_POSITIVE:
        p1 = PointSide(box[BOXLEFT], box[BOXTOP], lx, ly, ldx, ldy);
        p2 = PointSide(box[BOXRIGHT], box[BOXBOTTOM], lx, ly, ldx, ldy);
        break;
    case ST_NEGATIVE:
        p1 = PointSide(box[BOXRIGHT], box[BOXTOP], lx, ly, ldx, ldy);
        p2 = PointSide(box[BOXLEFT], box[BOXBOTTOM], lx, ly, ldx, ldy);
        break;
    default:
        return 0;
    }
    return p1 == p2 ? p1 : -1;
}

int P_BoxOnLineSide(const float *box, const line_s *line)
{
    return BoxSide(box, line->slopetype, line->v1->x, line->v1->y, line->dx, line->dy);
}

int P_BoxOnDivLineSide(const float *box, const divline_s *div)
{
    int slopetype;
    // Both zero cases come before the division. A partition of no length counts as horizontal.
    if (div->dy == 0)
        slopetype = ST_HORIZONTAL;
    else if (div->dx == 0)
        slopetype = ST_VERTICAL;
    else if (div->dy / div->dx > 0)
        slopetype = ST_POSITIVE;
    else
        slopetype = ST_NEGATIVE;
    return BoxSide(box, slopetype, div->x, div->y, div->dx, div->dy);
}

void P_ComputeIntersection(const divline_s *div, float x1, float y1, float x2, float y2,
                           float *ix, float *iy)
{
    // Takes the partition's own x, so that it carries no rounding error. A segment parallel to it
    // would divide by zero.
    if (div->dx == 0)
    {
        *ix = div->x;
        *iy = y1 + (y2 - y1) * (div->x - x1) / (x2 - x1);
        return;
    }
    if (div->dy == 0)
    {
        *iy = div->y;
        *ix = x1 + (div->y - y1) * (x2 - x1) / (y2 - y1);
        return;
    }
    // a / den is the fraction of the segment before the crossing. For a partition along (1, 1)
    // through the origin and (0, 2)-(2, 0), a = -2 and den = -4, so halfway, at (1, 1).
    float a = (x1 - div->x) * div->dy + (div->y - y1) * div->dx;
    float den = a - div->dy * (x2 - div->x) - div->dx * (div->y - y2);
    *ix = x1 + (x2 - x1) * a / den;
    *iy = y1 + a * (y2 - y1) / den;
}
