// Wall tips and the open-space test at vertices, the vertices made while
// splitting, and the detection of polyobject sectors and one-sided windows.
#include "nodix/src/analyze.h"

#include "nodix/src/blockmap.h"
#include "nodix/src/system.h"

#include <algorithm>
#include <cmath>

// Gives each vertex a list of the walls that leave it, ordered by angle, and reads from that list
// which sector lies in a given direction. CalculateWallTips fills the lists from the linedefs, and
// VertexAddSegTips adds to them when a seg is split, so that VertexCheckOpen can answer at new
// vertices too. The same lists are a quick filter for one-sided windows, which a ray cast from the
// middle of the line then confirms. Polyobject detection uses no tips: it starts from things and
// leaves flags on sectors and linedefs.
static void VertexAddWallTip(vertex_t *vert, double angle, sector_t *left, sector_t *right)
{
    wall_tip_t *tip = NewWallTip();
    tip->angle = angle;
    tip->left = left;
    tip->right = right;

    // The search goes from the tail backwards and stops at the last tip whose angle isn't larger
    // by more than ANG_EPSILON. A null `after` means the new tip becomes the head of the list.
    wall_tip_t *after = vert->tip_set;
    while (after && after->next)
        after = after->next;
    while (after && tip->angle + ANG_EPSILON < after->angle)
        after = after->prev;

    tip->next = after ? after->next : vert->tip_set;
    tip->prev = after;
    if (after)
    {
        if (after->next)
            after->next->prev = tip;
        after->next = tip;
    }
    else
    {
        if (vert->tip_set)
            vert->tip_set->prev = tip;
        vert->tip_set = tip;
    }
}

void CalculateWallTips()
{
    Ticker();
    for (int i = 0; i < num_linedefs; i++)
    {
        linedef_t *line = lev_linedefs[i];
        if (cur_info->skip_self_ref && line->self_ref)
            continue;
        double x1 = line->start->x, y1 = line->start->y;
        double x2 = line->end->x, y2 = line->end->y;
        sector_t *left = line->left ? line->left->sector : nullptr;
        sector_t *right = line->right ? line->right->sector : nullptr;
        // The tip at the end vertex points back along the line, so left and right trade places. A
        // line from (0,0) to (64,0) gives angle 0 at its start and 180 at its end. A missing
        // sidedef leaves a null sector, which stands for solid space.
        VertexAddWallTip(line->start, UtilComputeAngle(x2 - x1, y2 - y1), left, right);
        VertexAddWallTip(line->end, UtilComputeAngle(x1 - x2, y1 - y2), right, left);
    }
}

sector_t *VertexCheckOpen(vertex_t *vert, double angle)
{
    if (!vert->tip_set)
        InternalError("Vertex %d has no tips !", vert->index);

    wall_tip_t *tip;
    // The second test catches the wrap at 360 degrees: directions just above 0 and just below 360
    // differ by nearly 360 yet are the same.
    for (tip = vert->tip_set; tip; tip = tip->next)
        if (fabs(tip->angle - angle) < ANG_EPSILON ||
            fabs(tip->angle - angle) > (360.0 - ANG_EPSILON))
            return nullptr;

    wall_tip_t *last = nullptr;
    for (tip = vert->tip_set; tip; tip = tip->next)
    {
        // The list ascends, so the first tip with a larger angle bounds the open space on its
        // right. With tips at 90 and 270, angle 180 gives the right of the 270 tip, while 300
        // passes both and gives the left of the last one.
        if (angle + ANG_EPSILON < tip->angle)
            return tip->right;
        last = tip;
    }
    return last->left;
}

// Numbers a vertex made during the build as a normal or a GL vertex.
static void NumberNewVertex(vertex_t *vert, int as_normal)
{
    if (as_normal)
        vert->index = num_normal_vert++;
    else
        vert->index = num_gl_vert++ | IS_GL_VERTEX;
}

// A seg has its own sector on its right and its partner's on its left. The tip pointing backwards
// therefore takes them swapped, and a seg without a partner gives null for the far side.
void VertexAddSegTips(vertex_t *vert, const seg_t *seg)
{
    sector_t *partner_sec = seg->partner ? seg->partner->sector : nullptr;
    VertexAddWallTip(vert, UtilComputeAngle(-seg->pdx, -seg->pdy), seg->sector, partner_sec);
    VertexAddWallTip(vert, UtilComputeAngle(seg->pdx, seg->pdy), partner_sec, seg->sector);
}

vertex_t *NewVertexFromSplitSeg(seg_t *seg, double x, double y)
{
    vertex_t *vert = NewVertex();
    vert->x = x;
    vert->y = y;
    // Splitting leaves two segs that meet here, or four when the partner is split as well.
    vert->ref_count = seg->partner ? 4 : 2;
    NumberNewVertex(vert, lev_doing_normal && cur_info->spec_version == 1);

    VertexAddSegTips(vert, seg);

    // For other spec versions `vert` was numbered as a GL vertex, so the normal nodes need a twin
    // at the same place with a normal number. It is reached through normal_dup and gets no wall
    // tips of its own.
    if (lev_doing_normal && cur_info->spec_version != 1)
    {
        vertex_t *dup = NewVertex();
        dup->x = x;
        dup->y = y;
        dup->ref_count = vert->ref_count;
        NumberNewVertex(dup, 1);
        vert->normal_dup = dup;
    }
    return vert;
}

// Makes a vertex that differs from `start` even after rounding, by taking unit steps towards
// `end`. From (10,10) towards (10.25,10) the first step lands on (11,10), so the result may lie
// beyond `end`. Equal points have no direction and raise an error before the division.
vertex_t *NewVertexDegenerate(vertex_t *start, vertex_t *end)
{
    double dx = end->x - start->x;
    double dy = end->y - start->y;
    double dlen = sqrt(dx * dx + dy * dy);

    vertex_t *vert = NewVertex();
    vert->ref_count = start->ref_count;
    NumberNewVertex(vert, lev_doing_normal);

    if (dlen == 0)
        InternalError("NewVertexDegenerate: bad delta !");
    dx /= dlen;
    dy /= dlen;

    vert->x = start->x;
    vert->y = start->y;
    while (IRound(vert->x) == IRound(start->x) && IRound(vert->y) == IRound(start->y))
    {
        vert->x += dx;
        vert->y += dy;
    }
    return vert;
}

static void MarkPolyobjSector(sector_t *sector)
{
    // The flag also stops repeated work: several lines around one spot can name the same sector,
    // and each marking scans all linedefs.
    if (!sector || sector->has_polyobj)
        return;
    sector->has_polyobj = 1;
    for (int i = 0; i < num_linedefs; i++)
    {
        linedef_t *L = lev_linedefs[i];
        if ((L->right && L->right->sector == sector) || (L->left && L->left->sector == sector))
            L->is_precious = 1;
    }
}

static void MarkPolyobjPoint(double x, double y)
{
    int inside_count = 0;
    for (int i = 0; i < num_linedefs; i++)
    {
        linedef_t *L = lev_linedefs[i];
        // A line that touches the box reaching 10 units to each side of the spot marks the sectors
        // on both of its sides, and the ray below is then not needed.
        if (CheckLinedefInsideBox((int)x - 10, (int)y - 10, (int)x + 10, (int)y + 10,
                                  (int)L->start->x, (int)L->start->y, (int)L->end->x,
                                  (int)L->end->y))
        {
            if (L->left)
                MarkPolyobjSector(L->left->sector);
            if (L->right)
                MarkPolyobjSector(L->right->sector);
            inside_count++;
        }
    }
    if (inside_count > 0)
        return;

    // nothing touches the spot: cast a ray along +x to the nearest line
    linedef_t *best_match = nullptr;
    double best_dist = 999999.0;
    for (int i = 0; i < num_linedefs; i++)
    {
        linedef_t *L = lev_linedefs[i];
        double x1 = L->start->x, y1 = L->start->y;
        double x2 = L->end->x, y2 = L->end->y;
        // Horizontal lines would make the division below blow up, and lines wholly above or below
        // the spot can't meet the ray.
        if (fabs(y2 - y1) < DIST_EPSILON)
            continue;
        if ((y > (y1 + DIST_EPSILON) && y > (y2 + DIST_EPSILON)) ||
            (y < (y1 - DIST_EPSILON) && y < (y2 - DIST_EPSILON)))
            continue;
        // This is the signed distance along x to the line at height y, and the nearest line on
        // either side wins. For the line (100,0)-(100,64) and a spot at (40,32) it is 60.
        double x_cut = x1 + (x2 - x1) * (y - y1) / (y2 - y1) - x;
        if (fabs(x_cut) < fabs(best_dist))
        {
            best_match = L;
            best_dist = x_cut;
        }
    }
    if (!best_match)
    {
        PrintWarn("Bad polyobj thing at (%1.0f,%1.0f).\n", x, y);
        return;
    }
    double y1 = best_match->start->y, y2 = best_match->end->y;
    // Picks the side that faces the spot. In the example above the line runs upwards and lies to
    // the right of the spot, so its left side is taken.
    sidedef_t *side =
        ((y1 <= y2) == (best_dist > 0)) ? best_match->left : best_match->right;
    if (!side || !side->sector)
    {
        PrintWarn("Invalid Polyobj thing at (%1.0f,%1.0f).\n", x, y);
        return;
    }
    MarkPolyobjSector(side->sector);
}

void DetectPolyobjSectors()
{
    int i;
    // Without a linedef of type 1 or 5 the things are not looked at.
    for (i = 0; i < num_linedefs; i++)
        if (lev_linedefs[i]->type == 1 || lev_linedefs[i]->type == 5)
            break;
    if (i == num_linedefs)
        return;

    int high_spot_types = 0;
    // A single thing of type 9301 or 9302 switches both types for the whole map, and things of
    // type 3001 and 3002 are then ignored.
    for (i = 0; i < num_things; i++)
        if (lev_things[i]->type == 9301 || lev_things[i]->type == 9302)
            high_spot_types = 1;
    int type_a = high_spot_types ? 9301 : 3001;
    int type_b = high_spot_types ? 9302 : 3002;

    for (i = 0; i < num_things; i++)
    {
        thing_t *T = lev_things[i];
        if (T->type == type_a || T->type == type_b)
            MarkPolyobjPoint(T->x, T->y);
    }
}

// Whether the tips at a vertex hint at a one-sided window: an odd number of
// tips with exactly one open side, among more than one tip.
static int TipsSuggestWindow(vertex_t *vert)
{
    int one_sided = 0, total = 0;
    for (wall_tip_t *tip = vert->tip_set; tip; tip = tip->next)
    {
        total++;
        if ((tip->left == nullptr) != (tip->right == nullptr))
            one_sided++;
    }
    return (one_sided % 2) == 1 && total > 1;
}

static void TestForWindowEffect(linedef_t *L)
{
    double mx = (L->start->x + L->end->x) / 2.0;
    double my = (L->start->y + L->end->y) / 2.0;
    double dx = L->end->x - L->start->x;
    double dy = L->end->y - L->start->y;
    // The ray runs along the axis that crosses the line more squarely: horizontal for a steep
    // line, vertical for a flat one.
    int cast_horiz = fabs(dx) < fabs(dy) ? 1 : 0;

    double back_dist = 999999.0, front_dist = 999999.0;
    sector_t *back_open = nullptr, *front_open = nullptr;

    for (int i = 0; i < num_linedefs; i++)
    {
        linedef_t *N = lev_linedefs[i];
        if (N == L || N->zero_len || N->overlap)
            continue;
        double dx2 = N->end->x - N->start->x;
        double dy2 = N->end->y - N->start->y;
        double dist;
        int is_front;
        sidedef_t *hit_side;

        if (cast_horiz)
        {
            if (fabs(dy2) < DIST_EPSILON)
                continue;
            if ((std::max(N->start->y, N->end->y) < my - DIST_EPSILON) ||
                (std::min(N->start->y, N->end->y) > my + DIST_EPSILON))
                continue;
            dist = (N->start->x + (my - N->start->y) * dx2 / dy2) - mx;
            // Front means the right side of L. For L running upwards that is the side of larger x,
            // so a positive distance is in front.
            is_front = ((dy <= 0) != (dist > 0)) ? 1 : 0;
            // Takes the side of N that looks back at L. If both run upwards and N is in front,
            // that is N's left side.
            hit_side = ((dy > 0) != (dy2 > 0)) == is_front ? N->right : N->left;
        }
        else
        {
            if (fabs(dx2) < DIST_EPSILON)
                continue;
            if ((std::max(N->start->x, N->end->x) < mx - DIST_EPSILON) ||
                (std::min(N->start->x, N->end->x) > mx + DIST_EPSILON))
                continue;
            dist = (N->start->y + (mx - N->start->x) * dy2 / dx2) - my;
            is_front = ((dist > 0) != (dx > 0)) ? 1 : 0;
            hit_side = ((dx > 0) != (dx2 > 0)) == is_front ? N->right : N->left;
        }
        if (fabs(dist) < DIST_EPSILON)
            continue;
        // A null sector is recorded too: if the nearest hit shows solid space, it must hide any
        // open sector behind it.
        sector_t *hit_sector = hit_side ? hit_side->sector : nullptr;
        dist = fabs(dist);
        if (is_front)
        {
            if (dist < front_dist)
            {
                front_dist = dist;
                front_open = hit_sector;
            }
        }
        else if (dist < back_dist)
        {
            back_dist = dist;
            back_open = hit_sector;
        }
    }

    // A window needs open space behind the line, and the nearest wall in front must face the
    // line's own right sector.
    if (back_open && front_open && L->right && front_open == L->right->sector)
    {
        L->window_effect = back_open;
        PrintMiniWarn("Linedef #%d seems to be a One-Sided Window (back faces sector #%d).\n",
                      L->index, back_open->index);
    }
}

void DetectWindowEffects()
{
    for (int i = 0; i < num_linedefs; i++)
    {
        linedef_t *L = lev_linedefs[i];
        // The overlap marks must be set by now, or the twin of a line would be tested as well. The
        // tips are checked first because the full test scans all linedefs.
        if (L->two_sided || L->zero_len || L->overlap || !L->right)
            continue;
        if (TipsSuggestWindow(L->start) || TipsSuggestWindow(L->end))
            TestForWindowEffect(L);
    }
}
