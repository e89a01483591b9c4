// Times our HUD script: draw_all of onyx_hud.kc over freedoom2's MAP01 at
// the start, 640 x 480, on a GL table that only counts what it is asked
// to draw. Prints the microseconds per frame, the ONYX statements one
// frame runs, the quads it draws, and how many allocations the frames
// after the first made (there should be none).
//
//   hud_bench [--frames N]
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "onyx/onyx.h"
#include "src/engine/e_dirs.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_gl.h"
#include "src/system/i_video.h"
#include "src/render/v_colour.h"
#include "src/hud/vm_load.h"
#include "src/hud/vm_local.h"
#include "tests/support/play_world.h"

namespace
{
long allocations = 0;
bool counting = false;

long quads = 0;
long statements = 0;

const hud_gl_s counting_gl = {
    [](const image_c *, const colourmap_c *) -> unsigned { return 1; },
    [](hud_capability_e, bool) {},
    [](float) {},
    [](unsigned) {},
    [](const hud_corner_s *) { quads++; },
    [](const hud_corner_s &, const hud_corner_s &) {},
    [](float) {},
    [](int, int, int, int) {},
    [](int, int, int, int, mobj_s *, bool, float) {},
};

// The machine's trace prints one line per statement run.
void CountingPrinter(const char *fmt, ...)
{
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    for (const char *p = text; *p; p++)
        statements += *p == '\n';
}

void Frame()
{
    HUD_FrameSetup(0);
    VM_RunHud(0);
}
}

void *operator new(size_t size)
{
    if (counting)
        allocations++;
    if (void *p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    free(p);
}

void operator delete(void *p, size_t) noexcept
{
    free(p);
}

int main(int argc, char **argv)
{
    int frames = 10000;
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "--frames") == 0)
            frames = std::max(1, atoi(argv[++i]));

    if (!krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()))
    {
        fprintf(stderr, "hud_bench: cannot load %s\n", krag_test::FREEDOOM2_WAD);
        return 1;
    }
    V_InitColour();
    SCREENWIDTH = 640, SCREENHEIGHT = 480, FULLSCREEN = true;
    hud_gl = &counting_gl;

    qsl_dir = std::string(KRAG_GAME_DIR) + "/vorn_qsl";
    VM_InitOnyx();
    VM_LoadScripts();
    if (!krag_test::StartNewGame("MAP01", 2))
    {
        fprintf(stderr, "hud_bench: MAP01 did not start\n");
        return 1;
    }

    Frame();

    ui_vm->SetPrinter(CountingPrinter);
    ui_vm->SetTrace(true);
    quads = 0;
    Frame();
    ui_vm->SetTrace(false);
    long frame_quads = quads;

    counting = true;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++)
        Frame();
    auto end = std::chrono::steady_clock::now();
    counting = false;

    double us = std::chrono::duration<double, std::micro>(end - start).count() / frames;
    printf("draw_all over MAP01, 640x480, %d frames: %.2f us per frame, %ld ONYX statements and "
           "%ld quads per frame, %ld allocations after the first frame\n",
           frames, us, statements, frame_quads, allocations);
    return 0;
}
