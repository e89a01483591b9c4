// GL nodes for every level of both Freedoom IWADs, with fast and with full
// partition choice, checked by the structural validator with no exemptions
// and against the checksums of their lumps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include "nodix/src/seg.h"
#include "tests/nodix/nodix_harness.h"
#include "tests/support/gwa_validator.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

namespace
{
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build splits each IWAD into three subsets of its levels,
// run as separate tests so that CTest builds them in parallel.
constexpr int LEVEL_STRIDE = 3;
#else
// With a stride of 1 there is one subset, number 0. InputFor then hands the installed IWAD
// straight to the builder, and the MAP12 check in BuildAndValidate applies.
constexpr int LEVEL_STRIDE = 1;
#endif

std::string IwadPath(const char *name)
{
    return std::string("/usr/share/games/doom/") + name + ".wad";
}

// The IWAD itself, or a WAD of every LEVEL_STRIDE-th of its levels from
// the `subset`-th on.
std::string InputFor(const krag_test::temp_dir_c &dir, const char *name, int subset)
{
    // For example, "freedoom2" gives /usr/share/games/doom/freedoom2.wad. The callers stat this
    // path before they come here, as the lumps are read with no further check.
    std::string path = IwadPath(name);
    if (LEVEL_STRIDE == 1)
        return path;
    std::vector<krag_test::wad_lump_s> lumps = krag_test::ReadWadLumps(path);
    krag_test::wad_writer_c out(true);
    int level = 0;
    // Writing the bound as i + 1 < size keeps the look at lumps[i + 1] in range, and an empty list
    // ends the loop at once, where size() - 1 would wrap round.
    for (size_t i = 0; i + 1 < lumps.size(); i++)
    {
        // A level's marker is known by the THINGS lump right after it, so E1M1 and MAP01 are found
        // alike, without looking at the marker's own name.
        if (lumps[i + 1].name != "THINGS")
            continue;
        // The count goes up for every marker, kept or not. With a stride of 3, subset 1 keeps
        // levels 1, 4, 7 and so on, counted from 0, and the three subsets together hold each level
        // exactly once.
        if (level++ % LEVEL_STRIDE != subset)
            continue;
        // Eleven lumps are the marker and the ten of a Doom-format level, THINGS to BLOCKMAP. The
        // second bound stops the copy at the end of the list if the last level has fewer.
        for (size_t k = i; k < i + 11 && k < lumps.size(); k++)
            out.Add(lumps[k].name, lumps[k].data);
    }
    return dir.Write("subset.wad", out.Bytes());
}

// CRC-32 of each level's GL lumps (GL_VERT, GL_SEGS, GL_SSECT, GL_NODES in
// this order) built the engine's way (V2, fast choice) and with the full
// choice. Work on the builder's speed must leave every one of them as it is.
struct level_sum_s
{
    const char *iwad;
    const char *level;
    uint32_t fast, full;
};

// The sums depend on the maps as well as on the builder: another Freedoom release with edited
// levels fails here though the builder is unchanged. A level with no row fails too, so a new level
// needs a row with both sums.
const level_sum_s kLevelSums[] = {
    {"freedoom1", "E1M1", 0x54c02184, 0x0b1a35cf},
    {"freedoom1", "E1M2", 0x93b06829, 0xa45f3890},
    {"freedoom1", "E1M3", 0xf04176aa, 0x9c8d8e90},
    {"freedoom1", "E1M4", 0x9d8101ad, 0xd1dc1259},
    {"freedoom1", "E1M5", 0x75d47738, 0xb0a5f200},
    {"freedoom1", "E1M6", 0x14f9f1a7, 0xc57a415c},
    {"freedoom1", "E1M7", 0xff186124, 0xfd0a8e65},
    {"freedoom1", "E1M8", 0x64e17a13, 0x34ac33bf},
    {"freedoom1", "E1M9", 0xcde123c3, 0x07c7423b},
    {"freedoom1", "E2M1", 0x2efde67b, 0x111783bd},
    {"freedoom1", "E2M2", 0x427cbd17, 0x2090d5b4},
    {"freedoom1", "E2M3", 0x02cee752, 0xa68c795a},
    {"freedoom1", "E2M4", 0xd904c197, 0x54d579a7},
    {"freedoom1", "E2M5", 0xb3103293, 0x01fa2deb},
    {"freedoom1", "E2M6", 0x4593f9f7, 0x0df3f0ea},
    {"freedoom1", "E2M7", 0x35042256, 0xb4b53d62},
    {"freedoom1", "E2M8", 0x864822c5, 0x9a408c6e},
    {"freedoom1", "E2M9", 0xaa629695, 0x77678192},
    {"freedoom1", "E3M1", 0xf9324903, 0x46b95638},
    {"freedoom1", "E3M2", 0x26eff929, 0xf2e332f5},
    {"freedoom1", "E3M3", 0x5f025761, 0xb5ecc694},
    {"freedoom1", "E3M4", 0xe27ead42, 0x5f2fc329},
    {"freedoom1", "E3M5", 0xc1ee92fb, 0x1d8bc668},
    {"freedoom1", "E3M6", 0xd4ad0734, 0x9acfa236},
    {"freedoom1", "E3M7", 0x7a051f02, 0xca1f536a},
    {"freedoom1", "E3M8", 0x2ba21cc0, 0x34a3faaa},
    {"freedoom1", "E3M9", 0x24b028b4, 0xc65bb1ca},
    {"freedoom1", "E4M1", 0x905a263f, 0x93b1a9e5},
    {"freedoom1", "E4M2", 0xe80fc7f3, 0xfe8005f1},
    {"freedoom1", "E4M3", 0xc9c1bf0e, 0xb293d076},
    {"freedoom1", "E4M4", 0x0d529aab, 0x5d795b7d},
    {"freedoom1", "E4M5", 0xf9e15b0c, 0x838e3bc0},
    {"freedoom1", "E4M6", 0x877ed91d, 0xd113a8cd},
    {"freedoom1", "E4M7", 0xd33099c4, 0x3c256a73},
    {"freedoom1", "E4M8", 0x73a286a9, 0x7e875020},
    {"freedoom1", "E4M9", 0xa4f98818, 0x6dad000e},
    {"freedoom2", "MAP01", 0x2fc89965, 0x3be17d2e},
    {"freedoom2", "MAP02", 0x9cce0e45, 0x12a6fc0b},
    {"freedoom2", "MAP03", 0x7f41c1b4, 0x8d023126},
    {"freedoom2", "MAP04", 0xe49271be, 0x1c597120},
    {"freedoom2", "MAP05", 0xa6020a5b, 0x51efce0f},
    {"freedoom2", "MAP06", 0xf0e4a868, 0x64d0cd4d},
    {"freedoom2", "MAP07", 0x613bd9dc, 0x46486004},
    {"freedoom2", "MAP08", 0xa3098b7c, 0x5a96e07b},
    {"freedoom2", "MAP09", 0x49058e00, 0x4599e7ae},
    {"freedoom2", "MAP10", 0x2b06067a, 0xf9c53b24},
    {"freedoom2", "MAP11", 0x8317d602, 0xa47f1a4b},
    {"freedoom2", "MAP12", 0x7d77ff1d, 0xfba57df7},
    {"freedoom2", "MAP13", 0x5d6703a8, 0xc9c26e88},
    {"freedoom2", "MAP14", 0xcea2c0ff, 0xdb01af2e},
    {"freedoom2", "MAP15", 0xb30d5f41, 0xde4fea30},
    {"freedoom2", "MAP16", 0x63ed0fff, 0x8cc75637},
    {"freedoom2", "MAP17", 0xfa774244, 0xb228b295},
    {"freedoom2", "MAP18", 0x6802e36a, 0x7dee5c84},
    {"freedoom2", "MAP19", 0xd4a521fa, 0x1d94dfa2},
    {"freedoom2", "MAP20", 0xddaf8551, 0xc36d9f3c},
    {"freedoom2", "MAP21", 0x7a2e4016, 0x69a9e7fb},
    {"freedoom2", "MAP22", 0xba591efb, 0x1b44dbcb},
    {"freedoom2", "MAP23", 0xf5eb8c09, 0x9887c5ac},
    {"freedoom2", "MAP24", 0x2055a0e1, 0x3561304a},
    {"freedoom2", "MAP25", 0x5675416d, 0xae3a5ecc},
    {"freedoom2", "MAP26", 0xc4d4ee78, 0x120b5c15},
    {"freedoom2", "MAP27", 0x2d0dc5b1, 0xf8caec38},
    {"freedoom2", "MAP28", 0xdfe5ebec, 0xfcce4623},
    {"freedoom2", "MAP29", 0x8f019bd4, 0x4b146761},
    {"freedoom2", "MAP30", 0x799a7e47, 0x06c53d79},
    {"freedoom2", "MAP31", 0x7aa3da3b, 0xc016e801},
    {"freedoom2", "MAP32", 0x1030e2f0, 0x6f01971d},
};

// Joins the level's GL lumps into one string, takes its CRC-32 and compares it with the row for
// this IWAD and level. The validator accepts any well-formed tree; this check holds the builder to
// one particular tree.
void ExpectSameOutput(const char *iwad, const std::string &level,
                      const krag_test::level_lumps_t &lumps, bool fast)
{
    std::string data;
    // The sum depends on the order of the bytes, so the names must stay in the order the table was
    // made with.
    for (const char *name : {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES"})
    {
        auto it = lumps.find(name);
        // An absent lump adds nothing to the data, so it shows up as a wrong sum and not as a
        // failure of its own.
        if (it != lumps.end())
            data += it->second;
    }
    uint32_t sum = crc32(0, (const Bytef *)data.data(), (uInt)data.size());
    // Making a std::string of `iwad` compares the text; two plain char pointers would compare
    // addresses.
    for (const level_sum_s &row : kLevelSums)
        if (row.iwad == std::string(iwad) && row.level == level)
        {
            // The sum is repeated in hexadecimal because the table is written that way, while the
            // macro prints plain integers in decimal.
            EXPECT_EQ(sum, fast ? row.fast : row.full)
                << iwad << " " << level << (fast ? " fast" : " full") << ": 0x" << std::hex
                << sum;
            return;
        }
    ADD_FAILURE() << iwad << " " << level << " has no checksum";
}

// `how`: the way the partition search classes segs, which must not change
// the output.
void BuildAndValidate(const char *name, bool fast, int subset,
                      seg_classing_e how = CLASSING_BEST)
{
    // GTEST_SKIP returns from this function only, which is enough because the tests do nothing
    // after calling it.
    struct stat st;
    if (stat(IwadPath(name).c_str(), &st) != 0)
        GTEST_SKIP() << name << " is not installed";

    krag_test::temp_dir_c dir;
    std::string input = InputFor(dir, name, subset);
    std::string gwa = dir.File(std::string(name) + ".gwa");
    SetSegClassing(how);
    nodix_test::result_s res =
        nodix_test::Build(input, gwa, [fast](buildinfo_t &info) { info.fast = fast; });
    // The classing is set outside the build's own settings, so it is put back before the first
    // ASSERT: a failed one returns at once and would leave the narrow vectors on for the tests
    // that follow.
    SetSegClassing(CLASSING_BEST);
    // When the check fails, the harness doesn't run the build and leaves res.build at 0, so the
    // build's result means something only after this line.
    ASSERT_EQ(res.check, 0) << res.message;
    ASSERT_EQ(res.build, 0) << res.message;
    // MAP12 of freedoom2 built the fast way needs more GL segs than older
    // engines take: a potential failure, never an error
    EXPECT_EQ(res.log.find("ERRORS."), std::string::npos) << res.log;
    EXPECT_EQ(res.log.find("is not closed"), std::string::npos) << res.log;
    // Only the whole IWAD is sure to contain MAP12, so the warning isn't expected from a subset.
    if (LEVEL_STRIDE == 1 && fast && std::string(name) == "freedoom2")
    {
        EXPECT_NE(res.log.find("MAP12   : Number of GL segs overflowed the original limit.\n"),
                  std::string::npos);
    }

    std::map<std::string, krag_test::level_lumps_t> levels = krag_test::CollectLevels(
        krag_test::ReadWadLumps(input), krag_test::ReadWadLumps(gwa));
    // Counts the levels, since a loop over an empty map would pass without having tested anything.
    int checked = 0;
    for (const auto &level : levels)
    {
        ASSERT_TRUE(level.second.count("GL_MARKER")) << level.first << " has no GL nodes";
        std::vector<std::string> problems =
            krag_test::ValidateLevel(level.second, krag_test::NODES_GL, {});
        // ADD_FAILURE doesn't stop the test, so one run reports every problem of every level. The
        // missing marker above is different: it ends the test at that level.
        for (const std::string &p : problems)
            ADD_FAILURE() << level.first << ": " << p;
        ExpectSameOutput(name, level.first, level.second, fast);
        checked++;
    }
    EXPECT_GT(checked, 0);
}

// Normal nodes (or ZNOD with version 5), blockmap and reject rebuilt for a
// whole WAD, each checked on every level.
void BuildNormalAndValidate(const char *name, int version, int subset)
{
    struct stat st;
    if (stat(IwadPath(name).c_str(), &st) != 0)
        GTEST_SKIP() << name << " is not installed";

    krag_test::temp_dir_c dir;
    std::string input = InputFor(dir, name, subset);
    std::string wad = dir.File("rebuilt.wad");
    nodix_test::result_s res = nodix_test::Build(input, wad, [version](buildinfo_t &info) {
        info.fast = 1;
        info.force_normal = 1;
        // The version given here and the kind of nodes chosen below must agree: 5 is validated as
        // ZNOD, any other value as normal nodes.
        info.spec_version = version;
    });
    ASSERT_EQ(res.check, 0) << res.message;
    ASSERT_EQ(res.build, 0) << res.message;

    // The rebuilt WAD holds both the levels and their new nodes, so there is no second list of
    // lumps to match up, unlike the GWA of the GL tests.
    auto levels = krag_test::CollectLevels(krag_test::ReadWadLumps(wad), {});
    for (const auto &level : levels)
    {
        krag_test::validate_options_s opts;
        opts.random_points = 100;
        auto kind = version == 5 ? krag_test::NODES_ZNOD : krag_test::NODES_NORMAL;
        for (const std::string &p : krag_test::ValidateLevel(level.second, kind, opts))
            ADD_FAILURE() << level.first << ": " << p;
        for (const std::string &p : krag_test::ValidateBlockmap(level.second, false))
            ADD_FAILURE() << level.first << ": " << p;
        for (const std::string &p : krag_test::ValidateReject(level.second, false))
            ADD_FAILURE() << level.first << ": " << p;
    }
}

// The parameter is the subset of levels to build, passed on to InputFor.
class NodixFreedoom : public testing::TestWithParam<int>
{
};

TEST_P(NodixFreedoom, Freedoom1FastChoice) { BuildAndValidate("freedoom1", true, GetParam()); }
TEST_P(NodixFreedoom, Freedoom1FullChoice) { BuildAndValidate("freedoom1", false, GetParam()); }
TEST_P(NodixFreedoom, Freedoom2FastChoice) { BuildAndValidate("freedoom2", true, GetParam()); }
TEST_P(NodixFreedoom, Freedoom2FullChoice) { BuildAndValidate("freedoom2", false, GetParam()); }
// (the vectors every target has: where the processor has wider ones, the
// tests above use those)
TEST_P(NodixFreedoom, Freedoom1FastChoiceNarrowVectors)
{
    // The sums are looked up in the same rows as for the widest vectors, so both ways of classing
    // must give identical lumps.
    BuildAndValidate("freedoom1", true, GetParam(), CLASSING_NARROW);
}
TEST_P(NodixFreedoom, Freedoom2FastChoiceNarrowVectors)
{
    BuildAndValidate("freedoom2", true, GetParam(), CLASSING_NARROW);
}
TEST_P(NodixFreedoom, Freedoom1NormalNodes) { BuildNormalAndValidate("freedoom1", 2, GetParam()); }
TEST_P(NodixFreedoom, Freedoom2ZnodNodes) { BuildNormalAndValidate("freedoom2", 5, GetParam()); }

// Range leaves out its end: a stride of 1 gives only subset 0, a stride of 3 gives 0, 1 and 2,
// which are the remainders InputFor compares with.
INSTANTIATE_TEST_SUITE_P(LevelSubsets, NodixFreedoom, testing::Range(0, LEVEL_STRIDE));
}
