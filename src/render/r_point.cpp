// Angle, distance, point location and region properties at a point.
#include "src/render/r_point.h"

#include <cmath>

#include "src/play/p_gaps.h"
#include "src/play/p_geometry.h"
#include "src/play/p_level.h"

angle_t R_PointToAngle(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    if (dx == 0 && dy == 0)
        return 0;

    // M_ATan covers slopes 0..1; the other octants are reflections of it,
    // taken from one below each quarter turn.
    if (dx >= 0)
    {
        if (dy >= 0)
            return dx > dy ? M_ATan(dy / dx) : 0x3FFFFFFF - M_ATan(dx / dy);
        return dx > -dy ? -M_ATan(-dy / dx) : M_ATan(dx / -dy) - ANG90;
    }
    if (dy >= 0)
        return dy < -dx ? 0x7FFFFFFF - M_ATan(dy / -dx) : M_ATan(-dx / dy) + ANG90;
    return -dx > -dy ? M_ATan(dy / dx) + ANG180 : 0xBFFFFFFF - M_ATan(dx / dy);
}

float R_PointToDist(float x1, float y1, float x2, float y2)
{
    float dx = std::fabs(x2 - x1);
    float dy = std::fabs(y2 - y1);
    if (dx == 0)
        return dy;
    if (dy == 0)
        return dx;
    if (dy > dx)
        return dy / M_Sin(M_ATan(dx / dy) + ANG90);
    return dx / M_Sin(M_ATan(dy / dx) + ANG90);
}

subsector_s *R_PointInSubsector(float x, float y)
{
    unsigned int n = (unsigned int)root_node;
    while (!(n & NF_SUBSECTOR))
    {
        const node_s *node = &nodes[n];
        n = (unsigned int)node->children[P_PointOnDivlineSide(x, y, &node->div)];
    }
    return &subsectors[n & ~NF_SUBSECTOR];
}

region_properties_s *R_PointGetProps(subsector_s *sub, float z)
{
    sector_s *sec = sub->sector;
    float floor_h = sec->f_h;

    // Both lists rise by bottom_h; merged, a solid one goes first only when
    // its bottom is strictly lower.
    const extrafloor_s *solid = sec->bottom_ef;
    const extrafloor_s *liquid = sec->bottom_liq;
    while (const extrafloor_s *ef = P_NextExtraFloorUp(&solid, &liquid))
    {
        if (ef->bottom_h < floor_h || ef->bottom_h > sec->c_h)
            continue;
        if (z < ef->top_h)
            return ef->p;
        floor_h = ef->top_h;
    }
    return sec->p;
}
