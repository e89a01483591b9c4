// Broken level data: real lumps of a base-game map and of the GL nodes our
// builder makes for it, each mutated in one way, end in their message and
// never in a crash; faults that can be stepped over warn and load.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "qsl/boom.h"
#include "qsl/colmaps.h"
#include "qsl/lines.h"
#include "qsl/sectors.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "tests/play/level_harness.h"

namespace
{
using play_test::lump_list_t;

// The reference points into the list itself, so writing through it edits the level in place. It
// holds only until the list grows or is destroyed.
std::string &Lump(lump_list_t &lumps, const char *name)
{
    for (auto &lump : lumps)
        if (lump.name == name)
            return lump.data;
    // ADD_FAILURE marks the test as failed but lets it run on. The fatal ASSERT macros return
    // without a value, so they cannot be used in a function that returns a reference.
    ADD_FAILURE() << "no lump " << name;
    static std::string none;
    return none;
}

// Overwrites two bytes, low byte first, as WAD numbers are stored: 400 (0x0190) becomes 0x90,
// 0x01. The string does not grow, so at + 1 must already lie inside it.
void Put16(std::string &d, size_t at, int value)
{
    d[at] = (char)(value & 0xFF);
    d[at + 1] = (char)((value >> 8) & 0xFF);
}

// The 32-bit form for the version 3 and 5 GL lumps, also low byte first; at + 3 must lie inside
// the string.
void Put32(std::string &d, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        d[at + i] = (char)((value >> (8 * i)) & 0xFF);
}

// The result is 0 to 65535 and never negative, so "none" has to be compared as 0xFFFF and not as
// -1. The casts stop bytes from 0x80 up being sign-extended where char is signed.
int Get16(const std::string &d, size_t at)
{
    return (unsigned char)d[at] | ((unsigned char)d[at + 1] << 8);
}

// The high half is cast before the shift, because shifting an int such as 0x8000 left by 16 would
// run into its sign bit.
uint32_t Get32(const std::string &d, size_t at)
{
    return (uint32_t)Get16(d, at) | ((uint32_t)Get16(d, at + 2) << 16);
}

// The map, its GL nodes in each version and a cache, once per program.
struct base_level_s
{
    krag_test::temp_dir_c dir;
    krag_test::temp_dir_c cache;
    // The unbroken originals. MountMutated changes copies, and the expected messages are worked
    // out from these.
    lump_list_t map;
    std::map<int, lump_list_t> gl;
};

// Death tests end in exit(), which in the child would run the destructors
// of statics and remove the shared directories: the parent alone frees
// them, when all tests are done.
base_level_s *base = nullptr;

// GoogleTest runs an environment's TearDown once, after the last test, which is late enough for
// the directories every row shares.
class base_level_env_c : public testing::Environment
{
public:
    void TearDown() override
    {
        delete base;
        base = nullptr;
    }
};
// Registered while statics are initialised, before the tests start. GoogleTest takes ownership of
// the object, so nothing here deletes it.
testing::Environment *const base_level_env =
    testing::AddGlobalTestEnvironment(new base_level_env_c);

base_level_s &Base()
{
    if (!base)
    {
        base = new base_level_s();
        base->map = play_test::RealLevel(krag_test::FREEDOOM2, "MAP01");
        std::string plain = base->dir.File("plain.wad");
        EXPECT_TRUE(play_test::WriteLumps(plain, base->map));
        // Each version is built from the same plain.wad, so a row's result depends on its mutation
        // and its node format, not on the map.
        for (int version : {2, 3, 5})
            base->gl[version] = play_test::BuildGLLumps(base->dir, plain, version);
    }
    return *base;
}

// Lumps of a second PWAD mounted after the level's.
lump_list_t later_wad;

// Writes the mutated level with its GL nodes inside one PWAD (so that a
// broken map still finds them) and mounts it over freedoom2 with the test
// definitions.
void MountMutated(int version, const std::function<void(lump_list_t &, lump_list_t &)> &mutate,
                  int number)
{
    base_level_s &base = Base();
    // Copies, so that one row's damage does not reach the next row.
    lump_list_t map = base.map;
    lump_list_t gl = base.gl[version];
    // Has to come before mutate, which may fill the list again; otherwise the copy left by an
    // earlier row would be mounted over this level.
    later_wad.clear();
    mutate(map, gl);
    map.insert(map.end(), gl.begin(), gl.end());
    map.push_back({"QSLLINE", play_test::test_lines});
    map.push_back({"QSLSECT", play_test::test_sectors});
    // The number keeps the file names of different rows apart in the shared directory.
    std::vector<std::string> wads = {base.dir.File("bad" + std::to_string(number) + ".wad")};
    EXPECT_TRUE(play_test::WriteLumps(wads[0], map));
    if (!later_wad.empty())
    {
        // Second in the list, so it is mounted after the level and its GL marker is the one found.
        wads.push_back(base.dir.File("later" + std::to_string(number) + ".wad"));
        EXPECT_TRUE(play_test::WriteLumps(wads[1], later_wad));
    }
    play_test::MountGame(krag_test::FREEDOOM2, wads, base.cache.Path());
    // Looked up only after the mount, which brings in the definitions. P_SetupLevel takes no
    // argument, so the level to load is chosen here.
    currmap = mapdefs.Lookup("MAP01");
}

struct bad_row_s
{
    // Also the name of the generated test, so it must be unique and hold only letters, digits and
    // underscores. NodeMessage compares it too.
    const char *name;
    int version;
    std::function<void(lump_list_t &map, lump_list_t &gl)> mutate;
    // The message; when empty, message_of gives it from the base level.
    std::string message;
    // The rows are made when the tests are registered, before Base() may be used, so a message
    // that depends on the real nodes has to be put off until the test runs. When this is empty as
    // well, NodeMessage supplies the text.
    std::function<std::string(const lump_list_t &gl)> message_of = nullptr;
};

// GoogleTest finds this by its name and argument type. Without it a failing row would be printed
// as the raw bytes of the struct.
void PrintTo(const bad_row_s &row, std::ostream *os)
{
    *os << row.name;
}

// The read-only counterpart of Lump. A missing name gives an empty string without failing the
// test.
const std::string &GLLump(const lump_list_t &gl, const char *name)
{
    for (const auto &lump : gl)
        if (lump.name == name)
            return lump.data;
    static std::string none;
    return none;
}

// The first seg on a line, and the first miniseg, of the base GL nodes.
int FirstSegWhere(const lump_list_t &gl, int version, bool miniseg)
{
    const std::string &segs = GLLump(gl, "GL_SEGS");
    size_t start = version == 3 ? 4 : 0, size = version == 2 ? 10 : 16;
    for (size_t at = start, i = 0; at + size <= segs.size(); at += size, i++)
        if ((Get16(segs, at + (version == 2 ? 4 : 8)) == 0xFFFF) == miniseg)
            return (int)i;
    // No such seg, or no GL_SEGS at all. The callers use the result as an index without checking
    // it, so the base map must have segs of both kinds.
    return -1;
}

// Renames and does not erase, so the other lumps keep their places. A name that is not in the list
// changes nothing and reports nothing.
void Rename(lump_list_t &lumps, const char *from)
{
    for (auto &lump : lumps)
        if (lump.name == from)
            lump.name = "RENAMED";
}

// A GL lump missing from complete GL nodes would make them no GL nodes at
// all, and a new GWA would be built: the broken copy goes into a later
// file, whose marker is the one found.
void RenameInLaterCopy(lump_list_t &gl, const char *from)
{
    // Only the copy is broken; gl stays complete in the level's own file. MountMutated clears
    // later_wad before it calls the mutation, so the copy survives until it is written.
    later_wad = gl;
    Rename(later_wad, from);
}

// A level with too many extra-floor slots for 16 bits: `count` lines of an
// extra-floor type whose tag the given sectors carry.
void AddExtraFloorLines(lump_list_t &map, const std::vector<int> &tagged, int count)
{
    std::string &sectors = Lump(map, "SECTORS");
    // A sector record has 26 bytes with its tag at offset 24, so the tag of sector 3 is at 3 * 26
    // + 24 = 102.
    for (int s : tagged)
        Put16(sectors, (size_t)s * 26 + 24, 999);
    // One linedef record of 14 bytes. What is not set below stays zero: start vertex 0, no flags
    // and right sidedef 0, all of which exist in the map.
    std::string line(14, '\0');
    Put16(line, 2, 1);
    Put16(line, 6, 400);
    Put16(line, 8, 999);
    Put16(line, 12, 0xFFFF);
    // The lines are appended, so the map's own lines keep their numbers, and with them the linedef
    // references of the GL segs and the numbers in expected messages.
    std::string &linedefs = Lump(map, "LINEDEFS");
    for (int i = 0; i < count; i++)
        linedefs += line;
}

// A two-sided line of the map: its number and its two sectors.
void TwoSidedLine(lump_list_t &map, int *line, int *front, int *back, size_t from = 0)
{
    const std::string &linedefs = Lump(map, "LINEDEFS");
    const std::string &sidedefs = Lump(map, "SIDEDEFS");
    for (size_t i = from; i * 14 < linedefs.size(); i++)
    {
        int right = Get16(linedefs, i * 14 + 10), left = Get16(linedefs, i * 14 + 12);
        // One-sided: there is no left sidedef to look up, and 0xFFFF used as an index would read
        // past the lump.
        if (left == 0xFFFF)
            continue;
        int f = Get16(sidedefs, (size_t)right * 30 + 28), b = Get16(sidedefs, (size_t)left * 30 + 28);
        // Lines with one sector on both sides are passed over, since the callers need two
        // different sectors.
        if (f != b)
        {
            *line = (int)i;
            *front = f;
            *back = b;
            return;
        }
    }
    // The outputs are left untouched here, so a caller that set them to -1 can tell that nothing
    // was found.
    ADD_FAILURE() << "no two-sided line";
}

std::vector<bad_row_s> BadRows()
{
    // These two adapters let a row name just the list it breaks. The inner lambdas capture f by
    // value because the rows outlive this function's locals.
    auto map_only = [](void (*f)(lump_list_t &)) {
        return [f](lump_list_t &map, lump_list_t &) { f(map); };
    };
    auto gl_only = [](std::function<void(lump_list_t &)> f) {
        return [f](lump_list_t &, lump_list_t &gl) { f(gl); };
    };
    const std::string level = "Bad WAD: level MAP01 ";
    // Rows that expect "contains 0" often cut a lump to one byte less than a record, such as 25 of
    // a sector's 26. The lump is still there, but 25 / 26 gives no whole record, so the count is
    // tested and not the missing lump.
    std::vector<bad_row_s> rows = {
        {"MissingVertexes", 2, map_only([](lump_list_t &m) { Rename(m, "VERTEXES"); }),
         level + "missing VERTEXES.\n"},
        {"NoVertexes", 2, map_only([](lump_list_t &m) { Lump(m, "VERTEXES").clear(); }),
         level + "contains 0 vertexes.\n"},
        {"MissingSectors", 2, map_only([](lump_list_t &m) { Rename(m, "SECTORS"); }),
         level + "missing SECTORS.\n"},
        {"NoSectors", 2, map_only([](lump_list_t &m) { Lump(m, "SECTORS").resize(25); }),
         level + "contains 0 sectors.\n"},
        {"MissingLinedefs", 2, map_only([](lump_list_t &m) { Rename(m, "LINEDEFS"); }),
         level + "missing LINEDEFS.\n"},
        {"NoLinedefs", 2, map_only([](lump_list_t &m) { Lump(m, "LINEDEFS").resize(13); }),
         level + "contains 0 linedefs.\n"},
        {"MissingSidedefs", 2, map_only([](lump_list_t &m) { Rename(m, "SIDEDEFS"); }),
         level + "missing SIDEDEFS.\n"},
        {"NoSidedefs", 2, map_only([](lump_list_t &m) { Lump(m, "SIDEDEFS").clear(); }),
         level + "contains 0 sidedefs.\n"},
        {"MissingThings", 2, map_only([](lump_list_t &m) { Rename(m, "THINGS"); }),
         level + "missing THINGS.\n"},
        {"NoThings", 2, map_only([](lump_list_t &m) { Lump(m, "THINGS").resize(9); }),
         level + "contains 0 things.\n"},
        {"LineStartBeyondVertexes", 2,
         map_only([](lump_list_t &m) { Put16(Lump(m, "LINEDEFS"), 0, 0xFFFE); }),
         level + "linedef #0 has invalid vertex.\n"},
        {"LineEndBeyondVertexes", 2,
         map_only([](lump_list_t &m) { Put16(Lump(m, "LINEDEFS"), 14 + 2, 0x8000); }),
         level + "linedef #1 has invalid vertex.\n"},
        {"TooManyExtraFloors", 2,
         map_only([](lump_list_t &m) { AddExtraFloorLines(m, {0}, 65535); }),
         level + "sector #0 has too many extra floors.\n"},

        {"MissingGLVert", 2, gl_only([](lump_list_t &g) { RenameInLaterCopy(g, "GL_VERT"); }),
         level + "missing GL_VERT.\n"},
        {"V4Vertices", 2,
         gl_only([](lump_list_t &g) { Lump(g, "GL_VERT").replace(0, 4, "gNd4"); }),
         "V4 Nodes not supported, please rebuild nodes with NodiX.\n"},
        {"MissingGLSegs", 2, gl_only([](lump_list_t &g) { RenameInLaterCopy(g, "GL_SEGS"); }),
         level + "missing GL_SEGS.\n"},
        {"NoGLSegs", 2, gl_only([](lump_list_t &g) { Lump(g, "GL_SEGS").resize(9); }),
         level + "contains 0 gl-segs.\n"},
        {"MissingGLSsect", 2, gl_only([](lump_list_t &g) { Rename(g, "GL_SSECT"); }),
         level + "missing GL_SSECT.\n"},
        {"NoGLSsect", 2, gl_only([](lump_list_t &g) { Lump(g, "GL_SSECT").resize(3); }),
         level + "contains 0 ssectors.\n"},
        {"MissingGLNodes", 2, gl_only([](lump_list_t &g) { Rename(g, "GL_NODES"); }),
         level + "missing GL_NODES.\n"},
        {"SegLinedefBeyondLines", 2,
         gl_only([](lump_list_t &g) { Put16(Lump(g, "GL_SEGS"), 10 * 3 + 4, 0xFFFE); }),
         "Bad GWA file: seg #3 has invalid linedef.\n"},
        {"SegVertexBeyondGLVertices", 2,
         gl_only([](lump_list_t &g) { Put16(Lump(g, "GL_SEGS"), 0, 0xFFFE); }),
         "Bad GWA file: seg #0 has invalid vertex.\n"},
        {"SegVertexBeyondVertexes", 2,
         gl_only([](lump_list_t &g) { Put16(Lump(g, "GL_SEGS"), 2, 0x7FFE); }),
         "Bad GWA file: seg #0 has invalid vertex.\n"},
        {"SegPartnerBeyondSegs", 2,
         gl_only([](lump_list_t &g) { Put16(Lump(g, "GL_SEGS"), 8, 0xFFFE); }),
         "Bad GWA file: seg #0 has invalid partner.\n"},
        {"SegSideWordTwo", 2,
         gl_only([](lump_list_t &g) {
             // Offset 6 of a version 2 seg is its side, 0 for right and 1 for left. The seg must
             // lie on a line, because a miniseg has no side to look up.
             Put16(Lump(g, "GL_SEGS"), 10 * (size_t)FirstSegWhere(g, 2, false) + 6, 2);
         }),
         "",
         [](const lump_list_t &g) {
             // Searches the unbroken nodes. The mutation made the same search before it changed
             // anything, so both arrive at the same seg.
             return "Bad GWA file: missing side for seg #" +
                    std::to_string(FirstSegWhere(g, 2, false)) + "\n";
         }},
        {"SubsectorOfMinisegsOnly", 2,
         gl_only([](lump_list_t &g) {
             std::string &ss = Lump(g, "GL_SSECT");
             // A version 2 subsector is a 16-bit seg count followed by the 16-bit number of its
             // first seg. Subsector 0 now holds a single miniseg, and so has no line from which to
             // get a sector.
             Put16(ss, 0, 1);
             Put16(ss, 2, FirstSegWhere(g, 2, true));
         }),
         level + "has crazy SSECTORS.\n"},
        {"SegInNoSubsector", 2,
         gl_only([](lump_list_t &g) {
             std::string &ss = Lump(g, "GL_SSECT");
             // Takes one seg off the last subsector's count, which leaves its final seg in no
             // subsector.
             Put16(ss, ss.size() - 4, Get16(ss, ss.size() - 4) - 1);
         }),
         "",
         [](const lump_list_t &g) {
             const std::string &ss = GLLump(g, "GL_SSECT");
             // First seg plus the unbroken count, less one: with first seg 100 and 4 segs, seg 103
             // is the one left out.
             int last = Get16(ss, ss.size() - 2) + Get16(ss, ss.size() - 4) - 1;
             return "Bad GWA file: seg #" + std::to_string(last) + " belongs to no subsector.\n";
         }},
        {"SubsectorWithoutSegs", 2,
         gl_only([](lump_list_t &g) { Put16(Lump(g, "GL_SSECT"), 4 * 2, 0); }),
         level + "has invalid SSECTORS.\n"},
        {"SubsectorFirstSegNone", 2,
         gl_only([](lump_list_t &g) { Put16(Lump(g, "GL_SSECT"), 4 * 2 + 2, 0xFFFF); }),
         level + "has invalid SSECTORS.\n"},
        {"SubsectorPastTheSegs", 2,
         gl_only([](lump_list_t &g) { Put16(Lump(g, "GL_SSECT"), 4 * 2 + 2, 0xFFF0); }),
         level + "has invalid SSECTORS.\n"},
        {"SegInTwoSubsectors", 2,
         gl_only([](lump_list_t &g) {
             std::string &ss = Lump(g, "GL_SSECT");
             // Subsector 1 becomes a copy of subsector 0, so both claim the same segs, beginning
             // with seg 0.
             ss.replace(4, 4, ss.substr(0, 4));
         }),
         "Bad GWA file: seg #0 belongs to two subsectors.\n"},
        {"NodeChildBeyondNodes", 2,
         gl_only([](lump_list_t &g) {
             std::string &nd = Lump(g, "GL_NODES");
             // The root is the last node, and its last four bytes are its two children. With bit
             // 15 clear a child is a node, here number 32767, far beyond the map's nodes.
             Put16(nd, nd.size() - 4, 0x7FFF);
         }),
         ""},
        {"NodeChildBeyondSubsectors", 2,
         gl_only([](lump_list_t &g) {
             std::string &nd = Lump(g, "GL_NODES");
             // With bit 15 set the child is a subsector, here number 0xFFFF & 0x7FFF = 32767.
             Put16(nd, nd.size() - 2, 0xFFFF);
         }),
         ""},
        {"NodeReachedTwice", 2,
         gl_only([](lump_list_t &g) {
             std::string &nd = Lump(g, "GL_NODES");
             // Both children of the root now name the same node, so a walk of the tree meets it a
             // second time.
             Put16(nd, nd.size() - 2, Get16(nd, nd.size() - 4));
         }),
         ""},

        {"V3NoSegs", 3, gl_only([](lump_list_t &g) { Lump(g, "GL_SEGS").resize(4 + 15); }),
         level + "contains 0 gl-segs (v3).\n"},
        {"V3NoSubsectors", 3, gl_only([](lump_list_t &g) { Lump(g, "GL_SSECT").resize(4 + 7); }),
         level + "contains 0 ssectors (v3).\n"},
        {"V3SubsectorWithoutSegs", 3,
         gl_only([](lump_list_t &g) { Put32(Lump(g, "GL_SSECT"), 4 + 8 * 2, 0); }),
         level + "has invalid SSECTORS (V3).\n"},
        // first + count wraps to a small number in 32 bits.
        {"V3SubsectorWrapsPastTheSegs", 3,
         gl_only([](lump_list_t &g) {
             std::string &ss = Lump(g, "GL_SSECT");
             // Subsector 2 lies behind the 4-byte magic and two 8-byte records. 0x20 + 0xFFFFFFF0
             // is 0x100000010, which 32 bits cut to 0x10, so a check of the plain sum against the
             // number of segs would let it pass.
             Put32(ss, 4 + 8 * 2, 0x20);
             Put32(ss, 4 + 8 * 2 + 4, 0xFFFFFFF0u);
         }),
         level + "has invalid SSECTORS (V3).\n"},
        {"V3SubsectorOfMinisegsOnly", 3,
         gl_only([](lump_list_t &g) {
             std::string &ss = Lump(g, "GL_SSECT");
             // Offset 4 is the count of subsector 0, behind the magic, and offset 8 its first seg.
             Put32(ss, 4, 1);
             Put32(ss, 8, (uint32_t)FirstSegWhere(g, 3, true));
         }),
         level + "has crazy SSECTORS (V3).\n"},
        {"V5NoSegs", 5, gl_only([](lump_list_t &g) { Lump(g, "GL_SEGS").resize(15); }),
         level + "contains 0 gl-segs (v3).\n"},
        {"V5NoSubsectors", 5, gl_only([](lump_list_t &g) { Lump(g, "GL_SSECT").resize(7); }),
         level + "contains 0 ssectors (v3).\n"},
        // Bit 30 is no GL vertex in version 5: a map vertex far out of range.
        {"V5SegVertexWithTheV3Flag", 5,
         gl_only([](lump_list_t &g) {
             std::string &segs = Lump(g, "GL_SEGS");
             // Version 5 marks GL vertices with bit 31, so that bit is cleared first. What is left
             // is a map vertex number of at least 0x40000000.
             Put32(segs, 0, (Get32(segs, 0) & 0x7FFFFFFFu) | 0x40000000u);
         }),
         "Bad GWA file: seg #0 has invalid vertex.\n"},
        {"V5NodeChildBeyondNodes", 5,
         gl_only([](lump_list_t &g) {
             std::string &nd = Lump(g, "GL_NODES");
             // Version 5 children take 32 bits each, so the root's pair fills the last 8 bytes.
             // Bit 31 is clear, which makes this a node number and not a subsector.
             Put32(nd, nd.size() - 8, 0x7FFFFFFFu);
         }),
         ""},
    };
    return rows;
}

// The node messages name the root, the last record, or for a node reached
// twice the root's first child.
std::string NodeMessage(const bad_row_s &row)
{
    const std::string &nd = GLLump(Base().gl[row.version], "GL_NODES");
    // Both forms have 24 bytes ahead of the children, which add 4 bytes in version 2 and 8 in
    // version 5.
    int record = row.version == 5 ? 32 : 28;
    if (std::string(row.name) == "NodeReachedTwice")
        return "Bad GWA file: node #" + std::to_string(Get16(nd, nd.size() - 4)) +
               " is reached twice.\n";
    // Nodes count from 0, so a version 2 lump of 280 bytes has 280 / 28 = 10 nodes and its root is
    // node #9.
    return "Bad GWA file: node #" + std::to_string((int)nd.size() / record - 1) +
           " has an invalid child.\n";
}

class BadLevelTest : public testing::TestWithParam<bad_row_s>
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so Base() is not called without
        // its WAD.
        if (!krag_test::HaveFile(krag_test::FREEDOOM2))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        // The child of each death test starts from the mounted level.
        GTEST_FLAG_SET(death_test_style, "fast");
    }
};
}

TEST_P(BadLevelTest, EndsInItsMessage)
{
    // Static, so it counts on from row to row and each row writes a WAD of its own.
    static int number = 0;
    const bad_row_s &row = GetParam();
    MountMutated(row.version, row.mutate, ++number);
    // A fixed text comes first, then the row's own function, then the node message. A row that
    // gives neither of the first two is taken for a node row.
    std::string message = !row.message.empty() ? row.message
                          : row.message_of    ? row.message_of(Base().gl[row.version])
                                              : NodeMessage(row);
    KRAG_EXPECT_FATAL(P_SetupLevel(), message);
}

INSTANTIATE_TEST_SUITE_P(Rows, BadLevelTest, testing::ValuesIn(BadRows()),
                         [](const testing::TestParamInfo<bad_row_s> &info) {
                             return std::string(info.param.name);
                         });

// A line between two sectors whose extra floors need more gaps than 16 bits
// hold.
TEST(BadLevelGapsTest, TooManyGapsForALine)
{
    if (!krag_test::HaveFile(krag_test::FREEDOOM2))
        GTEST_SKIP() << "freedoom2.wad is not installed";
    GTEST_FLAG_SET(death_test_style, "fast");
    int line = -1, front = -1, back = -1;
    // A copy from before the mutation: it serves the search for the expected line below, which
    // must not see the appended lines.
    lump_list_t map = Base().map;
    TwoSidedLine(map, &line, &front, &back);
    ASSERT_GE(line, 0);
    MountMutated(2,
                 [&](lump_list_t &m, lump_list_t &) {
                     // Each sector gets 32768 of these lines, which alone still fits 16 bits. The
                     // two sides of the line together have 65536, one more than 16 bits hold.
                     AddExtraFloorLines(m, {front, back}, 32768);
                 },
                 1000);
    // The first line with both its sectors tagged is the first to need too
    // many.
    const std::string &linedefs = Lump(map, "LINEDEFS");
    const std::string &sidedefs = Lump(map, "SIDEDEFS");
    int first = -1;
    for (size_t i = 0; i * 14 < linedefs.size() && first < 0; i++)
    {
        int right = Get16(linedefs, i * 14 + 10), left = Get16(linedefs, i * 14 + 12);
        if (left == 0xFFFF)
            continue;
        int f = Get16(sidedefs, (size_t)right * 30 + 28), b = Get16(sidedefs, (size_t)left * 30 + 28);
        // This may match an earlier line than the one TwoSidedLine found: one with the same two
        // sectors swapped, or one with the same tagged sector on both sides.
        if ((f == front || f == back) && (b == front || b == back))
            first = (int)i;
    }
    KRAG_EXPECT_FATAL(P_SetupLevel(), "Bad WAD: level MAP01 linedef #" + std::to_string(first) +
                                          " has too many vertical gaps.\n");
}

// Faults the loader steps over: each warns and takes the substitute.
TEST(BadLevelWarningsTest, RecoverableFaultsWarnAndLoad)
{
    if (!krag_test::HaveFile(krag_test::FREEDOOM2))
        GTEST_SKIP() << "freedoom2.wad is not installed";
    int two_sided = -1, front = -1, back = -1;
    lump_list_t base_map = Base().map;
    TwoSidedLine(base_map, &two_sided, &front, &back, 5);
    const std::string &base_lines = Lump(base_map, "LINEDEFS");
    int one_sided = -1;
    for (size_t i = 5; i * 14 < base_lines.size() && one_sided < 0; i++)
        if (Get16(base_lines, i * 14 + 12) == 0xFFFF)
            one_sided = (int)i;
    ASSERT_GE(one_sided, 5);
    int sidedef_count = (int)Lump(base_map, "SIDEDEFS").size() / 30;

    MountMutated(2,
                 [&](lump_list_t &m, lump_list_t &) {
                     std::string &ld = Lump(m, "LINEDEFS");
                     Put16(ld, 0 * 14 + 10, 0xFFFF);           // no right side
                     Put16(ld, 1 * 14 + 10, 0x9000);           // out of range, bit 15: none
                     Put16(ld, 2 * 14 + 10, 0x7000);           // out of range: the last
                     // Bit 15 is clear, so this counts as a bad number and not as "no side": it
                     // warns and the last sidedef is used.
                     Put16(ld, (size_t)two_sided * 14 + 12, 0x7001);
                     // Only the flag is added; the line's other flags are kept.
                     Put16(ld, (size_t)one_sided * 14 + 4,
                           Get16(ld, (size_t)one_sided * 14 + 4) | 4);  // two-sided flag
                     Put16(ld, 3 * 14 + 6, 9999);              // unknown line type
                     Put16(ld, 4 * 14 + 6, 0x3000);            // generalised line type
                     for (size_t l = 5; l < 8; l++)             // one sidedef, three lines
                         Put16(ld, l * 14 + 10, 30);
                     std::string &sd = Lump(m, "SIDEDEFS");
                     Put16(sd, 28, 0x7FFF);                    // sector out of range
                     // A sidedef has its upper texture at offset 4 and its lower at 12, 8 bytes
                     // each. The name fills all 8, so nothing of the old one is left behind.
                     sd.replace(10 * 30 + 4, 8, "TEXT_RED");   // a colourmap's name
                     sd.replace(20 * 30 + 12, 8, "TEXT_RED");
                     std::string &sc = Lump(m, "SECTORS");
                     Put16(sc, 22, 5000);                      // unknown sector type
                     // The type is at offset 22 of a sector's 26 bytes, so this is the type of
                     // sector 1.
                     Put16(sc, 26 + 22, 60);                   // generalised sector type
                 },
                 2000);
    currmap = mapdefs.Lookup("MAP01");
    std::string log = krag_test::Printed([] { P_SetupLevel(); });
    // Stops the test here if the level did not load, since the checks below read its arrays.
    ASSERT_TRUE(level_active);

    const std::string level = "Bad WAD: level MAP01 ";
    // Each text is searched for anywhere in the output, so neither the order of the warnings nor
    // other lines printed between them matter.
    for (const std::string &want : {
             level + "linedef #0 is missing RIGHT side\n",
             level + "linedef #1 is missing RIGHT side\n",
             level + "linedef #2 has bad RIGHT side.\n",
             level + "linedef #" + std::to_string(two_sided) + " has bad LEFT side.\n",
             level + "has linedef #" + std::to_string(one_sided) +
                 " marked TWOSIDED, but it has only one side.\n",
             std::string("Level MAP01 has sidedef with bad sector ref (32767)\n"),
             std::string("P_LookupLineType(): Unknown linedef type 9999\n"),
             std::string("P_LookupSectorType(): Unknown sector type 5000\n"),
         })
        EXPECT_NE(log.find(want), std::string::npos) << want;

    // No right side: sidedef 0, whose bad sector reads as sector 0.
    EXPECT_EQ(lines[0].side[0], &sides[0]);
    EXPECT_EQ(lines[0].frontsector, &sectors[0]);
    EXPECT_EQ(lines[one_sided].flags & 4, 0);
    EXPECT_EQ(lines[one_sided].side[1], nullptr);
    // The bad numbers read as the last sidedef.
    EXPECT_EQ(lines[2].frontsector,
              &sectors[Get16(Lump(base_map, "SIDEDEFS"), (size_t)(sidedef_count - 1) * 30 + 28)]);
    EXPECT_EQ(lines[3].special, linetypes.Lookup(0));
    // A shared sidedef is copied for each line that uses it.
    EXPECT_NE(lines[5].side[0], lines[6].side[0]);
    EXPECT_NE(lines[6].side[0], lines[7].side[0]);
    // The copies are separate objects but agree in what they show and in their sector.
    EXPECT_EQ(lines[5].side[0]->top.image, lines[7].side[0]->top.image);
    EXPECT_EQ(lines[5].side[0]->sector, lines[7].side[0]->sector);
    // Upper and lower textures named like a colourmap colour their sector.
    const std::string &raw_sides = Lump(base_map, "SIDEDEFS");
    for (int sidedef : {10, 20})
        EXPECT_EQ(sectors[Get16(raw_sides, (size_t)sidedef * 30 + 28)].props.colourmap,
                  colourmaps.Lookup("TEXT_RED"))
            << sidedef;
    // Without this the next check would also pass if both sides were null.
    ASSERT_NE(lines[4].special, nullptr);
    EXPECT_EQ(lines[4].special, QSL_BoomGetGenLine(0x3000));
    EXPECT_EQ(sectors[0].props.special, sectortypes.Lookup(0));
    EXPECT_EQ(sectors[1].props.special, QSL_BoomGetGenSector(60));

    // The compatibility switch maps 1..99 to 4401..4499 first.
    level_flags.kcompat = true;
    // Loads the mounted level a second time with the switch on, so sector 1's type 60 is now
    // looked up as 4400 + 60 = 4460.
    P_SetupLevel();
    EXPECT_EQ(sectors[1].props.special, sectortypes.Lookup(4460));
    EXPECT_NE(sectors[1].props.special, nullptr);
    // The flags are global, so the switch is put back for the tests that follow in this process.
    level_flags.kcompat = false;
}
