// The partition choice: every seg on a linedef is scored as a candidate
// line against the superblock tree of the set, whole boxes on one side
// counted at once; a fast mode tries only the middle horizontal and
// vertical lines of large sets.
#include "nodix/src/seg.h"

#include "nodix/src/system.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

static inline int64_t NearCost(double q, int factor, int weight)
{
    double qnty = IFFY_LEN / q;
    return (int)((qnty * qnty - 1.0) * factor * weight);
}

// How a seg's ends lie against the far bounds, IFFY_LEN from the line on
// the numerators' scale (4 × length is exact, and a correctly rounded
// quotient keeps the comparison, so no division is needed): bit 0 the
// start at or beyond +far, bit 1 the end, bit 2 the start at or beyond
// -far, bit 3 the end. Both ends far on one side (codes 3 and 12), or far
// on either side (6 and 9: cut well away from both ends, neither iffy nor
// touching), need nothing but counting.
constexpr unsigned FAR_CODES = (1u << 3) | (1u << 12) | (1u << 6) | (1u << 9);
constexpr unsigned FAR_CUT_CODES = (1u << 6) | (1u << 9);
// The side a far code adds to: the right in the low half of a count pair,
// the left in the high one (a set holds far fewer than 2^32 segs).
static const uint64_t far_side[16] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, (uint64_t)1 << 32};

// The packed loads take each end's two coordinates at once.
static_assert(offsetof(seg_t, psy) == offsetof(seg_t, psx) + sizeof(double) &&
                  offsetof(seg_t, pey) == offsetof(seg_t, pex) + sizeof(double),
              "a seg's end coordinates lie side by side");

// The distances of a seg's ends from the line times its length, and their
// far code. With SSE2 both ends go through the same packed arithmetic,
// which rounds lane by lane as the scalar one does; the pair and its mask
// replace four data-decided branches.
struct far_test_t
{
#ifdef __SSE2__
    __m128d pdx, pdy, perp, far, near;
#else
    double pdx, pdy, perp, far;
#endif
};

static inline far_test_t FarTest(const seg_t *part)
{
    double far = IFFY_LEN * part->p_length;
#ifdef __SSE2__
    return {_mm_set1_pd(part->pdx), _mm_set1_pd(part->pdy), _mm_set1_pd(part->p_perp),
            _mm_set1_pd(far), _mm_set1_pd(-far)};
#else
    return {part->pdx, part->pdy, part->p_perp, far};
#endif
}

static inline int FarCode(const seg_t *check, const far_test_t &test, double *na, double *nb)
{
#ifdef __SSE2__
    __m128d start = _mm_loadu_pd(&check->psx);
    __m128d end = _mm_loadu_pd(&check->pex);
    __m128d xs = _mm_unpacklo_pd(start, end);
    __m128d ys = _mm_unpackhi_pd(start, end);
    __m128d num = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(xs, test.pdy), _mm_mul_pd(ys, test.pdx)),
                             test.perp);
    _mm_storel_pd(na, num);
    _mm_storeh_pd(nb, num);
    return _mm_movemask_pd(_mm_cmpge_pd(num, test.far)) |
           _mm_movemask_pd(_mm_cmple_pd(num, test.near)) << 2;
#else
    *na = check->psx * test.pdy - check->psy * test.pdx + test.perp;
    *nb = check->pex * test.pdy - check->pey * test.pdx + test.perp;
    return (*na >= test.far) | (*nb >= test.far) << 1 | (*na <= -test.far) << 2 |
           (*nb <= -test.far) << 3;
#endif
}

// Scores the segs a box holds itself; 1 once the candidate cannot win.
static int ScoreOwnSegs(const superblock_t *block, const seg_t *part, int64_t best_cost,
                        eval_info_t *info)
{
    const int factor = cur_info->factor;
    const double length = part->p_length;
    const linedef_t *source_line = part->source_line;
    const far_test_t test = FarTest(part);
    const int64_t split_cost[2] = {(int64_t)factor * 100, (int64_t)factor * 10000};
    int64_t cost = info->cost, mirror_cost = info->mirror_cost;
    // Far segs, most of them and on either side in no order a predictor
    // could follow, are counted without a branch, into count pairs.
    uint64_t real_sides = 0, mini_sides = 0;
    int far_splits = 0;
    int over = 0;
    for (const seg_t *check = block->segs; check; check = check->next)
    {
        // (Without a mirror image, `mirror_cost` starts out of reach of any
        // bound; both costs are kept in registers through the loop.)
        if (cost > best_cost && mirror_cost > best_cost)
        {
            over = 1;
            break;
        }
        if (check->source_line == source_line)
        {
            CountOnLine(check, part, info);
            continue;
        }
        double na, nb;
        int code = FarCode(check, test, &na, &nb);
        if (FAR_CODES >> code & 1)
        {
            uint64_t real_mask = -(uint64_t)(check->linedef != nullptr);
            real_sides += far_side[code] & real_mask;
            mini_sides += far_side[code] & ~real_mask;
            int64_t cut = FAR_CUT_CODES >> code & 1;
            far_splits += (int)cut;
            int64_t split = split_cost[check->precious] & -cut;
            cost += split;
            mirror_cost += split;
            continue;
        }
        double a = na / length;
        double b = nb / length;
        double fa = fabs(a), fb = fabs(b);
        if (fa <= DIST_EPSILON && fb <= DIST_EPSILON)
        {
            CountOnLine(check, part, info);
            continue;
        }
        int precious = check->precious;
        if (precious && (fa <= DIST_EPSILON || fb <= DIST_EPSILON))
        {
            const int64_t touch = (int64_t)factor * 4000;
            cost += touch;
            mirror_cost += touch;
        }

        if (a <= -DIST_EPSILON || b <= -DIST_EPSILON)
        {
            if (a >= DIST_EPSILON || b >= DIST_EPSILON)
            {
                info->splits++;
                int64_t split = split_cost[precious];
                if (fa < IFFY_LEN || fb < IFFY_LEN)
                {
                    info->iffy++;
                    split += NearCost(fa < fb ? fa : fb, factor, 140);
                }
                cost += split;
                mirror_cost += split;
                continue;
            }
            if (check->linedef)
                info->real_left++;
            else
                info->mini_left++;
            if ((a <= -IFFY_LEN && b <= -IFFY_LEN) || (a >= -DIST_EPSILON && b <= -IFFY_LEN) ||
                (b >= -DIST_EPSILON && a <= -IFFY_LEN))
                continue;
            info->near_miss++;
            double q = (a >= -DIST_EPSILON || b >= -DIST_EPSILON) ? -(a < b ? a : b)
                                                                   : -(a > b ? a : b);
            cost += NearCost(q, factor, 70);
            mirror_cost += NearCost(q, factor, 100);
            continue;
        }

        if (check->linedef)
            info->real_right++;
        else
            info->mini_right++;
        if ((a >= IFFY_LEN && b >= IFFY_LEN) || (a <= DIST_EPSILON && b >= IFFY_LEN) ||
            (b <= DIST_EPSILON && a >= IFFY_LEN))
            continue;
        info->near_miss++;
        double q = (a <= DIST_EPSILON || b <= DIST_EPSILON) ? (a > b ? a : b) : (a < b ? a : b);
        cost += NearCost(q, factor, 100);
        mirror_cost += NearCost(q, factor, 70);
    }
    info->cost = cost;
    info->mirror_cost = mirror_cost;
    info->splits += far_splits;
    info->real_right += (int)(uint32_t)real_sides;
    info->real_left += (int)(real_sides >> 32);
    info->mini_right += (int)(uint32_t)mini_sides;
    info->mini_left += (int)(mini_sides >> 32);
    return over;
}

static int EvalPartitionWorker(const superblock_t *block, const seg_t *part, int64_t best_cost,
                               eval_info_t *info)
{
    block = block->answer;
    if (block->real_num + block->mini_num == 0)
        return 0;
    int side = SegsOnLineSide(block, part);
    if (side < 0)
    {
        info->real_left += block->real_num;
        info->mini_left += block->mini_num;
        return 0;
    }
    if (side > 0)
    {
        info->real_right += block->real_num;
        info->mini_right += block->mini_num;
        return 0;
    }

    if (block->segs && ScoreOwnSegs(block, part, best_cost, info))
        return 1;
    for (int num = 0; num < 2; num++)
        if (block->subs[num] && EvalPartitionWorker(block->subs[num], part, best_cost, info))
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
