// The headless play kit itself: the checker finds what it is meant to find,
// the world hash tells worlds apart and says where, demo lumps read and
// convert, scripted rows reach the player's command.
#include <gtest/gtest.h>

#include <vector>

#include "src/play/p_player.h"
#include "tests/play/mobj_harness.h"
#include "tests/support/play_check.h"
#include "tests/support/play_input.h"

using namespace mobj_test;

// Spoils or scripts a small world by hand and compares what the kit reports with exact strings and
// values. The checker and hash tests spawn objects through the fixture, write one field directly
// and look for the message it brings; the checker test undoes each change before the next, so that
// one message cannot stand in for another. The demo test needs no world and reads byte vectors
// into one reused demo_s. The last test attaches a script and then a demo to the same player and
// looks at his command as tics run.
TEST_F(mobj_world_c, TheCheckerFindsBrokenCountsFreedPointersAndStrayLinks)
{
    mobj_s *a = Spawn(&plain, 0, 0);
    mobj_s *b = Spawn(&plain, 300, 0);
    a->SetTarget(b);
    EXPECT_EQ(krag_test::CheckWorld(), "");

    // The target set above is the one reference to b, so a recorded count of 2 disagrees with the
    // 1 the checker counts for itself.
    b->refcount++;
    EXPECT_NE(krag_test::CheckWorld().find("refcount 2, counted 1"), std::string::npos);
    b->refcount--;

    const float x = b->x;
    // A plain write to x moves b without relinking it, so it stays in the list of the block it
    // left.
    b->x = -1500;
    EXPECT_NE(krag_test::CheckWorld().find("missing from its block's list"), std::string::npos);
    b->x = x;

    // Removed and queued objects still count, and are not freed objects.
    P_RemoveMobj(b);
    EXPECT_EQ(krag_test::CheckWorld(), "");
    // The copy lives on the stack and was never spawned, so to the checker its address is no
    // object of the world.
    mobj_s fake = *a;
    a->SetTracer(&fake);
    EXPECT_NE(krag_test::CheckWorld().find("tracer points at a freed object"), std::string::npos);
    // Cleared before the body ends, or a would still point at the dead local when the fixture
    // tears down.
    a->tracer = nullptr;
}

TEST_F(mobj_world_c, TheWorldHashTellsWorldsApartByListPlace)
{
    Spawn(&plain, 0, 0);
    mobj_s *b = Spawn(&plain, 100, 0);
    const krag_test::world_state_s before = krag_test::TakeWorldState();
    const uint64_t hash = krag_test::HashWorld();
    // Hashing twice with no change between must agree, or the inequality further down would prove
    // nothing.
    EXPECT_EQ(hash, krag_test::HashWorld());

    b->mom[1] = 2;
    const krag_test::world_state_s after = krag_test::TakeWorldState();
    EXPECT_NE(hash, krag_test::HashWorld());
    // The changed object was spawned second yet is reported as object 0: the places count from the
    // newest spawn.
    EXPECT_EQ(krag_test::FirstDifference(before, after), "object 0 mom1 = 0 / object 0 mom1 = 2");
}

TEST(PlayKitDemo, DemosReadAndConvert)
{
    // New header, one player: forward 25, turn left by one unit, fire and
    // change to the third slot; then a special command; then the end.
    const std::vector<uint8_t> good = {109, 2, 1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                       25, 0xF6, 1, 1 | 4 | (2 << 3),
                                       0, 0, 0, 0x82,
                                       0x80};
    krag_test::demo_s demo;
    std::string error;
    ASSERT_TRUE(krag_test::ReadDemo(good.data(), good.size(), &demo, &error)) << error;
    EXPECT_EQ(demo.MapName(false), "MAP02");
    EXPECT_EQ(demo.skill, 2);
    ASSERT_EQ(demo.tics.size(), 2u);
    const ticcmd_t &cmd = demo.tics[0][0];
    EXPECT_EQ(cmd.forward_speed, 25);
    // The byte 0xF6 is read as signed: 246 - 256 = -10.
    EXPECT_EQ(cmd.side_speed, -10);
    // The turn byte 1 comes out as -256, scaled by 256 and with its sign turned round.
    EXPECT_EQ(cmd.turn_delta, -256);
    // The slot bits hold 2 in the demo and 3 in the command, one higher.
    EXPECT_EQ(cmd.button_bits, BUTTON_FIRE | BUTTON_WEAPON | (3 << BUTTON_WEAPON_SHIFT));
    // 0x82 has its high bit set, which marks a special command, so its low bits must not reach the
    // buttons as a weapon change.
    EXPECT_EQ(demo.tics[1][0].button_bits, 0);

    struct bad_s
    {
        std::vector<uint8_t> data;
        const char *error;
    } bad[] = {
        {{}, "empty"},
        {{109, 2, 1, 2}, "header cut short"},
        {{109, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, "bad header"},
        {{109, 2, 1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 25, 0}, "tic cut short"},
        {{109, 2, 1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 25, 0, 0, 0}, "no end marker"},
    };
    for (const bad_s &b : bad)
    {
        EXPECT_FALSE(krag_test::ReadDemo(b.data.data(), b.data.size(), &demo, &error));
        EXPECT_EQ(error, b.error);
    }

    // The old header: skill, episode, map and the four players.
    const std::vector<uint8_t> old = {3, 1, 5, 1, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0x80};
    ASSERT_TRUE(krag_test::ReadDemo(old.data(), old.size(), &demo, &error)) << error;
    EXPECT_EQ(demo.MapName(true), "E1M5");
    EXPECT_EQ(demo.NumPlayers(), 2);
    // The eight bytes between the seven of the header and the end marker are four for each of the
    // two players: one tic.
    EXPECT_EQ(demo.tics.size(), 1u);
}

TEST_F(mobj_world_c, ScriptedRowsAndDemosFillThePlayersCommand)
{
    P_CreatePlayer(0, false);
    GiveBody(players[0]);
    ticcmd_t walk = {};
    walk.forward_speed = 50;
    // Both ends of a row are included: level times 2 and 3 are the third and fourth of the five
    // tics run below.
    krag_test::tic_script_c script({{2, 3, walk}});
    script.Attach(players[0]);

    std::vector<int> seen;
    for (int tic = 0; tic < 5; tic++)
    {
        krag_test::RunPlayTic();
        seen.push_back(players[0]->cmd.forward_speed);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 50, 50, 0}));

    krag_test::demo_s demo;
    demo.ingame[0] = true;
    ticcmd_t turn = {};
    turn.turn_delta = 512;
    demo.tics = {{turn}, {walk}};
    // Demo input counts its own tics from the first, although the level time has already moved on
    // by five.
    krag_test::demo_input_c input(demo, 0);
    input.Attach(players[0]);
    krag_test::RunPlayTic();
    EXPECT_EQ(players[0]->cmd.turn_delta, 512);
    krag_test::RunPlayTic();
    EXPECT_TRUE(input.Finished());
    krag_test::RunPlayTic();
    // Past its last tic the demo gives an empty command and does not hold the walk.
    EXPECT_EQ(players[0]->cmd.forward_speed, 0);
}
