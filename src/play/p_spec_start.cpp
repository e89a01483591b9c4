// The two level-start passes over the line and sector types: portals,
// extra floors and detail slopes before the things spawn; lights, movers,
// physics, pushes, scrolling, translucency and automatic lines after.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "qsl/lines.h"
#include "qsl/planes.h"
#include "qsl/sectors.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/play/p_gaps.h"
#include "src/play/p_lights.h"
#include "src/play/p_lineact.h"
#include "src/play/p_plane.h"
#include "src/play/p_setup.h"
#include "src/play/p_setup_local.h"
#include "src/play/p_spec.h"
#include "src/play/p_switch.h"
#include "src/play/p_level.h"
#include "src/menu/wi_stuff.h"

namespace
{

// Bits of a line type's portal_effect. SetupPortal tests Mirror first, then Camera; a value with
// neither bit makes a standard two-way portal.
enum portal_type_e
{
    PORTAL_Standard = 0x1,
    PORTAL_Mirror = 0x2,
    PORTAL_Camera = 0x4
};

// Bits of slope_type, handled independently, so one line can slope a floor and a ceiling.
enum slope_type_e
{
    SLOPE_FakeFloor = 0x1,
    SLOPE_FakeCeiling = 0x2
};

// Partner portals may differ this much in height and length.
constexpr float PORTAL_RATIO_MIN = 0.95f;
constexpr float PORTAL_RATIO_MAX = 1.05f;

// A translucency above this counts as opaque.
constexpr float OPAQUE_LIMIT = 0.99f;

// The detail slopes of the level; sectors point into them.
std::vector<std::unique_ptr<slope_plane_s>> level_slopes;

// Valid only for pointers into the level's own line array, since the number is the distance from
// its start.
int LineNumber(const line_s *ld) { return (int)(ld - lines); }
int SectorNumber(const sector_s *sec) { return (int)(sec - sectors); }

bool OneSided(const line_s *ld) { return !ld->side[1]; }

// A zero divisor answers 0, which lies below PORTAL_RATIO_MIN, so such a pair is refused without a
// division by zero.
float Ratio(float a, float b) { return b != 0 ? a / b : 0; }

// The first other line with the tag.
line_s *Partner(line_s *ld)
{
    for (int i = 0; i < numlines; i++)
        if (lines[i].tag == ld->tag && &lines[i] != ld)
            return &lines[i];
    return nullptr;
}

// Links a line to its portal partner, or warns and leaves it unlinked. The tests run from the
// least demanding kind to the most: a mirror needs only one side, a camera also a tagged partner
// and open sectors, a standard portal a free partner of like size.
void SetupPortal(line_s *ld)
{
    const int kind = ld->special->portal_effect;
    const int n = LineNumber(ld);
    if (!OneSided(ld))
    {
        I_Warning("Portal on line #%d disabled: Not one-sided!\n", n);
        return;
    }
    if (kind & PORTAL_Mirror)
    {
        ld->flags |= MLF_Mirror;
        return;
    }
    // Without this test a line with tag 0 would be paired with the first other line that also has
    // tag 0.
    if (ld->tag <= 0)
    {
        I_Warning("Portal on line #%d disabled: Missing tag.\n", n);
        return;
    }
    line_s *other = Partner(ld);
    if (!other)
    {
        I_Warning("Portal on line #%d disabled: Cannot find partner!\n", n);
        return;
    }
    const sector_s *s1 = ld->frontsector, *s2 = other->frontsector;
    // Both openings must be at least 1 unit high, which also keeps the divisor of the height ratio
    // above zero.
    const float h1 = s1->c_h - s1->f_h, h2 = s2->c_h - s2->f_h;
    if (h1 < 1 || h2 < 1)
    {
        I_Warning("Portal on line #%d disabled: sector is closed.\n", n);
        return;
    }
    // A camera looks one way: the partner gets no link back, so it may have two sides, differ in
    // size or serve several cameras.
    if (kind & PORTAL_Camera)
    {
        ld->portal_pair = other;
        return;
    }
    if (other->portal_pair)
    {
        I_Warning("Portal on line #%d disabled: Partner already a portal.\n", n);
        return;
    }
    if (!OneSided(other))
    {
        I_Warning("Portal on line #%d disabled: Partner not one-sided.\n", n);
        return;
    }
    // Heights of 128 and 124 give 1.03 and pass; 128 and 120 give 1.07 and fail.
    const float hr = Ratio(h1, h2);
    if (hr < PORTAL_RATIO_MIN || hr > PORTAL_RATIO_MAX)
    {
        I_Warning("Portal on line #%d disabled: Partner is different height.\n", n);
        return;
    }
    const float lr = Ratio(ld->length, other->length);
    if (lr < PORTAL_RATIO_MIN || lr > PORTAL_RATIO_MAX)
    {
        I_Warning("Portal on line #%d disabled: Partner is different length.\n", n);
        return;
    }
    // The link goes both ways, and the partner's special is replaced by this line's. When
    // P_SpawnSpecials1 reaches the partner later, its portal_pair keeps it from being set up
    // again.
    ld->portal_pair = other;
    other->portal_pair = ld;
    other->special = ld->special;
}

// Gives the extra floor modelled by the line's front sector to each sector with the line's tag,
// following the tag_next chain from the first match.
void SetupExtraFloors(line_s *ld)
{
    const linetype_c *type = ld->special;
    sector_s *control = ld->frontsector;
    const int eftype = type->ef.type;
    for (sector_s *sec = P_FindSectorFromTag(ld->tag); sec; sec = sec->tag_next)
    {
        // A target whose floor is level with the control floor or above it gets no extra floor,
        // only the control sector's colourmap.
        if ((eftype & EXFL_BoomTex) && sec->f_h >= control->f_h)
        {
            sec->props.colourmap = control->props.colourmap;
            continue;
        }
        P_AddExtraFloor(sec, ld);

        const float trans = type->translucency;
        if (trans <= OPAQUE_LIMIT)
        {
            // Several lines may share one control sector, so the lowest translucency wins,
            // whatever the line order.
            control->floor.translucency = std::min(control->floor.translucency, trans);
            control->ceil.translucency = std::min(control->ceil.translucency, trans);
            if (eftype & EXFL_Thick)
            {
                if (eftype & (EXFL_SideUpper | EXFL_SideLower))
                {
                    for (int i = 0; i < sec->linecount; i++)
                    {
                        line_s *other = sec->lines[i];
                        // The translucency goes to the side across each line from the target
                        // sector; one-sided lines have none and are skipped.
                        side_s *away = other->frontsector == sec ? other->side[1] : other->side[0];
                        if (!away)
                            continue;
                        surface_s &surf = (eftype & EXFL_SideUpper) ? away->top : away->bottom;
                        surf.translucency = trans;
                    }
                }
                else if (ld->side[0])
                    ld->side[0]->middle.translucency = trans;
            }
        }
        // The gaps depend on the sector's extra floors, so they are worked out again after each
        // addition.
        P_RecomputeGapsAroundSector(sec);
        P_FloodExtraFloors(sec);
    }
}

// The slope of `sec` across the line: offset dz1 at the sector's edge
// nearest the line's side, dz2 at its far edge; null without an area.
slope_plane_s *DetailSlope_BoundIt(const line_s *ld, const sector_s *sec, float dz1, float dz2)
{
    // Unit normal of the line, pointing into its front sector and turned round for the back one. A
    // line running along +x has the normal (0, -1). The division needs a line of nonzero length.
    float nx = ld->dy / ld->length, ny = -ld->dx / ld->length;
    if (sec == ld->backsector)
        nx = -nx, ny = -ny;
    // Distances are measured along the normal from the line, and starting at 0 keeps the line
    // itself within the range. A sector reaching 128 units away from the line gives lo 0 and hi
    // 128.
    float lo = 0, hi = 0;
    for (int i = 0; i < sec->linecount; i++)
        for (const vertex_s *v : {sec->lines[i]->v1, sec->lines[i]->v2})
        {
            const float d = (v->x - ld->v1->x) * nx + (v->y - ld->v1->y) * ny;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    I_Debugf("DETAIL SLOPE in #%d: dists %1.3f -> %1.3f\n", SectorNumber(sec), lo, hi);
    // Less than half a unit of depth would put the two ends of the slope almost on one point.
    if (sec->linecount == 0 || hi - lo < 0.5f)
    {
        I_Warning("Detail slope in sector #%d disabled: no area?!?\n", SectorNumber(sec));
        return nullptr;
    }
    // Each plane is allocated on its own, so the pointers held by sectors stay valid while the
    // vector grows.
    level_slopes.push_back(std::make_unique<slope_plane_s>());
    slope_plane_s *sp = level_slopes.back().get();
    sp->x1 = ld->v1->x + lo * nx;
    sp->y1 = ld->v1->y + lo * ny;
    sp->dz1 = dz1;
    sp->x2 = ld->v1->x + hi * nx;
    sp->y2 = ld->v1->y + hi * ny;
    sp->dz2 = dz2;
    return sp;
}

// Tilts the higher floor or the lower ceiling towards its neighbour at the line, leaving the
// sector's far edge at its real height. The first line to slope a surface keeps it.
void SetupDetailSlopes(line_s *ld)
{
    const int kind = ld->special->slope_type;
    const int n = LineNumber(ld);
    if (kind & SLOPE_FakeFloor)
    {
        if (!ld->backsector)
            I_Warning("Detail slope on line #%d disabled: Not two-sided!\n", n);
        else if (std::fabs(ld->frontsector->f_h - ld->backsector->f_h) < 0.5f)
            I_Warning("Detail slope on line #%d disabled: floors are same height\n", n);
        else
        {
            const bool front_high = ld->frontsector->f_h > ld->backsector->f_h;
            sector_s *high = front_high ? ld->frontsector : ld->backsector;
            const float low_h = front_high ? ld->backsector->f_h : ld->frontsector->f_h;
            // The drop at the line is at most 24 units. Floors at 0 and 16 give max(0, -8) - 16 =
            // -16, a full meeting; floors at 0 and 64 give max(0, 40) - 64 = -24.
            if (high->f_slope)
                I_Warning("Detail slope in sector #%d disabled: floor already sloped!\n",
                          SectorNumber(high));
            else
                high->f_slope =
                    DetailSlope_BoundIt(ld, high, std::max(low_h, high->f_h - 24) - high->f_h, 0);
        }
    }
    if ((kind & SLOPE_FakeCeiling) && ld->backsector)
    {
        if (std::fabs(ld->frontsector->c_h - ld->backsector->c_h) < 0.5f)
            I_Warning("Detail slope on line #%d disabled: ceilings are same height\n", n);
        else
        {
            // The ceiling has no such limit: heights of 96 and 128 give an offset of 32 at the
            // line, so the lower one rises all the way.
            const bool front_low = ld->frontsector->c_h < ld->backsector->c_h;
            sector_s *low = front_low ? ld->frontsector : ld->backsector;
            const float high_h = front_low ? ld->backsector->c_h : ld->frontsector->c_h;
            if (low->c_slope)
                I_Warning("Detail slope in sector #%d disabled: ceiling already sloped!\n",
                          SectorNumber(low));
            else
                low->c_slope = DetailSlope_BoundIt(ld, low, high_h - low->c_h, 0);
        }
    }
}

void StartSectorType(sector_s *sec, const sectortype_c *type)
{
    if (type->l.type != LITE_NONE)
        EV_Lights(sec, &type->l);
    // Counted after the appearance check in P_SpawnSpecials2, so secrets left out of this game do
    // not raise the total.
    if (type->secret)
        wi_stats.total_secrets++;
    // Set only when the type names one, so a colourmap given by SetupExtraFloors in the first pass
    // otherwise survives.
    if (type->use_colourmap)
        sec->props.colourmap = type->use_colourmap;
    if (type->ambient_sfx)
        P_AddAmbientSFX(sec, type->ambient_sfx);
    if (type->f.type != MOV_NONE)
        EV_DoPlane(sec, &type->f, sec);
    if (type->c.type != MOV_NONE)
        EV_DoPlane(sec, &type->c, sec);

    // These four are overwritten without a test, so a sector with a type loses whatever values it
    // had before.
    sec->props.gravity = type->gravity;
    sec->props.friction = type->friction;
    sec->props.viscosity = type->viscosity;
    sec->props.drag = type->drag;

    if (type->push_speed > 0 || type->push_zspeed > 0)
    {
        // Pushes add to what the sector already has. The speeds are in hundredths: 50 adds a push
        // of 0.5 along the angle.
        sec->props.push[0] += M_Cos(type->push_angle) * type->push_speed / 100;
        sec->props.push[1] += M_Sin(type->push_angle) * type->push_speed / 100;
        sec->props.push[2] += type->push_zspeed / 100;
    }

    // The offset moves against the scroll angle, by 1/32 of the speed: 64 gives a step of 2. A
    // sector whose floor and ceiling both scroll is handed to P_AddSpecialSector twice.
    auto scroll = [&](surface_s *surf, const movplanedef_c &part) {
        if (!(part.scroll_speed > 0))
            return;
        surf->scroll[0] -= M_Cos(part.scroll_angle) * part.scroll_speed / 32;
        surf->scroll[1] -= M_Sin(part.scroll_angle) * part.scroll_speed / 32;
        P_AddSpecialSector(sec);
    };
    scroll(&sec->floor, type->f);
    scroll(&sec->ceil, type->c);
}

void StartLineType(line_s *ld, int autotag)
{
    const linetype_c *type = ld->special;
    // Tested against zero, not for being positive, because line scrolling may run in either
    // direction.
    if (type->s_xspeed != 0 || type->s_yspeed != 0)
        P_AddLineScroll(ld, type->scroll_parts, type->s_xspeed, type->s_yspeed);
    if (type->translucency <= OPAQUE_LIMIT)
        for (side_s *side : ld->side)
            if (side)
                side->middle.translucency = type->translucency;

    // An `autotag` of 0 means none; without that test each pushable or manual line with tag 0
    // would fire at level start.
    const bool fires = type->autoline || (autotag != 0 && ld->tag == autotag &&
                                          (type->type == line_pushable || type->type == line_manual));
    if (!fires)
        return;
    if (!G_CheckWhenAppear(type->appear))
    {
        ld->special = nullptr;
        return;
    }
    // The count was set in the first pass. Zero means no activations are left, while a negative
    // count still passes.
    if (ld->count != 0)
        P_ActivateSpecialLine(ld, type, ld->tag, nullptr, true, true);
}

}  // namespace

void P_SpawnSpecials1()
{
    P_StartLevelSpecials();
    P_ClearButtons();
    // Frees the planes of the level before, so it must come before the line loop stores new
    // pointers in sectors.
    level_slopes.clear();

    for (int i = 0; i < numlines; i++)
    {
        line_s *ld = &lines[i];
        if (!ld->special)
        {
            ld->count = 0;
            continue;
        }
        // A type that does not appear in this game is removed for good, and P_SpawnSpecials2 then
        // passes the line over.
        if (!G_CheckWhenAppear(ld->special->appear))
        {
            ld->special = nullptr;
            ld->count = 0;
            continue;
        }
        ld->count = ld->special->count;
        const linetype_c *type = ld->special;

        // A line already linked as the partner of an earlier one is left alone.
        if (type->portal_effect && !ld->portal_pair)
            SetupPortal(ld);
        // The loader reserved the slots for these; levels of the Ulvar
        // layout give their extra floors otherwise.
        if (!ulvar_level && (type->ef.type & EXFL_Present) && ld->tag > 0)
            SetupExtraFloors(ld);
        if (type->slope_type)
            SetupDetailSlopes(ld);
    }
}

void P_SpawnSpecials2(int autotag)
{
    // Sectors go first, so that automatic lines fire when the sector types have already set up
    // their lights, movers and physics.
    for (int i = 0; i < numsectors; i++)
    {
        sector_s *sec = &sectors[i];
        const sectortype_c *type = sec->props.special;
        if (!type)
            continue;
        if (!G_CheckWhenAppear(type->appear))
        {
            // The type is cleared, not just skipped, so that the player's effects do not find it
            // later.
            P_SectorChangeSpecial(sec, 0);
            continue;
        }
        StartSectorType(sec, type);
    }
    for (int i = 0; i < numlines; i++)
        if (lines[i].special)
            StartLineType(&lines[i], autotag);
}
