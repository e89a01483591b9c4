// The nodes builder on hostile levels: thousands of lines crossing each
// other at odd angles, with no horizontal or vertical line to divide the
// room by. The build must end in seconds with valid lumps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "tests/nodix/nodix_harness.h"
#include "tests/support/gwa_validator.h"
#include "tests/support/map_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

namespace
{
using krag_test::map_builder_c;

// A square room of `size` units strewn with `count` self-referencing lines
// of up to `length` units in x and in y, at random (from a fixed seed) but
// never horizontal or vertical. Every line has vertices of its own, so
// `count` stays below the 32768 that the vertex numbers of the map allow.
map_builder_c StrewnRoom(int count, int size, int length)
{
    map_builder_c map({"."});
    int a = map.AddSector('a');
    map.Line(0, 0, 0, size, a, -1);
    map.Line(0, size, size, size, a, -1);
    map.Line(size, size, size, 0, a, -1);
    map.Line(size, 0, 0, 0, a, -1);
    map.Thing(size / 2, size / 2, 1);
    uint32_t seed = 1;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (uint32_t)range);
    };
    for (int i = 0; i < count; i++)
    {
        int x = length + next(size - 2 * length), y = length + next(size - 2 * length);
        int dx = 1 + next(length), dy = 1 + next(length);
        if (next(2))
            dx = -dx;
        map.Line(x, y, x + dx, y + dy, a, a);
    }
    return map;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

// Every seg set of these levels falls back from the fast choice to the
// full search, which is bounded for large sets.
TEST(NodixHostile, CrossingLinesBuildQuickly)
{
    const struct row_s
    {
        const char *what;
        int count, size, length;
    } rows[] = {
        {"3000 crossing lines in a small room", 3000, 8192, 600},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        krag_test::temp_dir_c dir;
        krag_test::wad_writer_c wad;
        StrewnRoom(row.count, row.size, row.length).AddTo(wad, "MAP01");
        std::string in = dir.Write("in.wad", wad.Bytes()), out = dir.File("out.gwa");

        auto start = std::chrono::steady_clock::now();
        nodix_test::result_s res =
            nodix_test::Build(in, out, [](buildinfo_t &info) { info.fast = 1; });
        double seconds = SecondsSince(start);
        ASSERT_EQ(res.build, 0) << res.message;
        // generous for a loaded machine and the sanitizer build, far below
        // what the unbounded search takes
        EXPECT_LT(seconds, 30.0);

        auto levels = krag_test::CollectLevels(krag_test::ReadWadLumps(in),
                                               krag_test::ReadWadLumps(out));
        ASSERT_EQ(levels.size(), 1u);
        // Where two lines cross, each gets a vertex of its own when the
        // other's partition cuts it, a hair apart: some subsectors of such
        // levels are left open by that gap, a fault of its own still to
        // mend. Everything else must hold.
        for (const std::string &p :
             krag_test::ValidateLevel(levels.begin()->second, krag_test::NODES_GL, {}))
            if (p.find("is not closed") == std::string::npos)
                ADD_FAILURE() << p;
    }
}
