// The line blockmap built at level load, the thing grid, the light map and
// the links of things into subsectors, blocks, touched sectors and glow
// lists. Owns the grids and the recycled touch nodes.
#include "src/play/p_blockmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qsl/things.h"
#include "src/system/i_system.h"
#include "src/play/p_geometry.h"
#include "src/render/r_point.h"

float bmap_orgx, bmap_orgy;
int bmap_width, bmap_height;
std::vector<line_s *> *bmap_lines = nullptr;
mobj_s **bmap_things = nullptr;
float bmap_thing_reach = 0;
int dlmap_width, dlmap_height;
mobj_s **dlmap_things = nullptr;
touch_node_s *free_touch_nodes = nullptr;

// Truncation toward zero at both steps, as the grid has always been
// indexed: a point less than a block left of or below the origin still
// falls in the first column or row.
static int CellIndex(float x, float y, int unit, int width, int height)
{
    const int bx = int(x - bmap_orgx) / unit;
    const int by = int(y - bmap_orgy) / unit;
    if (bx < 0 || by < 0 || bx >= width || by >= height)
        return -1;
    return bx + by * width;
}

int P_BlockIndex(float x, float y)
{
    return CellIndex(x, y, BLOCKMAP_UNIT, bmap_width, bmap_height);
}

static int LightCellIndex(float x, float y)
{
    return CellIndex(x, y, LIGHTMAP_UNIT, dlmap_width, dlmap_height);
}

//
// The line blockmap
//

static void AddLineToBlock(line_s *line, int bx, int by)
{
    SYS_ASSERT(bx >= 0 && bx < bmap_width && by >= 0 && by < bmap_height);
    std::vector<line_s *> &list = bmap_lines[bx + by * bmap_width];
    // Lines are added one at a time, so a repeat is always the last entry.
    if (list.empty() || list.back() != line)
        list.push_back(line);
}

// The classic column walk: in each column, the rows between the line's
// heights at the column's two ends.
static void AddLineByColumns(line_s *line, int x0, int y0, int x1, int y1)
{
    const int bx0 = x0 / BLOCKMAP_UNIT, bx1 = x1 / BLOCKMAP_UNIT;
    const int by0 = y0 / BLOCKMAP_UNIT, by1 = y1 / BLOCKMAP_UNIT;
    const int step = y0 <= y1 ? 1 : -1;

    if (by0 == by1)
    {
        for (int bx = bx0; bx <= bx1; bx++)
            AddLineToBlock(line, bx, by0);
        return;
    }
    if (bx0 == bx1)
    {
        for (int by = by0;; by += step)
        {
            AddLineToBlock(line, bx0, by);
            if (by == by1)
                break;
        }
        return;
    }

    const float slope = float(y1 - y0) / float(x1 - x0);
    for (int k = 0; k <= bx1 - bx0; k++)
    {
        const int bx = bx0 + k;
        const int left = bx * BLOCKMAP_UNIT;
        const int sx = k == 0 ? x0 : left;
        const int ex = bx == bx1 ? x1 : left + BLOCKMAP_UNIT - 1;
        const int sy = k == 0 ? y0 : y0 + int(slope * float(sx - x0));
        const int ey = y0 + int(slope * float(ex - x0));
        const int row_end = ey / BLOCKMAP_UNIT;
        for (int by = sy / BLOCKMAP_UNIT;; by += step)
        {
            AddLineToBlock(line, bx, by);
            if (by == row_end)
                break;
        }
    }
}

// The column walk stops each column one unit short of the next one and
// rounds heights toward zero, so a line can skip a block it crosses. Every
// block whose open interior the segment meets is added as well: the
// segment's extent overlaps the block's on both axes and the block's
// corners lie strictly on both sides of the line. Only the rows the
// segment reaches within each column are tried (with a row to spare for
// rounding): a long diagonal line on a large map would otherwise test
// every block of its bounding box.
static void AddLineToCrossedBlocks(line_s *line, int x0, int y0, int x1, int y1)
{
    const int bx_lo = std::min(x0, x1) / BLOCKMAP_UNIT, bx_hi = std::max(x0, x1) / BLOCKMAP_UNIT;
    const int by_lo = std::min(y0, y1) / BLOCKMAP_UNIT, by_hi = std::max(y0, y1) / BLOCKMAP_UNIT;
    const int64_t dx = x1 - x0, dy = y1 - y0;

    for (int bx = bx_lo; bx <= bx_hi; bx++)
    {
        int row_lo = by_lo, row_hi = by_hi;
        if (dx != 0)
        {
            const int64_t sx = std::max<int64_t>(std::min(x0, x1), int64_t(bx) * BLOCKMAP_UNIT);
            const int64_t ex = std::min<int64_t>(std::max(x0, x1), int64_t(bx + 1) * BLOCKMAP_UNIT);
            const int64_t ys = y0 + dy * (sx - x0) / dx, ye = y0 + dy * (ex - x0) / dx;
            row_lo = std::max(by_lo, int(std::min(ys, ye) / BLOCKMAP_UNIT) - 1);
            row_hi = std::min(by_hi, int(std::max(ys, ye) / BLOCKMAP_UNIT) + 1);
        }
        for (int by = row_lo; by <= row_hi; by++)
        {
            const int64_t left = int64_t(bx) * BLOCKMAP_UNIT, right = left + BLOCKMAP_UNIT;
            const int64_t bottom = int64_t(by) * BLOCKMAP_UNIT, top = bottom + BLOCKMAP_UNIT;
            if (std::min(x0, x1) >= right || std::max(x0, x1) <= left)
                continue;
            if (std::min(y0, y1) >= top || std::max(y0, y1) <= bottom)
                continue;
            bool pos = false, neg = false;
            const int64_t cx[2] = {left, right}, cy[2] = {bottom, top};
            for (int64_t px : cx)
                for (int64_t py : cy)
                {
                    const int64_t cross = dx * (py - y0) - dy * (px - x0);
                    pos |= cross > 0;
                    neg |= cross < 0;
                }
            if (pos && neg)
                AddLineToBlock(line, bx, by);
        }
    }
}

void P_GenerateBlockMap(int min_x, int min_y, int max_x, int max_y)
{
    bmap_orgx = float(min_x - 8);
    bmap_orgy = float(min_y - 8);
    bmap_width = int(float(max_x) - bmap_orgx) / BLOCKMAP_UNIT + 1;
    bmap_height = int(float(max_y) - bmap_orgy) / BLOCKMAP_UNIT + 1;

    I_Debugf("GenerateBlockmap: MAP (%d,%d) -> (%d,%d)\n", min_x, min_y, max_x, max_y);
    I_Debugf("GenerateBlockmap: BLOCKS %d x %d  TOTAL %d\n", bmap_width, bmap_height,
             bmap_width * bmap_height);

    delete[] bmap_lines;
    bmap_lines = new std::vector<line_s *>[size_t(bmap_width) * size_t(bmap_height)];

    for (int i = 0; i < numlines; i++)
    {
        line_s *line = &lines[i];
        int x0 = int(line->v1->x - bmap_orgx), y0 = int(line->v1->y - bmap_orgy);
        int x1 = int(line->v2->x - bmap_orgx), y1 = int(line->v2->y - bmap_orgy);
        if (x1 < x0)
        {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        SYS_ASSERT(0 <= x0 && (x0 / BLOCKMAP_UNIT) < bmap_width);
        SYS_ASSERT(0 <= y0 && (y0 / BLOCKMAP_UNIT) < bmap_height);
        SYS_ASSERT(0 <= x1 && (x1 / BLOCKMAP_UNIT) < bmap_width);
        SYS_ASSERT(0 <= y1 && (y1 / BLOCKMAP_UNIT) < bmap_height);

        AddLineByColumns(line, x0, y0, x1, y1);
        AddLineToCrossedBlocks(line, x0, y0, x1, y1);
    }
}

void P_CreateThingBlockMap()
{
    const size_t blocks = size_t(bmap_width) * size_t(bmap_height);
    delete[] bmap_things;
    bmap_things = new mobj_s *[blocks]();
    bmap_thing_reach = 0;

    dlmap_width = ((bmap_width + 4) * BLOCKMAP_UNIT - 1) / LIGHTMAP_UNIT;
    dlmap_height = ((bmap_height + 4) * BLOCKMAP_UNIT - 1) / LIGHTMAP_UNIT;
    delete[] dlmap_things;
    dlmap_things = new mobj_s *[size_t(dlmap_width) * size_t(dlmap_height)]();

    I_Debugf("Thing blockmap: %d x %d, light map: %d x %d\n", bmap_width, bmap_height,
             dlmap_width, dlmap_height);
}

void P_DestroyBlockMap()
{
    delete[] bmap_lines;
    bmap_lines = nullptr;
    delete[] bmap_things;
    bmap_things = nullptr;
    delete[] dlmap_things;
    dlmap_things = nullptr;
    bmap_width = bmap_height = 0;
    dlmap_width = dlmap_height = 0;
}

//
// Thing links
//

bool P_ThingEmitsLight(const mobj_s *mo)
{
    return mo->info && mo->info->dlight[0].type != DLITE_NONE;
}

static bool Glows(const mobj_s *mo) { return mo->info->glow_type != GLOW_NONE; }

static void PushTouchNode(touch_node_s *tn, mobj_s *mo, sector_s *sec)
{
    tn->mo = mo;
    tn->sec = sec;

    tn->mo_prev = nullptr;
    tn->mo_next = mo->touch_sectors;
    if (tn->mo_next)
        tn->mo_next->mo_prev = tn;
    mo->touch_sectors = tn;

    tn->sec_prev = nullptr;
    tn->sec_next = sec->touch_things;
    if (tn->sec_next)
        tn->sec_next->sec_prev = tn;
    sec->touch_things = tn;
}

static void UnlinkFromSector(touch_node_s *tn)
{
    if (tn->sec_next)
        tn->sec_next->sec_prev = tn->sec_prev;
    if (tn->sec_prev)
        tn->sec_prev->sec_next = tn->sec_next;
    else
        tn->sec->touch_things = tn->sec_next;
    tn->sec_next = tn->sec_prev = nullptr;
}

// Set when working out a thing's touch list took, released or moved a
// node.
static bool touch_list_changed;

static void TouchSector(mobj_s *mo, sector_s *sec)
{
    for (touch_node_s *tn = mo->touch_sectors; tn; tn = tn->mo_next)
    {
        if (tn->mo == mo && tn->sec == sec)
            return;
        if (!tn->mo)
        {
            // The live nodes form the head of the list, so the first stale
            // one is the one to reuse.
            tn->mo = mo;
            if (tn->sec != sec)
            {
                touch_list_changed = true;
                UnlinkFromSector(tn);
                tn->sec = sec;
                tn->sec_next = sec->touch_things;
                if (tn->sec_next)
                    tn->sec_next->sec_prev = tn;
                sec->touch_things = tn;
            }
            return;
        }
        SYS_ASSERT(tn->mo == mo);
    }

    touch_list_changed = true;
    touch_node_s *tn = free_touch_nodes;
    if (tn)
        free_touch_nodes = tn->mo_next;
    else
        tn = new touch_node_s();
    PushTouchNode(tn, mo, sec);
}

static bool SquareBehindSubsector(const float *square, const subsector_s *sub)
{
    for (const seg_s *seg = sub->segs; seg; seg = seg->sub_next)
    {
        if (seg->miniseg)
            continue;
        const divline_s div = {seg->v1->x, seg->v1->y, seg->v2->x - seg->v1->x,
                               seg->v2->y - seg->v1->y};
        if (P_BoxOnDivLineSide(square, &div) == 1)
            return true;
    }
    return false;
}

static void TouchSectorsUnder(mobj_s *mo, const float *square, int child)
{
    while (!(unsigned(child) & NF_SUBSECTOR))
    {
        const node_s *node = &nodes[child];
        const int side = P_BoxOnDivLineSide(square, &node->div);
        if (side == -1)
        {
            TouchSectorsUnder(mo, square, node->children[0]);
            child = node->children[1];
            continue;
        }
        SYS_ASSERT(side == 0 || side == 1);
        child = node->children[side];
    }

    const subsector_s *sub = &subsectors[unsigned(child) & ~NF_SUBSECTOR];
    if (!SquareBehindSubsector(square, sub))
        TouchSector(mo, sub->sector);
}

static void FreeNode(touch_node_s *tn)
{
    tn->mo = nullptr;
    tn->mo_prev = nullptr;
    tn->mo_next = free_touch_nodes;
    free_touch_nodes = tn;
}

// Cuts off the stale tail of the thing's touch list.
static void ReleaseStaleNodes(mobj_s *mo)
{
    touch_node_s *tn = mo->touch_sectors;
    while (tn && tn->mo)
        tn = tn->mo_next;
    if (!tn)
        return;
    touch_list_changed = true;

    if (tn->mo_prev)
        tn->mo_prev->mo_next = nullptr;
    else
        mo->touch_sectors = nullptr;

    while (tn)
    {
        touch_node_s *next = tn->mo_next;
        SYS_ASSERT(!tn->mo);
        UnlinkFromSector(tn);
        FreeNode(tn);
        tn = next;
    }
}

// Equal to the bit, so that a zero of the other sign is another value.
static bool SameBits(float a, float b)
{
    uint32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    return ia == ib;
}

static void RaiseThingReach(float radius)
{
    if (!(radius <= bmap_thing_reach))
        bmap_thing_reach = radius < BLOCKMAP_UNIT ? radius : HUGE_VALF;
}

template <mobj_s *mobj_s::*Next, mobj_s *mobj_s::*Prev>
static void PushThing(mobj_s **head, mobj_s *mo)
{
    mo->*Prev = nullptr;
    mo->*Next = *head;
    if (*head)
        (*head)->*Prev = mo;
    *head = mo;
}

bool P_AtTouchSquare(const mobj_s *mo, float x, float y)
{
    return SameBits(x, mo->touch_x) && SameBits(y, mo->touch_y) &&
           SameBits(mo->radius, mo->touch_radius);
}

subsector_s *P_ThingSubsectorAt(const mobj_s *mo, float x, float y)
{
    if (mo->subsector && SameBits(x, mo->touch_x) && SameBits(y, mo->touch_y))
        return mo->subsector;
    return R_PointInSubsector(x, y);
}

void P_SetThingPosition(mobj_s *mo)
{
    if (mo->snext || mo->sprev || mo->bnext || mo->bprev)
        I_Error("INTERNAL ERROR: Double P_SetThingPosition call.");
    SYS_ASSERT(! (mo->dlnext || mo->dlprev));

    // The BSP does not change: the same square lies in the same subsector
    // and touches the same sectors as when the thing was last linked there.
    const bool same_square = mo->touch_settled && SameBits(mo->x, mo->touch_x) &&
                             SameBits(mo->y, mo->touch_y) &&
                             SameBits(mo->radius, mo->touch_radius);
    mo->subsector = P_ThingSubsectorAt(mo, mo->x, mo->y);
    mo->props = R_PointGetProps(mo->subsector, mo->z + mo->height / 2);

    if (!(mo->flags & MF_NOSECTOR))
        PushThing<&mobj_s::snext, &mobj_s::sprev>(&mo->subsector->thinglist, mo);

    if (same_square)
    {
        for (touch_node_s *tn = mo->touch_sectors; tn; tn = tn->mo_next)
            tn->mo = mo;
    }
    else
    {
        const float square[4] = {mo->y + mo->radius, mo->y - mo->radius, mo->x - mo->radius,
                                 mo->x + mo->radius};
        touch_list_changed = false;
        TouchSectorsUnder(mo, square, root_node);
        ReleaseStaleNodes(mo);
        mo->touch_settled = !touch_list_changed;
        mo->touch_lines = TOUCH_LINES_UNKNOWN;
        mo->touch_x = mo->x;
        mo->touch_y = mo->y;
        mo->touch_radius = mo->radius;
    }

    if (!(mo->flags & MF_NOBLOCKMAP))
    {
        const int block = P_BlockIndex(mo->x, mo->y);
        if (block >= 0)
        {
            PushThing<&mobj_s::bnext, &mobj_s::bprev>(&bmap_things[block], mo);
            RaiseThingReach(mo->radius);
            if (mo->info)
                RaiseThingReach(mo->info->radius);
        }
    }

    if (P_ThingEmitsLight(mo))
    {
        if (Glows(mo))
            PushThing<&mobj_s::dlnext, &mobj_s::dlprev>(&mo->subsector->sector->glow_things, mo);
        else
        {
            const int cell = LightCellIndex(mo->x, mo->y);
            if (cell >= 0)
                PushThing<&mobj_s::dlnext, &mobj_s::dlprev>(&dlmap_things[cell], mo);
        }
    }
}

void P_UnsetThingPosition(mobj_s *mo)
{
    if (!(mo->flags & MF_NOSECTOR))
    {
        if (mo->snext)
            SYS_ASSERT(mo->snext->sprev == mo);
        if (mo->sprev)
        {
            SYS_ASSERT(mo->sprev->snext == mo);
            mo->sprev->snext = mo->snext;
        }
        else
        {
            SYS_ASSERT(mo->subsector->thinglist == mo);
            mo->subsector->thinglist = mo->snext;
        }
        if (mo->snext)
            mo->snext->sprev = mo->sprev;
        mo->snext = mo->sprev = nullptr;
    }

    for (touch_node_s *tn = mo->touch_sectors; tn; tn = tn->mo_next)
        tn->mo = nullptr;

    if (!(mo->flags & MF_NOBLOCKMAP))
    {
        if (mo->bnext)
            mo->bnext->bprev = mo->bprev;
        if (mo->bprev)
            mo->bprev->bnext = mo->bnext;
        else
        {
            const int block = P_BlockIndex(mo->x, mo->y);
            if (block >= 0)
            {
                SYS_ASSERT(bmap_things[block] == mo);
                bmap_things[block] = mo->bnext;
            }
        }
        mo->bnext = mo->bprev = nullptr;
    }

    if (P_ThingEmitsLight(mo))
    {
        if (mo->dlnext)
            mo->dlnext->dlprev = mo->dlprev;
        if (mo->dlprev)
            mo->dlprev->dlnext = mo->dlnext;
        else if (Glows(mo))
        {
            sector_s *sec = mo->subsector->sector;
            SYS_ASSERT(sec->glow_things == mo);
            sec->glow_things = mo->dlnext;
        }
        else
        {
            const int cell = LightCellIndex(mo->x, mo->y);
            if (cell >= 0)
            {
                SYS_ASSERT(dlmap_things[cell] == mo);
                dlmap_things[cell] = mo->dlnext;
            }
        }
        mo->dlnext = mo->dlprev = nullptr;
    }
}

// Moves a linked thing to the head of a list, as unlinking it and pushing
// it back would.
template <mobj_s *mobj_s::*Next, mobj_s *mobj_s::*Prev>
static void MoveThingToHead(mobj_s **head, mobj_s *mo)
{
    mobj_s *prev = mo->*Prev;
    if (!prev)
        return;
    mobj_s *next = mo->*Next;
    prev->*Next = next;
    if (next)
        next->*Prev = prev;
    PushThing<Next, Prev>(head, mo);
}

// A thing relinked at the very square it was last linked at with its touch
// list settled: unlinking it and linking it again would only move it to
// the head of its subsector's and its block's lists and work its region
// properties out anew, since its subsector, block and touch nodes stay.
static bool RelinksInPlace(const mobj_s *mo, float x, float y)
{
    return mo->touch_settled && mo->subsector && SameBits(x, mo->x) && SameBits(y, mo->y) &&
           P_AtTouchSquare(mo, x, y) && !P_ThingEmitsLight(mo);
}

void P_ChangeThingPosition(mobj_s *mo, float x, float y, float z)
{
    if (RelinksInPlace(mo, x, y))
    {
        mo->z = z;
        mo->props = R_PointGetProps(mo->subsector, mo->z + mo->height / 2);
        if (!(mo->flags & MF_NOSECTOR))
            MoveThingToHead<&mobj_s::snext, &mobj_s::sprev>(&mo->subsector->thinglist, mo);
        if (!(mo->flags & MF_NOBLOCKMAP))
        {
            const int block = P_BlockIndex(mo->x, mo->y);
            if (block >= 0)
            {
                MoveThingToHead<&mobj_s::bnext, &mobj_s::bprev>(&bmap_things[block], mo);
                RaiseThingReach(mo->radius);
                if (mo->info)
                    RaiseThingReach(mo->info->radius);
            }
        }
        return;
    }
    P_UnsetThingPosition(mo);
    mo->x = x;
    mo->y = y;
    mo->z = z;
    P_SetThingPosition(mo);
}

void P_UnsetThingFinally(mobj_s *mo)
{
    P_UnsetThingPosition(mo);
    touch_node_s *tn = mo->touch_sectors;
    while (tn)
    {
        touch_node_s *next = tn->mo_next;
        UnlinkFromSector(tn);
        FreeNode(tn);
        tn = next;
    }
    mo->touch_sectors = nullptr;
    mo->touch_settled = false;
}

void P_FreeSectorTouchNodes(sector_s *sec)
{
    touch_node_s *tn = sec->touch_things;
    while (tn)
    {
        touch_node_s *next = tn->sec_next;
        tn->sec = nullptr;
        tn->sec_next = tn->sec_prev = nullptr;
        FreeNode(tn);
        tn = next;
    }
    sec->touch_things = nullptr;
}
