// The nodes builder on small maps: settings check, level recognition, the
// output layouts of every version, normal nodes, ZNOD, blockmap, reject,
// the Ulvar layout with polyobjects, special lines, failures and the
// problem report.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "tests/nodix/nodix_harness.h"
#include "tests/support/gwa_validator.h"
#include "tests/support/map_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

namespace
{
using krag_test::level_lumps_t;
using krag_test::map_builder_c;
using krag_test::temp_dir_c;
using krag_test::wad_writer_c;
using nodix_test::Build;
using nodix_test::result_s;

// Rooms joined by two-sided lines, a pillar and a room of its own.
const std::vector<std::string> kRooms = {
    "aaaaaa.....",
    "aa..aa..ccc",
    "aa..ab..ccc",
    "aaaaab..ccc",
    "bbbbbb.....",
};

// True for a directory as well as for a file, which the busy target in FailuresLeaveTheTargetAlone
// needs. Any failure of stat counts as absent, also a missing parent directory.
bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The file name is fixed, so tests that need a second input in the same directory write it under
// another name themselves. The returned path goes straight to Build and OnlyLevel.
std::string OneMapWad(const temp_dir_c &dir, const map_builder_c &map,
                      const std::string &name = "MAP01", bool ulvar = false)
{
    wad_writer_c wad;
    map.AddTo(wad, name, ulvar);
    return dir.Write("in.wad", wad.Bytes());
}

// Pairs the level lumps of `wad` with the GL lumps of `gwa`. An empty `gwa` stands for a full WAD
// build, where both kinds are read from `wad`. The level is returned by value because the
// collected levels are local.
level_lumps_t OnlyLevel(const std::string &wad, const std::string &gwa)
{
    std::vector<krag_test::wad_lump_s> none;
    auto levels = krag_test::CollectLevels(krag_test::ReadWadLumps(wad),
                                           gwa.empty() ? none : krag_test::ReadWadLumps(gwa));
    EXPECT_EQ(levels.size(), 1u);
    return levels.begin()->second;
}

// Each problem a validator found is a failure of the test.
void AddFailures(const std::vector<std::string> &problems)
{
    for (const std::string &p : problems)
        ADD_FAILURE() << p;
}

// `exempt` names the sectors a map leaves broken on purpose.
void ExpectValid(const level_lumps_t &lev, krag_test::node_kind_e kind, bool ulvar = false,
                 std::set<int> exempt = {})
{
    krag_test::validate_options_s opts;
    opts.ulvar = ulvar;
    // Sectors are given by the map builder's own numbers. The window test, for example, passes the
    // number it got from map.Sector('a').
    opts.exempt_sectors.insert(exempt.begin(), exempt.end());
    AddFailures(krag_test::ValidateLevel(lev, kind, opts));
}

// Reads one value out of a GL marker, whose text is lines of KEY=value. From "OPTIONS=-v2 -factor
// 11\n" the key OPTIONS gives "-v2 -factor 11"; a key that isn't there gives an empty string, so a
// comparison with the wanted value fails.
std::string Field(const std::string &marker, const std::string &key)
{
    size_t at = marker.find(key + "=");
    if (at == std::string::npos)
        return "";
    // Steps over the key and its equals sign. If no newline follows, find gives npos and the count
    // is still large enough to reach the end of the marker.
    at += key.size() + 1;
    return marker.substr(at, marker.find('\n', at) - at);
}

// Each row spoils an otherwise good GWA setup, then compares the return code, the message and the
// value put in place of the bad one. Code 2 belongs to the rows about the input file, where
// nothing is corrected; code 3 belongs to settings that the call itself puts right.
TEST(NodixCheckInfo, CorrectsOneSettingPerCall)
{
    struct row_s
    {
        const char *what;
        // Lambdas without captures convert to plain function pointers, so the table can stay a
        // constant array. A row that needs outside data cannot be written this way.
        void (*set)(buildinfo_t &);
        int result;
        const char *message;
        // Null in the rows that return 2, as there is no corrected value to look at.
        bool (*after)(const buildinfo_t &);
    };
    // The last row sets two bad values at once: the factor 40 becomes 11 while the version stays
    // 9. This shows that a call stops at the first bad setting, so a caller has to call again
    // until nothing is left to correct.
    const row_s rows[] = {
        {"no input", [](buildinfo_t &i) { NodixFree(i.input_file); i.input_file = nullptr; }, 2,
         "Missing input filename !", nullptr},
        {"gwa input", [](buildinfo_t &i) { NodixFree(i.input_file); i.input_file = NodixStrDup("x.GwA"); },
         2, "Input file cannot be GWA (contains nothing to build)", nullptr},
        {"noprune+packsides", [](buildinfo_t &i) { i.no_prune = i.pack_sides = 1; }, 3,
         "-noprune and -packsides cannot be used together",
         [](const buildinfo_t &i) { return !i.pack_sides; }},
        {"gwa+forcenormal", [](buildinfo_t &i) { i.force_normal = 1; }, 3,
         "-forcenormal used, but GWA files don't have normal nodes",
         [](const buildinfo_t &i) { return !i.force_normal; }},
        {"factor 0", [](buildinfo_t &i) { i.factor = 0; }, 3, "Bad factor value !",
         [](const buildinfo_t &i) { return i.factor == 11; }},
        {"version 4", [](buildinfo_t &i) { i.spec_version = 4; }, 3, "V4 GL-Nodes is not supported",
         [](const buildinfo_t &i) { return i.spec_version == 5; }},
        {"version 6", [](buildinfo_t &i) { i.spec_version = 6; }, 3, "Bad GL-Nodes version number !",
         [](const buildinfo_t &i) { return i.spec_version == 2; }},
        {"version 0", [](buildinfo_t &i) { i.spec_version = 0; }, 3, "Bad GL-Nodes version number !",
         [](const buildinfo_t &i) { return i.spec_version == 2; }},
        {"blocklimit", [](buildinfo_t &i) { i.block_limit = 999; }, 3, "Bad blocklimit value !",
         [](const buildinfo_t &i) { return i.block_limit == 16000; }},
        {"first only", [](buildinfo_t &i) { i.factor = 40; i.spec_version = 9; }, 3, "Bad factor value !",
         [](const buildinfo_t &i) { return i.factor == 11 && i.spec_version == 9; }},
    };
    for (const row_s &row : rows)
    {
        // Every row starts from fresh defaults, otherwise a correction made for one row would
        // carry over to the next. The file names are allocated with NodixStrDup because they are
        // released with NodixFree, by a row or at the end of the loop.
        buildinfo_t info = default_buildinfo;
        buildcomms_t comms = default_buildcomms;
        info.input_file = NodixStrDup("/tmp/maps.wad");
        info.output_file = NodixStrDup("/tmp/maps.gwa");
        // Set by hand before the row runs: the forcenormal row is about a conflict that exists in
        // GWA mode.
        info.gwa_mode = 1;
        row.set(info);
        EXPECT_EQ(NodixCheckInfo(&info, &comms), row.result) << row.what;
        EXPECT_STREQ(comms.message, row.message) << row.what;
        if (row.after)
        {
            EXPECT_TRUE(row.after(info)) << row.what;
        }
        // Freed through `info` and not through a saved pointer, since the first two rows have
        // already released the original input name and put something else in its place.
        NodixFree(info.input_file);
        NodixFree(info.output_file);
        NodixFree(comms.message);
    }
}

// Two cases on one settings object. Without an output name it is derived from the input; with an
// output that differs from the input in letter case alone, the two count as the same file. The
// directory v1.2 has a dot of its own, so cutting at the first dot would give /data/v1.gwa.
TEST(NodixCheckInfo, MissingOutputBecomesGwaBesideInput)
{
    buildinfo_t info = default_buildinfo;
    buildcomms_t comms = default_buildcomms;
    info.input_file = NodixStrDup("/data/v1.2/maps.wad");
    EXPECT_EQ(NodixCheckInfo(&info, &comms), 0);
    EXPECT_STREQ(info.output_file, "/data/v1.2/maps.gwa");
    EXPECT_TRUE(info.gwa_mode && info.missing_output);

    NodixFree(info.output_file);
    info.output_file = NodixStrDup("/DATA/V1.2/MAPS.WAD");
    // The first call turned GWA mode on, so it is cleared here. Otherwise the later check that the
    // mode is off would see the leftover of the first case.
    info.gwa_mode = 0;
    // The comma operator frees the old string before the pointer is overwritten; after the
    // assignment alone, nothing would point to the old string any more.
    info.input_file = (NodixFree(info.input_file), NodixStrDup("/data/v1.2/maps.wad"));
    EXPECT_EQ(NodixCheckInfo(&info, &comms), 0);
    // Equal names also switch on load_all, the setting whose notice SameFileIsReplacedWhole looks
    // for in the log.
    EXPECT_TRUE(info.same_filenames && info.load_all && !info.gwa_mode);
    NodixFree(info.input_file);
    NodixFree(info.output_file);
    NodixFree(comms.message);
}

// A plain rectangle is convex already, so no partition is chosen: the tree has no node and the
// whole room is a single subsector.
TEST(NodixBuild, ConvexRoomIsOneSubsectorWithoutNodes)
{
    temp_dir_c dir;
    map_builder_c map({"aaa", "aaa"});
    std::string in = OneMapWad(dir, map), out = dir.File("out.gwa");
    // The verbose log is on so that the missing heights line means there is no tree, and not just
    // that the log was quiet.
    result_s res = Build(in, out, [](buildinfo_t &i) { i.quiet = 0; });
    ASSERT_EQ(res.build, 0) << res.message;
    EXPECT_EQ(res.log.find("Heights of left and right subtrees"), std::string::npos);
    level_lumps_t lev = OnlyLevel(in, out);
    EXPECT_TRUE(lev["GL_NODES"].empty());
    // One record of the version 2 layout, a 16-bit seg count and a 16-bit first seg, takes 4
    // bytes.
    EXPECT_EQ(lev["GL_SSECT"].size(), 4u);
    ExpectValid(lev, krag_test::NODES_GL);
}

// The heights of the tree's halves are reported only in the verbose log.
TEST(NodixBuild, TreeHeightsOnlyInTheVerboseLog)
{
    temp_dir_c dir;
    std::string in = OneMapWad(dir, map_builder_c(kRooms)), out = dir.File("out.gwa");
    for (int quiet : {0, 1})
    {
        result_s res = Build(in, out, [quiet](buildinfo_t &i) { i.quiet = quiet; });
        ASSERT_EQ(res.build, 0) << res.message;
        // Comparing the two truth values covers both directions in one check: the line must be
        // there when quiet is 0 and must be absent when it is 1.
        EXPECT_EQ(res.log.find("Heights of left and right subtrees = (") != std::string::npos,
                  quiet == 0)
            << res.log;
    }
}

// Two levels and a lump of no level go in. The output must hold six lumps per level and nothing
// else. Lump names end at 8 characters, so GL_ plus E1M1LONG would need 11: that level gets the
// marker GL_LEVEL, and its real name goes into the marker's text.
TEST(NodixBuild, GwaHoldsMarkersAndGlLumpsOnly)
{
    temp_dir_c dir;
    map_builder_c map(kRooms);
    wad_writer_c wad;
    map.AddTo(wad, "MAP01");
    map.AddTo(wad, "E1M1LONG");
    // Belongs to no level, so its absence from the list of names below shows that a GWA takes over
    // nothing but GL lumps.
    wad.Add("DEMO1", "12345");
    std::string in = dir.Write("in.wad", wad.Bytes()), out = dir.File("out.gwa");
    result_s res = Build(in, out);
    ASSERT_EQ(res.build, 0) << res.message;

    std::vector<krag_test::wad_lump_s> lumps = krag_test::ReadWadLumps(out);
    std::vector<std::string> names;
    for (const auto &l : lumps)
        names.push_back(l.name);
    // The order matters as well as the names. With six lumps to a level, index 1 is the first
    // GL_VERT and index 6 the second level's marker, which the checks below rely on.
    EXPECT_EQ(names, (std::vector<std::string>{"GL_MAP01", "GL_VERT", "GL_SEGS", "GL_SSECT",
                                               "GL_NODES", "GL_PVS", "GL_LEVEL", "GL_VERT",
                                               "GL_SEGS", "GL_SSECT", "GL_NODES", "GL_PVS"}));
    EXPECT_EQ(krag_test::ReadFile(out).substr(0, 4), "PWAD");
    // Six characters of key, eight of name and a newline make 15. The sixteenth, B, starts the
    // BUILDER line, so the LEVEL line must come first in the marker.
    EXPECT_EQ(lumps[6].data.substr(0, 16), "LEVEL=E1M1LONG\nB");
    EXPECT_NE(res.log.find("Long level name 'E1M1LONG' found in wad\n"), std::string::npos);

    const std::string &marker = lumps[0].data;
    EXPECT_EQ(marker.substr(0, 19), "BUILDER=NodiX 2.27\n");
    EXPECT_EQ(Field(marker, "OPTIONS"), "-v2 -factor 11");
    // The length of a time written as in 2001-02-03 04:05:06.0000; MarkerKeysOptionsAndChecksum
    // checks the separators one by one.
    EXPECT_EQ(Field(marker, "TIME").size(), 24u);
    EXPECT_EQ(Field(marker, "CHECKSUM").substr(0, 2), "0x");
    EXPECT_EQ(lumps[1].data.substr(0, 4), "gNd2");
    // The GL lumps are in a file of their own, so they are matched to the input's levels before
    // the validator can follow linedefs and vertices.
    for (const auto &level : krag_test::CollectLevels(krag_test::ReadWadLumps(in), lumps))
        ExpectValid(level.second, krag_test::NODES_GL);
}

TEST(NodixBuild, OutputIsDeterministicApartFromTime)
{
    temp_dir_c dir;
    std::string in = OneMapWad(dir, map_builder_c(kRooms));
    ASSERT_EQ(Build(in, dir.File("a.gwa")).build, 0);
    ASSERT_EQ(Build(in, dir.File("b.gwa")).build, 0);
    auto a = krag_test::ReadWadLumps(dir.File("a.gwa"));
    auto b = krag_test::ReadWadLumps(dir.File("b.gwa"));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
    {
        std::string da = a[i].data, db = b[i].data;
        // With one level in the input, lump 0 is the GL marker, the one lump that holds the time
        // of the build.
        if (i == 0)
        {
            // 30 characters are the whole line: 5 for the key with its sign, 24 for the time and 1
            // for the newline. The rest of the marker, checksum included, still has to match.
            da.erase(da.find("TIME="), 30);
            db.erase(db.find("TIME="), 30);
        }
        EXPECT_EQ(da, db) << a[i].name;
    }
}

// Every version's layout on the same map, each read back by the validator.
TEST(NodixBuild, EveryVersionWritesItsLayout)
{
    struct row_s
    {
        // An empty magic means that the lump starts directly with its records. The node grows from
        // 28 to 32 bytes in version 5 because its two child numbers go from 16 to 32 bits each.
        int version;
        const char *vert_magic;
        const char *segs_magic;
        size_t node_size;
    };
    const row_s rows[] = {{1, "", "", 28}, {2, "gNd2", "", 28}, {3, "gNd2", "gNd3", 28},
                          {5, "gNd5", "", 32}};
    temp_dir_c dir;
    std::string in = OneMapWad(dir, map_builder_c(kRooms));
    for (const row_s &row : rows)
    {
        std::string out = dir.File("v" + std::to_string(row.version) + ".gwa");
        result_s res = Build(in, out, [&](buildinfo_t &i) { i.spec_version = row.version; });
        ASSERT_EQ(res.build, 0) << res.message;
        level_lumps_t lev = OnlyLevel(in, out);
        // Searching for an empty string succeeds at 0, so version 1, whose row has no magic, goes
        // through the same check as the others.
        EXPECT_EQ(lev["GL_VERT"].substr(0, 4).find(row.vert_magic), 0u) << row.version;
        // Of the four rows, version 3 alone has a segs magic, so this also requires that the other
        // versions write none.
        EXPECT_EQ(lev["GL_SEGS"].compare(0, 4, "gNd3") == 0, *row.segs_magic != 0);
        EXPECT_EQ(lev["GL_NODES"].size() % row.node_size, 0u);
        EXPECT_EQ(Field(lev["GL_MARKER"], "OPTIONS"),
                  "-v" + std::to_string(row.version) + " -factor 11");
        ExpectValid(lev, krag_test::NODES_GL);
    }
}

// The full WAD build, in which the level's own lumps are written again beside the GL lumps. Both
// kinds are read back from the output and checked against each other, which is why OnlyLevel gets
// no GWA here.
TEST(NodixBuild, FullWadGetsNormalNodesBlockmapAndReject)
{
    temp_dir_c dir;
    std::string in = OneMapWad(dir, map_builder_c(kRooms)), out = dir.File("out.wad");
    result_s res = Build(in, out, [](buildinfo_t &i) { i.fast = 1; });
    ASSERT_EQ(res.build, 0) << res.message;
    level_lumps_t lev = OnlyLevel(out, "");
    EXPECT_EQ(Field(lev["GL_MARKER"], "OPTIONS"), "-v2 -factor 11 -f");
    ExpectValid(lev, krag_test::NODES_GL);
    ExpectValid(lev, krag_test::NODES_NORMAL);
    AddFailures(krag_test::ValidateBlockmap(lev, false));
    AddFailures(krag_test::ValidateReject(lev, false));
    // room c (sector 1, by first appearance) stands apart: bits 0*3+1,
    // 1*3+0, 1*3+2 and 2*3+1
    std::string rej = lev["REJECT"];
    // Three sectors make 9 bits, hence 2 bytes. Bits 1, 3, 5 and 7 add up to 2 + 8 + 32 + 128 =
    // 0xAA, lowest bit first. Rooms a and b touch, so their bits 2 and 6 stay clear, and bit 8,
    // sector 2 to itself, leaves the second byte 0.
    EXPECT_EQ(rej.size(), 2u);
    EXPECT_EQ((uint8_t)rej[0], 0xAA);
    EXPECT_EQ((uint8_t)rej[1], 0);
}

// Version 5 for the GL nodes also changes the format of the normal nodes, so the validator has to
// read them as ZNOD here and not as NODES_NORMAL.
TEST(NodixBuild, VersionFiveWithNormalNodesUsesZnod)
{
    temp_dir_c dir;
    std::string in = OneMapWad(dir, map_builder_c(kRooms)), out = dir.File("out.wad");
    result_s res = Build(in, out, [](buildinfo_t &i) { i.spec_version = 5; });
    ASSERT_EQ(res.build, 0) << res.message;
    level_lumps_t lev = OnlyLevel(out, "");
    ExpectValid(lev, krag_test::NODES_ZNOD);
    ExpectValid(lev, krag_test::NODES_GL);
}

// A room with a three-cornered pillar: diagonal partitions, split vertices
// off the grid, rounding for the normal nodes.
map_builder_c PillarRoom()
{
    // The three pillar lines run counter-clockwise. A line's first side is on its right, so that
    // side faces the room and the inside of the pillar stays solid, marked by -1 for no sidedef.
    // The fourth line has the sector on both sides and adds one more slanted candidate for a
    // partition.
    map_builder_c map({"aaaaaaa", "aaaaaaa", "aaaaaaa", "aaaaaaa", "aabbbaa"});
    int a = map.Sector('a');
    map.Line(100, 130, 203, 151, a, -1);
    map.Line(203, 151, 157, 237, a, -1);
    map.Line(157, 237, 100, 130, a, -1);
    map.Line(300, 40, 390, 230, a, a);
    return map;
}

// The marker's keys in their order, the options of every setting in theirs,
// and the checksum over VERTEXES then LINEDEFS as the level is written (the
// input's in GWA mode, the rebuilt lumps in a full WAD).
TEST(NodixBuild, MarkerKeysOptionsAndChecksum)
{
    // Each row names an output, the settings to change and the OPTIONS text they must give. The
    // output's extension decides later whether the level is read from the input with a GWA or from
    // the full WAD alone.
    const struct row_s
    {
        const char *output;
        void (*adjust)(buildinfo_t &);
        const char *options;
    } rows[] = {
        {"out.gwa", [](buildinfo_t &) {}, "-v2 -factor 11"},
        {"out.wad",
         [](buildinfo_t &i) {
             // Eight switches turned on together must give eight options after the version and the
             // factor. no_prune and no_normal are kept for the next row: NodixCheckInfo refuses
             // no_prune together with pack_sides, and no_normal is the opposite of force_normal.
             i.fast = i.force_normal = i.merge_vert = i.pack_sides = i.prune_sect = 1;
             i.skip_self_ref = i.window_fx = i.no_reject = 1;
             i.spec_version = 3;
             i.factor = 7;
         },
         "-v3 -factor 7 -f -n -m -p -u -s -y -xr"},
        {"out2.wad",
         [](buildinfo_t &i) {
             i.no_normal = i.no_prune = 1;
             i.spec_version = 1;
         },
         "-v1 -factor 11 -xn -xu"},
    };
    temp_dir_c dir;
    std::string in = OneMapWad(dir, PillarRoom());
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.output);
        std::string out = dir.File(row.output);
        result_s res = Build(in, out, row.adjust);
        ASSERT_EQ(res.build, 0) << res.message;
        bool gwa = std::string(row.output).find(".gwa") != std::string::npos;
        // Decides which VERTEXES and LINEDEFS go into the checksum below: those of the input for a
        // GWA, those of the output for a full WAD.
        level_lumps_t lev = OnlyLevel(gwa ? in : out, gwa ? out : "");
        const std::string &marker = lev["GL_MARKER"];
        std::string keys;
        // Each step goes from one line start to the next and collects the text before the equals
        // sign. The newline that ends the marker puts `at` on the size of the string, and that
        // ends the walk.
        for (size_t at = 0; at < marker.size(); at = marker.find('\n', at) + 1)
            keys += marker.substr(at, marker.find('=', at) - at) + " ";
        EXPECT_EQ(keys, "BUILDER OPTIONS TIME CHECKSUM ");
        EXPECT_EQ(marker.back(), '\n');
        EXPECT_EQ(Field(marker, "BUILDER"), "NodiX 2.27");
        EXPECT_EQ(Field(marker, "OPTIONS"), row.options);
        std::string time = Field(marker, "TIME");
        EXPECT_EQ(time.size(), 24u);
        // Picks the characters at 4, 7, 10, 13, 16 and 19, which are the separators between year,
        // month, day, hour, minute, second and fraction. The digits change with every run, so they
        // are not compared.
        EXPECT_EQ(time.substr(4, 1) + time.substr(7, 1) + time.substr(10, 1) +
                      time.substr(13, 1) + time.substr(16, 1) + time.substr(19, 1),
                  "-- ::.");
        // The order is part of the rule: Adler-32 depends on the position of each byte, so
        // LINEDEFS followed by VERTEXES would give another sum.
        std::string sums = lev["VERTEXES"] + lev["LINEDEFS"];
        char want[16];
        // adler32 called with a null buffer gives the starting value of the sum. The result is
        // padded to eight hex digits, so the text takes 11 bytes with its prefix and terminator.
        snprintf(want, sizeof(want), "0x%08lx",
                 adler32(adler32(0, nullptr, 0), (const Bytef *)sums.data(), sums.size()));
        EXPECT_EQ(Field(marker, "CHECKSUM"), want);
    }
}

int S16At(const std::string &lump, size_t at)
{
    // The bytes are taken as unsigned so that a low byte of 0x80 or more doesn't spread its sign
    // over the high one. The cast to 16 bits then restores the sign: FD FF becomes 0xFFFD, which
    // is -3.
    return (int16_t)((uint8_t)lump[at] | (uint8_t)lump[at + 1] << 8);
}

// Builds `map` into a GWA with the default settings; its level's lumps.
level_lumps_t BuildGwa(const temp_dir_c &dir, const map_builder_c &map, result_s *res)
{
    // The output is named map.gwa, so the normal lumps have to be read from the input again. The
    // result goes out through `res` because callers also look at its log.
    std::string in = OneMapWad(dir, map), out = dir.File("map.gwa");
    *res = Build(in, out);
    EXPECT_EQ(res->build, 0) << res->message;
    return OnlyLevel(in, out);
}

// Two sectors sharing one slanted line from (0, 0) to (dx, dy), the only
// partition: from a length of 30000 the node stores its deltas halved
// (toward zero), and warns when halving loses an odd delta of a diagonal.
TEST(NodixBuild, VeryLongPartitionIsStoredHalved)
{
    const struct row_s
    {
        // For (30001, 3) the halves 15000.5 and 1.5 are cut to 15000 and 1, so the direction
        // changes slightly and the warning is due. (30002, 4) halves exactly to 15001 and 2, and
        // (2000, 3) is too short to be halved.
        int dx, dy;
        int stored_dx, stored_dy;
        bool warns;
    } rows[] = {{2000, 3, 2000, 3, false}, {30001, 3, 15000, 1, true},
                {30002, 4, 15001, 2, false}};
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.dx);
        temp_dir_c dir;
        map_builder_c map({"."});
        int a = map.AddSector('a'), b = map.AddSector('b');
        // Sector a is on the right of the line, so below it, and b above. The next six lines close
        // each half into a convex shape, leaving nothing to split after this line.
        map.Line(0, 0, row.dx, row.dy, a, b);
        map.Line(row.dx, row.dy, row.dx, -64, a, -1);
        map.Line(row.dx, -64, 0, -64, a, -1);
        map.Line(0, -64, 0, 0, a, -1);
        map.Line(0, 0, 0, 64, b, -1);
        map.Line(0, 64, row.dx, row.dy + 64, b, -1);
        map.Line(row.dx, row.dy + 64, row.dx, row.dy, b, -1);
        map.Thing(100, -10, 1);
        map.Thing(100, 20, 1);
        result_s res;
        level_lumps_t lev = BuildGwa(dir, map, &res);
        const std::string &node = lev["GL_NODES"];
        // One record of 28 bytes, so the shared line is the tree's single node and the offsets
        // below need no search.
        ASSERT_EQ(node.size(), 28u);
        // either side of the line may be chosen: the sign follows it
        int sign = S16At(node, 4) < 0 ? -1 : 1;
        // A node starts with x, y, dx and dy as 16-bit values, which puts the deltas at bytes 4
        // and 6. Both must follow the same sign, otherwise the partition would point in another
        // direction.
        EXPECT_EQ(S16At(node, 4), sign * row.stored_dx);
        EXPECT_EQ(S16At(node, 6), sign * row.stored_dy);
        bool warned = res.log.find("Loss of accuracy on VERY long node: ") != std::string::npos;
        EXPECT_EQ(warned, row.warns) << res.log;
        if (row.warns)
        {
            // The warning gives the ends in the direction of the partition, so when the other side
            // of the line was chosen they appear in reverse.
            std::string ends = "(0,0) -> (" + std::to_string(row.dx) + "," + std::to_string(row.dy) + ")\n";
            if (sign < 0)
                ends = "(" + std::to_string(row.dx) + "," + std::to_string(row.dy) + ") -> (0,0)\n";
            EXPECT_NE(res.log.find("Loss of accuracy on VERY long node: " + ends), std::string::npos)
                << res.log;
        }
        ExpectValid(lev, krag_test::NODES_GL);
    }
}

// A two-sided line 40000 long, cut first by a vertical partition (pillars
// crowd its north side so that choosing it first would be unbalanced): its
// pieces are shorter than 30000 but the node line is the whole linedef,
// whose dx does not fit 16 bits, so it is stored halved too.
TEST(NodixBuild, WideLinedefPartitionIsStoredHalved)
{
    temp_dir_c dir;
    map_builder_c map({"."});
    int s = map.AddSector('s'), n = map.AddSector('n');
    // The width is 20000 - (-20000) = 40000, above the 32767 that a signed 16-bit delta can hold.
    // Halved it is 20000, which fits.
    map.Line(-20000, 0, 20000, 0, s, n);
    map.Line(-20000, -64, -20000, 0, s, -1);
    map.Line(-20000, 0, -20000, 512, n, -1);
    map.Line(-20000, 512, 20000, 512, n, -1);
    map.Line(20000, 512, 20000, 0, n, -1);
    map.Line(20000, 0, 20000, -64, s, -1);
    map.Line(20000, -64, -20000, -64, s, -1);
    // Twenty solid squares, 32 units wide and 400 apart, from x = -4000 to 3632. They stand in the
    // north sector alone, which is what makes the long line a lopsided first choice.
    for (int i = 0; i < 20; i++)
    {
        int x0 = -4000 + 400 * i, y0 = 200, x1 = x0 + 32, y1 = y0 + 32;
        map.Line(x0, y0, x1, y0, n, -1);
        map.Line(x1, y0, x1, y1, n, -1);
        map.Line(x1, y1, x0, y1, n, -1);
        map.Line(x0, y1, x0, y0, n, -1);
    }
    map.Thing(100, -10, 1);
    map.Thing(100, 100, 1);
    result_s res;
    level_lumps_t lev = BuildGwa(dir, map, &res);
    const std::string &nodes = lev["GL_NODES"];
    int halved = 0;
    // Looks through the tree for nodes that lie on y = 0 with a dx of 20000 or -20000. The long
    // line may serve as partition in several places once it has been cut, so at least one is asked
    // for and not exactly one.
    for (size_t at = 0; at + 28 <= nodes.size(); at += 28)
        halved += S16At(nodes, at + 2) == 0 && std::abs(S16At(nodes, at + 4)) == 20000;
    EXPECT_GE(halved, 1);
    // Halving 40000 and 0 loses nothing, so no warning is due although the stored delta differs
    // from the linedef's.
    EXPECT_EQ(res.log.find("Loss of accuracy"), std::string::npos);
    ExpectValid(lev, krag_test::NODES_GL);
}

// The slanted lines of PillarRoom make split points with fractions. The GL nodes and the rounded
// normal nodes of one build must each pass the validator, in every version.
TEST(NodixBuild, NormalNodesInEveryVersion)
{
    temp_dir_c dir;
    std::string in = OneMapWad(dir, PillarRoom());
    for (int version : {1, 2, 3, 5})
    {
        std::string out = dir.File("v" + std::to_string(version) + ".wad");
        result_s res = Build(in, out, [&](buildinfo_t &i) { i.spec_version = version; });
        ASSERT_EQ(res.build, 0) << res.message;
        level_lumps_t lev = OnlyLevel(out, "");
        ExpectValid(lev, krag_test::NODES_GL);
        // Version 5 writes the normal nodes as ZNOD, as in VersionFiveWithNormalNodesUsesZnod; the
        // lower versions keep the classic lumps.
        ExpectValid(lev, version == 5 ? krag_test::NODES_ZNOD : krag_test::NODES_NORMAL);
        AddFailures(krag_test::ValidateBlockmap(lev, false));
        AddFailures(krag_test::ValidateReject(lev, false));
    }
}

TEST(NodixBuild, OverlappingZeroLengthAndSelfReferencingLines)
{
    temp_dir_c dir;
    map_builder_c map({"aaaa", "aaaa", "aaaa"});
    int a = map.Sector('a');
    map.Line(0, 0, 64, 0, -1, a);       // the south wall again, reversed
    map.Line(0, 0, 64, 0, -1, a);       // and once more: three lines, three pairs
    map.Line(64, 64, 64, 64, a, a);     // zero length
    map.Line(64, 64, 192, 128, a, a);   // both sides in one sector
    std::string in = OneMapWad(dir, map), out = dir.File("out.wad");
    // no_prune keeps the zero-length line in the output, so the linedefs hold their numbers and
    // the copies can be found by counting back from the end.
    result_s res = Build(in, out, [](buildinfo_t &i) { i.no_prune = 1; i.quiet = 0; });
    ASSERT_EQ(res.build, 0) << res.message;
    // The wall and its two copies lie on the same points, and three lines can be paired in 3 ways:
    // the count is of pairs, not of lines.
    EXPECT_NE(res.log.find("Detected 3 overlapped linedefs\n"), std::string::npos);
    level_lumps_t lev = OnlyLevel(out, "");
    ExpectValid(lev, krag_test::NODES_GL);
    ExpectValid(lev, krag_test::NODES_NORMAL);

    // the wall's first line (the map's own) stands for its copies
    int first_copy = (int)lev["LINEDEFS"].size() / 14 - 4;
    const std::string &segs = lev["GL_SEGS"];
    // The default version 2 seg takes 10 bytes, with the linedef number in bytes 4 and 5.
    ASSERT_EQ(segs.size() % 10, 0u);
    for (size_t at = 0; at < segs.size(); at += 10)
    {
        int line = (uint8_t)segs[at + 4] | (uint8_t)segs[at + 5] << 8;
        // Four lines were added after the map's own, the two copies first. No seg may carry the
        // numbers first_copy or first_copy + 1. A miniseg has 0xFFFF as its linedef and so passes
        // by the second condition.
        EXPECT_TRUE(line < first_copy || line >= first_copy + 2) << "seg of copy " << line;
    }
}

// A line with one sector on both sides running through two walls of a small
// square of that sector, as maps draw trick floors: once the line is a
// partition, the stretch between the walls is its own seg, and closing the
// square again with a miniseg there leaves both subsectors open.
TEST(NodixBuild, SelfReferencingLineThroughWalledSquare)
{
    temp_dir_c dir;
    map_builder_c map({"aaaaa", "aaaaa", "aaaaa", "aaaaa", "aaaaa"});
    int a = map.Sector('a'), b = map.AddSector('b');
    // The square spans x 144 to 176 and y 120 to 200. Its lines run clockwise, so their right
    // side, sector b, is the inside and sector a the outside.
    map.Line(144, 120, 144, 200, b, a);
    map.Line(144, 200, 176, 200, b, a);
    map.Line(176, 200, 176, 120, b, a);
    map.Line(176, 120, 144, 120, b, a);
    // Crosses the walls at x = 144 and x = 176. Of its three stretches, the one from 144 to 176
    // lies inside the square and must stay a real seg on both sides.
    map.Line(80, 160, 240, 160, b, b);
    std::string in = OneMapWad(dir, map), out = dir.File("out.gwa");
    result_s res = Build(in, out);
    ASSERT_EQ(res.build, 0) << res.message;
    // The log is searched as well as the output, because the builder can report an open subsector
    // and still return 0.
    EXPECT_EQ(res.log.find("is not closed"), std::string::npos) << res.log;
    ExpectValid(OnlyLevel(in, out), krag_test::NODES_GL);
}

// Clean-up before normal nodes: duplicate vertices and sidedefs merged,
// unused vertices and sectors pruned, each only with its setting.
TEST(NodixBuild, CleanUpSettings)
{
    temp_dir_c dir;
    map_builder_c map({"aaaa", "aaaa"});
    int a = map.Sector('a');
    map.AddSector('z');                       // no sidedef faces it
    map.NewVertex(500, 500);                  // no line uses it
    int twin = map.NewVertex(64, 128);        // where a wall vertex already stands
    // The diagonal ends at the twin and not at the wall's vertex on the same spot. This keeps the
    // twin in use, so that pruning unused vertices alone doesn't remove it and merging has
    // something to do.
    map.LineByVertex(map.Vertex(128, 64), twin, a, a);
    std::string in = OneMapWad(dir, map);
    struct row_s
    {
        void (*set)(buildinfo_t &);
        const char *expect;
    };
    // The first row sets nothing, since unused vertices are pruned by default. The sidedef row
    // leaves out the count and matches the end of the message, so it does not depend on how many
    // sidedefs turn out equal.
    const row_s rows[] = {
        {[](buildinfo_t &) {}, "Pruned 1 unused vertices"},
        {[](buildinfo_t &i) { i.merge_vert = 1; }, "Pruned 1 duplicate vertices\n"},
        {[](buildinfo_t &i) { i.pack_sides = 1; }, "duplicate sidedefs\n"},
        {[](buildinfo_t &i) { i.prune_sect = 1; }, "Pruned 1 unused sectors\n"},
    };
    for (const row_s &row : rows)
    {
        std::string out = dir.File("clean.wad");
        // The verbose log is switched on first and the row's own setting is added to it, because
        // the messages looked for are part of that log.
        result_s res = Build(in, out, [&](buildinfo_t &i) {
            i.quiet = 0;
            row.set(i);
        });
        ASSERT_EQ(res.build, 0) << res.message;
        EXPECT_NE(res.log.find(row.expect), std::string::npos) << row.expect;
        level_lumps_t lev = OnlyLevel(out, "");
        // Removing vertices, sidedefs or sectors renumbers what the linedefs point to. Reading the
        // rebuilt level back shows that the references still agree.
        ExpectValid(lev, krag_test::NODES_NORMAL);
        AddFailures(krag_test::ValidateBlockmap(lev, false));
    }
}

TEST(NodixBuild, OneSidedWindowGetsABackSeg)
{
    temp_dir_c dir;
    map_builder_c map({"aaaaaa", "aaaaaa", "aaaaaa"});
    int a = map.Sector('a');
    // The line goes south from wall to wall at x = 192. It has a sidedef on its right, the west
    // side, and none on the east, where the same sector goes on; this is the pattern the window
    // setting looks for.
    int window = map.Line(192, 192, 192, 0, a, -1);
    std::string in = OneMapWad(dir, map), out = dir.File("out.gwa");
    result_s res = Build(in, out, [](buildinfo_t &i) { i.window_fx = 1; });
    ASSERT_EQ(res.build, 0) << res.message;
    EXPECT_NE(res.log.find("Linedef #" + std::to_string(window) +
                           " seems to be a One-Sided Window (back faces sector #0).\n"),
              std::string::npos);
    level_lumps_t lev = OnlyLevel(in, out);
    std::string segs = lev["GL_SEGS"];
    int back = 0;
    // Counts segs of the window with side 1 in byte 6. The line has no sidedef there, so such a
    // seg can come from the window handling and not from the line itself. At least one is asked
    // for, as the line may be cut into several pieces.
    for (size_t i = 0; i + 10 <= segs.size(); i += 10)
        if ((uint8_t)segs[i + 4] + 256 * (uint8_t)segs[i + 5] == window && segs[i + 6] == 1)
            back++;
    EXPECT_GE(back, 1);
    // the window's extra edge upsets the sector's own area sum
    ExpectValid(lev, krag_test::NODES_GL, false, {a});
}

TEST(NodixBuild, UlvarPolyobjectLinesAreNeverSplit)
{
    temp_dir_c dir;
    map_builder_c map({"aaaaaaa", "aaaaaaa", "aappaaa", "aappaaa", "aaaaaaa", "aaaaaaa"});
    // The `p` cells cover columns 2 and 3 and rows 2 and 3, so x and y run from 128 to 256, and
    // the thing below stands at 192, in the middle of that square.
    map.SetLineType(0, 1);
    map.Thing(192, 192, 3001);
    // The last argument picks the Ulvar layout, whose linedefs take 16 bytes with the sidedef
    // numbers at 12 and 14. The loop below depends on these offsets.
    std::string in = OneMapWad(dir, map, "MAP01", true), out = dir.File("out.gwa");
    result_s res = Build(in, out);
    ASSERT_EQ(res.build, 0) << res.message;
    EXPECT_NE(res.log.find("Building GL nodes on MAP01 (Ulvar)"), std::string::npos);
    level_lumps_t lev = OnlyLevel(in, out);
    ExpectValid(lev, krag_test::NODES_GL, true);

    // each line of the polyobject sector keeps one seg a side
    std::map<int, int> per_line;
    std::string segs = lev["GL_SEGS"];
    for (size_t i = 0; i + 10 <= segs.size(); i += 10)
        per_line[(uint8_t)segs[i + 4] + 256 * (uint8_t)segs[i + 5]]++;
    // A seg names its linedef but not a sector, so the sector is found in two steps: from the
    // linedef to its sidedef, and from there to the last two bytes of the 30-byte record.
    std::string sides = lev["SIDEDEFS"], lines = lev["LINEDEFS"];
    int p = map.Sector('p');
    for (size_t l = 0; l * 16 < lines.size(); l++)
    {
        int right = (uint8_t)lines[l * 16 + 12] + 256 * (uint8_t)lines[l * 16 + 13];
        int left = (uint8_t)lines[l * 16 + 14] + 256 * (uint8_t)lines[l * 16 + 15];
        auto sector = [&](int s) {
            // 0xFFFF marks a side that isn't there. It becomes -1, which cannot equal a sector
            // number.
            return s == 0xFFFF ? -1 : (uint8_t)sides[s * 30 + 28] + 256 * (uint8_t)sides[s * 30 + 29];
        };
        if (sector(right) == p || sector(left) == p)
        {
            // A two-sided line gives one seg for each side when it is left whole. A single cut
            // would add two more, making 4.
            EXPECT_EQ(per_line[(int)l], 2) << "line " << l;
        }
    }
}

// A hall of n x n small squares: solid pillars, or outlines of lines with
// the hall on both sides.
map_builder_c PillarHall(int n = 91, bool outlines = false)
{
    // The outer wall and the squares give 4 + 4 * n * n lines and the same number of vertices. For
    // n = 91 that is 33128, just above 32767; the tests on limits are built on these counts, so
    // changing n changes what they reach.
    map_builder_c map({"."});
    int a = map.AddSector('a');
    // Squares of 8 in a grid of 24 leave lanes of 16. They start at 8, so the thing at (4, 4)
    // stands in open floor.
    const int step = 24, size = 8;
    // With `outlines` the squares are not solid: their lines have the hall on both sides, which
    // nearly doubles the sidedefs without adding lines or vertices.
    int inside = outlines ? a : -1;
    map.Line(0, 0, 0, n * step, a, -1);
    map.Line(0, n * step, n * step, n * step, a, -1);
    map.Line(n * step, n * step, n * step, 0, a, -1);
    map.Line(n * step, 0, 0, 0, a, -1);
    map.Thing(4, 4, 1);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
        {
            int x = 8 + i * step, y = 8 + j * step;
            map.Line(x, y, x + size, y, a, inside);
            map.Line(x + size, y, x + size, y + size, a, inside);
            map.Line(x + size, y + size, x, y + size, a, inside);
            map.Line(x, y + size, x, y, a, inside);
        }
    return map;
}

TEST(NodixBuild, TooManyVerticesUpgradesToVersionFive)
{
    temp_dir_c dir;
    // The hall's 33128 vertices are more than 15 bits can number. Version 2 has to switch to
    // version 5, while version 3 already has wider vertex numbers in its segs and stays as it was
    // asked for.
    std::string in = OneMapWad(dir, PillarHall());
    struct row_s
    {
        int version;
        const char *vert_magic;
        size_t seg_size, sub_size, node_size;
        bool upgraded;
    };
    const row_s rows[] = {{2, "gNd5", 16, 8, 32, true}, {3, "gNd2", 16, 8, 28, false}};
    for (const row_s &row : rows)
    {
        std::string out = dir.File("hall" + std::to_string(row.version) + ".gwa");
        result_s res = Build(in, out, [&](buildinfo_t &i) {
            i.spec_version = row.version;
            i.fast = 1;
        });
        ASSERT_EQ(res.build, 0) << res.message;
        level_lumps_t lev = OnlyLevel(in, out);
        EXPECT_EQ(lev["GL_VERT"].substr(0, 4), row.vert_magic);
        // The segs and subsectors of version 3 begin with a 4-byte magic, those of version 5 do
        // not. It must be taken off before the record size can divide the rest.
        size_t magic = row.upgraded ? 0 : 4;
        EXPECT_EQ(lev["GL_SEGS"].compare(0, 4, "gNd3") == 0, !row.upgraded);
        EXPECT_EQ((lev["GL_SEGS"].size() - magic) % row.seg_size, 0u);
        EXPECT_EQ((lev["GL_SSECT"].size() - magic) % row.sub_size, 0u);
        EXPECT_EQ(lev["GL_NODES"].size() % row.node_size, 0u);
        EXPECT_EQ(res.log.find("V5 FORMAT UPGRADES.") != std::string::npos, row.upgraded);
        EXPECT_EQ(res.log.find("MAP01   : Number of Vertices overflowed the limit.\n") !=
                      std::string::npos,
                  row.upgraded);
        krag_test::validate_options_s opts;
        // Sets the number of sample points for this large map, which is why the options are filled
        // in here and not by ExpectValid.
        opts.random_points = 100;
        for (const std::string &p : krag_test::ValidateLevel(lev, krag_test::NODES_GL, opts))
            ADD_FAILURE() << row.version << ": " << p;
        // The upgrade is told in the problem report and must not produce a warning as well. The
        // failure text is cut at 3000 characters because the log may be long.
        EXPECT_EQ(res.log.find("Warning"), std::string::npos) << res.log.substr(0, 3000);
    }
}

// More sidedefs than the 16-bit linedef fields can number: rebuilt normal
// nodes cannot be written correctly, so the level fails and nothing is
// written.
TEST(NodixBuild, LevelOverHardLimitFailsAndWritesNothing)
{
    temp_dir_c dir;
    // 127 x 127 outlines make 64516 two-sided lines. With the four walls that is 64520 linedefs,
    // which 16 bits can still number, but 129036 sidedefs, which they cannot. The sidedef limit is
    // therefore the one that is hit.
    std::string in = OneMapWad(dir, PillarHall(127, true)), out = dir.File("hall.wad");
    result_s res = Build(in, out, [](buildinfo_t &i) { i.fast = 1; });
    EXPECT_EQ(res.build, 1);
    EXPECT_EQ(res.message, "1 level failed to build (see the problem report); nothing was written");
    EXPECT_NE(res.log.find("ERRORS.  The following levels failed to be built, and won't\n"),
              std::string::npos);
    EXPECT_NE(res.log.find("MAP01   : Number of Sidedefs overflowed the absolute limit\n"),
              std::string::npos);
    // The output is missing as a whole and not just the failed level, which agrees with the
    // message above.
    EXPECT_FALSE(Exists(out));
}

// GL segs hold 16-bit linedef numbers with 0xFFFF meaning a miniseg. A room
// whose walls come after `padding` zero-length lines, which get no segs:
// wall numbers up to 65534 are written as they are, a higher one fails the
// level in GWA mode too, where no LINEDEFS lump is written to catch it.
TEST(NodixBuild, GlSegsNeverWrapLinedefNumbers)
{
    const struct row_s
    {
        // Padding lines are numbered from 0, so the four walls follow directly. With 65531 they
        // get 65531 to 65534; with 65532 the last one would be 65535, the value that marks a
        // miniseg. Version 3 is tried too, since its wider seg keeps a 16-bit linedef number.
        int padding, version;
        bool fits;
    } rows[] = {{65531, 2, true}, {65531, 3, true}, {65532, 2, false}, {65532, 3, false}};
    for (const row_s &row : rows)
    {
        temp_dir_c dir;
        map_builder_c map({"."});
        int a = map.AddSector('a');
        // four to a vertex, well away from the room
        for (int i = 0; i < row.padding; i++)
        {
            // The points form a grid of 64 x 64 from 1024 to 1276 that repeats as i grows, so the
            // padding uses up linedef numbers but no more than 4096 vertices.
            int at = map.Vertex(1024 + (i % 64) * 4, 1024 + (i / 64 % 64) * 4);
            // The same vertex at both ends gives the zero length, and -1 twice means no sidedef on
            // either side, so the sidedef limit stays out of play.
            map.LineByVertex(at, at, -1, -1);
        }
        map.Line(0, 0, 0, 256, a, -1);
        map.Line(0, 256, 256, 256, a, -1);
        map.Line(256, 256, 256, 0, a, -1);
        map.Line(256, 0, 0, 0, a, -1);
        map.Thing(64, 64, 1);
        std::string in = OneMapWad(dir, map), out = dir.File("room.gwa");
        result_s res = Build(in, out, [&](buildinfo_t &i) {
            i.fast = 1;
            i.spec_version = row.version;
        });
        SCOPED_TRACE(std::to_string(row.padding) + " v" + std::to_string(row.version));
        if (!row.fits)
        {
            EXPECT_EQ(res.build, 1);
            EXPECT_NE(res.log.find("MAP01   : Number of Linedefs overflowed the absolute limit\n"),
                      std::string::npos)
                << res.log;
            EXPECT_FALSE(Exists(out));
            continue;
        }
        ASSERT_EQ(res.build, 0) << res.message;
        // The highest number that fits must pass without even a mention, so the report as a whole
        // has to be absent.
        EXPECT_EQ(res.log.find("Problem Report"), std::string::npos);
        std::string gl_segs = OnlyLevel(in, out)["GL_SEGS"];
        // Version 3 has a 4-byte magic and 32-bit vertex numbers, so its seg is 16 bytes and the
        // linedef comes at 8 and not at 4.
        size_t magic = row.version == 3 ? 4 : 0, size = row.version == 3 ? 16 : 10;
        size_t field = row.version == 3 ? 8 : 4;
        // The room is convex, so its four walls give four segs and no miniseg. This keeps 0xFFFF
        // out of the set below for a good build.
        ASSERT_EQ(gl_segs.size(), magic + 4 * size);
        std::set<int> lines;
        for (size_t at = magic; at < gl_segs.size(); at += size)
            lines.insert((uint8_t)gl_segs[at + field] + 256 * (uint8_t)gl_segs[at + field + 1]);
        // A set drops duplicates, so four values also mean that no two walls share a number.
        EXPECT_EQ(lines, (std::set<int>{65531, 65532, 65533, 65534}));
    }
}

TEST(NodixBuild, BlockLimitTruncatesAndIsReported)
{
    temp_dir_c dir;
    map_builder_c map({"a"});
    int a = map.Sector('a');
    map.Line(0, 0, 12800, 12800, a, a);  // spans 100 x 100 blocks
    std::string in = OneMapWad(dir, map), out = dir.File("out.wad");
    // The line alone spans 12800 / 128 = 100 blocks each way, about ten times the limit of 1000 in
    // area. The map is cut to 29 x 29 = 841 blocks, and the build still counts as a success.
    result_s res = Build(in, out, [](buildinfo_t &i) { i.block_limit = 1000; });
    ASSERT_EQ(res.build, 0) << res.message;
    EXPECT_NE(res.log.find("Blockmap TOO LARGE!  Truncated to 29x29 blocks\n"), std::string::npos);
    EXPECT_NE(res.log.find("MAP01   : Blockmap area was too big - truncated.\n"),
              std::string::npos);
    EXPECT_NE(res.log.find("POTENTIAL FAILURES."), std::string::npos);
    level_lumps_t lev = OnlyLevel(out, "");
    // A truncated blockmap must still be well formed for the part it covers.
    AddFailures(krag_test::ValidateBlockmap(lev, false));
}

// One report with every section: MAP01 needs V5 GL nodes and so ZNOD normal
// nodes (whose 32-bit vertex numbers clear its vertex overflow), MAP02's
// blockmap is truncated, MAP03 keeps more zero-length lines than LINEDEFS
// can number (a hard failure listed only under ERRORS).
TEST(NodixBuild, ProblemReportListsEverySection)
{
    temp_dir_c dir;
    wad_writer_c wad;
    PillarHall().AddTo(wad, "MAP01");
    map_builder_c wide({"a"});
    wide.Line(0, 0, 12800, 12800, wide.Sector('a'), wide.Sector('a'));
    wide.AddTo(wad, "MAP02");
    map_builder_c padded({"a"});
    // With the room's own four walls this makes 65539 linedefs, too many for 16-bit numbers.
    for (int i = 0; i < 65535; i++)
    {
        int at = padded.Vertex(1024 + (i % 64) * 4, 1024 + (i / 64 % 64) * 4);
        padded.LineByVertex(at, at, -1, -1);
    }
    padded.AddTo(wad, "MAP03");
    std::string in = dir.Write("in.wad", wad.Bytes()), out = dir.File("out.wad");
    result_s res = Build(in, out, [](buildinfo_t &i) {
        i.fast = 1;
        // Without this the zero-length lines would be pruned and MAP03 would fit, leaving the
        // ERRORS section with nothing to list.
        i.no_prune = 1;
        i.block_limit = 1000;
    });
    // One failed level is enough for code 1, and the two levels that could be built are not
    // written either.
    EXPECT_EQ(res.build, 1);
    EXPECT_FALSE(Exists(out));
    size_t at = res.log.find("\n*** Problem Report ***");
    ASSERT_NE(at, std::string::npos) << res.log;
    // Compared to the end of the log, so the report must be complete, in this order, and the last
    // thing written. MAP01 has 33128 linedefs and as many sidedefs: above the original 32767,
    // below the absolute limit, so they appear as potential failures.
    EXPECT_EQ(res.log.substr(at),
              "\n*** Problem Report ***\n\n"
              "POTENTIAL FAILURES.  The following levels should work in a\n"
              "modern Vorn port, but may fail (or even crash) in older ports.\n\n"
              "MAP01   : Number of Linedefs overflowed the original limit\n"
              "MAP01   : Number of Sidedefs overflowed the original limit\n"
              "MAP02   : Blockmap area was too big - truncated.\n"
              "\nV5 FORMAT UPGRADES.  The following levels require a Vorn port\n"
              "which supports V5 GL-Nodes, otherwise they will fail (or crash).\n\n"
              "TARVEN FORMAT has also been used for regular nodes.\n\n"
              "MAP01   : Number of Vertices overflowed the limit.\n"
              "MAP01   : Number of GL segs overflowed the limit.\n"
              "\nERRORS.  The following levels failed to be built, and won't\n"
              "work in any Vorn port (and may even crash it).\n\n"
              "MAP03   : Number of Linedefs overflowed the absolute limit\n"
              "\nEnd of problem report.\n");
}

TEST(NodixBuild, LevelRecognition)
{
    struct row_s
    {
        std::vector<std::string> names;
        bool level;
    };
    // A marker counts as a level by the names of the lumps that follow it. The refused rows each
    // disturb that run in another way: THINGS a second time, REJECT too early, and DEMO1 from
    // outside any level.
    const row_s rows[] = {
        {{"MAP01", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"}, true},
        {{"MAP01", "THINGS", "LINEDEFS", "THINGS", "SIDEDEFS"}, false},
        {{"MAP01", "THINGS", "REJECT", "LINEDEFS", "SIDEDEFS"}, false},
        {{"MAP01", "THINGS", "LINEDEFS", "DEMO1", "SIDEDEFS"}, false},
    };
    temp_dir_c dir;
    // Collects real lump contents by name, so that the rows differ in the order of names and not
    // in broken data. A name the map lacks, such as DEMO1, gives an empty lump.
    std::map<std::string, std::string> data;
    for (const auto &l : krag_test::ReadWadLumps(OneMapWad(dir, map_builder_c(kRooms))))
        data[l.name] = l.data;
    for (const row_s &row : rows)
    {
        wad_writer_c wad;
        for (const std::string &n : row.names)
            wad.Add(n, data[n]);
        std::string in = dir.Write("rec.wad", wad.Bytes());
        result_s res = Build(in, dir.File("rec.gwa"));
        // The fourth name serves as the label, as it is different in each of the four rows.
        EXPECT_EQ(res.build, row.level ? 0 : 1) << row.names[3];
        if (!row.level)
        {
            EXPECT_EQ(res.message, "No levels found in wad !");
        }
    }
}

// The names make up a level but the lumps are empty. This error ends the process with code 3 where
// other failures come back through the result, so the build has to run in a child process, and the
// message is matched as a regular expression with its stars escaped.
TEST(NodixBuildDeathTest, MissingEssentialLumpIsFatal)
{
    temp_dir_c dir;
    wad_writer_c wad;
    for (const char *n : {"MAP01", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"})
        wad.Add(n);
    std::string in = dir.Write("in.wad", wad.Bytes());
    EXPECT_EXIT(Build(in, dir.File("out.gwa")), testing::ExitedWithCode(3),
                "Error: \\*\\*\\* Couldn't find any Vertices \\*\\*\\*");
}

TEST(NodixBuild, RebuildingDropsOldGlNodesOfEitherNaming)
{
    temp_dir_c dir;
    map_builder_c map(kRooms);
    wad_writer_c wad;
    map.AddTo(wad, "MAP01");
    // Eight characters are too long for a GL_ prefix, so this level's nodes are found by the
    // GL_LEVEL marker and MAP01's by GL_MAP01. Both ways of naming are present when the second
    // build reads the first one's output.
    map.AddTo(wad, "LONGMAP1");
    wad.Add("PADDING", "12345");
    std::string in = dir.Write("in.wad", wad.Bytes()), once = dir.File("once.wad");
    ASSERT_EQ(Build(in, once).build, 0);
    std::string twice = dir.File("twice.wad");
    result_s res = Build(once, twice);
    ASSERT_EQ(res.build, 0) << res.message;

    auto lumps = krag_test::ReadWadLumps(twice);
    int markers = 0;
    for (const auto &l : lumps)
        markers += (l.name == "GL_MAP01" || l.name == "GL_LEVEL");
    // If the old nodes were copied along with the new ones there would be four markers.
    EXPECT_EQ(markers, 2);
    // Equal counts show that a rebuild neither adds nor loses a lump, whatever its name.
    EXPECT_EQ(krag_test::ReadWadLumps(once).size(), lumps.size());

    // a 5-byte lump is padded to 8 and keeps its length
    std::string bytes = krag_test::ReadFile(twice);
    auto padding = std::find_if(lumps.begin(), lumps.end(),
                                [](const krag_test::wad_lump_s &l) { return l.name == "PADDING"; });
    ASSERT_NE(padding, lumps.end());
    EXPECT_EQ(padding->data, "12345");
    // The header takes 12 bytes and a directory entry 16, so with every lump padded to a multiple
    // of 4 the size of the file is one too.
    EXPECT_EQ(bytes.size() % 4, 0u);
}

// Input and output are the same path, so the builder must have read what it needs before the file
// is replaced. A GWA of the same name is left beside it first: its nodes would no longer belong to
// the new WAD, and the test expects it to be gone.
TEST(NodixBuild, SameFileIsReplacedWhole)
{
    temp_dir_c dir;
    std::string in = OneMapWad(dir, map_builder_c(kRooms));
    dir.Write("in.gwa", "stale");
    result_s res = Build(in, in);
    ASSERT_EQ(res.build, 0) << res.message;
    EXPECT_NE(res.log.find("* Output file is same as input file. Using -loadall\n\n"),
              std::string::npos);
    EXPECT_FALSE(Exists(dir.File("in.gwa")));
    // The result is one file with both level and GL lumps, so no GWA is named.
    ExpectValid(OnlyLevel(in, ""), krag_test::NODES_GL);
}

TEST(NodixBuild, FailuresLeaveTheTargetAlone)
{
    temp_dir_c dir;
    std::string in = OneMapWad(dir, map_builder_c(kRooms));

    result_s missing = Build(dir.File("nothere.wad"), dir.File("x.gwa"));
    // Two codes are told apart in this test: 4 for an input that cannot be read, 5 for an output
    // that cannot be written.
    EXPECT_EQ(missing.build, 4);
    EXPECT_EQ(missing.message, "Cannot open WAD file: " + dir.File("nothere.wad"));

    result_s nodir = Build(in, dir.File("no/such/dir/x.gwa"));
    EXPECT_EQ(nodir.build, 5);
    EXPECT_EQ(nodir.message.rfind("Cannot create WAD file: ", 0), 0u);

    // a target that cannot be replaced: the old one stays, no temporary left
    std::string target = dir.File("busy.gwa");
    // A directory with a file in it stands where the output should go. A file cannot be renamed
    // over it, so the failure comes at the last step, after the nodes have been built.
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    dir.Write("busy.gwa/keep", "x");
    result_s busy = Build(in, target);
    EXPECT_EQ(busy.build, 5);
    EXPECT_TRUE(Exists(target + "/keep"));
    int entries = 0;
    for (const char *name : {"in.wad", "busy.gwa"})
        entries += Exists(dir.File(name));
    EXPECT_EQ(entries, 2);

    // A header and one directory entry, 28 bytes in all. The entry claims 5 bytes at offset 100,
    // past the end of the file. The name is given with its length so that the zeros filling it up
    // to 8 characters are kept.
    std::string bad = dir.Write("bad.wad", "PWAD" + krag_test::Le32(1) + krag_test::Le32(12) +
                                               krag_test::Le32(100) + krag_test::Le32(5) +
                                               std::string("MAP01\0\0\0", 8));
    result_s badres = Build(bad, dir.File("bad.gwa"));
    EXPECT_EQ(badres.build, 4);
    EXPECT_EQ(badres.message.rfind("Bad directory entry #0", 0), 0u);
    EXPECT_FALSE(Exists(dir.File("bad.gwa")));

    // Twelve bytes are exactly a WAD header, so the file is long enough to be read and is refused
    // for its magic and not for its size.
    std::string magic = dir.Write("magic.wad", "JUNKJUNKJUNK");
    EXPECT_EQ(Build(magic, dir.File("m.gwa")).message,
              magic + " does not appear to be a wad file (bad magic)");
}

// A GWA's builds read each level's lumps when they come to the level: a
// lump that can no longer be read then is warned about as at the start,
// reads as zeros, and the build goes on.
TEST(NodixBuild, LevelLumpUnreadableWhenItsLevelIsBuilt)
{
    temp_dir_c dir;
    wad_writer_c wad;
    map_builder_c(kRooms).AddTo(wad, "MAP01");
    map_builder_c(kRooms).AddTo(wad, "MAP02");
    std::string bytes = wad.Bytes();
    std::string in = dir.Write("in.wad", bytes), out = dir.File("out.gwa");

    // the input is cut where MAP02's SECTORS begins, as MAP02 is started
    auto le32 = [&](size_t at) {
        // Each byte is made unsigned before it is shifted, so that values of 0x80 and above don't
        // fill the higher bytes with their sign.
        return (uint32_t)(uint8_t)bytes[at] | (uint32_t)(uint8_t)bytes[at + 1] << 8 |
               (uint32_t)(uint8_t)bytes[at + 2] << 16 | (uint32_t)(uint8_t)bytes[at + 3] << 24;
    };
    off_t cut = 0;
    // Byte 4 of the header holds the number of lumps and byte 8 the place of the directory. An
    // entry is 16 bytes with the lump's offset first and its name at 8. The loop goes on after a
    // match, so the last SECTORS found, that of MAP02, decides the cut.
    for (uint32_t i = 0, dir_at = le32(8); i < le32(4); i++)
        if (bytes.compare(dir_at + 16 * i + 8, 8, std::string("SECTORS\0", 8)) == 0)
            cut = (off_t)le32(dir_at + 16 * i);
    ASSERT_GT(cut, 0);
    // The hook runs in the middle of the build, when the directory has been read and MAP01 is done
    // but MAP02's lumps are still to be loaded. Cutting the file before the build would test the
    // opening of the WAD instead.
    nodix_test::OnBarText() = [&](const std::string &text) {
        if (text == "Building GL nodes on MAP02")
        {
            ASSERT_EQ(truncate(in.c_str(), cut), 0);
        }
    };
    result_s res = Build(in, out);
    // The hook refers to local variables of this test and outlives them unless it is cleared; a
    // later build would then call it.
    nodix_test::OnBarText() = nullptr;

    ASSERT_EQ(res.build, 0) << res.message;
    size_t warned = res.log.find("Building GL nodes on MAP02\nWarning: Trouble reading lump "
                                 "'SECTORS' in MAP02\n");
    EXPECT_NE(warned, std::string::npos) << res.log;
    // The first and the last match are the same place, so there is exactly one warning: MAP01 was
    // read before the cut and the other lumps of MAP02 are still whole.
    EXPECT_EQ(res.log.find("Trouble reading"), res.log.rfind("Trouble reading")) << res.log;
    std::vector<krag_test::wad_lump_s> lumps = krag_test::ReadWadLumps(out);
    // Two levels of six lumps each, so the damaged level keeps its full set of GL lumps.
    ASSERT_EQ(lumps.size(), 12u);
    EXPECT_EQ(lumps[6].name, "GL_MAP02");
}

TEST(NodixBuild, CancelledBuildWritesNothing)
{
    temp_dir_c dir;
    wad_writer_c wad;
    map_builder_c(kRooms).AddTo(wad, "MAP01");
    map_builder_c(kRooms).AddTo(wad, "MAP02");
    std::string in = dir.Write("in.wad", wad.Bytes()), out = dir.File("out.gwa");
    nodix_test::CancelAfterTexts() = 2;  // reading, file bar, then the first level
    result_s res = Build(in, out);
    // The counter is shared by all builds of the process. -1 switches cancelling off again, so
    // that the tests after this one run to their end.
    nodix_test::CancelAfterTexts() = -1;
    // Cancelling has its own code, 6, apart from the 1 for failed levels and the 4 and 5 for file
    // errors.
    EXPECT_EQ(res.build, 6);
    EXPECT_FALSE(Exists(out));
}

// Tests the validator and not the builder: nearly every other test trusts an empty list of
// problems, which means little unless damage does produce some. Three copies of a good level are
// each broken in one place.
TEST(NodixValidator, CatchesBrokenNodes)
{
    temp_dir_c dir;
    std::string in = OneMapWad(dir, map_builder_c(kRooms)), out = dir.File("out.gwa");
    result_s res = Build(in, out);
    ASSERT_EQ(res.build, 0);
    level_lumps_t good = OnlyLevel(in, out);
    krag_test::validate_options_s opts;

    level_lumps_t bad = good;
    // Changes the lowest bit of the first seg's start vertex, so that the seg no longer joins the
    // one before it.
    bad["GL_SEGS"][0] ^= 1;  // first seg starts elsewhere
    EXPECT_FALSE(krag_test::ValidateLevel(bad, krag_test::NODES_GL, opts).empty());

    bad = good;
    std::string &nodes = bad["GL_NODES"];
    // The root is the last node written, and its children are the last two 16-bit numbers of the
    // lump. The low bytes are swapped here and the high bytes on the next line; both are needed
    // for a clean exchange.
    std::swap(nodes[nodes.size() - 4], nodes[nodes.size() - 2]);  // root's children swapped
    std::swap(nodes[nodes.size() - 3], nodes[nodes.size() - 1]);
    EXPECT_FALSE(krag_test::ValidateLevel(bad, krag_test::NODES_GL, opts).empty());

    bad = good;
    // Takes off one 4-byte record of version 2. The segs and nodes that belong to it stay, so the
    // lumps no longer agree.
    bad["GL_SSECT"].resize(bad["GL_SSECT"].size() - 4);  // last subsector lost
    EXPECT_FALSE(krag_test::ValidateLevel(bad, krag_test::NODES_GL, opts).empty());
}
}
