// Cutting a surface into one piece per repeat of its picture: the pieces
// cover the polygon exactly once (their areas add up to its area), carry
// the texture coordinates of their corners, each maps into one picture
// once shifted, neighbours share their corners on every cut, and what can
// not or need not be cut is left whole.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "src/render/r_tiling.h"

namespace
{
// The surfaces lie in a vertical plane along a slanting line, so that no
// coordinate of the plane matches one of the world.
const plib::vec3_c ORIGIN(100, -50, 0), ALONG(0.6f, 0.8f, 0);

// A corner by its place along the line and its height.
struct place_s
{
    float along, z;
};

struct tiling_case_s
{
    const char *name;
    std::vector<place_s> polygon;  // convex, in order
    // s = along × s_mul + s_add, t = z × t_mul + t_add
    float s_mul, s_add, t_mul, t_add;
    float period_s, period_t;
    bool cut;
    int pieces;
};

constexpr float NOT_FINITE = std::numeric_limits<float>::infinity();

// A wall 64 along and 256 high, as a wall maps a texture whose picture is
// 96 of 128 texels high, its top row at 256.
const float T_MUL = 1.0f / 128, T_ADD = 0.75f - 256.0f / 128;

const std::vector<tiling_case_s> &Cases()
{
    static const std::vector<tiling_case_s> cases = {
        // Three repeats of the picture up the wall, the lowest partly.
        {"TallWall", {{0, 0}, {0, 256}, {64, 256}, {64, 0}}, 1.0f / 64, 0, T_MUL, T_ADD, 1, 0.75f,
         true, 3},
        // A wall lower than the picture, hanging from its top: one piece.
        {"WithinOneRepeat", {{0, 192}, {0, 256}, {64, 256}, {64, 192}}, 1.0f / 64, 0, T_MUL, T_ADD,
         1, 0.75f, true, 1},
        // Within one repeat, but below the picture the texture holds: one
        // piece, shifted up into it.
        {"OneRepeatBelow", {{0, 0}, {0, 32}, {64, 32}, {64, 0}}, 1.0f / 64, 0, T_MUL, -0.4f, 1,
         0.75f, true, 1},
        // A picture 96 of 128 texels across on a line 200 long from column
        // 64: columns 64..96, 96..192, 192..264; up the texture is whole.
        {"Across", {{0, 0}, {0, 128}, {200, 128}, {200, 0}}, 1.0f / 128, 0.5f, T_MUL, 0, 0.75f, 1,
         true, 3},
        // Both ways, with a sloping top and the extra heights a column
        // gets where planes meet it.
        {"BothWaysSloped",
         {{0, 0}, {0, 40}, {0, 100}, {0, 180}, {150, 250}, {150, 120}, {150, 10}},
         1.0f / 128, 0.1f, 1.0f / 128, 0.3f, 0.75f, 0.5625f, true, 0},
        // The same at heights and scales that do not round evenly.
        {"BothWaysUneven", {{0, 3.7f}, {0, 211.3f}, {137.9f, 250.1f}, {137.9f, -7.3f}},
         1.0f / 97.3f, 0.13f, 1.0f / 101.7f, 0.31f, 0.6875f, 0.5625f, true, 0},
        // A negative scale runs the coordinates downwards.
        {"Downwards", {{0, 0}, {0, 256}, {64, 256}, {64, 0}}, -1.0f / 64, 0, -T_MUL, 0.2f, 0.5f,
         0.75f, true, 8},
        // Picture and texture of one size: GL's own repeat is right.
        {"PowersOfTwo", {{0, 0}, {0, 256}, {64, 256}, {64, 0}}, 1.0f / 64, 0, T_MUL, T_ADD, 1, 1,
         false, 0},
        // A tiny picture on a huge wall would take too many pieces.
        {"TooManyPieces", {{0, 0}, {0, 32000}, {64, 32000}, {64, 0}}, 1.0f / 64, 0, 1.0f / 4, 0,
         1, 0.75f, false, 0},
        {"NotFinite", {{0, 0}, {0, 256}, {64, 256}, {64, 0}}, 1.0f / 64, 0, NOT_FINITE, 0, 1,
         0.75f, false, 0},
        // Offset so far that a float holds no fraction of a repeat (a
        // damaged save's texture offset): left whole, not cut forever.
        {"FarOut", {{0, 0}, {0, 256}, {64, 256}, {64, 0}}, 1.0f / 64, 1e30f, T_MUL, T_ADD, 0.75f,
         1, false, 0},
        {"FarOutUp", {{0, 0}, {0, 256}, {64, 256}, {64, 0}}, 1.0f / 64, 0, T_MUL, -3e7f, 1,
         0.75f, false, 0},
    };
    return cases;
}

void PrintTo(const tiling_case_s &c, std::ostream *os)
{
    *os << c.name;
}

plib::vec3_c Position(const place_s &p)
{
    return ORIGIN + ALONG * p.along + plib::vec3_c(0, 0, p.z);
}

place_s Place(const plib::vec3_c &pos)
{
    const plib::vec3_c d = pos - ORIGIN;
    return {d.x * ALONG.x + d.y * ALONG.y, pos.z};
}

float S(const tiling_case_s &c, const plib::vec3_c &pos)
{
    return Place(pos).along * c.s_mul + c.s_add;
}

float T(const tiling_case_s &c, const plib::vec3_c &pos)
{
    return pos.z * c.t_mul + c.t_add;
}

double Area(const std::vector<place_s> &poly)
{
    double twice = 0;
    for (size_t i = 0; i < poly.size(); i++)
    {
        const place_s &a = poly[i], &b = poly[(i + 1) % poly.size()];
        twice += double(a.along) * b.z - double(b.along) * a.z;
    }
    return std::fabs(twice) / 2;
}

// Whether the place lies on an edge of the polygon, within rounding.
bool OnBorder(const std::vector<place_s> &poly, const place_s &p)
{
    for (size_t i = 0; i < poly.size(); i++)
    {
        const place_s &a = poly[i], &b = poly[(i + 1) % poly.size()];
        const double dx = b.along - a.along, dz = b.z - a.z;
        const double len = std::sqrt(dx * dx + dz * dz);
        const double across = ((p.along - a.along) * dz - (p.z - a.z) * dx) / len;
        const double on = ((p.along - a.along) * dx + (p.z - a.z) * dz) / len;
        if (std::fabs(across) < 1e-3 && on > -1e-3 && on < len + 1e-3)
            return true;
    }
    return false;
}

class TilingTest : public testing::TestWithParam<tiling_case_s>
{
};

TEST_P(TilingTest, PiecesCoverThePolygonOnceEachWithinOnePicture)
{
    const tiling_case_s &c = GetParam();
    std::vector<tile_corner_s> corners;
    for (const place_s &p : c.polygon)
    {
        const plib::vec3_c pos = Position(p);
        corners.push_back({pos, S(c, pos), T(c, pos)});
    }
    tile_pieces_c cut;
    ASSERT_EQ(cut.Cut(corners.data(), int(corners.size()), c.period_s, c.period_t), c.cut);
    if (!c.cut)
        return;
    if (c.pieces)
    {
        EXPECT_EQ(int(cut.pieces.size()), c.pieces);
    }

    using point_t = std::tuple<float, float, float>;
    const auto point = [](const plib::vec3_c &v) { return point_t(v.x, v.y, v.z); };
    std::multiset<std::pair<point_t, point_t>> edges;
    double area = 0;
    for (const tile_piece_s &piece : cut.pieces)
    {
        std::vector<place_s> places;
        for (int i = piece.first; i < piece.first + piece.count; i++)
        {
            const plib::vec3_c &pos = cut.verts[i];
            const plib::vec3_c &next = cut.verts[i + 1 < piece.first + piece.count ? i + 1 : piece.first];
            places.push_back(Place(pos));
            edges.insert({point(pos), point(next)});
            // The coordinates carried along are those of the place.
            EXPECT_NEAR(cut.coords[i].x, S(c, pos), 1e-4f);
            EXPECT_NEAR(cut.coords[i].y, T(c, pos), 1e-4f);
            // Shifted into one picture, within rounding.
            const float s = S(c, pos) + piece.shift_s, t = T(c, pos) + piece.shift_t;
            if (c.period_s < 1)
            {
                EXPECT_TRUE(s > -1e-4f && s < c.period_s + 1e-4f) << "s " << s;
            }
            if (c.period_t < 1)
            {
                EXPECT_TRUE(t > -1e-4f && t < c.period_t + 1e-4f) << "t " << t;
            }
        }
        area += Area(places);
    }
    EXPECT_NEAR(area, Area(c.polygon), Area(c.polygon) * 1e-5);

    // Every edge of a piece lies on the polygon's border, or is an edge of
    // a neighbour walked the other way, between the very same corners: no
    // crack can open between two pieces.
    for (const auto &edge : edges)
    {
        if (edges.count({edge.second, edge.first}) > 0)
            continue;
        const place_s a = Place(plib::vec3_c(std::get<0>(edge.first), std::get<1>(edge.first),
                                             std::get<2>(edge.first)));
        const place_s b = Place(plib::vec3_c(std::get<0>(edge.second), std::get<1>(edge.second),
                                             std::get<2>(edge.second)));
        EXPECT_TRUE(OnBorder(c.polygon, a) && OnBorder(c.polygon, b))
            << "an edge from (" << a.along << ", " << a.z << ") to (" << b.along << ", " << b.z
            << ") that no neighbour shares";
    }
}

INSTANTIATE_TEST_SUITE_P(tiling, TilingTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<tiling_case_s> &info) {
                             return std::string(info.param.name);
                         });
}  // namespace
