// Start and stop of the base library. Nothing in the library depends on the
// started flag; it records that the engine's main routine ran Init.
#include "plib/plib.h"

namespace plib
{
static bool started = false;

bool Init()
{
    started = true;
    return true;
}

void Shutdown()
{
    started = false;
}
}
