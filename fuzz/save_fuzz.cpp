// A save file as the slot pages and the game read it: the header and the
// globals alone, as the pages show a slot; then the load of a slot over
// freedoom2's MAP01, with the trailer's checksum made right first so that
// a changed value reaches the loaders behind it, and a second of play of
// what loaded. A loaded game that stops in its play is a finding: its
// save should have been refused.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_game.h"
#include "fuzz/fuzz_support.h"
#include "plib/checksum.h"
#include "src/engine/g_save.h"
#include "src/play/p_setup.h"
#include "src/save/sv_chunk.h"
#include "src/save/sv_glob.h"
#include "src/system/i_system.h"

namespace
{
constexpr int PLAY_TICS = 35;

bool playing = false;

void Fatal(const char *message, bool internal)
{
    if (playing)
    {
        fprintf(stderr, "a loaded game stopped: %s\n", message);
        abort();
    }
    krag_fuzz::Reject(message, internal);
}

// The trailer's checksum over everything before it, when the input ends
// with a trailer.
void MendChecksum(std::vector<uint8_t> *file)
{
    const size_t n = file->size();
    if (n < 32 || memcmp(file->data() + n - 16, "ENDEKragSave", 12) != 0)
        return;
    plib::crc32_c sum;
    sum.AddBlock(file->data(), static_cast<int>(n - 4));
    for (int i = 0; i < 4; i++)
        (*file)[n - 4 + i] = static_cast<uint8_t>(sum.crc >> (8 * i));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    I_SetErrorHandler(Fatal);
    if (!krag_fuzz::LoadBaseGame())
    {
        fprintf(stderr, "save_fuzz: the base game did not load\n");
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The slot pages: header and globals, without the content check.
    krag_fuzz::RunInput([&] {
        int version;
        SV_OpenReadBuffer(data, size);
        if (SV_VerifyHeader(&version))
            SV_FreeGLOB(SV_LoadGLOB());
        SV_CloseReadFile();
    });

    std::vector<uint8_t> file(data, data + size);
    MendChecksum(&file);
    const std::string path = krag_fuzz::WriteScratchFile("input.ksg", file.data(), file.size());
    bool loaded = false;
    if (!krag_fuzz::RunInput([&] { loaded = G_LoadGameFromFile(path.c_str(), false); }))
        SV_AbandonReadFile();
    playing = loaded;
    for (int tic = 0; loaded && tic < PLAY_TICS; tic++)
        krag_fuzz::RunTic(tic);
    playing = false;
    // Each input starts from no level, as the game starts a slot given on
    // its command line.
    P_ShutdownLevel();
    krag_fuzz::ClearScratch();
    return 0;
}
