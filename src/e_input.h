// Input events, key bindings and the building of tic commands.
#ifndef KRAG_E_INPUT_H
#define KRAG_E_INPUT_H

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

// A binding holds two key codes, the first in the low 16 bits and the
// second in the high 16 bits.
bool E_MatchesKey(int binding, int key);

// The last responder: records key and mouse state.
bool INP_Responder(event_t *ev);

#endif
