// Input devices and the event pump: keyboard, mouse and joystick.
#include "src/con_var.h"

// not built yet: the input devices; only its console variables are defined here.
cvar_c in_keypad;
cvar_c in_warpmouse;
