// Line and sector specials of the running level.
#include "src/play/p_spec.h"

#include <algorithm>
#include <limits>

#include "qsl/lines.h"
#include "qsl/planes.h"
#include "qsl/sectors.h"
#include "src/engine/g_game.h"
#include "src/play/p_lights.h"
#include "src/play/p_plane.h"
#include "src/play/p_setup.h"
#include "src/play/p_switch.h"
#include "src/play/p_level.h"
#include "src/render/w_image.h"

namespace
{

// The sector across a two-sided line, skipping lines with this sector on
// both sides; null for none.
sector_s *Neighbour(const line_s *ld, const sector_s *sec)
{
    // The flag alone does not show that a second sector exists, so both pointers are tested before
    // one of them is returned.
    if (!(ld->flags & MLF_TwoSided) || !ld->backsector || !ld->frontsector)
        return nullptr;
    if (ld->frontsector == ld->backsector)
        return nullptr;
    return ld->frontsector == sec ? ld->backsector : ld->frontsector;
}

// Infinity stands for no texture: it loses every std::min in P_FindRaiseToTexture, so a missing
// side or image needs no test there.
float LowerTextureHeight(const side_s *side)
{
    if (!side || !side->bottom.image)
        return std::numeric_limits<float>::infinity();
    float w = 0, h = 0;
    W_ImageGetSize(side->bottom.image, &w, &h);
    return h * side->bottom.y_mat[1];
}

}  // namespace

float P_FindSurroundingHeight(int ref, const sector_s *sec)
{
    const bool ceiling = (ref & REF_CEILING) != 0;
    const bool highest = (ref & REF_HIGHEST) != 0;
    const bool next = (ref & REF_NEXT) != 0;
    const float own = ceiling ? sec->c_h : sec->f_h;

    // Without REF_INCLUDE the search starts from an extreme value, and a sector with no neighbour
    // answers that value unless REF_NEXT is set.
    float best = (ref & REF_INCLUDE) ? own : (highest ? -32000.0f : 32000.0f);
    bool found = false;
    for (int i = 0; i < sec->linecount; i++)
    {
        const sector_s *other = Neighbour(sec->lines[i], sec);
        if (!other)
            continue;
        const float h = ceiling ? other->c_h : other->f_h;
        // REF_NEXT keeps only heights strictly beyond the sector's own. With a floor at 64 and
        // neighbours at 0, 32, 64 and 96, REF_HIGHEST gives 32, the nearest below; without it the
        // answer is 96, the nearest above.
        if (next && (highest ? !(h < own) : !(h > own)))
            continue;
        found = true;
        best = highest ? std::max(best, h) : std::min(best, h);
    }
    // With nothing in that direction the sector's own height comes back, not the 32000 start
    // value.
    if (next && !found)
        return own;
    return best;
}

float P_FindRaiseToTexture(sector_s *sec)
{
    // A sector without lower textures answers its own floor, so that a
    // mover sent there ends at once instead of climbing for ever.
    float smallest = std::numeric_limits<float>::infinity();
    for (int i = 0; i < sec->linecount; i++)
    {
        const line_s *ld = sec->lines[i];
        if (!(ld->flags & MLF_TwoSided))
            continue;
        // Both sides count, whichever of them faces the sector. A floor at 16 with lower textures
        // 64 and 128 high answers 80.
        smallest = std::min(smallest, LowerTextureHeight(ld->side[0]));
        smallest = std::min(smallest, LowerTextureHeight(ld->side[1]));
    }
    if (smallest == std::numeric_limits<float>::infinity())
        return sec->f_h;
    return sec->f_h + smallest;
}

int P_FindMinSurroundingLight(sector_s *sec, int max)
{
    // Starting from `max` caps the answer. Lines with the sector on both sides are not ignored, so
    // such a line brings in the sector's own light.
    int least = max;
    for (int i = 0; i < sec->linecount; i++)
        if (const sector_s *other = P_GetNextSector(sec->lines[i], sec, false))
            least = std::min(least, other->props.lightlevel);
    return least;
}

sector_s *P_FindSectorFromTag(int tag)
{
    for (int i = 0; i < numsectors; i++)
        if (sectors[i].tag == tag)
            return &sectors[i];
    return nullptr;
}

sector_s *P_GetNextSector(const line_s *line, const sector_s *sec, bool ignore_self)
{
    if (!(line->flags & MLF_TwoSided) || !line->backsector)
        return nullptr;
    if (ignore_self && line->frontsector == line->backsector)
        return nullptr;
    // `line` must border `sec`: for an unrelated sector the front sector comes back.
    return line->frontsector == sec ? line->backsector : line->frontsector;
}

namespace
{

const line_s *NthLine(int secnum, int n)
{
    // `n` counts within the sector's own line list, not within the level's lines.
    if (secnum < 0 || secnum >= numsectors)
        return nullptr;
    const sector_s &sec = sectors[secnum];
    if (n < 0 || n >= sec.linecount)
        return nullptr;
    return sec.lines[n];
}

}  // namespace

side_s *P_GetSide(int secnum, int n, int side)
{
    const line_s *ld = NthLine(secnum, n);
    return ld && (side == 0 || side == 1) ? ld->side[side] : nullptr;
}

sector_s *P_GetSector(int secnum, int n, bool back)
{
    const line_s *ld = NthLine(secnum, n);
    if (!ld)
        return nullptr;
    return back ? ld->backsector : ld->frontsector;
}

bool P_TwoSided(int secnum, int n)
{
    const line_s *ld = NthLine(secnum, n);
    return ld && (ld->flags & MLF_TwoSided);
}

void P_SectorChangeSpecial(sector_s *sec, int type)
{
    // Number and definition must change together, as the level start and the player's effects act
    // on the definition alone.
    sec->props.type = std::max(0, type);
    sec->props.special = P_LookupSectorType(sec->props.type);
}

// How far a sliding door stands open, for drawing; 0 while it is shut.
float P_SliderOpening(const line_s *ld)
{
    return ld->slider_move ? ld->slider_move->opening : 0;
}
