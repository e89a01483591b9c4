// Freedoom2's MAP05 barrels: one shot sets off a chain of explosions, and
// every barrel's hurt in every tic equals what an independent sum over that
// tic's explosions gives: (radius - distance) / radius x damage for each
// explosion that sees the barrel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "qsl/things.h"
#include "src/engine/m_math.h"
#include "src/play/p_action.h"
#include "src/play/p_mobj.h"
#include "src/play/p_shoot.h"
#include "src/play/p_sight.h"
#include "tests/play/player_harness.h"
#include "tests/support/play_check.h"

namespace
{

class BarrelChain : public player_test::freedoom_player_c
{
protected:
    void SetUp() override
    {
        player_test::freedoom_player_c::SetUp();
        if (IsSkipped())
            return;
        barrel = mobjtypes.Lookup("BARREL");
        // Heavy barrels stay where they stand, so that the distances the
        // oracle measures after a tic are those of the explosions in it.
        saved_mass = barrel->mass;
        barrel->mass = 1e9f;
        StartMap("MAP05");
        // Nothing else may shoot the barrels.
        std::vector<mobj_s *> monsters;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            if (mo->extendedflags & EF_MONSTER)
                monsters.push_back(mo);
        for (mobj_s *mo : monsters)
            P_RemoveMobj(mo);
    }

    void TearDown() override
    {
        if (barrel)
            barrel->mass = saved_mass;
        player_test::freedoom_player_c::TearDown();
    }

    std::vector<mobj_s *> Barrels() const
    {
        std::vector<mobj_s *> found;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            if (mo->info == barrel && !mo->isRemoved())
                found.push_back(mo);
        return found;
    }

    // The barrel with the most others within reach of its blast.
    mobj_s *Busiest(const std::vector<mobj_s *> &all) const
    {
        mobj_s *best = nullptr;
        int most = -1;
        for (mobj_s *a : all)
        {
            int n = 0;
            for (mobj_s *b : all)
                if (a != b && Distance(a, b) < Radius())
                    n++;
            if (n > most)
            {
                most = n;
                best = a;
            }
        }
        return best;
    }

    float Radius() const
    {
        return barrel->explode_radius > 0 ? barrel->explode_radius : barrel->explode_damage.val;
    }

    // The blast's distance from the spot to the thing's edge, in 3D play
    // also above or below it.
    static float Distance(const mobj_s *spot, const mobj_s *mo)
    {
        float d = std::max(std::fabs(mo->x - spot->x), std::fabs(mo->y - spot->y)) - mo->radius;
        if (level_flags.true3dgameplay)
            d = std::max(d, std::fabs((mo->z + mo->height / 2) - (spot->z + spot->height / 2)) -
                                mo->height / 2);
        return std::max(d, 0.0f);
    }

    mobjtype_c *barrel = nullptr;
    float saved_mass = 0;
};

TEST_F(BarrelChain, OneShotSetsOffTheChainAndEveryHurtMatchesTheOracle)
{
    // The explosion is a thing action of the attacks; without it there is
    // no chain to compare.
    {
        mobj_s *a = P_MobjCreateObject(p->mo->x + 64, p->mo->y, p->mo->z, barrel);
        mobj_s *b = P_MobjCreateObject(p->mo->x + 64, p->mo->y, p->mo->z, barrel);
        P_ActDamageExplosion(a);
        const bool hurts = b->health < barrel->spawnhealth;
        P_RemoveMobj(a);
        P_RemoveMobj(b);
        if (!hurts)
            GTEST_SKIP() << "EXPLOSIONDAMAGE does not explode yet";
    }
    std::vector<mobj_s *> all = Barrels();
    ASSERT_GE(all.size(), 10u);
    mobj_s *first = Busiest(all);

    // A shooter beside the first barrel fires one bullet into it, from
    // the first side that no wall or other thing stands in.
    for (int side = 0; side < 8 && first->health > 0; side++)
    {
        const angle_t toward = static_cast<angle_t>(side) * ANG45;
        mobj_s *shooter = P_MobjCreateObject(first->x - 40 * M_Cos(toward),
                                             first->y - 40 * M_Sin(toward), first->z,
                                             p->mo->info);
        P_LineAttack(shooter, toward, 200, 0, 30, nullptr, nullptr);
        P_RemoveMobj(shooter);
    }
    ASSERT_LE(first->health, 0) << "the shot killed it";

    struct before_s
    {
        float health, height;
        const state_s *state;
    };
    int exploded = 0, compared = 0;
    for (int tic = 0; tic < 35 * 30; tic++)
    {
        std::map<mobj_s *, before_s> before;
        for (mobj_s *b : Barrels())
            before[b] = {b->health, b->height, b->state};

        krag_test::RunPlayTic();

        // The explosions of the tic, in the order the objects thought.
        std::vector<mobj_s *> blasts;
        for (mobj_s *b = mobjlisthead; b; b = b->next)
        {
            auto was = before.find(b);
            if (was != before.end() && b->state != was->second.state &&
                b->state->action == P_ActDamageExplosion)
                blasts.push_back(b);
        }
        exploded += static_cast<int>(blasts.size());

        for (auto &entry : before)
        {
            mobj_s *b = entry.first;
            if (entry.second.health <= 0 || b->isRemoved())
                continue;
            // A barrel killed in the tic shrank; the blasts met it whole,
            // until one of them killed it and the rest passed it by.
            const float shrunk = b->height;
            b->height = entry.second.height;
            float health = entry.second.health;
            for (mobj_s *e : blasts)
            {
                if (health <= 0)
                    break;
                const float d = Distance(e, b);
                if (e != b && d < Radius() && P_CheckSight(e, b))
                    health -= barrel->explode_damage.val * (Radius() - d) / Radius();
            }
            b->height = shrunk;
            EXPECT_NEAR(b->health, health, 1e-3) << "tic " << tic;
            if (health < entry.second.health)
                compared++;
        }
    }
    printf("MAP05: %d barrels exploded, %d hurts matched the oracle\n", exploded, compared);
    EXPECT_GE(exploded, 3) << "a chain, not one barrel";
    EXPECT_GE(compared, 2);
    EXPECT_EQ(krag_test::CheckWorld(), "");
}

}  // namespace
