// MD3 model lumps through the reader the renderer loads them with.
#include <memory>

#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_support.h"
#include "plib/file.h"
#include "src/render/r_md2.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallEngineReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    krag_fuzz::RunInput([&] {
        plib::mem_file_c file(data, (int)size, false);
        std::unique_ptr<md2_model_c> md(MD3_LoadModel(&file, "FUZZMD3"));
    });
    return 0;
}
