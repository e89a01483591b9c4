// Seg creation from the linedefs and the superblock quad-tree that holds
// the segs of a set, with its counts, limits and quick-alloc list.
#include "nodix/src/seg.h"

#include "nodix/src/blockmap.h"
#include "nodix/src/system.h"
#include "nodix/src/wad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static superblock_t *quick_alloc_supers = nullptr;

superblock_t *NewSuperBlock()
{
    superblock_t *block = quick_alloc_supers;
    if (block)
    {
        quick_alloc_supers = block->subs[0];
        ClearRecord(block);
    }
    else
        block = (superblock_t *)UtilCalloc(sizeof(superblock_t));
    block->seg_x1 = block->seg_y1 = HUGE_VAL;
    block->seg_x2 = block->seg_y2 = -HUGE_VAL;
    return block;
}

// Written as minima and maxima, which compile without branches: which end
// is lower, and whether a seg widens its box, go either way at random.
static inline void ExtendSegBounds(superblock_t *block, const seg_t *seg)
{
    block->seg_x1 = std::min(block->seg_x1, std::min(seg->pex, seg->psx));
    block->seg_x2 = std::max(block->seg_x2, std::max(seg->psx, seg->pex));
    block->seg_y1 = std::min(block->seg_y1, std::min(seg->pey, seg->psy));
    block->seg_y2 = std::max(block->seg_y2, std::max(seg->psy, seg->pey));
}

void FreeQuickAllocSupers()
{
    while (quick_alloc_supers)
    {
        superblock_t *block = quick_alloc_supers;
        quick_alloc_supers = block->subs[0];
        UtilFree(block);
    }
}

void FreeSuper(superblock_t *block)
{
    for (int num = 0; num < 2; num++)
        if (block->subs[num])
            FreeSuper(block->subs[num]);
    block->subs[0] = quick_alloc_supers;
    quick_alloc_supers = block;
}

// The area of the half `child` of a box: the longer side is halved.
static void ChildArea(const superblock_t *block, int child, superblock_t *sub)
{
    if (block->x2 - block->x1 >= block->y2 - block->y1)
    {
        int x_mid = (block->x1 + block->x2) / 2;
        sub->x1 = child ? x_mid : block->x1;
        sub->x2 = child ? block->x2 : x_mid;
        sub->y1 = block->y1;
        sub->y2 = block->y2;
    }
    else
    {
        int y_mid = (block->y1 + block->y2) / 2;
        sub->x1 = block->x1;
        sub->x2 = block->x2;
        sub->y1 = child ? y_mid : block->y1;
        sub->y2 = child ? block->y2 : y_mid;
    }
}

superblock_t *SuperChild(superblock_t *block, int child)
{
    if (block->subs[child])
        return block->subs[child];
    superblock_t *sub = NewSuperBlock();
    block->subs[child] = sub;
    sub->parent = block;
    ChildArea(block, child, sub);
    return sub;
}

// The area of the level's first box, which every tree's halvings start from.
static superblock_t level_area;

void SetLevelArea(int x1, int y1, int x2, int y2)
{
    level_area.x1 = x1;
    level_area.y1 = y1;
    level_area.x2 = x2;
    level_area.y2 = y2;
}

superblock_t *TreeTop(superblock_t *block)
{
    while (!block->segs && (block->subs[0] == nullptr) != (block->subs[1] == nullptr))
        block = block->subs[0] ? block->subs[0] : block->subs[1];
    return block;
}

superblock_t *TreeRoot(superblock_t *block)
{
    while (block->parent)
        block = block->parent;
    return block;
}

// Whether a seg filed from the level's area would pass through `box`: each
// side of the box that is not a side of the level's area is a halving line
// the seg must not reach across (the upper half takes the line itself).
static inline bool PassesThrough(const superblock_t *box, double x, double y)
{
    return (box->x1 == level_area.x1 || x >= box->x1) &&
           (box->x2 == level_area.x2 || x < box->x2) &&
           (box->y1 == level_area.y1 || y >= box->y1) && (box->y2 == level_area.y2 || y < box->y2);
}

// A tree may start below the level's area, at the box where the set it
// held before its last division began to branch: the boxes above would
// hold nothing but the way down. A seg that would not pass through that
// box (a cut landing a hair outside it) needs them after all: they are
// made, from the level's area down, and the root they end in is returned
// (their counts and extent come with the tree's summing).
static superblock_t *RootFor(superblock_t *root, const seg_t *seg)
{
    if (PassesThrough(root, seg->psx, seg->psy) && PassesThrough(root, seg->pex, seg->pey))
        return root;
    superblock_t *top = NewSuperBlock();
    top->x1 = level_area.x1;
    top->y1 = level_area.y1;
    top->x2 = level_area.x2;
    top->y2 = level_area.y2;
    for (superblock_t *box = top;;)
    {
        if (box->x2 - box->x1 <= 256 && box->y2 - box->y1 <= 256)
            InternalError("Superblock (%d,%d)-(%d,%d) is not within the level's area", root->x1,
                          root->y1, root->x2, root->y2);
        superblock_t half;
        ChildArea(box, 1, &half);
        int child = root->x1 >= half.x1 && root->y1 >= half.y1;
        ChildArea(box, child, &half);
        if (half.x1 == root->x1 && half.y1 == root->y1 && half.x2 == root->x2 &&
            half.y2 == root->y2)
        {
            box->subs[child] = root;
            root->parent = box;
            return top;
        }
        box = SuperChild(box, child);
    }
}

static inline void CountSeg(superblock_t *block, const seg_t *seg)
{
    int real = seg->linedef != nullptr;
    block->real_num += real;
    block->mini_num += 1 - real;
    block->changed = std::max(block->changed, seg->changed);
    ExtendSegBounds(block, seg);
}

void FileSeg(superblock_t *block, seg_t *seg)
{
    block = RootFor(TreeRoot(block), seg);
    seg->moved = 0;
    for (;;)
    {
        int width = block->x2 - block->x1;
        int height = block->y2 - block->y1;
        if (width <= 256 && height <= 256)
            break;

        int p1, p2;
        if (width >= height)
        {
            int x_mid = (block->x1 + block->x2) / 2;
            p1 = seg->psx >= x_mid;
            p2 = seg->pex >= x_mid;
        }
        else
        {
            int y_mid = (block->y1 + block->y2) / 2;
            p1 = seg->psy >= y_mid;
            p2 = seg->pey >= y_mid;
        }
        if (p1 != p2)
            break;
        block = SuperChild(block, p1);
    }
    PutSegInBox(block, seg);
}

void PutSegInBox(superblock_t *block, seg_t *seg)
{
    CountSeg(block, seg);
    seg->next = block->segs;
    seg->block = block;
    block->segs = seg;
}

void SumSuper(superblock_t *block)
{
    for (int num = 0; num < 2; num++)
    {
        superblock_t *sub = block->subs[num];
        if (!sub)
            continue;
        SumSuper(sub);
        block->real_num += sub->real_num;
        block->mini_num += sub->mini_num;
        block->changed = std::max(block->changed, sub->changed);
        block->seg_x1 = std::min(block->seg_x1, sub->seg_x1);
        block->seg_y1 = std::min(block->seg_y1, sub->seg_y1);
        block->seg_x2 = std::max(block->seg_x2, sub->seg_x2);
        block->seg_y2 = std::max(block->seg_y2, sub->seg_y2);
    }
}

void SplitSegInSuper(superblock_t *block, seg_t *seg)
{
    for (; block; block = block->parent)
    {
        // the seg and its new piece are about to change
        block->changed = choice_count;
        if (seg->linedef)
            block->real_num++;
        else
            block->mini_num++;
    }
}

int choice_count = 0;

void RecomputeSeg(seg_t *seg)
{
    seg->changed = choice_count;
    seg->psx = seg->start->x;
    seg->psy = seg->start->y;
    seg->pex = seg->end->x;
    seg->pey = seg->end->y;
    seg->pdx = seg->pex - seg->psx;
    seg->pdy = seg->pey - seg->psy;
    seg->p_length = sqrt(seg->pdx * seg->pdx + seg->pdy * seg->pdy);
    if (seg->p_length <= 0)
        InternalError("Seg %p has zero p_length.", (void *)seg);
    seg->p_perp = seg->psy * seg->pdx - seg->psx * seg->pdy;
    seg->p_para = -seg->psx * seg->pdx - seg->psy * seg->pdy;
}

static seg_t *CreateOneSeg(linedef_t *line, vertex_t *start, vertex_t *end, int side,
                           sector_t *sector)
{
    seg_t *seg = NewSeg();
    seg->start = start;
    seg->end = end;
    seg->linedef = line;
    seg->precious = line->is_precious != 0;
    seg->side = side;
    seg->sector = sector;
    seg->source_line = line;
    seg->index = -1;
    RecomputeSeg(seg);
    return seg;
}

static sector_t *SideSector(linedef_t *line, sidedef_t *side)
{
    if (!side->sector)
    {
        PrintWarn("Bad sidedef on linedef #%d (Z_CheckHeap error)\n", line->index);
        MarkSoftFailure(LIMIT_BAD_SIDE);
    }
    return side->sector;
}

superblock_t *CreateSegs()
{
    PrintVerbose("Creating Segs...\n");
    // the level's segs are all new: its choices count from the start
    choice_count = 0;

    int bw, bh;
    superblock_t *block = NewSuperBlock();
    GetBlockmapBounds(&block->x1, &block->y1, &bw, &bh);
    block->x2 = block->x1 + 128 * UtilRoundPOW2(bw);
    block->y2 = block->y1 + 128 * UtilRoundPOW2(bh);
    SetLevelArea(block->x1, block->y1, block->x2, block->y2);
    Ticker();

    for (int i = 0; i < num_linedefs; i++)
    {
        linedef_t *line = lev_linedefs[i];
        if (line->zero_len || line->overlap)
            continue;
        if (line->self_ref && cur_info->skip_self_ref)
            continue;

        double dx = line->end->x - line->start->x;
        double dy = line->end->y - line->start->y;
        if ((fabs(dx) >= 10000 || fabs(dy) >= 10000) && dx * dx + dy * dy >= 9e8)
            PrintWarn("Linedef #%d is VERY long, it may cause problems\n", line->index);

        seg_t *right = nullptr;
        if (line->right)
            right = CreateOneSeg(line, line->start, line->end, 0, SideSector(line, line->right));
        else
            PrintWarn("Linedef #%d has no right sidedef!\n", line->index);

        seg_t *left = nullptr;
        if (line->left)
        {
            left = CreateOneSeg(line, line->end, line->start, 1, SideSector(line, line->left));
        }
        else
        {
            if (line->two_sided)
            {
                PrintWarn("Linedef #%d is 2s but has no left sidedef\n", line->index);
                line->two_sided = 0;
            }
            if (line->window_effect)
                left = CreateOneSeg(line, line->end, line->start, 1, line->window_effect);
        }
        if (right && left)
        {
            right->partner = left;
            left->partner = right;
        }
        // Each box counts only its own segs until the tree is summed once.
        // The two sides of a line take the same way down, to the same box.
        if (right)
            FileSeg(block, right);
        if (left && right)
            PutSegInBox(right->block, left);
        else if (left)
            FileSeg(block, left);
    }
    SumSuper(block);
    return block;
}

// The segs' extent is kept exactly by AddSegToSuper (splitting a seg keeps
// its pieces within it), so the limits need no walk over the segs.
void FindLimits(superblock_t *block, bbox_t *bbox)
{
    bbox->minx = bbox->miny = 32767;
    bbox->maxx = bbox->maxy = -32768;
    if (block->real_num + block->mini_num == 0)
        return;
    bbox->minx = std::min(bbox->minx, (int)floor(block->seg_x1));
    bbox->miny = std::min(bbox->miny, (int)floor(block->seg_y1));
    bbox->maxx = std::max(bbox->maxx, (int)ceil(block->seg_x2));
    bbox->maxy = std::max(bbox->maxy, (int)ceil(block->seg_y2));
}

void CreateSubsecWorker(subsec_t *sub, superblock_t *block)
{
    while (block->segs)
    {
        seg_t *cur = block->segs;
        block->segs = cur->next;
        cur->block = nullptr;
        cur->next = sub->seg_list;
        sub->seg_list = cur;
    }
    for (int num = 0; num < 2; num++)
    {
        superblock_t *A = block->subs[num];
        if (!A)
            continue;
        CreateSubsecWorker(sub, A);
        if (A->real_num + A->mini_num > 0)
            InternalError("CreateSubsec: child %d not empty !", num);
        FreeSuper(A);
        block->subs[num] = nullptr;
    }
    block->real_num = block->mini_num = 0;
}
