// A game saved and loaded again plays on as the game that was never saved.
#include <gtest/gtest.h>

#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/g_save.h"
#include "src/play/p_mobj.h"
#include "src/play/p_tick.h"
#include "tests/save/save_harness.h"
#include "tests/support/play_world.h"
#include "tests/support/temp_dir.h"

TEST(SaveRoundTrip, ALoadedGamePlaysOnAsTheSavedOne)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP();
    krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir());
    krag_test::temp_dir_c dir;
    save_dir = dir.Path();
    G_SetSaveClock(krag_test::PinnedClock);

    ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
    krag_test::tic_script_c script = krag_test::PlayScript();
    script.Attach(krag_test::ConsolePlayer());
    for (int i = 0; i < 200; i++)
        krag_test::RunPlayTic();
    const std::string path = dir.File("a.ksg");
    ASSERT_TRUE(G_SaveGameToFile(path.c_str(), "test"));
    krag_test::AlignMiscellaneousRandom();
    const krag_test::world_state_s before = krag_test::TakeWorldState();
    std::vector<krag_test::world_state_s> straight_states;
    for (int i = 0; i < 20; i++)
    {
        krag_test::RunPlayTic();
        straight_states.push_back(krag_test::TakeWorldState());
    }
    const std::vector<uint64_t> straight = krag_test::RunHashes(680);

    ASSERT_TRUE(G_LoadGameFromFile(path.c_str(), false));
    krag_test::AlignMiscellaneousRandom();
    script.Attach(krag_test::ConsolePlayer());
    const krag_test::world_state_s after = krag_test::TakeWorldState();
    EXPECT_EQ(krag_test::FirstDifference(before, after), "");
    EXPECT_EQ(krag_test::CheckWorld(), "");
    // Nothing moved before the first tic of a loaded game: the frames
    // drawn until then show everything, the eye too, as it was saved.
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        float drawn[3];
        mo->GetDrawnPosition(drawn);
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(mo->last_pos[i], drawn[i]) << mo->info->name;
        ASSERT_EQ(mo->last_angle, mo->angle) << mo->info->name;
        ASSERT_EQ(mo->last_vertangle, mo->vertangle) << mo->info->name;
    }
    const player_s *player = players[consoleplayer1];
    EXPECT_EQ(player->prev_viewz, player->viewz);
    // Loaded objects are numbered 1, 2, ... from the oldest, as the drawing
    // of things at equal depths and their hover phases need.
    int expected_serial = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        expected_serial++;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        ASSERT_EQ(mo->serial, expected_serial--);
    for (int i = 0; i < 20; i++)
    {
        krag_test::RunPlayTic();
        const std::string diff =
            krag_test::FirstDifference(straight_states[i], krag_test::TakeWorldState());
        ASSERT_EQ(diff, "") << "tic " << i + 1;
    }
    const std::vector<uint64_t> loaded = krag_test::RunHashes(680);
    int first = -1;
    for (size_t i = 0; i < loaded.size() && first < 0; i++)
        if (loaded[i] != straight[i])
            first = static_cast<int>(i);
    EXPECT_EQ(first, -1);
}
