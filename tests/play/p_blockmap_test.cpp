// The line blockmap on hand-built line sets: grid size and origin, the
// blocks each line is filed in, and list order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "src/p_blockmap.h"

namespace
{

struct LineSet
{
    explicit LineSet(const std::vector<std::pair<vertex_s, vertex_s>> &ends)
        : verts(ends.size() * 2), line_store(ends.size())
    {
        for (size_t i = 0; i < ends.size(); i++)
        {
            verts[2 * i] = ends[i].first;
            verts[2 * i + 1] = ends[i].second;
            line_store[i].v1 = &verts[2 * i];
            line_store[i].v2 = &verts[2 * i + 1];
        }
        lines = line_store.data();
        numlines = int(line_store.size());
    }
    ~LineSet() { P_DestroyBlockMap(); }

    std::set<std::pair<int, int>> BlocksOf(int i) const
    {
        std::set<std::pair<int, int>> out;
        for (int by = 0; by < bmap_height; by++)
            for (int bx = 0; bx < bmap_width; bx++)
                for (line_s *ld : bmap_lines[bx + by * bmap_width])
                    if (ld == &line_store[size_t(i)])
                        out.insert({bx, by});
        return out;
    }

    std::vector<vertex_s> verts;
    std::vector<line_s> line_store;
};

TEST(LevelSpaceBlockmap, GridStartsEightUnitsOutside)
{
    LineSet set({{{0, 0}, {1000, 0}}});
    P_GenerateBlockMap(0, 0, 1000, 0);
    EXPECT_EQ(bmap_orgx, -8);
    EXPECT_EQ(bmap_orgy, -8);
    EXPECT_EQ(bmap_width, 8);
    EXPECT_EQ(bmap_height, 1);
    EXPECT_EQ(set.BlocksOf(0).size(), 8u);
}

TEST(LevelSpaceBlockmap, SteepLineGetsEveryBlockItCrosses)
{
    // Grid-relative (88, 1)-(128, 129): the line rises into the second row
    // in the last unit before the first column ends, which a walk that
    // stops each column one unit early never sees.
    LineSet set({{{0, 0}, {1000, 1000}}, {{80, -7}, {120, 121}}});
    P_GenerateBlockMap(0, 0, 1000, 1000);
    EXPECT_THAT(set.BlocksOf(1), ::testing::ElementsAre(std::make_pair(0, 0), std::make_pair(0, 1),
                                                        std::make_pair(1, 1)));

    // The diagonal passes through block corners and keeps every block on it.
    const auto diagonal = set.BlocksOf(0);
    for (int i = 0; i < 8; i++)
        EXPECT_THAT(diagonal, ::testing::Contains(std::make_pair(i, i)));
}

TEST(LevelSpaceBlockmap, ListsKeepLineOrderWithoutRepeats)
{
    LineSet set({{{0, 0}, {100, 0}}, {{0, 10}, {100, 10}}, {{0, 20}, {100, 20}}});
    P_GenerateBlockMap(0, 0, 100, 20);
    ASSERT_EQ(bmap_width * bmap_height, 1);
    EXPECT_THAT(bmap_lines[0], ::testing::ElementsAre(&set.line_store[0], &set.line_store[1],
                                                      &set.line_store[2]));
}

}  // namespace
