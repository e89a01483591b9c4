// Shared by the engine's ONYX natives: the machine, the players the HUD
// and player natives report on, and safe conversions of script numbers.
#ifndef KRAG_VM_LOCAL_H
#define KRAG_VM_LOCAL_H

#include "onyx/onyx.h"

struct player_s;

extern onyx::vm_c *ui_vm;
// The player whose view the HUD natives draw, and the one the player
// natives report on.
extern player_s *ui_hud_who;
extern player_s *ui_player_who;
// Automap state bits to clear [0] and to set [1] while the script draws
// the automap, and its zoom (below 0.1: the automap's own).
extern int ui_hud_automap_flags[2];
extern float ui_hud_automap_zoom;

// A script number truncated toward zero: NaN is 0 and values beyond the
// 32-bit range stop at its ends, so a range check can report them.
int VM_ToInt(double value);

// Parameter `index` of the running native.
double VM_Float(onyx::vm_c *vm, int index);
int VM_Int(onyx::vm_c *vm, int index);
const char *VM_String(onyx::vm_c *vm, int index);
// A vector parameter as 0xRRGGBB: a negative red gives the no-colour value.
unsigned VM_Colour(onyx::vm_c *vm, int index);

// The player of index `n` (already checked): 0 the first console player,
// 1 the display player, n >= 2 the (n - 1)-th player after the display
// player, counting through the slots cyclically.
player_s *VM_ChoosePlayer(int n);

void VM_RegisterBASE(onyx::vm_c *vm);
void VM_RegisterHUD();
void VM_RegisterPlaysim();

#endif
