// The partition search classes most segs of a box several at a time, with
// vectors, and scores the rest one by one. Classed or scored, a seg must
// count exactly as the one-by-one scoring counts it, or the choice of
// partitions (and so the whole tree) changes. Levels whose seg ends lie on
// a candidate's line, at the distances where the classes meet, or just
// either side of them, are built with every way of classing, and the GL
// lumps compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "nodix/src/seg.h"
#include "tests/nodix/nodix_harness.h"
#include "tests/nodix/nodix_maps.h"
#include "tests/support/gwa_validator.h"
#include "tests/support/map_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

namespace
{
using krag_test::map_builder_c;
using nodix_test::Room;

// Rows of short walls, each row's walls ending 0 to 8 units from the line
// of the row above and below, and posts standing off each row's line by
// those distances: the ends lie on the far bound (4 units), within it, on
// the line itself and beyond, along every horizontal and vertical
// candidate. Every other post is on a precious line (tag 900 to 999),
// whose touching and cutting cost more.
map_builder_c WallsAtTheBounds()
{
    map_builder_c map = Room(2048, 1024);
    int a = map.Sector('a');
    const int offsets[] = {0, 1, 3, 4, 5, 8};
    int x = 64;
    for (int row = 0; row < 6; row++)
    {
        int y = 96 + row * 128;
        for (int off : offsets)
        {
            // a wall along the row, a wall reaching up to `off` below the
            // next row, and one across the row whose end stops `off` short
            map.Line(x, y, x + 48, y, a, a);
            map.Line(x + 24, y + 8, x + 24, y + 128 - off, a, a);
            int post = map.Line(x + 40 + off, y - 16, x + 40 + off, y - off, a, a);
            if (off % 2 == 0)
                map.SetLineTag(post, 900 + off);
            x += 56;
            if (x > 1900)
                x = 64 + 8 * row;
        }
    }
    return map;
}

// Lines at odd angles crossing each other: their cuts make vertices off the
// integer grid, so ends fall anywhere in the narrow bands between classes.
map_builder_c CrossingAtOddAngles()
{
    map_builder_c map = Room(1024, 1024);
    int a = map.Sector('a');
    uint32_t seed = 2024;
    auto coordinate = [&] {
        seed = seed * 1103515245u + 12345u;
        return 16 + (int)((seed >> 8) % 992u);
    };
    for (int i = 0; i < 60; i++)
    {
        int x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
        if (x1 != x2 || y1 != y2)
            map.Line(x1, y1, x2, y2, a, a);
    }
    return map;
}

// Long, nearly horizontal lines over a comb of vertical walls: each wall is
// cut a fraction of a unit from the long line's candidates, so pieces end
// within the on-line tolerance of them, or just beyond it.
map_builder_c NearlyLevelLinesOverAComb()
{
    map_builder_c map = Room(2048, 512);
    int a = map.Sector('a');
    for (int i = 0; i < 40; i++)
        map.Line(40 + i * 48, 64, 40 + i * 48, 448, a, a);
    for (int i = 0; i < 6; i++)
        map.Line(16, 128 + i * 48, 2032, 128 + i * 48 + 1 + i, a, a);
    return map;
}

struct map_s
{
    const char *what;
    std::function<map_builder_c()> make;
};

// The GL lumps of a build of `in`, with the fast or the full choice.
std::string GlLumps(const std::string &in, const krag_test::temp_dir_c &dir, bool fast,
                    seg_classing_e how)
{
    SetSegClassing(how);
    std::string out = dir.File("out.gwa");
    nodix_test::result_s res =
        nodix_test::Build(in, out, [fast](buildinfo_t &info) { info.fast = fast; });
    SetSegClassing(CLASSING_BEST);
    EXPECT_EQ(res.build, 0) << res.message;
    auto levels =
        krag_test::CollectLevels(krag_test::ReadWadLumps(in), krag_test::ReadWadLumps(out));
    std::string lumps;
    for (const auto &level : levels)
        for (const char *name : {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES"})
        {
            auto it = level.second.find(name);
            if (it != level.second.end())
                lumps += it->second;
        }
    return lumps;
}
}

TEST(NodixClassing, EveryWayOfClassingBuildsTheSameTree)
{
    const map_s maps[] = {
        {"walls ending at the bounds", WallsAtTheBounds},
        {"lines crossing at odd angles", CrossingAtOddAngles},
        {"nearly level lines over a comb", NearlyLevelLinesOverAComb},
    };
    for (const map_s &m : maps)
        for (bool fast : {true, false})
        {
            SCOPED_TRACE(std::string(m.what) + (fast ? ", fast choice" : ", full choice"));
            krag_test::temp_dir_c dir;
            krag_test::wad_writer_c wad;
            m.make().AddTo(wad, "MAP01");
            std::string in = dir.Write("in.wad", wad.Bytes());

            std::string one_by_one = GlLumps(in, dir, fast, CLASSING_NONE);
            ASSERT_FALSE(one_by_one.empty());
            EXPECT_TRUE(GlLumps(in, dir, fast, CLASSING_NARROW) == one_by_one)
                << "the narrow vectors class a seg differently";
            EXPECT_TRUE(GlLumps(in, dir, fast, CLASSING_BEST) == one_by_one)
                << "the widest vectors class a seg differently";
        }
}
