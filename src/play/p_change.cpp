// Sector height changes and thing refitting.
#include "src/play/p_change.h"

#include <cmath>

#include "qsl/lines.h"
#include "qsl/things.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/play/p_gaps.h"
#include "src/play/p_inter.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/play/p_level.h"

namespace
{

// The outcome of the current height change.
bool nofit;
// Damage per hit for the current move, set by P_SolidSectorMove before any thing is fitted. Zero
// or less hurts nothing, yet a misfit is still reported.
int crush_damage;

void CrushThing(mobj_s *mo)
{
    // The level clock lets one tic in four through, so a plane that keeps pressing hurts at tics
    // 100, 104 and 108.
    if (crush_damage <= 0 || (leveltime & 3) != 0)
        return;
    P_DamageMobj(mo, nullptr, nullptr, static_cast<float>(crush_damage), nullptr, false);
    // The blood goes where the thing was, whatever the damage did to it.
    if (mo->info && mo->info->blood)
    {
        mobj_s *blood = P_MobjCreateObject(mo->x, mo->y, mo->z + mo->height / 2, mo->info->blood);
        blood->mom[0] = static_cast<float>(M_Random() - 128) * 0.25f;
        blood->mom[1] = static_cast<float>(M_Random() - 128) * 0.25f;
    }
}

// Takes the thing's new gap: it rides a floor it stood on and is pushed
// down by a ceiling that came below its top.
void FitIntoGap(mobj_s *mo)
{
    // Both old values are saved before the floor is overwritten, since they tell whether the thing
    // was standing.
    const float oldz = mo->z;
    const float oldfloorz = mo->floorz;
    P_CheckRelPosition(mo, mo->x, mo->y);
    mo->floorz = tm_I.floorz;
    mo->ceilingz = tm_I.ceilnz;
    mo->dropoffz = tm_I.dropoffz;
    mo->SetAboveMo(tm_I.above);
    mo->SetBelowMo(tm_I.below);

    // Standing means within one unit of the old floor, and such a thing follows it up or down.
    // Otherwise its top decides: a thing of height 56 at z 40 under a ceiling lowered to 90
    // reaches 96, so it drops to z 34.
    if (std::fabs(oldz - oldfloorz) < 1)
        mo->z = mo->floorz;
    else if (mo->z + mo->height > mo->ceilingz)
        mo->z = mo->ceilingz - mo->height;
}

// Fits one thing into its new gap; df and dc are the floor and ceiling
// changes the thing sees.
void RefitThing(mobj_s *mo, float df, float dc)
{
    FitIntoGap(mo);
    if (mo->height <= mo->ceilingz - mo->floorz)
        return;

    // An opening plane reports no misfit, even when the thing is still too tall for the gap; crush
    // damage does not look at the direction.
    const bool closing = df > 0 || dc < 0;
    if (mo->flags & MF_DROPPED)
    {
        P_RemoveMobj(mo);
        return;
    }
    if (mo->health <= 0)
    {
        if (mo->info && mo->info->gib_state && !(mo->extendedflags & EF_GIBBED))
        {
            mo->extendedflags |= EF_GIBBED;
            P_SetMobjStateDeferred(mo, mo->info->gib_state, 0);
        }
        // A body without a player is flattened to zero size and stops blocking the plane; a
        // player's body keeps its size and counts as a misfit.
        if (!mo->player)
        {
            mo->flags &= ~MF_SOLID;
            mo->radius = 0;
            mo->height = 0;
        }
        else if (closing)
            nofit = true;
        return;
    }
    if ((mo->flags & MF_SHOOTABLE) && !(mo->flags & MF_NOCLIP))
    {
        if (closing)
            nofit = true;
        CrushThing(mo);
    }
}

void RefitSector(sector_s *sec, float df, float dc)
{
    // A dropped item that no longer fits is removed with its touch nodes:
    // the next node is taken before the thing is fitted.
    touch_node_s *next;
    for (touch_node_s *tn = sec->touch_things; tn; tn = next)
    {
        next = tn->sec_next;
        if (!tn->mo)
            I_Error("mo");
        RefitThing(tn->mo, df, dc);
    }
}

void RecomputeSector(sector_s *sec)
{
    P_RecomputeGapsAroundSector(sec);
    P_FloodExtraFloors(sec);
}

}  // namespace

bool P_CheckSolidSectorMove(sector_s *sec, bool is_ceiling, float dh)
{
    if (dh == 0)
        return true;

    if (is_ceiling && dh < 0 && sec->top_ef && sec->c_h + dh < sec->top_ef->top_h)
        return false;
    if (!is_ceiling && dh > 0 && sec->bottom_ef && sec->f_h + dh > sec->bottom_ef->bottom_h)
        return false;

    if (!sec->control_floors)
        return true;

    // The control sector's own planes are the two faces of a thick extra floor, so they may meet
    // but not cross.
    if (is_ceiling && sec->c_h + dh < sec->f_h)
        return false;
    if (!is_ceiling && sec->f_h + dh > sec->c_h)
        return false;

    for (extrafloor_s *ef = sec->control_floors; ef; ef = ef->ctrl_next)
    {
        if (!ef->ef_info || (ef->ef_info->type & EXFL_Liquid))
            continue;
        const bool thick = (ef->ef_info->type & EXFL_Thick) != 0;
        const float above = ef->higher ? ef->higher->bottom_h : ef->sector->c_h;
        const float below = ef->lower ? ef->lower->top_h : ef->sector->f_h;
        if (is_ceiling)
        {
            if (!thick)
                continue;
            const float n = ef->top_h + dh;
            if (dh < 0 && n < ef->bottom_h)
                return false;
            if (dh > 0 && n > above)
                return false;
        }
        else
        {
            // The control floor is the underside of a thick extra floor but the whole surface of a
            // thin one. Raised by 20, a slab from 64 to 80 is refused because 84 passes its own
            // top, while a thin floor at 64 may reach 84 under a ceiling of 128.
            const float n = (thick ? ef->bottom_h : ef->top_h) + dh;
            if (dh > 0 && n > (thick ? ef->top_h : above))
                return false;
            if (dh < 0 && n < below)
                return false;
        }
    }
    return true;
}

// Applies the move without asking P_CheckSolidSectorMove, and keeps the new height even when it
// returns true; moving back is left to the caller.
bool P_SolidSectorMove(sector_s *sec, bool is_ceiling, float dh, int crush, bool nocarry)
{
    if (dh == 0)
        return false;

    nofit = false;
    crush_damage = crush;

    if (is_ceiling)
        sec->c_h += dh;
    else
        sec->f_h += dh;
    RecomputeSector(sec);

    if (!nocarry)
        RefitSector(sec, is_ceiling ? 0 : dh, is_ceiling ? dh : 0);

    // All controlled heights and gaps are updated before the second loop refits these sectors, so
    // a thing touching two of them meets the finished layout.
    for (extrafloor_s *ef = sec->control_floors; ef; ef = ef->ctrl_next)
    {
        if (ef->ef_info && (ef->ef_info->type & EXFL_Thick))
        {
            ef->top_h = sec->c_h;
            ef->bottom_h = sec->f_h;
        }
        else
            ef->top_h = ef->bottom_h = sec->f_h;
        RecomputeSector(ef->sector);
    }

    if (!nocarry)
    {
        for (extrafloor_s *ef = sec->control_floors; ef; ef = ef->ctrl_next)
        {
            if (!ef->ef_info || (ef->ef_info->type & EXFL_Liquid))
                continue;
            const bool thick = (ef->ef_info->type & EXFL_Thick) != 0;
            // A thin floor carries what stands on it. The control floor of a thick one is a
            // ceiling to things below, so lowering it by 8 closes in on them as dc -8.
            if (!is_ceiling && !thick)
                RefitSector(ef->sector, dh, 0);
            else if (!is_ceiling)
                RefitSector(ef->sector, 0, dh);
            else if (thick)
                RefitSector(ef->sector, dh, 0);
        }
    }
    return nofit;
}

void P_ChangeThingSize(mobj_s *mo)
{
    sector_s *sec = mo->subsector->sector;
    // Each thing touching the sector just takes its new gap; nothing is crushed, gibbed or
    // reported as a misfit here.
    for (touch_node_s *tn = sec->touch_things; tn; tn = tn->sec_next)
    {
        if (!tn->mo)
            I_Error("tn->mo");
        FitIntoGap(tn->mo);
    }
}
