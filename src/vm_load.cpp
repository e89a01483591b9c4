// Loading the ONYX scripts into the engine's virtual machine.
#include "src/vm_load.h"

// not built yet: compiling an ONYXHUDS lump.
void VM_LoadLumpOfOnyx(int lump)
{
    (void)lump;
}

// not built yet: the ONYX virtual machine.
void VM_InitOnyx()
{
}

void VM_LoadScripts()
{
}

void VM_RunHud(int)
{
}

// not built yet: the HUD scripts' level start.
void VM_BeginLevel()
{
}
