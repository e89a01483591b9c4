// Forces.
#include "src/play/p_force.h"

#include <algorithm>

#include "qsl/things.h"
#include "src/play/p_traverse.h"
#include "src/play/p_geometry.h"
#include "src/play/p_mobj.h"
#include "src/play/p_sight.h"
#include "src/play/p_spec.h"
#include "src/play/p_level.h"

// Pushes things about by adding to their momentum on each run. P_AddSectorForce and
// P_AddPointForce put forces on this list, which owns them, and P_RunForces applies those whose
// sector type has the push bit. Sector forces act on the things touching the sector, point forces
// on pushable things around a fixed spot.
force_list_s active_forces;

force_list_s::~force_list_s()
{
    for (force_s *f : *this)
        delete f;
}

namespace
{

// A force acts only while its sector's type number has this bit of the
// generalised scheme.
constexpr int GEN_PUSH_BIT = 512;

// Point forces stand this high above their thing's feet.
constexpr float POINT_FORCE_HEIGHT = 28;

// Within this fraction of the radius a point force stops growing.
constexpr float POINT_FORCE_CORE = 0.05f;

// Returns true even for things it skips, so that the block search goes on to the rest.
bool PIT_PushThing(mobj_s *mo, void *data)
{
    const force_s *f = static_cast<const force_s *>(data);
    if (!(mo->hyperflags & HF_PUSHABLE) || (mo->flags & MF_NOCLIP))
        return true;
    const float dx = mo->x - f->point[0], dy = mo->y - f->point[1];
    const float d = P_ApproxDistance(dx, dy);
    // Rescales the distance so that 2 is the edge of the radius. The search covers a square, so
    // its corners are rejected here; a distance of 0 would divide by zero below.
    const float q = 2 * d / f->radius;
    if (q >= 2 || d == 0)
        return true;
    if (!P_CheckSightToPoint(mo, f->point[0], f->point[1], f->point[2]))
        return true;
    float strength;
    // Both curves give 1 at the halfway point, so the force has no jump there. With a radius of
    // 256, a distance of 192 gives 0.25 and one of 64 gives 4.
    if (q >= 1)
        strength = (2 - q) * (2 - q);
    else
    {
        const float inv = 1 / std::max(q, POINT_FORCE_CORE);
        strength = inv * inv;
    }
    mo->mom[0] += strength * f->magnitude * dx / d;
    mo->mom[1] += strength * f->magnitude * dy / d;
    return true;
}

// The height a sector force is measured from: the bottom of the lowest
// liquid, else of the lowest extra floor; false for none.
bool ReferenceHeight(const sector_s *sec, float *r)
{
    if (sec->bottom_liq)
        *r = sec->bottom_liq->bottom_h;
    else if (sec->bottom_ef)
        *r = sec->bottom_ef->bottom_h;
    else
        return false;
    return true;
}

// The share of the force the thing takes, 0 for none.
float SectorForceFactor(const force_s *f, const mobj_s *mo)
{
    const sector_s *sec = f->sector;
    const float z = mo->z, top = mo->z + mo->height;
    float r;
    const bool have_r = ReferenceHeight(sec, &r);
    if (f->is_wind)
    {
        // Wind spares a submerged thing, pushes one clear of the surface fully and one wading by
        // half.
        if (have_r)
        {
            if (top < r)
                return 0;
            return r + 2 < z ? 1 : 0.5f;
        }
        return sec->f_h + 2 < z ? 1 : 0.5f;
    }
    // A current works the other way round: full when submerged, half when wading, none above.
    if (have_r)
    {
        if (z > r + 2)
            return 0;
        return top < r ? 1 : 0.5f;
    }
    if (z > sec->f_h + 2)
        return 0;
    return top < sec->c_h ? 1 : 0.5f;
}

void RunSectorForce(const force_s *f)
{
    for (touch_node_s *tn = f->sector->touch_things; tn; tn = tn->sec_next)
    {
        mobj_s *mo = tn->mo;
        if (!mo || !(mo->hyperflags & HF_PUSHABLE))
            continue;
        const float factor = SectorForceFactor(f, mo);
        mo->mom[0] += f->mag[0] * factor;
        mo->mom[1] += f->mag[1] * factor;
    }
}

force_s *NewForce(sector_s *sec)
{
    force_s *f = new force_s();
    // Fields the caller leaves alone keep their initial values; a sector force relies on is_point
    // starting false.
    f->sector = sec;
    active_forces.push_back(f);
    return f;
}

}  // namespace

void P_AddSectorForce(sector_s *sec, bool is_wind, float dx, float dy)
{
    force_s *f = NewForce(sec);
    f->is_wind = is_wind;
    f->mag[0] = dx / 64;
    f->mag[1] = dy / 64;
}

void P_AddPointForce(sector_s *sec, float length)
{
    for (subsector_s *ss = sec->subsectors; ss; ss = ss->sec_next)
        for (mobj_s *mo = ss->thinglist; mo; mo = mo->snext)
        {
            if (!(mo->hyperflags & HF_POINT_FORCE))
                continue;
            force_s *f = NewForce(sec);
            f->is_point = true;
            // The position is copied, so the force stays here if the thing moves later.
            f->point[0] = mo->x;
            f->point[1] = mo->y;
            f->point[2] = mo->z + POINT_FORCE_HEIGHT;
            f->radius = 2 * length;
            f->magnitude = length * mo->info->speed / 1536;
        }
}

void P_RunForces()
{
    for (force_s *f : active_forces)
    {
        // Tested on every run, so changing the sector's type switches its forces on or off without
        // removing them.
        if (!(f->sector->props.type & GEN_PUSH_BIT))
            continue;
        if (!f->is_point)
        {
            RunSectorForce(f);
            continue;
        }
        P_BlockThingsIterator(f->point[0] - f->radius, f->point[1] - f->radius,
                              f->point[0] + f->radius, f->point[1] + f->radius, PIT_PushThing, f);
    }
}

void P_DestroyAllForces()
{
    for (force_s *f : active_forces)
        delete f;
    // Without this, the next run would use deleted forces and the list's destructor would delete
    // them again.
    active_forces.clear();
}
