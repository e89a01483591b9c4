// The corpse search of a resurrecting monster.
#include <cmath>

#include "qsl/things.h"
#include "src/play/p_change.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_sight.h"
#include "src/play/p_traverse.h"

namespace
{

// Unit vectors of the eight move directions, east first, counter-clockwise.
const float xspeed[8] = {1, 0.70710677f, 0, -0.70710677f, -1, -0.70710677f, 0, 0.70710677f};
const float yspeed[8] = {0, 0.70710677f, 1, 0.70710677f, 0, -0.70710677f, -1, -0.70710677f};

// No move direction.
constexpr int DI_NODIR = 8;

// How far around the try point the blockmap is searched.
constexpr float SEARCH_REACH = 32;

struct corpse_search_s
{
    mobj_s *raiser;
    float tryx, tryy;
    mobj_s *corpsehit;
};

// The corpse fits where it lies once it has its living size again.
bool FitsAlive(mobj_s *corpse)
{
    // Size and flags change only for the position check and are put back below. The type's own
    // size is needed because a crushed corpse may have been flattened to zero, which says nothing
    // about room for the living body.
    const float radius = corpse->radius, height = corpse->height;
    const int flags = corpse->flags;
    corpse->radius = corpse->info->radius;
    corpse->height = corpse->info->height;
    corpse->flags |= corpse->info->flags & MF_SOLID;
    const bool fits =
        (corpse->flags & MF_NOCLIP) || P_CheckAbsPosition(corpse, corpse->x, corpse->y, corpse->z);
    corpse->radius = radius;
    corpse->height = height;
    corpse->flags = flags;
    return fits;
}

bool PIT_CheckCorpse(mobj_s *corpse, void *data)
{
    corpse_search_s &s = *static_cast<corpse_search_s *>(data);
    const mobjtype_c *info = corpse->info;
    // Returning true keeps the iterator going. A tics value of -1 marks a state that does not time
    // out, so a corpse still falling is passed over.
    if (!(corpse->flags & MF_CORPSE) || corpse->tics != -1 || !info->raise_state ||
        (info->extendedflags & EF_NORESURRECT))
        return true;

    // The reach is tested per axis with the living radius: two radii of 20 accept a corpse 35 away
    // on both axes.
    const float reach = s.raiser->radius + info->radius;
    if (std::fabs(corpse->x - s.tryx) > reach || std::fabs(corpse->y - s.tryy) > reach)
        return true;
    if (!P_CheckSightApproxVert(s.raiser, corpse))
        return true;
    if (corpse->player && !(corpse->side & s.raiser->info->side))
        return true;
    if (!FitsAlive(corpse))
        return true;

    s.corpsehit = corpse;
    // Stopping the slide keeps the corpse where its fit was tested. Returning false ends the
    // search, so the first match wins, not the nearest.
    corpse->mom[0] = corpse->mom[1] = 0;
    return false;
}

}  // namespace

mobj_s *P_MapFindCorpse(mobj_s *raiser)
{
    // Other values would index outside the eight-entry direction tables.
    if (raiser->movedir < 0 || raiser->movedir >= DI_NODIR)
        return nullptr;
    // At speed 8 in direction 1 the try point lies about 5.66 away on each axis.
    corpse_search_s s = {raiser, raiser->x + raiser->speed * xspeed[raiser->movedir],
                         raiser->y + raiser->speed * yspeed[raiser->movedir], nullptr};
    P_BlockThingsIterator(s.tryx - SEARCH_REACH, s.tryy - SEARCH_REACH, s.tryx + SEARCH_REACH,
                          s.tryy + SEARCH_REACH, PIT_CheckCorpse, &s);
    return s.corpsehit;
}
