// Companion files at mount time: the GWA file of GL nodes (built into the
// cache under a name from the WAD's directory MD5, reused while current,
// rebuilt when the WAD is newer, a local one preferred) and the ZWA file
// converted from each patch, numbered by the patch's data file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plib/filesys.h"
#include "tests/support/mount.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

using krag_test::Mount;
using krag_test::Printed;
using krag_test::temp_dir_c;
using krag_test::wad_writer_c;

// A file that can't be examined gives 0, so the equality and greater-than checks on its time below
// fail instead of passing by chance. The result is in whole seconds, which is why the tests step
// times by 1.
static time_t TimeOf(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

// Builds the number from its lowest byte up, so 0C 00 00 00 gives 12. The casts through unsigned
// char keep a byte of 0x80 or more from being sign-extended into the higher bytes, and the top
// byte is shifted as unsigned because it can reach the sign bit. The caller must make sure that
// four bytes follow the position.
static int Le32At(const std::string &bytes, size_t at)
{
    return (int)((unsigned char)bytes[at] | ((unsigned char)bytes[at + 1] << 8) |
                 ((unsigned char)bytes[at + 2] << 16) | ((unsigned)(unsigned char)bytes[at + 3] << 24));
}

// The raw directory bytes of a WAD file.
static std::string DirectoryBytes(const std::string &wad)
{
    // The header holds the lump count at byte 4 and the directory offset at byte 8, and an entry
    // takes 16 bytes. A count of 2 with offset 12 therefore gives the 32 bytes from 12 to 43.
    std::string bytes = krag_test::ReadFile(wad);
    return bytes.substr((size_t)Le32At(bytes, 8), (size_t)Le32At(bytes, 4) * 16);
}

// A PWAD holding MAP01 of freedoom2 alone, without GL nodes.
static void WriteRealMap(const std::string &path)
{
    // Lump offsets in the directory count from the start of the file, so the whole file is kept in
    // memory for cutting out the lumps.
    std::string bytes = krag_test::ReadFile(krag_test::FREEDOOM2);
    std::string directory = DirectoryBytes(krag_test::FREEDOOM2);
    wad_writer_c pwad;
    bool in_map = false;
    // An entry holds the lump's offset at byte 0, its size at byte 4 and its name at byte 8.
    for (size_t entry = 0; entry < directory.size(); entry += 16)
    {
        // A name of exactly eight characters has no terminator, so strnlen stops it from running
        // on into the next entry.
        std::string name(directory.c_str() + entry + 8, strnlen(directory.c_str() + entry + 8, 8));
        if (name == "MAP01")
            in_map = true;
        else if (name == "MAP02")
            break;
        // The flag is set before this test, so the MAP01 marker itself is copied as well, while
        // MAP02 ends the loop before it can be added.
        if (in_map)
            pwad.Add(name, bytes.substr((size_t)Le32At(directory, entry),
                                        (size_t)Le32At(directory, entry + 4)));
    }
    // A failed ASSERT returns from this helper alone: the caller runs on, with the test already
    // marked as failed. ASSERT also needs a function that returns void.
    ASSERT_TRUE(pwad.WriteTo(path));
}

// Works out the name the engine should choose, from the directory bytes given in dir. A base of
// map01 whose hash starts 0A 1B 2C 3D 4E 5F gives map01-0A1B2C-3D4E5F.gwa.
static std::string CacheName(const std::string &cache, const char *base, const std::string &dir)
{
    // The hash covers the directory and not the lump contents, so a change to an offset, size or
    // name leads to another file name, while a newer file time does not.
    plib::md5hash_c md5(reinterpret_cast<const unsigned char *>(dir.data()), (unsigned)dir.size());
    const unsigned char *m = md5.hash;
    char name[64];
    // The fixed part takes 18 characters, which leaves room for a base of up to 45 before snprintf
    // would cut the name.
    snprintf(name, sizeof(name), "%s-%02X%02X%02X-%02X%02X%02X.gwa", base, m[0], m[1], m[2], m[3],
             m[4], m[5]);
    return cache + "/" + name;
}

// The pattern matches the name that GL nodes are written under before they get their final one,
// such as map01-0A1B2C-3D4E5F.tmp.gwa. A match after a mount means that a build left its work file
// behind.
static bool NoTemporaryFiles(const std::string &dir)
{
    plib::filesystem_dir_c listing;
    return !plib::FS_ReadDir(&listing, dir.c_str(), "*.tmp.gwa");
}

// The WAD and the cache live in separate directories, so a GWA beside the WAD can't be mistaken
// for the cached one, and a test can tell from the path which was mounted.
class CompanionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests may rely on map_wad
        // being written.
        if (!krag_test::HaveFile(krag_test::FREEDOOM2))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        map_wad = dir.File("map01.wad");
        WriteRealMap(map_wad);
    }

    temp_dir_c dir;
    temp_dir_c cache;
    // Path of the one-level PWAD inside dir. Its base name, map01, is what both the cached and the
    // local GWA names start with.
    std::string map_wad;
};

TEST_F(CompanionTest, FreshCacheGetsAGwaAndTheConvertedPatch)
{
    // Mounting happens inside Printed so that the messages can be searched afterwards; the mounted
    // state stays in place for the checks below.
    std::string out = Printed([&] { Mount({{krag_test::FREEDOOM2, FILEKIND_IWAD}}, cache.Path()); });

    std::string gwa = CacheName(cache.Path(), "freedoom2", DirectoryBytes(krag_test::FREEDOOM2));
    // The IWAD carries the patch as a lump and is data file 0, hence DEH_0000.
    std::string zwa = cache.File("DEH_0000.zwa");
    // The three are the IWAD, its GWA and the converted patch, in that order. The ASSERT protects
    // the indexing of data_files that follows.
    ASSERT_EQ(W_GetNumFiles(), 3);
    EXPECT_EQ(data_files[1]->kind, FILEKIND_GWA);
    EXPECT_EQ(data_files[1]->file_name, gwa);
    EXPECT_EQ(data_files[2]->kind, FILEKIND_ZWA);
    EXPECT_EQ(data_files[2]->file_name, zwa);
    EXPECT_TRUE(krag_test::HaveFile(gwa.c_str()));
    EXPECT_TRUE(krag_test::HaveFile(zwa.c_str()));
    EXPECT_TRUE(NoTemporaryFiles(cache.Path()));

    EXPECT_NE(out.find(std::string("Building GL Nodes for: ") + krag_test::FREEDOOM2 + "\n"),
              std::string::npos);
    EXPECT_NE(out.find(std::string("Converting [DEHACKED] lump in: ") + krag_test::FREEDOOM2 + "\n"),
              std::string::npos);

    // The GWA's lumps sort with the IWAD's.
    // The converted patch is read like any add-on: its lumps are definitions.
    int definitions = 0;
    // A kind without a lump in this file holds -1, so counting the entries from 0 up gives the
    // number of kinds the converted patch defines.
    for (int lump : data_files[2]->qsl_lumps)
        definitions += lump >= 0;
    EXPECT_GT(definitions, 0);

    // The GWA holds every level's GL nodes, and its lumps sort with the
    // IWAD's.
    EXPECT_EQ(data_files[1]->level_markers.GetSize(), 32);
    // A plain lookup by name has to reach the GL lumps, since they are part of the common
    // directory once the GWA is mounted.
    int gl_map = W_CheckNumForName2("GL_MAP01");
    ASSERT_GE(gl_map, 0);
    EXPECT_EQ(W_GetFileForLump(gl_map), 1);
    for (int i = 0; i < numlumps; i++)
    {
        // The GWA is data file 1, yet its lumps must carry the sort index 0 of the IWAD. With an
        // index of their own they would rank above the IWAD's lumps in the name index.
        if (lumpinfo[i].file == 1)
        {
            EXPECT_EQ(lumpinfo[i].sort_index, 0) << lumpinfo[i].name;
        }
    }
}

// Mounts the same WAD three times against one cache and tells a build from a reuse by the printed
// message and by the time of the file.
TEST_F(CompanionTest, GwaIsReusedUntilTheWadIsNewer)
{
    const std::string building = "Building GL Nodes for: " + map_wad + "\n";
    EXPECT_NE(Printed([&] { Mount({{map_wad, FILEKIND_PWAD}}, cache.Path()); }).find(building),
              std::string::npos);
    std::string gwa = CacheName(cache.Path(), "map01", DirectoryBytes(map_wad));
    ASSERT_EQ(W_GetNumFiles(), 2);
    EXPECT_EQ(data_files[1]->file_name, gwa);
    EXPECT_EQ(krag_test::LumpNames(data_files[1]->level_markers),
              (std::vector<std::string>{"GL_MAP01"}));

    // Not older than the WAD: reused as it is.
    krag_test::SetFileTime(map_wad, 1000000000);
    // Equal times are the limit case: the GWA counts as current as long as it is not older.
    // Setting both times by hand also keeps the result independent of how fast the test runs.
    krag_test::SetFileTime(gwa, 1000000000);
    EXPECT_EQ(Printed([&] { Mount({{map_wad, FILEKIND_PWAD}}, cache.Path()); }).find(building),
              std::string::npos);
    EXPECT_EQ(data_files[1]->file_name, gwa);
    // An unchanged time shows that the file was not quietly written again.
    EXPECT_EQ(TimeOf(gwa), 1000000000);

    // The WAD was touched: built again.
    krag_test::SetFileTime(map_wad, 1000000001);
    // One second is the smallest step that makes the WAD newer than the GWA.
    EXPECT_NE(Printed([&] { Mount({{map_wad, FILEKIND_PWAD}}, cache.Path()); }).find(building),
              std::string::npos);
    // The new GWA gets the time of writing, which lies far after the time set on the WAD.
    EXPECT_GT(TimeOf(gwa), 1000000001);
    // Touching the WAD leaves its directory bytes alone, so the hash and the file name stay the
    // same and the old GWA is replaced in place.
    EXPECT_EQ(data_files[1]->file_name, gwa);
    EXPECT_TRUE(NoTemporaryFiles(cache.Path()));
}

TEST_F(CompanionTest, ACurrentLocalGwaWins)
{
    Mount({{map_wad, FILEKIND_PWAD}}, cache.Path());
    std::string cached = data_files[1]->file_name;
    std::string local = dir.File("map01.gwa");
    // The copy is a valid GWA for this WAD. It is found by the plain base name beside the WAD,
    // without the hash.
    ASSERT_TRUE(plib::FS_Copy(cached.c_str(), local.c_str()));

    krag_test::SetFileTime(map_wad, 1000000000);
    // The cached file keeps its time of building, so both GWAs are current here and the place
    // alone decides between them.
    krag_test::SetFileTime(local, 1000000000);
    const std::string building = "Building GL Nodes for: ";
    EXPECT_EQ(Printed([&] { Mount({{map_wad, FILEKIND_PWAD}}, cache.Path()); }).find(building),
              std::string::npos);
    EXPECT_EQ(data_files[1]->file_name, local);

    // An outdated local file gives way to the current cache file.
    krag_test::SetFileTime(local, 999999999);
    // The local file is now one second older than the WAD. The cached one is still newer than the
    // WAD, so nothing needs to be built.
    EXPECT_EQ(Printed([&] { Mount({{map_wad, FILEKIND_PWAD}}, cache.Path()); }).find(building),
              std::string::npos);
    EXPECT_EQ(data_files[1]->file_name, cached);
}

TEST(CompanionFilesTest, WadsWithGLNodesInsideGetNoGwa)
{
    temp_dir_c dir;
    std::string only_gl = dir.File("onlygl.wad");
    // The WAD has a GL level with its four node lumps but no plain MAP01. That still counts as one
    // level marker, and there is no level left that needs nodes built.
    wad_writer_c()
        .Add("GL_MAP01").Add("GL_VERT", "v").Add("GL_SEGS", "s").Add("GL_SSECT", "s").Add("GL_NODES", "n")
        .WriteTo(only_gl);
    Mount({{only_gl, FILEKIND_PWAD}}, dir.Path());
    EXPECT_EQ(W_GetNumFiles(), 1);
    EXPECT_EQ(data_files[0]->level_markers.GetSize(), 1);
}

TEST(CompanionFilesTest, PatchesAreNumberedByTheirDataFile)
{
    temp_dir_c dir;
    std::string iwad = dir.File("base.wad");
    std::string pwad = dir.File("addon.wad");
    wad_writer_c(true).Add("PLAYPAL", "p").WriteTo(iwad);
    wad_writer_c().Add("THING", "x").WriteTo(pwad);
    const char *patch = "Patch File for DeHackEd v3.0\nVorn version = 21\nPatch format = 6\n";
    std::string first = dir.Write("first.deh", patch);
    std::string second = dir.Write("second.bex", patch);

    std::string out = Printed([&] {
        Mount({{iwad, FILEKIND_IWAD}, {pwad, FILEKIND_PWAD}, {first, FILEKIND_DEH},
               {second, FILEKIND_DEH}},
              dir.Path());
    });
    // Each patch is followed at once by its converted file: base 0, addon 1, first.deh 2 and its
    // ZWA 3, second.bex 4 and its ZWA 5. The second patch is therefore numbered 4, as converted
    // files count too.
    ASSERT_EQ(W_GetNumFiles(), 6);
    EXPECT_EQ(data_files[3]->file_name, dir.File("DEH_0002.zwa"));
    EXPECT_EQ(data_files[4]->file_name, second);
    EXPECT_EQ(data_files[5]->file_name, dir.File("DEH_0004.zwa"));
    EXPECT_EQ(data_files[5]->kind, FILEKIND_ZWA);
    EXPECT_NE(out.find("Converting DEH file: " + second + "\n"), std::string::npos);
}

// A cache that cannot be written is found before any work goes into it:
// the message names the file that could not be made and the reason.
TEST(CompanionFilesDeathTest, UnwritableCacheIsFatalBeforeAnyWork)
{
    // The messages name this process's temporary directory.
    GTEST_FLAG_SET(death_test_style, "fast");
    temp_dir_c dir;
    // The parent directories are never made, so creating a file there fails with the system's
    // reason, which the messages must pass on.
    std::string nowhere = dir.File("no/such/cache");
    std::string dehacked = dir.File("dehacked.wad");
    wad_writer_c().Add("DEHACKED", "Patch File for DeHackEd v3.0\n").WriteTo(dehacked);
    std::string patch = dir.Write("fix.deh", "Patch File for DeHackEd v3.0\n");

    // The loose patch and the lump inside a WAD below go through the same failure. Both sit in
    // data file 0 and so name the same work file.
    KRAG_EXPECT_FATAL_NAMING(Mount({{patch, FILEKIND_DEH}}, nowhere),
                             "Cannot write the converted patch of ", "fix.deh",
                             ": " + nowhere + "/DEH_0000.zwa.tmp: No such file or directory");
    KRAG_EXPECT_FATAL_NAMING(Mount({{dehacked, FILEKIND_PWAD}}, nowhere),
                             "Cannot write the converted patch of ", "dehacked.wad",
                             ": " + nowhere + "/DEH_0000.zwa.tmp: No such file or directory");
    // The two checks above need nothing but the small files made here. The GL-node check needs a
    // real map, so without the IWAD the test ends here with what it has already shown.
    if (!krag_test::HaveFile(krag_test::FREEDOOM2))
        return;
    std::string map_wad = dir.File("map01.wad");
    WriteRealMap(map_wad);
    std::string temp = CacheName(nowhere, "map01", DirectoryBytes(map_wad));
    // For a GWA the .tmp goes before the extension, so the last four characters are swapped; for a
    // ZWA it is added at the end.
    temp.replace(temp.size() - 4, 4, ".tmp.gwa");
    KRAG_EXPECT_FATAL_NAMING(Mount({{map_wad, FILEKIND_PWAD}}, nowhere),
                             "Cannot write the GL nodes of ", "map01.wad",
                             ": " + temp + ": No such file or directory");
}

// Damaged GWA files: the whole file is replaced by what the case makes of
// a good one.
struct damage_s
{
    // Shown in the failure trace, to tell which case of the loop went wrong.
    const char *name;
    // Gets the bytes of a good GWA and returns those to write in its place. A plain function
    // pointer is enough because the lambdas in the table capture nothing.
    std::string (*damage)(const std::string &good);
    // Text that the engine's message must contain as the reason for turning the file down.
    const char *problem;
};

// Shared by the cached and the local test, which feed in the same damage and expect the same
// reason but a different outcome.
static const damage_s damages[] = {
    {"empty", [](const std::string &) { return std::string(); }, "too short for a WAD header"},
    {"truncated", [](const std::string &good) { return good.substr(0, good.size() / 2); },
     "its directory lies outside the file"},
    {"bad magic", [](const std::string &good) { return "JUNK" + good.substr(4); },
     "no IWAD or PWAD id"},
    {"garbage names",
     [](const std::string &good) {
         // Puts a control character in the first name byte of entry 0, at byte 8 of the entry.
         std::string bad = good;
         bad[(size_t)Le32At(good, 8) + 8] = '\x01';
         return bad;
     },
     "entry 0 has no proper name"},
    {"lump outside",
     [](const std::string &good) {
         // Entry 1 starts 16 bytes into the directory and its size field at byte 4 of that.
         // Setting the field's highest byte to 0x7f makes the size at least 0x7f000000, far beyond
         // the end of the file.
         std::string bad = good;
         bad[(size_t)Le32At(good, 8) + 16 + 4 + 3] = '\x7f';
         return bad;
     },
     "lies outside the file"},
    {"another level",
     [](const std::string &) {
         // This one is a well-formed WAD with proper GL lumps, so it gets past the checks of the
         // structure and is turned down for covering the wrong level.
         return wad_writer_c()
             .Add("GL_MAP02").Add("GL_VERT", "v").Add("GL_SEGS", "s").Add("GL_SSECT", "s")
             .Add("GL_NODES", "n")
             .Bytes();
     },
     "it has no GL nodes for MAP01"},
};

TEST_F(CompanionTest, DamagedCacheGwaIsBuiltAgainOnceWithAWarning)
{
    Mount({{map_wad, FILEKIND_PWAD}}, cache.Path());
    std::string gwa = data_files[1]->file_name;
    // Kept from before the loop, so each case starts from the same undamaged bytes.
    std::string good = krag_test::ReadFile(gwa);

    for (const damage_s &d : damages)
    {
        SCOPED_TRACE(d.name);
        FILE *fp = fopen(gwa.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        std::string bad = d.damage(good);
        fwrite(bad.data(), 1, bad.size(), fp);
        fclose(fp);
        // Writing the damaged file gave it the current time. With equal times it still counts as
        // current, so the engine has to open it and find the damage instead of rebuilding because
        // of its age.
        krag_test::SetFileTime(map_wad, 1000000000);
        krag_test::SetFileTime(gwa, 1000000000);

        std::string out = Printed([&] { Mount({{map_wad, FILEKIND_PWAD}}, cache.Path()); });
        std::string warning = "WARNING: The cached GL-node file " + gwa + " is unusable (";
        size_t at = out.find(warning);
        ASSERT_NE(at, std::string::npos) << out;
        // Searching from the start of the warning ties the reason to this message and not to
        // earlier output.
        EXPECT_NE(out.find(d.problem, at), std::string::npos) << out;
        EXPECT_NE(out.find("): building it again.\n", at), std::string::npos) << out;
        size_t building = out.find("Building GL Nodes for: " + map_wad + "\n");
        EXPECT_NE(building, std::string::npos);
        // The search goes on one character after the first hit, so a second build of any file
        // would be found.
        EXPECT_EQ(out.find("Building GL Nodes for: ", building + 1), std::string::npos);

        // The rebuilt file is compared by size with the first one, which rules out the damaged
        // bytes still being there in the cases that changed the length.
        EXPECT_EQ(krag_test::ReadFile(gwa).size(), good.size());
        ASSERT_EQ(W_GetNumFiles(), 2);
        EXPECT_GE(W_CheckNumForName2("GL_MAP01"), 0);
    }
    EXPECT_TRUE(NoTemporaryFiles(cache.Path()));
}

TEST_F(CompanionTest, DamagedLocalGwaIsFatalAndKept)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    Mount({{map_wad, FILEKIND_PWAD}}, cache.Path());
    std::string good = krag_test::ReadFile(data_files[1]->file_name);
    std::string local = dir.File("map01.gwa");
    // The WAD isn't written again in the loop, so its time is set once; the local file's time has
    // to be set again after each write.
    krag_test::SetFileTime(map_wad, 1000000000);
    for (const damage_s &d : damages)
    {
        SCOPED_TRACE(d.name);
        std::string bad = d.damage(good);
        FILE *fp = fopen(local.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        fwrite(bad.data(), 1, bad.size(), fp);
        fclose(fp);
        krag_test::SetFileTime(local, 1000000000);

        // A good cached GWA exists, but the damaged local file is current and therefore chosen,
        // and the engine stops instead of falling back to the cache. The mount runs in a child
        // process, so the next case starts from an unchanged parent.
        EXPECT_EXIT(Mount({{map_wad, FILEKIND_PWAD}}, cache.Path()), testing::ExitedWithCode(255),
                    krag_test::LiteralRegex("KRAG2 Error: The GL-node file " + local + " beside " +
                                            map_wad + " is unusable (") +
                        ".*" + krag_test::LiteralRegex(d.problem) + ".*" +
                        krag_test::LiteralRegex(
                            "). Remove it to have the GL nodes built into the cache."));
        // The local file must come through byte for byte, since the message leaves its removal to
        // the user.
        EXPECT_EQ(krag_test::ReadFile(local), bad);
    }
}
