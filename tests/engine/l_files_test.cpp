// Modification-time comparison of two files.
#include <gtest/gtest.h>

#include <string>

#include "src/engine/l_files.h"
#include "tests/support/mount.h"
#include "tests/support/temp_dir.h"

TEST(FileTimesTest, SignFollowsTheModificationTimes)
{
    krag_test::temp_dir_c dir;
    std::string a = dir.Write("a", "a");
    std::string b = dir.Write("b", "b");

    struct case_s
    {
        time_t a_time;
        time_t b_time;
        int sign;
    };
    const case_s cases[] = {
        {1000000000, 1000000001, -1},
        {1000000000, 1000000000, 0},
        {1700000000, 1000000000, 1},
    };
    for (const case_s &c : cases)
    {
        // Both times are set explicitly, because the files were written moments apart and their
        // own times would make the outcome a matter of chance.
        krag_test::SetFileTime(a, c.a_time);
        krag_test::SetFileTime(b, c.b_time);
        int result = L_CompareFileTimes(a.c_str(), b.c_str());
        // Only the sign counts: the expression folds a result of, say, -5 to -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a_time << " vs " << c.b_time;
    }
}

TEST(FileTimesDeathTest, AFileWithoutATimeIsFatal)
{
    krag_test::temp_dir_c dir;
    std::string a = dir.Write("a", "a");
    // The missing file is tried as either argument, and the message has to name it both times.
    KRAG_EXPECT_FATAL_NAMING(L_CompareFileTimes(a.c_str(), dir.File("gone").c_str()),
                             "AddFile: I_GetModifiedTime failed on ", "gone", "");
    KRAG_EXPECT_FATAL_NAMING(L_CompareFileTimes(dir.File("gone").c_str(), a.c_str()),
                             "AddFile: I_GetModifiedTime failed on ", "gone", "");
}
