// The engine's ONYX machine: start-up, the HUD scripts, and running them.
#ifndef KRAG_VM_LOAD_H
#define KRAG_VM_LOAD_H

namespace onyx
{
class vm_c;
}

// Start-up: the machine with every native function, then the scripts
// ("onyx_api.kc", "onyx_hud.kc", then each data file's ONYXHUDS lump).
void VM_InitOnyx();
void VM_LoadScripts();
// Destroys the machine.
void VM_QuitOnyx();

// Compiles a script file, or the ONYX text of a lump; failures are fatal.
void VM_LoadOnyxFire(const char *path);
void VM_LoadLumpOfOnyx(int lump);

// Runs a script function; a missing function or a run error is fatal.
void VM_CallFunction(onyx::vm_c *vm, const char *name);

// After a level is set up: the scripts' begin_level.
void VM_BeginLevel();
// The HUD of one view: 0 the whole screen, 1 and 2 the split halves.
void VM_RunHud(int view);

// Prints the machine's messages to the log and console, led by "ONYX: ".
void VM_Printer(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

#endif
