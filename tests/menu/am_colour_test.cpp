// The automap's colour of a line between two sectors of a written map, for
// each combination that decides it: floor steps, ceilings, secret and
// hidden lines, lines not yet seen with and without the all-map view, and
// the extra floors on either side.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "src/engine/e_player.h"
#include "src/hud/hu_stuff.h"
#include "src/play/p_player.h"
#include "tests/menu/am_harness.h"
#include "tests/play/level_harness.h"

using namespace am_test;
using namespace hud_test;

extern cvar_c am_smoothing;

namespace
{
constexpr int LINE_SECRET = 0x20;
constexpr int LINE_NOT_ON_MAP = 0x80;
// Stands for a line that is not drawn at all. It is no index into am_colors and must be tested for
// before the lookup.
constexpr int NONE = -1;

// Extra floors of one side: each {bottom, top}, listed from the bottom.
struct floors_s
{
    // Kept apart from the list's length so that a row can let the two disagree, as two_one_listed
    // does.
    int used;
    std::vector<std::pair<float, float>> list;
};

// One case. Heights go by sector, a being sector 0 and b sector 1, while the extra floors go by
// the front and back side of the line.
struct row_s
{
    const char *what;
    float floor_a, floor_b, ceil_a, ceil_b;
    int flags;  // on top of the map's own, MLF_Mapped among them unless cleared
    bool unmapped;
    int state;
    bool power;
    floors_s front, back;
    bool same_sector;
    // An index into am_colors, or NONE.
    int colour;
};

class AutomapColours : public play_test::freedoom2_test_c
{
protected:
    void SetUp() override
    {
        play_test::freedoom2_test_c::SetUp();
        // A skip raised in the base class ends just that function, so this one has to stop by
        // itself before it uses game data.
        if (IsSkipped())
            return;
        // Two rooms side by side; the line between them at x = 64.
        krag_test::map_builder_c map({"ab"});
        map.SetSector(0, 0, 128);
        map.SetSector(1, 0, 128);
        map.Thing(32, 32, 1);
        const std::string wad = play_test::WriteTestWad(dir, "rooms.wad", {{"MAP01", map}});
        play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());
        numplayers = 0;
        play_test::LoadLevel("MAP01");
        P_CreatePlayer(0, false);
        consoleplayer1 = 0;
        // The state is set before SpawnInitialPlayers so that the player gets a body, which
        // AM_Drawer is later handed.
        players[0]->playerstate = PS_REBORN;
        SpawnInitialPlayers(false);
        p = players[0];
        ASSERT_NE(p->mo, nullptr);

        // The outer walls touch x = 64 with one end at most, so asking for both ends finds the
        // shared line. It needs a back sector, or there would be nothing to compare.
        for (int i = 0; i < numlines; i++)
            if (lines[i].v1->x == 64 && lines[i].v2->x == 64)
                middle = &lines[i];
        ASSERT_NE(middle, nullptr);
        ASSERT_NE(middle->backsector, nullptr);

        V_InitColour();
        HU_Start();
        // Drawing goes to a recorder from here on. The pointer is global and outlives the fixture,
        // so TearDown has to put the real one back.
        hud_gl = &recorder_gl;
        am_smoothing = "1";
        // With rotation off, the line stays upright at x = 64, which is how MiddleColours
        // recognises it.
        rotatemap = false;
        AM_InitLevel();
    }
    void TearDown() override
    {
        hud_gl = &hud_real_gl;
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
        play_test::freedoom2_test_c::TearDown();
    }

    // Links the floors from the bottom up and hangs them on the sector. The links point into the
    // store, so it is sized once before they are made, and the caller must keep it alive and
    // unresized until the drawing is done.
    static void SetFloors(sector_s *sec, const floors_s &f, std::vector<extrafloor_s> &store)
    {
        store.assign(f.list.size(), extrafloor_s{});
        for (size_t i = 0; i < f.list.size(); i++)
        {
            store[i].bottom_h = f.list[i].first;
            store[i].top_h = f.list[i].second;
            store[i].sector = sec;
            store[i].higher = i + 1 < store.size() ? &store[i + 1] : nullptr;
        }
        sec->exfloor_used = (uint16_t)f.used;
        sec->bottom_ef = store.empty() ? nullptr : &store[0];
    }

    // The colours of the pieces drawn along the middle line.
    std::set<unsigned> MiddleColours(const row_s &row)
    {
        sector_s *a = &sectors[0], *b = &sectors[1];
        a->f_h = row.floor_a, b->f_h = row.floor_b;
        a->c_h = row.ceil_a, b->c_h = row.ceil_b;
        const int saved_flags = middle->flags;
        // The mapped flag is cleared last, so an unmapped row wins over both the line's own flags
        // and the flag added here.
        middle->flags = (saved_flags | MLF_Mapped | row.flags) & ~(row.unmapped ? MLF_Mapped : 0);
        p->powers[PW_AllMap] = row.power ? 1000 : 0;

        // These own the extra floors while AM_Drawer runs. The sectors must let go of them before
        // this function returns.
        std::vector<extrafloor_s> front_store, back_store;
        SetFloors(middle->frontsector, row.front, front_store);
        SetFloors(middle->backsector, row.back, back_store);
        std::vector<std::pair<seg_s *, sector_s *>> saved_backs;
        // The segs are changed and not the line, so the line still counts as two-sided while its
        // segs see one sector on both sides.
        if (row.same_sector)
            for (int i = 0; i < numsegs; i++)
                if (segs[i].linedef == middle)
                {
                    saved_backs.push_back({&segs[i], segs[i].backsector});
                    segs[i].backsector = segs[i].frontsector;
                }

        SetScreen(640, 480);
        HUD_FrameSetup(0);
        AM_SetState(row.state, 1);
        // Emptied right before the drawing, so that pieces from an earlier row are not counted.
        Rec() = recording_s();
        AM_Drawer(0, 0, 320, 200, p->mo);
        view_s view = ViewOf(0, 0, 320, 200, 64, 32);

        std::set<unsigned> colours;
        // Three units on the screen, turned into map units. A piece belongs to the line when both
        // its ends lie this close to x = 64 and between y = 0 and 64.
        const float tol = 3 / view.scale;
        for (const piece_s &piece : Pieces(view))
            if (std::fabs(piece.ax - 64) < tol && std::fabs(piece.bx - 64) < tol &&
                piece.ay > -tol && piece.ay < 64 + tol && piece.by > -tol && piece.by < 64 + tol)
                colours.insert(piece.rgb);

        // Undone here so that the next row starts from the same map. The heights are not put back,
        // because each row sets all four.
        for (auto &back : saved_backs)
            back.first->backsector = back.second;
        for (sector_s *sec : {a, b})
        {
            sec->exfloor_used = 0;
            sec->bottom_ef = nullptr;
        }
        middle->flags = saved_flags;
        return colours;
    }

    player_s *p = nullptr;
    line_s *middle = nullptr;
};

TEST_F(AutomapColours, EachCaseGetsItsColour)
{
    const floors_s none = {0, {}};
    const floors_s one = {1, {{32, 40}}};
    const floors_s one_higher = {1, {{32, 48}}};
    const floors_s two = {2, {{32, 40}, {64, 72}}};
    // Two in use, but only one of them solid and so in the list.
    const floors_s two_one_listed = {2, {{32, 40}}};
    const int walls = AMST_Walls;

    // A floor step of up to 24 either way is a step and 25 is a cliff. Floors decide before
    // ceilings: 0 to 16 beats 128 to 96. A secret line looks like a plain wall until revealed. The
    // all-map power shows unseen lines but not those kept off the map. Extra floors differ by
    // their number in use, their heights or the length of their lists.
    const row_s rows[] = {
        {"floor step of 24", 0, 24, 128, 128, 0, false, 0, false, none, none, false, AMCOL_FloorStep},
        {"floor step of 24 down", 24, 0, 128, 128, 0, false, 0, false, none, none, false, AMCOL_FloorStep},
        {"floor step of 25", 0, 25, 128, 128, 0, false, 0, false, none, none, false, AMCOL_FloorCliff},
        {"floors before ceilings", 0, 16, 128, 96, 0, false, 0, false, none, none, false, AMCOL_FloorStep},
        {"ceilings only", 0, 0, 128, 96, 0, false, 0, false, none, none, false, AMCOL_Ceiling},
        {"no difference", 0, 0, 128, 128, 0, false, 0, false, none, none, false, NONE},
        {"no difference, revealed", 0, 0, 128, 128, 0, false, walls, false, none, none, false, AMCOL_AllMap},
        {"secret", 0, 40, 128, 128, LINE_SECRET, false, 0, false, none, none, false, AMCOL_Wall},
        {"secret, revealed", 0, 40, 128, 128, LINE_SECRET, false, walls, false, none, none, false, AMCOL_Secret},
        {"not on the map", 0, 40, 128, 128, LINE_NOT_ON_MAP, false, 0, false, none, none, false, NONE},
        {"not on the map, revealed", 0, 40, 128, 128, LINE_NOT_ON_MAP, false, walls, false, none, none, false, AMCOL_FloorCliff},
        {"unseen", 0, 40, 128, 128, 0, true, 0, false, none, none, false, NONE},
        {"unseen, revealed", 0, 40, 128, 128, 0, true, walls, false, none, none, false, AMCOL_FloorCliff},
        {"unseen, all-map power", 0, 40, 128, 128, 0, true, 0, true, none, none, false, AMCOL_AllMap},
        {"unseen, all-map view", 0, 40, 128, 128, 0, true, AMST_AllMap, false, none, none, false, AMCOL_AllMap},
        {"unseen and not on the map, power", 0, 40, 128, 128, LINE_NOT_ON_MAP, true, 0, true, none, none, false, NONE},
        {"equal extra floors", 0, 0, 128, 128, 0, false, 0, false, one, one, false, NONE},
        {"equal extra floors, revealed", 0, 0, 128, 128, 0, false, walls, false, one, one, false, AMCOL_AllMap},
        {"extra floors of other heights", 0, 0, 128, 128, 0, false, 0, false, one, one_higher, false, AMCOL_FloorCliff},
        {"more extra floors in front", 0, 0, 128, 128, 0, false, 0, false, two, one, false, AMCOL_FloorCliff},
        {"extra floors only behind", 0, 0, 128, 128, 0, false, 0, false, none, one, false, AMCOL_FloorCliff},
        {"extra floors only in front", 0, 0, 128, 128, 0, false, 0, false, one, none, false, AMCOL_FloorCliff},
        {"lists of different length", 0, 0, 128, 128, 0, false, 0, false, two, two_one_listed, false, AMCOL_FloorCliff},
        {"one sector on both sides", 0, 0, 128, 128, 0, false, 0, false, two, two, true, NONE},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        std::set<unsigned> colours = MiddleColours(row);
        // The first colour is read just when the check fails, and then the set is not empty, so
        // begin() is valid.
        if (row.colour == NONE)
            EXPECT_TRUE(colours.empty()) << std::hex << *colours.begin();
        else
            EXPECT_EQ(colours, std::set<unsigned>{am_colors[row.colour]});
    }
}

TEST_F(AutomapColours, OneSidedWallsAndSmoothing)
{
    // Lines not yet seen would be left out, and nobody has walked through this map.
    for (int i = 0; i < numlines; i++)
        lines[i].flags |= MLF_Mapped;
    AM_SetState(0, 1);
    for (const char *smooth : {"1", "0"})
    {
        SCOPED_TRACE(smooth);
        // Set before the frame is drawn, so each pass records its own lines.
        am_smoothing = smooth;
        SetScreen(640, 480);
        HUD_FrameSetup(0);
        Rec() = recording_s();
        AM_Drawer(0, 0, 320, 200, p->mo);
        // The six outer walls of the two rooms.
        std::vector<piece_s> red =
            OfColour(Pieces(ViewOf(0, 0, 320, 200, 64, 32)), am_colors[AMCOL_Wall]);
        // Without a piece to look at, the loop below would pass having checked nothing.
        ASSERT_FALSE(red.empty());
        for (const piece_s &piece : red)
        {
            // Smoothed lines are drawn half a unit wider than plain ones, 1.5 against 1.
            EXPECT_EQ(piece.width, smooth[0] == '1' ? 1.5f : 1.0f);
            EXPECT_EQ(piece.smooth, smooth[0] == '1');
        }
    }
}
}  // namespace
