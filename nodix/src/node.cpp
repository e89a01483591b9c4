// The BSP tree: recursive partitioning into nodes and convex subsectors,
// then clockwise ordering and numbering of each subsector's segs, and the
// integer, miniseg-free variant that normal nodes need.
#include "nodix/src/node.h"

#include "nodix/src/analyze.h"
#include "nodix/src/system.h"
#include "nodix/src/wad.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Every subsector's segs as it was made, in subsector order: when the
// subsectors are ordered at the end, their segs are long out of the cache
// and scattered, and following each list's links fetches them one by one.
// From these copies the next subsectors' segs are fetched ahead. (A seg
// added to a subsector later, by a cut of its partner, is only missed.)
static std::vector<seg_t *> made_segs;
static std::vector<size_t> made_ends;

static void CreateSubsec(subsec_t *sub, superblock_t *seg_list)
{
    CreateSubsecWorker(sub, seg_list);
    for (seg_t *cur = sub->seg_list; cur; cur = cur->next)
        made_segs.push_back(cur);
    made_ends.push_back(made_segs.size());
    double mid_x = 0, mid_y = 0;
    int total = 0;
    // a seg's ends hold its vertices' coordinates, and the segs were
    // just fetched; the vertices were not
    for (seg_t *cur = sub->seg_list; cur; cur = cur->next)
    {
        mid_x += cur->psx + cur->pex;
        mid_y += cur->psy + cur->pey;
        total += 2;
    }
    sub->mid_x = mid_x / total;
    sub->mid_y = mid_y / total;
}

static void MakeNodeLine(node_t *node, const seg_t *best)
{
    const linedef_t *line = best->linedef;
    const vertex_t *from = best->side ? line->end : line->start;
    const vertex_t *to = best->side ? line->start : line->end;
    node->x = (int)from->x;
    node->y = (int)from->y;
    node->dx = (int)to->x - node->x;
    node->dy = (int)to->y - node->y;

    // very long lines, and lines whose deltas do not fit the 16-bit fields,
    // are stored halved
    int wide = node->dx < -32768 || node->dx > 32767 || node->dy < -32768 || node->dy > 32767;
    if (best->p_length >= 30000 || wide)
    {
        if (node->dx && node->dy && ((node->dx & 1) || (node->dy & 1)))
            PrintMiniWarn("Loss of accuracy on VERY long node: (%d,%d) -> (%d,%d)\n", node->x,
                          node->y, node->x + node->dx, node->y + node->dy);
        node->too_long = 1;
    }
}

// A level's segs are its sides, cut where partition lines cross them, plus
// the minisegs that close its subsectors: 2.3 to 2.8 times the segs it
// starts with on every level of both IWADs. Lines that cross each other by
// the dozen make far more, and then the count grows with the square of the
// lines: a few hundred lines squeezed together give a quarter of a million
// segs, a few thousand take minutes and gigabytes. No sector map needs such
// a tree, so a level whose segs pass SEG_GROWTH times its first segs (plus
// SEG_GROWTH_SLACK, for small maps) fails as one that overflows its lumps.
constexpr int64_t SEG_GROWTH = 16;
constexpr int64_t SEG_GROWTH_SLACK = 4096;

// The most segs the current level may reach.
static int seg_ceiling;

static void SetSegCeiling(int first_segs)
{
    int64_t ceiling = SEG_GROWTH * first_segs + SEG_GROWTH_SLACK;
    seg_ceiling = (int)(ceiling < SEG_DROPPED ? ceiling : SEG_DROPPED);
}

// Seg numbers stay below the mark of a seg left out of the lumps, vertex
// numbers below the bit that flags a GL vertex: past either, the written
// lumps would silently lose or confuse records. Checked after every
// division, so that a level stops growing once it can no longer be stored,
// or once it has grown past any sensible tree.
static int OverCapacity()
{
    if (num_segs > seg_ceiling)
    {
        if (seg_ceiling < SEG_DROPPED)
            PrintWarn("More than %d segs: this level's lines cross each other far too often\n",
                      seg_ceiling);
        MarkHardFailure(LIMIT_GL_SEGS);
    }
    else if (num_gl_vert >= IS_GL_VERTEX)
        MarkHardFailure(LIMIT_GL_VERT);
    else if (num_normal_vert >= IS_GL_VERTEX)
        MarkHardFailure(LIMIT_VERTEXES);
    else
        return 0;
    return 1;
}

// Whether a tree being filled (not yet summed) holds no seg: its boxes are
// made only on the way to a seg, so any half means one.
static bool IsEmptyTree(const superblock_t *root)
{
    return !root->segs && !root->subs[0] && !root->subs[1];
}

int BuildNodes(superblock_t *seg_list, node_t **N, subsec_t **S, int depth, bbox_t *bbox)
{
    *N = nullptr;
    *S = nullptr;
    if (cur_comms->cancelled)
        return NODIX_E_CANCELLED;
    if (depth == 0)
        SetSegCeiling(num_segs);

    seg_t *best = PickNode(seg_list, depth, bbox);
    if (!best)
    {
        if (cur_comms->cancelled)
            return NODIX_E_CANCELLED;
        subsec_t *sub = NewSubsec();
        sub->index = num_subsecs - 1;
        CreateSubsec(sub, seg_list);
        *S = sub;
        return NODIX_E_OK;
    }

    // The new trees start where the set begins to branch, not with the
    // empty boxes above it; their segs lie within it.
    superblock_t *top = TreeTop(seg_list);
    superblock_t *lefts = NewSuperBlock();
    superblock_t *rights = NewSuperBlock();
    lefts->x1 = rights->x1 = top->x1;
    lefts->y1 = rights->y1 = top->y1;
    lefts->x2 = rights->x2 = top->x2;
    lefts->y2 = rights->y2 = top->y2;

    intersection_t *cut_list = nullptr;
    SeparateSegs(top, best, lefts, rights, &cut_list);
    lefts = TreeRoot(lefts);
    rights = TreeRoot(rights);
    if (IsEmptyTree(rights))
        InternalError("Separated seg-list has no RIGHT side");
    if (IsEmptyTree(lefts))
        InternalError("Separated seg-list has no LEFT side");
    Ticker();
    AddMinisegs(best, lefts, rights, cut_list);
    lefts = TreeRoot(lefts);
    rights = TreeRoot(rights);
    SumSuper(lefts);
    SumSuper(rights);
    if (OverCapacity())
    {
        FreeSuper(lefts);
        FreeSuper(rights);
        return BUILD_OVERFLOWED;
    }

    node_t *node = NewNode();
    *N = node;
    MakeNodeLine(node, best);
    FindLimits(lefts, &node->l.bounds);
    FindLimits(rights, &node->r.bounds);

    int ret = BuildNodes(lefts, &node->l.node, &node->l.subsec, depth + 1, &node->l.bounds);
    FreeSuper(lefts);
    if (ret != NODIX_E_OK)
    {
        FreeSuper(rights);
        return ret;
    }
    ret = BuildNodes(rights, &node->r.node, &node->r.subsec, depth + 1, &node->r.bounds);
    FreeSuper(rights);
    return ret;
}

constexpr int PLAIN_WALL_SCORE = 3;

static int SegScore(const seg_t *seg)
{
    if (!seg->linedef)
        return 0;
    if (seg->linedef->window_effect)
        return 1;
    if (seg->linedef->self_ref)
        return 2;
    return PLAIN_WALL_SCORE;
}

static void NumberSegs(subsec_t *sub)
{
    sub->seg_count = 0;
    for (seg_t *cur = sub->seg_list; cur; cur = cur->next)
    {
        cur->index = num_complete_seg++;
        sub->seg_count++;
    }
}

// A cheap stand-in for the angle of (dx, dy) in degrees: it rises over
// [0, 4) as the angle does over [0, 360) (with the same exact quarters
// where dx is 0), and never faster than the angle in radians. So stand-ins
// further apart than ANGLE_CLEAR come from angles more than ANG_EPSILON
// degrees apart, in the same order.
static double PseudoAngle(double dx, double dy)
{
    if (dx == 0)
        return dy > 0 ? 1.0 : 3.0;
    double p = dy / (fabs(dx) + fabs(dy));
    if (dx < 0)
        return 2.0 - p;
    return dy < 0 ? 4.0 + p : p;
}

constexpr double ANGLE_CLEAR = 1e-4;

// A seg of the subsector being ordered, with its angle's stand-in and its
// true angle once needed (NaN until then).
struct seg_order_t
{
    double pseudo;
    double angle;
    seg_t *seg;
};

static void ClockwiseOrder(subsec_t *sub)
{
    // kept from one subsector to the next: a build orders many thousands
    static std::vector<seg_order_t> order;
    order.clear();
    for (seg_t *cur = sub->seg_list; cur; cur = cur->next)
        order.push_back({PseudoAngle(cur->psx - sub->mid_x, cur->psy - sub->mid_y), NAN, cur});
    int total = (int)order.size();
    // the true angle (an atan2) only where two stand-ins lie too close
    auto angle = [sub](seg_order_t &k) {
        if (std::isnan(k.angle))
            k.angle = UtilComputeAngle(k.seg->psx - sub->mid_x, k.seg->psy - sub->mid_y);
        return k.angle;
    };
    auto less = [&](seg_order_t &a, seg_order_t &b) {
        if (b.pseudo - a.pseudo > ANGLE_CLEAR)
            return true;
        if (a.pseudo - b.pseudo > ANGLE_CLEAR)
            return false;
        return angle(a) + ANG_EPSILON < angle(b);
    };

    // Insertion sort, largest angle first, nearly equal angles keep their
    // order. "Nearly equal" is not transitive, so the result depends on
    // the pairs compared: these are exactly the pairs a swap-by-swap sort
    // that steps back after each swap compares, less its steps forward
    // again over pairs already found in order (the comparison is
    // asymmetric, so those always find them in order once more).
    for (int i = 1; i < total; i++)
    {
        seg_order_t x = order[i];
        int j = i;
        for (; j > 0 && less(order[j - 1], x); j--)
            order[j] = order[j - 1];
        order[j] = x;
    }

    // the first seg of the highest score leads; nothing beats a plain wall
    int first = 0, best_score = -1;
    for (int k = 0; k < total && best_score < PLAIN_WALL_SCORE; k++)
    {
        int score = SegScore(order[k].seg);
        if (score > best_score)
        {
            first = k;
            best_score = score;
        }
    }

    // the list runs from the leader round to the seg before it
    seg_t **link = &sub->seg_list;
    for (int k = first; k < total; k++)
    {
        *link = order[k].seg;
        link = &order[k].seg->next;
    }
    for (int k = 0; k < first; k++)
    {
        *link = order[k].seg;
        link = &order[k].seg->next;
    }
    *link = nullptr;
}

static void SanityCheckClosed(const subsec_t *sub)
{
    int gaps = 0, total = 0;
    for (const seg_t *cur = sub->seg_list; cur; cur = cur->next)
    {
        const seg_t *next = cur->next ? cur->next : sub->seg_list;
        if (cur->pex != next->psx || cur->pey != next->psy)
            gaps++;
        total++;
    }
    if (gaps > 0)
        PrintMiniWarn("Subsector #%d near (%1.1f,%1.1f) is not closed (%d gaps, %d segs)\n",
                      sub->index, sub->mid_x, sub->mid_y, gaps, total);
}

static void SanityCheckSameSector(const subsec_t *sub)
{
    const seg_t *compare;
    for (compare = sub->seg_list; compare; compare = compare->next)
        if (compare->sector && !compare->sector->coalesce)
            break;
    if (!compare)
        return;

    for (const seg_t *cur = compare->next; cur; cur = cur->next)
    {
        if (!cur->sector || cur->sector == compare->sector || cur->sector->coalesce)
            continue;
        if (compare->sector->warned_facing == cur->sector->index)
            continue;
        compare->sector->warned_facing = cur->sector->index;
        if (cur->linedef)
            PrintMiniWarn("Sector #%d has sidedef facing #%d (line #%d) near (%1.0f,%1.0f).\n",
                          compare->sector->index, cur->sector->index, cur->linedef->index,
                          sub->mid_x, sub->mid_y);
        else
            PrintMiniWarn("Sector #%d has sidedef facing #%d near (%1.0f,%1.0f).\n",
                          compare->sector->index, cur->sector->index, sub->mid_x, sub->mid_y);
    }
}

static void SanityCheckHasRealSeg(const subsec_t *sub)
{
    for (const seg_t *cur = sub->seg_list; cur; cur = cur->next)
        if (cur->linedef)
            return;
    InternalError("Subsector #%d near (%1.1f,%1.1f) has no real seg !", sub->index,
                  sub->mid_x, sub->mid_y);
}

void ForgetMadeSubsecs()
{
    std::vector<seg_t *>().swap(made_segs);
    std::vector<size_t>().swap(made_ends);
}

// Fetches ahead the segs of subsector `i` and the linedefs of `j`, whose
// segs were fetched before.
static void FetchAhead(int i, int j)
{
    if (i < (int)made_ends.size())
        for (size_t k = i ? made_ends[i - 1] : 0; k < made_ends[i]; k++)
            __builtin_prefetch(made_segs[k]);
    if (j < (int)made_ends.size())
        for (size_t k = j ? made_ends[j - 1] : 0; k < made_ends[j]; k++)
            __builtin_prefetch(made_segs[k]->linedef);
}

constexpr int FETCH_SEGS_AHEAD = 4;
constexpr int FETCH_LINES_AHEAD = 2;

void ClockwiseBspTree(node_t *)
{
    Ticker();
    for (int i = 0; i < FETCH_SEGS_AHEAD; i++)
        FetchAhead(i, num_subsecs);
    for (int i = 0; i < num_subsecs; i++)
    {
        FetchAhead(i + FETCH_SEGS_AHEAD, i + FETCH_LINES_AHEAD);
        subsec_t *sub = subsecs[i];
        ClockwiseOrder(sub);
        NumberSegs(sub);
        SanityCheckClosed(sub);
        SanityCheckSameSector(sub);
        SanityCheckHasRealSeg(sub);
    }
    ForgetMadeSubsecs();
}

// Keeps only the segs that `keep` accepts, in order; the others are
// dropped from the written lumps.
template <typename Keep>
static void FilterSegs(subsec_t *sub, Keep keep)
{
    seg_t **link = &sub->seg_list;
    while (*link)
    {
        seg_t *cur = *link;
        if (keep(cur))
        {
            cur->index = -1;
            link = &cur->next;
        }
        else
        {
            cur->index = SEG_DROPPED;
            *link = cur->next;
        }
    }
}

void NormaliseBspTree(node_t *)
{
    Ticker();
    num_complete_seg = 0;
    for (int i = 0; i < num_subsecs; i++)
    {
        subsec_t *sub = subsecs[i];
        FilterSegs(sub, [](const seg_t *seg) { return seg->linedef != nullptr; });
        if (!sub->seg_list)
            InternalError("Subsector %d normalised to being EMPTY", sub->index);
        NumberSegs(sub);
    }
}

static void RoundOffSubsector(subsec_t *sub)
{
    int real_total = 0;
    seg_t *last_real_degen = nullptr;
    for (seg_t *cur = sub->seg_list; cur; cur = cur->next)
    {
        if (cur->start->normal_dup)
            cur->start = cur->start->normal_dup;
        if (cur->end->normal_dup)
            cur->end = cur->end->normal_dup;

        if (IRound(cur->start->x) == IRound(cur->end->x) &&
            IRound(cur->start->y) == IRound(cur->end->y))
        {
            cur->degenerate = 1;
            if (cur->linedef)
                last_real_degen = cur;
            continue;
        }
        if (cur->linedef)
            real_total++;
    }
    if (real_total == 0)
    {
        if (!last_real_degen)
            InternalError("Subsector %d rounded off with NO real segs", sub->index);
        last_real_degen->end = NewVertexDegenerate(last_real_degen->start, last_real_degen->end);
        last_real_degen->degenerate = 0;
    }
    FilterSegs(sub, [](const seg_t *seg) { return !seg->degenerate; });
    if (!sub->seg_list)
        InternalError("Subsector %d rounded off to being EMPTY", sub->index);
    NumberSegs(sub);
}

void RoundOffBspTree(node_t *)
{
    num_complete_seg = 0;
    Ticker();
    for (int i = 0; i < num_subsecs; i++)
        RoundOffSubsector(subsecs[i]);
}

int ComputeBspHeight(node_t *node)
{
    if (!node)
        return 1;
    int right = ComputeBspHeight(node->r.node);
    int left = ComputeBspHeight(node->l.node);
    return 1 + (right > left ? right : left);
}
