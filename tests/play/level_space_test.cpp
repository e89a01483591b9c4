// The level's spatial indexes and queries on every Freedoom level, against
// brute-force oracles that scan every line, subsector and thing instead of
// using the grids and the BSP: the line blockmap, thing links, the box
// iterators, path traversal and line of sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/m_math.h"
#include "qsl/lines.h"
#include "src/engine/e_player.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_gaps.h"
#include "src/play/p_sight.h"
#include "src/play/p_thingline.h"
#include "src/play/p_traverse.h"
#include "src/render/r_point.h"
#include "src/render/r_shader.h"
#include "tests/support/play_world.h"

namespace
{

//
// Brute-force geometry
//

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Projects the point onto the segment and clamps the position t to 0..1, so past an end the
// distance is to that end. For (3, 4) against (0, 0)-(10, 0), t is 0.3 and the distance 4. A
// segment of no length keeps t at 0 and is measured as its single point.
double PointSegmentDistance(double px, double py, double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((px - x1) * dx + (py - y1) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

struct crossing_s
{
    // Along the first segment, or negative when they do not cross.
    double frac;
    // An end of either lies within eps of the other, where float rounding
    // decides the answer.
    bool near;
};

// Solves start1 + t * r = start2 + u * s with cross products; the segments meet when t and u both
// lie in 0..1. For (0, 0)-(10, 0) against (4, -2)-(4, 2), den is 40, t is 16 / 40 = 0.4 and u is
// 20 / 40 = 0.5, so frac is 0.4.
crossing_s SegmentCrossing(double x1, double y1, double x2, double y2, double x3, double y3,
                           double x4, double y4, double eps)
{
    crossing_s c;
    // Set before the parallel test below, because two overlapping collinear segments have den 0
    // and report no crossing. At least one end then lies on the other segment, so near is what
    // tells the caller about them.
    c.near = PointSegmentDistance(x3, y3, x1, y1, x2, y2) < eps ||
             PointSegmentDistance(x4, y4, x1, y1, x2, y2) < eps ||
             PointSegmentDistance(x1, y1, x3, y3, x4, y4) < eps ||
             PointSegmentDistance(x2, y2, x3, y3, x4, y4) < eps;
    const double rx = x2 - x1, ry = y2 - y1, sx = x4 - x3, sy = y4 - y3;
    const double den = Cross(rx, ry, sx, sy);
    c.frac = -1;
    // Parallel segments, and segments of no length, leave frac at -1; dividing by den would be
    // meaningless.
    if (den == 0)
        return c;
    const double t = Cross(x3 - x1, y3 - y1, sx, sy) / den;
    const double u = Cross(x3 - x1, y3 - y1, rx, ry) / den;
    if (t >= 0 && t <= 1 && u >= 0 && u <= 1)
        c.frac = t;
    return c;
}

crossing_s LineCrossing(double x1, double y1, double x2, double y2, const line_s *ld)
{
    // The tolerance is a hundredth of a map unit. Callers must look at near before relying on
    // frac: CheckTraversal and SightOracle drop a whole trace when it is set for a line.
    return SegmentCrossing(x1, y1, x2, y2, ld->v1->x, ld->v1->y, ld->v2->x, ld->v2->y, 0.01);
}

// Liang-Barsky clipping against an open box: true when a stretch of
// positive length lies strictly inside.
bool SegmentEntersOpenBox(double x0, double y0, double x1, double y1, double left, double bottom,
                          double right, double top)
{
    // Each side i is the condition t * p[i] <= q[i] on the position t along the segment, and
    // t0..t1 is the stretch that meets all four. For (0, 64)-(256, 64) and the box 128..256 by
    // 0..128, the left side raises t0 to 0.5 and the right side leaves t1 at 1, so the segment
    // enters.
    double t0 = 0, t1 = 1;
    const double p[4] = {-(x1 - x0), x1 - x0, -(y1 - y0), y1 - y0};
    const double q[4] = {x0 - left, right - x0, y0 - bottom, top - y0};
    for (int i = 0; i < 4; i++)
    {
        if (p[i] == 0)
        {
            // The segment runs parallel to this side, so it is inside or outside for its whole
            // length. Zero counts as outside since the box is open: a segment running along a grid
            // line belongs to neither of the blocks beside it.
            if (q[i] <= 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    // Strictly greater, so touching a corner does not count. The diagonal (0, 0)-(256, 256)
    // reaches the box 128..256 by 0..128 at t 0.5 and leaves it at 0.5, giving no length inside.
    return t1 > t0;
}

// Grid blocks whose open interior the segment (grid-relative units) meets.
std::set<std::pair<int, int>> BlocksCrossed(double x0, double y0, double x1, double y1)
{
    std::set<std::pair<int, int>> out;
    // The candidates are the blocks of the segment's bounding box, widened by one each way so that
    // truncation cannot lose one, and clamped to the grid so that the results can index
    // bmap_lines. SegmentEntersOpenBox then makes the exact choice.
    const int bx_lo = std::max(0, int(std::min(x0, x1) / 128) - 1);
    const int bx_hi = std::min(bmap_width - 1, int(std::max(x0, x1) / 128) + 1);
    const int by_lo = std::max(0, int(std::min(y0, y1) / 128) - 1);
    const int by_hi = std::min(bmap_height - 1, int(std::max(y0, y1) / 128) + 1);
    for (int by = by_lo; by <= by_hi; by++)
        for (int bx = bx_lo; bx <= bx_hi; bx++)
            if (SegmentEntersOpenBox(x0, y0, x1, y1, bx * 128.0, by * 128.0, bx * 128.0 + 128,
                                     by * 128.0 + 128))
                out.insert({bx, by});
    return out;
}

// A subsector's polygon: its segs' start vertices in order. Segs run
// clockwise, so the inside is on the right of each edge.
std::vector<std::pair<double, double>> Polygon(const subsector_s *sub)
{
    std::vector<std::pair<double, double>> poly;
    for (const seg_s *seg = sub->segs; seg; seg = seg->sub_next)
        poly.push_back({seg->v1->x, seg->v1->y});
    return poly;
}

// Positive outside, negative inside, in map units.
double EdgeSide(const std::pair<double, double> &a, const std::pair<double, double> &b, double px,
                double py)
{
    // The cross product divided by the edge's length is the signed distance from the edge's
    // infinite line. For a = (0, 0), b = (0, 10) and the point (3, 5) it is -30 / 10 = -3, three
    // units inside. An edge of no length gives 0, which separates nothing in SquareOverlaps but
    // makes InsidePolygon refuse the point when its margin is positive.
    const double len = std::hypot(b.first - a.first, b.second - a.second);
    return len == 0 ? 0
                    : Cross(b.first - a.first, b.second - a.second, px - a.first, py - a.second) / len;
}

// The square overlaps the polygon by more than eps: no edge of either
// separates them.
bool SquareOverlaps(double x, double y, double r, const std::vector<std::pair<double, double>> &poly,
                    double eps)
{
    // Fewer than three corners enclose no area, so there is nothing to overlap.
    if (poly.size() < 3)
        return false;
    const double rr = r - eps;
    const double cx[4] = {x - rr, x + rr, x + rr, x - rr};
    const double cy[4] = {y - rr, y - rr, y + rr, y + rr};
    for (size_t i = 0; i < poly.size(); i++)
    {
        // A polygon edge separates the two shapes when all four corners of the square are beyond
        // it; one corner that is not settles this edge, so the inner loop stops there.
        bool all_outside = true;
        for (int k = 0; k < 4 && all_outside; k++)
            all_outside = EdgeSide(poly[i], poly[(i + 1) % poly.size()], cx[k], cy[k]) > eps;
        if (all_outside)
            return false;
    }
    // The square's own sides are the remaining candidates for a separating line. They follow the
    // axes, so comparing the polygon's extents with them is enough. For two convex shapes, the
    // edges of both are all that needs testing.
    double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
    for (const auto &p : poly)
    {
        min_x = std::min(min_x, p.first);
        max_x = std::max(max_x, p.first);
        min_y = std::min(min_y, p.second);
        max_y = std::max(max_y, p.second);
    }
    return !(max_x <= x - rr || min_x >= x + rr || max_y <= y - rr || min_y >= y + rr);
}

// Index of the 128-unit block holding a point, row by row, or -1 when the point is off the grid.
// With a grid 40 blocks wide, a point 300 right of and 130 above the origin is in column 2, row 1,
// so block 42.
int BlockOf(float x, float y)
{
    const int bx = int(x - bmap_orgx) / 128, by = int(y - bmap_orgy) / 128;
    if (bx < 0 || by < 0 || bx >= bmap_width || by >= bmap_height)
        return -1;
    return bx + by * bmap_width;
}

//
// The run over one level
//

// What one level's checks counted.
struct level_tally_s
{
    // These count the work done and are only printed, which shows whether a level was really
    // exercised. Just the disagreements count and the examples make the test fail.
    long lines = 0, blocks = 0, boxes = 0, traces = 0, links = 0, sight_pairs = 0;
    long disagreements = 0;
    std::vector<std::string> examples;

    // Counts each mismatch but keeps the text of the first ten, so a badly broken level still
    // gives its full total without flooding the log.
    void Disagree(const std::string &what)
    {
        disagreements++;
        if (examples.size() < 10)
            examples.push_back(what);
    }
};

std::string Where(float x, float y)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "(%.2f, %.2f)", x, y);
    return buf;
}

// Every block a line's segment crosses holds the line, lists in line order.
void CheckBlockmap(level_tally_s &tally)
{
    // The demand runs one way: a block that a line crosses must list it, while a block may also
    // list lines that do not cross it. The second loop below then checks the order within each
    // list.
    for (int i = 0; i < numlines; i++)
    {
        const line_s *ld = &lines[i];
        tally.lines++;
        // Ends are cut to whole units from the grid's corner, as CheckBoxIterators does too. A
        // line from 0 to 128.6 is treated as ending at 128, so it is not demanded of the block
        // that begins there.
        const double x0 = std::trunc(ld->v1->x - bmap_orgx), y0 = std::trunc(ld->v1->y - bmap_orgy);
        const double x1 = std::trunc(ld->v2->x - bmap_orgx), y1 = std::trunc(ld->v2->y - bmap_orgy);
        for (const auto &b : BlocksCrossed(x0, y0, x1, y1))
        {
            tally.blocks++;
            const auto &list = bmap_lines[b.first + b.second * bmap_width];
            if (std::find(list.begin(), list.end(), ld) == list.end())
                tally.Disagree("line " + std::to_string(i) + " missing from block " +
                               std::to_string(b.first) + "," + std::to_string(b.second));
        }
    }
    // The lists hold pointers into the lines array, so pointer order is line order. Once a list is
    // sorted, a line listed twice must stand next to itself, which is what adjacent_find looks
    // for.
    for (int b = 0; b < bmap_width * bmap_height; b++)
        if (!std::is_sorted(bmap_lines[b].begin(), bmap_lines[b].end()) ||
            std::adjacent_find(bmap_lines[b].begin(), bmap_lines[b].end()) != bmap_lines[b].end())
            tally.Disagree("block " + std::to_string(b) + " out of line order");
}

// Test things of a few kinds: plain, lit, glowing, and unlinked from the
// subsector or block lists.
class TestThings
{
public:
    // Type 0 has no light set, type 1 has an additive light and type 2 has that light plus a floor
    // glow, so CheckLinks meets each of its light cases. Spawned things point into these types and
    // at lit_state, so this object must outlive their use.
    TestThings()
    {
        lit_state.bright = 200;
        lit_state.tics = -1;
        for (int k = 0; k < 3; k++)
        {
            types[k].Default();
            types[k].viewheight = 0.75f;
            types[k].sight_slope = 16.0f;
        }
        types[1].dlight[0].type = DLITE_ADD;
        types[2].dlight[0].type = DLITE_ADD;
        types[2].glow_type = GLOW_FLOOR;
    }
    // The level's lists hold raw pointers to these things, so each must be unlinked before its
    // memory goes. The destructor therefore has to run while the level the things were linked into
    // is still loaded.
    ~TestThings()
    {
        for (auto &mo : things)
            P_UnsetThingFinally(mo.get());
    }

    // Makes a thing with random type, links and light. The radius is 16 to 128, each of the two
    // unlinking flags is set one time in four, and one thing in three has a light of quantity 0.
    // The returned pointer survives growth of the vector, as each thing has its own allocation,
    // and is valid until Remove takes that thing.
    mobj_s *Spawn(std::mt19937 &rng, float x, float y)
    {
        auto mo = std::make_unique<mobj_s>();
        mo->info = &types[rng() % 3];
        mo->x = x;
        mo->y = y;
        mo->radius = float(16 + rng() % 113);
        mo->height = 56;
        mo->flags = int(rng() % 4 == 0 ? MF_NOSECTOR : 0) | int(rng() % 4 == 0 ? MF_NOBLOCKMAP : 0);
        mo->state = &lit_state;
        mo->dlight.qty = float(rng() % 3 == 0 ? 0 : 64);
        mo->visibility = 1;
        // Linking comes last because it needs the position, radius, flags and light fields that
        // CheckLinks later holds the links to.
        P_SetThingPosition(mo.get());
        things.push_back(std::move(mo));
        return things.back().get();
    }

    // Unlinks before freeing, so no list is left pointing at the dead thing. Erasing shifts the
    // indexes of later things but not their addresses.
    void Remove(size_t i)
    {
        P_UnsetThingFinally(things[i].get());
        things.erase(things.begin() + long(i));
    }

    // Callers pick things by a random index here and walk no other list of them. CheckSight relies
    // on CheckThingLinks having filled it.
    std::vector<std::unique_ptr<mobj_s>> things;

private:
    mobjtype_c types[3];
    state_s lit_state{};
};

// Whether the point lies inside the polygon by more than `margin`.
bool InsidePolygon(const std::vector<std::pair<double, double>> &poly, double x, double y, double margin)
{
    if (poly.size() < 3)
        return false;
    for (size_t k = 0; k < poly.size(); k++)
        if (EdgeSide(poly[k], poly[(k + 1) % poly.size()], x, y) > -margin)
            return false;
    return true;
}

// A random point inside the level: inside a random subsector, near its
// middle, so that no test thing stands in the void outside the map.
std::pair<float, float> RandomPoint(std::mt19937 &rng)
{
    // Starts from the mean of the corners, which lies inside a convex polygon, and shifts it by up
    // to 24 units each way. After four misses another subsector is drawn. The loop ends only on
    // success, so the level needs a subsector with half a unit to spare around some point; one
    // narrower than a unit cannot supply it.
    std::uniform_real_distribution<double> jitter(-24, 24);
    for (;;)
    {
        const auto poly = Polygon(&subsectors[rng() % unsigned(numsubsectors)]);
        double cx = 0, cy = 0;
        for (const auto &p : poly)
        {
            cx += p.first;
            cy += p.second;
        }
        // An empty polygon makes this 0 / 0, a NaN in floating point. That does no harm, as
        // InsidePolygon refuses a polygon of fewer than three corners before it looks at the
        // point.
        cx /= double(poly.size());
        cy /= double(poly.size());
        for (int attempt = 0; attempt < 4; attempt++)
        {
            const float x = float(cx + jitter(rng)), y = float(cy + jitter(rng));
            if (InsidePolygon(poly, x, y, 0.5))
                return {x, y};
        }
    }
}

// Checks one test thing's links against what its position demands.
void CheckLinks(const mobj_s *mo, level_tally_s &tally)
{
    // Compares each kind of link with the thing's position and flags: subsector list, block list,
    // light or glow list, and touched sectors. The thing must already have been linked by
    // P_SetThingPosition or P_ChangeThingPosition.
    tally.links++;
    const std::string who = "thing at " + Where(mo->x, mo->y);

    const subsector_s *sub = R_PointInSubsector(mo->x, mo->y);
    if (mo->subsector != sub)
        tally.Disagree(who + ": wrong subsector");
    bool in_sub = false;
    for (const mobj_s *t = sub->thinglist; t; t = t->snext)
        in_sub |= t == mo;
    // Equality is the error here: either the thing is listed although MF_NOSECTOR is set, or it is
    // missing although the flag is clear.
    if (in_sub == bool(mo->flags & MF_NOSECTOR))
        tally.Disagree(who + ": subsector list");

    const int block = BlockOf(mo->x, mo->y);
    bool in_block = false;
    if (block >= 0)
        for (const mobj_s *t = bmap_things[block]; t; t = t->bnext)
            in_block |= t == mo;
    // A thing off the grid has block -1, so the list walk is skipped and it is expected to be in
    // no list. On the grid, MF_NOBLOCKMAP alone decides.
    if (in_block != (block >= 0 && !(mo->flags & MF_NOBLOCKMAP)))
        tally.Disagree(who + ": block list");

    if (P_ThingEmitsLight(mo))
    {
        bool in_light = false;
        // Glowing things hang on their sector and other lights on the light map. Both lists chain
        // through the same dlnext, so a thing must not be put on both.
        if (mo->info->glow_type != GLOW_NONE)
        {
            for (const mobj_s *t = sub->sector->glow_things; t; t = t->dlnext)
                in_light |= t == mo;
            if (!in_light)
                tally.Disagree(who + ": glow list");
        }
        else
        {
            // Light map cells are 512 units wide, four blocks. A light 1100 right of and 600 above
            // the origin belongs in cell (2, 1). One that falls outside the map has no cell to be
            // looked for in.
            const int cx = int(mo->x - bmap_orgx) / 512, cy = int(mo->y - bmap_orgy) / 512;
            if (cx >= 0 && cy >= 0 && cx < dlmap_width && cy < dlmap_height)
            {
                for (const mobj_s *t = dlmap_things[cx + cy * dlmap_width]; t; t = t->dlnext)
                    in_light |= t == mo;
                if (!in_light)
                    tally.Disagree(who + ": light map");
            }
        }
    }

    // Counts the nodes per sector. A thing may overlap several subsectors of one sector, yet it
    // must hold one node for that sector.
    std::map<const sector_s *, int> touched;
    for (const touch_node_s *tn = mo->touch_sectors; tn; tn = tn->mo_next)
    {
        // A node that names another thing, or none, does not belong in this chain. It is reported
        // and skipped before its sec is followed.
        if (tn->mo != mo)
        {
            tally.Disagree(who + ": stale touch node left");
            continue;
        }
        touched[tn->sec]++;
        // Each node is in two chains at once, mo_next from the thing and sec_next from the sector,
        // and both have to agree. Here the sector's chain is searched for this very node, not
        // merely for the thing.
        bool in_sector = false;
        for (const touch_node_s *sn = tn->sec->touch_things; sn; sn = sn->sec_next)
            in_sector |= sn == tn;
        if (!in_sector)
            tally.Disagree(who + ": touch node missing from its sector");
    }
    for (const auto &t : touched)
        if (t.second != 1)
            tally.Disagree(who + ": sector touched twice");
    // The square is tested against each subsector's polygon, with no use of the BSP. The demand
    // runs one way: an overlapped sector must be touched, but a touched sector that the oracle
    // does not find is accepted.
    for (int i = 0; i < numsubsectors; i++)
        if (SquareOverlaps(mo->x, mo->y, mo->radius, Polygon(&subsectors[i]), 0.01) &&
            !touched.count(subsectors[i].sector))
            tally.Disagree(who + ": misses sector " + std::to_string(subsectors[i].sector - sectors));
}

// Walks the chain of spare touch nodes. A free node must name no thing, and the set of nodes seen
// makes the walk end at the first repeat, so a chain that loops back is reported and does not hang
// the test.
void CheckFreeList(level_tally_s &tally)
{
    std::set<const touch_node_s *> seen;
    for (const touch_node_s *tn = free_touch_nodes; tn; tn = tn->mo_next)
        if (tn->mo || !seen.insert(tn).second)
        {
            tally.Disagree("free touch node in use or listed twice");
            return;
        }
}

// Random spawns, moves and removals of test things, checked after each.
void CheckThingLinks(std::mt19937 &rng, TestThings &test, level_tally_s &tally)
{
    // A draw of 0 spawns, and so does any draw while there are no things. A draw of 3 removes, but
    // only above ten things; the other draws move one. The things that are left stand in the level
    // for the later checks in the same run.
    for (int op = 0; op < 300; op++)
    {
        const unsigned what = rng() % 4;
        if (test.things.empty() || what == 0)
        {
            const auto p = RandomPoint(rng);
            CheckLinks(test.Spawn(rng, p.first, p.second), tally);
        }
        else if (what == 3 && test.things.size() > 10)
            test.Remove(rng() % test.things.size());
        else
        {
            mobj_s *mo = test.things[rng() % test.things.size()].get();
            const auto p = RandomPoint(rng);
            P_ChangeThingPosition(mo, p.first, p.second, mo->z);
            CheckLinks(mo, tally);
        }
        // Checked after removals too, as that is when touch nodes should return to the free chain.
        CheckFreeList(tally);
    }
}

// Every thing filed in the thing grid, by its own centre.
std::vector<mobj_s *> FiledThings()
{
    // Takes whatever the grid holds, the level's own things as well as the test ones that are not
    // MF_NOBLOCKMAP. The result is a snapshot, so callers must not move, add or remove things
    // while they use it.
    std::vector<mobj_s *> out;
    for (int b = 0; b < bmap_width * bmap_height; b++)
        for (mobj_s *mo = bmap_things[b]; mo; mo = mo->bnext)
            out.push_back(mo);
    return out;
}

// Queries 150 random boxes, each with its low corner at a random point and sides of 1 to 600
// units. Lines are held between a lower and an upper bound, while things must match the oracle
// exactly.
void CheckBoxIterators(std::mt19937 &rng, level_tally_s &tally)
{
    const std::vector<mobj_s *> filed = FiledThings();
    std::uniform_real_distribution<float> size(1, 600);
    for (int q = 0; q < 150; q++)
    {
        tally.boxes++;
        const auto p = RandomPoint(rng);
        const float x1 = p.first, y1 = p.second, x2 = x1 + size(rng), y2 = y1 + size(rng);

        std::vector<line_s *> got;
        P_BlockLinesIterator(x1, y1, x2, y2,
                             [](line_s *ld, void *data) {
                                 // Returning true asks for the next line, so the whole result is
                                 // collected. The lambda captures nothing, as it has to convert to
                                 // a plain function pointer; the vector travels through data.
                                 static_cast<std::vector<line_s *> *>(data)->push_back(ld);
                                 return true;
                             },
                             &got);
        // A line whose box overlaps the query box is returned when it lies
        // in a block the box spans; that holds at least for every line whose
        // segment crosses the inside of such a block.
        const int bx_lo = std::max(0, int(x1 - bmap_orgx) / 128), by_lo = std::max(0, int(y1 - bmap_orgy) / 128);
        const int bx_hi = std::min(bmap_width - 1, int(x2 - bmap_orgx) / 128);
        const int by_hi = std::min(bmap_height - 1, int(y2 - bmap_orgy) / 128);
        // The upper and lower bounds on the answer: a returned line must be in overlapping, and a
        // line in certain must be returned. Lines in the first set alone may come or not.
        std::set<line_s *> overlapping, certain;
        for (int i = 0; i < numlines; i++)
        {
            line_s *ld = &lines[i];
            // Strict comparisons, so boxes that merely share an edge do not overlap. A level line,
            // whose box has no height, still counts when it lies between y1 and y2.
            if (!(x1 < ld->bbox[BOXRIGHT] && x2 > ld->bbox[BOXLEFT] && y1 < ld->bbox[BOXTOP] &&
                  y2 > ld->bbox[BOXBOTTOM]))
                continue;
            overlapping.insert(ld);
            for (const auto &b : BlocksCrossed(std::trunc(ld->v1->x - bmap_orgx), std::trunc(ld->v1->y - bmap_orgy),
                                               std::trunc(ld->v2->x - bmap_orgx), std::trunc(ld->v2->y - bmap_orgy)))
                if (b.first >= bx_lo && b.first <= bx_hi && b.second >= by_lo && b.second <= by_hi)
                    certain.insert(ld);
        }
        const std::set<line_s *> got_set(got.begin(), got.end());
        // A line is filed in each block it crosses, so the iterator has to suppress repeats;
        // differing sizes show that one came twice. std::includes needs sorted ranges, which the
        // sets provide in one common pointer order.
        if (got_set.size() != got.size() ||
            !std::includes(overlapping.begin(), overlapping.end(), got_set.begin(), got_set.end()) ||
            !std::includes(got_set.begin(), got_set.end(), certain.begin(), certain.end()))
            tally.Disagree("lines in box at " + Where(x1, y1));

        std::vector<mobj_s *> things;
        P_BlockThingsIterator(x1, y1, x2, y2,
                              [](mobj_s *mo, void *data) {
                                  static_cast<std::vector<mobj_s *> *>(data)->push_back(mo);
                                  return true;
                              },
                              &things);
        std::set<mobj_s *> want;
        for (mobj_s *mo : filed)
            if (!(x1 >= mo->x + mo->radius || x2 <= mo->x - mo->radius ||
                  y1 >= mo->y + mo->radius || y2 <= mo->y - mo->radius))
                want.insert(mo);
        // Comparing sets would hide a thing returned twice, hence the comparison of sizes as well.
        if (std::set<mobj_s *>(things.begin(), things.end()) != want || things.size() != want.size())
            tally.Disagree("things in box at " + Where(x1, y1));
    }
}

// Intercepts copied in the order the callback receives them, so order and repeats can be checked
// after the traversal has ended.
struct traced_s
{
    std::vector<intercept_s> hits;
};

// Grid blocks, shrunk or grown by `margin`, whose inside the segment (map
// units) meets.
std::set<std::pair<int, int>> TraceBlocks(double x1, double y1, double x2, double y2, double margin)
{
    // With margin 0.01 a block counts only when the trace gets properly inside it; with -0.01 a
    // graze counts too. A trace running along the border of two blocks is in neither of the shrunk
    // ones and in both of the grown ones.
    std::set<std::pair<int, int>> out;
    const double ox = bmap_orgx, oy = bmap_orgy;
    const int bx_lo = std::max(0, int((std::min(x1, x2) - ox) / 128) - 1);
    const int bx_hi = std::min(bmap_width - 1, int((std::max(x1, x2) - ox) / 128) + 1);
    const int by_lo = std::max(0, int((std::min(y1, y2) - oy) / 128) - 1);
    const int by_hi = std::min(bmap_height - 1, int((std::max(y1, y2) - oy) / 128) + 1);
    for (int by = by_lo; by <= by_hi; by++)
        for (int bx = bx_lo; bx <= bx_hi; bx++)
            if (SegmentEntersOpenBox(x1, y1, x2, y2, ox + bx * 128.0 + margin, oy + by * 128.0 + margin,
                                     ox + bx * 128.0 + 128 - margin, oy + by * 128.0 + 128 - margin))
                out.insert({bx, by});
    return out;
}

// Whether the trace's two ends lie on opposite sides of the line's
// infinite extension, crossing it within the trace.
bool CrossesExtension(double x1, double y1, double x2, double y2, const line_s *ld)
{
    // The sign of each cross product tells the side of the line, with an end exactly on it counted
    // as not negative. For a line (0, 0)-(10, 0) and a trace (50, -3)-(50, 3), the values are -30
    // and 30: the extension is crossed although the line itself is missed.
    const double lx = ld->v1->x, ly = ld->v1->y, dx = ld->dx, dy = ld->dy;
    const double s1 = Cross(dx, dy, x1 - lx, y1 - ly), s2 = Cross(dx, dy, x2 - lx, y2 - ly);
    return (s1 < 0) != (s2 < 0);
}

// Runs 200 traces and holds each result between the sets that must come and those that may. Of
// every five traces one is an exact diagonal, one starts on a block border and three have a random
// direction.
void CheckTraversal(std::mt19937 &rng, level_tally_s &tally)
{
    const std::vector<mobj_s *> filed = FiledThings();
    std::uniform_real_distribution<float> angle(0, 6.2831853f), length(16, 1500);
    for (int q = 0; q < 200; q++)
    {
        auto p = RandomPoint(rng);
        float x1 = p.first, y1 = p.second;
        float x2, y2;
        const int kind = q % 5;
        if (kind == 0)
        {
            // 45 degrees from a point level with the grid's corners: the
            // trace runs exactly through them.
            x1 = bmap_orgx + 128.0f * std::floor((x1 - bmap_orgx) / 128) + 40;
            y1 = bmap_orgy + 128.0f * std::floor((y1 - bmap_orgy) / 128) + 40;
            // The same length is added on both axes, which keeps the slope at 1. Starting 40 units
            // in from a block's corner on both axes, the trace meets the next corner after 88
            // units on each axis and further ones every 128.
            const float d = std::floor(length(rng));
            x2 = x1 + d;
            y2 = y1 + d;
        }
        else if (kind == 1)
        {
            // Starting on a block boundary, vertical.
            x1 = bmap_orgx + 128.0f * std::floor((x1 - bmap_orgx) / 128);
            // Equal x at both ends keeps the trace on the border, where it could belong to the
            // blocks on either side.
            x2 = x1;
            y2 = y1 + length(rng);
        }
        else
        {
            const float a = angle(rng), d = length(rng);
            x2 = x1 + d * std::cos(a);
            y2 = y1 + d * std::sin(a);
        }

        traced_s got;
        P_PathTraverse(x1, y1, x2, y2, PT_ADDLINES | PT_ADDTHINGS,
                       [](intercept_s *in, void *data) {
                           // The intercept is copied, not its address, so the list does not depend
                           // on how long the traversal keeps its own.
                           static_cast<traced_s *>(data)->hits.push_back(*in);
                           return true;
                       },
                       &got);
        // The traversal moves a start on a block boundary by a tenth.
        const float tx1 = trace.x, ty1 = trace.y;

        // Lines the trace crosses are required. A short trace decides by its
        // ends' sides of the line, so it may also take a line whose
        // extension it crosses.
        bool near = false;
        // The 16-unit limit applies to both axes, measured from the adjusted start, and decides
        // which of the two line rules may_lines follows.
        const bool short_trace = std::fabs(x2 - tx1) <= 16 && std::fabs(y2 - ty1) <= 16;
        std::set<line_s *> need_lines, may_lines;
        for (int i = 0; i < numlines; i++)
        {
            const crossing_s c = LineCrossing(tx1, ty1, x2, y2, &lines[i]);
            // One line passing near an end, or a trace grazing a vertex, is enough to drop the
            // whole trace below, as rounding could then change the answer either way. Such traces
            // are not counted in the tally.
            near |= c.near;
            if (c.frac >= 0)
                need_lines.insert(&lines[i]);
            if (c.frac >= 0 || (short_trace && CrossesExtension(tx1, ty1, x2, y2, &lines[i])))
                may_lines.insert(&lines[i]);
        }
        if (near)
            continue;

        // Things are filed by their centre: one whose diagonal the trace
        // crosses is required when the trace passes well inside its block,
        // and may come when it only grazes the block.
        const auto inside = TraceBlocks(tx1, ty1, x2, y2, 0.01);
        const auto grazed = TraceBlocks(tx1, ty1, x2, y2, -0.01);
        std::set<mobj_s *> need_things, may_things;
        // The trace is tested against the diagonal of the thing's box that lies across its
        // direction. For a trace going up and right and a thing at (100, 100) with radius 20, that
        // is (80, 120)-(120, 80); otherwise it is the diagonal rising to the right.
        const bool same_sign = (x2 - tx1 >= 0) == (y2 - ty1 >= 0);
        for (mobj_s *mo : filed)
        {
            const int b = BlockOf(mo->x, mo->y);
            // Things from the grid have a block, so b is not negative here, and splitting it
            // undoes the packing in BlockOf.
            const std::pair<int, int> block = {b % bmap_width, b / bmap_width};
            const double r = mo->radius, dy = same_sign ? -r : r;
            const crossing_s c =
                SegmentCrossing(tx1, ty1, x2, y2, mo->x - r, mo->y - dy, mo->x + r, mo->y + dy, 0.01);
            if (c.frac < 0 || c.near)
            {
                // Near an end of the diagonal rounding decides, so the thing may come but is not
                // required. Unlike a near line, this does not spoil the rest of the trace.
                if (c.near && grazed.count(block))
                    may_things.insert(mo);
                continue;
            }
            if (inside.count(block))
                need_things.insert(mo);
            if (grazed.count(block))
                may_things.insert(mo);
        }
        tally.traces++;

        // Multisets keep repeats, so a size that differs from the plain set's below shows that a
        // line or thing was delivered twice.
        std::multiset<line_s *> got_lines;
        std::multiset<mobj_s *> got_things;
        for (size_t i = 0; i < got.hits.size(); i++)
        {
            // Equal fractions are allowed, as two lines can be crossed at one point; only a step
            // backwards is wrong.
            if (i > 0 && got.hits[i].frac < got.hits[i - 1].frac)
                tally.Disagree("intercepts out of order on the trace from " + Where(x1, y1));
            // An intercept is for a line when line is set and for a thing otherwise.
            if (got.hits[i].line)
                got_lines.insert(got.hits[i].line);
            else
                got_things.insert(got.hits[i].thing);
        }
        const std::set<line_s *> line_set(got_lines.begin(), got_lines.end());
        const std::set<mobj_s *> thing_set(got_things.begin(), got_things.end());
        if (line_set.size() != got_lines.size() ||
            !std::includes(line_set.begin(), line_set.end(), need_lines.begin(), need_lines.end()) ||
            !std::includes(may_lines.begin(), may_lines.end(), line_set.begin(), line_set.end()))
            tally.Disagree("lines on the trace from " + Where(x1, y1) + " to " + Where(x2, y2));
        if (thing_set.size() != got_things.size() ||
            !std::includes(thing_set.begin(), thing_set.end(), need_things.begin(), need_things.end()) ||
            !std::includes(may_things.begin(), may_things.end(), thing_set.begin(), thing_set.end()))
            tally.Disagree("things on the trace from " + Where(x1, y1) + " to " + Where(x2, y2));
    }

    // Stopping early: the first callback that says no ends it.
    int calls = 0;
    // The callback refuses at once, so each trace makes one call at most. The traversal must
    // return true just when nothing was met and no call was made.
    for (int q = 0; q < 20; q++)
    {
        const auto p = RandomPoint(rng);
        calls = 0;
        const bool all = P_PathTraverse(p.first, p.second, p.first + 900, p.second + 300, PT_ADDLINES,
                                        [](intercept_s *, void *data) {
                                            ++*static_cast<int *>(data);
                                            return false;
                                        },
                                        &calls);
        if (all != (calls == 0) || calls > 1)
            tally.Disagree("traversal did not stop at the first refusal");
    }
}

// The oracle's answer for a sight line between two spots in different
// subsectors of a level without extra floors: every line the segment
// crosses must be open and the vertical window must stay open. False
// stands for "skip" in *usable when the segment passes near a vertex.
bool SightOracle(float sx, float sy, float eye, float dx, float dy, float bottom, float top,
                 bool *usable)
{
    struct cross_s
    {
        double frac;
        const line_s *ld;
    };
    std::vector<cross_s> crossed;
    *usable = true;
    for (int i = 0; i < numlines; i++)
    {
        const crossing_s c = LineCrossing(sx, sy, dx, dy, &lines[i]);
        // Passing near any line's end, or starting or stopping near a line, makes the pair
        // unusable. The false returned with it says nothing about sight.
        if (c.near)
        {
            *usable = false;
            return false;
        }
        if (c.frac >= 0)
            crossed.push_back({c.frac, &lines[i]});
    }
    for (const cross_s &c : crossed)
    {
        const line_s *ld = c.ld;
        // Comes before the check for a crossing at the very start, so a line that shuts off sight
        // does so however near the eye it is.
        if (!(ld->flags & MLF_TwoSided) || !ld->backsector || ld->blocked ||
            (ld->flags & MLF_SightBlock))
            return false;
        // The fraction is a divisor below, so a crossing at almost 0 would blow the height up.
        if (c.frac < 0.0001)
            continue;
        const sector_s *f = ld->frontsector, *b = ld->backsector;
        // Projects the higher floor onto the target's distance, where bottom and top are measured
        // from the eye. An edge at 61 seen from an eye at 41 halfway along gives (61 - 41) / 0.5 =
        // 40. Only the largest floor and smallest ceiling count, so the crossings need no sorting.
        if (f->f_h != b->f_h)
            bottom = std::max(bottom, float((std::max(f->f_h, b->f_h) - eye) / c.frac));
        if (f->c_h != b->c_h)
            top = std::min(top, float((std::min(f->c_h, b->c_h) - eye) / c.frac));
        // A window of no height counts as shut.
        if (bottom >= top)
            return false;
    }
    return true;
}

// Tries up to 300 random pairs of test things and compares P_CheckSight with SightOracle. It uses
// the things where CheckThingLinks left them and changes only their z.
void CheckSight(std::mt19937 &rng, TestThings &test, level_tally_s &tally)
{
    if (test.things.size() < 2)
        return;
    for (int q = 0; q < 300; q++)
    {
        mobj_s *src = test.things[rng() % test.things.size()].get();
        mobj_s *dest = test.things[rng() % test.things.size()].get();
        // The oracle covers pairs in different subsectors, so pairs sharing one are passed over.
        if (src == dest || src->subsector == dest->subsector)
            continue;
        // Both stand on their own sector's floor, since the spawned things have not been given a
        // height to match where they are.
        src->z = src->subsector->sector->f_h;
        dest->z = dest->subsector->sector->f_h;

        // With height 56 and viewheight 0.75 the eye is 42 above the floor. A target on the same
        // floor then has bottom -42 and top 14.
        const float eye = src->z + src->height * src->info->viewheight;
        const float bottom = dest->z - eye, top = bottom + dest->height;
        // The larger axis plus half the smaller stands in for the true length: offsets of 300 and
        // 400 give 550 where the exact distance is 500.
        const float dist = std::max(std::fabs(dest->x - src->x), std::fabs(dest->y - src->y)) +
                           std::min(std::fabs(dest->x - src->x), std::fabs(dest->y - src->y)) / 2;
        bool usable;
        bool expected = SightOracle(src->x, src->y, eye, dest->x, dest->y, bottom, top, &usable);
        if (!usable)
            continue;
        // The factor 16 is the sight_slope that TestThings gives its types, so the two must change
        // together. A target wholly above or below that slope is out of sight even with every line
        // open.
        if (top < -16 * dist || bottom > 16 * dist)
            expected = false;
        tally.sight_pairs++;
        if (P_CheckSight(src, dest) != expected)
            tally.Disagree("sight from " + Where(src->x, src->y) + " to " + Where(dest->x, dest->y) +
                           (expected ? " should pass" : " should fail"));
    }
}

class LevelSpaceFreedoom : public ::testing::TestWithParam<const char *>
{
};

TEST_P(LevelSpaceFreedoom, EveryLevelAgreesWithBruteForce)
{
    if (!krag_test::HaveIwad(GetParam()))
        GTEST_SKIP() << GetParam() << " is not installed";
    if (!krag_test::LoadWorld(GetParam(), krag_test::SharedCacheDir()))
        GTEST_SKIP() << "another IWAD is mounted in this process";

    for (const std::string &map : krag_test::MapNames())
    {
        krag_test::StartLevel(map);
        level_tally_s tally;
        // Reseeded for each level, so the draws on one level do not depend on which levels ran
        // before it.
        std::mt19937 rng(12345);
        CheckBlockmap(tally);
        {
            // The inner block ends the test things' life before the next StartLevel, while the
            // lists they are unlinked from still exist. CheckThingLinks has to go first, as it
            // creates the things the other checks query.
            TestThings test;
            CheckThingLinks(rng, test, tally);
            CheckBoxIterators(rng, tally);
            CheckTraversal(rng, tally);
            CheckSight(rng, test, tally);
        }
        std::printf("%s: %ld lines, %ld blocks, %ld thing links, %ld boxes, %ld traces, "
                    "%ld sight pairs checked; %ld disagreements\n",
                    map.c_str(), tally.lines, tally.blocks, tally.links, tally.boxes, tally.traces,
                    tally.sight_pairs, tally.disagreements);
        // An EXPECT, so a failing level does not stop the remaining ones from being checked.
        EXPECT_EQ(tally.disagreements, 0) << map;
        for (const std::string &e : tally.examples)
            ADD_FAILURE() << map << ": " << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Iwads, LevelSpaceFreedoom,
                         ::testing::Values(krag_test::FREEDOOM1_WAD, krag_test::FREEDOOM2_WAD));

}  // namespace

namespace
{

// Cases on one real level: a doorway, sight edge cases and the light
// iterators, with test things placed by hand.
class LevelSpaceMap01 : public ::testing::Test
{
protected:
    // Skipping here keeps the test body from running, but TearDown still runs; it finds no things
    // and does nothing.
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        if (!krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()))
            GTEST_SKIP() << "another IWAD is mounted in this process";
        krag_test::StartLevel("MAP01");
        type.Default();
        type.viewheight = 0.75f;
        type.sight_slope = 16.0f;
        state.tics = -1;
    }
    // Unlinks whatever a test has left in things, including after a failed ASSERT, before the
    // vector frees them.
    void TearDown() override
    {
        for (auto &mo : things)
            P_UnsetThingFinally(mo.get());
    }

    // Links a thing at the spot and stands it on the floor. The default radius of 20 and height of
    // 56 are what the distances in the tests below are chosen for.
    mobj_s *Place(float x, float y, int flags = MF_SOLID, float radius = 20)
    {
        auto mo = std::make_unique<mobj_s>();
        mo->info = &type;
        mo->x = x;
        mo->y = y;
        mo->radius = radius;
        mo->height = 56;
        mo->flags = flags;
        mo->visibility = 1;
        mo->state = &state;
        P_SetThingPosition(mo.get());
        // Has to follow P_SetThingPosition, which is what fills in the subsector.
        mo->z = mo->subsector->sector->f_h;
        things.push_back(std::move(mo));
        return things.back().get();
    }

    // A two-sided line with open space on both sides, long enough to stand
    // a thing across.
    line_s *Doorway()
    {
        // Returns the first match in line order, or null when the level has none, so callers
        // assert on it before use.
        for (int i = 0; i < numlines; i++)
        {
            line_s *ld = &lines[i];
            if (ld->backsector && !ld->blocked && ld->length > 64 &&
                ld->frontsector->c_h - ld->frontsector->f_h > 64 &&
                ld->backsector->c_h - ld->backsector->f_h > 64)
                return ld;
        }
        return nullptr;
    }

    // Shared by all things from Place, so a change to it, such as the lowered sight_slope in
    // SightEdgeCases, acts on viewer and target alike.
    mobjtype_c type;
    state_s state{};
    std::vector<std::unique_ptr<mobj_s>> things;
};

TEST_F(LevelSpaceMap01, ThingsOnALineBlockOnlyWhenTheyAreSolidAndAlive)
{
    line_s *door = Doorway();
    ASSERT_NE(door, nullptr);
    const float mx = (door->v1->x + door->v2->x) / 2, my = (door->v1->y + door->v2->y) / 2;
    // The line must be clear beforehand, or the rows below would not show the effect of the thing
    // they place.
    EXPECT_FALSE(P_ThingsOnLine(door));

    struct Row
    {
        int flags;
        bool blocks;
    };
    // The two corpse rows show that being a corpse does not settle it: with MF_SOLID as well, the
    // thing still blocks.
    const Row rows[] = {
        {MF_SOLID | MF_SHOOTABLE, true},
        {MF_CORPSE, false},
        {MF_CORPSE | MF_SOLID, true},
        {MF_SPECIAL, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.flags);
        mobj_s *mo = Place(mx, my, row.flags);
        EXPECT_EQ(P_ThingsOnLine(door), row.blocks);
        // Each row's thing is unlinked and freed before the next, so the result comes from one
        // thing alone. The pointer mo is dead after pop_back.
        P_UnsetThingFinally(mo);
        things.pop_back();
    }

    // Beside the line, well clear of it, nothing stands on it.
    const float len = door->length;
    // (dy, -dx) / len is the unit normal on the line's right. Forty units is enough at any angle,
    // since a square of radius 20 reaches at most 20 * sqrt(2), about 28.3, along the normal.
    const float nx = door->dy / len * 40, ny = -door->dx / len * 40;
    Place(mx + nx, my + ny, MF_SOLID);
    EXPECT_FALSE(P_ThingsOnLine(door));
}

TEST_F(LevelSpaceMap01, SightEdgeCases)
{
    line_s *door = Doorway();
    ASSERT_NE(door, nullptr);
    const float mx = (door->v1->x + door->v2->x) / 2, my = (door->v1->y + door->v2->y) / 2;
    const float len = door->length;
    const float nx = door->dy / len, ny = -door->dx / len;

    // Viewer and target stand 30 units off the middle on opposite sides, so the ray crosses the
    // line at right angles and 30 units clear of any nearer position.
    mobj_s *viewer = Place(mx + nx * 30, my + ny * 30);
    mobj_s *target = Place(mx - nx * 30, my - ny * 30);
    // An ASSERT, because the refusals below prove something only if the same pair can see each
    // other to begin with.
    ASSERT_TRUE(P_CheckSight(viewer, target));
    // 28 is half the height of 56, the middle of the target.
    EXPECT_TRUE(P_CheckSightToPoint(viewer, target->x, target->y, target->z + 28));

    // Invisible targets are never seen.
    target->visibility = 0;
    EXPECT_FALSE(P_CheckSight(viewer, target));
    target->visibility = 1;

    // Far above the eye, beyond the sight slope.
    type.sight_slope = 0.01f;
    const float z = target->z;
    // The target's feet are now 56 + 30 = 86 above the viewer's, 44 above its eye at 42. Over 60
    // units that is far steeper than the slope of 0.01, and the height is put back afterwards for
    // the next case.
    target->z = viewer->z + viewer->height + 30;
    EXPECT_FALSE(P_CheckSight(viewer, target));
    target->z = z;
    type.sight_slope = 16.0f;

    // A blocking line between them: flagged for sight blocking.
    const int flags = door->flags;
    // The line belongs to the level and not to the fixture, so its flags are saved and put back.
    door->flags |= MLF_SightBlock;
    EXPECT_FALSE(P_CheckSight(viewer, target));
    door->flags = flags;

    // The vertical test looks only at heights within the viewer's sector.
    EXPECT_TRUE(P_CheckSightApproxVert(viewer, target));
    // One hundred above the ceiling of the viewer's sector puts the whole target outside the
    // heights being compared.
    target->z = viewer->subsector->sector->c_h + 100;
    EXPECT_FALSE(P_CheckSightApproxVert(viewer, target));
}

struct light_hits_s
{
    std::vector<mobj_s *> things;
};

TEST_F(LevelSpaceMap01, LightIteratorsSkipDarkAndZeroRadiusLights)
{
    mobjtype_c lit, glowing;
    lit.Default();
    lit.dlight[0].type = DLITE_ADD;
    glowing.Default();
    glowing.dlight[0].type = DLITE_ADD;
    glowing.glow_type = GLOW_FLOOR;

    state_s bright{}, dark{};
    bright.bright = 200;
    bright.tics = dark.tics = -1;

    line_s *door = Doorway();
    ASSERT_NE(door, nullptr);
    const float mx = (door->v1->x + door->v2->x) / 2, my = (door->v1->y + door->v2->y) / 2;
    const float len = door->length;
    const float nx = door->dy / len * 30, ny = -door->dx / len * 30;

    struct Row
    {
        mobjtype_c *type;
        state_s *state;
        float qty;
        bool found;
    };
    // For both kinds of light, a bright state and a quantity above 0 are needed together; taking
    // away either one hides the thing.
    const Row rows[] = {
        {&lit, &bright, 64, true},   {&lit, &dark, 64, false},    {&lit, &bright, 0, false},
        {&glowing, &bright, 64, true}, {&glowing, &dark, 64, false}, {&glowing, &bright, 0, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(testing::Message() << (row.type == &lit ? "light " : "glow ") << row.qty);
        // Held by this loop and not by things, so TearDown does not know of it and the loop must
        // unlink it itself.
        auto mo = std::make_unique<mobj_s>();
        mo->info = row.type;
        mo->x = mx + nx;
        mo->y = my + ny;
        mo->radius = 8;
        mo->height = 16;
        mo->state = row.state;
        mo->dlight.qty = row.qty;
        P_SetThingPosition(mo.get());
        mo->z = mo->subsector->sector->f_h;

        light_hits_s hits;
        auto collect = [](mobj_s *m, void *data) { static_cast<light_hits_s *>(data)->things.push_back(m); };
        // The two queries match the two lists: plain lights are found through a box around the
        // thing, glows through its sector.
        if (row.type == &lit)
            P_DynamicLightIterator(mo->x - 10, mo->y - 10, mo->z - 10, mo->x + 10, mo->y + 10,
                                   mo->z + 10, collect, &hits);
        else
            P_SectorGlowIterator(mo->subsector->sector, mo->x - 10, mo->y - 10, mo->z,
                                 mo->x + 10, mo->y + 10, mo->z + 10, collect, &hits);
        // Counts this thing alone, since the level's own lights may be collected too. It also
        // catches the thing being reported twice.
        EXPECT_EQ(std::count(hits.things.begin(), hits.things.end(), mo.get()), row.found ? 1 : 0);
        P_UnsetThingFinally(mo.get());
        // The iterator gave the thing its light shader; the thing owns it.
        R_DestroyShader(mo->dlight.shader);
    }
}

// Sight through the gaps of a sector holding a solid extra floor: the
// target's sector gets a slab from 20 to 40 above its floor, which cuts the
// ray to the target's middle but not the rays above the slab.
TEST_F(LevelSpaceMap01, SightSamplesPassAboveASolidExtraFloor)
{
    // Stricter than Doorway: equal floors put viewer and target at the same height, and 128 units
    // of room leave space above the slab. The two sides must be different sectors so that the slab
    // is on the target's side alone.
    line_s *door = nullptr;
    for (int i = 0; i < numlines && !door; i++)
    {
        line_s *ld = &lines[i];
        if (ld->backsector && !ld->blocked && ld->length > 64 &&
            ld->frontsector->f_h == ld->backsector->f_h &&
            ld->frontsector->c_h - ld->frontsector->f_h >= 128 &&
            ld->backsector->c_h - ld->backsector->f_h >= 128 && ld->backsector != ld->frontsector)
            door = ld;
    }
    ASSERT_NE(door, nullptr);
    sector_s *sec = door->backsector;
    const float floor = sec->f_h;

    // The sector gets room for one extra floor; its lines for the gaps.
    sector_s control{};
    // The control sector's floor and ceiling are the slab's underside and top.
    control.f_h = floor + 20;
    control.c_h = floor + 40;
    linetype_c slab_type;
    slab_type.ef.type = EXFL_Present | EXFL_Thick;
    line_s slab_line{};
    slab_line.special = &slab_type;
    slab_line.frontsector = &control;

    extrafloor_s slot{};
    vgap_t sight_gaps[2];
    // Three gaps for each of the sector's lines, so line i owns entries 3i to 3i + 2.
    std::vector<vgap_t> line_gaps(size_t(sec->linecount) * 3);
    struct saved_s
    {
        vgap_t *gaps;
        uint16_t max_gaps;
    };
    std::vector<saved_s> saved;
    // A copy to take the changed fields from at the end. The sector is not restored whole, because
    // placing things in between alters its touch list.
    const sector_s before = *sec;
    sec->exfloor_first = &slot;
    sec->exfloor_max = 1;
    sec->max_gaps = 2;
    sec->sight_gaps = sight_gaps;
    // The lines' own gap arrays are swapped for the local ones, and both pointer and limit are
    // remembered in the order of sec->lines for the way back.
    for (int i = 0; i < sec->linecount; i++)
    {
        line_s *ld = sec->lines[i];
        saved.push_back({ld->gaps, ld->max_gaps});
        ld->gaps = &line_gaps[size_t(i) * 3];
        ld->max_gaps = 3;
    }
    P_AddExtraFloor(sec, &slab_line);
    P_RecomputeGapsAroundSector(sec);
    // The slab must split the room in two: 0 to 20 above the floor, and 40 up to the ceiling.
    ASSERT_EQ(sec->sight_gap_num, 2);

    const float mx = (door->v1->x + door->v2->x) / 2, my = (door->v1->y + door->v2->y) / 2;
    const float len = door->length;
    const float nx = door->dy / len, ny = -door->dx / len;
    // The back sector lies on the left of the line.
    mobj_s *viewer = Place(mx + nx * 40, my + ny * 40);
    mobj_s *target = Place(mx - nx * 40, my - ny * 40);
    // Confirms that 40 units off the line is still within the sector meant on each side; a narrow
    // sector would make the rows below test something else.
    ASSERT_EQ(target->subsector->sector, sec);
    ASSERT_EQ(viewer->subsector->sector, door->frontsector);

    player_s player{};
    struct Row
    {
        const char *what;
        player_s *player;
        int extended;
        int slab;
        bool seen;
    };
    // The eye is 42 above the floor and the slab starts halfway to the target. A ray to the middle
    // at 28 is at height 35 there and hits the slab, which spans 20 to 40. A ray to the top at 56
    // is at 49 and passes above it.
    const Row rows[] = {
        {"an item, tested at its middle", nullptr, 0, EXFL_Present | EXFL_Thick, false},
        {"a monster, tested at feet, middle and head", nullptr, EF_MONSTER, EXFL_Present | EXFL_Thick, true},
        {"a player, tested at five heights", &player, 0, EXFL_Present | EXFL_Thick, true},
        {"an item behind a see-through slab", nullptr, 0, EXFL_Present | EXFL_Thick | EXFL_SeeThrough, true},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        // The gaps are stored results, so a change of the slab's type has no effect until they are
        // worked out again.
        slab_type.ef.type = row.slab;
        P_RecomputeGapsAroundSector(sec);
        target->player = row.player;
        target->extendedflags = row.extended;
        EXPECT_EQ(P_CheckSight(viewer, target), row.seen);
    }
    target->player = nullptr;

    // The gap arrays, the slot and the control line are locals, so the level must stop pointing at
    // them before the test returns. The final recompute then refills the level's own gaps without
    // the slab.
    for (int i = 0; i < sec->linecount; i++)
    {
        sec->lines[i]->gaps = saved[size_t(i)].gaps;
        sec->lines[i]->max_gaps = saved[size_t(i)].max_gaps;
    }
    sec->exfloor_first = before.exfloor_first;
    sec->exfloor_max = before.exfloor_max;
    sec->exfloor_used = before.exfloor_used;
    sec->bottom_ef = before.bottom_ef;
    sec->top_ef = before.top_ef;
    sec->max_gaps = before.max_gaps;
    sec->sight_gaps = before.sight_gaps;
    P_RecomputeGapsAroundSector(sec);
}

// Relinking a thing where it stands keeps its touch links as they are
// when the last working-out of them, at that square, changed nothing: a
// full working-out there would change nothing either, which is checked
// after every such relink. Moves and new radii work the links out.
TEST_F(LevelSpaceMap01, RelinkingInPlaceLeavesTheTouchLinksAWorkingOutWould)
{
    // A picture of all touch links by node address and in chain order, plus the head of the free
    // chain. Equality therefore means that no node was swapped, reordered or taken from the free
    // chain.
    struct links_s
    {
        std::vector<std::vector<const touch_node_s *>> sectors;
        std::vector<std::vector<const touch_node_s *>> things;
        const touch_node_s *free_head;
        bool operator==(const links_s &o) const
        {
            return sectors == o.sectors && things == o.things && free_head == o.free_head;
        }
    };
    auto take = [this] {
        links_s l;
        for (int i = 0; i < numsectors; i++)
        {
            l.sectors.emplace_back();
            for (const touch_node_s *tn = sectors[i].touch_things; tn; tn = tn->sec_next)
                l.sectors.back().push_back(tn);
        }
        for (const auto &mo : things)
        {
            l.things.emplace_back();
            for (const touch_node_s *tn = mo->touch_sectors; tn; tn = tn->mo_next)
                l.things.back().push_back(tn);
        }
        l.free_head = free_touch_nodes;
        return l;
    };

    std::mt19937 rng(11);
    // Drawn over the whole grid without RandomPoint, so things may also land outside the rooms.
    std::uniform_real_distribution<float> over_x(bmap_orgx, bmap_orgx + bmap_width * 128.0f);
    std::uniform_real_distribution<float> over_y(bmap_orgy, bmap_orgy + bmap_height * 128.0f);
    std::uniform_real_distribution<float> nudge(-24, 24);
    const float radii[] = {8, 16, 20, 31, 64};
    // The radii go round in turn, giving twelve things of each size.
    for (int i = 0; i < 60; i++)
        Place(over_x(rng), over_y(rng), MF_SOLID, radii[i % 5]);

    int kept = 0;
    for (int step = 0; step < 3000; step++)
    {
        mobj_s *mo = things[rng() % things.size()].get();
        // Draws 0 and 1 unsettle things by a move or a new radius; the other two, half of the
        // steps, relink in place.
        switch (rng() % 4)
        {
        case 0:
            P_ChangeThingPosition(mo, mo->x + nudge(rng), mo->y + nudge(rng), mo->z);
            break;
        case 1:
            // A thinner or wider square at the same place.
            mo->radius = radii[rng() % 5];
            P_ChangeThingPosition(mo, mo->x, mo->y, mo->z);
            break;
        default:
            // An unsettled thing has not yet had a working-out that changed nothing, so this
            // relink may still alter its links. It is given that chance and not compared.
            if (!mo->touch_settled)
            {
                P_ChangeThingPosition(mo, mo->x, mo->y, mo->z);
                break;
            }
            kept++;
            const links_s before = take();
            // The first relink may keep the links as they are. Clearing touch_settled then forces
            // the second to work them out, and both must leave the same picture as before.
            P_ChangeThingPosition(mo, mo->x, mo->y, mo->z);
            ASSERT_TRUE(take() == before) << "step " << step;
            mo->touch_settled = false;
            P_ChangeThingPosition(mo, mo->x, mo->y, mo->z);
            ASSERT_TRUE(take() == before) << "a working-out changed the links, step " << step;
            // The forced working-out changed nothing, so it has to mark the thing as settled
            // again.
            ASSERT_TRUE(mo->touch_settled) << "step " << step;
        }
    }
    // About 1500 of the 3000 steps draw a relink in place, so a count of 1000 or less would mean
    // that too few found a settled thing for the comparison to mean much.
    EXPECT_GT(kept, 1000) << "relinks in place that kept the links";
}

}  // namespace
