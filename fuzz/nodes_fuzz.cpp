// The GL-nodes builder over a WAD of one level's map lumps, as the engine
// runs it for a level that has no GL nodes.
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_support.h"
#include "src/engine/l_nodix.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallEngineReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string source = krag_fuzz::WriteScratchFile("level.wad", data, size);
    std::string dest = krag_fuzz::ScratchDir() + "/level.gwa";
    krag_fuzz::RunInput([&] { NB_BuildNodes(source.c_str(), dest.c_str()); });
    krag_fuzz::ClearScratch();
    return 0;
}
