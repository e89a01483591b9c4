// The event pump under Xvfb: synthetic SDL events become the engine's
// events (the key table, the keypad, Caps Lock pairs, characters without a
// key code, Alt+Tab, mouse buttons and motion), focus changes and the close
// request change the window state, and a joystick's hats read as virtual axes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <linux/joystick.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/e_main.h"
#include "src/system/i_ctrl.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "tests/support/args.h"
#include "tests/support/console.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

// Drives I_ControlGetEvents through SDL's own event queue and compares what the pump hands to the
// installed poster, field by field. A test calls Start, queues events with the Push helpers, or
// with Send through a FIFO for a joystick, and then calls Pump, which returns what was posted
// during that one call. The poster, Record, writes to a list that outlives the tests, while
// app_state, joystick_device and the console variables are globals that SetUp puts into a known
// state. The arguments and the joystick's environment variables must be in place before Start.
extern cvar_c in_keypad;
extern cvar_c in_warpmouse;

namespace
{
struct posted_t
{
    int type, value, value2;
    bool operator==(const posted_t &o) const
    {
        return type == o.type && value == o.value && value2 == o.value2;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// posted_t; a failed comparison then prints {type,value,value2} instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const posted_t &e)
{
    return out << "{" << e.type << "," << e.value << "," << e.value2 << "}";
}

class ControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KRAG_REQUIRE_DISPLAY();
        // Tests change in_keypad and in_warpmouse without restoring them, and rely on this reset
        // before the next one starts.
        CON_ResetAllVars(true);
        // The mouse tests measure from the centre of this size, (320, 240).
        SCREENWIDTH = 640;
        SCREENHEIGHT = 480;
        app_state = APP_ACTIVE;
        joystick_device = 0;
        I_SetEventPoster(Record);
    }
    void TearDown() override
    {
        // The poster goes first, so nothing is recorded while SDL shuts down.
        I_SetEventPoster(nullptr);
        SDL_Quit();
    }

    void Start(std::initializer_list<const char *> args = { "krag2" })
    {
        krag_test::SetArguments(args);
        // A failed ASSERT here returns from Start only; the calling test still runs on, without
        // the control code started.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        I_StartupControl();
        // Takes away whatever startup itself queued, so the test's first own Pump sees just the
        // events it pushed.
        Pump();
    }

    // sym is a plain int so that the tables of cases can hold it; unicode is the character SDL
    // would have translated, 0 for none.
    static void PushKey(bool down, int sym, int unicode = 0)
    {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = static_cast<SDLKey>(sym);
        event.key.keysym.unicode = static_cast<Uint16>(unicode);
        SDL_PushEvent(&event);
    }
    static void PushButton(bool down, int button)
    {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = static_cast<Uint8>(button);
        SDL_PushEvent(&event);
    }
    // Carries both the absolute position and the relative step, because the pump reads the first
    // with in_warpmouse on and the second with it off. Tests give the unused pair odd values to
    // show that it is ignored.
    static void PushMotion(int x, int y, int xrel, int yrel)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = static_cast<Uint16>(x);
        event.motion.y = static_cast<Uint16>(y);
        event.motion.xrel = static_cast<Sint16>(xrel);
        event.motion.yrel = static_cast<Sint16>(yrel);
        SDL_PushEvent(&event);
    }
    // state is a mask of SDL_APP flags, so one event can report several kinds of focus at once.
    static void PushFocus(bool gain, int state)
    {
        SDL_Event event = {};
        event.type = SDL_ACTIVEEVENT;
        event.active.gain = gain ? 1 : 0;
        event.active.state = static_cast<Uint8>(state);
        SDL_PushEvent(&event);
    }
    // Goes straight to SDL's queue and not through a device, so it can name a joystick that does
    // not exist.
    static void PushJoyButton(bool down, int which, int button)
    {
        SDL_Event event = {};
        event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.jbutton.which = static_cast<Uint8>(which);
        event.jbutton.button = static_cast<Uint8>(button);
        SDL_PushEvent(&event);
    }

    // Record is static and has no fixture to write to, hence a function-local static list. It
    // keeps its contents from test to test until Pump clears it.
    static std::vector<posted_t> &Posted()
    {
        static std::vector<posted_t> posted;
        return posted;
    }
    static void Record(const event_t *ev) { Posted().push_back({ ev->type, ev->value, ev->value2 }); }

    // Pumps SDL and takes every event the pump posted.
    static std::vector<posted_t> Pump()
    {
        // Cleared before pumping, so events from an earlier call never show up in a later
        // comparison; the result is a copy and stays valid after the next Pump.
        Posted().clear();
        I_ControlGetEvents();
        return Posted();
    }
};

TEST_F(ControlTest, KeysBecomeEngineCodes)
{
    Start();
    const struct
    {
        int sym;
        int code;
    } cases[] = {
        { SDLK_BACKSPACE, 127 }, { SDLK_TAB, 9 },        { SDLK_RETURN, 13 },
        { SDLK_PAUSE, 255 },     { SDLK_ESCAPE, 27 },    { SDLK_DELETE, 211 },
        { SDLK_KP0, 224 },       { SDLK_KP9, 233 },      { SDLK_KP_PERIOD, 234 },
        { SDLK_KP_DIVIDE, 238 }, { SDLK_KP_MULTIPLY, 237 }, { SDLK_KP_MINUS, 236 },
        { SDLK_KP_PLUS, 235 },   { SDLK_KP_ENTER, 240 }, { SDLK_KP_EQUALS, 239 },
        { SDLK_UP, 173 },        { SDLK_DOWN, 175 },     { SDLK_RIGHT, 174 },
        { SDLK_LEFT, 172 },      { SDLK_INSERT, 210 },   { SDLK_HOME, 199 },
        { SDLK_END, 207 },       { SDLK_PAGEUP, 201 },   { SDLK_PAGEDOWN, 209 },
        { SDLK_F1, 187 },        { SDLK_F10, 196 },      { SDLK_F11, 215 },
        { SDLK_F12, 216 },       { SDLK_SCROLLOCK, 198 }, { SDLK_RSHIFT, 182 },
        { SDLK_LSHIFT, 182 },    { SDLK_RCTRL, 157 },    { SDLK_LCTRL, 157 },
        { SDLK_RALT, 184 },      { SDLK_LMETA, 184 },    { SDLK_PRINT, 212 },
        { SDLK_a, 'a' },         { SDLK_SPACE, ' ' },    { SDLK_1, '1' },
        { SDLK_BACKQUOTE, '`' },
    };
    for (const auto &c : cases)
    {
        // The character travels with the press alone: SDLK_TAB with 'x' must give {ev_keydown, 9,
        // 'x'} and then {ev_keyup, 9, 0}.
        PushKey(true, c.sym, 'x');
        PushKey(false, c.sym);
        std::vector<posted_t> want = { { ev_keydown, c.code, 'x' }, { ev_keyup, c.code, 0 } };
        EXPECT_EQ(Pump(), want) << "SDL key " << c.sym;
    }
}

TEST_F(ControlTest, KeypadGivesPlainCharactersWhenSwitchedOff)
{
    Start();
    // Only the keypad changes its codes: SDLK_KP7 becomes '7' here, while SDLK_UP keeps 173 as
    // with the setting on.
    in_keypad = 0;
    const struct
    {
        int sym;
        int code;
    } cases[] = {
        { SDLK_KP7, '7' },        { SDLK_KP0, '0' },     { SDLK_KP_PERIOD, '.' },
        { SDLK_KP_DIVIDE, '/' },  { SDLK_KP_MULTIPLY, '*' }, { SDLK_KP_MINUS, '-' },
        { SDLK_KP_PLUS, '+' },    { SDLK_KP_ENTER, 13 }, { SDLK_KP_EQUALS, '=' },
        { SDLK_UP, 173 },
    };
    for (const auto &c : cases)
    {
        PushKey(true, c.sym);
        std::vector<posted_t> want = { { ev_keydown, c.code, 0 } };
        EXPECT_EQ(Pump(), want) << "SDL key " << c.sym;
    }
}

TEST_F(ControlTest, LockKeysGiveAPressAndReleaseForEveryToggle)
{
    Start();
    // A press and a release of the lock key each count as a toggle and each yield a full down and
    // up pair, so these three SDL events become six engine events.
    PushKey(true, SDLK_CAPSLOCK);
    PushKey(false, SDLK_CAPSLOCK);
    PushKey(false, SDLK_NUMLOCK);
    std::vector<posted_t> want = {
        { ev_keydown, 254, 0 }, { ev_keyup, 254, 0 }, { ev_keydown, 254, 0 },
        { ev_keyup, 254, 0 },   { ev_keydown, 197, 0 }, { ev_keyup, 197, 0 },
    };
    EXPECT_EQ(Pump(), want);
}

TEST_F(ControlTest, CharactersWithoutAKeyCodeStillReachTextEntry)
{
    Start();
    // With no engine code but a character, the press is posted with key -1 and the character in
    // value2. Its release posts nothing, and neither does SDLK_MENU, which has no character.
    PushKey(true, SDLK_WORLD_5, 0xE9);
    PushKey(false, SDLK_WORLD_5);
    PushKey(true, SDLK_MENU);
    // A key SDL has no symbol for is no key either, whatever its character.
    PushKey(true, SDLK_UNKNOWN, 0xB5);
    PushKey(false, SDLK_UNKNOWN);
    std::vector<posted_t> want = { { ev_keydown, -1, 0xE9 }, { ev_keydown, -1, 0xB5 } };
    EXPECT_EQ(Pump(), want);
}

TEST_F(ControlTest, AltTabDropsOnlyTheFirstTab)
{
    Start();
    PushKey(true, SDLK_LALT);
    // This press is swallowed because Alt is held, yet its release is still posted. The second Tab
    // comes through although Alt is still down, and so does the one after Alt is released.
    PushKey(true, SDLK_TAB);
    PushKey(false, SDLK_TAB);
    PushKey(true, SDLK_TAB);
    PushKey(false, SDLK_LALT);
    PushKey(true, SDLK_TAB);
    std::vector<posted_t> want = {
        { ev_keydown, 184, 0 }, { ev_keyup, 9, 0 },   { ev_keydown, 9, 0 },
        { ev_keyup, 184, 0 },   { ev_keydown, 9, 0 },
    };
    EXPECT_EQ(Pump(), want);
}

TEST_F(ControlTest, MouseButtonsAndWheelAreKeys)
{
    Start();
    // Indexed by SDL's button number, which starts at 1, so entry 0 is filler. The codes are not
    // consecutive: wheel buttons 4 and 5 give 270 and 271, and buttons 6 to 8 go on from 259.
    const int codes[9] = { 0, 256, 257, 258, 270, 271, 259, 260, 261 };
    for (int button = 1; button <= 8; button++)
    {
        PushButton(true, button);
        PushButton(false, button);
        std::vector<posted_t> want = { { ev_keydown, codes[button], 0 },
                                       { ev_keyup, codes[button], 0 } };
        EXPECT_EQ(Pump(), want) << "button " << button;
    }
    // Button 9 lies past the mapped range and must post nothing.
    PushButton(true, 9);
    EXPECT_TRUE(Pump().empty());
}

TEST_F(ControlTest, MouseMotionFromTheCentreOrRelative)
{
    Start();
    // The window's first grab moves the pointer into it: that jump turns
    // nobody, or a level started from the command line opens askew.
    PushMotion(639, 479, 319, 239);
    // Measured from the centre: 330 - 320 = 10 across and 240 - 235 = 5 up, since upward counts as
    // positive. The relative 99s are ignored, and the next motion, exactly at the centre, posts
    // nothing.
    PushMotion(330, 235, 99, 99);
    PushMotion(320, 240, 5, 5);
    std::vector<posted_t> warped = { { ev_mouse, 10, 5 } };
    EXPECT_EQ(Pump(), warped);

    in_warpmouse = 0;
    // The relative step is used now, with y negated again: (7, -3) becomes (7, 3). A zero step
    // posts nothing.
    PushMotion(0, 0, 7, -3);
    PushMotion(0, 0, 0, 0);
    std::vector<posted_t> relative = { { ev_mouse, 7, 3 } };
    EXPECT_EQ(Pump(), relative);
}

// With a window, the dropped jump also puts the pointer back at the centre,
// so the next real move is measured from there and not from the edge.
TEST_F(ControlTest, AfterTheDroppedJumpMovesCountFromTheCentre)
{
    Start();
    ASSERT_NE(SDL_SetVideoMode(640, 480, 0, 0), nullptr) << SDL_GetError();
    // Clears the events that opening the window caused, so they cannot mix with the jump pushed
    // next.
    Pump();
    PushMotion(639, 479, 319, 239);
    Pump();
    int x = -1, y = -1;
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);

    // From (320, 240) this is 4 right and 2 up. Measured from the dropped position (639, 479) it
    // would come out as a large turn instead.
    PushMotion(324, 238, 4, -2);
    std::vector<posted_t> want = { { ev_mouse, 4, 2 } };
    EXPECT_EQ(Pump(), want);
}

TEST_F(ControlTest, FocusLossPausesInputAndTheFirstMotionAfterReturnIsDropped)
{
    Start();
    in_warpmouse = 0;

    // Losing mouse focus alone changes nothing: the key still arrives and app_state stays active.
    PushFocus(false, SDL_APPMOUSEFOCUS);
    PushKey(true, SDLK_a);
    EXPECT_EQ(Pump().size(), 1u);
    EXPECT_EQ(app_state, APP_ACTIVE);

    // Losing input focus takes effect in the middle of a pump, so the key and the motion queued
    // behind it are already discarded.
    PushFocus(false, SDL_APPINPUTFOCUS);
    PushKey(true, SDLK_b);
    PushMotion(0, 0, 4, 4);
    EXPECT_TRUE(Pump().empty());
    EXPECT_EQ(app_state, 0);

    PushFocus(true, SDL_APPINPUTFOCUS);
    // Dropped as the first motion after the return; the next, (2, 1), arrives as (2, -1).
    PushMotion(0, 0, 4, 4);
    PushMotion(0, 0, 2, 1);
    std::vector<posted_t> want = { { ev_mouse, 2, -1 } };
    EXPECT_EQ(Pump(), want);
    EXPECT_EQ(app_state, APP_ACTIVE);
}

TEST_F(ControlTest, CloseRequestIsFinal)
{
    Start();
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Pump();
    EXPECT_EQ(app_state, APP_QUIT);

    // Even regaining focus and visibility must not set APP_ACTIVE again or let the key through
    // once the quit state is reached.
    PushFocus(true, SDL_APPINPUTFOCUS | SDL_APPACTIVE);
    PushKey(true, SDLK_a);
    EXPECT_TRUE(Pump().empty());
    EXPECT_EQ(app_state, APP_QUIT);
}

TEST_F(ControlTest, NojoyDisablesTheJoystickSystem)
{
    Start({ "krag2", "-nojoy" });
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    // Axis queries still have to answer, with 0, when the joystick system was never started.
    EXPECT_EQ(I_JoyGetAxis(0), 0);
    krag_test::ClearConsole();
    I_ShowJoysticks();
    EXPECT_THAT(krag_test::Printed(), testing::Contains("Joystick system is disabled."));
}

// A joystick device of the Linux joystick interface, played by a FIFO: SDL
// reads js_event records from it, and SDL_LINUX_JOYSTICK tells it that the
// device has two axes and one hat.
class JoystickTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        device = dir.File("joystick");
        ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
        // Held open for reading and writing, so SDL's opens never wait.
        fifo = open(device.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(fifo, 0);
        setenv("SDL_JOYSTICK_DEVICE", device.c_str(), 1);
        // SDL's format is the quoted device name, then the counts of axes, hats and balls.
        setenv("SDL_LINUX_JOYSTICK", ("'" + device + "' 2 1 0").c_str(), 1);
    }
    void TearDown() override
    {
        // SDL shuts down first, while the FIFO and the variables that describe it still exist.
        ControlTest::TearDown();
        if (fifo >= 0)
            close(fifo);
        unsetenv("SDL_JOYSTICK_DEVICE");
        unsetenv("SDL_LINUX_JOYSTICK");
    }

    void Send(int type, int number, int value)
    {
        js_event event = {};
        event.type = static_cast<__u8>(type);
        event.number = static_cast<__u8>(number);
        event.value = static_cast<__s16>(value);
        // A record must go in whole, as SDL reads the FIFO in js_event units. The descriptor is
        // non-blocking, so a full FIFO fails this check instead of hanging the test.
        ASSERT_EQ(write(fifo, &event, sizeof(event)), static_cast<ssize_t>(sizeof(event)));
    }

    krag_test::temp_dir_c dir;
    std::string device;
    // -1 marks a FIFO that was never opened; TearDown also runs after a skipped SetUp and must not
    // close it then.
    int fifo = -1;
};

TEST_F(JoystickTest, HatsReadAsVirtualAxesAfterTheRealOnes)
{
    // Counts from 1, with 0 for none, so this selects SDL's joystick 0.
    joystick_device = 1;
    Start();
    ASSERT_EQ(SDL_NumJoysticks(), 1);

    Send(JS_EVENT_AXIS, 0, 1000);
    Send(JS_EVENT_AXIS, 1, -2000);
    // The hat's two axes follow the real ones: left, then up.
    Send(JS_EVENT_AXIS, 2, -32767);
    Send(JS_EVENT_AXIS, 3, -32767);
    Pump();
    EXPECT_EQ(I_JoyGetAxis(0), 1000);
    EXPECT_EQ(I_JoyGetAxis(1), -2000);
    EXPECT_EQ(I_JoyGetAxis(2), -32767);
    // The hat's vertical axis changes sign: raw -32767, up, reads as +32767. The real axis 1 above
    // keeps its sign, and axis 4, past the last virtual one, reads 0.
    EXPECT_EQ(I_JoyGetAxis(3), 32767);
    EXPECT_EQ(I_JoyGetAxis(4), 0);

    Send(JS_EVENT_AXIS, 2, 32767);
    Send(JS_EVENT_AXIS, 3, 32767);
    Pump();
    EXPECT_EQ(I_JoyGetAxis(2), 32767);
    EXPECT_EQ(I_JoyGetAxis(3), -32767);

    Send(JS_EVENT_AXIS, 2, 0);
    Send(JS_EVENT_AXIS, 3, 0);
    Pump();
    EXPECT_EQ(I_JoyGetAxis(2), 0);
    EXPECT_EQ(I_JoyGetAxis(3), 0);
}

TEST_F(JoystickTest, ButtonsOfTheOpenJoystickBecomeKeys)
{
    joystick_device = 1;
    Start();

    Send(JS_EVENT_BUTTON, 1, 1);
    Send(JS_EVENT_BUTTON, 1, 0);
    // Codes run from 273 plus the button number: button 1 gives 274 and button 14, below, gives
    // 287.
    std::vector<posted_t> from_device = { { ev_keydown, 274, 0 }, { ev_keyup, 274, 0 } };
    EXPECT_EQ(Pump(), from_device);

    // Only buttons 0 to 14 of the open joystick count.
    PushJoyButton(true, 0, 14);
    PushJoyButton(true, 0, 15);
    // Button 2 is in range, but joystick 1 is not the open one, so it is ignored.
    PushJoyButton(true, 1, 2);
    std::vector<posted_t> pushed = { { ev_keydown, 287, 0 } };
    EXPECT_EQ(Pump(), pushed);
}

TEST_F(JoystickTest, TheWantedJoystickIsOpenedAndClosedByThePump)
{
    Start();
    EXPECT_EQ(I_JoyGetAxis(0), 0);

    krag_test::ClearConsole();
    I_ShowJoysticks();
    std::vector<std::string> lines = krag_test::Printed();
    EXPECT_THAT(lines, testing::Contains("Joysticks:"));
    // The list numbers joysticks from 1, the same numbers joystick_device takes.
    EXPECT_THAT(lines, testing::Contains("   1 : " + device));

    Send(JS_EVENT_AXIS, 0, 500);
    joystick_device = 1;
    // Two pumps, so the test does not demand that opening the device and reading its waiting
    // record happen in the same call.
    Pump();
    Pump();
    EXPECT_EQ(I_JoyGetAxis(0), 500);

    // A setting beyond the joysticks found means none.
    joystick_device = 7;
    Pump();
    EXPECT_EQ(I_JoyGetAxis(0), 0);
}
}
