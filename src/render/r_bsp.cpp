// The walk of the BSP tree, front to back, culled by the clip angles and the
// angular occlusion buffer, and the pools of the per-frame draw records.
#include "src/render/r_bsp.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "qsl/lines.h"
#include "src/system/i_system.h"
#include "src/engine/n_network.h"
#include "src/play/p_geometry.h"
#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "src/render/r_mirror.h"
#include "src/render/r_occlude.h"
#include "src/render/r_point.h"
#include "src/render/r_sky.h"
#include "src/render/r_things.h"
#include "src/render/r_view.h"
#include "src/render/w_image.h"

// Gathers what one frame can see into linked draw records for the drawing passes. The tree is
// walked with the viewer's side first, and a subsector that is reached becomes a drawsub_c holding
// its slices, things and segs. Segs that block the view close their angle range, so boxes and segs
// farther back drop out. While mirrors are active, geometry is moved through them before it is
// tested, and the results go to the innermost mirror's list instead of drawsubs. The records come
// from shared pools that R2_ClearBSP rewinds, so pointers kept from before that call end up naming
// reused records.
std::vector<drawsub_c *> drawsubs;
bool solid_mode;
subsector_s *cur_sub;

namespace
{
// Hands out records in order and keeps every record for the next frame.
template <typename T> class draw_pool_c
{
public:
    // The record comes back with whatever an earlier frame left in it, so the caller must reset or
    // fill the fields it relies on. The pool grows only when pos has reached the end.
    T *Get()
    {
        if (pos == (int)records.size())
            records.emplace_back();
        return &records[pos++];
    }
    // Rewinds without destroying anything, so vectors inside the records keep their capacity for
    // the next frame.
    void Restart() { pos = 0; }
    int Size() const { return (int)records.size(); }

private:
    // A deque never moves its records as it grows.
    std::deque<T> records;
    int pos = 0;
};

draw_pool_c<drawthing_s> drawthing_pool;
draw_pool_c<drawfloor_s> drawfloor_pool;
draw_pool_c<drawseg_c> drawseg_pool;
draw_pool_c<drawsub_c> drawsub_pool;
draw_pool_c<drawmirror_c> drawmirror_pool;

// The two corners that bound a box, for each of the nine viewer positions.
const int checkcoord[12][4] = {
    { 3, 0, 2, 1 }, { 3, 0, 2, 0 }, { 3, 1, 2, 0 }, { 0, 0, 0, 0 },
    { 2, 0, 2, 1 }, { 0, 0, 0, 0 }, { 3, 1, 3, 0 }, { 0, 0, 0, 0 },
    { 2, 0, 3, 1 }, { 2, 1, 3, 1 }, { 2, 1, 3, 0 }, { 0, 0, 0, 0 },
};

// A seg narrower than this skips the occlusion test.
constexpr angle_t MIN_OCCLUDE_SPAN = 0x2D82D8;

// Clips the range (relative to the view angle, left above right) to the
// view's sides; false when it lies wholly outside.
bool ClipToView(angle_t &a1, angle_t &a2)
{
    // At this scope the clip angles are not used to cut anything, and even an empty range passes;
    // WalkSeg tests for a zero span itself.
    if (clip_scope == ANG180)
        return true;
    // Both offsets are unsigned and wrap, so an end outside the view shows up as a value above
    // clip_scope. With sides at 45 and -45 degrees and a scope of 90, the range 60 to 10 gives t1
    // = 105 and t2 = 35, and a1 is cut to 45. The range 80 to 60 gives t2 = -15, which is negative
    // when read as signed, so it is rejected.
    const angle_t t1 = a1 - clip_right;
    const angle_t t2 = clip_left - a2;
    if (t1 > clip_scope)
    {
        if ((int32_t)t2 < 0)
            return false;
        a1 = clip_left;
    }
    if (t2 > clip_scope)
    {
        if ((int32_t)t1 < 0)
            return false;
        a2 = clip_right;
    }
    // A range cut down to nothing counts as outside.
    return a1 != a2;
}
}  // namespace

drawthing_s *R_GetDrawThing() { return drawthing_pool.Get(); }
drawfloor_s *R_GetDrawFloor() { return drawfloor_pool.Get(); }
drawseg_c *R_GetDrawSeg() { return drawseg_pool.Get(); }

// The lists are emptied because the record is reused; sub and render_head are left for the caller
// to set, as WalkSubsector does.
drawsub_c *R_GetDrawSub()
{
    drawsub_c *dsub = drawsub_pool.Get();
    dsub->floors.clear();
    dsub->segs.clear();
    dsub->mirrors.clear();
    return dsub;
}

// Clears the seg and the subsector list only; left, right and is_portal still hold old values
// until the caller fills them.
drawmirror_c *R_GetDrawMirror()
{
    drawmirror_c *dm = drawmirror_pool.Get();
    dm->seg = nullptr;
    dm->drawsubs.clear();
    return dm;
}

// Call this before a new walk, never during one, because the next Get calls overwrite records that
// are still linked. It does not empty drawsubs.
void R2_ClearBSP()
{
    drawthing_pool.Restart();
    drawfloor_pool.Restart();
    drawseg_pool.Restart();
    drawsub_pool.Restart();
    drawmirror_pool.Restart();
}

void R2_InitUtil()
{
}

// Adds up the records allocated in all five pools, not those in use, so the sum does not fall
// after R2_ClearBSP and stays level when a frame needs no more than earlier ones did.
int R2_PoolSize()
{
    return drawthing_pool.Size() + drawfloor_pool.Size() + drawseg_pool.Size() +
           drawsub_pool.Size() + drawmirror_pool.Size();
}

bool RGL_CheckBBox(const float *bbox)
{
    // Declared outside the block because bbox points at it for the rest of the function.
    float new_bbox[4];
    if (num_active_mirrors > 0)
    {
        // A mirrored box may come out rotated, so all four corners are moved and a new upright box
        // is put around them. It can be larger than the true shape, which may let a hidden box
        // through but does not lose a visible one.
        const float xs[4] = { bbox[BOXRIGHT], bbox[BOXLEFT], bbox[BOXRIGHT], bbox[BOXLEFT] };
        const float ys[4] = { bbox[BOXTOP], bbox[BOXTOP], bbox[BOXBOTTOM], bbox[BOXBOTTOM] };
        for (int i = 0; i < 4; i++)
        {
            float x = xs[i], y = ys[i];
            MIR_Coordinate(x, y);
            if (i == 0 || y > new_bbox[BOXTOP])
                new_bbox[BOXTOP] = y;
            if (i == 0 || y < new_bbox[BOXBOTTOM])
                new_bbox[BOXBOTTOM] = y;
            if (i == 0 || x < new_bbox[BOXLEFT])
                new_bbox[BOXLEFT] = x;
            if (i == 0 || x > new_bbox[BOXRIGHT])
                new_bbox[BOXRIGHT] = x;
        }
        bbox = new_bbox;
    }

    // Column 0 to 2 runs from left to right and row 0 to 2 from top to bottom. A viewer left of
    // the box and level with it gets 1 * 4 + 0 = 4, which picks the left edge's top and bottom
    // corners. Position 5 is inside the box, where no pair of corners bounds it.
    const int bx = viewx <= bbox[BOXLEFT] ? 0 : viewx < bbox[BOXRIGHT] ? 1 : 2;
    const int by = viewy >= bbox[BOXTOP] ? 0 : viewy > bbox[BOXBOTTOM] ? 1 : 2;
    const int boxpos = by * 4 + bx;
    if (boxpos == 5)
        return true;

    const float x1 = bbox[checkcoord[boxpos][0]];
    const float y1 = bbox[checkcoord[boxpos][1]];
    const float x2 = bbox[checkcoord[boxpos][2]];
    const float y2 = bbox[checkcoord[boxpos][3]];

    angle_t a1 = R_PointToAngle(viewx, viewy, x1, y1);
    angle_t a2 = R_PointToAngle(viewx, viewy, x2, y2);
    // A span of half a turn or more has its top bit set and is accepted without further tests.
    // This covers a viewer standing on the box's edge: on the left edge the corners lie at about
    // 90 and 270 degrees, and the difference wraps to 180.
    if ((int32_t)(a1 - a2) < 0)
        return true;

    a1 -= viewangle;
    a2 -= viewangle;
    if (!ClipToView(a1, a2))
        return false;
    // The occlusion calls take the right angle first, the reverse of ClipToView.
    return !RGL_1DOcclusionTest(a2, a1);
}

namespace
{
// The slices of the subsector between its floor, its solid and liquid
// extrafloors and its ceiling, linked in drawing order: the slices above
// the eye highest first, then the others lowest first.
void LinkSlice(drawsub_c *dsub, drawfloor_s *dfloor)
{
    // Relies on slices arriving lowest first. With the eye at 100 and floors at 0, 64, 128 and
    // 192, the chain grows as 0; 0, 64; 128, 0, 64; and finally 192, 128, 0, 64. The first slice
    // takes this branch whatever its height, since there is no tail to append to.
    if (dfloor->f_h > viewz || !dsub->render_head)
    {
        dfloor->render_prev = nullptr;
        dfloor->render_next = dsub->render_head;
        if (dsub->render_head)
            dsub->render_head->render_prev = dfloor;
        dsub->render_head = dfloor;
    }
    else
    {
        drawfloor_s *tail = dsub->render_head;
        while (tail->render_next)
            tail = tail->render_next;
        tail->render_next = dfloor;
        dfloor->render_prev = tail;
        dfloor->render_next = nullptr;
    }
    // This list keeps the order of arrival, so it stays lowest first whatever the drawing order
    // is.
    dsub->floors.push_back(dfloor);
}

// Blanks the reused record, so that old links, things and lowest or highest flags do not leak into
// this frame.
drawfloor_s *NewSlice()
{
    drawfloor_s *dfloor = R_GetDrawFloor();
    *dfloor = drawfloor_s();
    return dfloor;
}

// Cuts the subsector's height at its extrafloors. A floor at 0, a ceiling at 256 and an extrafloor
// from 64 to 80 give the slices 0 to 64 (with top_h 80) and 80 to 256; the extrafloor's own
// thickness belongs to no slice.
void CollectSlices(drawsub_c *dsub, subsector_s *sub)
{
    sector_s *sector = sub->sector;
    float floor_h = N_Interpolate(sector->old_f_h, sector->f_h);
    const float ceil_h = N_Interpolate(sector->old_c_h, sector->c_h);
    surface_s *floor_s = &sector->floor;

    // The lowest liquid is preferred over the lowest solid, and with EF_BOOMTEX the bottom floor's
    // surface comes from the front sector of that extrafloor's line.
    extrafloor_s *lowest = sector->bottom_liq ? sector->bottom_liq : sector->bottom_ef;
    if (lowest && (lowest->ef_info->type & EF_BOOMTEX))
        floor_s = &lowest->ef_line->frontsector->floor;

    extrafloor_s *solid = sector->bottom_ef;
    extrafloor_s *liquid = sector->bottom_liq;
    // Merges the two chains by bottom height, each already linked upwards through higher; on equal
    // heights the liquid goes first.
    while (solid || liquid)
    {
        extrafloor_s *C;
        if (solid && (!liquid || solid->bottom_h < liquid->bottom_h))
        {
            C = solid;
            solid = solid->higher;
        }
        else
        {
            C = liquid;
            liquid = liquid->higher;
        }

        const float b = N_Interpolate(C->old_bottom_h, C->bottom_h);
        const float t = N_Interpolate(C->old_top_h, C->top_h);
        // Drops an extrafloor that starts above the ceiling or below the space still open, such as
        // one overlapping the last accepted top. floor_h then stays as it was.
        if (b > ceil_h || b < floor_h)
            continue;

        float f = floor_h;
        // Only the lowest slice takes its floor from deep_ref. floor_h itself is not changed, so
        // the test above still works with the sector's own floor.
        if (sub->deep_ref && dsub->floors.empty())
        {
            f = sub->deep_ref->f_h;
            floor_s = &sub->deep_ref->floor;
        }

        drawfloor_s *dfloor = NewSlice();
        dfloor->f_h = f;
        dfloor->c_h = b;
        dfloor->top_h = t;
        dfloor->floor = floor_s;
        dfloor->ceil = C->bottom;
        dfloor->ef = C;
        dfloor->props = C->p;
        LinkSlice(dsub, dfloor);

        // The next slice starts on top of this extrafloor.
        floor_h = t;
        floor_s = C->top;
    }

    // The top slice is made in every case, so floors is never empty at the end and front() and
    // back() are valid. A lone slice is marked both lowest and highest.
    drawfloor_s *top = NewSlice();
    if (sub->deep_ref)
    {
        sector_s *ref = sub->deep_ref;
        top->c_h = top->top_h = N_Interpolate(ref->old_c_h, ref->c_h);
        top->ceil = &ref->ceil;
        if (dsub->floors.empty())
        {
            top->f_h = ref->f_h;
            top->floor = &ref->floor;
        }
        else
        {
            top->f_h = floor_h;
            top->floor = floor_s;
        }
    }
    else
    {
        top->c_h = top->top_h = ceil_h;
        top->ceil = &sector->ceil;
        top->f_h = floor_h;
        top->floor = floor_s;
    }
    top->ef = nullptr;
    top->props = sector->p;
    LinkSlice(dsub, top);

    dsub->floors.front()->is_lowest = 1;
    dsub->floors.back()->is_highest = 1;
}

// The sky walls of a seg: the depth-only surfaces where the sky shows
// above or below the seg.
void SkyWalls(seg_s *seg)
{
    sector_s *fs = seg->front_sub->sector;
    sector_s *bs = seg->back_sub ? seg->back_sub->sector : nullptr;

    // Both floors are sky and the back one is higher, so the step between them is covered.
    if (bs && fs->floor.image == skyflatimage && bs->floor.image == skyflatimage &&
        fs->f_h < bs->f_h)
        RGL_DrawSkyWall(seg, fs->f_h, bs->f_h);

    // The first case fills the gap from the front ceiling up to sky_h where the sky does not
    // simply carry on behind the seg.
    if (fs->ceil.image == skyflatimage)
    {
        if (fs->c_h < fs->sky_h && (!bs || bs->ceil.image != skyflatimage || bs->f_h >= fs->c_h))
            RGL_DrawSkyWall(seg, fs->c_h, fs->sky_h);
        else if (bs && bs->ceil.image == skyflatimage)
        {
            // Both ceilings are sky but the back sector leaves no opening, like a shut door. With
            // a front floor at 0 and the back floor and ceiling both at 64, m is 64 and the wall
            // runs from 64 up to sky_h.
            const float m = std::max(fs->f_h, bs->f_h);
            if (bs->c_h <= m && m < fs->sky_h)
                RGL_DrawSkyWall(seg, m, fs->sky_h);
        }
    }
    else if (bs && bs->ceil.image == skyflatimage && !seg->sidedef->top.image && bs->c_h < fs->c_h)
        RGL_DrawSkyWall(seg, bs->c_h, fs->c_h);
}

// Whether the seg lies on the line of the innermost mirror or portal: the
// line itself, or for a portal its partner.
bool OnInnermostMirrorLine(const seg_s *seg)
{
    // Needs at least one active mirror, which WalkSeg checks before calling.
    const seg_s *mseg = active_mirrors[num_active_mirrors - 1].def->seg;
    if (active_mirrors[num_active_mirrors - 1].def->is_portal)
        return seg->linedef == mseg->linedef->portal_pair;
    return seg->linedef == mseg->linedef;
}

// The seg's end points as the view sees them through the active mirrors,
// cut to what lies beyond each mirror's line; false when nothing does.
bool SegThroughMirrors(const seg_s *seg, float *x1, float *y1, float *x2, float *y2)
{
    *x1 = seg->v1->x;
    *y1 = seg->v1->y;
    *x2 = seg->v2->x;
    *y2 = seg->v2->y;
    // Goes from the innermost mirror outwards. The points must be cut at a mirror's line right
    // after passing through that mirror, because the next step moves them again.
    for (int i = num_active_mirrors - 1; i >= 0; i--)
    {
        const active_mirror_s &m = active_mirrors[i];
        MIR_Apply(m, *x1, *y1);
        MIR_Apply(m, *x2, *y2);
        // A reflection swaps left and right, so the ends are exchanged to keep the seg facing the
        // way WalkSeg's angle test expects.
        if (!m.def->is_portal)
        {
            std::swap(*x1, *x2);
            std::swap(*y1, *y2);
        }
        const seg_s *mseg = m.def->seg;
        divline_s div = { mseg->v1->x, mseg->v1->y, mseg->v2->x - mseg->v1->x,
                          mseg->v2->y - mseg->v1->y };
        const int s1 = P_PointOnDivlineSide(*x1, *y1, &div);
        const int s2 = P_PointOnDivlineSide(*x2, *y2, &div);
        // Side 0 is the near side of the mirror's line. If both ends are there nothing remains; if
        // one is, that end moves to the crossing point.
        if (s1 == 0 && s2 == 0)
            return false;
        if (s1 != s2)
        {
            float ix, iy;
            P_ComputeIntersection(&div, *x1, *y1, *x2, *y2, &ix, &iy);
            if (s1 == 0)
            {
                *x1 = ix;
                *y1 = iy;
            }
            else
            {
                *x2 = ix;
                *y2 = iy;
            }
        }
    }
    return true;
}

// Tests one seg and either drops it, hands it to the mirror walk or records it for drawing.
void WalkSeg(drawsub_c *dsub, seg_s *seg)
{
    float x1 = seg->v1->x, y1 = seg->v1->y, x2 = seg->v2->x, y2 = seg->v2->y;
    if (num_active_mirrors > 0)
    {
        // The mirror's own line would otherwise stand in the way of the view through it.
        if (!seg->miniseg && OnInnermostMirrorLine(seg))
            return;
        if (!SegThroughMirrors(seg, &x1, &y1, &x2, &y2))
            return;
    }

    const angle_t angle_L = R_PointToAngle(viewx, viewy, x1, y1);
    const angle_t angle_R = R_PointToAngle(viewx, viewy, x2, y2);
    angle_t span = angle_L - angle_R;
    // A seg seen from behind has its ends reversed. Ends at 100 and 80 degrees give 20; from the
    // other side 80 - 100 wraps to 340, which is negative when signed.
    if ((int32_t)span < 0)
        return;

    angle_t aL = angle_L - viewangle;
    angle_t aR = angle_R - viewangle;
    if (!ClipToView(aL, aR))
        return;
    span = aL - aR;

    if (span > MIN_OCCLUDE_SPAN && RGL_1DOcclusionTest(aR, aL))
        return;
    if (span == 0 || seg->miniseg)
        return;

    // At the depth limit a mirror line is treated as an ordinary seg, which ends the recursion.
    if (num_active_mirrors < MAX_MIRRORS)
    {
        const line_s *ld = seg->linedef;
        if ((ld->flags & MLF_Mirror) || ld->portal_pair)
        {
            RGL_WalkMirror(dsub, seg, aL, aR, !(ld->flags & MLF_Mirror));
            // Closed once the mirror's walk has returned, so that segs farther back in this range
            // count as hidden.
            RGL_1DOcclusionSet(aR, aL);
            return;
        }
    }

    drawseg_c *dseg = R_GetDrawSeg();
    dseg->seg = seg;
    dsub->segs.push_back(dseg);

    if (seg->linedef->blocked)
        RGL_1DOcclusionSet(aR, aL);

    SkyWalls(seg);
}

void WalkSubsector(int num)
{
    subsector_s *sub = &subsectors[num];
    sector_s *sector = sub->sector;
    cur_sub = sub;

    drawsub_c *dsub = R_GetDrawSub();
    dsub->sub = sub;
    dsub->render_head = nullptr;

    // A sky plane is drawn only from the side it faces: floors below the eye, ceilings above it.
    if (sector->floor.image == skyflatimage && sector->f_h < viewz)
        RGL_DrawSkyPlane(sub, sector->f_h);
    if (sector->ceil.image == skyflatimage && sector->sky_h > viewz)
        RGL_DrawSkyPlane(sub, sector->sky_h);

    CollectSlices(dsub, sub);

    for (mobj_s *mo = sub->thinglist; mo; mo = mo->snext)
        RGL_WalkThing(dsub, mo);

    for (seg_s *seg = sub->segs; seg; seg = seg->sub_next)
        WalkSeg(dsub, seg);

    // Appended once the segs are done. Subsectors found through a mirror go to that mirror's own
    // list, so drawsubs keeps its near to far order.
    if (num_active_mirrors > 0)
        active_mirrors[num_active_mirrors - 1].def->drawsubs.push_back(dsub);
    else
        drawsubs.push_back(dsub);
}
}  // namespace

void RGL_WalkBSPNode(unsigned bspnum)
{
    if (bspnum & NF_SUBSECTOR)
    {
        WalkSubsector(int(bspnum & ~NF_SUBSECTOR));
        return;
    }
    node_s *nd = &nodes[bspnum];
    const divline_s *div = &nd->div;
    divline_s mirrored;
    if (num_active_mirrors > 0)
    {
        // The partition as the view sees it through the mirrors.
        float x1 = div->x, y1 = div->y, x2 = div->x + div->dx, y2 = div->y + div->dy;
        MIR_Coordinate(x1, y1);
        MIR_Coordinate(x2, y2);
        // Without the swap, a reflection would turn the partition's sides around. A line going
        // north at x = 10, reflected in x = 0, still goes north at x = -10, but what was on its
        // right is now on its left; reversing it puts that back on the right.
        if (MIR_Reflective())
        {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        mirrored = { x1, y1, x2 - x1, y2 - y1 };
        div = &mirrored;
    }
    // The child on the viewer's side goes first, which gives the near to far order that the
    // occlusion tests depend on.
    const int side = P_PointOnDivlineSide(viewx, viewy, div);
    if (RGL_CheckBBox(nd->bbox[side]))
        RGL_WalkBSPNode(unsigned(nd->children[side]));
    // Tested only after the near child's walk, because that walk may have closed the angles this
    // box covers.
    if (RGL_CheckBBox(nd->bbox[side ^ 1]))
        RGL_WalkBSPNode(unsigned(nd->children[side ^ 1]));
}

// The view position, viewangle and clip angles must be set beforehand. Results are appended to
// drawsubs, which is not emptied here.
void RGL_WalkLevel()
{
    RGL_WalkBSPNode(unsigned(root_node));
}
