// Line of sight: the BSP walk along the sight line, the window narrowed at
// each crossed two-sided line, and the height samples through sight gaps
// when extra floors are met. Owns the state of the one running check.
#include "src/play/p_sight.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qsl/things.h"
#include "qsl/lines.h"
#include "src/system/i_system.h"
#include "src/play/p_geometry.h"
#include "src/play/p_traverse.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"

namespace
{

struct sight_info_s
{
    divline_s src;
    float src_z;
    subsector_s *src_sub;
    float dest_x, dest_y, dest_z;
    subsector_s *dest_sub;
    angle_t angle;
    // The visible window as height differences from src_z, scaled to the
    // full distance.
    float top_slope, bottom_slope;
    float bbox[4];
    bool exfloor_seen;
};

// Where the sight line leaves each sector it crosses; the last entry is
// the target's sector at 1.0.
struct wall_intercept_s
{
    float frac;
    sector_s *sector;
};

sight_info_s sight_I;
std::vector<wall_intercept_s> wall_icpts;

float EyeHeight(const mobj_s *mo) { return mo->z + mo->height * mo->info->viewheight; }

bool GapHolds(const vgap_t &gap, float a, float b)
{
    return a >= gap.f && a <= gap.c && b >= gap.f && b <= gap.c;
}

// Whether the vertical stretch from the eye to the nearer end of a target
// spanning bottom..top lies inside one sight gap of the sector.
bool StretchInSightGap(const sector_s *sec, float eye, float bottom, float top)
{
    const float end = eye < bottom ? bottom : top;
    for (int i = 0; i < sec->sight_gap_num; i++)
        if (GapHolds(sec->sight_gaps[i], eye, end))
            return true;
    return false;
}

bool SectorHasExtraFloors(const sector_s *sec) { return sec->exfloor_used > 0; }

void SetBox(float x1, float y1, float x2, float y2)
{
    sight_I.bbox[BOXTOP] = std::max(y1, y2);
    sight_I.bbox[BOXBOTTOM] = std::min(y1, y2);
    sight_I.bbox[BOXLEFT] = std::min(x1, x2);
    sight_I.bbox[BOXRIGHT] = std::max(x1, x2);
}

bool LineMissesBox(const line_s *ld)
{
    return ld->bbox[BOXRIGHT] < sight_I.bbox[BOXLEFT] ||
           ld->bbox[BOXLEFT] > sight_I.bbox[BOXRIGHT] ||
           ld->bbox[BOXTOP] < sight_I.bbox[BOXBOTTOM] ||
           ld->bbox[BOXBOTTOM] > sight_I.bbox[BOXTOP];
}

}  // namespace

// Crosses the first seg of the subsector that the sight line passes
// through; false when it blocks sight.
static bool CrossSubsector(const subsector_s *sub)
{
    for (seg_s *seg = sub->segs; seg; seg = seg->sub_next)
    {
        if (seg->miniseg)
            continue;
        // Only segs facing away from the viewer are crossed.
        if (!((seg->angle - sight_I.angle) & 0x80000000u))
            continue;

        // The seg itself must span the sight line: a seg of a line that
        // the sight line crosses outside this subsector is not where it
        // leaves, and taking it would skip the wall it does leave through.
        if (P_PointOnDivlineSide(seg->v1->x, seg->v1->y, &sight_I.src) ==
            P_PointOnDivlineSide(seg->v2->x, seg->v2->y, &sight_I.src))
            continue;

        line_s *ld = seg->linedef;
        if (ld->validcount == validcount)
            continue;
        ld->validcount = validcount;
        if (LineMissesBox(ld))
            continue;

        const divline_s line_div = {ld->v1->x, ld->v1->y, ld->dx, ld->dy};
        if (P_PointOnDivlineSide(sight_I.src.x, sight_I.src.y, &line_div) ==
            P_PointOnDivlineSide(sight_I.dest_x, sight_I.dest_y, &line_div))
            continue;

        if (!(ld->flags & MLF_TwoSided) || ld->blocked || (ld->flags & MLF_SightBlock))
            return false;
        if (ld->slide_door && !ld->slide_door->s.see_through && !ld->slider_move)
            return false;

        SYS_ASSERT(seg->backsector);

        const float den = ld->dy * sight_I.src.dx - ld->dx * sight_I.src.dy;
        if (std::fabs(den) < 0.0001f)
            continue;
        const float frac = ((sight_I.src.y - ld->v1->y) * ld->dx +
                            (ld->v1->x - sight_I.src.x) * ld->dy) / den;
        if (frac < 0.0001f)
            continue;

        const sector_s *front = seg->frontsector, *back = seg->backsector;
        if (front->f_h != back->f_h)
        {
            const float higher = std::max(ld->frontsector->f_h, ld->backsector->f_h);
            sight_I.bottom_slope = std::max(sight_I.bottom_slope, (higher - sight_I.src_z) / frac);
        }
        if (front->c_h != back->c_h)
        {
            const float lower = std::min(ld->frontsector->c_h, ld->backsector->c_h);
            sight_I.top_slope = std::min(sight_I.top_slope, (lower - sight_I.src_z) / frac);
        }
        if (sight_I.bottom_slope >= sight_I.top_slope)
            return false;

        wall_icpts.push_back({frac, seg->frontsector});
        return true;
    }
    return true;
}

static bool CheckSightBSP(int child)
{
    while (!(unsigned(child) & NF_SUBSECTOR))
    {
        const node_s *node = &nodes[child];
        const int s1 = P_PointOnDivlineSide(sight_I.src.x, sight_I.src.y, &node->div);
        const int s2 = P_PointOnDivlineSide(sight_I.dest_x, sight_I.dest_y, &node->div);
        if (s1 != s2 && !CheckSightBSP(node->children[s1]))
            return false;
        child = node->children[s2];
    }

    const int num = int(unsigned(child) & ~NF_SUBSECTOR);
    SYS_ASSERT(0 <= num && num < numsubsectors);
    const subsector_s *sub = &subsectors[num];
    if (SectorHasExtraFloors(sub->sector))
        sight_I.exfloor_seen = true;
    if (sub == sight_I.dest_sub)
    {
        wall_icpts.push_back({1.0f, sub->sector});
        return true;
    }
    return CrossSubsector(sub);
}

// The ray to a height dz above the eye passes every crossed sector's
// sight gaps.
static bool SamplePasses(float dz)
{
    float cur = sight_I.src_z;
    for (const wall_intercept_s &wi : wall_icpts)
    {
        const float ray = wi.frac * dz + sight_I.src_z;
        const sector_s *sec = wi.sector;
        bool passed = false;
        for (int i = 0; i < sec->sight_gap_num; i++)
            if (GapHolds(sec->sight_gaps[i], cur, ray))
            {
                passed = true;
                break;
            }
        if (!passed)
            return false;
        cur = ray;
    }
    return true;
}

static void StartWalk(mobj_s *src, float dest_x, float dest_y)
{
    sight_I.src_z = EyeHeight(src);
    sight_I.src = {src->x, src->y, dest_x - src->x, dest_y - src->y};
    sight_I.src_sub = src->subsector;
    sight_I.dest_x = dest_x;
    sight_I.dest_y = dest_y;
}

static bool RunWalk(mobj_s *src)
{
    sight_I.angle = R_PointToAngle(src->x, src->y, sight_I.dest_x, sight_I.dest_y);
    SetBox(src->x, src->y, sight_I.dest_x, sight_I.dest_y);
    sight_I.exfloor_seen = false;
    wall_icpts.clear();
    return CheckSightBSP(root_node);
}

bool P_CheckSight(mobj_s *src, mobj_s *dest)
{
    if (dest->visibility == 0)
        return false;

    SYS_ASSERT(src->subsector);
    SYS_ASSERT(dest->subsector);
    SYS_ASSERT(src->info);
    validcount++;

    StartWalk(src, dest->x, dest->y);
    sight_I.dest_sub = dest->subsector;
    sight_I.bottom_slope = dest->z - sight_I.src_z;
    sight_I.top_slope = sight_I.bottom_slope + dest->height;

    const float dist = P_ApproxDistance(dest->x - src->x, dest->y - src->y);
    const float slope = src->info->sight_slope;
    if (sight_I.top_slope < -slope * dist || sight_I.bottom_slope > slope * dist)
        return false;

    if (src->subsector == dest->subsector)
    {
        const float eye = sight_I.src_z;
        if (eye >= dest->z && eye <= dest->z + dest->height)
            return true;
        return StretchInSightGap(src->subsector->sector, eye, dest->z, dest->z + dest->height);
    }

    if (!RunWalk(src))
        return false;
    if (!sight_I.exfloor_seen)
        return true;

    // Players are tested at five heights, monsters at three, anything else
    // at its middle.
    float samples[5];
    int count;
    const float z = dest->z, h = dest->height;
    if (dest->player)
    {
        samples[0] = z;
        samples[1] = z + h / 4;
        samples[2] = z + h / 2;
        samples[3] = z + h * 3 / 4;
        samples[4] = z + h;
        count = 5;
    }
    else if (dest->extendedflags & EF_MONSTER)
    {
        samples[0] = z;
        samples[1] = z + h / 2;
        samples[2] = z + h;
        count = 3;
    }
    else
    {
        samples[0] = z + h / 2;
        count = 1;
    }

    for (int i = 0; i < count; i++)
    {
        const float dz = samples[i] - sight_I.src_z;
        if (dz > sight_I.top_slope || dz < sight_I.bottom_slope)
            continue;
        if (wall_icpts.empty() || SamplePasses(dz))
            return true;
    }
    return false;
}

bool P_CheckSightToPoint(mobj_s *src, float x, float y, float z)
{
    subsector_s *dest_sub = R_PointInSubsector(x, y);
    if (dest_sub == src->subsector)
        return true;

    SYS_ASSERT(src->subsector);
    SYS_ASSERT(src->info);
    validcount++;

    StartWalk(src, x, y);
    sight_I.dest_sub = dest_sub;
    sight_I.dest_z = z;
    sight_I.bottom_slope = z - sight_I.src_z - 1;
    sight_I.top_slope = z - sight_I.src_z + 1;

    if (!RunWalk(src))
        return false;
    if (!sight_I.exfloor_seen)
        return true;

    const float dz = z - sight_I.src_z;
    if (dz > sight_I.top_slope || dz < sight_I.bottom_slope)
        return false;
    return SamplePasses(dz);
}

bool P_CheckSightApproxVert(mobj_s *src, mobj_s *dest)
{
    SYS_ASSERT(src->info);
    const float eye = EyeHeight(src);
    if (eye >= dest->z && eye <= dest->z + dest->height)
        return true;
    return StretchInSightGap(src->subsector->sector, eye, dest->z, dest->z + dest->height);
}
