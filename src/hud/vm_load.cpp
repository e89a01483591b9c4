// The engine's one ONYX machine: made at start-up with every native
// function, filled with the HUD scripts of the definitions directory and
// of the data files' ONYXHUDS lumps, and run once per level start and once
// per view every frame. Any failure to compile or run a script is fatal.
#include "src/hud/vm_load.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "plib/file.h"
#include "plib/path.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_player.h"
#include "src/hud/hu_draw.h"
#include "src/system/i_system.h"
#include "src/hud/vm_local.h"
#include "src/engine/w_wad.h"

onyx::vm_c *ui_vm = nullptr;
player_s *ui_hud_who = nullptr;
player_s *ui_player_who = nullptr;
int ui_hud_automap_flags[2] = {0, 0};
float ui_hud_automap_zoom = -1;

void VM_Printer(const char *fmt, ...)
{
    static char buffer[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    I_Printf("ONYX: %s", buffer);
}

void VM_InitOnyx()
{
    ui_vm = onyx::CreateVM();
    ui_vm->SetPrinter(VM_Printer);
    VM_RegisterBASE(ui_vm);
    VM_RegisterHUD();
    VM_RegisterPlaysim();
}

void VM_QuitOnyx()
{
    delete ui_vm;
    ui_vm = nullptr;
}

void VM_LoadOnyxFire(const char *path)
{
    std::unique_ptr<plib::file_c> file(
        plib::FS_Open(path, plib::FS_OPEN_READ | plib::FS_OPEN_BINARY));
    if (!file)
        I_Error("Could not open onyx script: %s\n", path);

    I_Printf("Compiling ONYX script: %s\n", path);

    std::unique_ptr<unsigned char[]> text(file->LoadIntoMemory(INT_MAX));
    if (!text)
        I_Error("Could not read onyx script: %s\n", path);

    if (!ui_vm->CompileFile(reinterpret_cast<char *>(text.get()), path))
        I_Error("Errors compiling onyx script: %s\n", path);
}

void VM_LoadLumpOfOnyx(int lump)
{
    int length = 0;
    std::unique_ptr<char[]> text(W_ReadLumpAlloc(lump, &length));
    const char *name = W_GetLumpName(lump);

    I_Printf("Compiling %s lump\n", name);
    if (!ui_vm->CompileFile(text.get(), name))
        I_Error("Errors compiling %s lump.\n", name);
}

void VM_LoadScripts()
{
    for (const char *file : {"onyx_api.kc", "onyx_hud.kc"})
        VM_LoadOnyxFire(plib::PATH_Join(qsl_dir.c_str(), file).c_str());
    W_ReadOnyxLumps();
}

void VM_CallFunction(onyx::vm_c *vm, const char *name)
{
    int func = vm->FindFunction(name);
    if (func == 0)
        I_Error("Missing onyx function: %s\n", name);
    if (vm->Execute(func) != 0)
        I_Error("Onyx script terminated with an error.\n");
}

void VM_BeginLevel()
{
    // The players of the level just set up, not those it replaced.
    player_s *p = displayplayer >= 0 ? players[displayplayer] : nullptr;
    ui_hud_who = ui_player_who = p;
    // Tools and tests that set levels up without the start-up have no
    // machine and run no scripts.
    if (ui_vm)
        VM_CallFunction(ui_vm, "begin_level");
}

void VM_RunHud(int view)
{
    HUD_FrameSetup(view);

    player_s *p = nullptr;
    if (view == 1 || view == 2)
        p = players[view - 1];
    else if (displayplayer >= 0)
        p = players[displayplayer];

    ui_hud_automap_flags[0] = ui_hud_automap_flags[1] = 0;
    ui_hud_automap_zoom = -1;

    // A split-screen half whose slot holds nobody (a loaded one-player
    // game) has nothing to show.
    if (p)
    {
        ui_hud_who = ui_player_who = p;
        VM_CallFunction(ui_vm, "draw_all");
    }

    if (view == 1 || view == 2)
        HUD_FrameSetup(0);
    else
        HUD_Reset();
}
