// Input events, the key state, key bindings and the building of tic
// commands from the keys, the mouse and the joystick.
#ifndef KRAG_E_INPUT_H
#define KRAG_E_INPUT_H

#include "src/engine/e_ticcmd.h"

enum evtype_e
{
    ev_keydown = 0,
    ev_keyup = 1,
    ev_mouse = 2
};

// One input event. For key events `value` is the engine key code and
// `value2` the Unicode character the key produced (0 when none); for mouse
// motion they are the x and y motion.
struct event_t
{
    int type;
    int value;
    int value2;
};

// The queue between the platform's event pump and the responders; a post
// into a full queue is dropped.
constexpr int MAXEVENTS = 128;
void E_PostEvent(const event_t *ev);
// Offers every queued event to the responders and empties the queue.
void E_ProcessEvents();

// The last responder: records key and mouse state.
bool INP_Responder(event_t *ev);

// Forgets every key released during the tic just built.
void E_UpdateKeyState();
// Forgets held keys, turning history and the split-screen mouse buttons.
void E_ClearInput();
// Queues a release of every held key.
void E_ReleaseAllKeys();

// A binding holds two key codes, the first in the low 16 bits and the
// second in the high 16 bits; 0 means no key.
bool E_MatchesKey(int binding, int key);
bool E_IsKeyPressed(int binding);

void E_BuildTiccmd(ticcmd_t *cmd);
// The command of the second split-screen player, from the mouse alone.
void E_BuildTiccmd_Other(ticcmd_t *cmd);

// Forward and side speeds for a turbo percentage (100 is normal).
void E_SetTurboScale(int percent);

// A raw joystick reading of -32768..32768 as a force of -1..1.
float JoyAxisFromRaw(int raw);

// The reader of virtual joystick axis n; null gives back the platform's.
void E_SetJoyAxisReader(int (*reader)(int n));

// A display name for a key code; one-character names and the names of
// unlisted codes live in a buffer that the next call overwrites.
const char *E_GetKeyName(int key);

// The tic builder's bindings, with their defaults; the configuration file
// stores them.
extern int key_right, key_left, key_lookup, key_lookdown;
extern int key_up, key_down, key_flyup, key_flydown;
extern int key_straferight, key_strafeleft, key_strafe;
extern int key_speed, key_autorun, key_fire, key_use;
extern int key_secondatk, key_reload, key_action1, key_action2;
extern int key_lookcenter, key_zoom, key_180, key_mlook;
extern int key_nextweapon, key_prevweapon;
// Entry n chooses weapon number n.
extern int key_weapons[10];

// Mouse and joystick settings of the configuration file. Axis codes: 0
// none; 1 turn, 3 look, 5 forward, 7 sideways, 9 fly, and the even code
// after each for the same axis reversed.
extern int mouse_xaxis, mouse_yaxis;
// Indexes into the sensitivity table (0..15).
extern int mouse_xsens, mouse_ysens;
// Indexes into the speed factors (0..11; 7 is 1.0).
extern int var_turnspeed, var_mlookspeed, var_forwardspeed;
extern int var_sidespeed, var_flyspeed;
extern int joy_axis[6];

#endif
