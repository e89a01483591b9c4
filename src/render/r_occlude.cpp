// The occlusion buffer: a list of disjoint covered angle ranges sorted by
// their low end, merged as they are added. Records that leave the list wait
// on a free list and are used again, so a frame allocates nothing once the
// list has grown to the size a level needs.
#include "src/render/r_occlude.h"

#include <algorithm>

#include "src/system/i_system.h"

struct occ_range_s
{
    angle_t low, high;  // both inclusive
    occ_range_s *next;
    occ_range_s *prev;
};

static occ_range_s *occbuf_head = nullptr;
static occ_range_s *occbuf_tail = nullptr;
static occ_range_s *free_range_chickens = nullptr;

static occ_range_s *GetFreeRange()
{
    if (free_range_chickens)
    {
        occ_range_s *R = free_range_chickens;
        free_range_chickens = R->next;
        return R;
    }
    return new occ_range_s;
}

static void LinkBefore(occ_range_s *X, occ_range_s *N)
{
    // X is the new range, N the one it goes in front of.
    X->next = N;
    X->prev = N->prev;
    if (N->prev)
        N->prev->next = X;
    else
        occbuf_head = X;
    N->prev = X;
}

static void LinkInTail(occ_range_s *X)
{
    X->next = nullptr;
    X->prev = occbuf_tail;
    if (occbuf_tail)
        occbuf_tail->next = X;
    else
        occbuf_head = X;
    occbuf_tail = X;
}

static void RemoveRange(occ_range_s *R)
{
    if (R->prev)
        R->prev->next = R->next;
    else
        occbuf_head = R->next;
    if (R->next)
        R->next->prev = R->prev;
    else
        occbuf_tail = R->prev;

    R->next = free_range_chickens;
    free_range_chickens = R;
}

void RGL_1DOcclusionClear()
{
    while (occbuf_head)
        RemoveRange(occbuf_head);
}

static void NewRange(angle_t low, angle_t high, occ_range_s *before)
{
    occ_range_s *X = GetFreeRange();
    X->low = low;
    X->high = high;
    if (before)
        LinkBefore(X, before);
    else
        LinkInTail(X);
}

static void DoSet(angle_t low, angle_t high)
{
    for (occ_range_s *R = occbuf_head; R; R = R->next)
    {
        if (high < R->low)
        {
            NewRange(low, high, R);
            return;
        }
        if (R->high >= low)
        {
            // Overlapping or touching: grow R, then swallow the ranges it
            // now reaches.
            R->low = std::min(R->low, low);
            R->high = std::max(R->high, high);
            while (R->next && R->high >= R->next->low)
            {
                R->high = std::max(R->high, R->next->high);
                RemoveRange(R->next);
            }
            return;
        }
    }
    NewRange(low, high, nullptr);
}

void RGL_1DOcclusionSet(angle_t low, angle_t high)
{
    SYS_ASSERT((angle_t)(high - low) < ANG180);

    if (low <= high)
        DoSet(low, high);
    else
    {
        DoSet(low, 0xFFFFFFFF);
        DoSet(0, high);
    }
}

static bool DoTest(angle_t low, angle_t high)
{
    for (occ_range_s *R = occbuf_head; R; R = R->next)
    {
        if (R->low <= low && high <= R->high)
            return true;
        if (R->high > low)
            return false;
    }
    return false;
}

bool RGL_1DOcclusionTest(angle_t low, angle_t high)
{
    SYS_ASSERT((angle_t)(high - low) < ANG180);

    if (low <= high)
        return DoTest(low, high);
    return DoTest(low, 0xFFFFFFFF) && DoTest(0, high);
}
