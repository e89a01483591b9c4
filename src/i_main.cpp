// The program's entry point.
#include "src/i_system.h"

int main()
{
    // not built yet: the program entry and start-up sequence.
    I_Printf("KRAG2: the engine cannot start yet; only its libraries and tests are built.\n");
    return 0;
}
