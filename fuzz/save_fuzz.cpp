// A save file as the loader and the slot pages read it: the header, the
// content check, the globals chunk, then the walk over every structure,
// array and element the file describes, which reads all of it without
// touching a game.
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_support.h"
#include "src/save/sv_chunk.h"
#include "src/save/sv_glob.h"
#include "src/save/sv_main.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallEngineReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    krag_fuzz::RunInput([&] {
        // The slot pages: header and globals, without the content check.
        int version;
        SV_OpenReadBuffer(data, size);
        if (SV_VerifyHeader(&version))
            SV_FreeGLOB(SV_LoadGLOB());
        SV_CloseReadFile();

        // The loader: everything, once the contents are verified.
        SV_OpenReadBuffer(data, size);
        if (SV_VerifyHeader(&version) && SV_VerifyContents())
        {
            SV_BeginLoad(false);
            saveglobals_t *globs = SV_LoadGLOB();
            if (globs)
                SV_CheckEverything();
            SV_FreeGLOB(globs);
        }
        SV_CloseReadFile();
    });
    return 0;
}
