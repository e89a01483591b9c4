// The soak over every level of both IWADs, one case per episode or block
// of eight maps so that they run side by side: each level 5,000 tics in
// the configuration its place gives (co-op bots, deathmatch bots with item
// respawn, bots against fast respawning monsters, a demo's input), every
// check after every tic. Each level prints its row. `playsim --all` runs
// the same loop by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/play_soak.h"
#include "tests/support/play_world.h"

namespace
{

struct block_s
{
    const char *iwad;
    // The first map of the block, and how many.
    const char *first;
    int count;
};

std::string BlockName(const testing::TestParamInfo<block_s> &info)
{
    return std::string(info.param.iwad == krag_test::FREEDOOM1_WAD ? "Freedoom1_" : "Freedoom2_") +
           info.param.first;
}

class SoakTest : public testing::TestWithParam<block_s>
{
};

// The sanitizer build runs some ten times slower: there each level plays
// a third of its tics, so that a case stays within a minute.
constexpr int SOAK_TICS =
#if defined(__SANITIZE_ADDRESS__)
    5000 / 3;
#else
    5000;
#endif

TEST_P(SoakTest, EveryLevelHoldsItsChecksAndTheBotsAreAtWork)
{
    const block_s &block = GetParam();
    if (!krag_test::HaveIwad(block.iwad))
        GTEST_SKIP() << block.iwad << " is not installed";
    ASSERT_TRUE(krag_test::LoadWorld(block.iwad, krag_test::SharedCacheDir()));
    const std::vector<std::string> maps = krag_test::MapNames();
    size_t first = 0;
    while (first < maps.size() && maps[first] != block.first)
        first++;
    ASSERT_LT(first, maps.size()) << block.first;

    std::vector<std::string> rows = {krag_test::SoakHeader()};
    int bot_levels = 0, bots_at_work = 0;
    for (size_t i = first; i < maps.size() && i < first + block.count; i++)
    {
        const krag_test::soak_config_s &config = krag_test::SoakConfigFor(static_cast<int>(i));
        const krag_test::soak_row_s row =
            krag_test::SoakLevel(maps[i], static_cast<int>(i), config, SOAK_TICS);
        rows.push_back(krag_test::FormatSoakRow(row));
        EXPECT_EQ(row.failure, "") << maps[i] << " (" << row.config << ")";
        if (!config.demo)
        {
            bot_levels++;
            bots_at_work += row.kills + row.items > 0;
        }
    }
    for (const std::string &row : rows)
        printf("%s\n", row.c_str());
    EXPECT_GE(bots_at_work * 3, bot_levels * 2)
        << bots_at_work << " of " << bot_levels << " bot levels saw kills or pick-ups";
}

INSTANTIATE_TEST_SUITE_P(Levels, SoakTest,
                         testing::Values(block_s{krag_test::FREEDOOM1_WAD, "E1M1", 9},
                                         block_s{krag_test::FREEDOOM1_WAD, "E2M1", 9},
                                         block_s{krag_test::FREEDOOM1_WAD, "E3M1", 9},
                                         block_s{krag_test::FREEDOOM1_WAD, "E4M1", 9},
                                         block_s{krag_test::FREEDOOM2_WAD, "MAP01", 8},
                                         block_s{krag_test::FREEDOOM2_WAD, "MAP09", 8},
                                         block_s{krag_test::FREEDOOM2_WAD, "MAP17", 8},
                                         block_s{krag_test::FREEDOOM2_WAD, "MAP25", 8}),
                         BlockName);

}  // namespace
