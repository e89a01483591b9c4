// Refitting things into their gaps after a plane moves or a thing changes
// its height, with things stacked in true 3D: what a thing rests on and
// what rests on it are counted references, and every refit keeps the
// counts exact, so that removing the thing underneath frees it.
#include <gtest/gtest.h>

#include <functional>

#include "src/play/p_change.h"
#include "src/play/p_gaps.h"
#include "src/play/p_level.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "tests/play/mobj_harness.h"
#include "tests/support/play_check.h"

namespace
{

class RefitTest : public mobj_test::mobj_world_c
{
protected:
    void SetUp() override
    {
        mobj_world_c::SetUp();
        level_flags.true3dgameplay = true;
        Make(barrel, "BARREL", mobj_test::S_FOREVER, 10, 42);
        barrel.flags = MF_SOLID | MF_SHOOTABLE;
        barrel.spawnhealth = 20;
        walker.spawnhealth = 100;
    }

    // At (x, y) and height z, with the gap found there, as the thinker
    // leaves a thing that stands.
    static mobj_s *Stand(const mobjtype_c *type, float x, float y, float z)
    {
        mobj_s *mo = P_MobjCreateObject(x, y, z, type);
        P_TryMove(mo, x, y);
        return mo;
    }

    mobjtype_c barrel;
};

TEST_F(RefitTest, StackedThingsKeepTheirCountsThroughEveryRefit)
{
    struct case_s
    {
        const char *what;
        std::function<void(mobj_s *rider)> change;
        // Whether the rider still rests on the barrel afterwards.
        bool still_on;
    };
    sector_s *sec = &sectors[0];
    const case_s cases[] = {
        { "floor rises", [&](mobj_s *) { P_SolidSectorMove(sec, false, 8, 0, false); }, true },
        { "floor lowers", [&](mobj_s *) { P_SolidSectorMove(sec, false, -8, 0, false); }, true },
        // The floor comes up above the barrel's top and takes the rider.
        { "floor rises past the barrel",
          [&](mobj_s *) { P_SolidSectorMove(sec, false, 48, 0, false); }, false },
        { "ceiling lowers", [&](mobj_s *) { P_SolidSectorMove(sec, true, -8, 0, false); }, true },
        { "rider crouches",
          [](mobj_s *rider) {
              rider->height -= 16;
              P_ChangeThingSize(rider);
          },
          true },
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.what);
        const float floor_h = sec->f_h;
        mobj_s *under = Stand(&barrel, 64, 64, floor_h);
        walker.flags |= MF_DROPOFF;
        mobj_s *rider = Stand(&walker, 64, 64, floor_h + 42);
        walker.flags &= ~MF_DROPOFF;
        ASSERT_EQ(rider->below_mo, under);
        ASSERT_EQ(krag_test::CheckWorld(), "");

        c.change(rider);
        EXPECT_EQ(rider->below_mo, c.still_on ? under : nullptr);
        EXPECT_EQ(krag_test::CheckWorld(), "");

        // The barrel goes; the rider lets go of it within a thinker pass
        // and the barrel is freed when its removal countdown ends.
        P_RemoveMobj(under);
        for (int tic = 0; tic < 100 && P_RemoveQueueSize() > 0; tic++)
        {
            P_RunMobjThinkers();
            P_SweepRemoveQueue();
            ASSERT_EQ(krag_test::CheckWorld(), "") << "tic " << tic;
        }
        EXPECT_EQ(P_RemoveQueueSize(), 0) << "the barrel was never freed";
        EXPECT_EQ(rider->below_mo, nullptr);

        P_RemoveAllMobjs();
        P_RemoveItemsInQue();
        sec->f_h = floor_h;
        sec->c_h = 256;
        P_RecomputeGapsAroundSector(sec);
    }
}

}  // namespace
