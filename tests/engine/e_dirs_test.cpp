// Directories, IWAD identification, command-line data files and the
// resource WAD's version check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "plib/filesys.h"
#include "src/engine/e_dirs.h"
#include "src/engine/m_argv.h"
#include "tests/support/mount.h"
#include "tests/support/args.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

using krag_test::Printed;
using krag_test::SetArguments;
using krag_test::temp_dir_c;
using krag_test::wad_writer_c;

// The environment variable for the test's duration.
class scoped_env_c
{
public:
    // A null value removes the variable. The old text is copied before the change, because setenv
    // may invalidate the pointer that getenv returned.
    scoped_env_c(const char *name, const char *value) : name(name)
    {
        const char *old = getenv(name);
        // Kept apart from the text, so that a variable that was set but empty is not confused with
        // one that was unset.
        had = old != nullptr;
        if (had)
            saved = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scoped_env_c()
    {
        if (had)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char *name;
    bool had;
    std::string saved;
};

// The files queued so far, as mounting them shows: (name, kind).
static std::vector<std::pair<std::string, int>> MountQueued()
{
    // Mounting fills data_files from the queue, so this has to run before the loop. A file made
    // while mounting, such as a converted patch, appears in the result as well.
    W_InitMultipleFiles();
    std::vector<std::pair<std::string, int>> files;
    for (const auto &df : data_files)
        files.push_back({df->file_name, df->kind});
    return files;
}

TEST(DirectoriesTest, HomeOptionAndItsSubdirectories)
{
    temp_dir_c dir;
    std::string home = dir.File("home");
    ASSERT_TRUE(plib::FS_MakeDir(home.c_str()));
    // A plain -config name is placed in the home directory, while the absolute path further down
    // is used unchanged. Without -qsl, the definitions directory is derived from the game
    // directory.
    SetArguments({"krag2", "-home", home.c_str(), "-game", dir.Path().c_str(), "-config", "my.cfg"});
    InitDirectories();

    EXPECT_EQ(home_dir, home);
    EXPECT_EQ(game_dir, dir.Path());
    EXPECT_EQ(qsl_dir, dir.Path() + "/vorn_qsl");
    EXPECT_EQ(cfgfile, home + "/my.cfg");
    EXPECT_EQ(cache_dir, home + "/cache");
    EXPECT_EQ(save_dir, home + "/savegame");
    EXPECT_EQ(shot_dir, home + "/screenshots");
    for (const std::string &sub : {cache_dir, save_dir, shot_dir})
        EXPECT_TRUE(plib::FS_IsDir(sub.c_str())) << sub;

    // The -qsl value is used just as given, not joined to any directory.
    SetArguments({"krag2", "-home", home.c_str(), "-config", "/etc/krag.cfg", "-qsl", "defs"});
    InitDirectories();
    EXPECT_EQ(cfgfile, "/etc/krag.cfg");
    EXPECT_EQ(qsl_dir, "defs");
}

TEST(DirectoriesTest, HomeVariableGetsItsOwnDirectoryOrTheCurrentOne)
{
    temp_dir_c dir;
    {
        // Neither "user" nor "deep" exists yet, so the missing parents have to be created along
        // with .krag2.
        scoped_env_c home("HOME", dir.File("user/deep").c_str());
        SetArguments({"krag2"});
        InitDirectories();
        EXPECT_EQ(home_dir, dir.File("user/deep/.krag2"));
        EXPECT_TRUE(plib::FS_IsDir(home_dir.c_str()));
        EXPECT_EQ(cfgfile, dir.File("user/deep/.krag2/KRAG2.cfg"));
    }
    {
        // With no HOME at all, the current directory itself becomes the home, without a .krag2
        // below it.
        scoped_env_c home("HOME", nullptr);
        SetArguments({"krag2"});
        InitDirectories();
        EXPECT_EQ(home_dir, ".");
        EXPECT_EQ(cfgfile, "./KRAG2.cfg");
    }
}

TEST(DirectoriesTest, ParmsFileGoesRightAfterTheGameOption)
{
    temp_dir_c dir;
    dir.Write("parms", "-fast -skill 3");
    // The home is the temporary directory too, so whatever is created there disappears with it.
    SetArguments({"krag2", "-home", dir.Path().c_str(), "-game", dir.Path().c_str(), "-warp", "2"});
    InitDirectories();
    std::vector<std::string> args;
    for (int i = 0; i < M_GetArgCount(); i++)
        args.push_back(M_GetArgument(i));
    // The three words from the file land between the -game value and -warp, not at the end of the
    // list.
    EXPECT_EQ(args, (std::vector<std::string>{"krag2", "-home", dir.Path(), "-game", dir.Path(),
                                              "-fast", "-skill", "3", "-warp", "2"}));
}

// Without a -game value the game directory is the program's own (the
// current directory), and the "parms" options go where they cannot come
// between an option and its value: after the program name, or after a
// -game that is the last argument.
TEST(DirectoriesTest, ParmsFileWithoutAGameDirectory)
{
    temp_dir_c dir;
    dir.Write("parms", "-fast -skill 3");
    // No -home is given in these cases, so this keeps the home directory inside the temporary one.
    scoped_env_c home("HOME", dir.Path().c_str());
    // With a null buffer getcwd allocates the result, which is why it is freed at the end.
    char *old_dir = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);

    using args_t = std::vector<std::string>;
    struct case_s
    {
        std::initializer_list<const char *> given;
        args_t expected;
    };
    const case_s cases[] = {
        {{"krag2", "-warp", "2"}, {"krag2", "-fast", "-skill", "3", "-warp", "2"}},
        {{"krag2", "-warp", "2", "-game"}, {"krag2", "-warp", "2", "-game", "-fast", "-skill", "3"}},
    };
    for (const case_s &c : cases)
    {
        // Installed anew for each case, since InitDirectories inserts the words of the parms file
        // into the argument list.
        SetArguments(c.given);
        InitDirectories();
        args_t args;
        for (int i = 0; i < M_GetArgCount(); i++)
            args.push_back(M_GetArgument(i));
        EXPECT_EQ(args, c.expected);
        EXPECT_EQ(game_dir, ".");
    }

    // The working directory belongs to the whole process, so it is put back for later tests,
    // before the temporary directory is removed. EXPECT rather than ASSERT lets the free below run
    // even on failure.
    EXPECT_EQ(chdir(old_dir), 0);
    free(old_dir);
}

// Gives each test two new directories: one with two IWADs, the other with the resource WAD and
// serving as both game and cache directory. The globals are set directly, without InitDirectories.
// As the directories are made per test, files that one test adds are not seen by the next.
class IdentifyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        wad_writer_c(true).Add("PLAYPAL", "p").WriteTo(iwads.File("freedoom1.wad"));
        wad_writer_c(true).Add("PLAYPAL", "p").WriteTo(iwads.File("vorn2.wad"));
        wad_writer_c().Add("KRAGVER", "7.0").WriteTo(game.File("KRAG2.wad"));
        game_dir = game.Path();
        cache_dir = game.Path();
    }

    temp_dir_c iwads;
    temp_dir_c game;
};

TEST_F(IdentifyTest, SearchesTheBuiltInNamesAndFindsTheResourceWad)
{
    // Both variables are cleared so that the user's own settings cannot add places to the search.
    scoped_env_c wad_dir("VORNWADDIR", nullptr);
    scoped_env_c wad_path("VORNWADPATH", nullptr);
    SetArguments({"krag2", "-iwad", iwads.Path().c_str()});
    IdentifyVersion();
    // The base name has neither directory nor extension. Both IWADs are in the directory given,
    // and vorn2 is taken ahead of freedoom1.
    EXPECT_EQ(iwad_base, "vorn2");
    EXPECT_EQ(MountQueued(), (std::vector<std::pair<std::string, int>>{
                                 {iwads.File("vorn2.wad"), FILEKIND_IWAD},
                                 {game.File("KRAG2.wad"), FILEKIND_KRAG}}));

    // A bare name gets ".wad" and is looked for in VORNWADDIR; the resource
    // WAD beside the IWAD comes first.
    wad_writer_c().Add("KRAGVER", "7.0").WriteTo(iwads.File("KRAG2.wad"));
    // A second object for the same variable. Destruction runs in reverse order, so this one
    // restores the unset state and the first then restores the user's value.
    scoped_env_c env_dir("VORNWADDIR", iwads.Path().c_str());
    SetArguments({"krag2", "-iwad", "freedoom1"});
    IdentifyVersion();
    EXPECT_EQ(iwad_base, "freedoom1");
    EXPECT_EQ(MountQueued(), (std::vector<std::pair<std::string, int>>{
                                 {iwads.File("freedoom1.wad"), FILEKIND_IWAD},
                                 {iwads.File("KRAG2.wad"), FILEKIND_KRAG}}));

    // A name with a directory part is taken as it is.
    std::string given = iwads.File("freedoom1.wad");
    SetArguments({"krag2", "-iwad", given.c_str()});
    IdentifyVersion();
    EXPECT_EQ(MountQueued()[0].first, given);
}

// After the IWAD and game directories come the places packages install
// IWADs, then the user's XDG data directories; a bare -iwad name is looked
// for in the same places after the IWAD directory.
TEST_F(IdentifyTest, SearchGoesOnToInstalledAndUserDataDirectories)
{
    temp_dir_c empty, installed, data_home, data_dir;
    // The list of install directories is a global, so it is saved here and put back at the end for
    // the other tests.
    std::vector<std::string> saved_install = iwad_install_dirs;
    // The first entry does not exist; the search has to pass over it and reach the second.
    iwad_install_dirs = {empty.File("none"), installed.Path()};
    scoped_env_c wad_dir("VORNWADDIR", empty.Path().c_str());
    scoped_env_c wad_path("VORNWADPATH", nullptr);
    scoped_env_c xdg_home("XDG_DATA_HOME", data_home.Path().c_str());
    // The double colon leaves an empty element in the list, and the search must still get to the
    // directory behind it.
    std::string dirs = empty.Path() + "::" + data_dir.Path();
    scoped_env_c xdg_dirs("XDG_DATA_DIRS", dirs.c_str());

    // The directories are made one level at a time, parent first.
    ASSERT_TRUE(plib::FS_MakeDir(data_home.File("games").c_str()));
    ASSERT_TRUE(plib::FS_MakeDir(data_home.File("games/doom").c_str()));
    ASSERT_TRUE(plib::FS_MakeDir(data_dir.File("games").c_str()));
    ASSERT_TRUE(plib::FS_MakeDir(data_dir.File("games/doom").c_str()));
    wad_writer_c(true).Add("PLAYPAL", "p").WriteTo(installed.File("freedoom2.wad"));
    wad_writer_c(true).Add("PLAYPAL", "p").WriteTo(data_home.File("games/doom/mine.wad"));
    wad_writer_c(true).Add("PLAYPAL", "p").WriteTo(data_dir.File("games/doom/vorn2.wad"));
    wad_writer_c(true).Add("PLAYPAL", "p").WriteTo(data_dir.File("games/doom/other.wad"));

    struct case_s
    {
        std::initializer_list<const char *> args;
        std::string found;
    };
    const case_s cases[] = {
        // The installed freedoom2 is found before a better name in a data
        // directory: places come first, names second.
        {{"krag2"}, installed.File("freedoom2.wad")},
        {{"krag2", "-iwad", "mine"}, data_home.File("games/doom/mine.wad")},
        {{"krag2", "-iwad", "other.wad"}, data_dir.File("games/doom/other.wad")},
        {{"krag2", "-iwad", "freedoom2"}, installed.File("freedoom2.wad")},
    };
    // "mine" gets its extension added, while "other.wad" already has one and is looked for
    // unchanged. Neither is a name the search would need to know.
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.found);
        SetArguments(c.args);
        IdentifyVersion();
        // The IWAD is mounted first, so the front entry tells which one was chosen.
        EXPECT_EQ(MountQueued()[0].first, c.found);
    }
    iwad_install_dirs = saved_install;
}

// The fast style forks the child from the running test, so both sides see the same temporary
// paths. The threadsafe style would run the test again from the start, with other directory names
// that would not match the expected message.
TEST_F(IdentifyTest, MissingIwadsAndResourceWadAreFatal)
{
    // The messages name this process's temporary directories.
    GTEST_FLAG_SET(death_test_style, "fast");
    temp_dir_c empty;
    std::vector<std::string> saved_install = iwad_install_dirs;
    iwad_install_dirs = {empty.File("installed")};
    scoped_env_c xdg_home("XDG_DATA_HOME", empty.File("home").c_str());
    scoped_env_c xdg_dirs("XDG_DATA_DIRS", empty.File("data").c_str());

    scoped_env_c wad_dir("VORNWADDIR", iwads.Path().c_str());
    SetArguments({"krag2", "-iwad", "nosuch"});
    KRAG_EXPECT_FATAL(IdentifyVersion(), "IdentifyVersion: Unable to add specified 'nosuch.wad'; "
                                         "looked in:\n  " + iwads.Path() + "\n  " +
                                         empty.File("installed") + "\n");

    // The message says where it looked and how to name the IWAD.
    SetArguments({"krag2", "-iwad", empty.Path().c_str()});
    // VORNWADDIR still names a directory with two IWADs, so this fails only because the -iwad
    // directory is searched in its place. That directory is also the game directory here, yet the
    // message lists it once.
    KRAG_EXPECT_FATAL({
        game_dir = empty.Path();
        IdentifyVersion();
    }, "IdentifyVersion: No IWADS found!\nLooked in:\n  " + empty.Path() + "\n  " +
           empty.File("installed") + "\n  " + empty.File("home/games/doom") + "\n  " +
           empty.File("data/games/doom") + "\nName the IWAD with -iwad <file>");

    // Now the IWAD is found through VORNWADDIR, but there is no KRAG2.wad beside it or in the
    // empty game directory, so the start fails one step later.
    SetArguments({"krag2"});
    KRAG_EXPECT_FATAL({
        game_dir = empty.Path();
        IdentifyVersion();
    }, "IdentifyVersion: Could not find required KRAG2.wad!");
    iwad_install_dirs = saved_install;
}

TEST(CommandLineFilesTest, KindsComeFromTheExtensionsAndOptions)
{
    temp_dir_c game;
    game_dir = game.Path();
    // Converted patches are written to the cache directory, so this keeps them in the temporary
    // one.
    cache_dir = game.Path();
    wad_writer_c().Add("THING", "x").WriteTo(game.File("addon.wad"));
    game.Write("nodes.gwa", "loose");
    game.Write("defs.QSL", "<THINGS>\n");
    game.Write("map.rts", "script");
    game.Write("notes.txt", "script too");
    game.Write("extra.lmp", "lump");
    std::string patch = game.Write("fix.bex", "Patch File for DeHackEd v3.0\n");

    // Names before the first option count as files, and -file or -script takes names up to the
    // next option, so the "1" after -warp is not a file. After -script even notes.txt is a script.
    // Extensions ignore case, as defs.QSL shows.
    SetArguments({"krag2", "addon.wad", "nodes.gwa", "-file", "defs.QSL", "extra.lmp", "-warp", "1",
                  "-script", "map.rts", "notes.txt", "-deh", patch.c_str()});
    AddCommandLineFiles();
    // Bare names are found in the game directory. The patch is at index 6, counting from 0, and
    // the file converted from it carries that number, DEH_0006.zwa, and follows it in the list.
    EXPECT_EQ(MountQueued(), (std::vector<std::pair<std::string, int>>{
                                 {game.File("addon.wad"), FILEKIND_PWAD},
                                 {game.File("nodes.gwa"), FILEKIND_LUMP},
                                 {game.File("defs.QSL"), FILEKIND_QSL},
                                 {game.File("extra.lmp"), FILEKIND_LUMP},
                                 {game.File("map.rts"), FILEKIND_RTS},
                                 {game.File("notes.txt"), FILEKIND_RTS},
                                 {patch, FILEKIND_DEH},
                                 {game.File("DEH_0006.zwa"), FILEKIND_ZWA}}));
}

TEST(CommandLineFilesDeathTest, RefusedNamesAreFatal)
{
    struct case_s
    {
        std::vector<const char *> args;
        const char *message;
    };
    // None of these files exist: the names alone are refused, whatever the case of the extension.
    // In the second and third rows the first name is acceptable, so the later names must be
    // checked too.
    const case_s cases[] = {
        {{"krag2", "old.KDM"}, "Demos are no longer supported"},
        {{"krag2", "-script", "map.rts", "maps.wad"}, "Illegal filename for -script: maps.wad"},
        {{"krag2", "-deh", "fix.deh", "fix.RTS"}, "Illegal filename for -deh: fix.RTS"},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.message);
        KRAG_EXPECT_FATAL(
            {
                std::vector<const char *> argv = c.args;
                M_InitArguments((int)argv.size(), argv.data());
                AddCommandLineFiles();
            },
            c.message);
    }
}

TEST(ResourceVersionTest, VersionLumpIsComparedWithTheExpectedOne)
{
    struct case_s
    {
        const char *text;
        const char *found;
        const char *warning;
    };
    // The part after the dot is a whole number, not a decimal fraction: "7.1" means 7.01 and is
    // newer than 7.00. A missing part counts as 0, and a line end after the number does no harm.
    const case_s cases[] = {
        {"7.0", "KRAG2.WAD version 7.00 found.\n", ""},
        {"6.99", "KRAG2.WAD version 6.99 found.\n",
         "WARNING: KRAG2.WAD is an older version (expected 7.00)\n"},
        {"7.1\n", "KRAG2.WAD version 7.01 found.\n",
         "WARNING: KRAG2.WAD is a newer version (expected 7.00)\n"},
        {"7", "KRAG2.WAD version 7.00 found.\n", ""},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.text);
        temp_dir_c dir;
        std::string wad = dir.File("KRAG2.wad");
        wad_writer_c().Add("KRAGVER", c.text).WriteTo(wad);
        krag_test::Mount({{wad, FILEKIND_KRAG}}, dir.Path());
        // The complete output is compared, so a matching version must print no warning. A
        // differing one only warns, and the program goes on.
        EXPECT_EQ(Printed(SpecialWadVerify), std::string(c.found) + c.warning);
    }
}

TEST(ResourceVersionDeathTest, MissingVersionLumpIsFatal)
{
    temp_dir_c dir;
    std::string wad = dir.File("KRAG2.wad");
    // The WAD itself is valid and has a lump, so the failure can only come from the missing
    // KRAGVER. Unlike a wrong version, this is fatal.
    wad_writer_c().Add("OTHER", "x").WriteTo(wad);
    krag_test::Mount({{wad, FILEKIND_KRAG}}, dir.Path());
    KRAG_EXPECT_FATAL(SpecialWadVerify(), "KRAGVER lump not found.");
}
