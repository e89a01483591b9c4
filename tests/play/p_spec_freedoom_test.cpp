// Doors and lifts of a real level: the player stands in front of each
// door line and uses it, rides a lift down and up, and is not crushed by
// a closing door.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "qsl/lines.h"
#include "qsl/planes.h"
#include "qsl/sectors.h"
#include "qsl/switches.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_lights.h"
#include "src/play/p_lineact.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_plane.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/play/p_switch.h"
#include "src/play/p_use.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/render/w_image.h"
#include "tests/support/line_exercise.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"

namespace
{

// Every test gets MAP01 started anew, because the tests below move doors, use up lines and
// overwrite lights and tags. The player holds all keys, so a locked line does not refuse for want
// of one.
class Freedoom2Map01 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2 is not installed";
        ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
        ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
        player = players[consoleplayer1];
        ASSERT_NE(player, nullptr);
        player->cards = KF_MASK;
    }

    // Puts the body at (x, y) on the floor there, facing `angle`.
    void Place(float x, float y, angle_t angle)
    {
        mobj_s *mo = player->mo;
        P_ChangeThingPosition(mo, x, y, mo->z);
        // The position check leaves the floor and ceiling heights of the new spot in tm_I, which
        // is shared, so they are copied straight after the call. Clearing the momentum keeps
        // movement from before the jump from carrying the player off the spot in the next tics.
        P_CheckRelPosition(mo, x, y);
        mo->floorz = tm_I.floorz;
        mo->ceilingz = tm_I.ceilnz;
        mo->z = mo->floorz;
        mo->angle = angle;
        mo->mom[0] = mo->mom[1] = mo->mom[2] = 0;
    }

    // In front of the line's side, `away` units out, facing its middle.
    void PlaceFacing(const line_s *ld, int side, float away)
    {
        const float mx = (ld->v1->x + ld->v2->x) / 2;
        const float my = (ld->v1->y + ld->v2->y) / 2;
        // This is the unit normal on the line's right side, which is side 0. A line running 64
        // units south has dx 0 and dy -64, so the normal is (-1, 0), pointing west; side 1 takes
        // the opposite. The body is then turned back towards the middle of the line.
        float nx = ld->dy / ld->length, ny = -ld->dx / ld->length;
        if (side == 1)
            nx = -nx, ny = -ny;
        const float x = mx + nx * away, y = my + ny * away;
        Place(x, y, R_PointToAngle(x, y, mx, my));
    }

    // The lines of doors used directly: a manual type with a ceiling part.
    static std::vector<line_s *> ManualDoors()
    {
        std::vector<line_s *> found;
        for (int i = 0; i < numlines; i++)
        {
            const linetype_c *type = lines[i].special;
            if (type && type->type == line_manual && type->c.type != MOV_NONE)
                found.push_back(&lines[i]);
        }
        return found;
    }

    player_s *player = nullptr;
};

TEST_F(Freedoom2Map01, EveryManualDoorOpensSteadilyAndClosesOrStaysByItsType)
{
    const std::vector<line_s *> doors = ManualDoors();
    ASSERT_GE(doors.size(), 5u);
    std::set<sector_s *> opened;
    for (line_s *ld : doors)
    {
        SCOPED_TRACE("line " + std::to_string(ld - lines) + " type " +
                     std::to_string(ld->special->number));
        const linetype_c *type = ld->special;
        const movplanedef_c &def = type->c;
        sector_s *door = ld->backsector;
        ASSERT_NE(door, nullptr);
        // Doors are tested one after another on the same level, so each pass has to run its mover
        // to the end. A door still moving would fail here when the line on its other face comes
        // up.
        ASSERT_EQ(door->ceil_move, nullptr);
        // A door with a line on each face opens for good from the first.
        if (!opened.insert(door).second)
            continue;
        const float closed = door->c_h;
        // An open door stops 4 units short of the surrounding ceiling height: with 128 around it,
        // it opens to 124. The height is worked out before the door is used, so the expected value
        // does not rest on the mover's own.
        const float open = P_FindSurroundingHeight(REF_SURROUNDING | REF_CEILING, door) - 4;
        PlaceFacing(ld, 0, 24);
        P_UseLines(player);
        ASSERT_NE(door->ceil_move, nullptr);
        Place(-30000, -30000, 0);  // out of the doorway

        // Rising at its speed: never a jump to the top.
        int tics = 0;
        float last = door->c_h;
        while (door->c_h < open && tics < 1000)
        {
            krag_test::RunPlayTic();
            tics++;
            EXPECT_LE(door->c_h - last, def.speed_up + 0.001f);
            last = door->c_h;
        }
        EXPECT_FLOAT_EQ(door->c_h, open);
        // The climb takes the distance over the speed, rounded up: 124 units at 2 a tic make 62
        // tics. One tic either way is allowed for when the mover takes its first step.
        EXPECT_NEAR(tics, std::ceil((open - closed) / def.speed_up), 1);

        if (def.type != MOV_MOVEWAITRETURN)
        {
            // Opens for good; a use-once line has lost its type.
            krag_test::RunPlayTic();
            // The mover may still be attached on the tic the ceiling arrives, so one more tic is
            // run before it is expected to be gone.
            EXPECT_EQ(door->ceil_move, nullptr);
            EXPECT_FLOAT_EQ(door->c_h, open);
            if (type->count == 1)
            {
                EXPECT_EQ(ld->special, nullptr);
            }
            continue;
        }
        // Waits open, then closes back and the mover ends.
        for (int t = 0; t < def.prewait - 2; t++)
            krag_test::RunPlayTic();
        // Stopping two tics short of the wait keeps this check inside the open phase. The loop
        // after it runs out the rest of the wait and the whole descent, with 1000 tics as a bound
        // so that a stuck door fails the test and does not hang it.
        EXPECT_FLOAT_EQ(door->c_h, open);
        for (int t = 0; t < 1000 && door->ceil_move; t++)
            krag_test::RunPlayTic();
        EXPECT_EQ(door->ceil_move, nullptr);
        EXPECT_FLOAT_EQ(door->c_h, closed);
        EXPECT_EQ(ld->special, type);
    }
}

TEST_F(Freedoom2Map01, AClosingDoorGoesBackUpOverThePlayer)
{
    line_s *ld = nullptr;
    for (line_s *door : ManualDoors())
        if (door->special->c.type == MOV_MOVEWAITRETURN)
            ld = door;
    ASSERT_NE(ld, nullptr);
    sector_s *door = ld->backsector;
    PlaceFacing(ld, 0, 24);
    P_UseLines(player);
    ASSERT_NE(door->ceil_move, nullptr);
    // Open, then step into the doorway.
    while (door->ceil_move->direction == 1)
        krag_test::RunPlayTic();
    // Side 1 of the line belongs to the door's own sector, so 6 units out on that side puts the
    // player's centre under the door. The check after it confirms this, since a very thin door
    // would put him beyond it.
    PlaceFacing(ld, 1, 6);
    ASSERT_EQ(player->mo->subsector->sector, door);

    // Only the door may hurt the player here: the monsters that woke
    // meanwhile and their missiles go.
    for (mobj_s *mo = mobjlisthead; mo;)
    {
        // The successor is read first because removing the thing may take it out of the list being
        // walked.
        mobj_s *next = mo->next;
        if ((mo->extendedflags & EF_MONSTER) || (mo->flags & MF_MISSILE))
            P_RemoveMobj(mo);
        mo = next;
    }
    const float health = player->mo->health;
    bool went_down = false, went_back_up = false;
    for (int t = 0; t < 400 && door->ceil_move; t++)
    {
        // The direction is read before the tic because the mover may be gone after it. A rise
        // counts only once a descent has been seen, so the test cannot be met by the opening
        // movement.
        const int dir = door->ceil_move->direction;
        krag_test::RunPlayTic();
        if (!door->ceil_move)
            break;
        went_down |= dir == -1;
        went_back_up |= went_down && door->ceil_move->direction == 1;
        EXPECT_GE(door->c_h, player->mo->z + player->mo->height);
        if (went_back_up)
            break;
    }
    EXPECT_TRUE(went_down);
    EXPECT_TRUE(went_back_up);
    // The loop stops on the first tic the door is seen rising again, so its ceiling must still be
    // below the open height. That shows it turned round partway down.
    EXPECT_LT(door->c_h, P_FindSurroundingHeight(REF_SURROUNDING | REF_CEILING, door) - 4);
    EXPECT_EQ(player->mo->health, health);
}

TEST_F(Freedoom2Map01, APushedLiftCarriesTheStandingPlayerDownAndBack)
{
    // A lift whose switch faces its own sector: its tag names the floor.
    line_s *lift_line = nullptr;
    sector_s *lift = nullptr;
    for (int i = 0; i < numlines && !lift; i++)
    {
        line_s *ld = &lines[i];
        if (!ld->special || ld->special->f.type != MOV_MOVEWAITRETURN || ld->tag == 0)
            continue;
        if (ld->special->type != line_pushable && ld->special->type != line_walkable)
            continue;
        lift_line = ld;
        lift = P_FindSectorFromTag(ld->tag);
    }
    if (!lift)
        GTEST_SKIP() << "MAP01 has no lift";
    const float top = lift->f_h;

    // Stand in the middle of the lift's first subsector.
    subsector_s *sub = lift->subsectors;
    ASSERT_NE(sub, nullptr);
    float cx = 0, cy = 0;
    int n = 0;
    // A subsector is convex, so the average of its corners lies inside it, which the average over
    // a whole sector need not. Each seg adds its start point: corners (0, 0), (64, 0), (64, 64)
    // and (0, 64) give (32, 32).
    for (seg_s *seg = sub->segs; seg; seg = seg->sub_next, n++)
        cx += seg->v1->x, cy += seg->v1->y;
    Place(cx / n, cy / n, 0);
    ASSERT_EQ(player->mo->subsector->sector, lift);

    // The line is activated directly, as the player has to be on the lift and not at its switch
    // when it starts.
    ASSERT_TRUE(P_ActivateSpecialLine(lift_line, lift_line->special, lift_line->tag, player->mo,
                                      true, false));
    ASSERT_NE(lift->floor_move, nullptr);
    float lowest = top;
    for (int t = 0; t < 1000 && lift->floor_move; t++)
    {
        krag_test::RunPlayTic();
        lowest = std::min(lowest, lift->f_h);
        // Checked on every tic and not just at the end: a player who fell behind the sinking floor
        // and landed later would pass a final check but fail here.
        EXPECT_FLOAT_EQ(player->mo->z, lift->f_h) << "tic " << t;
    }
    EXPECT_LT(lowest, top);
    EXPECT_FLOAT_EQ(lift->f_h, top);
}

}  // namespace

namespace
{

TEST_F(Freedoom2Map01, WalkLinesStartTheirTaggedMoversAndUseOnceLinesLoseTheirType)
{
    int walked = 0;
    for (int i = 0; i < numlines; i++)
    {
        line_s *ld = &lines[i];
        const linetype_c *type = ld->special;
        if (!type || type->type != line_walkable || ld->tag == 0)
            continue;
        if (type->f.type == MOV_NONE && type->c.type == MOV_NONE)
            continue;
        SCOPED_TRACE("line " + std::to_string(i) + " type " + std::to_string(type->number));
        sector_s *sec = P_FindSectorFromTag(ld->tag);
        ASSERT_NE(sec, nullptr);
        // No tic runs in this loop, so movers started by earlier lines are still at work when
        // another line with the same tag comes up. Such a line still answers true but starts
        // nothing and keeps its use, so the checks for a new mover and a lost type apply only to a
        // sector that was idle.
        const bool was_busy = sec->floor_move || sec->ceil_move;
        const bool acted = P_CrossSpecialLine(ld, 0, player->mo);
        EXPECT_TRUE(acted);
        if (!was_busy)
        {
            EXPECT_TRUE(sec->floor_move || sec->ceil_move);
        }
        if (type->count == 1 && !was_busy)
        {
            EXPECT_EQ(ld->special, nullptr);
        }
        else if (type->count == -1)
        {
            // A count of -1 means the line can be used without limit, so its type must survive the
            // crossing even if the sector was busy.
            EXPECT_EQ(ld->special, type);
        }
        walked++;
    }
    EXPECT_GT(walked, 0);
}

TEST_F(Freedoom2Map01, RaiseToTextureMeetsTheShortestLowerTextureOrStaysPut)
{
    int with = 0, without = 0;
    for (int s = 0; s < numsectors; s++)
    {
        sector_s *sec = &sectors[s];
        // This works out the expected answer independently of the function under test. The huge
        // start value stands for no lower texture found. Both sides of each two-sided line count:
        // a floor at 0 with lower textures 64 and 24 high should go to 24, and a sector without
        // any keeps its own height.
        float shortest = 1e30f;
        for (int i = 0; i < sec->linecount; i++)
        {
            const line_s *ld = sec->lines[i];
            if (!(ld->flags & MLF_TwoSided))
                continue;
            for (const side_s *side : ld->side)
                if (side && side->bottom.image)
                {
                    float w, h;
                    W_ImageGetSize(side->bottom.image, &w, &h);
                    shortest = std::min(shortest, h);
                }
        }
        if (shortest < 1e30f)
        {
            with++;
            EXPECT_FLOAT_EQ(P_FindRaiseToTexture(sec), sec->f_h + shortest) << "sector " << s;
        }
        else
        {
            without++;
            EXPECT_FLOAT_EQ(P_FindRaiseToTexture(sec), sec->f_h) << "sector " << s;
        }
    }
    // The map must supply both kinds of sector, otherwise one branch above would pass without
    // having been tried.
    EXPECT_GT(with, 0);
    EXPECT_GT(without, 0);
}

}  // namespace

namespace
{

// The texture on the first surface of the line's first side that shows a
// switch picture, or null.
const image_c *SwitchPicture(const line_s *ld, const surface_s **where)
{
    // Surfaces without an image are passed over, because a switch definition with a missing
    // picture would otherwise match them. The surface is handed back through `where` so that
    // callers can watch its image change; it is left untouched when nothing matches.
    const side_s *side = ld->side[0];
    for (const surface_s *s : {&side->top, &side->middle, &side->bottom})
        for (int d = 0; d < switchdefs.GetSize(); d++)
            if (s->image && (s->image == switchdefs[d]->on_image || s->image == switchdefs[d]->off_image))
            {
                *where = s;
                return s->image;
            }
    return nullptr;
}

TEST_F(Freedoom2Map01, AReusableSwitchFlipsIsBlockedUntilItsPictureIsBackAndThenWorksAgain)
{
    // MAP01's reusable switch lines show no switch picture: the upper
    // surface of the first gets one.
    line_s *ld = nullptr;
    for (int i = 0; i < numlines && !ld; i++)
    {
        const linetype_c *type = lines[i].special;
        if (type && type->type == line_pushable && type->count == -1 && type->newtrignum == 0)
            ld = &lines[i];
    }
    ASSERT_NE(ld, nullptr);
    // Only a definition with both pictures will do, since the switch needs a second one to flip to
    // and the first to flip back to.
    for (int d = 0; d < switchdefs.GetSize(); d++)
        if (switchdefs[d]->on_image && switchdefs[d]->off_image)
        {
            ld->side[0]->top.image = switchdefs[d]->on_image;
            break;
        }
    const surface_s *surface = nullptr;
    ASSERT_NE(SwitchPicture(ld, &surface), nullptr);
    // The image pointer is copied because `surface` refers to the live surface, whose image the
    // use replaces.
    const image_c *before = surface->image;
    PlaceFacing(ld, 0, 24);

    P_UseLines(player);
    EXPECT_NE(surface->image, before);
    EXPECT_TRUE(P_ButtonIsPressed(ld));
    // Pressed: a second use does nothing.
    EXPECT_FALSE(P_ActivateSpecialLine(ld, ld->special, ld->tag, player->mo, true, false));

    int tics = 0;
    while (P_ButtonIsPressed(ld) && tics < 200)
    {
        krag_test::RunPlayTic();
        tics++;
    }
    EXPECT_EQ(surface->image, before);
    // The lower bound shows that the pressed picture stays up for a while, and the upper one that
    // the loop ended because the button came back and not because it ran out of tics.
    EXPECT_GT(tics, 10);
    EXPECT_LT(tics, 200);
    // Let the movers of the first use end so the second one starts anew.
    for (int t = 0; t < 1000; t++)
        krag_test::RunPlayTic();
    EXPECT_TRUE(P_ActivateSpecialLine(ld, ld->special, ld->tag, player->mo, true, false));
    EXPECT_NE(surface->image, before);
}

TEST_F(Freedoom2Map01, AUseOnceSwitchFlipsForGoodAndLosesItsType)
{
    int flipped = 0;
    for (int i = 0; i < numlines; i++)
    {
        line_s *ld = &lines[i];
        const linetype_c *type = ld->special;
        // SwitchPicture fills this in as the last part of the condition below, so it is set
        // whenever the loop body goes on. Exit lines are left out because using one would end the
        // level under the remaining lines.
        const surface_s *surface = nullptr;
        if (!type || type->type != line_pushable || type->count != 1 || type->e_exit ||
            !SwitchPicture(ld, &surface))
            continue;
        SCOPED_TRACE("line " + std::to_string(i));
        const image_c *before = surface->image;
        PlaceFacing(ld, 0, 24);
        P_UseLines(player);
        EXPECT_NE(surface->image, before);
        // A line with no uses left has no button waiting to pop back, so its new picture stays.
        EXPECT_FALSE(P_ButtonIsPressed(ld));
        EXPECT_EQ(ld->special, nullptr);
        flipped++;
    }
    EXPECT_GT(flipped, 0);
}

}  // namespace

namespace
{

TEST_F(Freedoom2Map01, SectorLightsStayInTheirRangeAndChangeAtTheirPeriods)
{
    struct sample_s
    {
        sector_s *sec;
        // The seen values start beyond any real light level, at opposite extremes, so the first
        // tic's level replaces both.
        int type, low, high, changes = 0, seen_low = 1 << 30, seen_high = -1;
    };
    std::vector<sample_s> samples;
    for (int s = 0; s < numsectors; s++)
    {
        sector_s *sec = &sectors[s];
        const sectortype_c *type = sec->props.special;
        if (!type || type->l.type == LITE_NONE)
            continue;
        // The range is taken before any tic runs: the sector's own level is the top and its
        // darkest neighbour the bottom. A strobe with no darker neighbour would have no range at
        // all, so it goes down to 0 instead.
        int low = P_FindMinSurroundingLight(sec, sec->props.lightlevel);
        const int high = sec->props.lightlevel;
        if (type->l.type == LITE_STROBE && low == high)
            low = 0;
        samples.push_back({sec, type->l.type, low, high});
    }
    ASSERT_FALSE(samples.empty());
    std::vector<int> last;
    for (const sample_s &s : samples)
        last.push_back(s.sec->props.lightlevel);
    for (int t = 0; t < 350; t++)
    {
        krag_test::RunPlayTic();
        for (size_t i = 0; i < samples.size(); i++)
        {
            sample_s &s = samples[i];
            const int level = s.sec->props.lightlevel;
            EXPECT_GE(level, s.low) << "sector " << (s.sec - sectors);
            EXPECT_LE(level, s.high) << "sector " << (s.sec - sectors);
            // `last` runs parallel to `samples`, and a change is a level that differs from the tic
            // before. A glow therefore counts once per step, while a strobe counts once per phase.
            s.changes += level != last[i];
            s.seen_low = std::min(s.seen_low, level);
            s.seen_high = std::max(s.seen_high, level);
            last[i] = level;
        }
    }
    for (const sample_s &s : samples)
    {
        SCOPED_TRACE("sector " + std::to_string(s.sec - sectors) + " light type " +
                     std::to_string(s.type));
        if (s.low == s.high)
            continue;
        EXPECT_GT(s.changes, 0);
        if (s.type == LITE_STROBE)
        {
            // One dark and one bright phase per period of dark + bright time.
            const lightdef_c &l = s.sec->props.special->l;
            const int period = l.darktime + l.brighttime;
            // Each period holds two changes: 35 dark and 5 bright tics make a period of 40, so 350
            // tics give 700 / 40, or 17 in whole numbers. The margin of 2 covers where in its
            // period the light started.
            EXPECT_NEAR(s.changes, 2 * 350 / period, 2);
            EXPECT_EQ(s.seen_low, s.low);
            EXPECT_EQ(s.seen_high, s.high);
        }
        if (s.type == LITE_GLOW)
        {
            EXPECT_EQ(s.seen_low, s.low);
            EXPECT_EQ(s.seen_high, s.high);
        }
    }
}

TEST_F(Freedoom2Map01, LightEffectsByTheTable)
{
    sector_s *a = &sectors[0];
    sector_s *b = &sectors[1];

    // A fade from 100 to 160 in steps of 16, one step every 5 tics.
    lightdef_c fade;
    fade.type = LITE_FADE;
    fade.level = 160;
    fade.step = 16;
    fade.brighttime = 5;
    a->props.lightlevel = 100;
    EV_Lights(a, &fade);
    std::vector<int> seen;
    for (int t = 0; t < 40; t++)
    {
        const int before = a->props.lightlevel;
        krag_test::RunPlayTic();
        if (a->props.lightlevel != before)
            seen.push_back(a->props.lightlevel);
    }
    // The last step is cut short at the target: 148 + 16 would be 164, so it ends on 160. Four
    // steps of 5 tics need about 20, and the other 20 show that nothing more happens.
    EXPECT_EQ(seen, (std::vector<int>{116, 132, 148, 160}));

    // A strobe in a sector without a darker neighbour strobes to 0.
    lightdef_c strobe;
    strobe.type = LITE_STROBE;
    strobe.darktime = 3;
    strobe.brighttime = 3;
    for (int s = 0; s < numsectors; s++)
        sectors[s].props.lightlevel = 160;
    lightdef_c set;
    set.type = LITE_SET;
    set.level = 40;
    set.brighttime = 1;
    // b has to start before a: the part further down relies on b's record coming first in the list
    // and being idle by then. With every sector at 160 beforehand, a has no darker neighbour and
    // strobes between 0 and 160.
    EV_Lights(b, &set);
    EV_Lights(a, &strobe);
    std::set<int> levels;
    for (int t = 0; t < 20; t++)
    {
        krag_test::RunPlayTic();
        levels.insert(a->props.lightlevel);
    }
    EXPECT_EQ(levels, (std::set<int>{0, 160}));
    EXPECT_EQ(b->props.lightlevel, 40);

    // b's record is idle now, ahead of a's strobe: a new effect on a takes
    // a's own record, so the strobe stops and the two never fight.
    set.level = 50;
    EV_Lights(a, &set);
    for (int t = 0; t < 20; t++)
    {
        krag_test::RunPlayTic();
        // The first tic is left out because the new level may not be applied until that tic has
        // run.
        if (t > 0)
        {
            EXPECT_EQ(a->props.lightlevel, 50) << "tic " << t;
        }
    }

    // Synchronised lights started on one tic change together.
    lightdef_c sync = strobe;
    // The two lights share the sync value but get different dark times, 7 and 11. Left to their
    // own timing they would first change on different tics, so a common first change can only come
    // from the synchronising.
    sync.sync = 35;
    sync.darktime = 7;
    for (int s = 0; s < numsectors; s++)
        sectors[s].props.lightlevel = s % 2 ? 80 : 160;
    sector_s *c = &sectors[2], *d = &sectors[4];
    EV_Lights(c, &sync);
    sync.darktime = 11;
    EV_Lights(d, &sync);
    int first_c = -1, first_d = -1;
    for (int t = 0; t < 40 && (first_c < 0 || first_d < 0); t++)
    {
        const int lc = c->props.lightlevel, ld = d->props.lightlevel;
        krag_test::RunPlayTic();
        if (first_c < 0 && c->props.lightlevel != lc)
            first_c = t;
        if (first_d < 0 && d->props.lightlevel != ld)
            first_d = t;
    }
    // Without this check two lights that did nothing would pass, as both would still hold -1.
    EXPECT_GE(first_c, 0);
    EXPECT_EQ(first_c, first_d);
}

TEST_F(Freedoom2Map01, LightTurnOnGivesEveryTaggedSectorTheFirstOnesBrightestNeighbour)
{
    const int tag = 999;
    sector_s *first = &sectors[0], *second = &sectors[1];
    first->tag = second->tag = tag;
    // The expected level has to be worked out before the call, which changes the lights it is read
    // from. Only the first sector's neighbours are looked at, although the second may have
    // brighter ones. A level of 0 asks for this search; any other, such as the 35 below, is set as
    // it is.
    int brightest = 0;
    for (int l = 0; l < first->linecount; l++)
        if (const sector_s *o = P_GetNextSector(first->lines[l], first, false))
            brightest = std::max(brightest, o->props.lightlevel);
    EV_LightTurnOn(tag, 0);
    EXPECT_EQ(first->props.lightlevel, brightest);
    EXPECT_EQ(second->props.lightlevel, brightest);
    EV_LightTurnOn(tag, 35);
    EXPECT_EQ(second->props.lightlevel, 35);
}

}  // namespace

namespace
{

class SlidingDoor : public Freedoom2Map01
{
protected:
    void SetUp() override
    {
        Freedoom2Map01::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the code
        // below would go on to search a level that was not loaded.
        if (IsSkipped())
            return;
        type.type = line_manual;
        type.obj = trig_player;
        type.s.type = SLIDE_Left;
        type.s.speed = 4;
        type.s.distance = 0.9f;
        type.s.wait = 35;
        for (int i = 0; i < numlines && !door; i++)
            if (lines[i].side[0] && lines[i].side[1] && lines[i].length >= 64 && !lines[i].special)
                door = &lines[i];
        ASSERT_NE(door, nullptr);
    }

    // Counts the tics until the slider has the given direction: 0 while it waits open, -1 while it
    // closes. It also stops when the mover is gone or the limit is reached, so a caller that needs
    // the direction itself must check it afterwards.
    int TicsUntil(int direction, int limit = 500)
    {
        int t = 0;
        while (door->slider_move && door->slider_move->direction != direction && t < limit)
        {
            krag_test::RunPlayTic();
            t++;
        }
        return t;
    }

    linetype_c type;
    line_s *door = nullptr;
};

TEST_F(SlidingDoor, OpensWaitsAndClosesAndAUseWhileOpenClosesAtOnce)
{
    Place(-30000, -30000, 0);
    ASSERT_TRUE(EV_DoSlider(door, door, player->mo, &type));
    EXPECT_NEAR(TicsUntil(0), std::ceil(door->length * 0.9f / 4), 1);
    EXPECT_FLOAT_EQ(door->slider_move->opening, door->slider_move->target);
    EXPECT_NEAR(TicsUntil(-1), 35, 1);
    for (int t = 0; t < 500 && door->slider_move; t++)
        krag_test::RunPlayTic();
    EXPECT_EQ(door->slider_move, nullptr);

    ASSERT_TRUE(EV_DoSlider(door, door, player->mo, &type));
    TicsUntil(0);
    // The second use meets a slider that is still in its wait. It is accepted and cuts the wait
    // short, so a single tic is enough to see the door closing.
    ASSERT_TRUE(EV_DoSlider(door, door, player->mo, &type));
    krag_test::RunPlayTic();
    EXPECT_EQ(door->slider_move->direction, -1);
}

TEST_F(SlidingDoor, AThingInTheDoorwayHoldsItOpenElevenTicsAtATime)
{
    ASSERT_TRUE(EV_DoSlider(door, door, player->mo, &type));
    TicsUntil(0);
    PlaceFacing(door, 0, 0);
    krag_test::RunPlayTic();
    const int held = TicsUntil(-1, 60);
    // One of the 35 waiting tics has already been run, which leaves 34, and at least one extension
    // of 11 makes 45. With the player still on the line the door does not start to close, so
    // TicsUntil stops at its limit of 60 with the direction still 0.
    EXPECT_GE(held, 34 + 11);
    EXPECT_EQ(door->slider_move->direction, 0);
}

TEST_F(SlidingDoor, WithoutAnActivatingLineTheDoorIsNotOpenForGood)
{
    Place(-30000, -30000, 0);
    ASSERT_TRUE(EV_DoSlider(door, nullptr, nullptr, &type));
    EXPECT_FALSE(door->slider_move->final_open);
    // The count that matters is the activating line's, not the sliding line's own: `door` is on
    // its last use and opens `other`, which then stays open. With no activating line there is no
    // count to go by, and the slider closes again as usual.
    door->count = 1;
    line_s *other = nullptr;
    for (int i = 0; i < numlines && !other; i++)
        if (&lines[i] != door && lines[i].side[0] && lines[i].side[1] && !lines[i].special)
            other = &lines[i];
    ASSERT_TRUE(EV_DoSlider(other, door, nullptr, &type));
    EXPECT_TRUE(other->slider_move->final_open);
}

}  // namespace

namespace
{

bool Has(const std::string &effect, const char *what)
{
    return effect.find(what) != std::string::npos;
}

// Every typed line, each on the level as it starts, by its trigger kind:
// what changed matches what its type does.
TEST_F(Freedoom2Map01, EveryTypedLineDoesWhatItsTypeSaysForAPlayerWithEveryKey)
{
    const std::vector<krag_test::line_outcome_s> rows = krag_test::ExerciseLines(70, "MAP01", 2);
    ASSERT_GT(rows.size(), 20u);
    int teleports = 0, doors = 0, lifts = 0, exits = 0;
    for (const krag_test::line_outcome_s &row : rows)
    {
        SCOPED_TRACE(krag_test::FormatOutcome(row));
        const linetype_c *type = P_LookupLineType(row.type);
        ASSERT_NE(type, nullptr);
        // A type without a trigger cannot be set off by the player, so it is not expected to have
        // acted. All it may show is its scrolling, or nothing.
        if (type->type == line_none)
        {
            EXPECT_TRUE(Has(row.effect, "scroll") || row.effect == "no trigger");
            continue;
        }
        EXPECT_TRUE(row.acted);
        if (type->t.teleport)
        {
            EXPECT_TRUE(Has(row.effect, "teleport"));
            teleports++;
        }
        if (type->e_exit)
        {
            EXPECT_TRUE(Has(row.effect, "exit"));
            exits++;
        }
        // The parts are checked one by one and not as alternatives, because one type may have
        // several: a line moving both floor and ceiling must report both and adds to both checks.
        if (type->c.type != MOV_NONE)
        {
            EXPECT_TRUE(Has(row.effect, "ceiling"));
            doors++;
        }
        if (type->f.type != MOV_NONE)
        {
            EXPECT_TRUE(Has(row.effect, "floor"));
            lifts += type->f.type == MOV_PLAT || type->f.type == MOV_MOVEWAITRETURN;
        }
        if (type->count == 1)
        {
            // Here "type" in the effect text means that the line's type changed, which is how a
            // used-up line shows.
            EXPECT_TRUE(Has(row.effect, "type")) << "a use-once line keeps its type";
        }
    }
    // These totals guard against a run in which no line of a kind came up and its checks above
    // were skipped unnoticed.
    EXPECT_GT(teleports, 0);
    EXPECT_GT(doors, 0);
    EXPECT_GT(lifts, 0);
    EXPECT_EQ(exits, 1);
}

}  // namespace
