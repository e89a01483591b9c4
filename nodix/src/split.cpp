// Dividing a seg set by a partition: segs on either side are filed into
// the new sets, crossed segs (with their partners) are cut at a new vertex,
// and minisegs close the gaps between the intersections along the line.
#include "nodix/src/analyze.h"
#include "nodix/src/seg.h"
#include "nodix/src/system.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

static intersection_t *quick_alloc_cuts = nullptr;

static intersection_t *NewIntersection()
{
    intersection_t *cut = quick_alloc_cuts;
    if (!cut)
        return (intersection_t *)UtilCalloc(sizeof(intersection_t));
    quick_alloc_cuts = cut->next;
    ClearRecord(cut);
    return cut;
}

static void FreeIntersection(intersection_t *cut)
{
    cut->next = quick_alloc_cuts;
    quick_alloc_cuts = cut;
}

void FreeQuickAllocCuts()
{
    while (quick_alloc_cuts)
    {
        intersection_t *cut = quick_alloc_cuts;
        quick_alloc_cuts = cut->next;
        UtilFree(cut);
    }
}

static inline double PerpDist(const seg_t *part, double x, double y)
{
    return (x * part->pdy - y * part->pdx + part->p_perp) / part->p_length;
}

// Numbers the divisions of a level: a vertex keeps its record in the
// list of the current one, found without a search of the list.
static int division_count = 0;

// The directions back along the current partition and on along it, as
// angles: every crossing of one division looks both ways from its vertex.
static double division_back_angle, division_on_angle;

// The list's record of a vertex, added when missing.
static intersection_t *AddIntersection(intersection_t **cut_list, vertex_t *vert,
                                       seg_t *part, int self_ref)
{
    if (vert->cut_division == division_count)
        return vert->cut;

    intersection_t *cut = NewIntersection();
    vert->cut = cut;
    vert->cut_division = division_count;
    cut->vertex = vert;
    cut->along_dist = (vert->x * part->pdx + vert->y * part->pdy + part->p_para) / part->p_length;
    cut->self_ref = self_ref;
    cut->before = VertexCheckOpen(vert, division_back_angle);
    cut->after = VertexCheckOpen(vert, division_on_angle);

    // insert after the last record not beyond it, searching from the tail
    intersection_t *after = *cut_list;
    while (after && after->next)
        after = after->next;
    while (after && cut->along_dist < after->along_dist)
        after = after->prev;

    cut->prev = after;
    if (after)
    {
        cut->next = after->next;
        if (after->next)
            after->next->prev = cut;
        after->next = cut;
    }
    else
    {
        cut->next = *cut_list;
        if (*cut_list)
            (*cut_list)->prev = cut;
        *cut_list = cut;
    }
    return cut;
}

// A seg on the partition closes the line between its two ends. The wall
// tips at those ends cannot always tell: a seg only nearly parallel to the
// partition leaves from its vertex at another angle, and a vertex where
// some other line crossed the seg carries only that line's tips.
static void AddCoveredSpan(intersection_t **cut_list, seg_t *seg, seg_t *part, int self_ref)
{
    intersection_t *from = AddIntersection(cut_list, seg->start, part, self_ref);
    intersection_t *to = AddIntersection(cut_list, seg->end, part, self_ref);
    if (from->along_dist > to->along_dist)
    {
        intersection_t *swap = from;
        from = to;
        to = swap;
    }
    from->covers_begun++;
    to->covers_ended++;
}

static seg_t *CopySeg(const seg_t *seg)
{
    seg_t *copy = NewSeg();
    *copy = *seg;
    return copy;
}

// Where the lines of two linedefs cross, the first division along one cuts
// the other's segs and makes the crossing's vertex. A later division along
// the second cuts the first's segs at the same point; computed afresh, that
// cut lands a hair from the vertex, and the subsectors around it do not
// close. So each crossing is kept, by the pair of source linedefs, for the
// level: every cut there takes the one vertex.
static std::unordered_map<uint64_t, vertex_t *> crossings;

// Swapped with an empty table, so that a hostile level's does not outlive it.
void FreeCrossings()
{
    std::unordered_map<uint64_t, vertex_t *>().swap(crossings);
    division_count = 0;
}

static vertex_t *CrossingVertex(seg_t *cur, const seg_t *part, double x, double y)
{
    uint32_t a = (uint32_t)cur->source_line->index, b = (uint32_t)part->source_line->index;
    uint64_t key = a < b ? ((uint64_t)a << 32 | b) : ((uint64_t)b << 32 | a);
    auto found = crossings.find(key);
    if (found != crossings.end())
    {
        vertex_t *vert = found->second;
        if (fabs(vert->x - x) <= DIST_EPSILON && fabs(vert->y - y) <= DIST_EPSILON)
        {
            VertexAddSegTips(vert, cur);
            return vert;
        }
        return NewVertexFromSplitSeg(cur, x, y);
    }
    vertex_t *vert = NewVertexFromSplitSeg(cur, x, y);
    crossings.emplace(key, vert);
    return vert;
}

// Cuts a seg (and its partner) at `new_vert`; returns the second half.
static seg_t *SplitSeg(seg_t *old_seg, vertex_t *new_vert)
{
    if (old_seg->block)
        SplitSegInSuper(old_seg->block, old_seg);

    seg_t *new_seg = CopySeg(old_seg);
    new_seg->next = nullptr;
    new_seg->block = nullptr;

    old_seg->end = new_vert;
    RecomputeSeg(old_seg);
    new_seg->start = new_vert;
    RecomputeSeg(new_seg);

    if (old_seg->partner)
    {
        seg_t *partner = old_seg->partner;
        if (partner->block)
            SplitSegInSuper(partner->block, partner);

        seg_t *partner_copy = CopySeg(partner);
        partner->moved = 1;
        partner_copy->moved = 1;
        // the copy joins the partner's list right after it
        partner->next = partner_copy;

        partner->start = new_vert;
        RecomputeSeg(partner);
        partner_copy->end = new_vert;
        RecomputeSeg(partner_copy);

        new_seg->partner = partner_copy;
        partner_copy->partner = new_seg;
    }
    return new_seg;
}

static void ComputeIntersection(const seg_t *cur, const seg_t *part, double perp_c,
                                double perp_d, double *x, double *y)
{
    if (part->pdy == 0 && cur->pdx == 0)
    {
        *x = cur->psx;
        *y = part->psy;
        return;
    }
    if (part->pdx == 0 && cur->pdy == 0)
    {
        *x = part->psx;
        *y = cur->psy;
        return;
    }
    double ds = perp_c / (perp_c - perp_d);
    *x = (cur->pdx == 0) ? cur->psx : cur->psx + cur->pdx * ds;
    *y = (cur->pdy == 0) ? cur->psy : cur->psy + cur->pdy * ds;
}

// Where a seg goes in the new trees while the old tree is emptied: both
// share the old tree's geometry, so a seg that did not move is filed in the
// box at the same place as its old one, without the walk from the root.
struct mirror_path_t
{
    mirror_path_t *up;
    int child;
    superblock_t *box[2];  // left tree, right tree
};

static superblock_t *PathRoot(mirror_path_t *path, int which)
{
    while (path->up)
        path = path->up;
    return path->box[which];
}

static superblock_t *MirrorBox(mirror_path_t *path, int which)
{
    if (!path->box[which])
        path->box[which] = SuperChild(MirrorBox(path->up, which), path->child);
    return path->box[which];
}

static void PlaceSeg(seg_t *seg, int go_right, mirror_path_t *path)
{
    if (seg->moved)
        FileSeg(PathRoot(path, go_right), seg);
    else
        PutSegInBox(MirrorBox(path, go_right), seg);
}

// Read only where a seg touches the partition: most segs lie clear of it,
// and their linedefs need not be fetched.
static inline int SelfRef(const seg_t *seg) { return seg->linedef ? seg->linedef->self_ref : 0; }

static void DivideOneSeg(seg_t *cur, seg_t *part, mirror_path_t *path,
                         intersection_t **cut_list)
{
    double a = SideDist(part, cur->psx, cur->psy);
    double b = SideDist(part, cur->pex, cur->pey);

    if (cur->source_line == part->source_line ||
        (fabs(a) <= DIST_EPSILON && fabs(b) <= DIST_EPSILON))
    {
        AddCoveredSpan(cut_list, cur, part, SelfRef(cur));
        PlaceSeg(cur, cur->pdx * part->pdx + cur->pdy * part->pdy >= 0, path);
        return;
    }
    if (a > -DIST_EPSILON && b > -DIST_EPSILON)
    {
        if (a < DIST_EPSILON)
            AddIntersection(cut_list, cur->start, part, SelfRef(cur));
        else if (b < DIST_EPSILON)
            AddIntersection(cut_list, cur->end, part, SelfRef(cur));
        PlaceSeg(cur, 1, path);
        return;
    }
    if (a < DIST_EPSILON && b < DIST_EPSILON)
    {
        if (a > -DIST_EPSILON)
            AddIntersection(cut_list, cur->start, part, SelfRef(cur));
        else if (b > -DIST_EPSILON)
            AddIntersection(cut_list, cur->end, part, SelfRef(cur));
        PlaceSeg(cur, 0, path);
        return;
    }

    a = PerpDist(part, cur->psx, cur->psy);
    b = PerpDist(part, cur->pex, cur->pey);
    double x, y;
    ComputeIntersection(cur, part, a, b, &x, &y);
    seg_t *new_seg = SplitSeg(cur, CrossingVertex(cur, part, x, y));
    AddIntersection(cut_list, cur->end, part, SelfRef(cur));
    superblock_t *lefts = PathRoot(path, 0), *rights = PathRoot(path, 1);
    if (a < 0)
    {
        FileSeg(lefts, cur);
        FileSeg(rights, new_seg);
    }
    else
    {
        FileSeg(rights, cur);
        FileSeg(lefts, new_seg);
    }
}

// `side` is the side of the partition on which the whole box lies well
// clear of it, once a box above has found one, or 0.
static void SeparateWorker(superblock_t *seg_list, seg_t *part, mirror_path_t *path,
                           intersection_t **cut_list, int side)
{
    // A box lying well clear of the line sends all its segs to that side:
    // none of them is cut or touches the line.
    if (side == 0 && seg_list->real_num + seg_list->mini_num > 0)
        side = SegsOnLineSide(seg_list, part);
    while (seg_list->segs)
    {
        seg_t *cur = seg_list->segs;
        seg_list->segs = cur->next;
        cur->block = nullptr;
        if (side != 0)
            PlaceSeg(cur, side > 0, path);
        else
            DivideOneSeg(cur, part, path, cut_list);
    }
    for (int num = 0; num < 2; num++)
    {
        superblock_t *A = seg_list->subs[num];
        if (!A)
            continue;
        mirror_path_t sub_path = {path, num, {nullptr, nullptr}};
        SeparateWorker(A, part, &sub_path, cut_list, side);
        if (A->real_num + A->mini_num > 0)
            InternalError("SeparateSegs: child %d not empty !", num);
        FreeSuper(A);
        seg_list->subs[num] = nullptr;
    }
    seg_list->real_num = seg_list->mini_num = 0;
}

void SeparateSegs(superblock_t *seg_list, seg_t *part, superblock_t *lefts,
                  superblock_t *rights, intersection_t **cut_list)
{
    division_count++;
    division_back_angle = UtilComputeAngle(-part->pdx, -part->pdy);
    division_on_angle = UtilComputeAngle(part->pdx, part->pdy);
    mirror_path_t root = {nullptr, 0, {lefts, rights}};
    SeparateWorker(seg_list, part, &root, cut_list, 0);
}

static void MergeIntersections(intersection_t *cut_list)
{
    intersection_t *cur = cut_list;
    while (cur && cur->next)
    {
        intersection_t *next = cur->next;
        double len = next->along_dist - cur->along_dist;
        if (len < -0.1)
            InternalError("Bad order in intersect list: %1.3f > %1.3f\n", cur->along_dist,
                          next->along_dist);
        if (len > 0.2)
        {
            cur = next;
            continue;
        }
        if (len > DIST_EPSILON)
            PrintMiniWarn("Skipping very short seg (len=%1.3f) near (%1.1f,%1.1f)\n", len,
                          cur->vertex->x, cur->vertex->y);

        if (cur->self_ref && !next->self_ref)
        {
            if (cur->before && next->before)
                cur->before = next->before;
            if (cur->after && next->after)
                cur->after = next->after;
            cur->self_ref = 0;
        }
        if (!cur->before && next->before)
            cur->before = next->before;
        if (!cur->after && next->after)
            cur->after = next->after;
        cur->covers_begun += next->covers_begun;
        cur->covers_ended += next->covers_ended;

        cur->next = next->next;
        if (next->next)
            next->next->prev = cur;
        FreeIntersection(next);
    }
}

static seg_t *NewMiniseg(vertex_t *start, vertex_t *end, sector_t *sector, seg_t *part)
{
    seg_t *seg = NewSeg();
    seg->start = start;
    seg->end = end;
    seg->sector = sector;
    seg->index = -1;
    seg->source_line = part->linedef;
    RecomputeSeg(seg);
    return seg;
}

static void WarnUnclosed(sector_t *sector, const intersection_t *cur,
                         const intersection_t *next)
{
    if (sector->warned_unclosed)
        return;
    sector->warned_unclosed = 1;
    PrintMiniWarn("Sector #%d is unclosed near (%1.1f,%1.1f)\n", sector->index,
                  (cur->vertex->x + next->vertex->x) / 2.0,
                  (cur->vertex->y + next->vertex->y) / 2.0);
}

void AddMinisegs(seg_t *part, superblock_t *lefts, superblock_t *rights,
                 intersection_t *cut_list)
{
    if (!cut_list)
        return;
    MergeIntersections(cut_list);

    int covering = 0;
    for (intersection_t *cur = cut_list; cur && cur->next; cur = cur->next)
    {
        intersection_t *next = cur->next;
        covering += cur->covers_begun - cur->covers_ended;
        if (covering > 0)
            continue;
        if (!cur->after && !next->before)
            continue;
        if (cur->after && !next->before)
        {
            if (!cur->self_ref)
                WarnUnclosed(cur->after, cur, next);
            continue;
        }
        if (!cur->after && next->before)
        {
            if (!next->self_ref)
                WarnUnclosed(next->before, cur, next);
            continue;
        }
        if (cur->after != next->before)
        {
            if (!cur->self_ref && !next->self_ref)
                PrintMiniWarn("Sector mismatch: #%d (%1.1f,%1.1f) != #%d (%1.1f,%1.1f)\n",
                              cur->after->index, cur->vertex->x, cur->vertex->y,
                              next->before->index, next->vertex->x, next->vertex->y);
            if (cur->self_ref && !next->self_ref)
                cur->after = next->before;
        }

        seg_t *seg = NewMiniseg(cur->vertex, next->vertex, cur->after, part);
        seg_t *buddy = NewMiniseg(next->vertex, cur->vertex, cur->after, part);
        seg->partner = buddy;
        buddy->partner = seg;
        FileSeg(rights, seg);
        FileSeg(lefts, buddy);
    }

    while (cut_list)
    {
        intersection_t *next = cut_list->next;
        FreeIntersection(cut_list);
        cut_list = next;
    }
}
