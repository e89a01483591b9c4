// Input devices and the event pump: keyboard, mouse and joystick.
#ifndef KRAG_I_CTRL_H
#define KRAG_I_CTRL_H

// Lists the joysticks on the console.
void I_ShowJoysticks();

#endif
