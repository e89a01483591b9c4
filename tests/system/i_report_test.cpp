// Reporting: the log and debug files, the message limit, content errors and
// the fatal path with its exit status.
#include <gtest/gtest.h>

#include <string>

#include "src/engine/e_main.h"
#include "src/system/i_system.h"
#include "src/engine/m_misc.h"
#include "tests/support/fatal.h"
#include "tests/support/temp_dir.h"

namespace
{
class ReportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        logfile = fopen(dir.File("KRAG2.log").c_str(), "w");
        debugfile = fopen(dir.File("debug.txt").c_str(), "w");
        strict_errors = false;
        no_warnings = false;
    }
    void TearDown() override { I_SystemShutdown(); }

    std::string Log() const { return krag_test::ReadFile(dir.File("KRAG2.log")); }
    std::string Debug() const { return krag_test::ReadFile(dir.File("debug.txt")); }

    krag_test::temp_dir_c dir;
};

TEST_F(ReportTest, PrintfGoesToLogAndDebugLogfOnlyToLog)
{
    I_Printf("both %d\n", 1);
    I_Logf("log only\n");
    I_Debugf("debug only\n");
    I_Warning("careful\n");
    EXPECT_EQ(Log(), "both 1\nlog only\nWARNING: careful\n");
    EXPECT_EQ(Debug(), "both 1\ndebug only\nWARNING: careful\n");
}

// Start-up progress reaches a terminal; the other reporting calls do not.
TEST_F(ReportTest, PrintfAlsoGoesToStandardOutput)
{
    testing::internal::CaptureStdout();
    I_Printf("shown %d\n", 2);
    I_Warning("careful\n");
    I_Logf("log only\n");
    I_Debugf("debug only\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown 2\nWARNING: careful\n");
}

TEST_F(ReportTest, PrefixedLinesGetTheirPrefixOnceWhateverThePieces)
{
    bool at_line_start = true;
    for (const char *piece : {"MAP01: ", "too many segs\n", "\n", "a\nb", " more\n"})
        I_PrintPrefixed("LIB: ", &at_line_start, piece);
    EXPECT_EQ(Log(), "LIB: MAP01: too many segs\n\nLIB: a\nLIB: b more\n");
    EXPECT_TRUE(at_line_start);
}

TEST_F(ReportTest, MessageOfLimitPassesOneMoreIsFatal)
{
    std::string longest(MESSAGE_LIMIT, 'x');
    I_Printf("%s", longest.c_str());
    EXPECT_EQ(Log(), longest);

    std::string too_long(MESSAGE_LIMIT + 1, 'x');
    KRAG_EXPECT_FATAL(I_Printf("%s", too_long.c_str()),
                      "Assertion 'message_buf[4095] == 0' failed in I_Printf");
    KRAG_EXPECT_FATAL(I_Logf("%s", too_long.c_str()), "Assertion 'message_buf[4095] == 0'");
}

// These two read the files the dying child wrote, so the child must fork
// from this very process rather than re-run the test (and its fixture).
TEST_F(ReportTest, ErrorWritesBothFilesAndExitsWithMinusOne)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            I_Printf("before\n");
            I_Error("Broken %s\n", "thing");
        },
        testing::ExitedWithCode(255), "KRAG2 Error: Broken thing");
    // The child's lines reached the files before it ended.
    EXPECT_EQ(Log(), "before\nERROR: Broken thing\n\n");
    EXPECT_EQ(Debug(), "before\nERROR: Broken thing\n\n");
}

TEST_F(ReportTest, ErrorWithoutLogWritesDebugOnly)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    fclose(logfile);
    logfile = nullptr;
    EXPECT_EXIT(I_Error("gone"), testing::ExitedWithCode(255), "KRAG2 Error: gone");
    EXPECT_EQ(Debug(), "ERROR: gone\n");
}

TEST_F(ReportTest, AssertionNamesExpressionFunctionFileAndLine)
{
    auto failing = [] { SYS_ASSERT(1 + 1 == 3); };
    KRAG_EXPECT_FATAL(failing(), "Assertion '1 + 1 == 3' failed in operator() (tests/system/i_report_test.cpp:");
}

TEST_F(ReportTest, WarnErrorFollowsStrictAndQuietFlags)
{
    M_WarnError("bad %s\n", "field");
    no_warnings = true;
    M_WarnError("silent\n");
    EXPECT_EQ(Log(), "WARNING: bad field\n");

    strict_errors = true;
    KRAG_EXPECT_FATAL(M_WarnError("strict %d\n", 7), "strict 7\n");
}

// Errors met while the world runs come round every few tics: each message
// is reported once, one silenced by -nowarn is still reported once the
// warnings are back, and strict errors stay fatal every time.
TEST_F(ReportTest, WarnErrorOnceReportsEachMessageTheFirstTime)
{
    no_warnings = true;
    M_WarnErrorOnce("once %s\n", "QUIET");
    no_warnings = false;
    for (int tic = 0; tic < 3; tic++)
        for (const char *type : {"ALPHA", "BETA", "QUIET"})
            M_WarnErrorOnce("once %s\n", type);
    EXPECT_EQ(Log(), "WARNING: once ALPHA\nWARNING: once BETA\nWARNING: once QUIET\n");

    strict_errors = true;
    KRAG_EXPECT_FATAL(M_WarnErrorOnce("once %s\n", "ALPHA"), "once ALPHA\n");
}

TEST_F(ReportTest, NothingIsWrittenAfterShutdown)
{
    I_SystemShutdown();
    EXPECT_EQ(logfile, nullptr);
    EXPECT_EQ(debugfile, nullptr);
    I_Logf("lost\n");
    I_Debugf("lost\n");
    EXPECT_EQ(Log(), "");
}
}
