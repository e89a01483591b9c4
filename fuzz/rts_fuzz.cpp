// The radius-script reader over whole texts, as a lump: every input starts
// without scripts or definitions and leaves none behind.
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_support.h"
#include "src/engine/l_qsl.h"
#include "src/rad/rad_main.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallEngineReporting();
    L_SetDefinitionHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    krag_fuzz::RunInput([&] { RAD_ReadScript(data, (int)size); });
    RAD_FreeScripts();
    return 0;
}
