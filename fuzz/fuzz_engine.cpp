/*
 * Routes the engine's fatal errors into Reject, which throws or aborts.
 */
#include "fuzz/fuzz_engine.h"

#include "fuzz/fuzz_support.h"
#include "src/system/i_system.h"

namespace krag_fuzz
{
void InstallEngineReporting()
{
    I_SetErrorHandler(Reject);
}
}
