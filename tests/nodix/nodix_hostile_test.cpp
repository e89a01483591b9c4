// The nodes builder on hostile levels: lines crossing each other away from
// their vertices, thousands of them at odd angles, with no horizontal or
// vertical line to divide the room by. The build must end with every
// subsector closed (its time is the benchmark's business, not a test's:
// a loaded machine would make a timed check fail at random).
#include <gtest/gtest.h>

#include <functional>

#include "tests/nodix/nodix_harness.h"
#include "tests/support/gwa_validator.h"
#include "tests/support/map_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

namespace
{
using krag_test::map_builder_c;

// A room of sector a, `width` by `height`, with the player in a corner.
map_builder_c Room(int width, int height)
{
    map_builder_c map({"."});
    int a = map.AddSector('a');
    map.Line(0, 0, 0, height, a, -1);
    map.Line(0, height, width, height, a, -1);
    map.Line(width, height, width, 0, a, -1);
    map.Line(width, 0, 0, 0, a, -1);
    map.Thing(8, 8, 1);
    return map;
}

// Two self-referencing lines crossing in the middle of a room.
map_builder_c CrossedPair()
{
    map_builder_c map = Room(832, 832);
    int a = map.Sector('a');
    map.Line(192, 192, 768, 384, a, a);
    map.Line(224, 768, 416, 192, a, a);
    return map;
}

// Two bands of `count` parallel self-referencing lines each, one along
// (3, 1) and one along (1, -3), laid across each other in a long room:
// every line crosses dozens of the other band. The bands are placed so that
// no end of a line and no crossing comes within a few units of another
// line, which would merge points along a partition.
map_builder_c CrossedBands(int count)
{
    const int step = 16, length = 240;
    map_builder_c map = Room(100 + count * step + 3 * length + 100, 1001);
    int a = map.Sector('a');
    for (int i = 0; i < count; i++)
    {
        int x = 100 + i * step;
        map.Line(x, 100, x + 3 * length, 100 + length, a, a);
        map.Line(x + 8, 100 + 3 * length, x + 8 + length, 100, a, a);
    }
    return map;
}

}

// Where two lines cross, the division along one cuts the other, and the
// later division along the second cuts the first at the same point: both
// cuts must share one vertex, or the subsectors around it stay open.
TEST(NodixHostile, CrossingLinesBuildWithClosedSubsectors)
{
    const struct row_s
    {
        const char *what;
        std::function<map_builder_c()> make;
    } rows[] = {
        {"two crossing lines", CrossedPair},
        {"2000 lines in two crossing bands", [] { return CrossedBands(1000); }},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        krag_test::temp_dir_c dir;
        krag_test::wad_writer_c wad;
        row.make().AddTo(wad, "MAP01");
        std::string in = dir.Write("in.wad", wad.Bytes()), out = dir.File("out.gwa");

        nodix_test::result_s res =
            nodix_test::Build(in, out, [](buildinfo_t &info) { info.fast = 1; });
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
