// Input devices and the event pump: keyboard, mouse and joystick.
#ifndef KRAG_I_CTRL_H
#define KRAG_I_CTRL_H

// Lists the joysticks on the console.
void I_ShowJoysticks();

// Moves every pending platform event into the engine's event queue.
void I_ControlGetEvents();
// Virtual axis n of the open joystick, -32768..32767; 0 without one.
int I_JoyGetAxis(int n);

#endif
