// The automap on freedoom2's MAP01 through the recording seam: every
// one-sided wall drawn exactly once in the wall colour, culling that never
// loses a visible wall, the grid, marks, rotation and the player arrow;
// and the responder and ticker: zoom, panning bounds, follow, the reveal
// word, marks, opening after a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "src/engine/con_var.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_font.h"
#include "src/hud/hu_stuff.h"
#include "src/hud/hu_style.h"
#include "qsl/language.h"
#include "qsl/things.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "tests/menu/am_harness.h"
#include "tests/support/fatal.h"

using namespace am_test;
using namespace hud_test;

// Both are set as strings in SetUp, so a test may change them without putting them back: the next
// SetUp writes 128 and 1 again before the map is used.
extern cvar_c am_gridsize;
extern cvar_c am_smoothing;

namespace
{
// These bits are tested against the flags of a line. A two-sided line with the first may be drawn
// in the wall colour, and a wall with the second is left out until AMST_Walls is on.
constexpr int LINE_SECRET = 0x20;
constexpr int LINE_NOT_ON_MAP = 0x80;

// Each test starts from the same place: a fresh MAP01, the map open, zoom 4, no rotation and no
// deathmatch. Drawing goes through DrawWhole or Draw, which empty the recording, draw, and return
// the view that turns recorded pixels back into map units. The tests alter globals and the level's
// line flags, so TearDown puts back what the next test would trip over.
class Automap : public recorded_test
{
protected:
    void SetUp() override
    {
        recorded_test::SetUp();
        // The base class may skip the test. The level and the player are then not there to use, so
        // nothing below may run, and TearDown makes the same check.
        if (IsSkipped())
            return;
        ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
        p = players[consoleplayer1];
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->mo, nullptr);
        // The flags are copied before a test marks lines as mapped or hidden, because those
        // changes are made in the level's own array.
        saved_flags.resize(numlines);
        for (int i = 0; i < numlines; i++)
            saved_flags[i] = lines[i].flags;

        // The test world mounts the languages without choosing one.
        if (!language.GetName(-1))
            language.Select(0);
        // The stop comes first so that the key press below is an opening after a stop, which drops
        // the centre, zoom, marks and held keys an earlier test left.
        AM_Stop();
        rotatemap = false;
        AM_SetState(AMST_Follow, 4);
        deathmatch = 0;
        am_gridsize = "128";
        am_smoothing = "1";
        // Opening after a stop fits the map to the level.
        ASSERT_TRUE(Press(key_map));
        ASSERT_TRUE(automapactive);
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // The second bound covers a SetUp that failed before the copy was made: saved_flags is
            // then empty and no line is touched.
            for (int i = 0; i < numlines && i < (int)saved_flags.size(); i++)
                lines[i].flags = saved_flags[i];
            AM_Stop();
            rotatemap = false;
            deathmatch = 0;
        }
        recorded_test::TearDown();
    }

    // The walk draws a wall in its own colour only once the line has been mapped, which in play
    // comes from seeing it. Tests that look for red walls call this first.
    static void MapAll()
    {
        for (int i = 0; i < numlines; i++)
            lines[i].flags |= MLF_Mapped;
    }

    // A fine view over the whole level: a virtual system as large as the
    // window, so that one virtual unit is one pixel.
    view_s DrawWhole(float zoom = 1)
    {
        // At zoom 1 the level's longer side takes half the width, here 4096 pixels. That also fits
        // the height of 6144, so no part of the level falls outside when the map stands at the
        // level's middle.
        const int W = 8192, H = 6144;
        SetScreen(W, H);
        HUD_FrameSetup(0);
        HUD_SetCoordSys(W, H);
        // State 0 turns following off, so the map keeps its own centre. The view returned below
        // assumes that centre is the middle of the level's box, which holds after the opening in
        // SetUp as long as the test has not panned.
        AM_SetState(0, zoom);
        Rec() = recording_s();
        level_box_s box = LevelBox();
        AM_Drawer(0, 0, W, H, p->mo);
        return ViewOf(0, 0, W, H, box.MidX(), box.MidY(), W, H);
    }

    // Draws into the 320 by 200 frame of a 640 by 480 window.
    view_s Draw(float x, float y, float w, float h, float cx, float cy)
    {
        // The centre (cx, cy) is not passed to the map; it only goes into the returned view. A
        // caller that follows the player gives the player's position, and one that gives (0, 0)
        // gets coordinates measured from wherever the map's centre is.
        SetScreen(640, 480);
        HUD_FrameSetup(0);
        Rec() = recording_s();
        AM_Drawer(x, y, w, h, p->mo);
        return ViewOf(x, y, w, h, cx, cy);
    }

    int State()
    {
        int state;
        float zoom;
        AM_GetState(&state, &zoom);
        return state;
    }
    float Zoom()
    {
        int state;
        float zoom;
        AM_GetState(&state, &zoom);
        return zoom;
    }

    player_s *p = nullptr;
    std::vector<int> saved_flags;
};

// The distance of a point from the segment (a, b) and its position along
// it in map units.
struct along_s
{
    // The position t counts from v1 and may be below 0 or beyond the line's length when the point
    // lies past an end.
    float dist, t;
};

// The dot product gives the position along the line and the cross product the distance to its
// side. Past an end, the overshoot counts if it is larger: for a line from (0, 0) to (100, 0), the
// point (110, 4) gives t = 110 and dist = 10, not 4. The line must have a length, since both are
// divided by it.
along_s Along(float px, float py, const line_s &l)
{
    float dx = l.v2->x - l.v1->x, dy = l.v2->y - l.v1->y;
    float len = std::hypot(dx, dy);
    float t = ((px - l.v1->x) * dx + (py - l.v1->y) * dy) / len;
    float dist = std::fabs((px - l.v1->x) * dy - (py - l.v1->y) * dx) / len;
    if (t < 0)
        dist = std::max(dist, -t);
    if (t > len)
        dist = std::max(dist, t - len);
    return {dist, t};
}

// The piece lies along the line: both ends near it, and its direction the
// line's unless it is too short to have one.
bool OnLine(const piece_s &piece, const line_s &l, float tol, float *t0, float *t1)
{
    along_s a = Along(piece.ax, piece.ay, l), b = Along(piece.bx, piece.by, l);
    if (a.dist > tol || b.dist > tol)
        return false;
    // The cross product divided by both lengths is the sine of the angle between piece and line,
    // so times the piece's length it is the sideways drift from end to end. With tol 4, a piece
    // running from 3 units on one side to 3 on the other has both ends near but drifts 6, and is
    // refused.
    if (piece.Length() > 2 * tol)
    {
        float dx = l.v2->x - l.v1->x, dy = l.v2->y - l.v1->y;
        float cross = ((piece.bx - piece.ax) * dy - (piece.by - piece.ay) * dx) /
                      (std::hypot(dx, dy) * piece.Length());
        if (std::fabs(cross) * piece.Length() > tol)
            return false;
    }
    *t0 = std::min(a.t, b.t);
    *t1 = std::max(a.t, b.t);
    // The smaller position is stored first, so the span reads the same whichever way the piece was
    // drawn. On a refusal t0 and t1 are left unset.
    return true;
}

TEST_F(Automap, EveryOneSidedWallIsDrawnExactlyOnceInTheWallColour)
{
    MapAll();
    view_s view = DrawWhole();
    std::vector<piece_s> red = OfColour(Pieces(view), 0xFF0000);
    ASSERT_FALSE(red.empty());
    // Four pixels in map units. DrawWhole makes one virtual unit one pixel, so the view's scale is
    // pixels per map unit here.
    const float tol = 4 / view.scale;

    std::map<int, std::vector<std::pair<float, float>>> cover;
    for (const piece_s &piece : red)
    {
        // The loop does not stop at the first match, as a short piece at a corner can lie near
        // several lines and is then counted for each wall it fits.
        bool on_wall = false, on_secret = false;
        for (int i = 0; i < numlines; i++)
        {
            const line_s &l = lines[i];
            float t0, t1;
            if (!OnLine(piece, l, tol, &t0, &t1))
                continue;
            if (!l.side[1])
            {
                cover[i].push_back({t0, t1});
                on_wall = true;
            }
            else
                on_secret |= (l.flags & LINE_SECRET) != 0;
        }
        EXPECT_TRUE(on_wall || on_secret)
            << "a wall piece on no wall or secret line: (" << piece.ax << ", " << piece.ay
            << ") to (" << piece.bx << ", " << piece.by << ")";
    }

    int walls = 0;
    for (int i = 0; i < numlines; i++)
    {
        const line_s &l = lines[i];
        if (l.side[1] || (l.flags & LINE_NOT_ON_MAP))
            continue;
        walls++;
        SCOPED_TRACE("line " + std::to_string(i));
        std::vector<std::pair<float, float>> spans = cover[i];
        ASSERT_FALSE(spans.empty()) << "never drawn: (" << l.v1->x << ", " << l.v1->y << ") to ("
                                    << l.v2->x << ", " << l.v2->y << ") flags " << l.flags;
        // With the spans sorted by start, a gap shows as a start beyond the furthest end so far.
        // For a wall of 128 in spans 0 to 64 and 64 to 128, reached and total both end at 128;
        // drawn twice, reached stays 128 but total becomes 256. The slack on total grows with the
        // number of pieces, since each may be a little off at its ends.
        std::sort(spans.begin(), spans.end());
        float reached = 0, total = 0;
        for (const auto &span : spans)
        {
            EXPECT_LE(span.first, reached + tol) << "a gap before " << span.first;
            reached = std::max(reached, span.second);
            total += span.second - span.first;
        }
        EXPECT_NEAR(reached, l.length, tol);
        // Drawn twice, the pieces would add up to twice the line.
        EXPECT_NEAR(total, l.length, tol * spans.size());
    }
    // Without a lower bound, a level whose walls were all skipped above would pass unchecked.
    EXPECT_GT(walls, 100);
    // Walls are thick and smooth with smoothing on.
    EXPECT_EQ(red[0].width, 1.5f);
    EXPECT_TRUE(red[0].smooth);
}

TEST_F(Automap, WallsFlaggedNotOnTheMapAreLeftOutUntilRevealed)
{
    MapAll();
    // The first one-sided wall longer than 64 units is taken, and -1 means there was none, which
    // the assertion catches before it is used as an index. The wall is mapped as well, so only the
    // second flag can keep it off the map.
    int hidden = -1;
    for (int i = 0; i < numlines && hidden < 0; i++)
        if (!lines[i].side[1] && lines[i].length > 64)
            hidden = i;
    ASSERT_GE(hidden, 0);
    lines[hidden].flags |= LINE_NOT_ON_MAP;

    // DrawWhole always draws with state 0, so it serves here for the frame and the view. The
    // wanted state is set afterwards and the map drawn again into an empty recording, at the same
    // zoom 1 and size, so the view still fits.
    auto drawn = [&](int state) {
        view_s view = DrawWhole();
        AM_SetState(state, 1);
        Rec() = recording_s();
        AM_Drawer(0, 0, 8192, 6144, p->mo);
        int count = 0;
        for (const piece_s &piece : OfColour(Pieces(view), 0xFF0000))
        {
            float t0, t1;
            count += OnLine(piece, lines[hidden], 4 / view.scale, &t0, &t1);
        }
        return count;
    };
    EXPECT_EQ(drawn(0), 0);
    EXPECT_GT(drawn(AMST_Walls), 0);
}

TEST_F(Automap, CullingKeepsEveryWallThatCrossesTheRectangle)
{
    MapAll();
    // At zoom 40 the rectangle, 200 units wide, spans a twentieth of the level's longer side: the
    // scale is 200 / size x 0.5 x 40, and 200 divided by that is size / 20. Most of the level
    // therefore lies outside, and there is something to cull.
    AM_SetState(AMST_Follow, 40);
    view_s view = Draw(20, 10, 200, 150, p->mo->x, p->mo->y);
    std::vector<piece_s> red = OfColour(Pieces(view), 0xFF0000);

    // The rectangle in map units.
    float half_w = 100 / view.scale, half_h = 75 / view.scale;
    float left = view.cx - half_w, right = view.cx + half_w;
    float bottom = view.cy - half_h, top = view.cy + half_h;
    const float tol = 2 / view.scale + 1;

    int visible = 0, walls = 0;
    for (int i = 0; i < numlines; i++)
    {
        const line_s &l = lines[i];
        if (l.side[1] || (l.flags & LINE_NOT_ON_MAP))
            continue;
        walls++;
        // The line's middle inside the rectangle: it must be drawn.
        float mx = (l.v1->x + l.v2->x) / 2, my = (l.v1->y + l.v2->y) / 2;
        if (mx < left || mx > right || my < bottom || my > top)
            continue;
        visible++;
        bool found = false;
        for (const piece_s &piece : red)
        {
            float t0, t1;
            found |= OnLine(piece, l, tol, &t0, &t1);
        }
        EXPECT_TRUE(found) << "visible wall " << i << " was culled";
    }
    // Makes sure the loop had walls to look for, as the check inside it says nothing when no
    // wall's middle is in the rectangle.
    EXPECT_GT(visible, 3);
    // Far walls are culled with their subsectors.
    EXPECT_LT((int)red.size(), walls / 2);
    // The walk runs inside the rectangle's scissor box.
    EXPECT_FALSE(Rec().Of(OP_Scissor).empty());
}

TEST_F(Automap, UnmappedLinesShowOnlyThroughTheAllMapView)
{
    // MapAll is not called here, so the lines are still unmapped as the new game left them, and
    // neither red nor grey may appear.
    view_s view = DrawWhole();
    EXPECT_TRUE(OfColour(Pieces(view), 0xFF0000).empty());
    EXPECT_TRUE(OfColour(Pieces(view), 0x707070).empty());

    p->powers[PW_AllMap] = 100;
    view = DrawWhole();
    std::vector<piece_s> seen = Pieces(view);
    EXPECT_TRUE(OfColour(seen, 0xFF0000).empty());
    EXPECT_GT(OfColour(seen, 0x707070).size(), 100u);
    // The power has to be gone before the next drawing, or the grey lines there would not prove
    // that the state bit alone brings them out.
    p->powers[PW_AllMap] = 0;

    // The state bit of a drawing does the same without the power.
    SetScreen(640, 480);
    HUD_FrameSetup(0);
    AM_SetState(AMST_AllMap, 1);
    Rec() = recording_s();
    AM_Drawer(0, 0, 320, 200, p->mo);
    // The view still belongs to the 8192 by 6144 drawing, so the coordinates of these pieces mean
    // nothing; just their colour and number are used.
    EXPECT_GT(OfColour(Pieces(view), 0x707070).size(), 100u);
    // It is never reported.
    EXPECT_EQ(State() & AMST_AllMap, 0);
}

TEST_F(Automap, TheGridComesBeforeTheScissorAtItsSpacing)
{
    struct row_s
    {
        const char *size;
        float spacing;
    };
    // The last two rows give sizes below the smallest spacing, one of them negative, and both must
    // come out as a grid of 4.
    for (const row_s &row : {row_s{"128", 128}, row_s{"64", 64}, row_s{"2", 4}, row_s{"-5", 4}})
    {
        SCOPED_TRACE(row.size);
        am_gridsize = row.size;
        SetScreen(640, 480);
        HUD_FrameSetup(0);
        AM_SetState(AMST_Grid | AMST_Follow, 20);
        Rec() = recording_s();
        AM_Drawer(0, 0, 320, 200, p->mo);
        view_s view = ViewOf(0, 0, 320, 200, p->mo->x, p->mo->y);

        // Every grid line precedes the scissor box of the walk.
        size_t first_scissor = Rec().ops.size(), last_grid = 0;
        std::vector<float> xs;
        for (size_t i = 0; i < Rec().ops.size(); i++)
        {
            const op_s &op = Rec().ops[i];
            if (op.kind == OP_Scissor && first_scissor == Rec().ops.size())
                first_scissor = i;
            if (op.kind == OP_Line && Rgb(op.corners[0]) == 0x282870)
            {
                last_grid = i;
                EXPECT_FALSE(op.smooth);
                EXPECT_EQ(op.line_width, 1.0f);
                // Equal x at both ends marks a vertical line. Spacing and position are checked on
                // these alone, while horizontal ones still go through the checks on order, width
                // and smoothing.
                if (op.corners[0].x == op.corners[1].x)
                {
                    float mx, my;
                    view.ToMap(op.corners[0].x, op.corners[0].y, &mx, &my);
                    xs.push_back(mx);
                }
            }
        }
        EXPECT_LT(last_grid, first_scissor);
        ASSERT_GE(xs.size(), 3u);
        std::sort(xs.begin(), xs.end());
        for (size_t i = 1; i < xs.size(); i++)
            EXPECT_NEAR(xs[i] - xs[i - 1], row.spacing, 2 / view.scale + 0.01f);
        // Lines stand on multiples of the spacing.
        EXPECT_NEAR(std::remainder(xs[0], row.spacing), 0, 2 / view.scale + 0.01f);
        // Every multiple of the spacing inside the rectangle has its line,
        // and at most one more is drawn beyond each side.
        float half = 160 / view.scale;
        const float tol = 2 / view.scale + 0.01f;
        int inside = 0;
        // Starts at the first multiple at or after the left edge. With the centre at 1000, half
        // 160 and spacing 128, the edge is 840, so m runs 896, 1024, 1152 and stops before 1160:
        // three inside, and at most five drawn.
        for (float m = std::ceil((view.cx - half) / row.spacing) * row.spacing; m < view.cx + half;
             m += row.spacing)
        {
            inside++;
            bool found = false;
            for (float x : xs)
                found |= std::fabs(x - m) < tol;
            EXPECT_TRUE(found) << "no grid line at " << m;
        }
        EXPECT_LE((int)xs.size(), inside + 2);
    }

    // A grid far finer than the view stops at 1023 lines each way.
    am_gridsize = "2";
    SetScreen(640, 480);
    HUD_FrameSetup(0);
    // Zoom 1 shows twice the level's longer side across, so a spacing of 4 asks for far more lines
    // than the limit allows.
    AM_SetState(AMST_Grid, 1);
    Rec() = recording_s();
    AM_Drawer(0, 0, 320, 200, p->mo);
    int vertical = 0, horizontal = 0;
    for (const op_s &op : Rec().Of(OP_Line))
        if (Rgb(op.corners[0]) == 0x282870)
            (op.corners[0].x == op.corners[1].x ? vertical : horizontal)++;
    EXPECT_EQ(vertical, 1023);
    EXPECT_EQ(horizontal, 1023);

    // A turned map has no grid.
    rotatemap = true;
    AM_SetState(AMST_Grid | AMST_Rotate, 4);
    Rec() = recording_s();
    AM_Drawer(0, 0, 320, 200, p->mo);
    for (const op_s &op : Rec().Of(OP_Line))
        EXPECT_NE(Rgb(op.corners[0]), 0x282870u);
}

// The player's arrow: its first line runs from the tail to the tip.
struct arrow_s
{
    float tail_x, tail_y, tip_x, tip_y;
};

// Takes the first white line recorded, so it depends on the stem being drawn before the rest of
// the arrow and on no other white line coming earlier. With none found it reports a failure and
// returns zeros, which gives the caller an arrow of no length.
arrow_s ArrowOf()
{
    for (const op_s &op : Rec().Of(OP_Line))
        if (Rgb(op.corners[0]) == 0xFFFFFF)
            return {op.corners[0].x, op.corners[0].y, op.corners[1].x, op.corners[1].y};
    ADD_FAILURE() << "no arrow drawn";
    return {};
}

TEST_F(Automap, TheArrowPointsWhereThePlayerFacesAndUpWhenTheMapTurns)
{
    struct row_s
    {
        angle_t angle;
        bool rotate;
        float dx, dy;  // the tip's direction in window pixels (y up)
    };
    // Unturned, the tip follows the angle: 0 points right and ANG90 up. Turned, the map moves
    // around the player instead, so any angle, also one between the axes, must leave the tip
    // pointing up.
    const row_s rows[] = {
        {0, false, 1, 0},          {ANG90, false, 0, 1},  {ANG90 * 2, false, -1, 0},
        {0, true, 0, 1},           {ANG90, true, 0, 1},   {0x30000000, true, 0, 1},
        {0xC8000000u, true, 0, 1},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(std::to_string(row.angle) + (row.rotate ? " turned" : ""));
        p->mo->angle = row.angle;
        rotatemap = row.rotate;
        AM_SetState(AMST_Follow | (row.rotate ? AMST_Rotate : 0), 4);
        SetScreen(640, 480);
        HUD_FrameSetup(0);
        Rec() = recording_s();
        AM_Drawer(0, 0, 320, 200, p->mo);
        arrow_s a = ArrowOf();
        float len = std::hypot(a.tip_x - a.tail_x, a.tip_y - a.tail_y);
        // Stops before the divisions by len below, which an arrow of no length would spoil.
        ASSERT_GT(len, 4);
        EXPECT_NEAR((a.tip_x - a.tail_x) / len, row.dx, 0.1f);
        EXPECT_NEAR((a.tip_y - a.tail_y) / len, row.dy, 0.1f);
        // The followed player stands at the rectangle's middle.
        float mid_x = (a.tip_x + a.tail_x) / 2, mid_y = (a.tip_y + a.tail_y) / 2;
        hud_area_s area = HUD_GetArea();
        EXPECT_NEAR(mid_x, area.x + area.w / 2, len / 4 + 2);
        // Window y runs upwards and area.y is the top edge, so the middle lies half the height
        // below it. The slack of a quarter of the stem allows for a stem that is not centred on
        // the player.
        EXPECT_NEAR(mid_y, area.y - area.h / 2, len / 4 + 2);
    }
}

TEST_F(Automap, ShapesGrowWithTheRadiusAndTheZoom)
{
    // r = max(2, radius x zoom x f_scale) virtual units; the stem is
    // 1.875 r long.
    level_box_s box = LevelBox();
    for (float zoom : {1.0f, 4.0f, 50.0f})
    {
        SCOPED_TRACE(zoom);
        p->mo->angle = 0;
        AM_SetState(AMST_Follow, zoom);
        SetScreen(640, 480);
        HUD_FrameSetup(0);
        Rec() = recording_s();
        AM_Drawer(0, 0, 320, 200, p->mo);
        arrow_s a = ArrowOf();
        float f_scale = 320 / box.Size() * 0.5f;
        // The product is cut to a whole number before the lower limit applies. For a radius of 16
        // in a level 4000 units long f_scale is 0.04: zoom 1 gives 0.64, cut to 0 and raised to 2,
        // while zoom 50 gives 32 and a stem of 60 units.
        float r = std::max(2.0f, std::trunc(p->mo->radius * zoom * f_scale));
        hud_area_s area = HUD_GetArea();
        float pixels_per_unit = area.w / 320;
        // The x difference is the whole length of the stem because the angle was set to 0 above.
        EXPECT_NEAR(a.tip_x - a.tail_x, 1.875f * r * pixels_per_unit, 2);
    }
}

TEST_F(Automap, ThingsShowInTheirColoursOnlyWhenRevealed)
{
    AM_SetState(AMST_Follow, 1);
    view_s view = Draw(0, 0, 320, 200, p->mo->x, p->mo->y);
    std::vector<piece_s> all = Pieces(view);
    EXPECT_TRUE(OfColour(all, 0x00FF00).empty());
    EXPECT_TRUE(OfColour(all, 0x0000FF).empty());

    // Zoom 1 is the widest view there is. The counts below take in the things of the whole level,
    // so a thing left out of the drawing would make them differ.
    AM_SetState(AMST_Follow | AMST_Things, 1);
    view = Draw(0, 0, 320, 200, p->mo->x, p->mo->y);
    all = Pieces(view);
    int monsters = 0, items = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        if (mo->player)
            continue;
        // The order matters: a thing that can be picked up counts as an item whatever else it is,
        // and a dead monster counts as neither.
        if (mo->flags & MF_SPECIAL)
            items++;
        else if ((mo->extendedflags & EF_MONSTER) && mo->health > 0)
            monsters++;
    }
    ASSERT_GT(monsters, 0);
    ASSERT_GT(items, 0);
    // Three lines to a triangle.
    EXPECT_EQ(OfColour(all, 0x00FF00).size(), 3u * monsters);
    EXPECT_EQ(OfColour(all, 0x0000FF).size(), 3u * items);
    for (const piece_s &piece : OfColour(all, 0x00FF00))
    {
        EXPECT_TRUE(piece.smooth);
        EXPECT_EQ(piece.width, 1.0f);
    }
}

TEST_F(Automap, ColoursCanBeChangedAndABadNumberIsFatal)
{
    // The colour table is global and TearDown does not restore it, so the old colour is kept and
    // put back here.
    unsigned old = am_colors[AMCOL_Player];
    AM_SetColor(AMCOL_Player, 0x123456);
    Draw(0, 0, 320, 200, p->mo->x, p->mo->y);
    bool found = false;
    for (const op_s &op : Rec().Of(OP_Line))
        found |= Rgb(op.corners[0]) == 0x123456;
    EXPECT_TRUE(found);
    AM_SetColor(AMCOL_Player, old);

    KRAG_EXPECT_FATAL(AM_SetColor(13, 0), "Assertion '0 <= which && which < AM_NUM_COLORS'");
    KRAG_EXPECT_FATAL(AM_SetColor(-1, 0), "Assertion '0 <= which && which < AM_NUM_COLORS'");
}

TEST_F(Automap, DrawingWithoutAStyleIsFatal)
{
    style_c *saved = automap_style;
    automap_style = nullptr;
    KRAG_EXPECT_FATAL(AM_Drawer(0, 0, 320, 200, p->mo), "Assertion 'automap_style'");
    // Later tests draw with the same global style, so it has to be back before this one ends.
    automap_style = saved;
}

//----------------------------------------------------------------------------
// Responder and ticker

TEST_F(Automap, ZoomKeysScaleEachTicWithinTheirBounds)
{
    ASSERT_TRUE(Press(key_am_zoomin));
    // Each tic multiplies the zoom by about 1.03: 4 x 1.03^24 is 8.13. From there the upper bound
    // of 200 is some 110 tics away, and the way back down to 1 some 180, so the 400 tics below run
    // well into each bound.
    for (int i = 0; i < 24; i++)
        AM_Ticker();
    EXPECT_NEAR(Zoom(), 8.13f, 0.01f);
    // A key up ends the zoom yet is reported as not used, so that other responders can see it too.
    EXPECT_FALSE(Release(key_am_zoomin));
    AM_Ticker();
    EXPECT_NEAR(Zoom(), 8.13f, 0.01f);

    ASSERT_TRUE(Press(key_am_zoomin));
    for (int i = 0; i < 400; i++)
        AM_Ticker();
    EXPECT_FLOAT_EQ(Zoom(), 200);
    Release(key_am_zoomin);

    ASSERT_TRUE(Press(key_am_zoomout));
    for (int i = 0; i < 400; i++)
        AM_Ticker();
    EXPECT_FLOAT_EQ(Zoom(), 1);
    Release(key_am_zoomout);

    // The wheel steps once, also while following, within the same bounds.
    AM_SetState(AMST_Follow, 4);
    EXPECT_TRUE(Press(KEYD_WHEEL_UP));
    // One wheel step is a factor of 1.32: 4 becomes 5.28 and returns to 4. From 199 a step would
    // reach about 263 and is held at 200; from 1.2 it would fall to 0.91 and is held at 1.
    EXPECT_NEAR(Zoom(), 5.28f, 0.001f);
    EXPECT_TRUE(Press(KEYD_WHEEL_DN));
    EXPECT_NEAR(Zoom(), 4, 0.001f);
    AM_SetState(AMST_Follow, 199);
    Press(KEYD_WHEEL_UP);
    EXPECT_FLOAT_EQ(Zoom(), 200);
    AM_SetState(AMST_Follow, 1.2f);
    Press(KEYD_WHEEL_DN);
    EXPECT_FLOAT_EQ(Zoom(), 1);

    // Nothing moves while the map is closed.
    ASSERT_TRUE(Press(key_am_zoomin));
    ASSERT_TRUE(Press(key_map));
    ASSERT_FALSE(automapactive);
    float before = Zoom();
    AM_Ticker();
    EXPECT_EQ(Zoom(), before);
}

TEST_F(Automap, PanningStopsAtTheLevelsBox)
{
    MapAll();
    level_box_s box = LevelBox();
    // At zoom 1 the level shows whole around a centre anywhere in its box:
    // the drawn lines' extremes, measured from the centre, tell how far the
    // centre moved from the middle, where the map opened.
    struct extremes_s
    {
        float most_x, most_y, least_x, least_y, tol;
    };
    auto measure = [&]() {
        // The view is centred on (0, 0), so the extremes are distances from the map's centre and
        // shrink on the side it moves towards.
        view_s rel = Draw(0, 0, 320, 200, 0, 0);
        extremes_s e = {-1e9f, -1e9f, 1e9f, 1e9f, 3 / rel.scale};
        for (const piece_s &piece : Pieces(rel))
        {
            // The white arrow marks the player, not the level's extent, and would falsify the
            // extremes.
            if (piece.rgb == 0xFFFFFF)
                continue;
            e.most_x = std::max({e.most_x, piece.ax, piece.bx});
            e.most_y = std::max({e.most_y, piece.ay, piece.by});
            e.least_x = std::min({e.least_x, piece.ax, piece.bx});
            e.least_y = std::min({e.least_y, piece.ay, piece.by});
        }
        return e;
    };
    AM_SetState(0, 1);
    const extremes_s mid = measure();

    ASSERT_TRUE(Press(key_am_right));
    ASSERT_TRUE(Press(key_am_up));
    for (int i = 0; i < 5000; i++)
        AM_Ticker();
    extremes_s e = measure();
    // The centre's position is the middle plus the change in the extreme. In a box from 0 to 4000,
    // most_x is 2000 at the middle and 0 with the centre at the right edge, so 2000 + 2000 - 0
    // gives 4000, the box's max_x.
    EXPECT_NEAR(box.MidX() + mid.most_x - e.most_x, box.max_x, mid.tol);
    EXPECT_NEAR(box.MidY() + mid.most_y - e.most_y, box.max_y, mid.tol);

    // Letting go stops the pan; the other way it goes back.
    EXPECT_FALSE(Release(key_am_right));
    EXPECT_FALSE(Release(key_am_up));
    AM_Ticker();
    EXPECT_EQ(measure().most_x, e.most_x);
    ASSERT_TRUE(Press(key_am_left));
    ASSERT_TRUE(Press(key_am_down));
    for (int i = 0; i < 5000; i++)
        AM_Ticker();
    e = measure();
    EXPECT_NEAR(box.MidX() + mid.least_x - e.least_x, box.min_x, mid.tol);
    EXPECT_NEAR(box.MidY() + mid.least_y - e.least_y, box.min_y, mid.tol);
}

TEST_F(Automap, TheResponderUsesOnlyItsOwnKeys)
{
    struct row_s
    {
        const char *what;
        int state;
        event_t ev;
        bool used;
    };
    const row_s rows[] = {
        {"pan while following", AMST_Follow, Key(key_am_left), false},
        {"pan up while following", AMST_Follow, Key(key_am_up), false},
        {"pan", 0, Key(key_am_left), true},
        {"pan down", 0, Key(key_am_down), true},
        {"zoom in", AMST_Follow, Key(key_am_zoomin), true},
        {"zoom out", AMST_Follow, Key(key_am_zoomout), true},
        {"wheel while following", AMST_Follow, Key(KEYD_WHEEL_UP), true},
        {"key up of a pan key", 0, Key(key_am_left, ev_keyup), false},
        {"key up of a zoom key", 0, Key(key_am_zoomin, ev_keyup), false},
        {"mouse motion", 0, {2, 5, 5}, false},
        {"another key", 0, Key('w'), false},
        {"another key while following", AMST_Follow, Key('x'), false},
        {"the use key's space", 0, Key(' '), false},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        AM_SetState(row.state, 4);
        event_t ev = row.ev;
        EXPECT_EQ(AM_Responder(&ev), row.used);
        // A pan key used by a row would otherwise stay held into the next one. A held zoom key
        // does no harm here, since the ticker is not run.
        Release(key_am_left);
        Release(key_am_down);
    }

    // Closed, only the map key is used.
    ASSERT_TRUE(Press(key_map));
    ASSERT_FALSE(automapactive);
    for (int key : {key_am_left, key_am_zoomin, key_am_grid, key_am_mark, (int)KEYD_WHEEL_UP})
        EXPECT_FALSE(Press(key)) << key;
    EXPECT_TRUE(Press(key_map));
    EXPECT_TRUE(automapactive);
}

TEST_F(Automap, FollowAndGridToggleWithTheirMessages)
{
    // Setting the state to follow alone also clears the grid bit, so the first press of the grid
    // key below turns it on.
    AM_SetState(AMST_Follow, 4);
    EXPECT_TRUE(Press(key_am_follow));
    EXPECT_EQ(State() & AMST_Follow, 0);
    EXPECT_STREQ(HU_CurrentMessage(), language["AutoMapFollowOff"]);
    EXPECT_TRUE(Press(key_am_follow));
    EXPECT_NE(State() & AMST_Follow, 0);
    EXPECT_STREQ(HU_CurrentMessage(), language["AutoMapFollowOn"]);

    EXPECT_TRUE(Press(key_am_grid));
    EXPECT_NE(State() & AMST_Grid, 0);
    EXPECT_STREQ(HU_CurrentMessage(), language["AutoMapGridOn"]);
    EXPECT_TRUE(Press(key_am_grid));
    EXPECT_EQ(State() & AMST_Grid, 0);
    EXPECT_STREQ(HU_CurrentMessage(), language["AutoMapGridOff"]);
}

// The centres of the mark characters drawn, in window pixels.
std::vector<std::pair<float, float>> MarksDrawn(char digit)
{
    // A mark is a character's texture followed by its quad, so each use of the digit's image is
    // paired with the next quad after it, and the average of the four corners is the mark's
    // centre.
    const image_c *image = automap_style->fonts[TEXT_STYLE_Normal]
                               ? automap_style->fonts[TEXT_STYLE_Normal]->CharImage(digit)
                               : nullptr;
    std::vector<std::pair<float, float>> found;
    const auto &ops = Rec().ops;
    for (size_t i = 0; i < ops.size(); i++)
        if (ops[i].kind == OP_Texture && ops[i].image == image)
            for (size_t j = i + 1; j < ops.size(); j++)
                if (ops[j].kind == OP_Quad)
                {
                    float x = 0, y = 0;
                    for (const hud_corner_s &c : ops[j].corners)
                        x += c.x / 4, y += c.y / 4;
                    found.push_back({x, y});
                    break;
                }
    return found;
}

TEST_F(Automap, TheTenthMarkReplacesTheFirst)
{
    level_box_s box = LevelBox();
    AM_SetState(0, 4);
    Draw(0, 0, 320, 200, 0, 0);
    EXPECT_TRUE(Press(key_am_mark));
    // The message counts from 0 but the map draws digits from 1: the mark announced as 0 is shown
    // as '1', and the ninth, announced as 8, as '9'.
    EXPECT_EQ(HU_CurrentMessage(), std::string(language["AutoMapMarkedSpot"]) + " 0");

    // Eight more marks a little further east.
    ASSERT_TRUE(Press(key_am_right));
    for (int i = 0; i < 20; i++)
        AM_Ticker();
    Release(key_am_right);
    for (int i = 1; i < 9; i++)
        EXPECT_TRUE(Press(key_am_mark));
    EXPECT_EQ(HU_CurrentMessage(), std::string(language["AutoMapMarkedSpot"]) + " 8");

    // The view returned is not used here, so the centre passed in has no effect; the marks are
    // compared in window pixels with the middle of the frame.
    Draw(0, 0, 320, 200, box.max_x, box.MidY());
    hud_area_s area = HUD_GetArea();
    const float mid_x = area.x + area.w / 2;
    auto ones = MarksDrawn('1');
    ASSERT_EQ(ones.size(), 1u);
    EXPECT_LT(ones[0].first, mid_x - 20) << "the first mark stands west of the centre";
    EXPECT_EQ(MarksDrawn('9').size(), 1u);
    EXPECT_NEAR(MarksDrawn('9')[0].first, mid_x, 2);

    EXPECT_TRUE(Press(key_am_mark));
    EXPECT_EQ(HU_CurrentMessage(), std::string(language["AutoMapMarkedSpot"]) + " 0");
    Draw(0, 0, 320, 200, box.max_x, box.MidY());
    ones = MarksDrawn('1');
    ASSERT_EQ(ones.size(), 1u);
    // The first mark stood to the west; its digit now stands at the middle, so the tenth mark took
    // over its place instead of being added.
    EXPECT_NEAR(ones[0].first, mid_x, 2);

    EXPECT_TRUE(Press(key_am_clear));
    EXPECT_STREQ(HU_CurrentMessage(), language["AutoMapMarksClear"]);
    Draw(0, 0, 320, 200, box.max_x, box.MidY());
    for (char digit = '1'; digit <= '9'; digit++)
        EXPECT_TRUE(MarksDrawn(digit).empty()) << digit;
}

TEST_F(Automap, TheRevealWordCyclesOutsideDeathmatch)
{
    // The letters of the word must be passed on, as the map only listens for them, so each press
    // has to come back unused.
    auto type = [](const char *word) {
        for (const char *c = word; *c; c++)
            EXPECT_FALSE(Press(*c));
    };
    const int both = AMST_Walls | AMST_Things;
    int start = State() & both;
    // Whatever an earlier test left, three words come back to it.
    std::vector<int> seen;
    for (int i = 0; i < 3; i++)
    {
        type("worp");
        seen.push_back(State() & both);
    }
    EXPECT_EQ(seen[2], start);
    std::vector<int> cycle = {0, AMST_Walls, both};
    // The word steps from nothing to walls, to walls and things, and back. Starting at walls, at
    // is 1, so the three words give both, nothing, walls. A start outside this cycle gives 3 and
    // stops the test.
    int at = (int)(std::find(cycle.begin(), cycle.end(), start) - cycle.begin());
    ASSERT_LT(at, 3);
    EXPECT_EQ(seen[0], cycle[(at + 1) % 3]);
    EXPECT_EQ(seen[1], cycle[(at + 2) % 3]);

    // A wrong letter restarts the word.
    type("wopr");
    type("wowor");
    EXPECT_EQ(State() & both, start);
    // The letter that breaks the word is not its new start.
    type("wworp");
    // If the second w counted as a new start, "orp" would complete the word and change the state.
    EXPECT_EQ(State() & both, start);
    type("worp");
    EXPECT_EQ(State() & both, cycle[(at + 1) % 3]);

    deathmatch = 1;
    int before = State() & both;
    type("worp");
    EXPECT_EQ(State() & both, before);
}

TEST_F(Automap, OpeningAfterAStopStartsAfresh)
{
    // Zoom 30 differs from the opening zoom of 4, so the checks can tell a view that was kept from
    // one that was set afresh.
    AM_SetState(0, 30);
    Press(key_am_mark);
    // Closing with the key keeps the view.
    ASSERT_TRUE(Press(key_map));
    ASSERT_TRUE(Press(key_map));
    EXPECT_FLOAT_EQ(Zoom(), 30);

    AM_Stop();
    EXPECT_FALSE(automapactive);
    ASSERT_TRUE(Press(key_map));
    EXPECT_FLOAT_EQ(Zoom(), 4);
    Draw(0, 0, 320, 200, 0, 0);
    EXPECT_TRUE(MarksDrawn('1').empty());

    // A stop also ends a held zoom.
    ASSERT_TRUE(Press(key_am_zoomin));
    AM_Stop();
    ASSERT_TRUE(Press(key_map));
    AM_Ticker();
    // Had the zoom key still counted as held, this one tic would have made the zoom 4.12.
    EXPECT_FLOAT_EQ(Zoom(), 4);
}
}  // namespace
