// Vertical gaps and extra floors: extra-floor insertion and flooding, line
// gaps, sector sight gaps and the gap a thing stands in. Owns the scratch
// gap lists the computations share; the level records are the loader's.
#include "src/play/p_gaps.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "qsl/lines.h"
#include "qsl/things.h"
#include "src/system/i_system.h"
#include "src/play/p_plane.h"

namespace
{

// Scratch lists reused by every computation, so that no call allocates
// once they have grown to the largest capacity the level needs.
std::vector<vgap_t> scratch_a, scratch_b;

vgap_t *Scratch(std::vector<vgap_t> &list, size_t capacity)
{
    if (list.size() < capacity)
        list.resize(capacity);
    return list.data();
}

int SectorNumber(const sector_s *sec) { return int(sec - sectors); }

int ExtraFloorType(const extrafloor_s *ef) { return ef->ef_info->type; }

}  // namespace

// Cuts a solid range out of a list sorted upward, in place. The list never
// grows by more than one entry per call: only a gap the range lies strictly
// inside splits in two, and then no other gap is touched.
static int GAP_RemoveSolid(vgap_t *gaps, int count, float bottom, float top)
{
    // A split adds one gap; shift from the back so that the list can be
    // rewritten in place.
    vgap_t *scratch = Scratch(scratch_b, size_t(count) + 1);
    int out = 0;
    for (int i = 0; i < count; i++)
    {
        const vgap_t g = gaps[i];
        if (g.c <= g.f)
            continue;
        if (bottom <= g.f && top >= g.c)
            continue;
        if (bottom >= g.c || top <= g.f)
        {
            scratch[out++] = g;
            continue;
        }
        if (bottom > g.f)
            scratch[out++] = {g.f, bottom};
        if (top < g.c)
            scratch[out++] = {top, g.c};
    }
    std::copy(scratch, scratch + out, gaps);
    return out;
}

int P_ExtraFloorFits(sector_s *sec, float z1, float z2)
{
    if (z2 > sec->c_h)
        return 1;
    if (z1 < sec->f_h)
        return 2;
    // The highest extra floor is never tested: two overlapping ones load.
    for (extrafloor_s *ef = sec->bottom_ef; ef && ef->higher; ef = ef->higher)
    {
        SYS_ASSERT(ef->top_h >= ef->bottom_h);
        if (z2 > ef->bottom_h && z1 < ef->top_h)
            return 3;
    }
    return 0;
}

// Inserts before the first entry whose bottom is strictly higher, so equal
// bottoms keep their order of insertion.
static void InsertSorted(extrafloor_s *ef, extrafloor_s **bottom, extrafloor_s **top)
{
    extrafloor_s *after = *bottom;
    while (after && after->bottom_h <= ef->bottom_h)
        after = after->higher;

    ef->higher = after;
    ef->lower = after ? after->lower : *top;
    if (ef->lower)
        ef->lower->higher = ef;
    else
        *bottom = ef;
    if (after)
        after->lower = ef;
    else
        *top = ef;
}

void P_AddExtraFloor(sector_s *sec, line_s *line)
{
    SYS_ASSERT(line->special);
    SYS_ASSERT(line->special->ef.type & EXFL_Present);
    SYS_ASSERT(sec->exfloor_used <= sec->exfloor_max);
    if (sec->exfloor_used == sec->exfloor_max)
        I_Error("INTERNAL ERROR: extrafloor overflow in sector %d\n", SectorNumber(sec));

    extrafloor_s *ef = sec->exfloor_first + sec->exfloor_used;
    sec->exfloor_used++;
    *ef = extrafloor_s();

    const extrafloordef_c &info = line->special->ef;
    sector_s *control = line->frontsector;
    const bool thick = (info.type & EXFL_Thick) != 0;

    ef->bottom_h = control->f_h;
    if (thick)
    {
        ef->top_h = control->c_h;
        if (ef->bottom_h > ef->top_h)
            I_Error("Bad Extrafloor in sector #%d: z range is %1.0f / %1.0f\n",
                    SectorNumber(sec), ef->bottom_h, ef->top_h);
    }
    else
        ef->top_h = ef->bottom_h;

    if (info.type & EXFL_BoomTex)
    {
        ef->top = &sec->floor;
        ef->bottom = &control->ceil;
    }
    else
    {
        ef->top = thick ? &control->ceil : &control->floor;
        ef->bottom = &control->floor;
    }

    ef->sector = sec;
    ef->p = &control->props;
    ef->ef_info = &info;
    ef->ef_line = line;
    ef->ctrl_next = control->control_floors;
    control->control_floors = ef;

    if (info.type & EXFL_Liquid)
    {
        InsertSorted(ef, &sec->bottom_liq, &sec->top_liq);
        return;
    }

    if (ef->top_h > sec->c_h)
        I_Error("Extrafloor with z range of %1.0f / %1.0f is stuck in sector #%d's ceiling.\n",
                ef->bottom_h, ef->top_h, SectorNumber(sec));
    if (ef->bottom_h < sec->f_h)
        I_Error("Extrafloor with z range of %1.0f / %1.0f is stuck in sector #%d's floor.\n",
                ef->bottom_h, ef->top_h, SectorNumber(sec));
    if (P_ExtraFloorFits(sec, ef->bottom_h, ef->top_h) != 0)
        I_Error("Extrafloor with z range of %1.0f / %1.0f is stuck in sector #%d in another extrafloor.\n",
                ef->bottom_h, ef->top_h, SectorNumber(sec));

    InsertSorted(ef, &sec->bottom_ef, &sec->top_ef);
}

const extrafloor_s *P_NextExtraFloorUp(const extrafloor_s **solid, const extrafloor_s **liquid)
{
    const extrafloor_s *ef;
    if (!*solid && !*liquid)
        return nullptr;
    if (!*liquid || (*solid && (*solid)->bottom_h < (*liquid)->bottom_h))
    {
        ef = *solid;
        *solid = ef->higher;
    }
    else
    {
        ef = *liquid;
        *liquid = ef->higher;
    }
    return ef;
}

void P_FloodExtraFloors(sector_s *sec)
{
    sec->p = &sec->props;
    region_properties_s *last_p = nullptr;
    region_properties_s *last_flood = nullptr;

    extrafloor_s *solid = sec->top_ef;
    extrafloor_s *liquid = sec->top_liq;
    while (solid || liquid)
    {
        extrafloor_s *ef;
        if (!liquid || (solid && solid->bottom_h > liquid->bottom_h))
        {
            ef = solid;
            solid = solid->lower;
        }
        else
        {
            ef = liquid;
            liquid = liquid->lower;
        }

        region_properties_s *props = &ef->ef_line->frontsector->props;
        const int type = ExtraFloorType(ef);
        if (type & EXFL_Flooder)
        {
            ef->p = last_p = last_flood = props;
            if ((type & EXFL_Liquid) && ef->bottom_h >= sec->c_h)
                sec->p = props;
        }
        else if (!(type & EXFL_NoShade))
        {
            ef->p = last_p = last_flood ? last_flood : props;
        }
        else
        {
            if (!last_p)
                last_p = props;
            ef->p = last_p;
        }
    }
}

// Which extra floors of a kind a gap computation cuts out.
enum cut_rule_e
{
    CUT_NONE,
    CUT_ALL,
    // Those lacking the see-through bit.
    CUT_OPAQUE,
    // Those with the water bit.
    CUT_WATER
};

static bool Cuts(cut_rule_e rule, const extrafloor_s *ef)
{
    switch (rule)
    {
    case CUT_ALL:
        return true;
    case CUT_OPAQUE:
        return !(ExtraFloorType(ef) & EXFL_SeeThrough);
    case CUT_WATER:
        return (ExtraFloorType(ef) & EXFL_Water) != 0;
    default:
        return false;
    }
}

// The sector's open range with extra floors cut out, solids then liquids,
// each from its list's bottom upward, into `gaps`, which has room for the
// sector's extra floors + 1 entries (each cut adds at most one gap).
static int SectorGaps(const sector_s *sec, vgap_t *gaps, cut_rule_e solids, cut_rule_e liquids)
{
    if (sec->f_h >= sec->c_h)
        return 0;
    gaps[0] = {sec->f_h, sec->c_h};
    int count = 1;
    for (extrafloor_s *ef = sec->bottom_ef; ef; ef = ef->higher)
        if (Cuts(solids, ef))
            count = GAP_RemoveSolid(gaps, count, ef->bottom_h, ef->top_h);
    for (extrafloor_s *ef = sec->bottom_liq; ef; ef = ef->higher)
        if (Cuts(liquids, ef))
            count = GAP_RemoveSolid(gaps, count, ef->bottom_h, ef->top_h);
    return count;
}

static bool SectorSloped(const sector_s *sec) { return sec->f_slope || sec->c_slope; }

void P_ComputeGaps(line_s *line)
{
    line->blocked = true;
    line->gap_num = 0;

    sector_s *front = line->frontsector;
    sector_s *back = line->backsector;
    if (!front || !back)
        return;

    if (front->f_h >= back->c_h || back->f_h >= front->c_h)
    {
        if (SectorSloped(front) || SectorSloped(back))
            line->blocked = false;
        return;
    }

    line->blocked = false;

    if (line->slide_door)
    {
        const slider_move_s *move = line->slider_move;
        if (!move)
            return;
        if (move->direction > 0 && move->opening < move->target / 2.0f)
            return;
        if (move->direction < 0 && move->opening < move->target * 3.0f / 4.0f)
            return;
    }

    // Each list holds at most one gap more than its sector's extra floors.
    vgap_t *front_gaps = Scratch(scratch_a, size_t(front->exfloor_max) + size_t(back->exfloor_max) + 2);
    vgap_t *back_gaps = front_gaps + front->exfloor_max + 1;
    const int front_num = SectorGaps(front, front_gaps, CUT_ALL, CUT_NONE);
    const int back_num = SectorGaps(back, back_gaps, CUT_ALL, CUT_NONE);
    if (back_num == 0)
        return;

    // Two sorted lists of disjoint ranges overlap in at most
    // front + back - 1 ranges, which the line's capacity holds.
    int out = 0;
    for (int b = 0; b < back_num; b++)
    {
        if (back_gaps[b].c <= back_gaps[b].f)
            continue;
        for (int f = 0; f < front_num; f++)
        {
            if (front_gaps[f].c <= front_gaps[f].f)
                continue;
            const float bottom = std::max(back_gaps[b].f, front_gaps[f].f);
            const float top = std::min(back_gaps[b].c, front_gaps[f].c);
            if (top > bottom)
            {
                SYS_ASSERT(out < line->max_gaps);
                line->gaps[out++] = {bottom, top};
            }
        }
    }
    line->gap_num = uint16_t(out);
}

void P_RecomputeGapsAroundSector(sector_s *sec)
{
    for (int i = 0; i < sec->linecount; i++)
        P_ComputeGaps(sec->lines[i]);

    // Sight passes see-through extra floors, solid or liquid.
    vgap_t *gaps = Scratch(scratch_a, size_t(sec->exfloor_max) + 1);
    const int count = SectorGaps(sec, gaps, CUT_OPAQUE, CUT_OPAQUE);
    SYS_ASSERT(count <= sec->max_gaps);
    std::copy(gaps, gaps + count, sec->sight_gaps);
    sec->sight_gap_num = uint16_t(count);
}

int P_FindThingGap(const vgap_t *gaps, int count, float z1, float z2)
{
    if (count <= 0)
        return -1;
    if (count == 1)
        return 0;

    int nearest_fit = -1, last_fit = -1, fits = 0;
    float fit_dist = FLT_MAX;
    int nearest_other = -1;
    float other_dist = FLT_MAX;
    for (int i = 0; i < count; i++)
    {
        if (z1 >= gaps[i].f && z2 <= gaps[i].c)
            return i;
        const float dist = std::fabs(z1 - gaps[i].f);
        if (gaps[i].c - gaps[i].f >= z2 - z1)
        {
            fits++;
            last_fit = i;
            if (dist < fit_dist)
            {
                fit_dist = dist;
                nearest_fit = i;
            }
        }
        else if (dist < other_dist)
        {
            other_dist = dist;
            nearest_other = i;
        }
    }
    if (fits == 1)
        return last_fit;
    if (fits == 0)
        return nearest_other;
    return nearest_fit;
}

float P_ComputeThingGap(mobj_s *mo, sector_s *sec, float z, float *f, float *c)
{
    // Most sectors have no extra floors: their one gap runs from the floor
    // to the ceiling, or they have none when they are shut.
    if (!sec->bottom_ef && !sec->bottom_liq)
    {
        *f = sec->f_h;
        if (sec->f_h >= sec->c_h)
        {
            *c = sec->f_h;
            return sec->f_h;
        }
        *c = sec->c_h;
        if (z == ONFLOORZ)
            return sec->f_h;
        if (z == ONCEILINGZ)
            return sec->c_h - mo->height;
        return z;
    }

    const bool waterwalker = (mo->extendedflags & EF_WATERWALKER) != 0;
    vgap_t *gaps = Scratch(scratch_a, size_t(sec->exfloor_max) + 1);
    const int count = SectorGaps(sec, gaps, CUT_ALL, waterwalker ? CUT_WATER : CUT_NONE);

    if (z == ONFLOORZ)
        z = sec->f_h;
    else if (z == ONCEILINGZ)
        z = sec->c_h - mo->height;

    if (count == 0)
    {
        *f = *c = sec->f_h;
        return sec->f_h;
    }
    const int i = count == 1 ? 0 : P_FindThingGap(gaps, count, z, z + mo->height);
    *f = gaps[i].f;
    *c = gaps[i].c;
    return z;
}
