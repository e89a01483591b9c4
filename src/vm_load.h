// Loading the ONYX scripts into the engine's virtual machine.
#ifndef KRAG_VM_LOAD_H
#define KRAG_VM_LOAD_H

// Compiles the ONYX text of the lump; compile errors are fatal.
void VM_LoadLumpOfOnyx(int lump);

#endif
