// Screen modes: the list (adding, finding, dumping), stepping through it,
// the start-up choice with its fallback in closeness order, and run-time
// switching with its way back; the mode setter is a fake that refuses the
// modes a test names, so every path runs without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/engine/con_var.h"
#include "src/system/i_video.h"
#include "src/render/r_modes.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

namespace
{
// Drives the screen mode code with a fake mode setter and a fake pause, and checks the mode list,
// the current-mode globals and the calls the fakes received. The fakes and the tests share three
// lists: a test fills the one of refused modes, and the fakes record each request and each pause
// in the other two. The fixture empties these and the mode list, installs the fakes and sets a
// known current mode before each test. Tests that loop over a table of cases have to clear the
// lists they read again for each row.
struct mode_row_s
{
    int w, h, depth;
    bool full;
};

// What the fake setter was asked for, and what it refuses.
std::vector<mode_row_s> tried;
// Matched on the exact depth: refusing a mode at 16 bits still lets the same size at 15 through.
// While empty, the setter accepts whatever it is given.
std::vector<mode_row_s> refused;

// Compares depths exactly, where R_FindResolution takes 15 for 16 and 24 for 32, so a test can
// tell which of two equivalent modes was used.
bool Same(const mode_row_s &a, const scrmode_c *b)
{
    return a.w == b->width && a.h == b->height && a.depth == b->depth && a.full == b->full;
}

bool FakeSetScreenSize(const scrmode_c *mode)
{
    // Recorded before the refusal check, so tried holds the refused modes too, in the order they
    // were asked for.
    tried.push_back({ mode->width, mode->height, mode->depth, mode->full });
    for (const mode_row_s &r : refused)
        if (Same(r, mode))
            return false;
    return true;
}

// The pauses asked for, in milliseconds.
std::vector<int> slept;

void NoSleep(int milliseconds)
{
    slept.push_back(milliseconds);
}

class r_modes : public testing::Test
{
protected:
    void SetUp() override
    {
        screen_modes.clear();
        tried.clear();
        refused.clear();
        slept.clear();
        R_SetModePlatform({ FakeSetScreenSize, NoSleep });
        // The mode that R_InitialResolution tries first and R_ChangeResolution goes back to,
        // unless a test sets another.
        SetCurrent({ 640, 480, 32, true });
    }
    void TearDown() override
    {
        // The platform and the mode list are global and would otherwise carry over into whatever
        // runs next.
        R_ResetModePlatform();
        screen_modes.clear();
    }

    static void Add(std::initializer_list<mode_row_s> rows)
    {
        // Rows go in through R_AddResolution, so its merging of equivalent depths applies to the
        // lists the tests build as well.
        for (const mode_row_s &r : rows)
        {
            scrmode_c mode(r.w, r.h, r.depth, r.full);
            R_AddResolution(&mode);
        }
    }
    static void SetCurrent(const mode_row_s &r)
    {
        SCREENWIDTH = r.w;
        SCREENHEIGHT = r.h;
        SCREENBITS = r.depth;
        FULLSCREEN = r.full;
    }
    static bool CurrentIs(const mode_row_s &r)
    {
        return SCREENWIDTH == r.w && SCREENHEIGHT == r.h && SCREENBITS == r.depth &&
               FULLSCREEN == r.full;
    }
};

TEST_F(r_modes, AddingKeepsOneModePerSizeKindAndDepthClass)
{
    // 15 and 16 form one depth class, 24 and 32 the other. Within a class the larger depth stays,
    // whichever came first: 24 then 32 and 32 then 24 both leave 32.
    struct
    {
        int first, second, kept;
    } rows[] = {
        { 24, 32, 32 }, { 32, 24, 32 }, { 15, 16, 16 }, { 16, 15, 16 }, { 16, 16, 16 },
    };
    for (const auto &row : rows)
    {
        screen_modes.clear();
        Add({ { 640, 480, row.first, true }, { 640, 480, row.second, true } });
        ASSERT_EQ(screen_modes.size(), 1u) << row.first << " then " << row.second;
        EXPECT_EQ(screen_modes[0]->depth, row.kept) << row.first << " then " << row.second;
    }

    screen_modes.clear();
    // The first two differ in depth class and the last two in window kind, so none replaces
    // another.
    Add({ { 640, 480, 16, true }, { 640, 480, 32, true }, { 640, 480, 32, false } });
    EXPECT_EQ(screen_modes.size(), 3u);
}

TEST_F(r_modes, FindingMatchesSizeKindAndAnEquivalentDepth)
{
    Add({ { 800, 600, 15, true }, { 800, 600, 32, false }, { 1024, 768, 24, true } });

    scrmode_c *found = R_FindResolution(800, 600, 16, true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->depth, 15);
    EXPECT_EQ(R_FindResolution(800, 600, 16, false), nullptr);
    EXPECT_EQ(R_FindResolution(800, 600, 24, true), nullptr);
    EXPECT_EQ(R_FindResolution(1024, 768, 32, true)->depth, 24);
    // 1024 and 600 both occur in the list, but in different modes; width and height must match in
    // the same one.
    EXPECT_EQ(R_FindResolution(1024, 600, 24, true), nullptr);
}

TEST_F(r_modes, DumpListsThreeModesALine)
{
    Add({ { 640, 480, 16, false }, { 800, 600, 32, true }, { 1024, 768, 32, true },
          { 1280, 1024, 15, false } });
    krag_test::log_capture_c log;
    R_DumpResList();
    // Widths and heights are padded to four places and the window kind to three, which is why a
    // line ending in FS has a space before its newline.
    EXPECT_EQ(log.Text(), "Available Resolutions:\n"
                          "   640x 480 @ 16 win   800x 600 @ 32 FS   1024x 768 @ 32 FS \n"
                          "  1280x1024 @ 15 win\n");
}

TEST_F(r_modes, IncrementStepsWithinTheDepthClassAndWindowKind)
{
    // The 1152 mode is added before the 1024 one, so a step up from 800 must go by size, not by
    // the order of adding. The 900x700 window would be nearer still, but is the wrong kind.
    Add({ { 640, 480, 32, true }, { 1152, 864, 32, true }, { 1024, 768, 32, true },
          { 800, 600, 32, true }, { 1024, 768, 16, true }, { 1600, 1200, 16, true },
          { 900, 700, 32, false }, { 320, 200, 16, true } });

    struct
    {
        mode_row_s from;
        // For a depth change the direction does not pick the class: from 16 bits, both 1 and -1
        // lead to a 32-bit mode.
        int what, dir;
        bool found;
        // Equal to from in the rows where nothing is found: a failed step must leave the caller's
        // mode as it was.
        mode_row_s to;
    } rows[] = {
        // Size up: the next larger key of the same class and kind.
        { { 800, 600, 32, true }, RESINC_Size, 1, true, { 1024, 768, 32, true } },
        { { 800, 600, 24, true }, RESINC_Size, 1, true, { 1024, 768, 32, true } },
        { { 800, 600, 32, true }, RESINC_Size, -1, true, { 640, 480, 32, true } },
        { { 1152, 864, 32, true }, RESINC_Size, 1, false, { 1152, 864, 32, true } },
        { { 640, 480, 32, true }, RESINC_Size, -1, false, { 640, 480, 32, true } },
        // Depth: the same size in the other class, else the nearest key.
        { { 1024, 768, 32, true }, RESINC_Depth, 1, true, { 1024, 768, 16, true } },
        { { 1152, 864, 32, true }, RESINC_Depth, 1, true, { 1024, 768, 16, true } },
        { { 1600, 1200, 16, true }, RESINC_Depth, -1, true, { 1152, 864, 32, true } },
        { { 320, 200, 16, true }, RESINC_Depth, 1, true, { 640, 480, 32, true } },
        // Window kind: the nearest mode of the other kind.
        { { 800, 600, 32, true }, RESINC_Full, 1, true, { 900, 700, 32, false } },
        { { 800, 600, 16, true }, RESINC_Full, 1, false, { 800, 600, 16, true } },
    };
    for (const auto &row : rows)
    {
        // R_IncrementResolution writes its result into the mode it is given, so each row starts
        // from a fresh one. The starting mode need not be listed, as with 800x600 at 24 bits.
        scrmode_c mode(row.from.w, row.from.h, row.from.depth, row.from.full);
        EXPECT_EQ(R_IncrementResolution(&mode, row.what, row.dir), row.found)
            << row.from.w << "x" << row.from.h << " what " << row.what << " dir " << row.dir;
        EXPECT_TRUE(Same(row.to, &mode))
            << row.from.w << "x" << row.from.h << " what " << row.what << " dir " << row.dir
            << " gave " << mode.width << "x" << mode.height << "@" << mode.depth;
    }
}

TEST_F(r_modes, IncrementRefusesADirectionOtherThanOneStep)
{
    Add({ { 640, 480, 32, true } });
    scrmode_c mode(640, 480, 32, true);
    KRAG_EXPECT_FATAL(R_IncrementResolution(&mode, RESINC_Size, 2),
                      "Assertion 'dir == 1 || dir == -1' failed");
}

TEST_F(r_modes, TheConfiguredModeIsSetAndListed)
{
    Add({ { 800, 600, 32, true } });
    SetCurrent({ 1024, 768, 24, false });
    R_InitialResolution();
    // A single try shows that the listed 800x600 mode was not touched once the configured one was
    // accepted.
    ASSERT_EQ(tried.size(), 1u);
    EXPECT_TRUE(CurrentIs({ 1024, 768, 24, false }));
    EXPECT_NE(R_FindResolution(1024, 768, 24, false), nullptr);
}

TEST_F(r_modes, ARefusedConfiguredModeFallsBackInClosenessOrder)
{
    // In the first row 1280 is 320 away from 1600 and 1024 is 576 away, so 1280 is tried next. In
    // the second, 640 is 160 away from 800 and comes before 1024, which is 224 away. In the third,
    // height 400 is 80 away from 480 and beats 200.
    struct
    {
        mode_row_s configured;
        std::vector<mode_row_s> list;
        std::vector<mode_row_s> refuse;
        // Starts with the configured mode and ends with the one accepted, which must then be the
        // current mode.
        std::vector<mode_row_s> expect_tried;
    } rows[] = {
        // The window kind first, then the nearer width.
        { { 1600, 1200, 32, true },
          { { 1600, 1200, 32, false }, { 1024, 768, 32, true }, { 1280, 1024, 32, true } },
          { { 1600, 1200, 32, true } },
          { { 1600, 1200, 32, true }, { 1280, 1024, 32, true } } },
        // The depth class before the size; the first refused, the next taken.
        { { 800, 600, 16, true },
          { { 800, 600, 32, true }, { 1024, 768, 15, true }, { 640, 480, 16, true } },
          { { 800, 600, 16, true }, { 640, 480, 16, true } },
          { { 800, 600, 16, true }, { 640, 480, 16, true }, { 1024, 768, 15, true } } },
        // Equal widths: the nearer height.
        { { 640, 480, 32, false },
          { { 640, 200, 32, false }, { 640, 400, 32, false }, { 800, 600, 32, false } },
          { { 640, 480, 32, false } },
          { { 640, 480, 32, false }, { 640, 400, 32, false } } },
    };
    for (const auto &row : rows)
    {
        screen_modes.clear();
        tried.clear();
        for (const mode_row_s &m : row.list)
            Add({ m });
        refused = row.refuse;
        SetCurrent(row.configured);

        R_InitialResolution();

        // The lengths must agree before the loop uses one index for both lists.
        ASSERT_EQ(tried.size(), row.expect_tried.size()) << row.configured.w;
        for (size_t i = 0; i < tried.size(); i++)
        {
            scrmode_c want(row.expect_tried[i].w, row.expect_tried[i].h,
                           row.expect_tried[i].depth, row.expect_tried[i].full);
            EXPECT_TRUE(Same(tried[i], &want)) << "try " << i << " was " << tried[i].w << "x"
                                               << tried[i].h << "@" << tried[i].depth;
        }
        EXPECT_TRUE(CurrentIs(row.expect_tried.back()));
    }
}

// Only a full-screen mode changes the display; a window is shown at once.
TEST_F(r_modes, OnlyAFullScreenModeWaitsForTheDisplay)
{
    struct
    {
        bool full;
        std::vector<int> pauses;
    } rows[] = { { false, {} }, { true, { 250, 250 } } };
    for (const auto &row : rows)
    {
        slept.clear();
        SetCurrent({ 800, 600, 32, row.full });
        R_InitialResolution();
        EXPECT_EQ(slept, row.pauses) << "full screen " << row.full;

        // Cleared again so that the pauses of the start-up choice are not counted with those of
        // the run-time switch.
        slept.clear();
        scrmode_c other(1024, 768, 32, row.full);
        EXPECT_TRUE(R_ChangeResolution(&other));
        EXPECT_EQ(slept, row.pauses) << "full screen " << row.full;
    }

    // A refused mode is not waited for, whatever its kind.
    slept.clear();
    // The last row ran in full screen, so the mode to go back to is 1024x768 full screen, and
    // returning to it costs the two pauses. With the rows the other way round, the way back would
    // be to a window and wait for nothing.
    refused = { { 1280, 1024, 32, true } };
    scrmode_c bad(1280, 1024, 32, true);
    EXPECT_FALSE(R_ChangeResolution(&bad));
    EXPECT_EQ(slept, std::vector<int>({ 250, 250 })) << "only the way back waits";
}

TEST_F(r_modes, NoModeAtAllIsFatal)
{
    Add({ { 800, 600, 32, true } });
    // Covers both the current mode set by the fixture and the one listed, which leaves the
    // fallback nothing to take.
    refused = { { 640, 480, 32, true }, { 800, 600, 32, true } };
    KRAG_EXPECT_FATAL(R_InitialResolution(), "Unable to set any resolutions!");
}

TEST_F(r_modes, ChangingModeGoesBackWhenTheNewOneIsRefused)
{
    scrmode_c wanted(1024, 768, 32, false);
    EXPECT_TRUE(R_ChangeResolution(&wanted));
    EXPECT_TRUE(CurrentIs({ 1024, 768, 32, false }));

    refused = { { 800, 600, 16, true } };
    scrmode_c bad(800, 600, 16, true);
    EXPECT_FALSE(R_ChangeResolution(&bad));
    EXPECT_TRUE(CurrentIs({ 1024, 768, 32, false }));
    // The three tries are the accepted mode, the refused one, and the accepted one again on the
    // way back.
    ASSERT_GE(tried.size(), 3u);
    EXPECT_TRUE(Same(tried.back(), &wanted));
}

TEST_F(r_modes, FailingToGoBackIsFatal)
{
    // The second entry is the fixture's current mode, so the switch fails and so does the return.
    refused = { { 800, 600, 16, true }, { 640, 480, 32, true } };
    scrmode_c bad(800, 600, 16, true);
    KRAG_EXPECT_FATAL(R_ChangeResolution(&bad), "Switch back to old resolution failed!\n");
}
}
