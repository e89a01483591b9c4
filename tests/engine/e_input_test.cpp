// The input layer: event queue, key state, bindings, the tic-command
// builder with its speeds, the joystick response and the key names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_main.h"
#include "src/engine/e_player.h"
#include "tests/support/fatal.h"

// Drives the input layer end to end: fake key, mouse and joystick events go into the queue,
// processing turns them into key state and motion, and one build per tic turns those into a
// command whose fields are compared with exact numbers. Bindings, speeds and mouse settings are
// globals, so the fixture puts them back to known values before each test. The order matters:
// post, process, build, then the end-of-tic key update, because a released key still counts in the
// next build. The last two tests need no fixture and check a joystick assertion and the key names.
extern cvar_c in_running, in_stageturn, joy_tuning;

// Raw axis values that the stub reader hands to the input layer; tests set them directly, and
// SetUp returns them to 0.
static int fake_axes[6];

static int FakeJoystick(int n)
{
    return fake_axes[n];
}

// Fixture that starts each test with nothing held, no turbo, no split screen and neutral speed
// factors, so the expected numbers can be read as plain base speeds.
class InputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CON_ResetAllVars(false);
        E_ClearInput();
        E_SetTurboScale(100);
        E_SetJoyAxisReader(FakeJoystick);
        for (int &axis : fake_axes)
            axis = 0;
        splitscreen_mode = false;
        consoleplayer2 = -1;
        mouse_xaxis = 1;
        mouse_yaxis = 3;
        mouse_xsens = 5;  // sensitivity 1.0
        mouse_ysens = 5;
        var_forwardspeed = 7;
        var_sidespeed = 7;
        var_turnspeed = 7;
        // Let the one-shot keys and the joystick history settle.
        Build();
        // The joystick averages a reading with the one before it, and a key change lasts into the
        // following tic, so one build is not enough to forget the previous test.
        Build();
    }

    void TearDown() override
    {
        E_ClearInput();
        E_SetTurboScale(100);
        E_SetJoyAxisReader(nullptr);
        splitscreen_mode = false;
    }

    // Only queues the event. Nothing reaches the key state until E_ProcessEvents runs, which lets
    // a test put several events into one tic.
    static void Post(int type, int value, int value2 = 0)
    {
        event_t ev = { type, value, value2 };
        E_PostEvent(&ev);
    }

    static void Press(int key)
    {
        Post(ev_keydown, key);
        E_ProcessEvents();
    }

    static void Release(int key)
    {
        Post(ev_keyup, key);
        E_ProcessEvents();
    }

    // One tic: the command, then the end-of-tic key update.
    static ticcmd_t Build(int player_num = 0)
    {
        // The key update must come after the build: it ends the tic, and with it the one extra
        // build in which a tapped or released key still counts.
        ticcmd_t cmd = {};
        cmd.player_num = static_cast<int16_t>(player_num);
        E_BuildTiccmd(&cmd);
        E_UpdateKeyState();
        return cmd;
    }

    // Returns -1 when the command carries no weapon change, because 0 is a real choice (the '0'
    // key).
    static int Weapon(const ticcmd_t &cmd)
    {
        if (!(cmd.button_bits & BUTTON_WEAPON))
            return -1;
        return (cmd.button_bits & BUTTON_WEAPON_MASK) >> BUTTON_WEAPON_SHIFT;
    }
};

TEST_F(InputTest, TapWithinOneTicCountsOnce)
{
    // Both events are queued before either is processed, so the key is already up when the command
    // is built; the tap must still fire once.
    Post(ev_keydown, KEYD_RCTRL);
    Post(ev_keyup, KEYD_RCTRL);
    E_ProcessEvents();

    EXPECT_EQ(Build().button_bits & BUTTON_FIRE, BUTTON_FIRE);
    EXPECT_EQ(Build().button_bits & BUTTON_FIRE, 0);
}

TEST_F(InputTest, HeldKeyStaysUntilReleased)
{
    Press(' ');
    EXPECT_TRUE(Build().button_bits & BUTTON_USE);
    EXPECT_TRUE(Build().button_bits & BUTTON_USE);
    Release(' ');
    // The release still counts in the tic it happens in.
    EXPECT_TRUE(Build().button_bits & BUTTON_USE);
    EXPECT_FALSE(Build().button_bits & BUTTON_USE);
}

TEST_F(InputTest, ButtonsFromTheirBindings)
{
    struct row_t
    {
        int key;
        bool extended;
        int bit;
    };
    const row_t rows[] = {
        { KEYD_RCTRL, false, BUTTON_FIRE },   { ' ', false, BUTTON_USE },
        { 'e', true, XBUTTON_ALT_ATTACK },    { 'r', true, XBUTTON_RELOAD },
        { '[', true, XBUTTON_ACTION1 },       { ']', true, XBUTTON_ACTION2 },
        { KEYD_HOME, true, XBUTTON_CENTER },  { 'z', true, XBUTTON_ZOOM },
    };
    for (const row_t &row : rows)
    {
        Press(row.key);
        ticcmd_t cmd = Build();
        // The whole field is compared, not one bit, so a key that also set a second button would
        // fail.
        EXPECT_EQ(row.extended ? cmd.xbutton_bits : cmd.button_bits, row.bit) << row.key;
        Release(row.key);
        // Uses up the tic in which the released key still counts; without it the next row would
        // see two buttons.
        Build();
    }
}

TEST_F(InputTest, StrafeTurnsTurningIntoSidewaysMovement)
{
    Press(KEYD_RALT);
    Press(KEYD_RIGHTARROW);
    ticcmd_t cmd = Build();
    EXPECT_EQ(cmd.turn_delta, 0);
    EXPECT_EQ(cmd.side_speed, 24);

    // Mouse turning is strafed too.
    Release(KEYD_RIGHTARROW);
    Build();
    Post(ev_mouse, 64, 0);
    E_ProcessEvents();
    cmd = Build();
    EXPECT_EQ(cmd.turn_delta, 0);
    EXPECT_EQ(cmd.side_speed, 24);
}

TEST_F(InputTest, StagedTurningStartsSlow)
{
    Press(KEYD_RIGHTARROW);
    // Tics 1 to 5 turn at the slow 320, and from tic 6 the walking rate of 640 applies.
    for (int tic = 1; tic <= 10; tic++)
        EXPECT_EQ(Build().turn_delta, tic <= 5 ? 320 : 640) << tic;
    Release(KEYD_RIGHTARROW);
    // The first build still sees the released key and the second sees none, so the next press
    // starts its slow stage afresh.
    Build();
    Build();

    Press(KEYD_LEFTARROW);
    // The speed key leaves the slow stage at 320 and doubles only what follows, 640 to 1280.
    Press(KEYD_RSHIFT);
    for (int tic = 1; tic <= 10; tic++)
        EXPECT_EQ(Build().turn_delta, tic <= 5 ? -320 : -1280) << tic;
    Release(KEYD_LEFTARROW);
    Build();
    Build();

    // The speed key is still held here, so without stages the very first tic already turns at
    // 1280.
    in_stageturn = 0;
    Press(KEYD_RIGHTARROW);
    EXPECT_EQ(Build().turn_delta, 1280);
}

TEST_F(InputTest, MouseTurningWithoutAKeyUsesTheSlowRate)
{
    Post(ev_mouse, 10, 0);
    E_ProcessEvents();
    // One unit of motion at sensitivity 1.0 gives 5, so 10 units give 50. Below, 1 * 35.4 * 5
    // gives 177, negative because the axis is reversed.
    EXPECT_EQ(Build().turn_delta, 50);
    // The motion was used up by that build.
    EXPECT_EQ(Build().turn_delta, 0);

    // Reversed axis and a sensitivity from the table.
    mouse_xaxis = 2;
    mouse_xsens = 15;  // 35.4
    Post(ev_mouse, 1, 0);
    E_ProcessEvents();
    EXPECT_EQ(Build().turn_delta, -177);
}

TEST_F(InputTest, MouseLookKeyTurnsAndLooks)
{
    mouse_yaxis = 5;  // forward
    Post(ev_mouse, 0, 64);
    E_ProcessEvents();
    ticcmd_t cmd = Build();
    EXPECT_EQ(cmd.forward_speed, 25);
    EXPECT_EQ(cmd.look_delta, 0);

    // While this key is held, vertical motion goes to looking and none of it is left for walking
    // forward.
    Press('m');
    Post(ev_mouse, 0, 64);
    E_ProcessEvents();
    cmd = Build();
    EXPECT_EQ(cmd.forward_speed, 0);
    EXPECT_EQ(cmd.look_delta, 200);
}

TEST_F(InputTest, RunningAndTheSpeedKey)
{
    Press(KEYD_UPARROW);
    EXPECT_EQ(Build().forward_speed, 25);
    Press(KEYD_RSHIFT);
    EXPECT_EQ(Build().forward_speed, 50);

    // With running on, the speed key works the other way round: held it walks at 25, released it
    // runs at 50.
    in_running = 1;
    EXPECT_EQ(Build().forward_speed, 25);
    Release(KEYD_RSHIFT);
    Build();
    EXPECT_EQ(Build().forward_speed, 50);
}

TEST_F(InputTest, AutorunTogglesOncePerPress)
{
    Press(KEYD_CAPSLOCK);
    for (int i = 0; i < 5; i++)
        Build();
    EXPECT_EQ(in_running.d, 1);
    Release(KEYD_CAPSLOCK);
    // The toggle is ready again only after a build that sees the key up, and the first build after
    // the release does not.
    Build();
    Build();
    Press(KEYD_CAPSLOCK);
    Build();
    EXPECT_EQ(in_running.d, 0);
}

TEST_F(InputTest, HalfTurnOncePerPress)
{
    key_180 = 'q';
    Press('q');
    // -32768 is half of the 65536 steps of a full circle in 16 bits. It must appear in one build
    // only, however long the key is held.
    EXPECT_EQ(Build().turn_delta, -32768);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Build().turn_delta, 0);
    Release('q');
    Build();
    Build();
    Press('q');
    EXPECT_EQ(Build().turn_delta, -32768);
    key_180 = 0;
}

TEST_F(InputTest, SpeedsStayWithinTheRunSpeed)
{
    // A factor of 4.0 would give 4 * 50 = 200 with the speed key held, but the result is cut back
    // to the run speed of 50.
    var_forwardspeed = 11;  // factor 4.0
    var_sidespeed = 11;
    Press(KEYD_UPARROW);
    Press('d');
    Press(KEYD_RSHIFT);
    ticcmd_t cmd = Build();
    EXPECT_EQ(cmd.forward_speed, 50);
    EXPECT_EQ(cmd.side_speed, 50);

    // Turbo raises the limit itself: 200 percent of 50 allows 100.
    E_SetTurboScale(200);
    cmd = Build();
    EXPECT_EQ(cmd.forward_speed, 100);
    EXPECT_EQ(cmd.side_speed, 100);

    // Beyond the byte's range the speed is held at its limit, never
    // wrapped into reverse.
    E_SetTurboScale(400);
    // The limit is now 200, which a signed byte would store as -56, so 127 is the highest speed.
    // Backwards it stops at -127.
    cmd = Build();
    EXPECT_EQ(cmd.forward_speed, 127);
    EXPECT_EQ(cmd.side_speed, 127);
    Release(KEYD_UPARROW);
    Press(KEYD_DOWNARROW);
    // The released forward key still counts in this build against the new backward key, so only
    // the next one shows pure reverse.
    Build();
    EXPECT_EQ(Build().forward_speed, -127);
}

TEST_F(InputTest, WeaponKeys)
{
    Press('3');
    EXPECT_EQ(Weapon(Build()), 3);
    Press('1');
    EXPECT_EQ(Weapon(Build()), 1);
    Release('1');
    Release('3');
    Build();
    Press('0');
    EXPECT_EQ(Weapon(Build()), 0);
    Release('0');
    Build();
    EXPECT_EQ(Weapon(Build()), -1);
}

TEST_F(InputTest, WheelReplacesAWeaponKeyInTheSameTic)
{
    for (int key : { '1', '3', '5', '7', '9' })
    {
        Press(key);
        Press(KEYD_WHEEL_UP);
        // The command has room for one weapon number, so the wheel's value must overwrite the
        // key's; merging the bits of both could select a third weapon.
        EXPECT_EQ(Weapon(Build()), WEAPON_NUM_NEXT) << key;
        Release(KEYD_WHEEL_UP);
        Press(KEYD_WHEEL_DN);
        Build();
        EXPECT_EQ(Weapon(Build()), WEAPON_NUM_PREV) << key;
        Release(KEYD_WHEEL_DN);
        Release(key);
        Build();
    }
}

TEST_F(InputTest, KeyCodesOutsideTheKeyStateAreIgnored)
{
    for (int code : { -1, -300, 512, 70000 })
    {
        event_t down = { ev_keydown, code, 'x' };
        // A press is reported as handled even when its code is out of range, while a release is
        // not.
        EXPECT_TRUE(INP_Responder(&down));
        event_t up = { ev_keyup, code, 'x' };
        EXPECT_FALSE(INP_Responder(&up));
    }
    // A binding whose halves lie outside the key state is never held.
    EXPECT_FALSE(E_IsKeyPressed(0x7FFF0000));
    // Every bit of -1 is set, so both halves are out of range whether they are read as signed or
    // unsigned.
    EXPECT_FALSE(E_IsKeyPressed(-1));
    EXPECT_FALSE(Build().button_bits);
}

// A binding's empty half (0) is no key: a key event with code 0 must not
// hold every binding that has only one key, nor an unbound one.
TEST_F(InputTest, TheEmptyHalfOfABindingIsNoKey)
{
    Post(ev_keydown, 0);
    E_ProcessEvents();
    EXPECT_FALSE(E_IsKeyPressed(0));
    EXPECT_FALSE(E_IsKeyPressed(key_right));
    EXPECT_FALSE(E_MatchesKey(key_right, 0));
    EXPECT_TRUE(E_MatchesKey(key_right, KEYD_RIGHTARROW));
    // The forward binding holds two keys, and the second one must match as well as the arrow.
    EXPECT_TRUE(E_MatchesKey(key_up, 'w'));

    ticcmd_t cmd = Build();
    EXPECT_EQ(cmd.turn_delta, 0);
    EXPECT_EQ(cmd.look_delta, 0);
    EXPECT_EQ(cmd.button_bits, 0);
    EXPECT_EQ(cmd.xbutton_bits, 0);
    EXPECT_EQ(in_running.d, 0);
}

TEST_F(InputTest, SettingsOutOfRangeStayInTheTables)
{
    mouse_xaxis = 99;
    mouse_xsens = -4;
    var_turnspeed = 400;
    // No axis function has the number 42, so even the full deflection set below must add nothing
    // to the turn.
    joy_axis[0] = 42;
    fake_axes[0] = 32767;
    Post(ev_mouse, 30, 0);
    E_ProcessEvents();
    Press(KEYD_RIGHTARROW);
    // The expected 1280 is 320 * 4.0. Any share from the mouse or the joystick would show up as a
    // different number.
    ticcmd_t cmd = Build();
    // Only the key turns: factor 4.0 of the last table entry, slow rate.
    EXPECT_EQ(cmd.turn_delta, 1280);
    // Restores the turning axis, which the joystick test below relies on as the default.
    joy_axis[0] = 1;
}

TEST_F(InputTest, FullQueueDropsTheNewestEvents)
{
    // Each event has its own key code, so the key state shows exactly which ones survived: the
    // first MAXEVENTS - 1 are kept and the later ones are lost.
    for (int i = 0; i < 130; i++)
        Post(ev_keydown, 300 + i);
    E_ProcessEvents();
    for (int i = 0; i < 130; i++)
        EXPECT_EQ(E_IsKeyPressed(300 + i), i < MAXEVENTS - 1) << i;
}

TEST_F(InputTest, ReleaseAllKeysAndClearInput)
{
    // Both keys of the forward binding are held, so releasing only one of them would keep the
    // player walking.
    Press(KEYD_UPARROW);
    Press('w');
    E_ReleaseAllKeys();
    E_ProcessEvents();
    EXPECT_EQ(Build().forward_speed, 25);
    EXPECT_EQ(Build().forward_speed, 0);

    Press(KEYD_UPARROW);
    E_ClearInput();
    // Clearing takes effect at once, unlike E_ReleaseAllKeys, after which the keys still count for
    // one more build.
    EXPECT_EQ(Build().forward_speed, 0);
}

TEST_F(InputTest, SplitScreenMouseButtonsGoToTheSecondPlayer)
{
    splitscreen_mode = true;
    consoleplayer2 = 1;

    Press(KEYD_MOUSE1);
    EXPECT_FALSE(E_IsKeyPressed(key_fire));
    EXPECT_EQ(Build(0).button_bits, 0);
    EXPECT_EQ(Build(1).button_bits, BUTTON_FIRE);

    Press(KEYD_MOUSE2);
    ticcmd_t cmd = Build(1);
    // The second mouse button both uses and moves forward, while fire is still held from the first
    // button.
    EXPECT_EQ(cmd.button_bits, BUTTON_USE | BUTTON_FIRE);
    EXPECT_EQ(cmd.forward_speed, 50);
    EXPECT_EQ(cmd.player_num, 1);

    Release(KEYD_MOUSE1);
    Release(KEYD_MOUSE2);
    // The second player's buttons end with the release itself, without the extra tic that keys
    // have.
    EXPECT_EQ(Build(1).button_bits, 0);

    // The first player's build, which runs first, takes the motion.
    Post(ev_mouse, 64, 0);
    E_ProcessEvents();
    EXPECT_EQ(Build(0).turn_delta, 320);
    EXPECT_EQ(Build(1).turn_delta, 0);
    Post(ev_mouse, 64, 0);
    E_ProcessEvents();
    // The second player turns 10 per unit of motion, twice the first player's 5: 64 * 10 = 640.
    EXPECT_EQ(Build(1).turn_delta, 640);
}

TEST_F(InputTest, JoystickDeflection)
{
    struct row_t
    {
        int raw;
        float force;
    };
    // Small deflections such as 5200 read as centred, and 31000 already reads as full. Between
    // them the scale is shifted, so half the raw range gives 0.4375 and not 0.5.
    const row_t rows[] = {
        { 0, 0 },          { 32768, 1 },       { -32768, -1 },   { 16384, 0.4375f },
        { -16384, -0.4375f }, { 5200, 0 },     { 31000, 1 },
    };
    for (const row_t &row : rows)
        EXPECT_FLOAT_EQ(JoyAxisFromRaw(row.raw), row.force) << row.raw;

    // The force is raised to the power 1 / tuning, so a larger value strengthens small
    // deflections: 0.4375 becomes about 0.66 at 2 and about 0.85 at 5.
    joy_tuning = 2.0f;
    EXPECT_FLOAT_EQ(JoyAxisFromRaw(16384), std::sqrt(0.4375f));
    joy_tuning = 50.0f;  // clamped to 5
    EXPECT_FLOAT_EQ(JoyAxisFromRaw(16384), std::pow(0.4375f, 0.2f));
}

TEST_F(InputTest, JoystickAxesFeedTheCommand)
{
    // Axis 1 turns, axis 2 moves forward reversed (the defaults).
    fake_axes[0] = 16384;
    fake_axes[1] = -32768;
    // The first reading is averaged with the previous one (0).
    ticcmd_t cmd = Build();
    // The raw readings are averaged before the response is applied. Forward, the average of 0 and
    // 32768 is 16384, a force of 0.4375, and 0.4375 * 25 rounds to 11.
    EXPECT_EQ(cmd.turn_delta, 40);
    EXPECT_EQ(cmd.forward_speed, 11);
    cmd = Build();
    // With two equal readings the average is the reading itself: 0.4375 * 320 = 140, and full
    // deflection walks at 25.
    EXPECT_EQ(cmd.turn_delta, 140);
    EXPECT_EQ(cmd.forward_speed, 25);
}

TEST(InputDeathTest, JoystickChecks)
{
    KRAG_EXPECT_FATAL(JoyAxisFromRaw(40000), "Assertion 'abs(raw) <= 32768' failed");
}

TEST(InputKeyNames, NamesOfKeyCodes)
{
    struct row_t
    {
        int key;
        const char *name;
    };
    // Codes without a name become "Key" and at least three digits, as in Key007. The codes built
    // with 256 + a character would read as that character if they were cut to a byte.
    const row_t rows[] = {
        { 'a', "a" },       { 'z', "z" },           { 'Z', "Z" },
        { '0', "0" },       { ',', "," },           { ']', "]" },
        { 61, "=" },        { 45, "-" },            { 39, "'" },
        { 32, "Space" },    { 96, "Tilde" },        { 174, "Right Arrow" },
        { 207, "End" },     { 254, "CapsLock" },    { 187, "F1" },
        { 196, "F10" },     { 216, "F12" },         { 224, "KP_0" },
        { 240, "KP_ENTER" }, { 256, "Mouse1" },     { 261, "Mouse6" },
        { 270, "Wheel Up" }, { 271, "Wheel Down" }, { 273, "Joy1" },
        { 287, "Joy15" },   { 300, "Key300" },      { 7, "Key007" },
        // Codes above the character range never read as characters.
        { 256 + 'a', "Key353" }, { 256 + ',', "Key300" }, { 511, "Key511" },
        { 212, "Key212" },
    };
    for (const row_t &row : rows)
        EXPECT_STREQ(E_GetKeyName(row.key), row.name) << row.key;
}
