// The HUD script compiler as a data file's ONYXHUDS lump reaches it: a
// fresh machine with every engine native registered compiles the input.
// Compiled scripts are not run: their natives read a level in play.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_support.h"
#include "onyx/onyx.h"
#include "src/vm_load.h"
#include "src/vm_local.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallEngineReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back(0);
    krag_fuzz::RunInput([&] {
        VM_QuitOnyx();
        VM_InitOnyx();
        ui_vm->CompileFile(text.data(), "ONYXHUDS");
    });
    return 0;
}
