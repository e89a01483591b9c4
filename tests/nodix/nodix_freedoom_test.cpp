// GL nodes for every level of both Freedoom IWADs, with fast and with full
// partition choice, checked by the structural validator.
#include <gtest/gtest.h>

#include <sys/stat.h>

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
    std::string path = IwadPath(name);
    if (LEVEL_STRIDE == 1)
        return path;
    std::vector<krag_test::wad_lump_s> lumps = krag_test::ReadWadLumps(path);
    krag_test::wad_writer_c out(true);
    int level = 0;
    for (size_t i = 0; i + 1 < lumps.size(); i++)
    {
        if (lumps[i + 1].name != "THINGS")
            continue;
        if (level++ % LEVEL_STRIDE != subset)
            continue;
        for (size_t k = i; k < i + 11 && k < lumps.size(); k++)
            out.Add(lumps[k].name, lumps[k].data);
    }
    return dir.Write("subset.wad", out.Bytes());
}

// The builder's messages while it built one level.
std::string LevelLog(const std::string &log, const std::string &level)
{
    size_t at = log.find("[bar1] Building GL nodes on " + level + "\n");
    if (at == std::string::npos)
        return "";
    size_t end = log.find("[bar1] ", at + 1);
    return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void BuildAndValidate(const char *name, bool fast, int subset)
{
    struct stat st;
    if (stat(IwadPath(name).c_str(), &st) != 0)
        GTEST_SKIP() << name << " is not installed";

    krag_test::temp_dir_c dir;
    std::string input = InputFor(dir, name, subset);
    std::string gwa = dir.File(std::string(name) + ".gwa");
    nodix_test::result_s res =
        nodix_test::Build(input, gwa, [fast](buildinfo_t &info) { info.fast = fast; });
    ASSERT_EQ(res.check, 0) << res.message;
    ASSERT_EQ(res.build, 0) << res.message;
    // MAP12 of freedoom2 built the fast way needs more GL segs than older
    // engines take: a potential failure, never an error
    EXPECT_EQ(res.log.find("ERRORS."), std::string::npos) << res.log;
    if (LEVEL_STRIDE == 1 && fast && std::string(name) == "freedoom2")
    {
        EXPECT_NE(res.log.find("MAP12   : Number of GL segs overflowed the original limit.\n"),
                  std::string::npos);
    }

    std::map<std::string, krag_test::level_lumps_t> levels = krag_test::CollectLevels(
        krag_test::ReadWadLumps(input), krag_test::ReadWadLumps(gwa));
    int checked = 0;
    for (const auto &level : levels)
    {
        krag_test::validate_options_s opts;
        krag_test::ExemptFromLog(LevelLog(res.log, level.first), &opts);
        ASSERT_TRUE(level.second.count("GL_MARKER")) << level.first << " has no GL nodes";
        std::vector<std::string> problems =
            krag_test::ValidateLevel(level.second, krag_test::NODES_GL, opts);
        for (const std::string &p : problems)
            ADD_FAILURE() << level.first << ": " << p;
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
        info.spec_version = version;
    });
    ASSERT_EQ(res.check, 0) << res.message;
    ASSERT_EQ(res.build, 0) << res.message;

    auto levels = krag_test::CollectLevels(krag_test::ReadWadLumps(wad), {});
    for (const auto &level : levels)
    {
        krag_test::validate_options_s opts;
        opts.random_points = 100;
        krag_test::ExemptFromLog(LevelLog(res.log, level.first), &opts);
        auto kind = version == 5 ? krag_test::NODES_ZNOD : krag_test::NODES_NORMAL;
        for (const std::string &p : krag_test::ValidateLevel(level.second, kind, opts))
            ADD_FAILURE() << level.first << ": " << p;
        for (const std::string &p : krag_test::ValidateBlockmap(level.second, false))
            ADD_FAILURE() << level.first << ": " << p;
        for (const std::string &p : krag_test::ValidateReject(level.second, false))
            ADD_FAILURE() << level.first << ": " << p;
    }
}

class NodixFreedoom : public testing::TestWithParam<int>
{
};

TEST_P(NodixFreedoom, Freedoom1FastChoice) { BuildAndValidate("freedoom1", true, GetParam()); }
TEST_P(NodixFreedoom, Freedoom1FullChoice) { BuildAndValidate("freedoom1", false, GetParam()); }
TEST_P(NodixFreedoom, Freedoom2FastChoice) { BuildAndValidate("freedoom2", true, GetParam()); }
TEST_P(NodixFreedoom, Freedoom2FullChoice) { BuildAndValidate("freedoom2", false, GetParam()); }
TEST_P(NodixFreedoom, Freedoom1NormalNodes) { BuildNormalAndValidate("freedoom1", 2, GetParam()); }
TEST_P(NodixFreedoom, Freedoom2ZnodNodes) { BuildNormalAndValidate("freedoom2", 5, GetParam()); }

INSTANTIATE_TEST_SUITE_P(LevelSubsets, NodixFreedoom, testing::Range(0, LEVEL_STRIDE));
}
