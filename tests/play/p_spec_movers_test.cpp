// Movers, switches and teleports on written maps: a crusher and what it
// catches, plats with stop and resume, toggles, an elevator, tagged and
// separate switches, line-to-line teleports, the corpse search, and the
// level-wide specials of air, splashes and the deathmatch timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "qsl/lines.h"
#include "qsl/planes.h"
#include "qsl/switches.h"
#include "qsl/things.h"
#include "src/engine/m_argv.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_change.h"
#include "src/play/p_lineact.h"
#include "src/play/p_mobj.h"
#include "src/play/p_telept.h"
#include "src/render/r_point.h"
#include "tests/play/written_map.h"
#include "tests/support/sound_record.h"

namespace
{

using play_test::WrittenMap;

// An unknown number records a failure but does not stop the test, and the null pointer is still
// returned, so a caller that must not go on with it needs an assertion of its own.
const mobjtype_c *Type(int number)
{
    const mobjtype_c *type = mobjtypes.Lookup(number);
    EXPECT_NE(type, nullptr) << number;
    return type;
}

// One tic of the planes at the given level time.
void PlaneTic()
{
    // The planes run before the clock moves on, so movers see the level time as it stood before
    // the call. The crusher test reads leveltime ahead of the call for this reason.
    P_RunActivePlanes();
    leveltime++;
}

TEST_F(WrittenMap, ACrusherHurtsEveryFourthTicGibsACorpseOnceAndRemovesDroppedItems)
{
    krag_test::map_builder_c m({"aab"});
    m.SetSector(0, 0, 128);
    m.SetSector(1, 0, 64, 0, 2);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    sector_s *b = Sec(1);

    // Cells are 64 units wide, so the single b cell spans x 128 to 192. The four things stand
    // apart inside it, and the assertion below proves that the crusher's sector really holds them.
    mobj_s *living = P_MobjCreateObject(160, 32, 0, Type(9103));
    mobj_s *corpse = P_MobjCreateObject(140, 20, 0, Type(9103));
    corpse->health = 0;
    corpse->flags |= MF_CORPSE;
    mobj_s *drop1 = P_MobjCreateObject(176, 16, 0, Type(9104));
    mobj_s *drop2 = P_MobjCreateObject(176, 48, 0, Type(9104));
    for (mobj_s *mo : {living, corpse, drop1, drop2})
        ASSERT_EQ(mo->subsector->sector, b);

    const linetype_c *crusher = P_LookupLineType(440);
    ASSERT_NE(crusher, nullptr);
    ASSERT_TRUE(EV_DoPlane(b, &crusher->c, b));
    // 1000 divides by 4, so the remainder checked further down can be read straight from the level
    // time: hurts are due at 1000, 1004, 1008 and so on.
    leveltime = 1000;
    std::vector<int> hurt_at;
    float slowest = 1;
    // The run stops as soon as the second dropped item has gone, or after 600 tics. By then the
    // living thing must have been hurt, the corpse gibbed and the other item removed as well,
    // since the checks below look at the state left here.
    for (int t = 0; t < 600 && !drop2->isRemoved(); t++)
    {
        const float health = living->health;
        const int now = leveltime;
        PlaneTic();
        if (living->health < health)
            hurt_at.push_back(now);
        // The mover is read after the tic, so it has to stay attached to the sector throughout.
        // Starting the minimum at 1 means that a ceiling that is never slowed fails the check for
        // an eighth.
        slowest = std::min(slowest, b->ceil_move->speed);
    }
    // Without this the loop over the recorded tics would pass on an empty list.
    ASSERT_FALSE(hurt_at.empty());
    for (int at : hurt_at)
        EXPECT_EQ(at % 4, 0) << at;
    // Held up, it keeps pushing at an eighth of a speed below 1.5.
    EXPECT_FLOAT_EQ(slowest, 1.0f / 8);

    EXPECT_TRUE(corpse->extendedflags & EF_GIBBED);
    EXPECT_FLOAT_EQ(corpse->radius, 0);
    EXPECT_FLOAT_EQ(corpse->height, 0);
    EXPECT_FALSE(corpse->flags & MF_SOLID);
    EXPECT_TRUE(drop1->isRemoved());
    EXPECT_TRUE(drop2->isRemoved());
}

TEST_F(WrittenMap, PlatsStopAndResumeAndTogglesParkAtEachEnd)
{
    krag_test::map_builder_c m({"abc"});
    m.SetSector(0, 0, 256);
    m.SetSector(1, 0, 256, 0, 6);
    m.SetSector(2, 0, 256, 0, 8);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    sector_s *plat = Sec(1), *toggle = Sec(2);

    const linetype_c *plat_type = P_LookupLineType(442);
    const linetype_c *stop_type = P_LookupLineType(443);
    const linetype_c *toggle_type = P_LookupLineType(444);
    ASSERT_TRUE(plat_type && stop_type && toggle_type);

    // Lowers, waits, returns, waits and lowers again.
    ASSERT_TRUE(EV_DoPlane(plat, &plat_type->f, plat));
    // The plat moves 4 units a tic, so a leg of 64 units takes 16 tics and 200 tics leave room for
    // at least two full cycles with their waits.
    float lowest = 0;
    int returns = 0;
    bool was_low = false;
    for (int t = 0; t < 200; t++)
    {
        PlaneTic();
        lowest = std::min(lowest, plat->f_h);
        if (plat->f_h == -64)
            was_low = true;
        if (was_low && plat->f_h == 0)
        {
            // A return counts when the floor is back at 0 after having touched -64. Clearing the
            // flag here keeps the tics spent waiting at the top from being counted as further
            // returns.
            returns++;
            was_low = false;
        }
    }
    EXPECT_FLOAT_EQ(lowest, -64);
    EXPECT_GE(returns, 2);

    // A stop freezes it where it is; the plat's own line resumes it.
    while (plat->floor_move->direction != -1)
        PlaneTic();
    // Direction -1 is downward. One more tic is run so that the stop meets a floor in motion and
    // not one that has just turned.
    PlaneTic();
    ASSERT_TRUE(EV_DoPlane(plat, &stop_type->f, nullptr));
    const float frozen = plat->f_h;
    for (int t = 0; t < 20; t++)
        PlaneTic();
    EXPECT_FLOAT_EQ(plat->f_h, frozen);
    // Direction -2 marks a mover that is held but still attached to its sector. That is why the
    // same trigger can pick it up again below instead of starting a new one.
    EXPECT_EQ(plat->floor_move->direction, -2);
    ASSERT_TRUE(EV_DoPlane(plat, &plat_type->f, plat));
    PlaneTic();
    // Resuming carries on in the old direction from the frozen height: a single tic takes the
    // floor 4 units further down.
    EXPECT_FLOAT_EQ(plat->f_h, frozen - 4);

    // A toggle goes to one end and parks; the next trigger sends it back.
    ASSERT_TRUE(EV_DoPlane(toggle, &toggle_type->f, toggle));
    for (int t = 0; t < 40; t++)
        PlaneTic();
    // The 40 tics run well past the arrival, so the height and the direction of -2 together show a
    // parked floor and not one caught while passing through.
    EXPECT_FLOAT_EQ(toggle->f_h, -64);
    EXPECT_EQ(toggle->floor_move->direction, -2);
    ASSERT_TRUE(EV_DoPlane(toggle, &toggle_type->f, toggle));
    for (int t = 0; t < 40; t++)
        PlaneTic();
    EXPECT_FLOAT_EQ(toggle->f_h, 0);
    EXPECT_EQ(toggle->floor_move->direction, -2);
}

TEST_F(WrittenMap, AnElevatorMovesFloorAndCeilingTogether)
{
    krag_test::map_builder_c m({"ab"});
    m.SetSector(0, 0, 256);
    m.SetSector(1, 0, 96, 0, 3);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    sector_s *lift = Sec(1);
    const linetype_c *elevator = P_LookupLineType(445);
    ASSERT_NE(elevator, nullptr);
    ASSERT_TRUE(EV_DoPlane(lift, &elevator->f, lift));
    // Both pointers name the same mover, which is how floor and ceiling stay in step. Code that
    // releases one of them has to clear the other too, as the two null checks after the loop
    // require.
    EXPECT_EQ(lift->floor_move, lift->ceil_move);
    for (int t = 0; t < 100 && lift->floor_move; t++)
    {
        PlaneTic();
        // The gap is compared after each tic, so a floor that moved ahead of its ceiling would
        // show up even if both ended at the right heights. The sector goes from 0..96 to 64..160.
        EXPECT_FLOAT_EQ(lift->c_h - lift->f_h, 96);
    }
    EXPECT_EQ(lift->floor_move, nullptr);
    EXPECT_EQ(lift->ceil_move, nullptr);
    EXPECT_FLOAT_EQ(lift->f_h, 64);
    EXPECT_FLOAT_EQ(lift->c_h, 160);
}

class SwitchMap : public WrittenMap
{
protected:
    // Two rooms, each with a wall whose middle shows a switch, both tagged
    // 4; sector c is tagged 4 as well so that the light acts.
    void SetUp() override
    {
        // The base may skip the test, but a skip leaves only the function it is written in. The
        // check below keeps this setup from going on without a world.
        WrittenMap::SetUp();
        if (IsSkipped())
            return;
        krag_test::map_builder_c m({"a.b.c"});
        m.SetSector(2, 0, 128, 0, 4);
        m.Thing(32, 32, 1);
        Load({{"MAP01", m}}, "MAP01");
        // The first definition with two pictures and a sound is taken, because the tests compare
        // both pictures and count that sound. The loop ends once sw is set.
        for (int i = 0; i < switchdefs.GetSize() && !sw; i++)
            if (switchdefs[i]->on_image && switchdefs[i]->off_image && switchdefs[i]->on_sfx)
                sw = switchdefs[i];
        ASSERT_NE(sw, nullptr);
        first = &lines[LineAt(0, 64, 64, 64) >= 0 ? LineAt(0, 64, 64, 64) : 0];
        second = &lines[LineAt(128, 64, 192, 64) >= 0 ? LineAt(128, 64, 192, 64) : 0];
        ASSERT_NE(first, second);
        for (line_s *ld : {first, second})
        {
            ld->tag = 4;
            // The resting picture here is on_image; using the switch shows off_image until the
            // button comes back.
            ld->side[0]->middle.image = sw->on_image;
        }
    }

    const switchdef_c *sw = nullptr;
    line_s *first = nullptr;
    line_s *second = nullptr;
};

TEST_F(SwitchMap, ATaggedSwitchFlipsEveryLineOfTheTagWithOneSound)
{
    // A reusable switch flips the lines of its tag that have its type.
    const linetype_c *type = P_LookupLineType(460);
    // Both lines get the same type as well as the same tag, since the tag alone does not make a
    // line flip along with the one used.
    first->special = second->special = type;
    first->count = second->count = -1;
    krag_test::sound_recorder_c sounds;
    ASSERT_TRUE(P_ActivateSpecialLine(first, type, 4, nullptr, true, true));
    EXPECT_EQ(first->side[0]->middle.image, sw->off_image);
    EXPECT_EQ(second->side[0]->middle.image, sw->off_image);
    int switch_sounds = 0;
    for (const krag_test::sound_event_s &e : sounds.started)
        switch_sounds += e.sound == sw->on_sfx;
    // Two pictures changed, yet the sound must have started once: it belongs to the use, not to
    // the lines.
    EXPECT_EQ(switch_sounds, 1);
    EXPECT_EQ(Sec(2)->props.lightlevel, 200);

    // Blocked until the picture is back.
    EXPECT_TRUE(P_ButtonIsPressed(first));
    EXPECT_FALSE(P_ActivateSpecialLine(first, type, 4, nullptr, true, true));
    // The button is released after exactly sw->time updates, which puts the first picture back and
    // lets the line be used again.
    for (int t = 0; t < sw->time; t++)
        P_UpdateButtons();
    EXPECT_EQ(first->side[0]->middle.image, sw->on_image);
    EXPECT_TRUE(P_ActivateSpecialLine(first, type, 4, nullptr, true, true));
}

TEST_F(SwitchMap, ASeparateSwitchFlipsOnlyTheUsedLine)
{
    // The second line shares tag 4 but is given no type here, so its picture has to stay at the
    // on_image the fixture put there.
    const linetype_c *type = P_LookupLineType(461);
    first->special = type;
    first->count = -1;
    ASSERT_TRUE(P_ActivateSpecialLine(first, type, 4, nullptr, true, true));
    EXPECT_EQ(first->side[0]->middle.image, sw->off_image);
    EXPECT_EQ(second->side[0]->middle.image, sw->on_image);
}

class TeleportMap : public WrittenMap
{
protected:
    // Two rooms apart; the teleport line is the lower half of room a's
    // east wall, the destination the lower half of room b's west wall, both
    // tagged 5.
    void SetUp() override
    {
        WrittenMap::SetUp();
        if (IsSkipped())
            return;
        krag_test::map_builder_c m({"aa..bb", "aa..bb"});
        m.Thing(32, 32, 1);
        Load({{"MAP01", m}}, "MAP01");
        // The vertex order tells which side is the front, on the right when looking from the first
        // vertex to the second. The source runs south, so its front faces west into room a; the
        // destination runs north, so its front faces east into room b.
        const int from = LineAt(128, 64, 128, 0), to = LineAt(256, 0, 256, 64);
        ASSERT_GE(from, 0);
        ASSERT_GE(to, 0);
        source = &lines[from];
        dest = &lines[to];
        source->tag = dest->tag = 5;
        walker = P_MobjCreateObject(120, 32, 0, Type(9101));
    }

    // Puts the walker at (x, y) on the floor, facing east.
    void Place(float x, float y)
    {
        // A teleport leaves the walker in the other room, so a test that uses it again must bring
        // it back and reset its floor and angle first.
        P_ChangeThingPosition(walker, x, y, 0);
        walker->floorz = 0;
        walker->angle = 0;
    }

    line_s *source = nullptr;
    line_s *dest = nullptr;
    mobj_s *walker = nullptr;
};

TEST_F(TeleportMap, LineToLineTeleportsFaceOutOfTheRightSide)
{
    struct row_s
    {
        int type;
        // The destination runs north from (256, 0) to (256, 64), an angle of 90 degrees. Type 450
        // subtracts 90 and faces east into the room; type 451 adds 90 and faces west.
        angle_t facing;
    } rows[] = {
        {450, R_PointToAngle(dest->v1->x, dest->v1->y, dest->v2->x, dest->v2->y) - ANG90},
        {451, R_PointToAngle(dest->v1->x, dest->v1->y, dest->v2->x, dest->v2->y) + ANG90},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.type);
        const linetype_c *type = P_LookupLineType(row.type);
        ASSERT_NE(type, nullptr);
        Place(120, 32);
        ASSERT_TRUE(EV_Teleport(source, 5, walker, &type->t));
        EXPECT_NEAR(walker->x, 256, 0.01f);
        EXPECT_NEAR(walker->y, 32, 0.01f);
        // Angles are unsigned and wrap around. Casting the difference to a signed number turns a
        // tiny error below zero into a small negative value instead of one near 2^32. The
        // tolerance of 65536 is about 0.005 degrees.
        EXPECT_NEAR((double)(int32_t)(walker->angle - row.facing), 0, 1 << 16);
    }
}

TEST_F(TeleportMap, KeepingTheOffsetExitsAtTheMatchingPoint)
{
    const linetype_c *type = P_LookupLineType(452);
    ASSERT_NE(type, nullptr);
    // Entering eastward with the line's right-hand quarter...
    Place(120, 16);
    ASSERT_TRUE(EV_Teleport(source, 5, walker, &type->t));
    // ...comes out of the destination's front side, eastward, at its
    // right-hand quarter, just clear of the line.
    EXPECT_NEAR(walker->y, 16, 0.01f);
    // The source runs from y 64 to 0, so y 16 lies 48 units along it; the destination runs the
    // other way, and the exit at y 16 lies 16 units along. The offset is thus mirrored, 64 - 48 =
    // 16. The extra 0.1 puts the walker past the line at x 256.
    EXPECT_NEAR(walker->x, 256.1f, 0.01f);
}

TEST_F(TeleportMap, AMissileKeepsFlyingAlongItsNewAngle)
{
    const linetype_c *type = P_LookupLineType(450);
    mobj_s *missile = P_MobjCreateObject(120, 32, 20, Type(9105));
    missile->speed = 10;
    missile->mom[0] = 10;
    ASSERT_TRUE(EV_Teleport(source, 5, missile, &type->t));
    // The length of the horizontal momentum is checked apart from its direction, and the direction
    // is compared with the angle the missile has after the jump.
    const float speed = std::hypot(missile->mom[0], missile->mom[1]);
    EXPECT_FLOAT_EQ(speed, 10);
    EXPECT_NEAR(missile->mom[0], 10 * M_Cos(missile->angle), 1e-4);
    EXPECT_NEAR(missile->mom[1], 10 * M_Sin(missile->angle), 1e-4);
}

TEST_F(WrittenMap, ARaiserFindsAFinishedCorpseOneStepAhead)
{
    krag_test::map_builder_c m({"aaaa", "aaaa"});
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    mobj_s *raiser = P_MobjCreateObject(64, 64, 0, Type(9103));
    // Direction 1 is diagonal, so a speed of 10 moves about 7.07 along both axes. The try point is
    // (71.07, 71.07), and the corpse below lies 30 units east of it.
    raiser->speed = 10;
    // Within reach of the try point, clear of the raiser when standing.
    mobj_s *corpse = P_MobjCreateObject(64 + 7.07f + 30, 64 + 7.07f, 0, Type(9103));
    corpse->flags |= MF_CORPSE;
    corpse->flags &= ~MF_SOLID;
    corpse->health = 0;
    corpse->tics = -1;
    // A leftover push that the successful search has to clear. The rows reuse this one corpse, and
    // the check after the loop sees the result.
    corpse->mom[0] = 3;

    struct row_s
    {
        const char *name;
        int movedir;
        int tics;
        bool found;
    } rows[] = {
        {"north-east, a finished corpse", 1, -1, true},
        {"no direction", 8, -1, false},
        {"south-west, away from it", 5, -1, false},
        {"a corpse still falling", 1, 5, false},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        raiser->movedir = row.movedir;
        // Tics of -1 mean a state that never runs out, so the corpse has finished its fall; 5 tics
        // mean that it is still animating and must be passed over.
        corpse->tics = row.tics;
        EXPECT_EQ(P_MapFindCorpse(raiser), row.found ? corpse : nullptr);
    }
    EXPECT_FLOAT_EQ(corpse->mom[0], 0);
}

TEST_F(WrittenMap, TheDeathmatchTimerEndsTheLevelAfterItsMinutes)
{
    krag_test::map_builder_c m({"aa"});
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    const char *args[] = {"krag2", "-timer", "5"};
    M_InitArguments(3, args);
    // The timer needs both the option and deathmatch at the moment the specials start. Both are
    // globals, so they are put back straight after the call, before an assertion can leave the
    // test.
    deathmatch = 1;
    P_StartLevelSpecials();
    deathmatch = 0;
    M_InitArguments(1, args);
    ASSERT_TRUE(levelTimer);
    // 5 minutes of 60 seconds at 35 tics a second make 10500 tics.
    EXPECT_EQ(levelTimeCount, 10500);
    exittime = INT_MAX;
    // One update short of the limit no exit may be pending, which INT_MAX stands for; the next
    // update has to set it.
    for (int t = 0; t < 10499; t++)
        P_UpdateSpecials();
    EXPECT_EQ(exittime, INT_MAX);
    P_UpdateSpecials();
    EXPECT_NE(exittime, INT_MAX);
    exittime = INT_MAX;
    // Starting again without the option and without deathmatch must switch the timer off, not
    // leave it over from the level before.
    P_StartLevelSpecials();
    EXPECT_FALSE(levelTimer);
}

}  // namespace

namespace
{

using play_test::WrittenMap;

// Numbers of the generalised scheme: trigger in bits 0-2 (1 WR, 7 DR),
// speed in bits 3-4, then the kind's own fields.
constexpr int GEN_DOOR_DR_NORMAL = 0x3C00 | 7 | (1 << 3);
// The fields combine to 0x3409, with trigger 1 and speed 1. The table below reaches this lift
// through its tag, unlike the door, whose trigger 7 goes with tag 0 and the sector behind the
// line.
constexpr int GEN_LIFT_WR_NORMAL = 0x3400 | 1 | (1 << 3);
constexpr int GEN_CRUSHER_WR_NORMAL = 0x2F80 | 1 | (1 << 3);
// W1, speed 1, steps of 8, up.
constexpr int GEN_STAIRS_W1_UP_8 = 0x3000 | (1 << 3) | (1 << 6) | (1 << 8);

TEST_F(WrittenMap, GeneralisedDoorLiftAndCrusherLinesMoveTheirSectors)
{
    // a | door b | lift c | crusher d | e
    krag_test::map_builder_c m({"abcde"});
    m.SetSector(0, 0, 128);
    m.SetSector(1, 0, 0);
    m.SetSector(2, 64, 192, 0, 2);
    m.SetSector(3, 0, 128, 0, 3);
    m.SetSector(4, 0, 128);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    sector_s *door = Sec(1), *lift = Sec(2), *crusher = Sec(3);
    // The line between room a and the door. The door row uses tag 0, so the sector that opens is
    // the line's back sector, which the assertion below pins down.
    const int li = LineAt(64, 64, 64, 0);
    ASSERT_GE(li, 0);
    line_s *door_line = &lines[li];
    ASSERT_EQ(door_line->backsector, door);

    struct row_s
    {
        const char *name;
        int number;
        line_s *line;
        int tag;
        sector_s *sec;
        bool ceiling;
        // The door stops 4 below its lowest neighbouring ceiling, 128 - 4 = 124. The lift drops to
        // the neighbouring floors at 0 and returns to 64. The crusher stops 8 above its floor and
        // goes back up to 128.
        float far_end, back_to;
    } rows[] = {
        {"door, open, wait, close", GEN_DOOR_DR_NORMAL, door_line, 0, door, true, 124, 0},
        {"lift, down, wait, up", GEN_LIFT_WR_NORMAL, door_line, 2, lift, false, 0, 64},
        {"crusher, down to the floor and up", GEN_CRUSHER_WR_NORMAL, door_line, 3, crusher, true,
         8, 128},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        const linetype_c *type = P_LookupLineType(row.number);
        ASSERT_NE(type, nullptr);
        ASSERT_TRUE(P_ActivateSpecialLine(row.line, type, row.tag, nullptr, true, true));
        const float start = row.ceiling ? row.sec->c_h : row.sec->f_h;
        float farthest = start;
        bool came_back = false;
        for (int t = 0; t < 1000 && !came_back; t++)
        {
            PlaneTic();
            const float h = row.ceiling ? row.sec->c_h : row.sec->f_h;
            if (std::fabs(h - row.far_end) < std::fabs(farthest - row.far_end))
                farthest = h;
            // Being at the starting height does not count until the far end has been reached
            // exactly. The door both starts and ends at 0, so without the first half of the
            // condition the loop could stop before it had opened.
            came_back = farthest == row.far_end && h == row.back_to;
        }
        EXPECT_FLOAT_EQ(farthest, row.far_end);
        EXPECT_TRUE(came_back);
    }
}

TEST_F(WrittenMap, AGeneralisedStaircaseClimbsByItsStep)
{
    krag_test::map_builder_c m({"abcd"});
    // Only the first sector carries the tag; the other three have to be reached by the staircase
    // building itself from neighbour to neighbour.
    for (int i = 0; i < 4; i++)
        m.SetSector(i, 0, 256, 0, i == 0 ? 4 : 0);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    const linetype_c *type = P_LookupLineType(GEN_STAIRS_W1_UP_8);
    ASSERT_NE(type, nullptr);
    ASSERT_TRUE(P_ActivateSpecialLine(&lines[0], type, 4, nullptr, true, true));
    RunPlanes(2000);
    // Each sector ends 8 above the one before it: 8, 16, 24 and 32.
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(Sec(i)->f_h, 8 * (i + 1)) << "step " << i;
}

TEST_F(WrittenMap, ALoweringPlatCarriesAStandingThingButNotOneInTheAir)
{
    krag_test::map_builder_c m({"ab"});
    m.SetSector(0, 0, 256);
    m.SetSector(1, 0, 256, 0, 6);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    sector_s *plat = Sec(1);
    mobj_s *standing = P_MobjCreateObject(96, 16, 0, Type(9103));
    mobj_s *flying = P_MobjCreateObject(96, 48, 100, Type(9101));
    flying->flags |= MF_NOGRAVITY;
    ASSERT_TRUE(EV_DoPlane(plat, &P_LookupLineType(442)->f, plat));
    // These tics run the planes and no thing thinkers, so the new height of the standing thing
    // comes from the plane mover itself. Eight tics at 4 units take the floor to -32.
    for (int t = 0; t < 8; t++)
        PlaneTic();
    EXPECT_FLOAT_EQ(plat->f_h, -32);
    EXPECT_FLOAT_EQ(standing->z, -32);
    EXPECT_FLOAT_EQ(flying->z, 100);
}

}  // namespace
