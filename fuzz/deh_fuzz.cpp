// DeHackEd and BEX patches through the whole converter, as a DEHACKED lump
// is converted when a WAD is mounted: the patch is read, converted and its
// definition lumps written out as a WAD.
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_support.h"
#include "src/engine/dh_deh.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallEngineReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string outname = krag_fuzz::ScratchDir() + "/patch.wad";
    krag_fuzz::RunInput([&] {
        DH_ForgetPatches();
        DH_ConvertLump(data, (int)size, "DEHACKED", outname.c_str());
    });
    krag_fuzz::ClearScratch();
    return 0;
}
