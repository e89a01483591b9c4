// Segs and their superblock quad-tree, the partition choice over it, and
// the division of a seg set by a partition with its minisegs.
#ifndef NODIX_SEG_H
#define NODIX_SEG_H

#include "nodix/src/level.h"
#include "nodix/src/system.h"

#include <cmath>

// The distance of a point from the partition's line, or a stand-in of the
// same sign when it lies beyond twice the on-line tolerance: the tests of a
// seg's side compare only with the tolerance and with 0, so the division
// can wait for a crossing and the partition choice needs no division at
// all. (The bound is exact, being a power of two times the length, and a
// correctly rounded quotient keeps the comparison.)
inline double SideDist(const seg_t *part, double x, double y)
{
    double num = x * part->pdy - y * part->pdx + part->p_perp;
    if (std::fabs(num) >= 2 * DIST_EPSILON * part->p_length)
        return std::copysign(1.0, num);
    return num / part->p_length;
}

struct superblock_t
{
    superblock_t *parent;
    int x1, y1, x2, y2;
    superblock_t *subs[2];
    int real_num;
    int mini_num;
    seg_t *segs;
    // the extent of every seg in this box and below: lets the partition
    // search settle a box that its nominal area would leave undecided
    double seg_x1, seg_y1, seg_x2, seg_y2;
    // the box whose segs and counts stand for this one in the partition
    // search: itself, or the one half of a box that holds no segs itself
    superblock_t *answer;
    // the latest `changed` of the segs in this box and below
    int changed;
    // the partition search's packed copy of the segs this box holds
    // itself: `own_count` groups of four from `own_first` of its table,
    // made for the search numbered `own_search`
    int own_first, own_count, own_search;
};

struct intersection_t
{
    intersection_t *next, *prev;
    vertex_t *vertex;
    double along_dist;
    int self_ref;
    sector_t *before;
    sector_t *after;
    // segs lying on the partition whose span begins or ends here: between
    // such a pair the line is already covered and needs no miniseg
    int covers_begun;
    int covers_ended;
};

constexpr double MARGIN = 6.0;

// Whether numerator / length lies within DIST_EPSILON of zero. The scaled
// bounds are exact (powers of two) and a correctly rounded quotient keeps
// the comparison, so only the narrow band between them needs the division.
inline bool NearLine(double num, double length)
{
    double mag = fabs(num);
    if (mag <= DIST_EPSILON * length)
        return true;
    if (mag >= 2 * DIST_EPSILON * length)
        return false;
    return fabs(num / length) <= DIST_EPSILON;
}

// The side of the partition's line on which every seg in `block` and below
// lies, at least MARGIN away (more than IFFY_LEN: no seg of it splits, nor
// comes near), or 0. The test runs on the extent of the box's segs rather
// than its nominal area: a subset of it, so every box the nominal test
// settles is settled too, and the sides are those the segs would give one
// by one. Always inlined: the partition search calls it for every box of
// every walk.
__attribute__((always_inline)) inline int SegsOnLineSide(const superblock_t *block,
                                                         const seg_t *part)
{
    double x1 = block->seg_x1 - MARGIN;
    double y1 = block->seg_y1 - MARGIN;
    double x2 = block->seg_x2 + MARGIN;
    double y2 = block->seg_y2 + MARGIN;
    int p1, p2;

    if (part->pdx == 0)
    {
        p1 = (x1 > part->psx) ? +1 : -1;
        p2 = (x2 > part->psx) ? +1 : -1;
        if (part->pdy < 0)
        {
            p1 = -p1;
            p2 = -p2;
        }
    }
    else if (part->pdy == 0)
    {
        p1 = (y1 < part->psy) ? +1 : -1;
        p2 = (y2 < part->psy) ? +1 : -1;
        if (part->pdx < 0)
        {
            p1 = -p1;
            p2 = -p2;
        }
    }
    else
    {
        double n1, n2;
        if (part->pdx * part->pdy <= 0)
        {
            n1 = x1 * part->pdy - y1 * part->pdx + part->p_perp;
            n2 = x2 * part->pdy - y2 * part->pdx + part->p_perp;
        }
        else
        {
            n1 = x1 * part->pdy - y2 * part->pdx + part->p_perp;
            n2 = x2 * part->pdy - y1 * part->pdx + part->p_perp;
        }
        if (NearLine(n1, part->p_length) || NearLine(n2, part->p_length))
            return 0;
        // the quotient keeps the numerator's sign
        p1 = (n1 >= 0) ? +1 : -1;
        p2 = (n2 >= 0) ? +1 : -1;
    }
    return (p1 == p2) ? p1 : 0;
}

superblock_t *NewSuperBlock();
superblock_t *CreateSegs();
// Every tree's boxes are halvings of the level's area (CreateSegs sets it).
void SetLevelArea(int x1, int y1, int x2, int y2);
// The box where a tree begins to branch or holds segs: the boxes above it
// hold only the way down to it.
superblock_t *TreeTop(superblock_t *block);
// The root of the tree holding `block`. Filing a seg may add boxes above a
// tree's root (see FileSeg), so holders of a root ask for it again.
superblock_t *TreeRoot(superblock_t *block);
// The half `child` of a box, made when missing.
superblock_t *SuperChild(superblock_t *block, int child);
// While a tree is filled, each box counts only the segs it holds itself:
// FileSeg files a seg from the top of the tree holding `block` down to the
// box that holds it, PutSegInBox into a known box. SumSuper then adds the
// halves' counts and extents into every box, once for the whole tree. A
// tree that starts below the level's area grows the boxes above when the
// seg would not pass through its root.
void FileSeg(superblock_t *block, seg_t *seg);
void PutSegInBox(superblock_t *block, seg_t *seg);
void SumSuper(superblock_t *block);
void SplitSegInSuper(superblock_t *block, seg_t *seg);
void FreeSuper(superblock_t *block);
void FreeQuickAllocSupers();
void FindLimits(superblock_t *block, bbox_t *bbox);
void CreateSubsecWorker(subsec_t *sub, superblock_t *block);
void RecomputeSeg(seg_t *seg);

seg_t *PickNode(superblock_t *seg_list, int depth, const bbox_t *bbox);
// Frees the partition search's working tables, kept from choice to choice.
void FreePickScratch();

// How the partition search classes the segs of a box before it scores the
// rest one by one: with the processor's widest vectors it can use, with
// the vectors every target has, or not at all (every seg scored alone).
// The choice changes only the speed; tests compare the ways.
enum seg_classing_e
{
    CLASSING_BEST,
    CLASSING_NARROW,
    CLASSING_NONE
};
void SetSegClassing(seg_classing_e how);

// Divides the tree below `seg_list` into `lefts` and `rights`, which have
// its area (their roots may grow above it: see FileSeg), and then
// AddMinisegs closes the line between them: both file uncounted, and the
// caller sums the two trees after.
void SeparateSegs(superblock_t *seg_list, seg_t *part, superblock_t *lefts,
                  superblock_t *rights, intersection_t **cut_list);
void AddMinisegs(seg_t *part, superblock_t *lefts, superblock_t *rights,
                 intersection_t *cut_list);
void FreeQuickAllocCuts();
// Forgets the level's crossings of linedefs and the count of its divisions.
void FreeCrossings();

#endif
