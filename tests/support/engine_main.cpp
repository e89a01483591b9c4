// The main() of every test program of the engine: GoogleTest with death
// tests that re-run the program, which stays correct with threads (audio,
// timers) around. The engine's reporting is already installed; the log that
// tests capture is the engine's log file.
#include <gtest/gtest.h>

#include "src/system/i_system.h"
#include "src/play/p_mobj.h"
#include "tests/support/report.h"

namespace
{

// What the last level of a program left, its removal queue too, is freed
// when the tests end: removed objects wait in a queue that goes with the
// program's statics, and the leak check would count them.
class level_objects_c : public testing::Environment
{
public:
    void TearDown() override { P_RemoveAllMobjs(); }
};

}  // namespace

int main(int argc, char **argv)
{
    krag_test::UseLogSlot(&logfile);
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new level_objects_c);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
