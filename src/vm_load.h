// Loading the ONYX scripts into the engine's virtual machine.
#ifndef KRAG_VM_LOAD_H
#define KRAG_VM_LOAD_H

// Compiles the ONYX text of the lump; compile errors are fatal.
void VM_LoadLumpOfOnyx(int lump);

// Start-up: the virtual machine with its native functions, then the scripts.
void VM_InitOnyx();
void VM_LoadScripts();
// Runs the HUD script's draw_all for split-screen player `which` (0: none).
void VM_RunHud(int which);
// Runs the HUD scripts' begin_level once per level start.
void VM_BeginLevel();

#endif
