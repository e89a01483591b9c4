// The thing iterator hands out exactly what the plain walk would, in the
// same order: every block within one of the box, rows outer, each block's
// list in order, each thing whose square meets the box; the blocks it
// leaves out for being beyond the reach of every thing's radius hold none,
// even after radii change without a relink or come from a saved game, and
// calls that move, add or remove things steer both walks alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "src/play/p_blockmap.h"
#include "src/play/p_traverse.h"
#include "tests/play/mobj_harness.h"

using namespace mobj_test;

namespace
{

std::vector<mobj_s *> Iterated(float x1, float y1, float x2, float y2)
{
    std::vector<mobj_s *> got;
    P_BlockThingsIterator(x1, y1, x2, y2,
                          [](mobj_s *mo, void *data) {
                              static_cast<std::vector<mobj_s *> *>(data)->push_back(mo);
                              return true;
                          },
                          &got);
    return got;
}

// The walk the iterator stands for, with a call on every thing it hands
// out; false from the call ends the walk.
template <typename F>
void PlainWalk(float x1, float y1, float x2, float y2, F &&call)
{
    const int x_lo = std::max(0, int(x1 - bmap_orgx) / BLOCKMAP_UNIT - 1);
    const int x_hi = std::min(bmap_width - 1, int(x2 - bmap_orgx) / BLOCKMAP_UNIT + 1);
    const int y_lo = std::max(0, int(y1 - bmap_orgy) / BLOCKMAP_UNIT - 1);
    const int y_hi = std::min(bmap_height - 1, int(y2 - bmap_orgy) / BLOCKMAP_UNIT + 1);
    for (int by = y_lo; by <= y_hi; by++)
        for (int bx = x_lo; bx <= x_hi; bx++)
            for (mobj_s *mo = bmap_things[bx + by * bmap_width]; mo; mo = mo->bnext)
                if (!(x1 >= mo->x + mo->radius || x2 <= mo->x - mo->radius ||
                      y1 >= mo->y + mo->radius || y2 <= mo->y - mo->radius) &&
                    !call(mo))
                    return;
}

std::vector<mobj_s *> PlainWalk(float x1, float y1, float x2, float y2)
{
    std::vector<mobj_s *> got;
    PlainWalk(x1, y1, x2, y2, [&got](mobj_s *mo) {
        got.push_back(mo);
        return true;
    });
    return got;
}

// Boxes of every size up to two blocks around the crowd, some with edges
// on block edges; the first difference is reported.
void ExpectSameAsPlainWalk(const char *what)
{
    SCOPED_TRACE(what);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> where(-700, 700), size(0, 256);
    for (int q = 0; q < 3000; q++)
    {
        float x1 = where(rng), y1 = where(rng);
        if (q % 4 == 0)
        {
            x1 = bmap_orgx + BLOCKMAP_UNIT * std::floor((x1 - bmap_orgx) / BLOCKMAP_UNIT);
            y1 = bmap_orgy + BLOCKMAP_UNIT * std::floor((y1 - bmap_orgy) / BLOCKMAP_UNIT);
        }
        const float x2 = x1 + size(rng), y2 = y1 + size(rng);
        const std::vector<mobj_s *> want = PlainWalk(x1, y1, x2, y2);
        ASSERT_EQ(Iterated(x1, y1, x2, y2), want)
            << "box " << x1 << " " << y1 << " " << x2 << " " << y2;
    }
}

}  // namespace

TEST_F(mobj_world_c, TheThingIteratorWalksAsThePlainWalkWhateverTheRadii)
{
    // A crowd of small things, 40 units apart, some on block edges.
    for (int y = -600; y <= 600; y += 40)
        for (int x = -600; x <= 600; x += 40)
            Spawn(&plain, float(x), float(y));
    ExpectSameAsPlainWalk("small things only");

    // A wide thing's type widens the reach even while the thing itself is
    // thin: a crushed corpse of it comes back from a saved game and later
    // rises to its full size without being linked again.
    mobjtype_c wide;
    Make(wide, "WIDE", S_FOREVER, 100, 56);
    mobj_s *corpse = Spawn(&plain, 250, -130);
    P_UnsetThingPosition(corpse);
    corpse->info = &wide;
    corpse->radius = 0;
    P_SetThingPosition(corpse);
    corpse->radius = wide.radius;
    ExpectSameAsPlainWalk("a wide type");

    // A saved game may hold any radius, one that is no number included:
    // such a thing meets every box.
    mobj_s *odd = Spawn(&plain, -333, 77);
    P_UnsetThingPosition(odd);
    odd->radius = std::numeric_limits<float>::quiet_NaN();
    P_SetThingPosition(odd);
    ExpectSameAsPlainWalk("a radius that is no number");
}

// A call that moves the thing it is handed into the next block, removes
// the thing after it, or adds one beside it, by turns, and ends the walk
// at its twelfth call: each walk runs on a crowd made afresh the same way,
// and both hand out the same things, told apart by their creation numbers.
TEST_F(mobj_world_c, CallsThatMoveAddOrRemoveThingsSteerTheIteratorAsThePlainWalk)
{
    struct walk_s
    {
        const mobjtype_c *type;
        std::vector<uint32_t> seen;
        bool Call(mobj_s *mo)
        {
            seen.push_back(mo->serial);
            switch (seen.size() % 3)
            {
            case 0:
                P_ChangeThingPosition(mo, mo->x + 128, mo->y, mo->z);
                break;
            case 1:
                if (mo->bnext)
                    P_RemoveMobj(mo->bnext);
                break;
            default:
                P_MobjCreateObject(mo->x + 4, mo->y + 4, 0, type);
                break;
            }
            return seen.size() < 12;
        }
    };
    auto crowd = [this] {
        P_RemoveAllMobjs();
        for (int y = -300; y <= 300; y += 24)
            for (int x = -300; x <= 300; x += 24)
                Spawn(&plain, float(x), float(y));
    };

    walk_s by_iterator{&plain, {}}, by_plain{&plain, {}};
    crowd();
    P_BlockThingsIterator(-200, -150, 180, 170,
                          [](mobj_s *mo, void *data) {
                              return static_cast<walk_s *>(data)->Call(mo);
                          },
                          &by_iterator);
    crowd();
    PlainWalk(-200, -150, 180, 170, [&by_plain](mobj_s *mo) { return by_plain.Call(mo); });
    EXPECT_EQ(by_iterator.seen.size(), 12u);
    EXPECT_EQ(by_iterator.seen, by_plain.seen);
}
