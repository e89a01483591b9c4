// Input devices and the event pump: keyboard, mouse and joystick.
#include "src/i_ctrl.h"

#include "src/con_var.h"

// not built yet: the input devices; only their console variables, an empty joystick list, a pump that finds no events and a joystick at rest are here.
cvar_c in_keypad;
cvar_c in_warpmouse;

void I_ShowJoysticks()
{
}

void I_ControlGetEvents()
{
}

int I_JoyGetAxis(int)
{
    return 0;
}
