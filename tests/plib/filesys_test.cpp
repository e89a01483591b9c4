// The file system in a temporary directory: listing with wildcards, making
// and removing directories, copy, delete, rename, modification times, the
// current directory and the program's location.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "plib/filesys.h"
#include "tests/support/fatal.h"
#include "tests/support/temp_dir.h"

using namespace plib;

// Exercises plib's directory and file calls on a small tree of known names and sizes, then checks
// both the return value and what is left on disk. The fixture builds that tree before each of its
// tests, so a test may change it freely. Listings are compared as sets because the system returns
// directory entries in no fixed order. Many checks concern refusals: a call that fails must leave
// the listing, target file or timestamp it was given as it was. The tests at the end need no tree
// and cover the program's own paths and null names.
static std::set<std::string> Names(const filesystem_dir_c &dir)
{
    std::set<std::string> names;
    for (int i = 0; i < dir.GetSize(); i++)
        names.insert(dir[i]->name);
    return names;
}

class FilesysTest : public ::testing::Test
{
protected:
    // The names mix upper and lower case, and the file sizes 5, 2, 0 and 5 are relied on by the
    // tests below. If the directory cannot be made, the ASSERT keeps the test body from running.
    void SetUp() override
    {
        tmp.Write("MAP01.KSG", "12345");
        tmp.Write("head.ksg", "ab");
        tmp.Write("notes.txt", "");
        tmp.Write("README", "plain");
        ASSERT_TRUE(FS_MakeDir(tmp.File("sub.dir").c_str()));
    }

    krag_test::temp_dir_c tmp;
};

TEST_F(FilesysTest, ListingMatchesWildcardsWithoutCase)
{
    struct
    {
        const char *mask;
        std::set<std::string> names;
    } cases[] = {
        {"*.*", {"MAP01.KSG", "head.ksg", "notes.txt", "README", "sub.dir"}},
        {"*", {"MAP01.KSG", "head.ksg", "notes.txt", "README", "sub.dir"}},
        {"*.ksg", {"MAP01.KSG", "head.ksg"}},
        {"MAP??.ksg", {"MAP01.KSG"}},
        {"*a*", {"MAP01.KSG", "head.ksg", "README"}},
        {"readme", {"README"}},
        {"*.d*r", {"sub.dir"}},
    };
    for (auto &c : cases)
    {
        // Uses a new listing for each mask, since a failed read would leave the previous mask's
        // names in place.
        filesystem_dir_c dir;
        EXPECT_TRUE(FS_ReadDir(&dir, tmp.Path().c_str(), c.mask)) << c.mask;
        EXPECT_EQ(Names(dir), c.names) << c.mask;
    }

    filesystem_dir_c dir;
    ASSERT_TRUE(FS_ReadDir(&dir, tmp.Path().c_str(), "*.*"));
    for (int i = 0; i < dir.GetSize(); i++)
    {
        const filesys_direntry_c *e = dir[i];
        std::string name = e->name;
        EXPECT_EQ(e->is_dir, name == "sub.dir") << name;
        // The directory falls into the last case with notes.txt: its entry must report size 0, not
        // the size the system gives for a directory.
        uint32_t size = name == "MAP01.KSG" ? 5 : name == "head.ksg" ? 2 : name == "README" ? 5 : 0;
        EXPECT_EQ(e->size, size) << name;
    }
    // An index outside the listing, on either side, gives null, so callers can test the entry
    // itself.
    EXPECT_EQ(dir[dir.GetSize()], nullptr);
    EXPECT_EQ(dir[-1], nullptr);
}

TEST_F(FilesysTest, FailedListingLeavesOldEntries)
{
    filesystem_dir_c dir;
    ASSERT_TRUE(FS_ReadDir(&dir, tmp.Path().c_str(), "*.ksg"));
    ASSERT_EQ(dir.GetSize(), 2);

    // A mask that matches nothing counts as a failure, the same as a missing directory, a plain
    // file or a null argument.
    EXPECT_FALSE(FS_ReadDir(&dir, tmp.Path().c_str(), "*.wad"));
    EXPECT_FALSE(FS_ReadDir(&dir, tmp.File("missing").c_str(), "*.*"));
    EXPECT_FALSE(FS_ReadDir(&dir, tmp.File("notes.txt").c_str(), "*.*"));
    EXPECT_FALSE(FS_ReadDir(&dir, nullptr, "*.*"));
    EXPECT_FALSE(FS_ReadDir(&dir, tmp.Path().c_str(), nullptr));
    EXPECT_FALSE(FS_ReadDir(nullptr, tmp.Path().c_str(), "*.*"));
    EXPECT_EQ(Names(dir), (std::set<std::string>{"MAP01.KSG", "head.ksg"}));

    // Only "." and "..": found, and the listing is emptied.
    EXPECT_TRUE(FS_ReadDir(&dir, tmp.File("sub.dir").c_str(), "*.*"));
    EXPECT_EQ(dir.GetSize(), 0);
}

// A listing larger than its first storage: the entries and their names
// survive every move of the records.
TEST_F(FilesysTest, ListingKeepsNamesThroughGrowth)
{
    std::set<std::string> expected;
    for (int i = 0; i < 40; i++)
    {
        // The number in the name is also the file's size, so each record can later be checked
        // against itself.
        std::string name = "slot" + std::to_string(i) + ".ksg";
        tmp.Write("sub.dir/" + name, std::string(i, 'x'));
        expected.insert(name);
    }
    filesystem_dir_c dir;
    ASSERT_TRUE(FS_ReadDir(&dir, tmp.File("sub.dir").c_str(), "SLOT*.KSG"));
    EXPECT_EQ(Names(dir), expected);
    // Skips the four letters of "slot" and reads the number up to the dot: "slot17.ksg" must have
    // size 17. This shows that name and size still belong to the same record after the storage has
    // grown.
    for (int i = 0; i < dir.GetSize(); i++)
        EXPECT_EQ(dir[i]->size, (uint32_t)std::atoi(dir[i]->name + 4));

    filesys_direntry_c extra("extra", 7, false);
    ASSERT_TRUE(dir.AddEntry(&extra));
    // Removing the first of 41 entries moves the others down by one, so "extra" stays last, now at
    // index 39.
    dir.RemoveObject(0);
    EXPECT_STREQ(dir[dir.GetSize() - 1]->name, "extra");
}

TEST_F(FilesysTest, DirectoriesMadeTestedAndRemoved)
{
    std::string sub = tmp.File("sub.dir");
    EXPECT_TRUE(FS_IsDir(sub.c_str()));
    EXPECT_FALSE(FS_IsDir(tmp.File("notes.txt").c_str()));
    EXPECT_FALSE(FS_IsDir(tmp.File("missing").c_str()));

    // Making a directory that exists is a failure, and missing parents are not created on the way.
    EXPECT_FALSE(FS_MakeDir(sub.c_str()));
    EXPECT_FALSE(FS_MakeDir(tmp.File("missing/deeper").c_str()));

    tmp.Write("sub.dir/inside", "x");
    // A directory with a file in it is not removed; it has to be emptied first.
    EXPECT_FALSE(FS_RemoveDir(sub.c_str()));
    EXPECT_TRUE(FS_Delete(tmp.File("sub.dir/inside").c_str()));
    EXPECT_TRUE(FS_RemoveDir(sub.c_str()));
    EXPECT_FALSE(FS_IsDir(sub.c_str()));
    EXPECT_FALSE(FS_RemoveDir(sub.c_str()));
}

TEST_F(FilesysTest, CopyReplacesTarget)
{
    std::string src = tmp.File("MAP01.KSG");
    std::string dest = tmp.File("copy.ksg");
    EXPECT_TRUE(FS_Copy(src.c_str(), dest.c_str()));
    EXPECT_EQ(krag_test::ReadFile(dest), "12345");

    // The old content is longer than the new, so the copy has to cut the target short: any bytes
    // left over from the 25 would follow "ab".
    tmp.Write("copy.ksg", "a much longer old content");
    EXPECT_TRUE(FS_Copy(tmp.File("head.ksg").c_str(), dest.c_str()));
    EXPECT_EQ(krag_test::ReadFile(dest), "ab");

    // A source that is missing or is a directory must be detected before the target is opened for
    // writing, or the old "ab" would be lost.
    EXPECT_FALSE(FS_Copy(tmp.File("missing").c_str(), dest.c_str()));
    EXPECT_FALSE(FS_Copy(tmp.File("sub.dir").c_str(), dest.c_str()));
    EXPECT_FALSE(FS_Copy(src.c_str(), tmp.File("missing/x").c_str()));
    EXPECT_EQ(krag_test::ReadFile(dest), "ab");

    // Onto itself (also through another name for it): refused, content kept.
    EXPECT_FALSE(FS_Copy(src.c_str(), src.c_str()));
    // The two paths differ as text but name one file, so comparing strings would not be enough.
    // Opening the target for writing would empty the source before it was read.
    EXPECT_FALSE(FS_Copy(src.c_str(), (tmp.Path() + "/./MAP01.KSG").c_str()));
    EXPECT_EQ(krag_test::ReadFile(src), "12345");

    // A copy of a large file is whole.
    std::string big(300000, 'q');
    // One different byte far inside the run reveals data that is lost or misplaced, which equal
    // bytes alone could hide.
    big[123456] = 'r';
    tmp.Write("big", big);
    EXPECT_TRUE(FS_Copy(tmp.File("big").c_str(), tmp.File("big2").c_str()));
    EXPECT_EQ(krag_test::ReadFile(tmp.File("big2")), big);
}

TEST_F(FilesysTest, RenameRefusesExistingTarget)
{
    std::string head = tmp.File("head.ksg");
    std::string notes = tmp.File("notes.txt");
    // The POSIX rename() silently replaces an existing file, so FS_Rename has to look for the
    // target itself.
    EXPECT_FALSE(FS_Rename(head.c_str(), notes.c_str()));
    EXPECT_EQ(krag_test::ReadFile(head), "ab");
    EXPECT_EQ(krag_test::ReadFile(notes), "");

    std::string moved = tmp.File("sub.dir/moved.ksg");
    EXPECT_TRUE(FS_Rename(head.c_str(), moved.c_str()));
    EXPECT_EQ(krag_test::ReadFile(moved), "ab");
    EXPECT_NE(access(head.c_str(), F_OK), 0);
    EXPECT_FALSE(FS_Rename(head.c_str(), tmp.File("again").c_str()));

    // Directories rename too.
    EXPECT_TRUE(FS_Rename(tmp.File("sub.dir").c_str(), tmp.File("slot000").c_str()));
    EXPECT_TRUE(FS_IsDir(tmp.File("slot000").c_str()));

    // The old path went away when its directory was renamed; the file is now found under slot000.
    EXPECT_FALSE(FS_Delete(moved.c_str()));
    EXPECT_TRUE(FS_Delete(tmp.File("slot000/moved.ksg").c_str()));
    EXPECT_FALSE(FS_Delete(tmp.File("slot000/moved.ksg").c_str()));
    // The directory is empty by this point, so the refusal is because it is a directory: FS_Delete
    // removes files only.
    EXPECT_FALSE(FS_Delete(tmp.File("slot000").c_str()));
}

TEST_F(FilesysTest, ModifiedTimeIsUtc)
{
    std::string path = tmp.File("notes.txt");
    // 2004-02-29 13:45:07 UTC.
    struct utimbuf times = {1078062307, 1078062307};
    ASSERT_EQ(utime(path.c_str(), &times), 0);

    timestamp_c t;
    ASSERT_TRUE(FS_GetModifiedTime(path.c_str(), t));
    timestamp_c expected;
    // Arguments run day, month, year, then the time. A zone offset applied by mistake would shift
    // the hour, and the leap day also tests the calendar conversion.
    expected.Set(29, 2, 2004, 13, 45, 7);
    EXPECT_EQ(t.Cmp(expected), 0);
    EXPECT_TRUE(t.IsValid());

    // When the lookup fails, the timestamp passed in must still equal a default one.
    timestamp_c untouched;
    EXPECT_FALSE(FS_GetModifiedTime(tmp.File("missing").c_str(), untouched));
    EXPECT_EQ(untouched.Cmp(timestamp_c()), 0);
}

TEST_F(FilesysTest, CurrentDirectoryRoundTrip)
{
    // The current directory belongs to the whole process, so it is saved here and restored at the
    // end for the tests that run later.
    char old_dir[PATH_MAX];
    ASSERT_TRUE(FS_GetCurrDir(old_dir, sizeof(old_dir)));
    // Two bytes have room for "/" and its terminator only, so a longer path must be reported as a
    // failure, not cut off.
    char tiny[2];
    EXPECT_FALSE(FS_GetCurrDir(tiny, sizeof(tiny)));

    ASSERT_TRUE(FS_SetCurrDir(tmp.Path().c_str()));
    char now[PATH_MAX];
    ASSERT_TRUE(FS_GetCurrDir(now, sizeof(now)));
    // The system reports the current directory with symbolic links resolved, so the temporary path
    // is resolved too before comparing. realpath allocates the result, which is released with
    // free.
    char *real_path = realpath(tmp.Path().c_str(), nullptr);
    std::string real = real_path;
    free(real_path);
    EXPECT_EQ(now, real);

    // Listing and testing relative names leave the current directory.
    filesystem_dir_c dir;
    EXPECT_TRUE(FS_ReadDir(&dir, "sub.dir", "*.*"));
    EXPECT_TRUE(FS_IsDir("sub.dir"));
    ASSERT_TRUE(FS_GetCurrDir(now, sizeof(now)));
    EXPECT_EQ(now, real);

    EXPECT_FALSE(FS_SetCurrDir(tmp.File("missing").c_str()));
    ASSERT_TRUE(FS_SetCurrDir(old_dir));
}

TEST(FilesysProgramTest, ExecutableAndResourcePaths)
{
    // The path passed in does not exist; the result must come from the running program instead.
    char *dir = GetExecutablePath("/nowhere/krag2");
    char exe[PATH_MAX];
    // readlink does not terminate its result, so one byte is kept back for the zero added below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    std::string expected(exe);
    expected = expected.substr(0, expected.rfind('/'));
    EXPECT_EQ(dir, expected);
    free(dir);

    char *res = GetResourcePath();
    EXPECT_STREQ(res, ".");
    free(res);
}

TEST(FilesysDeathTest, NullNamesAreFatal)
{
    timestamp_c t;
    // A null name is fatal in these calls, whereas FS_ReadDir answers null arguments with false.
    // The messages quote the asserted expressions, parameter names included.
    KRAG_EXPECT_FATAL(FS_IsDir(nullptr), "Assertion 'path'");
    KRAG_EXPECT_FATAL(FS_Copy("a", nullptr), "Assertion 'src && dest'");
    KRAG_EXPECT_FATAL(FS_Rename(nullptr, "b"), "Assertion 'old_name && new_name'");
    KRAG_EXPECT_FATAL(FS_Delete(nullptr), "Assertion 'name'");
    KRAG_EXPECT_FATAL(FS_GetModifiedTime(nullptr, t), "Assertion 'name'");
}
