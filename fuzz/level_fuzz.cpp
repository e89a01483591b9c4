// A downloaded level as the game loads it: a PWAD whose MAP01 brings its
// map lumps and its own GL lumps is mounted over freedoom2 with the
// engine's content and loaded with its things and specials. (Without GL
// lumps the mount would build them: that is the nodes target's work, and
// too slow for one input here, so such inputs are passed over.) The base game and the definitions are read once;
// each input mounts the same files again with the PWAD last, so the image
// and definition tables made at start keep their lump numbers.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_game.h"
#include "fuzz/fuzz_support.h"
#include "plib/filesys.h"
#include "qsl/levels.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_loop.h"
#include "src/engine/g_game.h"
#include "src/play/p_setup.h"
#include "src/engine/w_wad.h"

namespace
{
const char *const IWAD = "/usr/share/games/doom/freedoom2.wad";

// The base game's GL nodes and converted patch live here for the whole
// run; the inputs' own are removed after each input.
std::string base_cache;

void MountWith(const std::string &pwad)
{
    cache_dir = base_cache;
    W_AddRawFilename(IWAD, FILEKIND_IWAD);
    W_AddRawFilename(KRAG_GAME_DIR "/KRAG2.wad", FILEKIND_KRAG);
    if (!pwad.empty())
        W_AddRawFilename(pwad.c_str(), FILEKIND_PWAD);
    W_InitMultipleFiles();
}

uint32_t U32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Whether the WAD's directory names a GL_MAP01 lump.
bool HasOwnGLNodes(const uint8_t *data, size_t size)
{
    if (size < 12)
        return false;
    const uint32_t count = U32(data + 4), offset = U32(data + 8);
    if (offset > size || count > (size - offset) / 16)
        return false;
    for (uint32_t i = 0; i < count; i++)
        if (memcmp(data + offset + 16 * i + 8, "GL_MAP01", 8) == 0)
            return true;
    return false;
}

// Removes what the input's mount added to the cache: its GL nodes.
void ForgetInputCompanions()
{
    plib::filesystem_dir_c dir;
    if (!plib::FS_ReadDir(&dir, base_cache.c_str(), "input-*"))
        return;
    for (int i = 0; i < dir.GetSize(); i++)
        std::remove((base_cache + "/" + dir[i]->name).c_str());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallEngineReporting();
    base_cache = krag_fuzz::ScratchDir() + "-level-cache";
    mkdir(base_cache.c_str(), 0700);
    const bool ready = krag_fuzz::RunInput([] {
        MountWith("");
        krag_fuzz::ReadBaseDefinitions();
    });
    if (!ready)
    {
        fprintf(stderr, "level_fuzz: the base game did not load\n");
        abort();
    }
    nodrawers = true;
    precache = false;
    currmap = G_LookupMap("MAP01");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!HasOwnGLNodes(data, size))
        return 0;
    const std::string path = krag_fuzz::WriteScratchFile("input.wad", data, size);
    krag_fuzz::RunInput([&] {
        MountWith(path);
        // Only a MAP01 of the input itself: the base game's is not the input.
        const int lump = W_CheckNumForName2("MAP01");
        const char *file = lump >= 0 ? W_GetFileName(lump) : nullptr;
        if (file && path == file)
            P_SetupLevel();
    });
    P_ShutdownLevel();
    ForgetInputCompanions();
    krag_fuzz::ClearScratch();
    return 0;
}
