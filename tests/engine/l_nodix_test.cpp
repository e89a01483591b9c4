// The engine's glue to the nodes builder: a GWA build with the engine's
// settings, its log lines, and fatal builder errors.
#include <gtest/gtest.h>

#include "src/system/i_system.h"
#include "src/engine/l_nodix.h"
#include "tests/support/fatal.h"
#include "tests/support/gwa_validator.h"
#include "tests/support/map_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

namespace
{
class NodixGlueTest : public testing::Test
{
protected:
    // The builder's messages go to the global logfile, so each test points it at a file in its own
    // directory and can compare the whole log.
    void SetUp() override { logfile = fopen(dir.File("KRAG2.log").c_str(), "w"); }
    void TearDown() override { I_SystemShutdown(); }

    std::string Log() const
    {
        // The file is read back by name, not through this stream, so lines still in the stream's
        // buffer have to be written out first.
        fflush(logfile);
        return krag_test::ReadFile(dir.File("KRAG2.log"));
    }
    std::string MapWad(const std::string &name) const
    {
        // The content is the same small MAP01 whatever the name, so a test can let the file name
        // alone decide the outcome, as with maps.gwa below.
        krag_test::wad_writer_c wad;
        krag_test::map_builder_c({"aaaa", "a..a", "aaab"}).AddTo(wad, "MAP01");
        return dir.Write(name, wad.Bytes());
    }

    krag_test::temp_dir_c dir;
};

TEST_F(NodixGlueTest, BuildsAVersionTwoFastGwa)
{
    std::string wad = MapWad("maps.wad"), gwa = dir.File("maps-123456.gwa");
    ASSERT_TRUE(NB_BuildNodes(wad.c_str(), gwa.c_str()));
    std::string log = Log();
    EXPECT_NE(log.find("LOADING, PLEASE WAIT.maps.wad: Building GL nodes on MAP01\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("NODIX: Opened PWAD file : " + wad + "\n"), std::string::npos);

    auto levels = krag_test::CollectLevels(krag_test::ReadWadLumps(wad),
                                           krag_test::ReadWadLumps(gwa));
    ASSERT_EQ(levels.size(), 1u);
    // The built level's marker records the options used, which lets the test read back the
    // settings the engine passed.
    const std::string &marker = levels["MAP01"]["GL_MARKER"];
    EXPECT_NE(marker.find("OPTIONS=-v2 -factor 11 -f\n"), std::string::npos);
    EXPECT_TRUE(krag_test::ValidateLevel(levels["MAP01"], krag_test::NODES_GL, {}).empty());
}

TEST_F(NodixGlueTest, FailuresAreLoggedAndReturnFalse)
{
    // The two calls fail at different stages: the name ending in .gwa is refused by the parameter
    // check, the absent file only when the build tries to open it. Both return false and the
    // program goes on.
    std::string wad = MapWad("maps.gwa");
    EXPECT_FALSE(NB_BuildNodes(wad.c_str(), dir.File("out.gwa").c_str()));
    std::string missing = dir.File("none.wad");
    EXPECT_FALSE(NB_BuildNodes(missing.c_str(), dir.File("out.gwa").c_str()));
    EXPECT_EQ(Log(), "NODIX: Param Check FAILED:\n"
                     "NODIX: - Input file cannot be GWA (contains nothing to build)\n"
                     "NODIX: Building FAILED:\n"
                     "NODIX: - Cannot open WAD file: " + missing + "\n\n");
}

TEST_F(NodixGlueTest, LevelTextNamesTheWadFile)
{
    krag_build_funcs.display_open(DIS_BUILDPROGRESS);
    krag_build_funcs.display_setBarText(2, "File: maps.wad");
    krag_build_funcs.display_setBarText(1, "Building GL nodes on MAP01");
    // Bar text 2 only sets the name put before the next level text. With a directory, what follows
    // the last separator is kept; a bare name keeps the space after the colon, hence the extra
    // space in the first expected line.
    krag_build_funcs.display_setBarText(2, "File: C:\\games\\maps.wad");
    krag_build_funcs.display_setBarText(1, "Building GL nodes on MAP02");
    // In this mode bar text 1 is logged as it comes, without the remembered file name.
    krag_build_funcs.display_open(DIS_FILEPROGRESS);
    krag_build_funcs.display_setBarText(1, "Reading: x.wad");
    EXPECT_EQ(Log(), "LOADING, PLEASE WAIT. maps.wad: Building GL nodes on MAP01\n"
                     "LOADING, PLEASE WAIT.maps.wad: Building GL nodes on MAP02\n"
                     "LOADING, PLEASE WAIT.Reading: x.wad\n");
}

TEST_F(NodixGlueTest, ALineHandedOverInPiecesGetsOnePrefix)
{
    // The prefix belongs to a line, not to a call: the second piece continues the first and gets
    // none, an empty line gets none, and two lines in one call get one each.
    krag_build_funcs.print_msg("MAP12   : ");
    krag_build_funcs.print_msg("Number of GL segs overflowed the original limit.\n");
    krag_build_funcs.print_msg("\n");
    krag_build_funcs.print_msg("first\nsecond\n");
    EXPECT_EQ(Log(), "NODIX: MAP12   : Number of GL segs overflowed the original limit.\n"
                     "\n"
                     "NODIX: first\nNODIX: second\n");
}

TEST_F(NodixGlueTest, FatalBuilderErrorEndsTheProgram)
{
    krag_test::wad_writer_c wad;
    // The lumps are added by name only, so the builder recognises a level but finds no vertices in
    // it.
    for (const char *n : {"MAP01", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"})
        wad.Add(n);
    std::string path = dir.Write("broken.wad", wad.Bytes());
    KRAG_EXPECT_FATAL(NB_BuildNodes(path.c_str(), dir.File("broken.gwa").c_str()),
                      "Building nodes failed: \nError: *** Couldn't find any Vertices ***");
}

// A host whose fatal-error handler unwinds (the fuzz targets feed one
// input after another) gets a clean builder for its next build: the sanitizer
// build's leak check at exit sees what an interrupted build left behind.
struct unwound_error_s
{
    std::string message;
    bool internal;
};

static void ThrowError(const char *message, bool internal)
{
    // The throw carries control out through the builder's frames to the test's catch, where the
    // usual handling would end the program.
    throw unwound_error_s{message, internal};
}

TEST_F(NodixGlueTest, BuildAfterAnUnwoundFatalErrorStartsClean)
{
    krag_test::wad_writer_c broken;
    for (const char *n : {"MAP01", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"})
        broken.Add(n);
    std::string broken_path = dir.Write("broken.wad", broken.Bytes());

    I_SetErrorHandler(ThrowError);
    // The second failure has to produce exactly the text of the first, so nothing of an
    // interrupted build may linger in the next message.
    for (int round = 0; round < 2; round++)
    {
        try
        {
            NB_BuildNodes(broken_path.c_str(), dir.File("broken.gwa").c_str());
            ADD_FAILURE() << "the broken level built";
        }
        catch (const unwound_error_s &error)
        {
            EXPECT_EQ(error.message,
                      "Building nodes failed: \nError: *** Couldn't find any Vertices ***\n\n\n");
            // Bad input is reported as not internal; the failed assertion below is the opposite
            // case.
            EXPECT_FALSE(error.internal);
        }
    }
    std::string wad = MapWad("maps.wad"), gwa = dir.File("maps.gwa");
    bool built = NB_BuildNodes(wad.c_str(), gwa.c_str());

    bool internal = false;
    try
    {
        // A successful build makes this assertion fail on purpose, so the handler throws with
        // internal set. Had the build failed, the assertion would hold and internal would stay
        // false.
        SYS_ASSERT(!built);
    }
    catch (const unwound_error_s &error)
    {
        internal = error.internal;
    }
    // The throwing handler is global and must be gone before an ASSERT can leave the test, which
    // is why the result was stored and is checked only afterwards.
    I_SetErrorHandler(nullptr);

    ASSERT_TRUE(built);
    EXPECT_TRUE(internal) << "a failed internal check is told apart";
    auto levels = krag_test::CollectLevels(krag_test::ReadWadLumps(wad),
                                           krag_test::ReadWadLumps(gwa));
    EXPECT_TRUE(krag_test::ValidateLevel(levels["MAP01"], krag_test::NODES_GL, {}).empty());
}
}
