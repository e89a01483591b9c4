// The base library and the definitions stand alone: this program links them
// with nothing of the engine, and their fatal errors reach the base
// library's default seam, which writes standard error and ends the program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "plib/report.h"
#include "qsl/main.h"

TEST(Layering, DefaultFatalSeamEndsTheProgram)
{
    EXPECT_EXIT(plib::FatalError("Bad lump %s\n", "PLAYPAL"),
                testing::ExitedWithCode(EXIT_FAILURE), "Bad lump PLAYPAL");
}

TEST(Layering, DefinitionErrorsReachTheDefaultSeam)
{
    EXPECT_EXIT(QSL_Error("Unknown thing '%s'\n", "IMP"), testing::ExitedWithCode(EXIT_FAILURE),
                "Unknown thing 'IMP'");
}

TEST(Layering, FailedChecksReachTheDefaultSeam)
{
    EXPECT_EXIT(PLIB_ASSERT(1 + 1 == 3), testing::ExitedWithCode(EXIT_FAILURE),
                "Assertion '1 \\+ 1 == 3' failed in TestBody");
}
