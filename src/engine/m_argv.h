// The process-wide argument list: the program's arguments with response
// files ("@file" and KRAG2.cmd) expanded, and the lookups every module uses.
#ifndef KRAG_M_ARGV_H
#define KRAG_M_ARGV_H

class cvar_c;

// Builds the list: the program name, then KRAG2.cmd from the current
// directory when it exists, then the arguments. Building again replaces it.
void M_InitArguments(int argc, const char *const *argv);

// Inserts the file's tokens at `position`; returns how many arguments
// were inserted. A file already being applied adds nothing.
int M_ApplyResponseFile(const char *path, int position);

// The first index from 1 on whose argument equals `name` without regard
// to case; 0 when none.
int M_CheckParm(const char *name);
// The same, searching after index `previous`.
int M_CheckNextParm(const char *name, int previous);
// The argument after the first `name`, or null when there is none.
const char *M_GetParm(const char *name);
// The argument at `index`, or "" outside the list.
const char *M_GetArgument(int index);
int M_GetArgCount();

// "-name" sets the flag (clears it when inverted); otherwise "-noname"
// clears it (sets it when inverted); otherwise it keeps its value.
void M_CheckBooleanParm(const char *name, bool *flag, bool inverted);
// The same on a console variable, assigned the integer 1 or 0.
void M_CheckBooleanCVar(const char *name, cvar_c *var, bool inverted);

void M_DebugDumpArgs();

#endif
