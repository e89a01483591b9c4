// A downloaded WAD as start-up mounts it: header and directory, markers and
// level detection, its companions (GL nodes built for its levels, its
// DEHACKED lump converted) in a private cache, then every lump read through
// the lump cache.
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_support.h"
#include "src/engine/e_dirs.h"
#include "src/engine/w_wad.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallEngineReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path = krag_fuzz::WriteScratchFile("input.wad", data, size);
    cache_dir = krag_fuzz::ScratchDir();
    krag_fuzz::RunInput([&] {
        W_AddRawFilename(path.c_str(), FILEKIND_PWAD);
        W_InitMultipleFiles();
        for (int lump = 0; lump < numlumps; lump++)
            W_DoneWithLump(W_CacheLumpNum2(lump));
    });
    krag_fuzz::ClearScratch();
    return 0;
}
