// The frame driver's rules (the 0.98 rule, the frame-rate cap) and the
// title cycle when pictures or games are missing.
#include <gtest/gtest.h>

#include "qsl/games.h"
#include "src/engine/e_loop.h"
#include "src/engine/g_game.h"

TEST(FrameLoopTest, StopsBeforeTheNextFrameWouldPassTheTic)
{
    // Positions 0.3, 0.55 and 0.8 after three frames: on after the first
    // two, stop after the third.
    EXPECT_TRUE(E_WantAnotherFrame(0.0f, 0.3f));
    EXPECT_TRUE(E_WantAnotherFrame(0.3f, 0.55f));
    EXPECT_FALSE(E_WantAnotherFrame(0.55f, 0.8f));
    // The first frame alone decides at 0.49.
    EXPECT_TRUE(E_WantAnotherFrame(0.0f, 0.48f));
    EXPECT_FALSE(E_WantAnotherFrame(0.0f, 0.49f));
}

TEST(FrameLoopTest, CapWaitsOnlyForANearDeadline)
{
    struct case_s
    {
        int now;
        int nextframe;
        bool waits;
    };
    const case_s cases[] = {
        { 1000, 1010, true },
        { 1000, 1000, false },
        { 1000, 990, false },
        { 1000, 2000, true },
        { 1000, 2001, false },  // the clock went back: no stall
    };
    for (const case_s &c : cases)
        EXPECT_EQ(E_FrameCapWaits(c.now, c.nextframe), c.waits) << c.now << " " << c.nextframe;
}

TEST(FrameLoopTest, DeadlinesKeepEveryMillisecondAfterHours)
{
    EXPECT_EQ(E_NextFrameDeadline(0, 60.0f), 16);
    EXPECT_EQ(E_NextFrameDeadline(1000, 35.0f), 1028);
    // Past 2^24 ms a float would round the time to an even number.
    const int late = (1 << 24) + 1;
    EXPECT_EQ(E_NextFrameDeadline(late, 60.0f), late + 16);
    EXPECT_EQ(E_NextFrameDeadline(2000000001, 1000.0f), 2000000002);
}

TEST(TitleCycleTest, WithoutPicturesTheGreyBoxRetriesEverySecond)
{
    gamedefs.Clear();
    E_StartTitle();
    EXPECT_EQ(gamestate, GS_TITLE);
    EXPECT_EQ(title_countdown, 35);

    gamedef_c *g = new gamedef_c;
    g->titlepics.Insert("NOSUCHPIC");
    g->titletics = 100;
    gamedefs.Append(g);
    gameaction = GA_LOAD_LEVEL;
    paused = true;
    E_StartTitle();
    EXPECT_EQ(gameaction, GA_NONE);
    EXPECT_FALSE(paused);
    EXPECT_EQ(title_countdown, 35);

    for (int i = 0; i < 34; i++)
        E_TitleTicker();
    EXPECT_EQ(title_countdown, 1);
    E_TitleTicker();
    EXPECT_EQ(title_countdown, 35);
    gamedefs.Clear();
}
