// Hit-scan shots and explosions on small maps loaded the way the game loads
// them, with Freedoom's definitions: windows and the walls around them,
// planes and sky bands, blood or puffs on Freedoom's monsters, shot lines,
// and explosions that walls stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qsl/attacks.h"
#include "qsl/things.h"
#include "src/engine/m_math.h"
#include "src/play/p_inter.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_shoot.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/render/w_image.h"
#include "tests/play/level_harness.h"
#include "tests/support/box_level.h"
#include "tests/support/play_check.h"

namespace
{

// MAP01, west to east: a room (floor 0, ceiling 128), a window sector
// (floor 40, ceiling 90) one cell thick, another room. MAP02: two rooms
// with solid ground between them; MAP03: the same rooms joined.
class ShotTest : public play_test::freedoom2_test_c
{
protected:
    // GTEST_SKIP in the base SetUp returns from that function only, so this one has to ask
    // IsSkipped() itself before it builds and mounts anything.
    void SetUp() override
    {
        play_test::freedoom2_test_c::SetUp();
        if (IsSkipped())
            return;

        // Each letter is a cell 64 units wide, so the window sector runs from x = 192 to x = 256
        // and the far room ends at 448.
        krag_test::map_builder_c window({"aaabccc"});
        window.SetSector(0, 0, 128);
        window.SetSector(1, 40, 90);
        window.SetSector(2, 0, 128, 0, 5);
        krag_test::map_builder_c apart({"a.b"});
        apart.SetSector(0, 0, 128);
        apart.SetSector(1, 0, 128);
        krag_test::map_builder_c joined({"aab"});
        joined.SetSector(0, 0, 128);
        joined.SetSector(1, 0, 128);
        // Type 9001 is TEST_PLAIN from the definitions WriteTestWad adds. With radius 16 at y = 8
        // it reaches only y = 24, clear of the shots, which run along y = 32.
        for (krag_test::map_builder_c *map : {&window, &apart, &joined})
            map->Thing(8, 8, 9001);
        const std::string wad = play_test::WriteTestWad(
            dir, "shots.wad", {{"MAP01", window}, {"MAP02", apart}, {"MAP03", joined}});
        play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());

        // The lookups have to follow MountGame, which reads the definitions anew and frees those
        // of an earlier mount.
        puff = mobjtypes.Lookup("PUFF");
        pistol = atkdefs.Lookup("PLAYER_PISTOL");
        ASSERT_NE(pistol, nullptr);
        Make(shooter_type, "SHOOTER_T", 16, 100);
        Make(target_type, "TARGET_T", 20, 56);
        target_type.flags = MF_SHOOTABLE | MF_SOLID;
        target_type.blood = mobjtypes.Lookup("BLOOD");
    }

    // The objects point at shooter_type and target_type, which are members of the fixture, so they
    // must be gone before the fixture is destroyed.
    void TearDown() override
    {
        P_RemoveAllMobjs();
        play_test::freedoom2_test_c::TearDown();
    }

    // Fills in a type that no definition lump describes. The spawn state is also the one range in
    // the state group, and flags are left to the caller. With a health of 100, a hit of 10 leaves
    // 90.
    static void Make(mobjtype_c &type, const char *name, float radius, float height)
    {
        type.name = name;
        type.radius = radius;
        type.height = height;
        type.spawnhealth = 100;
        type.mass = 100;
        type.spawn_state = krag_test::ForeverState();
        type.state_grp = {{type.spawn_state, type.spawn_state}};
    }

    // A shooter at the west end whose shots start at height z.
    mobj_s *Shooter(float z)
    {
        // The shot height is a fraction of the type's height: z = 50 over a height of 100 gives
        // 0.5. It is stored in the shared type, so a second call also changes it for earlier
        // shooters.
        shooter_type.shotheight = z / shooter_type.height;
        mobj_s *mo = P_MobjCreateObject(32, 32, 0, &shooter_type);
        // The ghost and line trigger tests depend on this field: the attack's class and flags come
        // from here, while P_LineAttack is handed just the damage and the puff.
        mo->currentattack = pistol;
        return mo;
    }

    // The puffs in the level, newest first.
    std::vector<mobj_s *> Puffs() const
    {
        std::vector<mobj_s *> found;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            if (mo->info == puff)
                found.push_back(mo);
        return found;
    }

    // The maps with a window are one cell high, so y = 32 is the middle of the row and x alone
    // picks the sector.
    static sector_s *SectorAt(float x)
    {
        return R_PointInSubsector(x, 32)->sector;
    }

    // Exact comparison works because the corners lie on whole multiples of 64. Gives null if no
    // line runs north to south at x, so callers check it or pass only 192.
    static line_s *LineAtX(float x)
    {
        for (int i = 0; i < numlines; i++)
            if (lines[i].v1->x == x && lines[i].v2->x == x)
                return &lines[i];
        return nullptr;
    }

    const mobjtype_c *puff = nullptr;
    const atkdef_c *pistol = nullptr;
    mobjtype_c shooter_type, target_type;
};

TEST_F(ShotTest, AShotPassesAWindowAndHitsTheWallAboveOrBelowIt)
{
    struct row_s
    {
        const char *what;
        float z;
        bool block_shots;
        bool hits_target;
    };
    // The opening spans heights 40 to 90: 50 goes through, 30 meets the lower wall and 95 the
    // upper one. The last row repeats 50, so only the line flag can stop it.
    const row_s rows[] = {
        {"through the window", 50, false, true},
        {"below it", 30, false, false},
        {"above it", 95, false, false},
        {"a line that blocks shots", 50, true, false},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        // Loading again for each row drops the line flags, puffs and damage of the row before,
        // which the exact puff count relies on.
        play_test::LoadLevel("MAP01");
        line_s *window = LineAtX(192);
        ASSERT_NE(window, nullptr);
        if (row.block_shots)
            window->flags |= MLF_ShootBlock;
        // The target stands in the far room and is 56 high, so the shot at 30 would hit it too if
        // the wall under the window did not stop it.
        mobj_s *target = P_MobjCreateObject(350, 32, 0, &target_type);
        mobj_s *shooter = Shooter(row.z);

        P_LineAttack(shooter, 0, 1000, 0, 10, &pistol->damage, puff);

        const std::vector<mobj_s *> puffs = Puffs();
        if (row.hits_target)
        {
            EXPECT_FLOAT_EQ(target->health, 90);
            EXPECT_TRUE(puffs.empty());
        }
        else
        {
            EXPECT_FLOAT_EQ(target->health, 100);
            ASSERT_EQ(puffs.size(), 1u);
            EXPECT_NEAR(puffs[0]->x, 192 - 6, 1e-3) << "6 units in front of the wall";
            // A puff's height may stray by up to 255 * 0.0125 = 3.1875 units, so z gets that
            // allowance while x is held to rounding error.
            EXPECT_NEAR(puffs[0]->z, row.z, 255 * 0.0125f + 1e-3);
        }
        EXPECT_EQ(krag_test::CheckWorld(), "");
    }
}

TEST_F(ShotTest, AShotIntoTheBandBetweenTwoSkiesVanishes)
{
    struct row_s
    {
        const char *what;
        bool sky_floors, sky_ceilings;
        bool both;
        float z;
        bool puff;
    };
    // Height 95 lies between the ceilings at 90 and 128, and height 30 between the floors at 0 and
    // 40. A band swallows the shot only if the planes on both sides of it are sky; the last row
    // shows that sky ceilings do not excuse the lower wall.
    const row_s rows[] = {
        {"between two sky ceilings", false, true, true, 95, false},
        {"one sky ceiling is a wall", false, true, false, 95, true},
        {"between two sky floors", true, false, true, 30, false},
        {"sky ceilings, the lower wall", false, true, true, 30, true},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        play_test::LoadLevel("MAP01");
        sector_s *room = SectorAt(32), *sill = SectorAt(220);
        for (sector_s *sec : {room, sill})
        {
            if (sec == sill && !row.both)
                continue;
            if (row.sky_floors)
                sec->floor.image = skyflatimage;
            if (row.sky_ceilings)
                sec->ceil.image = skyflatimage;
        }
        mobj_s *shooter = Shooter(row.z);
        P_LineAttack(shooter, 0, 1000, 0, 10, &pistol->damage, puff);
        EXPECT_EQ(Puffs().size(), row.puff ? 1u : 0u);
    }
}

TEST_F(ShotTest, ASlopedShotHitsTheFirstPlaneItCrosses)
{
    struct row_s
    {
        const char *what;
        float slope;
        bool sky;
        float x, z;
        bool puff;
    };
    // From x = 32 at height 50, a slope of -0.5 reaches the floor after 100 units, at 132; 0.5
    // reaches the ceiling at 128 after 156, at 188; -0.05 clears the window's edge at 42 and meets
    // the sill at 40 after 200, at 232. Puffs sit 2 units off the plane. The sky rows leave x and
    // z unused.
    const row_s rows[] = {
        {"down onto the floor", -0.5f, false, 132, 2, true},
        {"up into the ceiling", 0.5f, false, 188, 126, true},
        {"onto the sill beyond the window", -0.05f, false, 232, 42, true},
        {"a sky floor takes the shot", -0.5f, true, 0, 0, false},
        {"a sky ceiling takes the shot", 0.5f, true, 0, 0, false},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        play_test::LoadLevel("MAP01");
        if (row.sky)
        {
            SectorAt(32)->floor.image = skyflatimage;
            SectorAt(32)->ceil.image = skyflatimage;
        }
        mobj_s *shooter = Shooter(50);
        P_LineAttack(shooter, 0, 1000, row.slope, 10, &pistol->damage, puff);
        const std::vector<mobj_s *> puffs = Puffs();
        ASSERT_EQ(puffs.size(), row.puff ? 1u : 0u);
        if (row.puff)
        {
            EXPECT_NEAR(puffs[0]->x, row.x, 1e-2);
            EXPECT_NEAR(puffs[0]->z, row.z, 255 * 0.0125f + 1e-3);
        }
    }
}

TEST_F(ShotTest, ThingsTheShotMissesOrPassesLetItOn)
{
    play_test::LoadLevel("MAP01");
    mobjtype_c ghost;
    Make(ghost, "GHOST_T", 20, 56);
    ghost.flags = MF_SHOOTABLE;
    ghost.ghost = pistol->attack_class;
    mobjtype_c blocker;
    Make(blocker, "BLOCKER_T", 20, 56);
    // The blocker is not given MF_SHOOTABLE, so this flag alone has to stop the shot, and its
    // health must stay whole.
    blocker.extendedflags = EF_BLOCKSHOTS;

    // The three stand in the order the shot meets them. The first starts at height 60, above the
    // shot at 50; the ghost spans 0 to 56, so only its class match lets the shot by.
    mobj_s *high = P_MobjCreateObject(80, 32, 60, &target_type);
    mobj_s *passed = P_MobjCreateObject(120, 32, 0, &ghost);
    mobj_s *scenery = P_MobjCreateObject(150, 32, 0, &blocker);
    mobj_s *shooter = Shooter(50);
    P_LineAttack(shooter, 0, 1000, 0, 10, &pistol->damage, puff);
    EXPECT_FLOAT_EQ(high->health, 100) << "flying over the shot";
    EXPECT_FLOAT_EQ(passed->health, 100) << "a ghost to the class";
    const std::vector<mobj_s *> puffs = Puffs();
    ASSERT_EQ(puffs.size(), 1u) << "stopped by the shot blocker";
    // The shot counts as meeting a thing at its centre, 150, not at its near side, 130, and the
    // puff is set 10 units short of that.
    EXPECT_NEAR(puffs[0]->x, 150 - 10, 1e-2);
    EXPECT_FLOAT_EQ(scenery->health, 100);
    // The objects must go before the types made here.
    P_RemoveAllMobjs();
}

TEST_F(ShotTest, FreedoomsMonstersTakeEachDrawAndBleedUnlessTheySmoke)
{
    const mobjtype_c *blood = mobjtypes.Lookup("BLOOD");
    int monsters = 0;
    for (int i = 0; i < mobjtypes.GetSize(); i++)
    {
        const mobjtype_c *type = mobjtypes[i];
        if (!(type->extendedflags & EF_MONSTER) || !(type->flags & MF_SHOOTABLE))
            continue;
        SCOPED_TRACE(type->name);
        monsters++;
        play_test::LoadLevel("MAP01");
        mobj_s *mo = P_MobjCreateObject(150, 32, 0, type);
        // Those that hang from the ceiling come down to the shot.
        mo->z = 0;
        mobj_s *shooter = Shooter(20);

        // The damage is drawn once and handed on, so the health lost can be compared with the very
        // same number.
        const float damage = P_DrawDamage(&pistol->damage);
        EXPECT_GE(damage, 5 - 1e-3);
        EXPECT_LE(damage, 15 + 1e-3);
        const float before = mo->health;
        P_LineAttack(shooter, 0, 1000, 0, damage, &pistol->damage, puff);
        EXPECT_NEAR(before - mo->health, damage, 1e-3);

        int bloods = 0;
        for (mobj_s *m = mobjlisthead; m; m = m->next)
            if (m->info == blood)
            {
                bloods++;
                EXPECT_NEAR(m->x, 150 - 10, 1e-2) << "short of where the shot met it";
            }
        const bool smokes = (type->flags & MF_NOBLOOD) != 0;
        // Only the presence of blood is checked, since one hit may leave more than one blood
        // object.
        EXPECT_EQ(bloods > 0, !smokes);
        EXPECT_EQ(Puffs().size(), smokes ? 1u : 0u);
    }
    // Keeps the test from passing because the filter above let too few types through.
    EXPECT_GE(monsters, 17);
}

TEST_F(ShotTest, EveryHitScanAttackDrawsWithinItsRecord)
{
    int shots = 0;
    for (int i = 0; i < atkdefs.GetSize(); i++)
    {
        const atkdef_c *atk = atkdefs[i];
        if (atk->attackstyle != ATK_SHOT && atk->attackstyle != ATK_CLOSECOMBAT)
            continue;
        shots++;
        const damage_c &d = atk->damage;
        // An error spreads the damage both ways and takes precedence over a maximum: 10 with error
        // 5 gives 5 to 15, while 10 with maximum 15 gives 10 to 15. With neither, the value is
        // fixed.
        float lo = d.val, hi = d.val;
        if (d.error > 0)
        {
            lo = d.val - d.error;
            hi = d.val + d.error;
        }
        else if (d.max > 0)
        {
            hi = d.max;
        }
        // A draw is not expected below zero: 3 with error 5 gives 0 to 8, not -2 to 8.
        lo = std::max(0.0f, lo);
        for (int i = 0; i < 64; i++)
        {
            const float got = P_DrawDamage(&d);
            EXPECT_GE(got, lo - 1e-3) << atk->name;
            EXPECT_LE(got, hi + 1e-3) << atk->name;
        }
    }
    EXPECT_GE(shots, 10);
}

TEST_F(ShotTest, ShotLinesAreTriggeredUnlessTheAttackSaysNot)
{
    atkdef_c quiet;
    // Sharing the pistol's class leaves the flag as the difference under test.
    quiet.attack_class = pistol->attack_class;
    quiet.flags = AF_NOTRIGGERLINES;
    for (bool triggers : {true, false})
    {
        play_test::LoadLevel("MAP01");
        line_s *ld = LineAtX(192);
        ld->special = P_LookupLineType(24);
        ld->tag = 5;
        // With a single use left, triggering the line clears its special, which is how the check
        // below tells that it was shot.
        ld->count = 1;
        mobj_s *shooter = Shooter(50);
        shooter->currentattack = triggers ? pistol : &quiet;
        // Only players shoot these lines.
        P_CreatePlayer(0, false);
        players[0]->mo = shooter;
        shooter->player = players[0];
        P_LineAttack(shooter, 0, 1000, 0, 10, &pistol->damage, puff);
        EXPECT_EQ(ld->special == nullptr, triggers) << (triggers ? "shot" : "left alone");
        // Unlinked first, so that the object does not keep a pointer to a destroyed player.
        shooter->player = nullptr;
        P_DestroyAllPlayers();
    }
}

TEST_F(ShotTest, AnExplosionDoesNotReachThroughAWall)
{
    for (const char *map : {"MAP02", "MAP03"})
    {
        SCOPED_TRACE(map);
        play_test::LoadLevel(map);
        mobj_s *spot = P_MobjCreateObject(32, 32, 20, &shooter_type);
        mobj_s *mo = P_MobjCreateObject(160, 32, 0, &target_type);
        P_RadiusAttack(spot, nullptr, 128, 100, nullptr, false);
        const bool open = std::string(map) == "MAP03";
        // The centres are 128 apart, and the target's radius of 20 brings that to 108. The damage
        // falls off evenly over the 128 of reach: 100 * 20 / 128 = 15.625, leaving 84.375. In
        // MAP02 the solid cell between the rooms keeps the health at 100.
        EXPECT_NEAR(mo->health, open ? 100 - 100.0f * (128 - 108) / 128 : 100, 1e-3);
        P_RemoveAllMobjs();
    }
}

}  // namespace
