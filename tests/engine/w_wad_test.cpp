// Mounting: real IWADs, lump classification by name and marker range,
// level detection, the order of the name index, loose files, untrusted
// headers and directories, and the listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/mount.h"
#include "tests/support/fatal.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

using krag_test::LumpNames;
using krag_test::Mount;
using krag_test::Printed;
using krag_test::temp_dir_c;
using krag_test::wad_writer_c;

// Goes by the file of each lump because numlumps also takes in companion files. Mounting an IWAD
// alone can add a GWA and a converted patch, whose lumps must not be counted with the IWAD's.
static int LumpsOfFile(int file)
{
    int count = 0;
    for (int i = 0; i < numlumps; i++)
        count += lumpinfo[i].file == file;
    return count;
}

TEST(WadMountTest, FreedoomIwadsMountWithTheirLevels)
{
    // The expected figures of one IWAD: lumps and levels are exact counts, so an IWAD with a
    // different directory fails here even if it mounts properly.
    struct case_s
    {
        const char *path;
        int lumps;
        int levels;
        const char *first_level;
    };
    const case_s cases[] = {
        {krag_test::FREEDOOM1, 3081, 36, "E1M1"},
        {krag_test::FREEDOOM2, 3649, 32, "MAP01"},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.path);
        if (!krag_test::HaveFile(c.path))
            GTEST_SKIP() << c.path << " is not installed";

        temp_dir_c cache;
        Mount({{c.path, FILEKIND_IWAD}}, cache.Path());

        // The IWAD is the first file given and so is data file 0, with its companions after it.
        data_file_c *iwad = data_files[0].get();
        EXPECT_EQ(iwad->kind, FILEKIND_IWAD);
        EXPECT_EQ(LumpsOfFile(0), c.lumps);
        // An ASSERT, because the next line reads the first marker and needs the list not to be
        // empty.
        ASSERT_EQ(iwad->level_markers.GetSize(), c.levels);
        EXPECT_STREQ(W_GetLumpName(iwad->level_markers[0]), c.first_level);
        // The GL levels built for this IWAD belong to the GWA's own marker list and must not turn
        // up in this one.
        for (const std::string &name : LumpNames(iwad->level_markers))
            EXPECT_NE(name.compare(0, 3, "GL_"), 0) << name;

        EXPECT_GE(iwad->wadtex.palette, 0);
        // This is the index of a data file, not a lump number: the palette comes from the IWAD.
        EXPECT_EQ(palette_datafile, 0);
        EXPECT_GE(iwad->deh_lump, 0);
        EXPECT_GT(iwad->flat_lumps.GetSize(), 100);
        EXPECT_GT(iwad->sprite_lumps.GetSize(), 100);

        // Sprites are kept sorted by name.
        std::vector<std::string> sprites = LumpNames(iwad->sprite_lumps);
        EXPECT_TRUE(std::is_sorted(sprites.begin(), sprites.end()));

        // The name index follows name, then later file, then higher kind.
        for (int i = 1; i < numlumps; i++)
        {
            // lumpmap gives the lump number at each position of the sorted index. Checking
            // neighbours is enough, since the order carries over from pair to pair.
            const lumpinfo_t &a = lumpinfo[lumpmap[i - 1]];
            const lumpinfo_t &b = lumpinfo[lumpmap[i]];
            // Limited to eight characters, the full length of a lump name.
            int cmp = strncmp(a.name, b.name, 8);
            ASSERT_LE(cmp, 0) << a.name << " before " << b.name;
            if (cmp == 0)
            {
                // The lump that should win a lookup stands first among equal names. The comparison
                // uses sort_index and not the file number, because a GWA's lumps share the index
                // of the WAD they belong to.
                ASSERT_TRUE(a.sort_index > b.sort_index ||
                            (a.sort_index == b.sort_index && a.kind >= b.kind));
            }
        }
    }
}

TEST(WadMountTest, LaterFilesOverrideAndTiesGoToTheHigherKind)
{
    temp_dir_c dir;
    std::string iwad = dir.File("base.wad");
    std::string pwad = dir.File("addon.wad");
    wad_writer_c(true).Add("PLAYPAL", "pal").Add("TEXTURE1", "iwad").Add("QSLTHING", "x").WriteTo(iwad);
    wad_writer_c()
        .Add("TEXTURE1", "pwad")
        .Add("QSLTHING", "y")
        .Add("DUP", "normal")
        .Add("F_START")
        .Add("DUP", "flat")
        .Add("F_END")
        .WriteTo(pwad);
    // Lump numbers run on from file to file: PLAYPAL 0, TEXTURE1 1 and QSLTHING 2 in the IWAD,
    // then TEXTURE1 3, QSLTHING 4, DUP 5, F_START 6, DUP 7 and F_END 8.
    Mount({{iwad, FILEKIND_IWAD}, {pwad, FILEKIND_PWAD}}, dir.Path());

    int texture1 = W_CheckNumForName2("TEXTURE1");
    EXPECT_EQ(W_GetFileForLump(texture1), 1);
    EXPECT_EQ(lumpinfo[texture1].kind, LUMPKIND_WADTEX);
    // The add-on's own record of its texture lump must agree with what the lookup by name finds.
    EXPECT_EQ(data_files[1]->wadtex.texture1, texture1);

    // Within one file the higher kind comes first: the flat.
    EXPECT_EQ(lumpinfo[W_CheckNumForName2("DUP")].kind, LUMPKIND_FLAT);

    // Definition lumps count only in add-on files.
    EXPECT_EQ(lumpinfo[0 + 2].kind, LUMPKIND_NORMAL);
    // Index 8 is the things row of the readers' table. The IWAD has a QSLTHING lump, but it isn't
    // recorded there, which leaves -1.
    EXPECT_EQ(data_files[0]->qsl_lumps[8], -1);
    EXPECT_EQ(data_files[1]->qsl_lumps[8], 4);
    EXPECT_EQ(lumpinfo[4].kind, LUMPKIND_QSL);
    EXPECT_EQ(data_files[0]->wadtex.palette, 0);
    EXPECT_EQ(palette_datafile, 0);
}

TEST(WadMountTest, MarkersAreRenamedAndRangesFillTheirLists)
{
    temp_dir_c dir;
    std::string pwad = dir.File("ranges.wad");
    wad_writer_c()
        .Add("SS_START")
        .Add("TROOA1", "s")
        .Add("SS_END")
        .Add("FF_START")
        .Add("FLOOR1", "f")
        .Add("F1_START", "not a flat")
        .Add("EMPTY")
        .Add("FF_END")
        .Add("P_START")
        .Add("S_START")
        .Add("BOTH", "b")
        .Add("S_END")
        .Add("P_END")
        .Add("C_START")
        .Add("FOGMAP", "c")
        .Add("C_END")
        .Add("TX_START")
        .Add("TXPIC", "t")
        .Add("TX_END")
        .Add("HI_START")
        .Add("HIPIC", "h")
        .Add("HI_END")
        .Add("S_SKIN1", "skin")
        .Add("OUTSIDE", "o")
        .WriteTo(pwad);
    // The first lumps are SS_START 0, TROOA1 1, SS_END 2, FF_START 3, FLOOR1 4, F1_START 5, EMPTY
    // 6 and FF_END 7, which are the numbers used below.
    Mount({{pwad, FILEKIND_PWAD}}, dir.Path());
    data_file_c *df = data_files[0].get();

    // The doubled forms SS_ and FF_ are stored under the single-letter names, so later code has
    // one spelling to look for.
    EXPECT_STREQ(W_GetLumpName(0), "S_START");
    EXPECT_STREQ(W_GetLumpName(2), "S_END");
    EXPECT_STREQ(W_GetLumpName(3), "F_START");
    EXPECT_STREQ(W_GetLumpName(7), "F_END");
    EXPECT_EQ(lumpinfo[0].kind, LUMPKIND_MARKER);

    // BOTH comes first although TROOA1 stands earlier in the file, because the sprite list is
    // sorted by name.
    EXPECT_EQ(LumpNames(df->sprite_lumps), (std::vector<std::string>{"BOTH", "TROOA1"}));
    // Two lumps inside the range are left out: F1_START, an inner marker name even though it holds
    // data, and EMPTY, which has no data.
    EXPECT_EQ(LumpNames(df->flat_lumps), (std::vector<std::string>{"FLOOR1"}));
    // BOTH lies inside a sprite range that is itself inside a patch range, so it is entered in
    // both lists.
    EXPECT_EQ(LumpNames(df->patch_lumps), (std::vector<std::string>{"BOTH"}));
    EXPECT_EQ(LumpNames(df->colmap_lumps), (std::vector<std::string>{"FOGMAP"}));
    EXPECT_EQ(LumpNames(df->tx_lumps), (std::vector<std::string>{"TXPIC"}));
    EXPECT_EQ(LumpNames(df->hires_lumps), (std::vector<std::string>{"HIPIC"}));

    struct kind_s
    {
        const char *name;
        int kind;
    };
    // A lump can be in two lists but has one kind: BOTH ends up as a patch. S_SKIN1 counts as a
    // marker although it holds data and stands outside the ranges.
    const kind_s kinds[] = {
        {"TROOA1", LUMPKIND_SPRITE}, {"FLOOR1", LUMPKIND_FLAT},   {"F1_START", LUMPKIND_NORMAL},
        {"EMPTY", LUMPKIND_NORMAL},  {"BOTH", LUMPKIND_PATCH},    {"FOGMAP", LUMPKIND_COLMAP},
        {"TXPIC", LUMPKIND_TX},      {"HIPIC", LUMPKIND_HIRES},   {"S_SKIN1", LUMPKIND_MARKER},
        {"OUTSIDE", LUMPKIND_NORMAL},
    };
    for (const kind_s &k : kinds)
        EXPECT_EQ(lumpinfo[W_CheckNumForName2(k.name)].kind, k.kind) << k.name;
}

TEST(WadMountTest, UnbalancedMarkersWarnAndRangesEndWithTheirFile)
{
    temp_dir_c dir;
    std::string first = dir.File("first.wad");
    std::string second = dir.File("second.wad");
    // The file starts with an end marker that nothing opened and finishes with a sprite range that
    // nothing closes.
    wad_writer_c().Add("F_END").Add("S_START").Add("SPRA1", "a").WriteTo(first);
    wad_writer_c().Add("SPRB1", "b").WriteTo(second);

    std::string out = Printed([&] {
        Mount({{first, FILEKIND_PWAD}, {second, FILEKIND_PWAD}}, dir.Path());
    });
    EXPECT_NE(out.find("WARNING: Unexpected F_END marker in wad.\n"), std::string::npos) << out;
    // The range left open is noticed at the end of its file, so this warning can name that file.
    EXPECT_NE(out.find("WARNING: Missing S_END marker in " + first + ".\n"), std::string::npos);
    EXPECT_EQ(lumpinfo[W_CheckNumForName2("SPRA1")].kind, LUMPKIND_SPRITE);
    // If the open range ran on into the next file, SPRB1 would become a sprite as well.
    EXPECT_EQ(lumpinfo[W_CheckNumForName2("SPRB1")].kind, LUMPKIND_NORMAL);
}

TEST(WadMountTest, LevelsAndGLLevelsAreFoundWithTheirWarnings)
{
    temp_dir_c dir;
    std::string pwad = dir.File("maps.wad");
    wad_writer_c w;
    // Writes three complete levels. The second has a name of six characters, and the third repeats
    // the first, so one usable level is left.
    for (const char *map : {"MAP01", "MAP001", "MAP01"})
        w.Add(map).Add("THINGS", "t").Add("LINEDEFS", "l").Add("SIDEDEFS", "s").Add("VERTEXES", "v");
    w.Add("GL_MAP01").Add("GL_VERT", "v").Add("GL_SEGS", "s").Add("GL_SSECT", "s").Add("GL_NODES", "n");
    // Lower-case lump names are no level.
    w.Add("MAP02").Add("things", "t").Add("linedefs", "l").Add("sidedefs", "s").Add("vertexes", "v");
    w.WriteTo(pwad);

    std::string out = Printed([&] { Mount({{pwad, FILEKIND_PWAD}}, dir.Path()); });
    EXPECT_NE(out.find("WARNING: Level name 'MAP001' is too long !!\n"), std::string::npos) << out;
    EXPECT_NE(out.find("WARNING: Duplicate level 'MAP01' ignored.\n"), std::string::npos);
    // MAP01 is listed once. MAP001 and the repeated MAP01 are dropped with a warning, MAP02
    // without one, and the GL level keeps its own entry.
    EXPECT_EQ(LumpNames(data_files[0]->level_markers),
              (std::vector<std::string>{"MAP01", "GL_MAP01"}));
    // Every level has its GL nodes inside, so no GL-node file was added.
    EXPECT_EQ(W_GetNumFiles(), 1);
}

TEST(WadMountTest, ConvertedPatchFilesHaveNoLevels)
{
    temp_dir_c dir;
    std::string zwa = dir.File("patch.zwa");
    wad_writer_c()
        .Add("MAP01").Add("THINGS", "t").Add("LINEDEFS", "l").Add("SIDEDEFS", "s").Add("VERTEXES", "v")
        .Add("QSLTHING", "things")
        .WriteTo(zwa);
    // The same lumps in a PWAD would make a level; here the file kind alone decides that MAP01 is
    // not looked at as one.
    Mount({{zwa, FILEKIND_ZWA}}, dir.Path());
    EXPECT_EQ(data_files[0]->level_markers.GetSize(), 0);
    // QSLTHING is the sixth lump, number 5, and is still recorded, so leaving out the levels does
    // not affect the definitions.
    EXPECT_EQ(data_files[0]->qsl_lumps[8], 5);
}

TEST(WadMountTest, LooseFilesBecomeOneLumpEach)
{
    temp_dir_c dir;
    std::string readme = dir.Write("readme.txt", "hello");
    std::string things = dir.Write("mythings.qsl", "// things\n<THINGS>\n[IMP:3001]\n");
    std::string script = dir.Write("level.rts", "START_MAP map01");
    std::string patch = dir.Write("fix.deh", "Patch File for DeHackEd v3.0\n");
    std::string empty = dir.Write("empty.lmp", "");
    // The data files become readme 0, things 1, script 2, patch 3, its converted file 4 and empty
    // 5. The converted file slips in directly behind its patch and moves the later ones up by one.
    Mount({{readme, FILEKIND_LUMP}, {things, FILEKIND_QSL}, {script, FILEKIND_RTS},
           {patch, FILEKIND_DEH}, {empty, FILEKIND_LUMP}},
          dir.Path());

    int readme_lump = W_CheckNumForName2("README");
    ASSERT_GE(readme_lump, 0);
    EXPECT_EQ(W_LumpLength(readme_lump), 5);
    // A loose file has no header, so its lump starts at byte 0 and its length is that of the file.
    EXPECT_EQ(lumpinfo[readme_lump].position, 0);
    EXPECT_EQ(W_GetFileName(readme_lump), nullptr);  // not a WAD

    // The definition file is named by its top tag and read as the thing kind.
    EXPECT_GE(data_files[1]->qsl_lumps[8], 0);
    EXPECT_STREQ(W_GetLumpName(data_files[1]->qsl_lumps[8]), "QSLTHING");

    // The script has no lump; the patch is mounted, then its converted file.
    EXPECT_EQ(data_files[2]->kind, FILEKIND_RTS);
    // The original patch remains as a lump named after its file, next to the converted one.
    EXPECT_GE(W_CheckNumForName2("FIX"), 0);
    EXPECT_EQ(data_files[4]->kind, FILEKIND_ZWA);
    EXPECT_EQ(data_files[5]->kind, FILEKIND_LUMP);
    // An empty file still gets its lump, with length 0.
    EXPECT_EQ(W_LumpLength(W_CheckNumForName2("EMPTY")), 0);

    // The MD5 of a loose file is that of its bytes.
    plib::md5hash_c hello(reinterpret_cast<const unsigned char *>("hello"), 5);
    EXPECT_EQ(memcmp(data_files[0]->md5.hash, hello.hash, 16), 0);
}

// A directory entry holds the name upper-cased and then zeros, whatever the
// name's length and whatever follows its end in the file.
TEST(WadMountTest, ShortNamesArePaddedWithZeros)
{
    // In the last case the string is built with an explicit length of 8, as it would otherwise end
    // at the zero and lose the bytes behind it that the test is about.
    struct case_s
    {
        std::string stored;  // the directory's 8 bytes, or fewer
        // One byte longer than a name, for the terminator. Elements missing from the initialiser
        // are zero, so {'A', 'B'} stands for AB and seven zeros.
        const char expected[9];
    };
    // Each name shorter than the one before, which would show through.
    const case_s cases[] = {
        {"exactly8", {'E', 'X', 'A', 'C', 'T', 'L', 'Y', '8'}},
        {"Mix3d", {'M', 'I', 'X', '3', 'D'}},
        {"ab", {'A', 'B'}},
        {std::string("a\0zzzzzz", 8), {'A'}},
    };
    temp_dir_c dir;
    wad_writer_c wad;
    for (const case_s &c : cases)
        wad.Add(c.stored, "data");
    std::string path = dir.File("names.wad");
    wad.WriteTo(path);
    Mount({{path, FILEKIND_PWAD}}, dir.Path());

    // Protects the indexing of cases in the loop, which runs up to numlumps.
    ASSERT_EQ(numlumps, static_cast<int>(std::size(cases)));
    for (int i = 0; i < numlumps; i++)
    {
        SCOPED_TRACE(cases[i].expected);
        // memcmp looks at all nine bytes. A string comparison would stop at the first zero and
        // miss leftovers behind it, such as the end of MIX3D after AB.
        EXPECT_EQ(memcmp(lumpinfo[i].name, cases[i].expected, 9), 0)
            << std::string(lumpinfo[i].name, 9);
    }
}

// File names are not lump names: a long one is cut to 8 characters, made
// unique among the loose files when the cut name is taken, and a patch with
// a long name is converted like any other.
TEST(WadMountTest, LongFileNamesGiveUniqueLumpNames)
{
    temp_dir_c dir;
    std::string first = dir.Write("my_long_patch_name.deh", "Patch File for DeHackEd v3.0\n");
    std::string second = dir.Write("my_long_patch_other.bex", "Patch File for DeHackEd v3.0\n");
    std::string third = dir.Write("My_Long_Lump_Three.lmp", "3");
    std::string exact = dir.Write("exactly8.lmp", "8");
    std::string longer = dir.Write("exactly8andmore.lmp", "9");
    Mount({{first, FILEKIND_DEH}, {second, FILEKIND_DEH}, {third, FILEKIND_LUMP},
           {exact, FILEKIND_LUMP}, {longer, FILEKIND_LUMP}},
          dir.Path());

    std::vector<std::string> names;
    // The converted patches add lumps of their own in between, which are left out so that the list
    // holds just the names made from file names.
    for (int i = 0; i < numlumps; i++)
        if (data_files[lumpinfo[i].file]->kind != FILEKIND_ZWA)
            names.push_back(lumpinfo[i].name);
    // A taken name is cut to six characters and given ~ and a number, which keeps it at eight:
    // MY_LONG_ is followed by MY_LON~1 and MY_LON~2. EXACTLY8 fits as it is, so the longer name
    // after it is the one that changes.
    EXPECT_EQ(names, (std::vector<std::string>{"MY_LONG_", "MY_LON~1", "MY_LON~2", "EXACTLY8",
                                               "EXACTL~1"}));
    EXPECT_EQ(data_files[1]->kind, FILEKIND_ZWA);
    // Each patch is followed by its converted file, so the second patch is file 2 and its ZWA file
    // 3.
    EXPECT_EQ(data_files[3]->kind, FILEKIND_ZWA);
}

// A WAD whose header says `count` lumps at `offset`, followed by `body`.
static std::string RawWad(const char *magic, int count, int offset, const std::string &body = "")
{
    // Nothing is checked here, so the header can contradict the body. The header takes 12 bytes,
    // which puts the body at offset 12.
    return std::string(magic, 4) + krag_test::Le32(count) + krag_test::Le32(offset) + body;
}

TEST(WadMountDeathTest, BadFilesAndHeadersAreFatalNamingTheFile)
{
    temp_dir_c dir;
    // One proper directory entry of 16 bytes: offset 12, size 0 and the name A. With the header it
    // makes a file of 28 bytes.
    std::string entry = krag_test::Le32(12) + krag_test::Le32(0) + std::string("A\0\0\0\0\0\0\0", 8);
    struct case_s
    {
        const char *name;
        std::string bytes;
        const char *message;
    };
    // With one entry the file ends at byte 28. A count of 2 would need 44 bytes, and an offset of
    // 13 would need 29. The count of 200000000 asks for 3200000000 bytes of directory, more than a
    // signed 32-bit number holds, so it must be refused without overflowing. The literal of
    // short.wad ends at its zero, giving 5 bytes.
    const case_s cases[] = {
        {"magic.wad", RawWad("JWAD", 0, 12), " doesn't have IWAD or PWAD id"},
        {"short.wad", "PWAD\1\0", " is too short for a WAD header"},
        {"negative.wad", RawWad("PWAD", -1, 12), " has a bad lump count (-1)"},
        {"count.wad", RawWad("PWAD", 2, 12, entry), " has a bad lump count (2)"},
        {"huge.wad", RawWad("PWAD", 200000000, 12, entry), " has a bad lump count (200000000)"},
        {"below.wad", RawWad("PWAD", 1, -4, entry), " has a bad directory offset (-4)"},
        {"beyond.wad", RawWad("PWAD", 1, 13, entry), " has a bad directory offset (13)"},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write(c.name, c.bytes);
        // The path contains the temporary directory, so the message is matched in parts around the
        // file name.
        KRAG_EXPECT_FATAL_NAMING(Mount({{path, FILEKIND_PWAD}}, dir.Path()), "Wad file ", c.name,
                                 c.message);
    }

    KRAG_EXPECT_FATAL_NAMING(Mount({{dir.File("missing.wad"), FILEKIND_PWAD}}, dir.Path()),
                             "Couldn't open file ", "missing.wad",
                             ": No such file or directory");
    KRAG_EXPECT_FATAL(Mount({}, dir.Path()), "W_InitMultipleFiles: no files found!");
    std::string script = dir.Write("only.rts", "x");
    // A script brings no lump, so mounting one alone leaves the directory empty and ends in the
    // same error as no files at all.
    KRAG_EXPECT_FATAL(Mount({{script, FILEKIND_RTS}}, dir.Path()),
                      "W_InitMultipleFiles: no files found!");
}

TEST(WadMountTest, EntriesOutsideTheFileMountAndAreCheckedWhenRead)
{
    temp_dir_c dir;
    std::string body = "abcd";
    std::string directory;
    const char *names[] = {"GOOD", "MARKER", "PASTEND", "NEGSIZE"};
    // Offset and size of each entry. The file is 80 bytes long, so PASTEND would end at 114.
    // MARKER points far outside but has size 0, and NEGSIZE has a valid offset with a negative
    // size.
    const int fields[][2] = {{12, 4}, {99999, 0}, {14, 100}, {12, -5}};
    for (int i = 0; i < 4; i++)
    {
        std::string name(names[i]);
        name.resize(8, '\0');
        directory += krag_test::Le32(fields[i][0]) + krag_test::Le32(fields[i][1]) + name;
    }
    // The directory starts at 16, after the 12 bytes of the header and the 4 of the body.
    std::string path = dir.Write("odd.wad", RawWad("PWAD", 4, 16, body + directory));
    Mount({{path, FILEKIND_PWAD}}, dir.Path());
    EXPECT_EQ(numlumps, 4);

    int length = -1;
    // Reading no bytes never touches the file, so the wild offset of an empty lump does no harm
    // and the read succeeds.
    char *data = W_ReadLumpAlloc(W_GetNumForName2("MARKER"), &length);
    EXPECT_EQ(length, 0);
    delete[] data;

    KRAG_EXPECT_FATAL_NAMING(W_CacheLumpName2("PASTEND"), "Lump 2 (PASTEND) lies outside its file ",
                             "odd.wad", " (offset 14, size 100)");
    KRAG_EXPECT_FATAL_NAMING(W_ReadLumpAlloc(3, &length), "Lump 3 (NEGSIZE) lies outside its file ",
                             "odd.wad", " (offset 12, size -5)");
    // Opening a window makes the same check as reading, so the program stops before there is an
    // object to delete.
    KRAG_EXPECT_FATAL(delete W_OpenLump("PASTEND"), "Lump 2 (PASTEND) lies outside its file");
}

TEST(WadMountTest, ListingsShowFilesAndFilteredLumps)
{
    temp_dir_c dir;
    std::string iwad = dir.File("base.wad");
    std::string pwad = dir.File("addon.wad");
    wad_writer_c(true).Add("FLATX", "1234").WriteTo(iwad);
    wad_writer_c().Add("MYFLAT", "12").Add("OTHER", "1").WriteTo(pwad);
    Mount({{iwad, FILEKIND_IWAD}, {pwad, FILEKIND_PWAD}}, dir.Path());

    // Files are numbered from 1 in the listing, one more than their index in data_files.
    EXPECT_EQ(Printed(W_ShowFiles), "File list:\n"
                                    "  1 iwad \"" + iwad + "\"\n"
                                    "  2 pwad \"" + pwad + "\"\n");
    // File 2 is the add-on. The filter matches anywhere in the name, so MYFLAT fits, OTHER
    // doesn't, and FLATX is left out because it is in the other file. MYFLAT is the second lump,
    // in the second file and two bytes long, and it starts right behind the 12-byte header.
    EXPECT_EQ(Printed([] { W_ShowLumps(2, "FLAT"); }),
              "Lump list:\n"
              "    2 MYFLAT     2 normal       2 @ 0x0000000c\n"
              "Total: 1\n");
    EXPECT_EQ(Printed([] { W_ShowLumps(0, ""); }).substr(0, 10), "Lump list:");
    // File 0 stands for no choice of file and a null filter for no choice of name, so the three
    // lumps of both files are counted.
    EXPECT_NE(Printed([] { W_ShowLumps(0, nullptr); }).find("Total: 3\n"), std::string::npos);
}
