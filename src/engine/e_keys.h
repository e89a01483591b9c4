// The engine's key codes: printable keys are their lower-case character,
// special keys 128 to 255, mouse buttons and wheel 256 to 271, joystick
// buttons 273 to 287; the key state has room for 512 codes.
#ifndef KRAG_E_KEYS_H
#define KRAG_E_KEYS_H

enum
{
    KEYD_TAB = 9,
    KEYD_ENTER = 13,
    KEYD_ESCAPE = 27,
    KEYD_SPACE = 32,
    KEYD_BACKSPACE = 127,

    KEYD_LEFTARROW = 172,
    KEYD_UPARROW = 173,
    KEYD_RIGHTARROW = 174,
    KEYD_DOWNARROW = 175,
    KEYD_RCTRL = 157,
    KEYD_RSHIFT = 182,
    KEYD_RALT = 184,
    KEYD_F1 = 187,
    KEYD_F10 = 196,
    KEYD_NUMLOCK = 197,
    KEYD_SCRLCK = 198,
    KEYD_HOME = 199,
    KEYD_PGUP = 201,
    KEYD_END = 207,
    KEYD_PGDN = 209,
    KEYD_INSERT = 210,
    KEYD_DELETE = 211,
    KEYD_PRTSCR = 212,
    KEYD_F11 = 215,
    KEYD_F12 = 216,
    KEYD_KP0 = 224,
    KEYD_KP9 = 233,
    KEYD_KP_DOT = 234,
    KEYD_KP_PLUS = 235,
    KEYD_KP_MINUS = 236,
    KEYD_KP_STAR = 237,
    KEYD_KP_SLASH = 238,
    KEYD_KP_EQUAL = 239,
    KEYD_KP_ENTER = 240,
    KEYD_CAPSLOCK = 254,
    KEYD_PAUSE = 255,

    KEYD_MOUSE1 = 256,
    KEYD_MOUSE2 = 257,
    KEYD_MOUSE3 = 258,
    KEYD_MOUSE4 = 259,
    KEYD_MOUSE5 = 260,
    KEYD_MOUSE6 = 261,
    KEYD_WHEEL_UP = 270,
    KEYD_WHEEL_DN = 271,
    KEYD_JOY1 = 273,
    KEYD_JOY15 = 287,

    NUMKEYS = 512
};

#endif
