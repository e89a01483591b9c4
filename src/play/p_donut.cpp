// Donuts: a pillar sector sinks into the floor of the sector around its
// ring, while the ring rises to that floor and takes its texture and type.
#include "qsl/planes.h"
#include "src/play/p_plane.h"
#include "src/play/p_spec.h"
#include "src/play/p_level.h"

namespace
{

// Far enough down that the pillar always starts downward.
constexpr float PILLAR_DEST_OFFSET = -32000;

// The two built-in floor parts, made on first use.
struct donut_parts_s
{
    movplanedef_c ring, pillar;

    donut_parts_s()
    {
        ring.Default(MPD_DONUT_FLOOR);
        pillar.Default(MPD_DONUT_FLOOR);
        ring.tex[0] = '-';
        pillar.dest = PILLAR_DEST_OFFSET;
    }
};

donut_parts_s &Parts()
{
    static donut_parts_s parts;
    return parts;
}

// The ring's first two-sided line leading away from the pillar: the sector
// across it is the outer one.
sector_s *OuterSector(const sector_s *ring, const sector_s *pillar)
{
    for (int i = 0; i < ring->linecount; i++)
    {
        const line_s *ld = ring->lines[i];
        if (!(ld->flags & MLF_TwoSided) || !ld->backsector || ld->backsector == pillar)
            continue;
        return ld->backsector;
    }
    return nullptr;
}

}  // namespace

const movplanedef_c *P_DonutPart(int number)
{
    if (number == 0)
        return &Parts().ring;
    if (number == 1)
        return &Parts().pillar;
    return nullptr;
}

bool EV_DoDonut(sector_s *pillar, sfx_s *out, sfx_s *out_stop, sfx_s *in, sfx_s *in_stop)
{
    if (pillar->floor_move || pillar->linecount == 0)
        return false;
    // A one-sided first line has no ring behind it.
    sector_s *ring = P_GetNextSector(pillar->lines[0], pillar, true);
    if (!ring || ring->floor_move)
        return false;
    sector_s *outer = OuterSector(ring, pillar);
    if (!outer)
        return false;

    donut_parts_s &parts = Parts();
    parts.ring.sfxup = out;
    parts.ring.sfxstop = out_stop;
    parts.pillar.sfxdown = in;
    parts.pillar.sfxstop = in_stop;

    if (plane_move_s *pm = P_SetupSectorAction(ring, &parts.ring, pillar))
    {
        pm->destheight = outer->f_h;
        pm->new_image = ring->floor.image = outer->floor.image;
        P_SectorChangeSpecial(ring, outer->props.type);
        pm->newspecial = -1;
    }
    if (plane_move_s *pm = P_SetupSectorAction(pillar, &parts.pillar, pillar))
        pm->destheight = outer->f_h;
    return true;
}
