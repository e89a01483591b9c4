// The main() of every test program that runs without the engine: GoogleTest
// with death tests that re-run the program, which stays correct with
// threads around, and the base library reporting the engine's way.
#include <gtest/gtest.h>

#include "tests/support/report.h"

int main(int argc, char **argv)
{
    krag_test::InstallTestReporting();
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
