// Extra floors and vertical gaps on small hand-built levels: insertion and
// its failures, flooding, line gaps with sliding doors, sight gaps and the
// gap a thing stands in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qsl/lines.h"
#include "qsl/things.h"
#include "src/play/p_gaps.h"
#include "src/play/p_plane.h"
#include "tests/support/fatal.h"

namespace
{

// A level of a few sectors, each with room for `slots` extra floors, and
// one line between sectors 0 and 1. Control sectors are added on demand.
class GapLevel
{
public:
    // The 16 spare sectors serve as control sectors. The gap store gives each sector slots + 1
    // entries and leaves a tail for the line: with 2 sectors and 4 slots that is 18 * 5 = 90
    // entries for sectors, then 20 more, of which the line uses 9. The stores get their full size
    // here and must not grow later, since the sectors and the line hold raw pointers into them.
    explicit GapLevel(int count, int slots = 4)
        : sector_store(count + 16), ef_store((count + 16) * slots),
          gap_store((count + 16) * (slots + 1) + 3 * slots + 8)
    {
        // The engine's globals point at this level's storage, so the level built last is the
        // current one. The count takes in the spare control sectors too.
        sectors = sector_store.data();
        numsectors = int(sector_store.size());
        for (size_t i = 0; i < sector_store.size(); i++)
        {
            sector_s &sec = sector_store[i];
            sec.f_h = 0;
            sec.c_h = 128;
            // Each sector starts with its own properties; flooding may point this elsewhere, which
            // the flooder tests look for.
            sec.p = &sec.props;
            sec.exfloor_max = uint16_t(slots);
            sec.exfloor_first = ef_store.data() + i * size_t(slots);
            // Cutting n floors out of one span leaves at most n + 1 pieces, hence one gap more
            // than there are slots.
            sec.max_gaps = uint16_t(slots + 1);
            sec.sight_gaps = gap_store.data() + i * size_t(slots + 1);
        }
        used_sectors = count;

        line.frontsector = &sector_store[0];
        line.backsector = &sector_store[1];
        line.flags = MLF_TwoSided;
        // Solids from both sides cut the same opening, up to `slots` from each, so 4 slots need
        // room for 9 gaps.
        line.max_gaps = uint16_t(2 * slots + 1);
        line.gaps = gap_store.data() + sector_store.size() * size_t(slots + 1);
        // Both sectors share this one-entry line list. It has to be a member, because they keep
        // its address after the constructor returns.
        line_ptr = &line;
        sector_store[0].linecount = sector_store[1].linecount = 1;
        sector_store[0].lines = sector_store[1].lines = &line_ptr;
    }

    sector_s &Sector(int i) { return sector_store[i]; }

    // An extra floor of `type` whose control sector spans bottom..top,
    // added to sector `target`.
    void Add(int target, int type, float bottom, float top)
    {
        // Takes the next spare sector without a bounds check, so a level has room for 16 calls at
        // most.
        sector_s &control = sector_store[used_sectors++];
        control.f_h = bottom;
        control.c_h = top;
        auto lt = std::make_unique<linetype_c>();
        lt->ef.type = type;
        auto ld = std::make_unique<line_s>();
        ld->special = lt.get();
        ld->frontsector = &control;
        P_AddExtraFloor(&sector_store[target], ld.get());
        // The extra floor is reached through ef_line and its front sector after this call, so the
        // line and its type must live as long as the level. They sit on the heap, so their
        // addresses hold when these vectors grow.
        types.push_back(std::move(lt));
        control_lines.push_back(std::move(ld));
    }

    // Computes the gaps afresh on each call, so a test can change heights, slopes or doors in
    // between. The result is a copy, while `blocked` and `gap_num` stay on the line for the test
    // to read.
    std::vector<vgap_t> LineGaps()
    {
        P_ComputeGaps(&line);
        return std::vector<vgap_t>(line.gaps, line.gaps + line.gap_num);
    }

    // Recomputes first, so heights changed directly on the sector are taken into account, then
    // copies out the gaps that are in use.
    std::vector<vgap_t> SightGaps(int i)
    {
        P_RecomputeGapsAroundSector(&sector_store[i]);
        sector_s &sec = sector_store[i];
        return std::vector<vgap_t>(sec.sight_gaps, sec.sight_gaps + sec.sight_gap_num);
    }

    line_s line{};

private:
    std::vector<sector_s> sector_store;
    std::vector<extrafloor_s> ef_store;
    std::vector<vgap_t> gap_store;
    // Index of the next free control sector; it starts just past the sectors the test asked for.
    int used_sectors;
    line_s *line_ptr;
    std::vector<std::unique_ptr<linetype_c>> types;
    std::vector<std::unique_ptr<line_s>> control_lines;
};

constexpr int THICK = EXFL_Present | EXFL_Thick;
constexpr int LIQUID = EXFL_Present | EXFL_Liquid;

// Matches both ends exactly. The tests use whole-number heights, which floats hold without
// rounding.
MATCHER_P2(Gap, f, c, "") { return arg.f == f && arg.c == c; }

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The floors go in out of order, 64 before 16 and 40 before 8, so insertion itself must sort them.
// Solids and liquids form separate chains, each with its own bottom and top, but share one slot
// count, which ends at 4. A liquid may have no thickness, as 40 to 40 shows.
TEST(LevelSpaceExtraFloors, SolidsAndLiquidsAreKeptSortedUpward)
{
    GapLevel level(2);
    level.Add(0, THICK, 64, 80);
    level.Add(0, THICK, 16, 32);
    level.Add(0, LIQUID, 40, 40);
    level.Add(0, LIQUID, 8, 8);

    sector_s &sec = level.Sector(0);
    ASSERT_NE(sec.bottom_ef, nullptr);
    EXPECT_EQ(sec.bottom_ef->bottom_h, 16);
    EXPECT_EQ(sec.bottom_ef->higher->bottom_h, 64);
    EXPECT_EQ(sec.top_ef->bottom_h, 64);
    EXPECT_EQ(sec.top_ef->lower, sec.bottom_ef);
    EXPECT_EQ(sec.bottom_liq->bottom_h, 8);
    EXPECT_EQ(sec.top_liq->bottom_h, 40);
    EXPECT_EQ(sec.exfloor_used, 4);
}

TEST(LevelSpaceExtraFloors, TwoOverlappingLoadButAThirdOverlappingTheLowestFails)
{
    GapLevel level(2);
    level.Add(0, THICK, 16, 48);
    // The highest extra floor is never tested, so this one loads.
    level.Add(0, THICK, 32, 64);
    // With 32 to 64 now the highest, 16 to 48 is no longer exempt from the test, and 20 to 24 lies
    // inside it.
    KRAG_EXPECT_FATAL(level.Add(0, THICK, 20, 24),
                      "Extrafloor with z range of 20 / 24 is stuck in sector #0 in another extrafloor.\n");
}

TEST(LevelSpaceExtraFloors, BadFitsAreFatal)
{
    struct Row
    {
        float bottom, top;
        int slots;
        const char *message;
    };
    // The sector spans 0 to 128, so the first two rows stick out by 12 above and by 8 below, and
    // the third is upside down. The last range would fit, but a level with no slots has nowhere to
    // put it.
    const Row rows[] = {
        {100, 140, 4, "Extrafloor with z range of 100 / 140 is stuck in sector #0's ceiling.\n"},
        {-8, 8, 4, "Extrafloor with z range of -8 / 8 is stuck in sector #0's floor.\n"},
        {60, 40, 4, "Bad Extrafloor in sector #0: z range is 60 / 40\n"},
        {16, 32, 0, "INTERNAL ERROR: extrafloor overflow in sector 0\n"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.message);
        GapLevel level(2, row.slots);
        KRAG_EXPECT_FATAL(level.Add(0, THICK, row.bottom, row.top), row.message);
    }
}

TEST(LevelSpaceExtraFloors, FloodersFillDownward)
{
    GapLevel level(2);
    level.Add(0, THICK | EXFL_Flooder, 96, 100);
    level.Add(0, THICK, 64, 70);
    sector_s &sec = level.Sector(0);
    P_FloodExtraFloors(&sec);

    // The flooder's properties come from its control sector and replace those of the solid below
    // it. The sector's own properties stay, since the flooder's top at 100 is under the ceiling at
    // 128.
    region_properties_s *flood = &sec.top_ef->ef_line->frontsector->props;
    EXPECT_EQ(sec.top_ef->p, flood);
    EXPECT_EQ(sec.bottom_ef->p, flood);
    EXPECT_EQ(sec.p, &sec.props);
}

TEST(LevelSpaceExtraFloors, NoShadeKeepsThePropertiesFromAbove)
{
    GapLevel level(2);
    level.Add(0, THICK, 96, 100);
    level.Add(0, THICK | EXFL_NoShade, 64, 70);
    level.Add(0, THICK, 32, 40);
    sector_s &sec = level.Sector(0);
    P_FloodExtraFloors(&sec);

    extrafloor_s *top = sec.top_ef, *mid = top->lower, *low = mid->lower;
    auto own = [](extrafloor_s *ef) { return &ef->ef_line->frontsector->props; };
    // The middle floor takes over what the top one has, but the low floor returns to its own, so
    // the flag affects just the floor that carries it.
    EXPECT_EQ(top->p, own(top));
    EXPECT_EQ(mid->p, own(top));
    EXPECT_EQ(low->p, own(low));
}

TEST(LevelSpaceExtraFloors, LiquidFlooderAtTheCeilingFillsTheWholeSector)
{
    GapLevel level(2);
    // Placed at exactly the ceiling height of 128, the flooder has no space above it, so even the
    // sector's own properties give way.
    level.Add(0, LIQUID | EXFL_Flooder, 128, 128);
    sector_s &sec = level.Sector(0);
    P_FloodExtraFloors(&sec);
    EXPECT_EQ(sec.p, &sec.top_liq->ef_line->frontsector->props);
}

TEST(LevelSpaceLineGaps, OverlapOfBothSidesWithSolidsCutOut)
{
    GapLevel level(2);
    level.Sector(1).f_h = 8;
    level.Sector(1).c_h = 120;
    level.Add(0, THICK, 32, 48);
    level.Add(1, THICK, 64, 80);
    level.Add(1, LIQUID, 16, 16);
    // The two sides share 8 to 120. Cutting 32 to 48 from one side and 64 to 80 from the other
    // leaves three gaps; the liquid at 16 cuts nothing, because it doesn't stop movement.
    EXPECT_THAT(level.LineGaps(), ElementsAre(Gap(8, 32), Gap(48, 64), Gap(80, 120)));
    EXPECT_FALSE(level.line.blocked);
}

TEST(LevelSpaceLineGaps, SeeThroughSolidsBlockMovementButNotSight)
{
    GapLevel level(2);
    level.Add(0, THICK | EXFL_SeeThrough, 32, 48);
    EXPECT_THAT(level.LineGaps(), ElementsAre(Gap(0, 32), Gap(48, 128)));
    EXPECT_THAT(level.SightGaps(0), ElementsAre(Gap(0, 128)));
}

TEST(LevelSpaceLineGaps, SectorsThatDoNotOverlapStayBlockedUnlessSloped)
{
    GapLevel level(2);
    // The sectors only touch at height 128, so their overlap has no height and gives no gap.
    level.Sector(1).f_h = 128;
    level.Sector(1).c_h = 256;
    level.LineGaps();
    EXPECT_TRUE(level.line.blocked);
    EXPECT_EQ(level.line.gap_num, 0);

    slope_plane_s slope{};
    level.Sector(1).f_slope = &slope;
    level.LineGaps();
    // A slope on either side's floor here lifts the blocked mark but adds no gap, so `blocked` and
    // an empty gap list are separate answers.
    EXPECT_FALSE(level.line.blocked);
    EXPECT_EQ(level.line.gap_num, 0);
}

TEST(LevelSpaceLineGaps, SlidingDoorsPassFromHalfOpenAndStopBelowThreeQuarters)
{
    struct Row
    {
        bool moving;
        int direction;
        float opening;
        bool passes;
    };
    // With a target of 100 the openings read as percentages. An opening door passes from 50, a
    // closing one from 75, and one standing still passes even at 10. Without a slider move the
    // door counts as shut.
    const Row rows[] = {
        {false, 0, 0, false},   {true, 1, 49, false},  {true, 1, 50, true},
        {true, -1, 74, false},  {true, -1, 75, true},  {true, 0, 10, true},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.direction << " at " << row.opening);
        GapLevel level(2);
        linetype_c door_type;
        slider_move_s move{};
        move.direction = row.direction;
        move.opening = row.opening;
        move.target = 100;
        level.line.slide_door = &door_type;
        level.line.slider_move = row.moving ? &move : nullptr;
        EXPECT_EQ(level.LineGaps().size(), row.passes ? 1u : 0u);
        EXPECT_FALSE(level.line.blocked);
    }
}

TEST(LevelSpaceSightGaps, OpaqueSolidsAndLiquidsAreCut)
{
    GapLevel level(2);
    level.Add(0, THICK, 32, 48);
    level.Add(0, LIQUID, 16, 16);
    level.Add(0, LIQUID | EXFL_SeeThrough, 100, 100);
    // The solid removes 32 to 48. The opaque liquid has no thickness, so it removes nothing but
    // still splits 0 to 32 at 16, while the see-through one at 100 leaves the upper gap whole.
    EXPECT_THAT(level.SightGaps(0), ElementsAre(Gap(0, 16), Gap(16, 32), Gap(48, 128)));

    level.Sector(1).f_h = level.Sector(1).c_h = 64;
    EXPECT_THAT(level.SightGaps(1), IsEmpty());
}

TEST(LevelSpaceThingGaps, FindThingGapChoosesTheBestGap)
{
    const vgap_t two[] = {{0, 64}, {128, 256}};
    const vgap_t three[] = {{0, 20}, {40, 60}, {100, 300}};
    struct Row
    {
        const vgap_t *gaps;
        int count;
        float z1, z2;
        int expected;
    };
    // Distance is taken between bottoms. For 100 to 156 they are 100 and 28 away, so gap 1 wins;
    // for 60 to 260 they are 60 and 68, so gap 0. With no gaps the answer is -1, and a lone gap is
    // returned even when the thing is far outside it.
    const Row rows[] = {
        {two, 0, 0, 10, -1},
        {two, 1, 500, 600, 0},
        // Inside a gap wins at once.
        {two, 2, 130, 180, 1},
        // Neither holds it, both are tall enough: the nearer bottom.
        {two, 2, 100, 156, 1},
        // Only the top gap is tall enough.
        {three, 3, 45, 95, 2},
        // No gap is tall enough: the nearest bottom.
        {two, 2, 60, 260, 0},
        // Several fit: the nearest of them.
        {three, 3, 30, 45, 1},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.z1 << ".." << row.z2);
        EXPECT_EQ(P_FindThingGap(row.gaps, row.count, row.z1, row.z2), row.expected);
    }
}

TEST(LevelSpaceThingGaps, ThingStandsInItsGapAndWaterHoldsWaterWalkers)
{
    GapLevel level(2);
    level.Add(0, THICK, 48, 64);
    level.Add(0, LIQUID | EXFL_Water, 20, 20);

    mobj_s mo{};
    mo.height = 16;
    float f, c;
    // The return value is the height the thing ends up at; the floor and ceiling of its gap come
    // back through the pointers.
    EXPECT_EQ(P_ComputeThingGap(&mo, &level.Sector(0), 70, &f, &c), 70);
    EXPECT_EQ(f, 64);
    EXPECT_EQ(c, 128);

    // The special heights pick the lowest or the highest gap. On the ceiling the thing's height
    // comes off, 128 - 16 = 112. The water at 20 is ignored as long as the thing is no water
    // walker.
    EXPECT_EQ(P_ComputeThingGap(&mo, &level.Sector(0), ONFLOORZ, &f, &c), 0);
    EXPECT_EQ(c, 48);
    EXPECT_EQ(P_ComputeThingGap(&mo, &level.Sector(0), ONCEILINGZ, &f, &c), 112);
    EXPECT_EQ(f, 64);

    // For a water walker the surface acts as a floor, so the gap at 22 starts at 20 instead of 0.
    mo.extendedflags = EF_WATERWALKER;
    P_ComputeThingGap(&mo, &level.Sector(0), 22, &f, &c);
    EXPECT_EQ(f, 20);
    EXPECT_EQ(c, 48);

    // A sector with no room puts the thing at height 0 instead of the 50 asked for, with floor and
    // ceiling both 0.
    level.Sector(1).c_h = 0;
    EXPECT_EQ(P_ComputeThingGap(&mo, &level.Sector(1), 50, &f, &c), 0);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(c, 0);
}

// A sector without extra floors gives what one with a liquid that the
// thing does not stand on gives: its one gap, or none when it is shut,
// and the height asked for, the floor or the ceiling less the thing.
TEST(LevelSpaceThingGaps, ASectorWithoutExtraFloorsGivesItsOneGap)
{
    GapLevel level(4);
    // Added while the sector is still 0 to 128, as insertion refuses floors that don't fit. The
    // rows then change the heights directly, so the liquid may end up outside the sector.
    level.Add(1, LIQUID | EXFL_Water, 20, 30);
    ASSERT_NE(level.Sector(1).bottom_liq, nullptr);
    mobj_s mo{};
    mo.height = 16;
    struct Row
    {
        float f_h, c_h, z;
    };
    // The rows cover open, shut and inverted sectors, and one 10 units high that can't hold the
    // 16-unit thing, where the ceiling less the thing gives 4, below the floor at 10.
    const Row rows[] = {
        {0, 128, 40}, {0, 128, ONFLOORZ}, {0, 128, ONCEILINGZ}, {-24, 8, 100},
        {64, 64, 70}, {64, 64, ONCEILINGZ}, {80, 32, ONFLOORZ}, {10, 20, ONCEILINGZ},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.f_h << ".." << row.c_h << " at " << row.z);
        for (int i : {0, 1})
        {
            level.Sector(i).f_h = row.f_h;
            level.Sector(i).c_h = row.c_h;
        }
        float f0, c0, f1, c1;
        const float z0 = P_ComputeThingGap(&mo, &level.Sector(0), row.z, &f0, &c0);
        const float z1 = P_ComputeThingGap(&mo, &level.Sector(1), row.z, &f1, &c1);
        EXPECT_EQ(z0, z1);
        EXPECT_EQ(f0, f1);
        EXPECT_EQ(c0, c1);
    }
}

}  // namespace
