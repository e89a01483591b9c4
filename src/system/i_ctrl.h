// Input devices and the event pump: SDL's keyboard, mouse, joystick and
// window events become the engine's events and window state.
#ifndef KRAG_I_CTRL_H
#define KRAG_I_CTRL_H

struct event_t;

// Configuration setting: the joystick to use, numbered from 1; 0 none.
extern int joystick_device;

void I_StartupControl();
void I_ShutdownControl();
// Pumps every pending SDL event.
void I_ControlGetEvents();

// Virtual axis n of the open joystick: its real axes, then two per hat
// (horizontal, vertical) at -32767, 0 or +32767.
int I_JoyGetAxis(int n);
void I_ShowJoysticks();
// Opens joystick `index`, numbered from 1.
void I_OpenJoystick(int index);
void I_CentreMouse();

// Where the pump sends its events; null gives back E_PostEvent.
void I_SetEventPoster(void (*poster)(const event_t *ev));

#endif
