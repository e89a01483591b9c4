// The partition choice: every seg on a linedef is scored as a candidate
// line against the superblock tree of the set, whole boxes on one side
// counted at once; a fast mode tries only the middle horizontal and
// vertical lines of large sets.
#include "nodix/src/seg.h"

#include "nodix/src/system.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

struct eval_info_t
{
    int64_t cost;
    int splits;
    int iffy;
    int near_miss;
    int real_left, real_right;
    int mini_left, mini_right;
    // The same walk can also score the candidate's partner: the line run
    // the other way, whose sides are swapped. Only the near misses weigh
    // differently; `mirror_cost` takes the partner's.
    int mirror_broken;
    int64_t mirror_cost;
};

// Costs are 64-bit: the products of factor and the per-seg terms overflow
// 32 bits on large sets.
constexpr int64_t COST_MAX = INT64_MAX;
constexpr int64_t NO_MIRROR = INT64_MIN;
constexpr int FAST_THRESHOLD = 200;
// When neither middle line qualifies, the fast choice searches a set of
// more than FAST_SEARCH_LIMIT segs on linedefs with only about
// FAST_SEARCH_CANDIDATES candidates, spread evenly over it. The largest set
// that any Freedoom level leaves to this search holds 221 such segs, so no
// real level meets the bound. A hostile level (thousands of lines crossing
// at odd angles) has sets of tens of thousands, and the full search is
// quadratic in the set: hours for its first choice alone.
constexpr int FAST_SEARCH_LIMIT = 1024;
constexpr int FAST_SEARCH_CANDIDATES = 256;

static const int depth_counts[7] = {248, 100, 30, 10, 6, 4, 2};

static inline void CountOnLine(const seg_t *check, const seg_t *part, eval_info_t *info)
{
    double dot = check->pdx * part->pdx + check->pdy * part->pdy;
    // at right angles both directions count it right: no mirror image
    if (dot == 0)
        info->mirror_broken = 1;
    if (dot < 0)
    {
        if (check->linedef)
            info->real_left++;
        else
            info->mini_left++;
    }
    else
    {
        if (check->linedef)
            info->real_right++;
        else
            info->mini_right++;
    }
}

// What cutting a seg costs (more on a precious linedef), and touching a
// precious one with the line.
static inline int64_t CutCost(int precious)
{
    return (int64_t)cur_info->factor * (precious ? 10000 : 100);
}

static inline int64_t TouchCost() { return (int64_t)cur_info->factor * 4000; }

static inline int64_t NearCost(double q, int factor, int weight)
{
    double qnty = IFFY_LEN / q;
    return (int)((qnty * qnty - 1.0) * factor * weight);
}

// The segs a box holds itself, packed four by four for the cost walk:
// every candidate of a choice walks the same boxes, and most of their segs
// need nothing but counting. Those lie well away from the line at both
// ends (one side, or cut well away from both ends), touch it with one end
// and lie well away with the other, or lie on it; they are classed and
// counted four at a time without a branch. The few others are scored one
// by one. The table is made anew for each choice, a box when a walk first
// meets it.
constexpr int LANES = 4;

struct seg_quad_t
{
    double sx[LANES], sy[LANES], ex[LANES], ey[LANES];
    double dx[LANES], dy[LANES];
    // all ones in a lane holding a real seg, or a miniseg
    int64_t real[LANES], mini[LANES];
    // what cutting the seg costs, and touching it with the line (precious
    // linedefs cost more, or only they cost)
    int64_t cut_cost[LANES], touch_cost[LANES];
    // the source linedef's number in both halves (a lane is equal when
    // both halves are, which the narrowest vectors can compare): a seg on
    // the candidate's own line lies on it whatever its ends say
    int64_t line[LANES];
    // null in the lanes past a box's last seg
    const seg_t *seg[LANES];
};

template <typename T> struct scratch_t
{
    T *data = nullptr;
    size_t size = 0, capacity = 0;

    void Free()
    {
        if (data)
            UtilFree(data);
        *this = {};
    }

    // Room for `count` in all, the contents unset and the size as it is.
    void Reserve(size_t count)
    {
        if (count > capacity)
        {
            capacity = std::max(2 * capacity, count + 256);
            data = (T *)UtilRealloc(data, capacity * sizeof(T));
        }
    }

    // Room for `count` more, their contents unset; gives the first.
    T *Grow(size_t count)
    {
        Reserve(size + count);
        size += count;
        return data + size - count;
    }
};

static scratch_t<seg_quad_t> own_quads;
// the lanes of each quad of a box that were not classed
struct lane_marks_t
{
    int64_t lanes[LANES];
};
static scratch_t<lane_marks_t> unclassed;
static int own_search = 0;

void FreePickScratch()
{
    own_quads.Free();
    unclassed.Free();
}

static inline int64_t LineKey(const linedef_t *line)
{
    return (int64_t)((uint64_t)(uint32_t)line->index << 32 | (uint32_t)line->index);
}

static void PackOwnSegs(superblock_t *block)
{
    const int64_t cut_cost[2] = {CutCost(0), CutCost(1)};
    const int64_t touch_cost[2] = {0, TouchCost()};
    size_t first = own_quads.size;
    seg_quad_t *quad = nullptr;
    int lane = LANES;
    for (const seg_t *seg = block->segs; seg; seg = seg->next, lane++)
    {
        if (lane == LANES)
        {
            quad = own_quads.Grow(1);
            lane = 0;
        }
        quad->sx[lane] = seg->psx;
        quad->sy[lane] = seg->psy;
        quad->ex[lane] = seg->pex;
        quad->ey[lane] = seg->pey;
        quad->dx[lane] = seg->pdx;
        quad->dy[lane] = seg->pdy;
        quad->real[lane] = seg->linedef ? -1 : 0;
        quad->mini[lane] = seg->linedef ? 0 : -1;
        quad->cut_cost[lane] = cut_cost[seg->precious];
        quad->touch_cost[lane] = touch_cost[seg->precious];
        quad->line[lane] = LineKey(seg->source_line);
        quad->seg[lane] = seg;
    }
    // the lanes past the last seg count nowhere: they hold the first lane's
    // ends, and no seg
    for (; quad && lane < LANES; lane++)
    {
        quad->sx[lane] = quad->sx[0];
        quad->sy[lane] = quad->sy[0];
        quad->ex[lane] = quad->ex[0];
        quad->ey[lane] = quad->ey[0];
        quad->dx[lane] = quad->dx[0];
        quad->dy[lane] = quad->dy[0];
        quad->real[lane] = quad->mini[lane] = 0;
        quad->cut_cost[lane] = quad->touch_cost[lane] = 0;
        quad->line[lane] = quad->line[0];
        quad->seg[lane] = nullptr;
    }
    block->own_first = (int)first;
    block->own_count = (int)(own_quads.size - first);
    block->own_search = own_search;
    unclassed.Reserve(block->own_count);
}

// What the classed segs of a box add up to.
struct class_sums_t
{
    int64_t real_left, real_right, mini_left, mini_right;
    int64_t splits, cost;
    int mirror_broken;
    // whether any lane was left unclassed
    int unclassed;
};

// Classes and counts the box's segs, and marks in `unclassed` the lanes
// left for the scalar scoring. A seg's numerators are its ends' distances
// from the line times its length. An end lies well away at IFFY_LEN or
// more, and on the line at half DIST_EPSILON or less: on that scale both
// bounds are exact (powers of two times the length), and a correctly
// rounded quotient keeps such a comparison, so each class is the one the
// scalar scoring would give, without a division. The ends in the bands
// between are left to it. Every lane rounds as scalar arithmetic does (no
// fused multiply-add), so the numerators are those it computes.
template <int WIDTH> struct vectors_t
{
    typedef double d __attribute__((vector_size(WIDTH * sizeof(double))));
    typedef int64_t i __attribute__((vector_size(WIDTH * sizeof(int64_t))));
    typedef int32_t halves __attribute__((vector_size(WIDTH * sizeof(int64_t))));
};

// `WIDTH` lanes of a quad's field (the quads are aligned for no more than
// 16 bytes: wider loads need no more on the processors that have them).
template <typename V, typename T>
__attribute__((always_inline)) static inline void LoadLanes(V *lanes, const T *field)
{
    memcpy(lanes, field, sizeof(*lanes));
}

template <int WIDTH>
__attribute__((always_inline)) static inline void ClassLanes(const seg_quad_t *quad, int count,
                                                             const seg_t *part,
                                                             class_sums_t *sums)
{
    typedef typename vectors_t<WIDTH>::d lanes_d;
    typedef typename vectors_t<WIDTH>::i lanes_i;
    typedef typename vectors_t<WIDTH>::halves lanes_h;
    const double far = IFFY_LEN * part->p_length;
    const double on = DIST_EPSILON / 2 * part->p_length;
    const lanes_d zero = {};
    const lanes_d pdx = zero + part->pdx, pdy = zero + part->pdy, perp = zero + part->p_perp;
    const lanes_d far_right = zero + far, far_left = zero - far, on_bound = zero + on;
    const lanes_i magnitude = (lanes_i){} + INT64_MAX;
    const lanes_h line = (lanes_h)((lanes_i){} + LineKey(part->source_line));
    lanes_i real_left = {}, real_right = {}, mini_left = {}, mini_right = {};
    lanes_i splits = {}, cost = {}, broken = {}, left_over = {};
    lane_marks_t *marks = unclassed.data;
    for (const seg_quad_t *end = quad + count; quad < end; quad++, marks++)
        for (int lane = 0; lane < LANES; lane += WIDTH)
        {
            lanes_d sx, sy, ex, ey, dx, dy;
            lanes_i seg_line, real, mini, cut_cost, touch_cost;
            LoadLanes(&sx, quad->sx + lane);
            LoadLanes(&sy, quad->sy + lane);
            LoadLanes(&ex, quad->ex + lane);
            LoadLanes(&ey, quad->ey + lane);
            LoadLanes(&dx, quad->dx + lane);
            LoadLanes(&dy, quad->dy + lane);
            LoadLanes(&seg_line, quad->line + lane);
            LoadLanes(&real, quad->real + lane);
            LoadLanes(&mini, quad->mini + lane);
            LoadLanes(&cut_cost, quad->cut_cost + lane);
            LoadLanes(&touch_cost, quad->touch_cost + lane);
            lanes_d na = sx * pdy - sy * pdx + perp;
            lanes_d nb = ex * pdy - ey * pdx + perp;
            lanes_d lo = na < nb ? na : nb;
            lanes_d hi = na < nb ? nb : na;
            lanes_i hi_right = hi >= far_right, lo_right = lo >= far_right;
            lanes_i lo_left = lo <= far_left, hi_left = hi <= far_left;
            lanes_i lo_on = (lanes_d)((lanes_i)lo & magnitude) <= on_bound;
            lanes_i hi_on = (lanes_d)((lanes_i)hi & magnitude) <= on_bound;
            lanes_i same = (lanes_i)((lanes_h)seg_line == line);
            // a seg on the line counts on the side its direction gives
            lanes_d dot = dx * pdx + dy * pdy;
            lanes_i backward = dot < zero;
            lanes_i on_line = same | (lo_on & hi_on);
            lanes_i right = (~same & hi_right & (lo_right | lo_on)) | (on_line & ~backward);
            lanes_i left = (~same & lo_left & (hi_left | hi_on)) | (on_line & backward);
            lanes_i cut = ~same & lo_left & hi_right;
            lanes_i touch = ~same & ((hi_right & lo_on) | (lo_left & hi_on));
            lanes_i any = real | mini;

            // (a lane's mask is -1: subtracting it counts one)
            real_left -= left & real;
            real_right -= right & real;
            mini_left -= left & mini;
            mini_right -= right & mini;
            splits -= cut & any;
            cost += (cut & cut_cost) + (touch & touch_cost);
            broken |= on_line & (dot == zero) & any;
            lanes_i left_alone = ~(right | left | cut);
            memcpy(marks->lanes + lane, &left_alone, sizeof(left_alone));
            left_over |= left_alone;
        }
    sums->real_left = sums->real_right = sums->mini_left = sums->mini_right = 0;
    sums->splits = sums->cost = 0;
    sums->mirror_broken = sums->unclassed = 0;
    for (int lane = 0; lane < WIDTH; lane++)
    {
        sums->real_left += real_left[lane];
        sums->real_right += real_right[lane];
        sums->mini_left += mini_left[lane];
        sums->mini_right += mini_right[lane];
        sums->splits += splits[lane];
        sums->cost += cost[lane];
        sums->mirror_broken |= broken[lane] != 0;
        sums->unclassed |= left_over[lane] != 0;
    }
}

// The classing is built twice: for the vectors that every processor of the
// target has, and for the wider ones of those that have them, chosen when
// the program starts. With none, every seg is scored one by one.
static void ClassNarrow(const seg_quad_t *quad, int count, const seg_t *part, class_sums_t *sums)
{
    ClassLanes<2>(quad, count, part, sums);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define NODIX_WIDE_VECTORS 1
__attribute__((target("avx2"))) static void ClassWide(const seg_quad_t *quad, int count,
                                                       const seg_t *part, class_sums_t *sums)
{
    ClassLanes<4>(quad, count, part, sums);
}
#endif

static void ClassNone(const seg_quad_t *, int count, const seg_t *, class_sums_t *sums)
{
    *sums = {};
    sums->unclassed = 1;
    for (int num = 0; num < count; num++)
        for (int lane = 0; lane < LANES; lane++)
            unclassed.data[num].lanes[lane] = -1;
}

typedef void (*class_segs_f)(const seg_quad_t *, int, const seg_t *, class_sums_t *);

static class_segs_f ClassingFor(seg_classing_e how)
{
    if (how == CLASSING_NONE)
        return ClassNone;
#ifdef NODIX_WIDE_VECTORS
    __builtin_cpu_init();
    if (how == CLASSING_BEST && __builtin_cpu_supports("avx2"))
        return ClassWide;
#endif
    return ClassNarrow;
}

static class_segs_f class_segs = ClassingFor(CLASSING_BEST);

void SetSegClassing(seg_classing_e how)
{
    class_segs = ClassingFor(how);
}

// Scores one seg that the classing left: its ends lie in a band near the
// line or near the far bounds.
static void ScoreNearSeg(const seg_t *check, const seg_t *part, eval_info_t *info,
                         int64_t *cost, int64_t *mirror_cost)
{
    if (check->source_line == part->source_line)
    {
        CountOnLine(check, part, info);
        return;
    }
    const int factor = cur_info->factor;
    const double length = part->p_length;
    double a = (check->psx * part->pdy - check->psy * part->pdx + part->p_perp) / length;
    double b = (check->pex * part->pdy - check->pey * part->pdx + part->p_perp) / length;
    double fa = fabs(a), fb = fabs(b);
    if (fa <= DIST_EPSILON && fb <= DIST_EPSILON)
    {
        CountOnLine(check, part, info);
        return;
    }
    int precious = check->precious;
    if (precious && (fa <= DIST_EPSILON || fb <= DIST_EPSILON))
    {
        *cost += TouchCost();
        *mirror_cost += TouchCost();
    }

    if (a <= -DIST_EPSILON || b <= -DIST_EPSILON)
    {
        if (a >= DIST_EPSILON || b >= DIST_EPSILON)
        {
            info->splits++;
            int64_t split = CutCost(precious);
            if (fa < IFFY_LEN || fb < IFFY_LEN)
            {
                info->iffy++;
                split += NearCost(fa < fb ? fa : fb, factor, 140);
            }
            *cost += split;
            *mirror_cost += split;
            return;
        }
        if (check->linedef)
            info->real_left++;
        else
            info->mini_left++;
        if ((a <= -IFFY_LEN && b <= -IFFY_LEN) || (a >= -DIST_EPSILON && b <= -IFFY_LEN) ||
            (b >= -DIST_EPSILON && a <= -IFFY_LEN))
            return;
        info->near_miss++;
        double q = (a >= -DIST_EPSILON || b >= -DIST_EPSILON) ? -(a < b ? a : b)
                                                               : -(a > b ? a : b);
        *cost += NearCost(q, factor, 70);
        *mirror_cost += NearCost(q, factor, 100);
        return;
    }

    if (check->linedef)
        info->real_right++;
    else
        info->mini_right++;
    if ((a >= IFFY_LEN && b >= IFFY_LEN) || (a <= DIST_EPSILON && b >= IFFY_LEN) ||
        (b <= DIST_EPSILON && a >= IFFY_LEN))
        return;
    info->near_miss++;
    double q = (a <= DIST_EPSILON || b <= DIST_EPSILON) ? (a > b ? a : b) : (a < b ? a : b);
    *cost += NearCost(q, factor, 100);
    *mirror_cost += NearCost(q, factor, 70);
}

// Scores the segs a box holds itself; 1 once the candidate cannot win.
// (The costs only grow, so testing the bound before the box and before
// each seg left by the classing decides as a test before every seg would:
// a walk that would have stopped still stops, a little later.)
static int ScoreOwnSegs(superblock_t *block, const seg_t *part, int64_t best_cost,
                        eval_info_t *info)
{
    // (Without a mirror image, `mirror_cost` starts out of reach of any
    // bound.)
    if (info->cost > best_cost && info->mirror_cost > best_cost)
        return 1;
    if (block->own_search != own_search)
        PackOwnSegs(block);

    class_sums_t sums;
    const seg_quad_t *quads = own_quads.data + block->own_first;
    class_segs(quads, block->own_count, part, &sums);
    info->real_left += (int)sums.real_left;
    info->real_right += (int)sums.real_right;
    info->mini_left += (int)sums.mini_left;
    info->mini_right += (int)sums.mini_right;
    info->splits += (int)sums.splits;
    info->mirror_broken |= sums.mirror_broken;
    info->cost += sums.cost;
    info->mirror_cost += sums.cost;
    if (!sums.unclassed)
        return 0;

    int64_t cost = info->cost, mirror_cost = info->mirror_cost;
    int over = 0;
    for (int num = 0; num < block->own_count && !over; num++)
        for (int lane = 0; lane < LANES; lane++)
        {
            const seg_t *check = quads[num].seg[lane];
            if (!unclassed.data[num].lanes[lane] || !check)
                continue;
            if (cost > best_cost && mirror_cost > best_cost)
            {
                over = 1;
                break;
            }
            ScoreNearSeg(check, part, info, &cost, &mirror_cost);
        }
    info->cost = cost;
    info->mirror_cost = mirror_cost;
    return over;
}

static int EvalPartitionWorker(const superblock_t *block, const seg_t *part, int64_t best_cost,
                               eval_info_t *info)
{
    // (the answer is the box itself or a half of it, which the search
    // packs as it goes)
    superblock_t *box = block->answer;
    if (box->real_num + box->mini_num == 0)
        return 0;
    int side = SegsOnLineSide(box, part);
    if (side < 0)
    {
        info->real_left += box->real_num;
        info->mini_left += box->mini_num;
        return 0;
    }
    if (side > 0)
    {
        info->real_right += box->real_num;
        info->mini_right += box->mini_num;
        return 0;
    }

    if (box->segs && ScoreOwnSegs(box, part, best_cost, info))
        return 1;
    for (int num = 0; num < 2; num++)
        if (box->subs[num] && EvalPartitionWorker(box->subs[num], part, best_cost, info))
            return 1;
    return 0;
}

// Whether a real seg counts on the candidate's left, as the cost walk
// would count it.
static bool CountsLeft(const seg_t *check, const seg_t *part)
{
    bool on_line = check->source_line == part->source_line;
    double a = 0, b = 0;
    if (!on_line)
    {
        a = SideDist(part, check->psx, check->psy);
        b = SideDist(part, check->pex, check->pey);
        on_line = fabs(a) <= DIST_EPSILON && fabs(b) <= DIST_EPSILON;
    }
    if (on_line)
        return check->pdx * part->pdx + check->pdy * part->pdy < 0;
    return (a <= -DIST_EPSILON || b <= -DIST_EPSILON) && a < DIST_EPSILON && b < DIST_EPSILON;
}

// Whether a real seg changed since choice `since` counts on the left.
static bool ChangedCountsLeft(const superblock_t *block, const seg_t *part, int since)
{
    // (nothing in a box lying well clear on the right counts left)
    block = block->answer;
    if (block->changed < since || SegsOnLineSide(block, part) > 0)
        return false;
    for (const seg_t *check = block->segs; check; check = check->next)
        if (check->changed >= since && check->linedef && CountsLeft(check, part))
            return true;
    for (int num = 0; num < 2; num++)
        if (block->subs[num] && ChangedCountsLeft(block->subs[num], part, since))
            return true;
    return false;
}

// A candidate with nothing real on its left does not divide its set. Once
// a walk has found that, the same holds in every later set of the
// candidate (all made of that set's segs) for the segs not changed since,
// as long as the candidate itself is unchanged: only the changed ones need
// a look, and a seg's stamp is enough to pass over the rest.
static bool StillNoneLeft(const superblock_t *seg_list, seg_t *part)
{
    if (!part->none_left || part->changed >= part->none_left ||
        ChangedCountsLeft(seg_list, part, part->none_left))
        return false;
    part->none_left = choice_count;
    return true;
}

// The cost of one candidate against the whole set, or -1 when it is
// rejected (too costly, or not dividing the set). With `mirror_cost`, the
// partner's cost too, computed in the same walk; it stays NO_MIRROR when
// the walk found no exact mirror image.
static int64_t EvalPartition(const superblock_t *seg_list, seg_t *part, int64_t best_cost,
                             int64_t *mirror_cost = nullptr)
{
    // (The partner's score is then left to its own walk.)
    if (StillNoneLeft(seg_list, part))
        return -1;
    eval_info_t info = {};
    if (!mirror_cost)
        info.mirror_cost = COST_MAX / 2;
    int over = EvalPartitionWorker(seg_list, part, best_cost, &info);
    if (mirror_cost && !info.mirror_broken)
        *mirror_cost = -1;
    if (!over)
        part->none_left = info.real_left == 0 ? choice_count : 0;
    if (over || info.real_left == 0 || info.real_right == 0)
        return -1;
    int64_t balance = 100 * (int64_t)abs(info.real_left - info.real_right) +
                      50 * (int64_t)abs(info.mini_left - info.mini_right);
    if (part->pdx != 0 && part->pdy != 0)
        balance += 25;
    if (mirror_cost && !info.mirror_broken)
        *mirror_cost = info.mirror_cost + balance;
    return info.cost + balance;
}

// The partner runs along the same line the other way, and its line's
// arithmetic is the exact negation of the candidate's: every distance from
// it is then exactly the negated one, so one walk scores both.
static bool IsMirrorImage(const seg_t *part, const seg_t *twin)
{
    return twin && twin->linedef && twin->source_line == part->source_line &&
           twin->pdx == -part->pdx && twin->pdy == -part->pdy &&
           twin->p_perp == -part->p_perp && twin->p_length == part->p_length;
}

struct pick_state_t
{
    const superblock_t *seg_list;
    seg_t *best;
    int64_t best_cost;
    int prog_step;
    int until_step;  // candidates left before the bar moves
    int search;
    // only every `stride`-th candidate on a linedef is tried; `until_tried`
    // counts down to the next
    int stride;
    int until_tried;
};

static void AdvanceBuildBar(int amount)
{
    cur_comms->build_pos += amount;
    SetBars();
}

static int PickNodeWorker(const superblock_t *part_list, pick_state_t *st)
{
    for (seg_t *part = part_list->segs; part; part = part->next)
    {
        if (cur_comms->cancelled)
            return 0;
        if (--st->until_step == 0)
        {
            st->until_step = st->prog_step;
            AdvanceBuildBar(1);
        }
        if (!part->linedef || --st->until_tried > 0)
            continue;
        st->until_tried = st->stride;
        // A score made while the partner was the candidate decides this one
        // as its own walk would: the bound has only fallen since.
        int64_t cost;
        if (part->mirror_search == st->search)
            cost = part->mirror_cost;
        else if (IsMirrorImage(part, part->partner))
        {
            int64_t twin_cost = NO_MIRROR;
            cost = EvalPartition(st->seg_list, part, st->best_cost, &twin_cost);
            if (twin_cost != NO_MIRROR)
            {
                part->partner->mirror_cost = twin_cost;
                part->partner->mirror_search = st->search;
            }
        }
        else
            cost = EvalPartition(st->seg_list, part, st->best_cost);
        if (cost >= 0 && cost < st->best_cost)
        {
            st->best_cost = cost;
            st->best = part;
        }
    }
    Ticker();
    for (int num = 0; num < 2; num++)
        if (part_list->subs[num])
            PickNodeWorker(part_list->subs[num], st);
    return 1;
}

// The least distance from `mid` of a truncated coordinate in [lo, hi]
// (truncation keeps the order). The box extents may miss by a hair a seg
// end moved by a cut while it lay in another set, so a unit is added.
static int LeastDistance(double lo, double hi, int mid)
{
    int low = (int)(lo - 1), high = (int)(hi + 1);
    if (mid < low)
        return low - mid;
    if (mid > high)
        return mid - high;
    return 0;
}

static void EvaluateFastWorker(const superblock_t *block, seg_t **best_H, seg_t **best_V,
                               int mid_x, int mid_y)
{
    // Only a seg nearer the middle than the best so far replaces it, so a
    // box whose extent is no nearer on both axes holds no better choice.
    if (block->real_num == 0)
        return;
    if (*best_H && *best_V &&
        LeastDistance(block->seg_y1, block->seg_y2, mid_y) >= abs((int)(*best_H)->psy - mid_y) &&
        LeastDistance(block->seg_x1, block->seg_x2, mid_x) >= abs((int)(*best_V)->psx - mid_x))
        return;
    // A walk over every seg of a large set: the ends tell horizontal and
    // vertical as the deltas would (a difference of doubles is zero only
    // for equal ones) and share the cache line of the link.
    for (seg_t *part = block->segs; part; part = part->next)
    {
        if (!part->linedef)
            continue;
        if (part->pey == part->psy)
        {
            if (!*best_H || abs((int)part->psy - mid_y) < abs((int)(*best_H)->psy - mid_y))
                *best_H = part;
        }
        else if (part->pex == part->psx)
        {
            if (!*best_V || abs((int)part->psx - mid_x) < abs((int)(*best_V)->psx - mid_x))
                *best_V = part;
        }
    }
    for (int num = 0; num < 2; num++)
        if (block->subs[num])
            EvaluateFastWorker(block->subs[num], best_H, best_V, mid_x, mid_y);
}

// The fast choice, or NULL when neither middle line qualifies.
static seg_t *PickFast(const superblock_t *seg_list, const bbox_t *bbox)
{
    seg_t *best_H = nullptr, *best_V = nullptr;
    int mid_x = (bbox->minx + bbox->maxx) / 2;
    int mid_y = (bbox->miny + bbox->maxy) / 2;
    EvaluateFastWorker(seg_list, &best_H, &best_V, mid_x, mid_y);

    int64_t H_cost = best_H ? EvalPartition(seg_list, best_H, 99999999) : -1;
    int64_t V_cost = best_V ? EvalPartition(seg_list, best_V, 99999999) : -1;
    if (H_cost < 0 && V_cost < 0)
        return nullptr;
    if (H_cost < 0)
        return best_V;
    if (V_cost < 0)
        return best_H;
    return (V_cost < H_cost) ? best_V : best_H;
}

// A box holding no segs itself and one half has that half's counts and
// extent: the half answers for it. Every candidate walks the same tree, so
// the answers are found once per choice.
static void FindAnswers(superblock_t *block)
{
    for (int num = 0; num < 2; num++)
        if (block->subs[num])
            FindAnswers(block->subs[num]);
    block->answer = block;
    if (!block->segs && (block->subs[0] == nullptr) != (block->subs[1] == nullptr))
        block->answer = (block->subs[0] ? block->subs[0] : block->subs[1])->answer;
}

seg_t *PickNode(superblock_t *seg_list, int depth, const bbox_t *bbox)
{
    FindAnswers(seg_list);
    own_quads.size = 0;
    own_search++;
    pick_state_t st = {seg_list, nullptr, COST_MAX, 1 << 24, 0, ++choice_count, 1, 1};
    int build_step = 0;

    if (depth <= 6)
    {
        int total = seg_list->real_num + seg_list->mini_num;
        build_step = depth_counts[depth];
        st.prog_step = 1 + ((total - 1) / build_step);
        if (total / st.prog_step < build_step)
        {
            AdvanceBuildBar(build_step - total / st.prog_step);
            build_step = total / st.prog_step;
        }
    }
    st.until_step = st.prog_step;
    Ticker();

    if (cur_info->fast && seg_list->real_num >= FAST_THRESHOLD)
    {
        seg_t *choice = PickFast(seg_list, bbox);
        if (choice)
        {
            AdvanceBuildBar(build_step);
            return choice;
        }
        if (seg_list->real_num > FAST_SEARCH_LIMIT)
            st.stride = 1 + (seg_list->real_num - 1) / FAST_SEARCH_CANDIDATES;
    }
    if (!PickNodeWorker(seg_list, &st))
        return nullptr;
    return st.best;
}
