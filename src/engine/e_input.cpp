// Input events, the key state, key bindings and the building of tic
// commands: owns the event queue, the bindings, the builder's speed tables
// and the key-name table of the options menu.
#include "src/engine/e_input.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_main.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_stuff.h"
#include "src/system/i_ctrl.h"
#include "src/system/i_system.h"
#include "src/menu/m_menu.h"

// Autorun: while it is nonzero the speed key slows the player to a walk instead of making them
// run.
cvar_c in_running;
cvar_c in_stageturn;
// Dead zone, full-deflection point and response curve of the joystick. The first two are fractions
// of full travel, read by JoyAxisFromRaw.
cvar_c joy_dead;
cvar_c joy_peak;
cvar_c joy_tuning;
cvar_c mouse_filter;
// Holds the number, 1 to 6, of the one joystick axis whose readings are printed; 0 prints none.
cvar_c debug_joyaxis;
cvar_c debug_mouse;

// A binding packs up to two key codes, one in the low 16 bits and one in the bits above. So
// 0x7700AD in key_up answers both to 0x77 ('w') and to 0xAD.
int key_right = 0xAE;
int key_left = 0xAC;
int key_lookup = 0xC9;
int key_lookdown = 0xD1;
int key_up = 0x7700AD;
int key_down = 0x7300AF;
int key_flyup = 0x2F00D2;
int key_flydown = 0x6300D3;
int key_straferight = 0x64002E;
int key_strafeleft = 0x61002C;
int key_strafe = 0x10200B8;
int key_speed = 0xB6;
int key_autorun = 0xFE;
int key_fire = 0x100009D;
int key_use = 0x20;
int key_secondatk = 0x65;
int key_reload = 0x72;
int key_action1 = 0x5B;
int key_action2 = 0x5D;
int key_lookcenter = 0xC7;
int key_zoom = 0x5C007A;
// Both halves are 0, so no key triggers the half turn until one is bound.
int key_180 = 0;
int key_mlook = 0x6D;
int key_nextweapon = 0x10E;
int key_prevweapon = 0x10F;
int key_weapons[10] = { 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39 };

// Axis codes pair up per accumulator slot: odd is the normal direction, even the reversed one.
// Code 1 is turn and 3 is look; the 6 in joy_axis is forward, reversed.
int mouse_xaxis = 1;
int mouse_yaxis = 3;
// An index into sensitivities, not a factor: 10 selects 6.26.
int mouse_xsens = 10;
int mouse_ysens = 10;
// This and the four speeds below index speed_factors, where 7 selects 1.0 and leaves the base
// speeds unchanged.
int var_turnspeed = 7;
int var_mlookspeed = 7;
int var_forwardspeed = 7;
int var_sidespeed = 7;
int var_flyspeed = 7;
int joy_axis[6] = { 1, 6, 0, 0, 0, 0 };

// Accumulator slots, shared by the key forces, the joystick and the mouse.
enum
{
    // Also serves as a sink: motion of an unassigned mouse axis is added to slot 0, which no
    // movement reads.
    AXIS_NONE = 0,
    AXIS_TURN = 1,
    AXIS_LOOK = 2,
    AXIS_FORWARD = 3,
    AXIS_SIDE = 4,
    AXIS_FLY = 5,
    NUM_AXES = 6
};

// The highest axis code (fly reversed).
constexpr int MAX_AXIS_CODE = 10;

// Bits of one key's byte in the key state.
enum
{
    KEY_HELD = 1,
    // Released during the tic being built; the key still counts as held
    // until the tic ends, so a tap shorter than a tic is not lost.
    KEY_RELEASED = 2
};

// Speed index 0 walk, 1 run, 2 slow (the start of staged turning).
static constexpr int angleturn[3] = { 640, 1280, 320 };
static constexpr int mlookturn[3] = { 400, 800, 200 };
// Not constant, unlike the other speed tables, because E_SetTurboScale rewrites this one and
// sidemove.
static int forwardmove[2] = { 25, 50 };
static int sidemove[2] = { 24, 40 };
static constexpr int upwardmove[2] = { 20, 30 };

static constexpr float speed_factors[12] = {
    0.15f, 0.25f, 0.33f, 0.42f, 0.5f, 0.66f, 0.83f, 1.0f, 1.5f, 2.0f, 2.8f, 4.0f
};
static constexpr float sensitivities[16] = {
    0.1f, 0.25f, 0.35f, 0.5f, 0.75f, 1.0f, 1.56f, 2.21f,
    3.13f, 4.42f, 6.26f, 8.84f, 12.5f, 17.7f, 25.0f, 35.4f
};

// Ring buffer: eventhead is the next slot to write, eventtail the next to read. Equal indexes mean
// empty, so at most MAXEVENTS - 1 events can wait.
static event_t events[MAXEVENTS];
static int eventhead = 0;
static int eventtail = 0;

static unsigned char gamekeydown[NUMKEYS];

// Key and joystick forces are rebuilt for each command, while ball_deltas gathers mouse motion
// between commands and is cleared once a command has used it.
static float joy_forces[NUM_AXES];
static float ball_deltas[NUM_AXES];

// How many commands in a row the turn force, and below it the look force, has been active;
// RateIndex uses them for staged turning.
static int turnheld = 0;
static int mlookheld = 0;
static int joy_last_raw[6];

static bool allow180 = true;
static bool allowzoom = true;
static bool allowautorun = true;

// Split-screen mouse buttons: bit n for Mouse n + 1.
static int mouse_ss_hack = 0;

static int (*joy_axis_reader)(int n) = I_JoyGetAxis;

static bool ValidKey(int key)
{
    return key >= 0 && key < NUMKEYS;
}

static bool KeyHeld(int key)
{
    return ValidKey(key) && (gamekeydown[key] & KEY_HELD);
}

// The settings come from the configuration file, so an index or axis code
// out of range must not reach past the tables.
static int ClampIndex(int value, int count)
{
    if (value < 0)
        return 0;
    if (value >= count)
        return count - 1;
    return value;
}

static float SpeedFactor(int setting)
{
    return speed_factors[ClampIndex(setting, 12)];
}

static float Sensitivity(int setting)
{
    return sensitivities[ClampIndex(setting, 16)];
}

// The accumulator slot an axis code feeds, or AXIS_NONE for a code that
// names no axis.
static int AxisSlot(int code)
{
    // Two codes share a slot: 5 gives (5 + 1) / 2 = 3, forward, and 6 gives 7 / 2 = 3 as well. The
    // bounds keep the result below NUM_AXES.
    if (code <= 0 || code > MAX_AXIS_CODE)
        return AXIS_NONE;
    return (code + 1) / 2;
}

static bool AxisReversed(int code)
{
    return (code & 1) == 0;
}

// Halves away from zero; values beyond any command field saturate first,
// so the conversion to an integer is always defined.
static int Round(float x)
{
    if (x > 1e9f)
        x = 1e9f;
    if (x < -1e9f)
        x = -1e9f;
    // The cast drops the fraction, so half is added away from zero first: 2.5 becomes 3 and -2.5
    // becomes -3.
    return static_cast<int>(x < 0 ? x - 0.5f : x + 0.5f);
}

static float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

static int Saturate(int value, int limit)
{
    return value > limit ? limit : (value < -limit ? -limit : value);
}

// The movement fields are signed bytes: a speed beyond them (turbo above
// 254) is held at the largest magnitude rather than wrapping into reverse.
static int8_t SpeedByte(int value)
{
    return static_cast<int8_t>(Saturate(value, 127));
}

static int16_t LookWord(int value)
{
    // Held at the limit, whereas turn_delta is allowed to wrap.
    return static_cast<int16_t>(Saturate(value, 32767));
}

// A command cleared for building keeps the player it is built for.
static void ClearCommand(ticcmd_t *cmd)
{
    int16_t player_num = cmd->player_num;
    memset(cmd, 0, sizeof(*cmd));
    cmd->player_num = player_num;
}

void E_PostEvent(const event_t *ev)
{
    // When the queue is full the new event is dropped and the waiting ones stay in order.
    int next = (eventhead + 1) % MAXEVENTS;
    if (next == eventtail)
        return;
    events[eventhead] = *ev;
    eventhead = next;
}

void E_ProcessEvents()
{
    while (eventtail != eventhead)
    {
        // The event is copied and its slot released before any responder runs, so a responder may
        // post new events without overwriting the one in hand.
        event_t ev = events[eventtail];
        eventtail = (eventtail + 1) % MAXEVENTS;

        // The order sets the priority: the console, then chat while it is open, then the menu,
        // then the game. The first to return true keeps the event from the rest.
        if (CON_Responder(&ev))
            continue;
        if (chat_on && HU_Responder(&ev))
            continue;
        if (M_Responder(&ev))
            continue;
        G_Responder(&ev);
    }
}

static void MouseMotion(const event_t *ev)
{
    float dx = static_cast<float>(ev->value);
    float dy = static_cast<float>(ev->value2);

    if (AxisReversed(mouse_xaxis))
        dx = -dx;
    if (AxisReversed(mouse_yaxis))
        dy = -dy;

    dx *= Sensitivity(mouse_xsens);
    dy *= Sensitivity(mouse_ysens);

    if (debug_mouse.d)
        I_Printf("Mouse %+04d %+04d --> %+7.2f %+7.2f\n", ev->value, ev->value2, dx, dy);

    // With the mouse-look key held, the axes feed turn and look whatever slots they are assigned
    // to; the reversal and sensitivity applied above still count.
    if (E_IsKeyPressed(key_mlook))
    {
        ball_deltas[AXIS_TURN] += dx;
        ball_deltas[AXIS_LOOK] += dy;
    }
    else
    {
        // Added rather than assigned, since several mouse events may arrive before the next
        // command is built.
        ball_deltas[AxisSlot(mouse_xaxis)] += dx;
        ball_deltas[AxisSlot(mouse_yaxis)] += dy;
    }
}

static bool IsSplitMouseButton(int key)
{
    return splitscreen_mode && key >= KEYD_MOUSE1 && key <= KEYD_MOUSE6;
}

bool INP_Responder(event_t *ev)
{
    switch (ev->type)
    {
    case ev_keydown:
        // In split screen these buttons go into the second player's mask and never reach
        // gamekeydown, so they cannot trigger the first player's bindings.
        if (IsSplitMouseButton(ev->value))
        {
            mouse_ss_hack |= 1 << (ev->value - KEYD_MOUSE1);
            return true;
        }
        // Plain assignment also erases a pending KEY_RELEASED, so a key released and pressed again
        // within one tic stays held after E_UpdateKeyState.
        if (ValidKey(ev->value))
            gamekeydown[ev->value] = KEY_HELD;
        return true;

    // Only marks the key: a tap goes from 1 to 3, still counts as held, and is cleared by
    // E_UpdateKeyState. The result is false even when the release was recorded.
    case ev_keyup:
        if (IsSplitMouseButton(ev->value))
            mouse_ss_hack &= ~(1 << (ev->value - KEYD_MOUSE1));
        else if (ValidKey(ev->value))
            gamekeydown[ev->value] |= KEY_RELEASED;
        return false;

    case ev_mouse:
        MouseMotion(ev);
        return true;

    default:
        return false;
    }
}

// Ends the tic for the key state. It has to run after the tic's command is built, or short taps
// would vanish before E_BuildTiccmd sees them.
void E_UpdateKeyState()
{
    for (unsigned char &key : gamekeydown)
    {
        if (key & KEY_RELEASED)
            key = 0;
    }
}

// Drops held keys at once without posting key-up events. Mouse motion already gathered in
// ball_deltas is kept.
void E_ClearInput()
{
    memset(gamekeydown, 0, sizeof(gamekeydown));
    turnheld = 0;
    mlookheld = 0;
    mouse_ss_hack = 0;
}

// Posts a key-up event for each held key, so the responders see the releases too. The key state
// itself changes only when those events are processed.
void E_ReleaseAllKeys()
{
    for (int key = 0; key < NUMKEYS; key++)
    {
        if (gamekeydown[key] & KEY_HELD)
        {
            event_t ev = { ev_keyup, key, 0 };
            E_PostEvent(&ev);
        }
    }
}

// A binding's half that is 0 holds no key, so code 0 neither matches it
// nor holds it.
bool E_MatchesKey(int binding, int key)
{
    return key != 0 && (key == (binding >> 16) || key == (binding & 0xFFFF));
}

bool E_IsKeyPressed(int binding)
{
    int first = binding & 0xFFFF;
    int second = binding >> 16;
    return (first != 0 && KeyHeld(first)) || (second != 0 && KeyHeld(second));
}

void E_SetJoyAxisReader(int (*reader)(int n))
{
    // Null restores the system's own reader.
    joy_axis_reader = reader ? reader : I_JoyGetAxis;
}

// Maps a raw reading to a force from -1 to 1. With a dead zone of 0.25, a peak of 0.75 and tuning
// 1, raw 16384 is 0.5 of full travel and gives (0.5 - 0.25) / 0.5 = 0.5; tuning 2 raises that to
// about 0.71.
float JoyAxisFromRaw(int raw)
{
    SYS_ASSERT(abs(raw) <= 32768);

    float v = raw / 32768.0f;
    float mag = fabsf(v);

    if (mag <= joy_dead.f + 0.01f)
        return 0;
    if (mag >= joy_peak.f - 0.01f)
        return v < 0 ? -1.0f : 1.0f;

    // The two tests above let through only magnitudes between dead zone and peak, so the divisor
    // below is positive.
    SYS_ASSERT(joy_peak.f > joy_dead.f);

    // Keeps the exponent 1 / tuning between 0.2 and 5 and rules out a division by zero. Tuning
    // above 1 strengthens small deflections, below 1 weakens them.
    float tuning = Clamp(joy_tuning.f, 0.2f, 5.0f);
    float force = powf((mag - joy_dead.f) / (joy_peak.f - joy_dead.f), 1.0f / tuning);
    return v < 0 ? -force : force;
}

// Opposite keys held together cancel out. The force is added, so joy_forces must be cleared before
// the first call for a command.
static void AddKeyForce(int slot, int plus_key, int minus_key)
{
    if (E_IsKeyPressed(plus_key))
        joy_forces[slot] += 1;
    if (E_IsKeyPressed(minus_key))
        joy_forces[slot] -= 1;
}

static void ReadJoystick()
{
    for (int i = 1; i <= 6; i++)
    {
        int code = joy_axis[i - 1];
        int slot = AxisSlot(code);
        if (slot == AXIS_NONE)
            continue;

        // The reader counts axes from 0, while debug_joyaxis counts them from 1.
        int raw = joy_axis_reader(i - 1);
        // Averages this reading with the previous one to smooth jitter: a jump from 0 to 32000
        // counts as 16000 first and as 32000 on the next read.
        float value = JoyAxisFromRaw((raw + joy_last_raw[i - 1]) >> 1);
        joy_last_raw[i - 1] = raw;

        if (AxisReversed(code))
            value = -value;

        if (debug_joyaxis.d == i)
            I_Printf("Axis%d : raw %+05d --> %+7.3f\n", i, raw, value);

        // Adds to the key forces already there, so a key and a stick pushed the same way can
        // exceed 1.
        joy_forces[slot] += value;
    }
}

// The speed index of a turn or look force: slow while the force has been
// held only a few tics (with staged turning on), else walk or run.
static int RateIndex(float force, int *held, int speed)
{
    if (fabsf(force) > 0.2f)
    {
        (*held)++;
        // With staged turning the first five commands are slow and the sixth takes the walk or run
        // speed.
        return (*held <= 5 && in_stageturn.d) ? 2 : speed;
    }
    *held = 0;
    // The index also scales mouse motion, so with staged turning on, the mouse uses the slow row
    // while no key or stick is turning.
    return in_stageturn.d ? 2 : speed;
}

// A one-shot key acts once per press: it must be released before it acts
// again.
static bool OneShot(int binding, bool *allow)
{
    // Seeing the key up is what rearms it, so this must be called for every command, and each
    // binding needs an `allow` flag of its own.
    if (!E_IsKeyPressed(binding))
    {
        *allow = true;
        return false;
    }
    if (!*allow)
        return false;
    *allow = false;
    return true;
}

struct button_binding_t
{
    // A pointer, so a key rebound while the game runs takes effect without touching the table.
    int *binding;
    bool extended;
    int bit;
};

static const button_binding_t button_bindings[] = {
    { &key_fire, false, BUTTON_FIRE },
    { &key_use, false, BUTTON_USE },
    { &key_secondatk, true, XBUTTON_ALT_ATTACK },
    { &key_reload, true, XBUTTON_RELOAD },
    { &key_action1, true, XBUTTON_ACTION1 },
    { &key_action2, true, XBUTTON_ACTION2 },
    { &key_lookcenter, true, XBUTTON_CENTER },
};

// The weapon number asked for this tic, or -1. The wheel's next and
// previous replace a weapon key's choice, never mix with it.
static int WantedWeapon()
{
    // With several weapon keys held the lowest number wins, and next wins over previous.
    int weapon = -1;
    for (int n = 0; n < 10; n++)
    {
        if (E_IsKeyPressed(key_weapons[n]))
        {
            weapon = n;
            break;
        }
    }
    if (E_IsKeyPressed(key_nextweapon))
        weapon = WEAPON_NUM_NEXT;
    else if (E_IsKeyPressed(key_prevweapon))
        weapon = WEAPON_NUM_PREV;
    return weapon;
}

void E_BuildTiccmd(ticcmd_t *cmd)
{
    memset(joy_forces, 0, sizeof(joy_forces));

    AddKeyForce(AXIS_TURN, key_right, key_left);
    AddKeyForce(AXIS_LOOK, key_lookup, key_lookdown);
    AddKeyForce(AXIS_FORWARD, key_up, key_down);
    AddKeyForce(AXIS_FLY, key_flyup, key_flydown);
    AddKeyForce(AXIS_SIDE, key_straferight, key_strafeleft);

    ReadJoystick();

    // The second player's command is built from the mouse alone, so the forces gathered above are
    // not used for it.
    if (splitscreen_mode && cmd->player_num == consoleplayer2)
    {
        E_BuildTiccmd_Other(cmd);
        return;
    }

    ClearCommand(cmd);

    bool strafe = E_IsKeyPressed(key_strafe);
    // Index into the two-entry speed tables. Autorun inverts the key's meaning instead of
    // overriding it.
    int speed = E_IsKeyPressed(key_speed) ? 1 : 0;
    if (in_running.d)
        speed = !speed;

    int turn_index = RateIndex(joy_forces[AXIS_TURN], &turnheld, speed);
    int look_index = RateIndex(joy_forces[AXIS_LOOK], &mlookheld, speed);

    // While strafing, turn input is left out here and added to the sideways movement further down.
    if (!strafe)
    {
        // A mouse delta of 64 equals a full key force at factor 1.0. Walking, that is 640 units
        // per command, about 3.5 degrees; var_turnspeed scales only keys and joystick.
        float turn = ball_deltas[AXIS_TURN] * angleturn[turn_index] / 64.0f +
                     angleturn[turn_index] * SpeedFactor(var_turnspeed) * joy_forces[AXIS_TURN];
        // A turn beyond half a circle wraps: 65536 units are a full turn.
        cmd->turn_delta = static_cast<int16_t>(Round(turn));
    }

    float look = ball_deltas[AXIS_LOOK] * mlookturn[look_index] / 64.0f +
                 mlookturn[look_index] * SpeedFactor(var_mlookspeed) * joy_forces[AXIS_LOOK];
    cmd->look_delta = LookWord(Round(look));

    // The forward running speed caps every direction. Running with the strafe key, a side key and
    // a turn key held gives 2 * 40 = 80 sideways, which is cut to 50.
    float limit = static_cast<float>(forwardmove[1]);

    float fwd = ball_deltas[AXIS_FORWARD] * forwardmove[speed] / 64.0f +
                forwardmove[speed] * SpeedFactor(var_forwardspeed) * joy_forces[AXIS_FORWARD];
    cmd->forward_speed = SpeedByte(Round(Clamp(fwd, -limit, limit)));

    float s = static_cast<float>(sidemove[speed]);
    float side_force = joy_forces[AXIS_SIDE] + (strafe ? joy_forces[AXIS_TURN] : 0.0f);
    float side = side_force * s * SpeedFactor(var_sidespeed) + ball_deltas[AXIS_SIDE] * s / 64.0f;
    if (strafe)
        side += ball_deltas[AXIS_TURN] * s / 64.0f;
    cmd->side_speed = SpeedByte(Round(Clamp(side, -limit, limit)));

    float u = static_cast<float>(upwardmove[speed]);
    float up = joy_forces[AXIS_FLY] * u * SpeedFactor(var_flyspeed) + ball_deltas[AXIS_FLY] * u / 64.0f;
    cmd->up_speed = SpeedByte(Round(Clamp(up, -limit, limit)));

    for (const button_binding_t &b : button_bindings)
    {
        if (!E_IsKeyPressed(*b.binding))
            continue;
        if (b.extended)
            cmd->xbutton_bits |= b.bit;
        else
            cmd->button_bits |= b.bit;
    }

    int weapon = WantedWeapon();
    // Weapon 0 is a valid choice, so BUTTON_WEAPON marks that a number is present; zero in the
    // number's bits alone would be ambiguous.
    if (weapon >= 0)
        cmd->button_bits |= BUTTON_WEAPON | (weapon << BUTTON_WEAPON_SHIFT);

    // Comes after turn_delta is set because it adds to it: 0x8000 is half of the 65536 units in a
    // circle, and the cast wraps the sum into range.
    if (OneShot(key_180, &allow180))
        cmd->turn_delta = static_cast<int16_t>(cmd->turn_delta + 0x8000);
    if (OneShot(key_zoom, &allowzoom))
        cmd->xbutton_bits |= XBUTTON_ZOOM;
    // The speed for this command was chosen above, so the toggle shows from the next one.
    if (OneShot(key_autorun, &allowautorun))
        in_running = in_running.d ? 0 : 1;

    cmd->chat_key = static_cast<uint8_t>(HU_DequeueChatChar());

    // The motion is spent; leaving it would apply it again in the next command.
    memset(ball_deltas, 0, sizeof(ball_deltas));
}

void E_BuildTiccmd_Other(ticcmd_t *cmd)
{
    ClearCommand(cmd);

    // The factors equal the first player's walking rates per mouse unit: 640 / 64 = 10 here and
    // 400 / 64 = 6.25 for look.
    cmd->turn_delta = static_cast<int16_t>(Round(10.0f * ball_deltas[AXIS_TURN]));
    cmd->look_delta = LookWord(Round(6.25f * ball_deltas[AXIS_LOOK]));

    // 6 covers bits 1 and 2, so Mouse2 or Mouse3 runs forward and presses use; Mouse1, bit 0,
    // fires alone or along with them.
    if (mouse_ss_hack & 6)
    {
        cmd->forward_speed = SpeedByte(forwardmove[1]);
        cmd->button_bits = BUTTON_USE;
        if (mouse_ss_hack & 1)
            cmd->button_bits |= BUTTON_FIRE;
    }
    else if (mouse_ss_hack & 1)
    {
        cmd->button_bits = BUTTON_FIRE;
    }

    memset(ball_deltas, 0, sizeof(ball_deltas));
}

// 100 restores the initial tables: 25 and 50 forward, 24 and 40 sideways. Integer division drops
// fractions, so 10 gives 2 and 5. As forwardmove[1] is also the cap in E_BuildTiccmd, a low
// percentage limits flying too.
void E_SetTurboScale(int percent)
{
    forwardmove[0] = percent / 4;
    forwardmove[1] = percent / 2;
    sidemove[0] = percent * 24 / 100;
    sidemove[1] = percent * 40 / 100;
}

struct key_name_t
{
    int key;
    const char *name;
};

// Searched from the top until the row with key -1, so the first row for a code wins and that last
// row must stay.
static const key_name_t special_keys[] = {
    { KEYD_RIGHTARROW, "Right Arrow" }, { KEYD_LEFTARROW, "Left Arrow" },
    { KEYD_UPARROW, "Up Arrow" },       { KEYD_DOWNARROW, "Down Arrow" },
    { KEYD_ESCAPE, "Escape" },          { KEYD_ENTER, "Enter" },
    { KEYD_TAB, "Tab" },                { KEYD_BACKSPACE, "Backspace" },
    { 61, "Equals" },                   { 45, "Minus" },
    { KEYD_RSHIFT, "Shift" },           { KEYD_RCTRL, "Ctrl" },
    { KEYD_RALT, "Alt" },               { KEYD_INSERT, "Insert" },
    { KEYD_DELETE, "Delete" },          { KEYD_PGDN, "PageDown" },
    { KEYD_PGUP, "PageUp" },            { KEYD_HOME, "Home" },
    { KEYD_END, "End" },                { KEYD_SCRLCK, "ScrollLock" },
    { KEYD_NUMLOCK, "NumLock" },        { KEYD_CAPSLOCK, "CapsLock" },
    { KEYD_END, "End" },                { 39, "'" },
    { KEYD_SPACE, "Space" },            { 96, "Tilde" },
    { KEYD_PAUSE, "Pause" },

    { 187, "F1" }, { 188, "F2" }, { 189, "F3" }, { 190, "F4" }, { 191, "F5" },
    { 192, "F6" }, { 193, "F7" }, { 194, "F8" }, { 195, "F9" }, { 196, "F10" },
    { KEYD_F11, "F11" }, { KEYD_F12, "F12" },

    { 224, "KP_0" }, { 225, "KP_1" }, { 226, "KP_2" }, { 227, "KP_3" }, { 228, "KP_4" },
    { 229, "KP_5" }, { 230, "KP_6" }, { 231, "KP_7" }, { 232, "KP_8" }, { 233, "KP_9" },
    { KEYD_KP_DOT, "KP_DOT" },     { KEYD_KP_PLUS, "KP_PLUS" },
    { KEYD_KP_MINUS, "KP_MINUS" }, { KEYD_KP_STAR, "KP_STAR" },
    { KEYD_KP_SLASH, "KP_SLASH" }, { KEYD_KP_EQUAL, "KP_EQUAL" },
    { KEYD_KP_ENTER, "KP_ENTER" },

    { 256, "Mouse1" }, { 257, "Mouse2" }, { 258, "Mouse3" },
    { 259, "Mouse4" }, { 260, "Mouse5" }, { 261, "Mouse6" },
    { KEYD_WHEEL_UP, "Wheel Up" }, { KEYD_WHEEL_DN, "Wheel Down" },

    { 273, "Joy1" },  { 274, "Joy2" },  { 275, "Joy3" },  { 276, "Joy4" },  { 277, "Joy5" },
    { 278, "Joy6" },  { 279, "Joy7" },  { 280, "Joy8" },  { 281, "Joy9" },  { 282, "Joy10" },
    { 283, "Joy11" }, { 284, "Joy12" }, { 285, "Joy13" }, { 286, "Joy14" }, { 287, "Joy15" },

    { -1, nullptr }
};

// The text may lie in a static buffer that the next call overwrites, so copy it before asking for
// another name.
const char *E_GetKeyName(int key)
{
    static char buffer[32];

    // Only codes of the character range have a character: the upper-case
    // test is done here, never by the C library on codes beyond it.
    if (key >= 0 && key < 128)
    {
        int upper = (key >= 'a' && key <= 'z') ? key - ('a' - 'A') : key;
        if (upper >= ',' && upper <= ']')
        {
            // Stores the key as given, not its upper-case form: 'a' passes the range test as 'A'
            // but is shown as "a".
            buffer[0] = static_cast<char>(key);
            buffer[1] = 0;
            return buffer;
        }
    }

    for (const key_name_t *row = special_keys; row->key != -1; row++)
    {
        if (row->key == key)
            return row->name;
    }

    // Fallback for codes without a name, padded to three digits: an unnamed code 5 would read
    // "Key005".
    snprintf(buffer, sizeof(buffer), "Key%03d", key);
    return buffer;
}
