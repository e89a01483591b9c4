// The wall and sector effects of line types: translucency, scrolling,
// blocking, texture scale, skew and alignment, lighting overrides, pushes,
// friction and forces.
#include <algorithm>

#include "qsl/lines.h"
#include "src/engine/m_math.h"
#include "src/play/p_force.h"
#include "src/play/p_lineact.h"
#include "src/play/p_spec.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"

namespace
{

enum line_effect_e
{
    LINEFX_Translucency = 0x1,
    LINEFX_VectorScroll = 0x2,
    LINEFX_OffsetScroll = 0x4,
    LINEFX_Scale = 0x8,
    LINEFX_Skew = 0x10,
    LINEFX_LightWall = 0x20,
    LINEFX_UnblockThings = 0x40,
    LINEFX_BlockShots = 0x80,
    LINEFX_BlockSight = 0x100
};

enum sector_effect_e
{
    SECTFX_LightFloor = 0x1,
    SECTFX_LightCeiling = 0x2,
    SECTFX_ScrollFloor = 0x4,
    SECTFX_ScrollCeiling = 0x8,
    SECTFX_PushThings = 0x10,
    SECTFX_ResetFloor = 0x40,
    SECTFX_ResetCeiling = 0x80,
    SECTFX_ScaleFloor = 0x100,
    SECTFX_ScaleCeiling = 0x200,
    SECTFX_AlignFloor = 0x400,
    SECTFX_AlignCeiling = 0x800,
    SECTFX_SetFriction = 0x1000,
    SECTFX_WindForce = 0x2000,
    SECTFX_CurrentForce = 0x4000,
    SECTFX_PointForce = 0x8000
};

// Line flags the effects change.
enum
{
    MLF_Blocking = 0x1,
    MLF_BlockMonsters = 0x2
};

// Bits of a sector type number of the generalised scheme.
constexpr int GEN_FRICTION_BIT = 256;

// Up to three surfaces of one side.
struct surfaces_s
{
    // A null slot is a part that was not chosen or a side that is missing. The others point into
    // the side itself, so what f writes changes the wall.
    surface_s *s[3] = {nullptr, nullptr, nullptr};

    template <typename F>
    void ForEach(F f) const
    {
        for (surface_s *surf : s)
            if (surf)
                f(surf);
    }
};

surfaces_s Pick(side_s *side, bool upper, bool middle, bool lower)
{
    surfaces_s out;
    if (!side)
        return out;
    if (upper)
        out.s[0] = &side->top;
    if (middle)
        out.s[1] = &side->middle;
    if (lower)
        out.s[2] = &side->bottom;
    return out;
}

// The right side's surfaces the parts choose; all three without parts.
surfaces_s RightChosen(line_s *ld, int parts)
{
    if (parts == 0)
        return Pick(ld->side[0], true, true, true);
    return Pick(ld->side[0], parts & SCPT_RightUpper, parts & SCPT_RightMiddle,
                parts & SCPT_RightLower);
}

// The left side's surfaces; all three without parts when `all_without`.
surfaces_s LeftChosen(line_s *ld, int parts, bool all_without)
{
    // Without parts the left side stays out of scrolling, but scale, skew and wall light take it
    // in through `all_without`.
    if (parts == 0)
        return all_without ? Pick(ld->side[1], true, true, true) : surfaces_s();
    return Pick(ld->side[1], parts & SCPT_LeftUpper, parts & SCPT_LeftMiddle,
                parts & SCPT_LeftLower);
}

bool TwoSided(const line_s *ld) { return ld->side[0] && ld->side[1]; }

}  // namespace

// The speeds add up when several lines name one target. Without parts only the right side scrolls.
// The reverse bits act on the left side alone: dx 2 with SCPT_LeftRevX gives 2 on the right and -2
// on the left.
void P_AddLineScroll(line_s *target, int parts, float dx, float dy)
{
    RightChosen(target, parts).ForEach([&](surface_s *s) {
        s->scroll[0] += dx;
        s->scroll[1] += dy;
    });
    if (parts != 0)
    {
        const float lx = (parts & SCPT_LeftRevX) ? -dx : dx;
        const float ly = (parts & SCPT_LeftRevY) ? -dy : dy;
        LeftChosen(target, parts, false).ForEach([&](surface_s *s) {
            s->scroll[0] += lx;
            s->scroll[1] += ly;
        });
    }
    P_AddSpecialLine(target);
}

void P_LineEffect(line_s *target, line_s *source, const linetype_c *type)
{
    const int effect = type->line_effect;
    const int parts = type->line_parts;

    if ((effect & LINEFX_Translucency) && TwoSided(target))
        target->side[0]->middle.translucency = target->side[1]->middle.translucency = 0.5f;

    if (effect & LINEFX_VectorScroll)
        P_AddLineScroll(target, parts, source->dx / 32, source->dy / 32);

    if ((effect & LINEFX_OffsetScroll) && target->side[0])
    {
        // The speed comes from the target's own middle offsets, not from the source, with x
        // negated: offsets (3, 1) add (-3, 1) per tic.
        const float *off = target->side[0]->middle.offset;
        const float dx = -off[0], dy = off[1];
        RightChosen(target, parts).ForEach([&](surface_s *s) {
            s->scroll[0] += dx;
            s->scroll[1] += dy;
        });
        P_AddSpecialLine(target);
    }

    if (TwoSided(target))
    {
        // The activated line keeps its own blocking; just the other lines with the tag are opened.
        if ((effect & LINEFX_UnblockThings) && target != source)
            target->flags &= ~(MLF_Blocking | MLF_BlockMonsters);
        if (effect & LINEFX_BlockShots)
            target->flags |= MLF_ShootBlock;
        if (effect & LINEFX_BlockSight)
            target->flags |= MLF_SightBlock;
    }

    auto both_chosen = [&](auto f) {
        RightChosen(target, parts).ForEach(f);
        LeftChosen(target, parts, true).ForEach(f);
    };

    if ((effect & LINEFX_Scale) && source->length > 0)
    {
        // A source 128 long gives 0.5. The factor multiplies what is there, so running the type
        // twice gives 0.25. The length test above prevents a division by zero.
        const float factor = 64 / source->length;
        both_chosen([&](surface_s *s) {
            s->x_mat[0] *= factor;
            s->y_mat[1] *= factor;
        });
    }

    if ((effect & LINEFX_Skew) && source->side[0])
    {
        // An upper x offset of 64 gives 0.5. Scaling has to come first, since the skew is taken
        // from the scaled y_mat[1].
        const float skew = source->side[0]->top.offset[0] / 128;
        both_chosen([&](surface_s *s) { s->y_mat[0] = s->y_mat[1] * skew; });
        // The top offset is left alone: when the source is one of several tagged lines, those
        // after it still read their skew from there.
        if (target == source)
            source->side[0]->middle.offset[0] = source->side[0]->bottom.offset[0] = 0;
    }

    if (effect & LINEFX_LightWall)
    {
        // A pointer, not a copy, so the walls go by whatever the front sector's properties are
        // later. The source must have a front sector.
        region_properties_s *lit = &source->frontsector->props;
        both_chosen([&](surface_s *s) { s->override_p = lit; });
    }
}

void P_SectorEffect(sector_s *sec, line_s *line, const linetype_c *type)
{
    const int effect = type->sector_effect;
    const float length = line->length;
    const angle_t a = R_PointToAngle(0, 0, -line->dx, -line->dy);

    if (effect & SECTFX_LightFloor)
        sec->floor.override_p = &line->frontsector->props;
    if (effect & SECTFX_LightCeiling)
        sec->ceil.override_p = &line->frontsector->props;

    auto scroll = [&](surface_s *s) {
        s->scroll[0] -= line->dx / 32;
        s->scroll[1] -= line->dy / 32;
        P_AddSpecialSector(sec);
    };
    if (effect & SECTFX_ScrollFloor)
        scroll(&sec->floor);
    if (effect & SECTFX_ScrollCeiling)
        scroll(&sec->ceil);

    if (effect & SECTFX_PushThings)
    {
        sec->props.push[0] += line->dx * 0.003125f;
        sec->props.push[1] += line->dy * 0.003125f;
    }

    if ((effect & SECTFX_SetFriction) && (sec->props.type & GEN_FRICTION_BIT))
    {
        // Length 150 gives about 0.1406 and so a friction of 0.953; from just past 200 it is 1. Up
        // to length 100 the viscosity is set instead: 50 gives 0.5, and 10 is raised to 0.2.
        float f = length * 0.00093747076f;
        f = f <= 0.1875f ? f + 0.8125f : 1.0f;
        if (length > 100)
            sec->props.friction = f;
        else
            sec->props.viscosity = std::max(length * 0.01f, 0.2f);
    }

    if (effect & SECTFX_PointForce)
        P_AddPointForce(sec, length);
    if (effect & SECTFX_WindForce)
        P_AddSectorForce(sec, true, line->dx, line->dy);
    if (effect & SECTFX_CurrentForce)
        P_AddSectorForce(sec, false, line->dx, line->dy);

    // The resets follow light, scroll and push, so a type with both kinds of bit ends up cleared,
    // while align and scale come later and survive. Only the floor reset clears the push; friction
    // and forces stay.
    if (effect & SECTFX_ResetFloor)
    {
        sec->floor.override_p = nullptr;
        sec->floor.scroll[0] = sec->floor.scroll[1] = 0;
        sec->props.push[0] = sec->props.push[1] = sec->props.push[2] = 0;
    }
    if (effect & SECTFX_ResetCeiling)
    {
        sec->ceil.override_p = nullptr;
        sec->ceil.scroll[0] = sec->ceil.scroll[1] = 0;
    }

    // Replaces the matrix and the offset outright, which is why scaling has to follow: done
    // before, it would be lost. The offset is minus the line's first vertex.
    auto align = [&](surface_s *s) {
        s->offset[0] = -line->v1->x;
        s->offset[1] = -line->v1->y;
        plib::vec2_c xa, ya;
        M_Angle2Matrix(a, &xa, &ya);
        s->x_mat[0] = xa.x;
        s->x_mat[1] = xa.y;
        s->y_mat[0] = ya.x;
        s->y_mat[1] = ya.y;
    };
    if (effect & SECTFX_AlignFloor)
        align(&sec->floor);
    if (effect & SECTFX_AlignCeiling)
        align(&sec->ceil);

    auto scale = [&](surface_s *s) {
        // Length 128 gives 0.5. The offset is scaled along with the axes, so one set by align just
        // above shrinks with them. The calls below check for a length above 0, as the factor
        // divides by it.
        const float factor = 64 / length;
        for (int i = 0; i < 2; i++)
        {
            s->x_mat[i] *= factor;
            s->y_mat[i] *= factor;
            s->offset[i] *= factor;
        }
    };
    if (length > 0 && (effect & SECTFX_ScaleFloor))
        scale(&sec->floor);
    if (length > 0 && (effect & SECTFX_ScaleCeiling))
        scale(&sec->ceil);
}
