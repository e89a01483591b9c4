// Teleporters and sector specials on real levels: freedoom2 MAP01's
// teleport lines and secrets, MAP05's damaging floors and freedoom1
// E3M9's generalised sector types.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "qsl/levels.h"
#include "qsl/lines.h"
#include "qsl/planes.h"
#include "qsl/sectors.h"
#include "qsl/sounds.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_gaps.h"
#include "src/play/p_lineact.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/play/p_telept.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/menu/wi_stuff.h"
#include "tests/support/console.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"
#include "tests/support/sound_record.h"

namespace
{

class RealLevel : public ::testing::Test
{
protected:
    // A skip or a failed assertion in here leaves only this function. The SetUp of the map
    // fixtures does nothing after it, and gtest does not run the test body then; a fixture that
    // does more must check IsSkipped itself.
    void Start(const char *iwad, const char *map)
    {
        if (!krag_test::HaveIwad(iwad))
            GTEST_SKIP() << iwad << " is not installed";
        ASSERT_TRUE(krag_test::LoadWorld(iwad, krag_test::SharedCacheDir()));
        ASSERT_TRUE(krag_test::StartNewGame(map, 2));
        player = players[consoleplayer1];
        ASSERT_NE(player, nullptr);
        // All keys are handed over so that a locked line does not refuse the player.
        player->cards = KF_MASK;
    }

    // Puts the body at (x, y), `above` over the floor there.
    void Place(float x, float y, float above = 0)
    {
        mobj_s *mo = player->mo;
        P_ChangeThingPosition(mo, x, y, mo->z);
        // The check leaves the floor and ceiling found at the new spot in the global tm_I. It has
        // to run after the move and before z is set, since z is counted from that floor.
        P_CheckRelPosition(mo, x, y);
        mo->floorz = tm_I.floorz;
        mo->ceilingz = tm_I.ceilnz;
        mo->z = mo->floorz + above;
        // Momentum from an earlier step would carry the body off the chosen point in the next tic.
        mo->mom[0] = mo->mom[1] = mo->mom[2] = 0;
    }

    // A point inside the sector: the middle of one of its subsectors.
    static bool PointIn(const sector_s *sec, float *x, float *y)
    {
        for (const subsector_s *ss = sec->subsectors; ss; ss = ss->sec_next)
        {
            float cx = 0, cy = 0;
            int n = 0;
            // Adding up the start vertex of the segs takes each corner once when they follow one
            // another around the outline. Corners at (0, 0), (30, 0) and (0, 30) give the middle
            // (10, 10).
            for (const seg_s *seg = ss->segs; seg; seg = seg->sub_next, n++)
                cx += seg->v1->x, cy += seg->v1->y;
            // Fewer than three segs enclose no area, so their average could lie right on a line.
            if (n < 3)
                continue;
            cx /= n, cy /= n;
            // The segs need not close the outline, so the average may fall outside. Looking the
            // point up again accepts it only if it really lies in the wanted sector.
            if (R_PointInSubsector(cx, cy)->sector == sec)
            {
                *x = cx, *y = cy;
                return true;
            }
        }
        // No subsector gave a usable point. The outputs are left unset, so callers have to test
        // the result before using x and y.
        return false;
    }

    // In front of the line's front side, `away` units out.
    static void FrontOf(const line_s *ld, float away, float *x, float *y)
    {
        *x = (ld->v1->x + ld->v2->x) / 2 + ld->dy / ld->length * away;
        *y = (ld->v1->y + ld->v2->y) / 2 - ld->dx / ld->length * away;
    }

    static int CountOfType(const mobjtype_c *type)
    {
        int n = 0;
        // Things already marked as removed can still be linked in the list, so they are left out;
        // otherwise a vanished effect would upset the comparison before and after a teleport.
        for (const mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            if (mo->info == type && !mo->isRemoved())
                n++;
        return n;
    }

    player_s *player = nullptr;
};

class Freedoom2Map01Specials : public RealLevel
{
protected:
    void SetUp() override { Start(krag_test::FREEDOOM2_WAD, "MAP01"); }

    static std::vector<line_s *> TeleportLines()
    {
        // The pointers lead into the lines array itself, so subtracting its start gives the line's
        // number for the trace messages.
        std::vector<line_s *> found;
        for (int i = 0; i < numlines; i++)
            if (lines[i].special && lines[i].special->t.teleport)
                found.push_back(&lines[i]);
        return found;
    }

    // The destination thing a teleport line would take.
    static const mobj_s *Destination(const line_s *ld)
    {
        // The arrival effect has the same type as the destination thing, so the type alone cannot
        // tell them apart. The EF_NEVERTARGET test below does that, and a second search after a
        // teleport still finds the same destination.
        const mobjtype_c *type = ld->special->t.outspawnobj;
        for (sector_s *sec = P_FindSectorFromTag(ld->tag); sec; sec = sec->tag_next)
            for (const subsector_s *ss = sec->subsectors; ss; ss = ss->sec_next)
                for (const mobj_s *mo = ss->thinglist; mo; mo = mo->snext)
                    if (mo->info == type && !(mo->extendedflags & EF_NEVERTARGET))
                        return mo;
        return nullptr;
    }
};

TEST_F(Freedoom2Map01Specials, TeleportLinesMoveThePlayerToTheDestinationWithBothEffects)
{
    const std::vector<line_s *> teleports = TeleportLines();
    if (teleports.empty())
        GTEST_SKIP() << "MAP01 has no teleport line";
    for (line_s *ld : teleports)
    {
        SCOPED_TRACE("line " + std::to_string(ld - lines));
        const teleportdef_c &t = ld->special->t;
        ASSERT_NE(t.outspawnobj, nullptr);
        const mobj_s *dest = Destination(ld);
        ASSERT_NE(dest, nullptr);
        // Copied before the jump, so the arrival is compared with the position and angle the
        // destination had beforehand.
        const float dx = dest->x, dy = dest->y;
        const angle_t dangle = dest->angle;

        float x, y;
        // Eight units out from the middle of the line on its front side, which matches the side 0
        // passed to P_CrossSpecialLine below.
        FrontOf(ld, 8, &x, &y);
        Place(x, y);
        // Turned a quarter away from the destination's angle, so the later equality can only come
        // from the teleport setting it.
        player->mo->angle = dangle + ANG90;
        const int fogs_in = t.inspawnobj ? CountOfType(t.inspawnobj) : 0;
        const int fogs_out = CountOfType(t.outspawnobj);

        ASSERT_TRUE(P_CrossSpecialLine(ld, 0, player->mo));
        EXPECT_FLOAT_EQ(player->mo->x, dx);
        EXPECT_FLOAT_EQ(player->mo->y, dy);
        EXPECT_EQ(player->mo->angle, dangle);
        // The reaction time is what freezes the player. It starts at the definition's delay and
        // has to reach 0 after just that many player tics, as the loop at the end shows.
        EXPECT_EQ(player->mo->reactiontime, t.delay);
        EXPECT_FLOAT_EQ(player->viewz, player->std_viewheight);
        // A jump: a frame before the next tic draws the arrival, not a
        // point on the way there.
        float drawn[3];
        player->mo->GetDrawnPosition(drawn);
        EXPECT_FLOAT_EQ(player->mo->last_pos[0], drawn[0]);
        EXPECT_FLOAT_EQ(player->mo->last_pos[1], drawn[1]);
        EXPECT_FLOAT_EQ(player->mo->last_pos[2], drawn[2]);
        EXPECT_EQ(player->mo->last_angle, dangle);
        EXPECT_FLOAT_EQ(player->prev_viewz, player->viewz);
        if (t.inspawnobj)
        {
            EXPECT_EQ(CountOfType(t.inspawnobj), fogs_in + 1);
        }
        // The departure effect is optional, but the arrival effect is required here. The count
        // includes the destination thing itself, so it is compared with the count from before and
        // not with 1.
        EXPECT_EQ(CountOfType(t.outspawnobj), fogs_out + 1);

        // The arrival effect is never taken as a destination.
        EXPECT_EQ(Destination(ld), dest);

        // Frozen for the delay: movement input does nothing meanwhile.
        const float fx = player->mo->x, fy = player->mo->y;
        for (int tic = 0; tic < t.delay; tic++)
        {
            player->cmd.forward_speed = 50;
            P_PlayerThink(player);
        }
        EXPECT_FLOAT_EQ(player->mo->x, fx);
        EXPECT_FLOAT_EQ(player->mo->y, fy);
        EXPECT_EQ(player->mo->reactiontime, 0);
    }
}

TEST_F(Freedoom2Map01Specials, ABlockedDestinationLeavesTheThingInPlaceWithoutEffects)
{
    const std::vector<line_s *> teleports = TeleportLines();
    if (teleports.empty())
        GTEST_SKIP() << "MAP01 has no teleport line";
    line_s *ld = teleports.front();
    const teleportdef_c &t = ld->special->t;
    const mobj_s *dest = Destination(ld);
    ASSERT_NE(dest, nullptr);

    // A monster may not kill what stands there on a map that forbids it.
    const mobjtype_c *imp = mobjtypes.Lookup(3001);
    ASSERT_NE(imp, nullptr);
    // The blocker stands exactly on the destination, so the monster could arrive only by killing
    // it.
    mobj_s *blocker = P_MobjCreateObject(dest->x, dest->y, dest->z, imp);
    float x, y;
    FrontOf(ld, 40, &x, &y);
    mobj_s *monster = P_MobjCreateObject(x, y, ONFLOORZ, imp);
    mapdef_c *map = const_cast<mapdef_c *>(currmap);
    const int force_off = map->force_off;
    // Setting the stomp flag in force_off forbids that kill. The map definition is shared, so the
    // old value is saved and put back before the checks, with no assertion in between that could
    // leave early.
    map->force_off |= MPF_Stomp;

    const int fogs_out = CountOfType(t.outspawnobj);
    const float mx = monster->x, my = monster->y, mz = monster->z;
    // Called directly, not through the line, so that the refusal itself can be seen as the return
    // value.
    EXPECT_FALSE(EV_Teleport(ld, ld->tag, monster, &t));
    map->force_off = force_off;
    EXPECT_FLOAT_EQ(monster->x, mx);
    EXPECT_FLOAT_EQ(monster->y, my);
    EXPECT_FLOAT_EQ(monster->z, mz);
    EXPECT_EQ(CountOfType(t.outspawnobj), fogs_out);
    EXPECT_FALSE(blocker->isRemoved());
}

TEST_F(Freedoom2Map01Specials, EachSecretCountsOnceWithItsMessageAndNotForAJumpingPlayer)
{
    std::vector<sector_s *> secrets;
    for (int i = 0; i < numsectors; i++)
        if (sectors[i].props.special && sectors[i].props.special->secret)
            secrets.push_back(&sectors[i]);
    ASSERT_EQ(secrets.size(), 3u);
    EXPECT_EQ(wi_stats.total_secrets, 3);

    // In play: a tic standing in the first finds it.
    {
        float x, y;
        ASSERT_TRUE(PointIn(secrets[0], &x, &y));
        Place(x, y);
        // The first secret goes through a whole play tic, which shows that normal play reaches the
        // check. The remaining two call the sector function directly, where single steps can be
        // told apart.
        krag_test::RunPlayTic();
        EXPECT_EQ(player->secretcount, 1);
        // A found secret loses its special pointer, and that is what keeps it from counting twice.
        EXPECT_EQ(secrets[0]->props.special, nullptr);
        // Taken off the list because the loop below expects sectors whose special is still set.
        secrets.erase(secrets.begin());
    }

    for (sector_s *sec : secrets)
    {
        SCOPED_TRACE("sector " + std::to_string(sec - sectors));
        float x, y;
        ASSERT_TRUE(PointIn(sec, &x, &y));
        const int before = player->secretcount;

        // In the air above the floor: nothing is found.
        Place(x, y, 24);
        P_PlayerInSpecialSector(player, sec);
        EXPECT_EQ(player->secretcount, before);
        ASSERT_NE(sec->props.special, nullptr);

        // Emptied first, so that the message found below belongs to this secret and not to the one
        // before.
        krag_test::ClearConsole();
        Place(x, y);
        P_PlayerInSpecialSector(player, sec);
        EXPECT_EQ(player->secretcount, before + 1);
        const std::vector<std::string> shown = krag_test::Printed();
        EXPECT_NE(std::find(shown.begin(), shown.end(), "You found a Secret!"), shown.end());
        EXPECT_EQ(sec->props.special, nullptr);
        EXPECT_EQ(sec->props.type, 0);

        // Found once only.
        P_PlayerInSpecialSector(player, sec);
        EXPECT_EQ(player->secretcount, before + 1);
    }
}

TEST_F(Freedoom2Map01Specials, ScrollingWrapsWithinATurnOfTheTexture)
{
    line_s *ld = &lines[0];
    side_s *side = ld->side[0];
    side->middle.scroll[0] = 1000;
    side->middle.scroll[1] = -700;
    side->middle.offset[0] = side->middle.offset[1] = 0;
    // Added twice on purpose: the list must hold the line once, or it would scroll at double
    // speed.
    P_AddSpecialLine(ld);
    P_AddSpecialLine(ld);
    EXPECT_EQ(std::count(active_line_anims.begin(), active_line_anims.end(), ld), 1);
    for (int tic = 0; tic < 9; tic++)
        P_UpdateSpecials();
    // Nine tics of 1000 make 9000, which wraps to 9000 - 2 * 4096 = 808. The other axis makes
    // -6300 and keeps its sign: -6300 + 4096 = -2204.
    EXPECT_FLOAT_EQ(side->middle.offset[0], std::fmod(9000.0f, 4096.0f));
    EXPECT_FLOAT_EQ(side->middle.offset[1], std::fmod(-6300.0f, 4096.0f));

    sector_s *sec = &sectors[0];
    sec->floor.scroll[0] = 4095;
    sec->floor.offset[0] = 0;
    P_AddSpecialSector(sec);
    P_UpdateSpecials();
    P_UpdateSpecials();
    // Two tics of 4095 make 8190, and 8190 - 4096 = 4094.
    EXPECT_FLOAT_EQ(sec->floor.offset[0], 4094);
}

// A sector of MAP01 given a type of the test's own.
class MadeSectorType : public Freedoom2Map01Specials
{
protected:
    void SetUp() override
    {
        Freedoom2Map01Specials::SetUp();
        if (IsSkipped())
            return;
        // The type starts from its defaults, so a test sets just the fields it is about.
        type.Default();
        sec = player->mo->subsector->sector;
        // The sector now points into this fixture object, but the level outlives it. TearDown
        // clears the pointer again, or the next test would find it dangling.
        sec->props.special = &type;
        body = player->mo;
    }

    void TearDown() override
    {
        // Still null if the setup was skipped, since TearDown runs even then.
        if (sec)
            sec->props.special = nullptr;
    }

    // A sound of this test started since the recorder began.
    static int Count(const krag_test::sound_recorder_c &rec, sfx_s *sound)
    {
        int n = 0;
        for (const krag_test::sound_event_s &e : rec.started)
            n += e.sound == sound;
        return n;
    }

    sectortype_c type;
    sector_s *sec = nullptr;
    mobj_s *body = nullptr;
};

TEST_F(MadeSectorType, SurfacingGaspsOnlyWhenShortOfAirAndRefillsEitherWay)
{
    type.special = SECSP_AirLess;
    // The player's lungs and gasp, for this test.
    mobjtype_c *info = const_cast<mobjtype_c *>(body->info);
    sfx_s *const gasp = info->gasp_sound;
    const int lungs = info->lung_capacity, gasp_start = info->gasp_start;
    info->gasp_sound = sfxdefs.GetEffect("SWTCHN");
    info->lung_capacity = 700;
    info->gasp_start = 70;
    struct row_s
    {
        const char *name;
        int air;
        bool gasps;
    } rows[] = {
        {"10 tics of air left", 10, true},
        {"plenty of air", info->lung_capacity, false},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        player->powers[PW_Scuba] = 0;
        player->underwater = false;
        // Entering the airless sector costs one tic of air at once, so one more than the row's
        // value is given: 11 becomes 10.
        player->air_in_lungs = row.air + 1;
        P_PlayerInSpecialSector(player, sec);
        ASSERT_TRUE(player->underwater);
        EXPECT_EQ(player->air_in_lungs, row.air);

        // The recorder starts after the entry, so it counts sounds of the surfacing alone.
        krag_test::sound_recorder_c sounds;
        // Taking the special away makes the same sector ordinary, which stands for surfacing
        // without moving the body. It is put back right after for the next row.
        sec->props.special = nullptr;
        P_PlayerInSpecialSector(player, sec);
        sec->props.special = &type;
        EXPECT_FALSE(player->underwater);
        // The gasp starts at 70 tics: 10 left is short of air and gasps, 700 is not and stays
        // silent. The lungs are full again in both cases.
        EXPECT_EQ(Count(sounds, info->gasp_sound) > 0, row.gasps);
        EXPECT_EQ(player->air_in_lungs, info->lung_capacity);
    }
    info->gasp_sound = gasp;
    info->lung_capacity = lungs;
    info->gasp_start = gasp_start;
}

TEST_F(MadeSectorType, ReenteringWaterWithin35TicsMakesNoSplash)
{
    type.special = SECSP_Swimming;
    type.splash_sfx = sfxdefs.GetEffect("SWTCHN");
    ASSERT_NE(type.splash_sfx, nullptr);
    player->swimming = false;
    player->splash_wait = 0;
    krag_test::sound_recorder_c sounds;
    P_PlayerInSpecialSector(player, sec);
    ASSERT_TRUE(player->swimming);
    EXPECT_EQ(Count(sounds, type.splash_sfx), 1);

    // Out of the water, and back in before the wait has run out.
    sec->props.special = nullptr;
    P_PlayerInSpecialSector(player, sec);
    sec->props.special = &type;
    EXPECT_EQ(player->splash_wait, 35);
    // As though 15 of the 35 tics had passed. The wait is still above zero, so going back in must
    // leave the count of splashes at one.
    player->splash_wait = 20;
    P_PlayerInSpecialSector(player, sec);
    EXPECT_EQ(Count(sounds, type.splash_sfx), 1);
}

TEST_F(MadeSectorType, TheRegionFlagsDecideHowMuchDamageTheBodyTakes)
{
    type.damage.val = 10;
    // A delay of 0 makes damage due on every tic, so a single call per row is enough whatever the
    // level time is.
    type.damage.delay = 0;
    type.secret = true;
    // The proportional rows use the height: with half the body above the ceiling, half of 10 is
    // taken, so 5. Wholly above it the share is 0, and the secret is not found either.
    const float floor_h = sec->f_h, ceil_h = sec->c_h, height = body->height;
    struct row_s
    {
        const char *name;
        int flags;
        float z;
        float damage;
        bool secret;
    } rows[] = {
        {"on the floor", 0, floor_h, 10, true},
        {"in the air", 0, floor_h + 24, 0, false},
        {"in the air, whole region", SECSP_WholeRegion, floor_h + 24, 10, true},
        {"half above the ceiling, proportional", SECSP_WholeRegion | SECSP_Proportional,
         ceil_h - height / 2, 5, true},
        {"wholly above, proportional", SECSP_WholeRegion | SECSP_Proportional, ceil_h + 1, 0,
         false},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        type.special = row.flags;
        // A row that finds the secret clears the sector's special, so it is set again before each
        // row.
        sec->props.special = &type;
        body->z = row.z;
        body->health = 100;
        player->powers[PW_AcidSuit] = 0;
        const int secrets = player->secretcount;
        P_PlayerInSpecialSector(player, sec);
        EXPECT_FLOAT_EQ(100 - body->health, row.damage);
        EXPECT_EQ(player->secretcount - secrets, row.secret ? 1 : 0);
    }
}

TEST_F(MadeSectorType, AnExitSectorEndsTheLevelOnceHealthIsLowAndEndsGodMode)
{
    type.e_exit = EXIT_NORMAL;
    type.damage.val = 10;
    type.damage.delay = 0;
    player->cheats |= CF_GODMODE;
    player->health = player->mo->health = 50;
    exittime = INT_MAX;
    P_PlayerInSpecialSector(player, sec);
    // One call strips god mode, while at 50 health the level goes on. The sector keeps its
    // special, so the second call can still end the level.
    EXPECT_FALSE(player->cheats & CF_GODMODE);
    EXPECT_EQ(exittime, INT_MAX);
    ASSERT_EQ(sec->props.special, &type);

    // The floor's hurt comes first: 20 less 10 is low enough.
    player->health = player->mo->health = 20;
    P_PlayerInSpecialSector(player, sec);
    EXPECT_NE(exittime, INT_MAX);
    EXPECT_EQ(sec->props.special, nullptr);
    // The exit time is global, so the pending exit is taken back before another test runs.
    exittime = INT_MAX;
}

class Freedoom2Map05Specials : public RealLevel
{
protected:
    void SetUp() override { Start(krag_test::FREEDOOM2_WAD, "MAP05"); }
};

TEST_F(Freedoom2Map05Specials, DamagingFloorsHurtOnTheirTicsNearTheFloorAndNeverWithTheSuit)
{
    sector_s *hurting = nullptr;
    for (int i = 0; i < numsectors && !hurting; i++)
    {
        const sectortype_c *type = sectors[i].props.special;
        // Chosen so that height above the floor alone decides: no exit, no damage through the
        // whole region, and no extra floors that would give the sector a second surface.
        if (type && type->damage.val > 0 && !type->e_exit &&
            !(type->special & SECSP_WholeRegion) && sectors[i].exfloor_used == 0)
            hurting = &sectors[i];
    }
    ASSERT_NE(hurting, nullptr) << "MAP05 has no damaging floor";
    const damage_c &dam = hurting->props.special->damage;
    float x, y;
    ASSERT_TRUE(PointIn(hurting, &x, &y));
    mobj_s *body = player->mo;

    struct row_s
    {
        const char *name;
        float above;
        bool suit;
        bool hurts;
    } rows[] = {
        {"on the floor", 0, false, true},
        {"2 above", 2, false, true},
        {"3 above", 3, false, false},
        {"with the suit", 0, true, false},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        Place(x, y, row.above);
        player->powers[PW_AcidSuit] = row.suit ? 100 : 0;
        int hurt_tics = 0, damage_tics = 0;
        // Four whole periods, so exactly four tics are due wherever the count starts. With a delay
        // of 31 the period is 32, and from 1000 they are 1024, 1056, 1088 and 1120.
        for (int t = 0; t < 4 * (dam.delay + 1); t++)
        {
            leveltime = 1000 + t;
            // Health is refilled before each call, so a drop belongs to this tic and the player
            // does not die on the way.
            body->health = player->health = 100;
            P_PlayerInSpecialSector(player, hurting);
            const bool hurt = body->health < 100;
            const bool due = leveltime % (dam.delay + 1) == 0;
            hurt_tics += hurt;
            damage_tics += due;
            if (hurt)
            {
                EXPECT_TRUE(due) << "hurt off its tic " << leveltime;
            }
        }
        // Hits off their tic are reported above, so equal totals mean that none of the due ones
        // was missed. The floor reaches a body 2 units up but not one 3 units up.
        EXPECT_EQ(hurt_tics, row.hurts ? damage_tics : 0);
    }
}

class Freedoom1E3M9Specials : public RealLevel
{
protected:
    void SetUp() override { Start(krag_test::FREEDOOM1_WAD, "E3M9"); }
};

TEST_F(Freedoom1E3M9Specials, GeneralisedSectorTypesLightAndHurt)
{
    int generalised = 0, lit = 0, hurting = 0;
    for (int i = 0; i < numsectors; i++)
    {
        const sector_s &sec = sectors[i];
        // Type numbers from 32 up are the generalised ones; those without a special are passed
        // over because the fields are read through it.
        if (sec.props.type < 32 || !sec.props.special)
            continue;
        generalised++;
        if (sec.props.special->l.type != LITE_NONE)
            lit++;
        if (sec.props.special->damage.val > 0)
            hurting++;
    }
    if (generalised == 0)
        GTEST_SKIP() << "E3M9 has no generalised sector type";
    EXPECT_GT(lit + hurting, 0);

    // A hurting one hurts a player standing on its floor.
    int checked = 0;
    for (int i = 0; i < numsectors && !checked; i++)
    {
        sector_s *sec = &sectors[i];
        const sectortype_c *type = sec->props.special;
        // Exit types are left out, since they would end the level as well as hurt.
        if (sec->props.type < 32 || !type || !(type->damage.val > 0) || type->e_exit)
            continue;
        float x, y;
        if (!PointIn(sec, &x, &y))
            continue;
        Place(x, y);
        player->powers[PW_AcidSuit] = 0;
        player->mo->health = 100;
        // A multiple of the period, so the damage is due on this very call: a delay of 31 gives
        // 3200, and 3200 % 32 is 0.
        leveltime = (type->damage.delay + 1) * 100;
        P_PlayerInSpecialSector(player, sec);
        EXPECT_LT(player->mo->health, 100) << "sector " << i;
        checked++;
    }
    EXPECT_EQ(checked > 0, hurting > 0);

    // A lit one changes its light within ten seconds.
    std::vector<int> before(numsectors);
    for (int i = 0; i < numsectors; i++)
        before[i] = sectors[i].props.lightlevel;
    std::vector<bool> changed(numsectors);
    for (int tic = 0; tic < 350; tic++)
    {
        krag_test::RunPlayTic();
        // Looked at after each of the 350 tics, ten seconds at 35 a second. A light that flickers
        // and returns to its old level would be missed by one comparison at the end.
        for (int i = 0; i < numsectors; i++)
            if (sectors[i].props.lightlevel != before[i])
                changed[i] = true;
    }
    int lit_changed = 0;
    for (int i = 0; i < numsectors; i++)
    {
        const sectortype_c *type = sectors[i].props.special;
        if (sectors[i].props.type >= 32 && type && type->l.type != LITE_NONE && changed[i])
            lit_changed++;
    }
    // Compares two yes-or-no answers: if the level has lit sectors, at least one of them must have
    // changed, not all of them.
    EXPECT_EQ(lit_changed > 0, lit > 0);
}

}  // namespace
