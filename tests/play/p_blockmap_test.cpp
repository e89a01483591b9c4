// The line blockmap on hand-built line sets: grid size and origin, the
// blocks each line is filed in, and list order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "src/play/p_blockmap.h"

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

// Whether the segment meets the box [left - grow, right + grow] x [bottom -
// grow, top + grow]: within it (grow > 0) or through its open interior
// (grow 0, with the box's edges themselves outside).
bool SegmentMeetsBox(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t left, int64_t bottom,
                     int64_t size, int64_t grow)
{
    const int64_t l = left - grow, r = left + size + grow, b = bottom - grow, t = bottom + size + grow;
    const bool open = grow == 0;
    if (open ? (std::min(x0, x1) >= r || std::max(x0, x1) <= l) : (std::min(x0, x1) > r || std::max(x0, x1) < l))
        return false;
    if (open ? (std::min(y0, y1) >= t || std::max(y0, y1) <= b) : (std::min(y0, y1) > t || std::max(y0, y1) < b))
        return false;
    bool pos = false, neg = false, on = false;
    for (int64_t px : {l, r})
        for (int64_t py : {b, t})
        {
            const int64_t cross = (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
            pos |= cross > 0;
            neg |= cross < 0;
            on |= cross == 0;
        }
    return (pos && neg) || (!open && on);
}

TEST(LevelSpaceBlockmap, EveryCrossedBlockIsFiledAndNoFarOneIs)
{
    // Lines of every slope and length over a map of 64 by 64 blocks, long
    // diagonals across all of it among them.
    std::mt19937 random(21);
    std::uniform_int_distribution<int> coord(0, 8191), near(-300, 300);
    std::vector<std::pair<vertex_s, vertex_s>> ends = {{{0, 0}, {8191, 8191}}, {{0, 8191}, {8191, 0}},
                                                       {{0, 100}, {8191, 130}}, {{100, 0}, {130, 8191}}};
    for (int i = 0; i < 150; i++)
    {
        const int x = coord(random), y = coord(random);
        ends.push_back({{float(x), float(y)}, {float(coord(random)), float(coord(random))}});
        ends.push_back({{float(x), float(y)},
                        {float(std::clamp(x + near(random), 0, 8191)), float(std::clamp(y + near(random), 0, 8191))}});
    }
    LineSet set(ends);
    P_GenerateBlockMap(0, 0, 8191, 8191);
    for (size_t i = 0; i < ends.size(); i++)
    {
        SCOPED_TRACE(i);
        const int64_t x0 = int64_t(ends[i].first.x - bmap_orgx), y0 = int64_t(ends[i].first.y - bmap_orgy);
        const int64_t x1 = int64_t(ends[i].second.x - bmap_orgx), y1 = int64_t(ends[i].second.y - bmap_orgy);
        const auto filed = set.BlocksOf(int(i));
        for (int by = 0; by < bmap_height; by++)
            for (int bx = 0; bx < bmap_width; bx++)
            {
                const int64_t left = int64_t(bx) * BLOCKMAP_UNIT, bottom = int64_t(by) * BLOCKMAP_UNIT;
                if (SegmentMeetsBox(x0, y0, x1, y1, left, bottom, BLOCKMAP_UNIT, 0))
                {
                    EXPECT_TRUE(filed.count({bx, by})) << "crossed block " << bx << "," << by << " missing";
                }
                else if (filed.count({bx, by}))
                {
                    EXPECT_TRUE(SegmentMeetsBox(x0, y0, x1, y1, left, bottom, BLOCKMAP_UNIT, 2))
                        << "block " << bx << "," << by << " is far from the line";
                }
            }
    }
}

TEST(LevelSpaceBlockmap, LongDiagonalsOnAHugeMapBuildQuickly)
{
    // A level's worth of lines crossing a map of 512 by 512 blocks: each is
    // walked along its own blocks, not over its whole bounding box.
    std::vector<std::pair<vertex_s, vertex_s>> ends;
    for (int i = 0; i < 2000; i++)
    {
        const float o = float(i * 29 % 60000);
        ends.push_back({{-32000, -32000 + o}, {32000, 32000 - o}});
    }
    LineSet set(ends);
    P_GenerateBlockMap(-32000, -32000, 32000, 32000);
    ASSERT_EQ(bmap_width, 501);
    size_t filed = 0;
    for (int b = 0; b < bmap_width * bmap_height; b++)
        filed += bmap_lines[b].size();
    // About two blocks a column for each line.
    EXPECT_LT(filed, size_t(2000) * 3 * 501);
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
