// File-name arithmetic on '/'-separated paths.
#include <gtest/gtest.h>

#include "plib/path.h"
#include "tests/support/fatal.h"

using namespace plib;

// Runs tables of paths through the splitting, absolute-path and joining functions, with '/' as the
// one separator. The last slash divides directory from filename, and the last dot within the
// filename divides basename from extension. Arguments that end in a fatal assertion, such as null,
// are kept out of the tables and have their own test.
struct path_case_s
{
    const char *path;
    // A dot that starts the filename belongs to the basename, so ".wad" has no extension. A dot at
    // the end is dropped from the basename: "name." gives "name" and an empty extension.
    const char *dir, *filename, *extension, *basename;
};

// Backslashes and colons are ordinary characters here.
static const path_case_s path_cases[] = {
    {"a/b", "a", "b", "", "b"},
    {"dir/sub/", "dir/sub", "", "", ""},
    {"/foo", "", "foo", "", "foo"},
    {"/foo.wad", "", "foo.wad", "wad", "foo"},
    {"ab", "", "ab", "", "ab"},
    {"x", "", "x", "", "x"},
    {"a/b.txt", "a", "b.txt", "txt", "b"},
    {"/games/maps.wad", "/games", "maps.wad", "wad", "maps"},
    {"a.b.c", "", "a.b.c", "c", "a.b"},
    {"dir.x/file", "dir.x", "file", "", "file"},
    {".wad", "", ".wad", "", ".wad"},
    {"dir/.cfg", "dir", ".cfg", "", ".cfg"},
    {"name.", "", "name.", "", "name"},
    {".", "", ".", "", "."},
    {"dir/", "dir", "", "", ""},
    {"C:\\games\\maps.wad", "", "C:\\games\\maps.wad", "wad", "C:\\games\\maps"},
    {"C:foo", "", "C:foo", "", "C:foo"},
    {"/", "", "", "", ""},
    {"//server/share", "//server", "share", "", "share"},
};

TEST(PathTest, SplitCases)
{
    for (const path_case_s &c : path_cases)
    {
        EXPECT_EQ(PATH_GetDir(c.path), c.dir) << c.path;
        EXPECT_EQ(PATH_GetFilename(c.path), c.filename) << c.path;
        EXPECT_EQ(PATH_GetExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(PATH_GetBasename(c.path), c.basename) << c.path;
    }
}

TEST(PathTest, AbsoluteAndSeparators)
{
    EXPECT_TRUE(PATH_IsAbsolute("/x"));
    EXPECT_TRUE(PATH_IsAbsolute("/"));
    EXPECT_TRUE(PATH_IsAbsolute("//server"));
    for (const char *relative : {"", "x", "x/y", "C:\\x", "d:/x", "\\x", "\\\\server", "./x"})
        EXPECT_FALSE(PATH_IsAbsolute(relative)) << relative;

    EXPECT_TRUE(PATH_IsDirSep('/'));
    EXPECT_FALSE(PATH_IsDirSep('\\'));
    EXPECT_FALSE(PATH_IsDirSep(':'));
}

TEST(PathTest, Join)
{
    struct
    {
        // One slash is put between the parts unless left is empty or already ends in one. A right
        // side starting with '/' replaces left altogether, and an empty right side still gets the
        // slash.
        const char *left, *right, *joined;
    } cases[] = {
        {"dir", "file", "dir/file"},
        {"dir/", "file", "dir/file"},
        {"", "file", "file"},
        {"dir", "/file", "/file"},
        {"dir", "", "dir/"},
        {"C:", "file", "C:/file"},
        {"dir\\", "file", "dir\\/file"},
        {"/home/user/.krag2", "savegame", "/home/user/.krag2/savegame"},
    };
    for (auto &c : cases)
        EXPECT_EQ(PATH_Join(c.left, c.right), c.joined) << c.left << " + " << c.right;
}

TEST(PathDeathTest, NullAndEmptyArgumentsAreFatal)
{
    // The assertion's own expression is matched, so rewording it in the library breaks these
    // checks.
    KRAG_EXPECT_FATAL(PATH_GetDir(nullptr), "Assertion 'path'");
    KRAG_EXPECT_FATAL(PATH_GetBasename(""), "Assertion 'path && path[0]'");
    KRAG_EXPECT_FATAL(PATH_Join("a", nullptr), "Assertion 'left && right'");
}
