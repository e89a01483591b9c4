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
#include "src/e_player.h"
#include "src/p_blockmap.h"
#include "src/p_lineact.h"
#include "src/p_map.h"
#include "src/p_mobj.h"
#include "src/p_plane.h"
#include "src/p_spec.h"
#include "src/p_use.h"
#include "src/r_defs.h"
#include "src/r_point.h"
#include "src/w_image.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"

namespace
{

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
        ASSERT_EQ(door->ceil_move, nullptr);
        // A door with a line on each face opens for good from the first.
        if (!opened.insert(door).second)
            continue;
        const float closed = door->c_h;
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
        EXPECT_NEAR(tics, std::ceil((open - closed) / def.speed_up), 1);

        if (def.type != MOV_MOVEWAITRETURN)
        {
            // Opens for good; a use-once line has lost its type.
            krag_test::RunPlayTic();
            EXPECT_EQ(door->ceil_move, nullptr);
            EXPECT_FLOAT_EQ(door->c_h, open);
            if (type->count == 1)
                EXPECT_EQ(ld->special, nullptr);
            continue;
        }
        // Waits open, then closes back and the mover ends.
        for (int t = 0; t < def.prewait - 2; t++)
            krag_test::RunPlayTic();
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
    PlaceFacing(ld, 1, 6);
    ASSERT_EQ(player->mo->subsector->sector, door);

    const float health = player->mo->health;
    bool went_down = false, went_back_up = false;
    for (int t = 0; t < 400 && door->ceil_move; t++)
    {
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
    for (seg_s *seg = sub->segs; seg; seg = seg->sub_next, n++)
        cx += seg->v1->x, cy += seg->v1->y;
    Place(cx / n, cy / n, 0);
    ASSERT_EQ(player->mo->subsector->sector, lift);

    ASSERT_TRUE(P_ActivateSpecialLine(lift_line, lift_line->special, lift_line->tag, player->mo,
                                      true, false));
    ASSERT_NE(lift->floor_move, nullptr);
    float lowest = top;
    for (int t = 0; t < 1000 && lift->floor_move; t++)
    {
        krag_test::RunPlayTic();
        lowest = std::min(lowest, lift->f_h);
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
        const bool was_busy = sec->floor_move || sec->ceil_move;
        const bool acted = P_CrossSpecialLine(ld, 0, player->mo);
        EXPECT_TRUE(acted);
        if (!was_busy)
            EXPECT_TRUE(sec->floor_move || sec->ceil_move);
        if (type->count == 1 && !was_busy)
            EXPECT_EQ(ld->special, nullptr);
        else if (type->count == -1)
            EXPECT_EQ(ld->special, type);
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
    EXPECT_GT(with, 0);
    EXPECT_GT(without, 0);
}

}  // namespace
