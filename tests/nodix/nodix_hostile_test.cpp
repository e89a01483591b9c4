// The nodes builder on hostile levels: lines crossing each other away from
// their vertices, thousands of them at odd angles, with no horizontal or
// vertical line to divide the room by. The build must end with every
// subsector closed or, where the lines cross each other by the dozen, fail
// the level for its segs, long before its tree would grow with the square
// of its lines (its time is the benchmark's business, not a test's: a
// loaded machine would make a timed check fail at random).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>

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

// Two self-referencing lines crossing in the middle of a room.
map_builder_c CrossedPair()
{
    map_builder_c map = Room(832, 832);
    int a = map.Sector('a');
    map.Line(192, 192, 768, 384, a, a);
    map.Line(224, 768, 416, 192, a, a);
    return map;
}

// Two bands of `count` parallel self-referencing lines each, `step` apart,
// one along (3, 1) and one along (1, -3), laid across each other in a long
// room: the longer the lines, the more of the other band each one crosses
// (8 for a step of 24 and a length of 64, 50 for 16 and 240). The bands
// are placed so that no end of a line and no crossing comes within a few
// units of another line, which would merge points along a partition.
map_builder_c CrossedBands(int count, int step, int length)
{
    map_builder_c map = Room(100 + count * step + 3 * length + 100, 100 + 3 * length + 100);
    int a = map.Sector('a');
    for (int i = 0; i < count; i++)
    {
        int x = 100 + i * step;
        map.Line(x, 100, x + 3 * length, 100 + length, a, a);
        map.Line(x + 8, 100 + 3 * length, x + 8 + length, 100, a, a);
    }
    return map;
}

// A level squeezed into a square `size` units wide, as a mutated real level
// can be: `count` self-referencing lines between pseudo-random points of
// the square, so that nearly every line crosses a good share of the others.
map_builder_c SqueezedLines(int count, int size)
{
    map_builder_c map = Room(size, size);
    int a = map.Sector('a');
    uint32_t seed = 12345;
    auto coordinate = [&] {
        seed = seed * 1103515245u + 12345u;
        return 1 + (int)((seed >> 8) % (uint32_t)(size - 1));
    };
    for (int i = 0; i < count; i++)
    {
        int x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
        if (x1 != x2 || y1 != y2)
            map.Line(x1, y1, x2, y2, a, a);
    }
    return map;
}

struct row_s
{
    const char *what;
    std::function<map_builder_c()> make;
};

// A row's map written as MAP01 of `in` and built into `out` with the fast
// choice, as the engine builds.
nodix_test::result_s BuildRow(const row_s &row, const krag_test::temp_dir_c &dir,
                              std::string *in, std::string *out)
{
    krag_test::wad_writer_c wad;
    row.make().AddTo(wad, "MAP01");
    *in = dir.Write("in.wad", wad.Bytes());
    *out = dir.File("out.gwa");
    return nodix_test::Build(*in, *out, [](buildinfo_t &info) { info.fast = 1; });
}
}

// Where two lines cross, the division along one cuts the other, and the
// later division along the second cuts the first at the same point: both
// cuts must share one vertex, or the subsectors around it stay open.
TEST(NodixHostile, CrossingLinesBuildWithClosedSubsectors)
{
    const row_s rows[] = {
        {"two crossing lines", CrossedPair},
        {"2000 lines in two bands, each crossing 8", [] { return CrossedBands(1000, 24, 64); }},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        krag_test::temp_dir_c dir;
        std::string in, out;
        nodix_test::result_s res = BuildRow(row, dir, &in, &out);
        ASSERT_EQ(res.build, 0) << res.message;
        EXPECT_EQ(res.log.find("is not closed"), std::string::npos);

        auto levels = krag_test::CollectLevels(krag_test::ReadWadLumps(in),
                                               krag_test::ReadWadLumps(out));
        ASSERT_EQ(levels.size(), 1u);
        for (const std::string &p :
             krag_test::ValidateLevel(levels.begin()->second, krag_test::NODES_GL, {}))
            ADD_FAILURE() << p;
    }
}

// Lines crossing each other by the dozen make segs with the square of the
// lines: a quarter of a million for a thousand lines in a small square.
// Such a level fails as soon as its segs pass the builder's ceiling, and
// the build writes nothing.
TEST(NodixHostile, LinesCrossingByTheDozenFailTheLevel)
{
    const row_s rows[] = {
        {"600 lines squeezed into a 700-unit square", [] { return SqueezedLines(600, 700); }},
        {"800 lines in two bands, each crossing 50", [] { return CrossedBands(400, 16, 240); }},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        krag_test::temp_dir_c dir;
        std::string in, out;
        nodix_test::result_s res = BuildRow(row, dir, &in, &out);
        EXPECT_NE(res.build, 0);
        EXPECT_EQ(res.message,
                  "1 level failed to build (see the problem report); nothing was written");
        EXPECT_NE(res.log.find("MAP01   : Number of GL segs overflowed the absolute limit."),
                  std::string::npos)
            << res.log;
        EXPECT_NE(res.log.find("lines cross each other far too often"), std::string::npos);
        struct stat st;
        EXPECT_NE(stat(out.c_str(), &st), 0) << "a GWA was written";
    }
}
