// Box iterators over the line and thing grids and the light map, the glow
// iterator of a sector, and path traversal. Owns the visit counter and the
// intercept list, which every traversal reuses.
#include "src/play/p_traverse.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qsl/states.h"
#include "qsl/things.h"
#include "src/system/i_system.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_geometry.h"
#include "src/render/r_shader.h"

int validcount = 1;
divline_s trace;

// Emptied by each traversal and reused, so traversals do not allocate once
// it has grown.
static std::vector<intercept_s> intercepts;

namespace
{

// The grid cells a box spans, widened by `widen` cells and clamped.
struct cell_range_s
{
    int x_lo, x_hi, y_lo, y_hi;
};

// The cell size is a constant so that the divisions compile to shifts (with
// the same truncation toward zero).
template <int unit>
inline cell_range_s CellRange(float x1, float y1, float x2, float y2, int width, int height,
                              int widen)
{
    cell_range_s r;
    r.x_lo = std::max(0, int(x1 - bmap_orgx) / unit - widen);
    r.x_hi = std::min(width - 1, int(x2 - bmap_orgx) / unit + widen);
    r.y_lo = std::max(0, int(y1 - bmap_orgy) / unit - widen);
    r.y_hi = std::min(height - 1, int(y2 - bmap_orgy) / unit + widen);
    return r;
}

bool LightIsLit(const mobj_s *mo)
{
    SYS_ASSERT(mo->state);
    return mo->state->bright > 0 && mo->dlight.qty > 0;
}

}  // namespace

bool P_BlockLinesIterator(float x1, float y1, float x2, float y2,
                          bool (*func)(line_s *, void *), void *data)
{
    validcount++;
    const cell_range_s r = CellRange<BLOCKMAP_UNIT>(x1, y1, x2, y2, bmap_width, bmap_height, 0);
    for (int by = r.y_lo; by <= r.y_hi; by++)
        for (int bx = r.x_lo; bx <= r.x_hi; bx++)
            for (line_s *ld : bmap_lines[bx + by * bmap_width])
            {
                if (ld->validcount == validcount)
                    continue;
                ld->validcount = validcount;
                if (!(x1 < ld->bbox[BOXRIGHT] && x2 > ld->bbox[BOXLEFT] &&
                      y1 < ld->bbox[BOXTOP] && y2 > ld->bbox[BOXBOTTOM]))
                    continue;
                if (!func(ld, data))
                    return false;
            }
    return true;
}

bool P_BlockLinesNone(float x1, float y1, float x2, float y2)
{
    const cell_range_s r = CellRange<BLOCKMAP_UNIT>(x1, y1, x2, y2, bmap_width, bmap_height, 0);
    for (int by = r.y_lo; by <= r.y_hi; by++)
        for (int bx = r.x_lo; bx <= r.x_hi; bx++)
            if (!bmap_lines[bx + by * bmap_width].empty())
                return false;
    return true;
}

bool P_BlockThingsIterator(float x1, float y1, float x2, float y2,
                           bool (*func)(mobj_s *, void *), void *data)
{
    // Things are filed by their centre, so one up to a block away can still
    // overlap the box. Within that margin only the blocks that hold centres
    // within reach of the box are walked: the others hold no thing the box
    // test would pass, so the calls and their order stay the same. The unit
    // of slack covers the rounding of the box test.
    cell_range_s r = CellRange<BLOCKMAP_UNIT>(x1, y1, x2, y2, bmap_width, bmap_height, 1);
    if (bmap_thing_reach < BLOCKMAP_UNIT)
    {
        const float reach = bmap_thing_reach + 1;
        r.x_lo = std::max(r.x_lo, int(x1 - reach - bmap_orgx) / BLOCKMAP_UNIT);
        r.x_hi = std::min(r.x_hi, int(x2 + reach - bmap_orgx) / BLOCKMAP_UNIT);
        r.y_lo = std::max(r.y_lo, int(y1 - reach - bmap_orgy) / BLOCKMAP_UNIT);
        r.y_hi = std::min(r.y_hi, int(y2 + reach - bmap_orgy) / BLOCKMAP_UNIT);
    }
    for (int by = r.y_lo; by <= r.y_hi; by++)
        for (int bx = r.x_lo; bx <= r.x_hi; bx++)
            for (mobj_s *mo = bmap_things[bx + by * bmap_width]; mo; mo = mo->bnext)
            {
                if (x1 >= mo->x + mo->radius || x2 <= mo->x - mo->radius ||
                    y1 >= mo->y + mo->radius || y2 <= mo->y - mo->radius)
                    continue;
                if (!func(mo, data))
                    return false;
            }
    return true;
}

void P_DynamicLightIterator(float x1, float y1, float z1, float x2, float y2, float z2,
                            void (*func)(mobj_s *, void *), void *data)
{
    const cell_range_s r =
        CellRange<LIGHTMAP_UNIT>(x1, y1, x2, y2, dlmap_width, dlmap_height, 1);
    for (int cy = r.y_lo; cy <= r.y_hi; cy++)
        for (int cx = r.x_lo; cx <= r.x_hi; cx++)
            for (mobj_s *mo = dlmap_things[cx + cy * dlmap_width]; mo; mo = mo->dlnext)
            {
                if (!LightIsLit(mo))
                    continue;
                const float reach = mo->dlight.qty;
                if (x1 >= mo->x + reach || x2 <= mo->x - reach || y1 >= mo->y + reach ||
                    y2 <= mo->y - reach || z1 >= mo->z + reach || z2 <= mo->z - reach)
                    continue;
                if (!mo->dlight.shader)
                    mo->dlight.shader = MakeDLightShader(mo);
                func(mo, data);
            }
}

void P_SectorGlowIterator(sector_s *sec, float, float, float z1, float, float, float z2,
                          void (*func)(mobj_s *, void *), void *data)
{
    for (mobj_s *mo = sec->glow_things; mo; mo = mo->dlnext)
    {
        if (!LightIsLit(mo))
            continue;
        const int glow = mo->info->glow_type;
        if (glow == GLOW_FLOOR && z1 >= sec->f_h + mo->dlight.qty)
            continue;
        if (glow == GLOW_CEILING && z2 <= sec->c_h - mo->dlight.qty)
            continue;
        if (!mo->dlight.shader)
            mo->dlight.shader = MakePlaneGlow(mo);
        func(mo, data);
    }
}

float P_InterceptVector(const divline_s *a, const divline_s *b)
{
    const float den = a->dx * b->dy - a->dy * b->dx;
    if (den == 0)
        return 0;
    return (b->dy * (b->x - a->x) + b->dx * (a->y - b->y)) / den;
}

//
// Path traversal
//

static void AddLineIntercepts(int block)
{
    const bool short_trace = std::fabs(trace.dx) <= 16 && std::fabs(trace.dy) <= 16;
    for (line_s *ld : bmap_lines[block])
    {
        if (ld->validcount == validcount)
            continue;
        ld->validcount = validcount;

        const divline_s dl = {ld->v1->x, ld->v1->y, ld->dx, ld->dy};
        int s1, s2;
        if (short_trace)
        {
            s1 = P_PointOnDivlineSide(trace.x, trace.y, &dl);
            s2 = P_PointOnDivlineSide(trace.x + trace.dx, trace.y + trace.dy, &dl);
        }
        else
        {
            s1 = P_PointOnDivlineSide(ld->v1->x, ld->v1->y, &trace);
            s2 = P_PointOnDivlineSide(ld->v2->x, ld->v2->y, &trace);
        }
        if (s1 == s2)
            continue;

        const float frac = P_InterceptVector(&trace, &dl);
        if (frac < 0 || frac > 1)
            continue;
        intercepts.push_back({frac, nullptr, ld});
    }
}

static void AddThingIntercepts(int block)
{
    // The diagonal of the thing's square that the trace crosses most
    // squarely; a zero component counts as positive.
    const bool same_sign = (trace.dx >= 0) == (trace.dy >= 0);
    for (mobj_s *mo = bmap_things[block]; mo; mo = mo->bnext)
    {
        const float r = mo->radius;
        float x1 = mo->x - r, x2 = mo->x + r;
        float y1, y2;
        if (same_sign)
        {
            y1 = mo->y + r;
            y2 = mo->y - r;
        }
        else
        {
            y1 = mo->y - r;
            y2 = mo->y + r;
        }
        if (P_PointOnDivlineSide(x1, y1, &trace) == P_PointOnDivlineSide(x2, y2, &trace))
            continue;

        const divline_s dl = {x1, y1, x2 - x1, y2 - y1};
        const float frac = P_InterceptVector(&trace, &dl);
        if (frac < 0 || frac > 1)
            continue;
        intercepts.push_back({frac, mo, nullptr});
    }
}

// One axis of the grid walk: the step between columns (or rows), and where
// the trace meets the other axis's next boundary.
static void AxisStep(int t1, int t2, float start, float delta, float other_start,
                     float other_delta, int *step, float *intercept, float *other_per_step)
{
    float partial;
    if (t2 > t1 && delta > 0.001f)
    {
        *step = 1;
        partial = 1.0f - (start - std::floor(start));
    }
    else if (t2 < t1 && delta < -0.001f)
    {
        *step = -1;
        partial = start - std::floor(start);
    }
    else
    {
        *step = 0;
        *other_per_step = 0;
        *intercept = other_start + 256;
        return;
    }
    *other_per_step = other_delta / std::fabs(delta);
    *intercept = other_start + partial * *other_per_step;
}

bool P_PathTraverse(float x1, float y1, float x2, float y2, int flags,
                    bool (*func)(intercept_s *, void *), void *data)
{
    validcount++;
    intercepts.clear();

    // A start exactly on a block boundary would make the walk's boundary
    // tests ambiguous.
    if (std::fmod(double(x1) - double(bmap_orgx), double(BLOCKMAP_UNIT)) == 0)
        x1 += 0.1f;
    if (std::fmod(double(y1) - double(bmap_orgy), double(BLOCKMAP_UNIT)) == 0)
        y1 += 0.1f;
    trace = {x1, y1, x2 - x1, y2 - y1};

    const float bx1 = (x1 - bmap_orgx) / BLOCKMAP_UNIT, by1 = (y1 - bmap_orgy) / BLOCKMAP_UNIT;
    const float bx2 = (x2 - bmap_orgx) / BLOCKMAP_UNIT, by2 = (y2 - bmap_orgy) / BLOCKMAP_UNIT;
    const int xt1 = int(bx1), yt1 = int(by1), xt2 = int(bx2), yt2 = int(by2);

    int mapxstep, mapystep;
    float yintercept, xintercept, ystep, xstep;
    AxisStep(xt1, xt2, bx1, x2 - x1, by1, y2 - y1, &mapxstep, &yintercept, &ystep);
    AxisStep(yt1, yt2, by1, y2 - y1, bx1, x2 - x1, &mapystep, &xintercept, &xstep);

    int mapx = xt1, mapy = yt1;
    for (int count = 0; count < 64; count++)
    {
        if (mapx >= 0 && mapy >= 0 && mapx < bmap_width && mapy < bmap_height)
        {
            const int block = mapx + mapy * bmap_width;
            if (flags & PT_ADDLINES)
                AddLineIntercepts(block);
            if (flags & PT_ADDTHINGS)
                AddThingIntercepts(block);
        }

        if (mapx == xt2 && mapy == yt2)
            break;

        const bool row_meets = mapy == int(yintercept);
        const bool col_meets = mapx == int(xintercept);
        if (row_meets)
        {
            yintercept += ystep;
            mapx += mapxstep;
        }
        else if (col_meets)
        {
            xintercept += xstep;
            mapy += mapystep;
        }
        else
        {
            // Through a block corner neither boundary test holds; step
            // both ways at once instead of visiting the block again.
            yintercept += ystep;
            mapx += mapxstep;
            xintercept += xstep;
            mapy += mapystep;
        }
    }

    if (intercepts.empty())
        return true;

    std::sort(intercepts.begin(), intercepts.end(),
              [](const intercept_s &a, const intercept_s &b) { return a.frac < b.frac; });
    for (intercept_s &in : intercepts)
        if (!func(&in, data))
            return false;
    return true;
}
