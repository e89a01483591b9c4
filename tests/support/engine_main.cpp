// The main() of every test program of the engine: GoogleTest with death
// tests that re-run the program, which stays correct with threads (audio,
// timers) around. The engine's reporting is already installed; the log that
// tests capture is the engine's log file.
#include <gtest/gtest.h>

#include "src/i_system.h"
#include "tests/support/report.h"

int main(int argc, char **argv)
{
    krag_test::UseLogSlot(&logfile);
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
