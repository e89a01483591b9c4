// Input devices and the event pump over SDL 1.2: key events with their
// Unicode characters and the engine's key codes, mouse motion and buttons,
// joystick buttons, axes and hats, focus changes and the close request.
#include "src/system/i_ctrl.h"

#include <SDL/SDL.h>

#include <cctype>

#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_main.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/engine/m_argv.h"

// With 0 the keypad gives the plain characters instead of its own codes.
cvar_c in_keypad;
// Mouse motion is measured from the window centre, where the pointer is
// warped back after every move.
cvar_c in_warpmouse;

int joystick_device = 0;

static bool alt_is_down = false;
// The next mouse motion is dropped: the pointer jumps when the window
// first grabs it and whenever focus returns.
static bool eat_mouse_motion = false;

static bool nojoy = false;
static int num_joys = 0;
static int cur_joy = 0;
static SDL_Joystick *joy_info = nullptr;
static int joy_num_axes = 0;
static int joy_num_buttons = 0;
static int joy_num_hats = 0;
static int joy_num_balls = 0;

// Engine codes of the special keys; `plain` is what a keypad key gives
// when in_keypad is off (0 for the keys that are not on the keypad).
static const struct
{
    int sym;
    int code;
    int plain;
} key_table[] = {
    { SDLK_BACKSPACE, 127, 0 },  { SDLK_TAB, 9, 0 },          { SDLK_RETURN, 13, 0 },
    { SDLK_PAUSE, 255, 0 },      { SDLK_ESCAPE, 27, 0 },      { SDLK_DELETE, 211, 0 },
    { SDLK_KP0, 224, '0' },      { SDLK_KP1, 225, '1' },      { SDLK_KP2, 226, '2' },
    { SDLK_KP3, 227, '3' },      { SDLK_KP4, 228, '4' },      { SDLK_KP5, 229, '5' },
    { SDLK_KP6, 230, '6' },      { SDLK_KP7, 231, '7' },      { SDLK_KP8, 232, '8' },
    { SDLK_KP9, 233, '9' },      { SDLK_KP_PERIOD, 234, '.' }, { SDLK_KP_DIVIDE, 238, '/' },
    { SDLK_KP_MULTIPLY, 237, '*' }, { SDLK_KP_MINUS, 236, '-' }, { SDLK_KP_PLUS, 235, '+' },
    { SDLK_KP_ENTER, 240, 13 },  { SDLK_KP_EQUALS, 239, '=' },
    { SDLK_UP, 173, 0 },         { SDLK_DOWN, 175, 0 },       { SDLK_RIGHT, 174, 0 },
    { SDLK_LEFT, 172, 0 },       { SDLK_INSERT, 210, 0 },     { SDLK_HOME, 199, 0 },
    { SDLK_END, 207, 0 },        { SDLK_PAGEUP, 201, 0 },     { SDLK_PAGEDOWN, 209, 0 },
    { SDLK_F1, 187, 0 },         { SDLK_F2, 188, 0 },         { SDLK_F3, 189, 0 },
    { SDLK_F4, 190, 0 },         { SDLK_F5, 191, 0 },         { SDLK_F6, 192, 0 },
    { SDLK_F7, 193, 0 },         { SDLK_F8, 194, 0 },         { SDLK_F9, 195, 0 },
    { SDLK_F10, 196, 0 },        { SDLK_F11, 215, 0 },        { SDLK_F12, 216, 0 },
    { SDLK_NUMLOCK, 197, 0 },    { SDLK_CAPSLOCK, 254, 0 },   { SDLK_SCROLLOCK, 198, 0 },
    { SDLK_RSHIFT, 182, 0 },     { SDLK_LSHIFT, 182, 0 },     { SDLK_RCTRL, 157, 0 },
    { SDLK_LCTRL, 157, 0 },      { SDLK_RALT, 184, 0 },       { SDLK_LALT, 184, 0 },
    { SDLK_RMETA, 184, 0 },      { SDLK_LMETA, 184, 0 },      { SDLK_PRINT, 212, 0 },
};

static constexpr int JOY_BUTTONS = KEYD_JOY15 - KEYD_JOY1 + 1;

// Mouse buttons 1 to 8: left, middle, right, wheel up, wheel down, extras.
static const int mouse_button_codes[8] = { KEYD_MOUSE1, KEYD_MOUSE2, KEYD_MOUSE3, KEYD_WHEEL_UP,
                                           KEYD_WHEEL_DN, KEYD_MOUSE4, KEYD_MOUSE5, KEYD_MOUSE6 };

static int TranslateSDLKey(int sym)
{
    for (const auto &key : key_table)
    {
        if (key.sym != sym)
            continue;
        if (key.plain && in_keypad.d == 0)
            return key.plain;
        return key.code;
    }
    // SDL's "unknown" symbol (0) names no key: as code 0 it would read as
    // the empty half of every binding.
    if (sym > SDLK_UNKNOWN && sym < 128)
        return tolower(sym);
    return -1;
}

static void (*event_poster)(const event_t *ev) = E_PostEvent;

void I_SetEventPoster(void (*poster)(const event_t *ev))
{
    event_poster = poster ? poster : E_PostEvent;
}

static void Post(int type, int value, int value2)
{
    event_t ev = { type, value, value2 };
    event_poster(&ev);
}

static void HandleKeyEvent(const SDL_Event *event)
{
    int code = TranslateSDLKey(event->key.keysym.sym);
    int type = (event->type == SDL_KEYDOWN) ? ev_keydown : ev_keyup;
    int unicode = event->key.keysym.unicode;

    // SDL reports these as toggles: each change is a whole key press.
    if (code == KEYD_NUMLOCK || code == KEYD_CAPSLOCK)
    {
        Post(ev_keydown, code, unicode);
        Post(ev_keyup, code, unicode);
        return;
    }

    // A key without an engine code still carries its character to text entry.
    if (code == -1)
    {
        if (unicode != 0)
            Post(type, code, unicode);
        return;
    }

    // Alt+Tab switches windows; the Tab must not reach the game.
    if (code == KEYD_TAB && alt_is_down)
    {
        alt_is_down = false;
        return;
    }
    if (code == KEYD_RALT)
        alt_is_down = (type == ev_keydown);

    Post(type, code, unicode);
}

static void HandleMouseButtonEvent(const SDL_Event *event)
{
    int button = event->button.button;
    if (button < 1 || button > 8)
        return;
    int type = (event->type == SDL_MOUSEBUTTONDOWN) ? ev_keydown : ev_keyup;
    Post(type, mouse_button_codes[button - 1], 0);
}

static void HandleMouseMotionEvent(const SDL_Event *event)
{
    if (eat_mouse_motion)
    {
        // Back to the centre, or the next real move is measured from where
        // the pointer jumped to.
        eat_mouse_motion = false;
        if (in_warpmouse.d)
            I_CentreMouse();
        return;
    }

    int dx, dy;
    if (in_warpmouse.d)
    {
        dx = event->motion.x - SCREENWIDTH / 2;
        dy = event->motion.y - SCREENHEIGHT / 2;
        if (dx == 0 && dy == 0)
            return;
        I_CentreMouse();
    }
    else
    {
        dx = event->motion.xrel;
        dy = event->motion.yrel;
        if (dx == 0 && dy == 0)
            return;
    }
    Post(ev_mouse, dx, -dy);
}

static void HandleJoystickButtonEvent(const SDL_Event *event)
{
    if (event->jbutton.which + 1 != cur_joy || event->jbutton.button >= JOY_BUTTONS)
        return;
    int type = (event->type == SDL_JOYBUTTONDOWN) ? ev_keydown : ev_keyup;
    Post(type, KEYD_JOY1 + event->jbutton.button, 0);
}

static void HandleFocusLost()
{
    I_GrabCursor(false);
    E_Idle();
    app_state &= ~APP_ACTIVE;
}

static void HandleFocusGain()
{
    I_GrabCursor(true);
    eat_mouse_motion = true;
    app_state |= APP_ACTIVE;
}

static void ActiveEventProcess(const SDL_Event *event)
{
    switch (event->type)
    {
    case SDL_ACTIVEEVENT:
        if (!event->active.gain && (event->active.state & SDL_APPINPUTFOCUS))
            HandleFocusLost();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKeyEvent(event);
        break;
    case SDL_MOUSEMOTION:
        HandleMouseMotionEvent(event);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleMouseButtonEvent(event);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        HandleJoystickButtonEvent(event);
        break;
    default:
        break;
    }
}

static void InactiveEventProcess(const SDL_Event *event)
{
    // Once a quit is pending the window never becomes active again.
    if (event->type == SDL_ACTIVEEVENT && event->active.gain &&
        (event->active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) && !(app_state & APP_QUIT))
        HandleFocusGain();
}

static void CloseJoystick()
{
    if (!joy_info)
        return;
    SDL_JoystickClose(joy_info);
    joy_info = nullptr;
    I_Printf("Closed joystick %d\n", cur_joy);
    cur_joy = 0;
}

// A joystick that fails to open is tried again at every pump.
static void CheckJoystickChanged()
{
    if (nojoy)
        return;
    int wanted = joystick_device;
    if (wanted < 0 || wanted > num_joys)
        wanted = 0;
    if (wanted == cur_joy)
        return;
    CloseJoystick();
    if (wanted > 0)
        I_OpenJoystick(wanted);
}

static void StartupJoystick()
{
    if (M_CheckParm("-nojoy"))
    {
        I_Printf("I_StartupControl: Joystick system disabled.\n");
        nojoy = true;
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0)
    {
        I_Printf("I_StartupControl: Couldn't init SDL JOYSTICK!\n");
        nojoy = true;
        return;
    }
    nojoy = false;
    SDL_JoystickEventState(SDL_ENABLE);
    num_joys = SDL_NumJoysticks();
    I_Printf("I_StartupControl: %d joysticks found.\n", num_joys);

    if (joystick_device < 0)
        joystick_device = 0;
    if (joystick_device > num_joys)
        joystick_device = num_joys;
    if (joystick_device > 0)
        I_OpenJoystick(joystick_device);
}

void I_StartupControl()
{
    alt_is_down = false;
    eat_mouse_motion = true;
    SDL_EnableUNICODE(1);
    cur_joy = 0;
    joy_info = nullptr;
    StartupJoystick();
}

// The joystick is closed here, so a later SDL shut-down finds nothing of
// ours open; running twice does nothing more.
void I_ShutdownControl()
{
    if (joy_info && SDL_WasInit(SDL_INIT_JOYSTICK))
        SDL_JoystickClose(joy_info);
    joy_info = nullptr;
    cur_joy = 0;
}

void I_OpenJoystick(int index)
{
    SYS_ASSERT(1 <= index && index <= num_joys);

    SDL_Joystick *joy = SDL_JoystickOpen(index - 1);
    if (!joy)
    {
        I_Printf("Unable to open joystick %d (SDL error)\n", index);
        return;
    }
    joy_info = joy;
    cur_joy = index;
    joy_num_axes = SDL_JoystickNumAxes(joy);
    joy_num_buttons = SDL_JoystickNumButtons(joy);
    joy_num_hats = SDL_JoystickNumHats(joy);
    joy_num_balls = SDL_JoystickNumBalls(joy);

    const char *name = SDL_JoystickName(index - 1);
    I_Printf("Opened joystick %d : %s\n", index, name ? name : "(UNKNOWN)");
    I_Printf("Axes:%d buttons:%d hats:%d balls:%d\n", joy_num_axes, joy_num_buttons,
             joy_num_hats, joy_num_balls);
}

int I_JoyGetAxis(int n)
{
    if (nojoy || !joy_info || n < 0)
        return 0;
    if (n < joy_num_axes)
        return SDL_JoystickGetAxis(joy_info, n);

    int hat = (n - joy_num_axes) / 2;
    if (hat >= joy_num_hats)
        return 0;
    Uint8 pos = SDL_JoystickGetHat(joy_info, hat);
    if ((n - joy_num_axes) % 2 == 0)
    {
        if (pos & SDL_HAT_LEFT)
            return -32767;
        if (pos & SDL_HAT_RIGHT)
            return 32767;
        return 0;
    }
    if (pos & SDL_HAT_DOWN)
        return -32767;
    if (pos & SDL_HAT_UP)
        return 32767;
    return 0;
}

void I_ShowJoysticks()
{
    if (nojoy)
    {
        CON_Printf("Joystick system is disabled.\n");
        return;
    }
    if (num_joys == 0)
    {
        CON_Printf("No joysticks found.\n");
        return;
    }
    CON_Printf("Joysticks:\n");
    for (int i = 0; i < num_joys; i++)
    {
        const char *name = SDL_JoystickName(i);
        CON_Printf("  %2d : %s\n", i + 1, name ? name : "(UNKNOWN)");
    }
}

void I_CentreMouse()
{
    SDL_WarpMouse(SCREENWIDTH / 2, SCREENHEIGHT / 2);
}

void I_ControlGetEvents()
{
    CheckJoystickChanged();

    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        // Closing the window asks to quit whatever the focus: quit pending, inactive.
        if (event.type == SDL_QUIT)
            app_state = APP_QUIT;
        else if (app_state & APP_ACTIVE)
            ActiveEventProcess(&event);
        else
            InactiveEventProcess(&event);
    }
}
