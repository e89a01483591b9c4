// The ONYX natives of general use: messages, maths and strings, and the
// conversions every native shares.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/engine/e_player.h"
#include "src/hud/hu_draw.h"
#include "src/system/i_system.h"
#include "src/hud/vm_local.h"

// Gives scripts their general natives, and native code a shared way to read parameters. A native
// fetches its arguments by index through VM_Float, VM_Int, VM_String or VM_Colour and answers
// through the VM's return calls; angles are in degrees on the script's side. Numbers arrive as
// doubles, so VM_ToInt clamps them to the range of int. VM_RegisterBASE binds the script names to
// the functions.
int VM_ToInt(double value)
{
    // NaN fails both range tests below, so it has to be caught first; converting it, or a value
    // like 3e9, straight to int is undefined.
    if (std::isnan(value))
        return 0;
    if (value >= (double)INT_MAX)
        return INT_MAX;
    if (value <= (double)INT_MIN)
        return INT_MIN;
    return (int)value;
}

double VM_Float(onyx::vm_c *vm, int index)
{
    return *vm->AccessParam(index);
}

int VM_Int(onyx::vm_c *vm, int index)
{
    return VM_ToInt(VM_Float(vm, index));
}

const char *VM_String(onyx::vm_c *vm, int index)
{
    return vm->AccessParamString(index);
}

static int ColourChannel(double v)
{
    int c = VM_ToInt(v);
    return c < 0 ? 0 : c > 255 ? 255 : c;
}

unsigned VM_Colour(onyx::vm_c *vm, int index)
{
    const double *v = vm->AccessParam(index);
    // A negative first component stands for no colour; otherwise three doubles are read in a row,
    // and (255, 128, 0) becomes 0xFF8000.
    if (v[0] < 0)
        return HUD_NO_COLOUR;
    unsigned rgb = (unsigned)(ColourChannel(v[0]) << 16 | ColourChannel(v[1]) << 8 |
                              ColourChannel(v[2]));
    // A colour that happens to be the no-colour value is still a colour.
    return rgb == HUD_NO_COLOUR ? 0x01FFFF : rgb;
}

player_s *VM_ChoosePlayer(int n)
{
    if (n == 0)
        return players[consoleplayer1];
    if (n == 1)
        return players[displayplayer];

    int met = 0;
    // Walks the slots after the displayed player's and counts those in use, round and round: with
    // two players n = 2 finds the other one and n = 3 comes back to the displayed one. The bound
    // ends the walk when the count is never met, as for a negative n.
    for (int step = 1; step <= MAXPLAYERS * MAXPLAYERS; step++)
    {
        player_s *p = players[(displayplayer + step) % MAXPLAYERS];
        if (p && ++met == n - 1)
            return p;
    }
    return players[displayplayer];
}

//----------------------------------------------------------------------------

static void SYS_error(onyx::vm_c *vm, int)
{
    I_Error("%s\n", VM_String(vm, 0));
}

static void SYS_print(onyx::vm_c *vm, int)
{
    I_Printf("%s\n", VM_String(vm, 0));
}

static void SYS_debug_print(onyx::vm_c *vm, int)
{
    I_Debugf("%s\n", VM_String(vm, 0));
}

static void SYS_krag_version(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(2.04);
}

static void MATH_rint(onyx::vm_c *vm, int)
{
    double x = VM_Float(vm, 0);
    // Halves go away from zero, since the conversion cuts the fraction off: 2.5 gives 3 and -2.5
    // gives -3.
    vm->ReturnFloat(VM_ToInt(x < 0 ? x - 0.5 : x + 0.5));
}

static void MATH_floor(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(std::floor(VM_Float(vm, 0)));
}

static void MATH_ceil(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(std::ceil(VM_Float(vm, 0)));
}

static void MATH_random(onyx::vm_c *vm, int)
{
    int r = rand();
    // Folds high bits into the low 16 and yields 0 up to 65535 / 65536, so 1 is never returned.
    vm->ReturnFloat(((r ^ (r >> 18)) & 0xFFFF) / 65536.0);
}

static constexpr double DEG_TO_RAD = 0.017453292519943295;
static constexpr double RAD_TO_DEG = 57.29577951308232;

static void MATH_cos(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(std::cos(VM_Float(vm, 0) * DEG_TO_RAD));
}

static void MATH_sin(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(std::sin(VM_Float(vm, 0) * DEG_TO_RAD));
}

static void MATH_tan(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(std::tan(VM_Float(vm, 0) * DEG_TO_RAD));
}

static void MATH_acos(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(std::acos(VM_Float(vm, 0)) * RAD_TO_DEG);
}

static void MATH_asin(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(std::asin(VM_Float(vm, 0)) * RAD_TO_DEG);
}

static void MATH_atan(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(std::atan(VM_Float(vm, 0)) * RAD_TO_DEG);
}

static void MATH_atan2(onyx::vm_c *vm, int)
{
    // The script passes x first and y second, the reverse of std::atan2: (0, 1) gives 90.
    vm->ReturnFloat(std::atan2(VM_Float(vm, 1), VM_Float(vm, 0)) * RAD_TO_DEG);
}

static void MATH_log(onyx::vm_c *vm, int)
{
    double x = VM_Float(vm, 0);
    // Written as a negation so that NaN is refused along with 0 and negative numbers.
    if (!(x > 0))
        I_Error("math.log: illegal input: %g\n", x);
    vm->ReturnFloat(std::log(x));
}

static void STRINGS_len(onyx::vm_c *vm, int)
{
    vm->ReturnFloat((double)strlen(VM_String(vm, 0)));
}

static void STRINGS_sub(onyx::vm_c *vm, int)
{
    const char *s = VM_String(vm, 0);
    int len = (int)strlen(s);
    int start = VM_Int(vm, 1);
    int end = VM_Int(vm, 2);

    // Negative positions count from the end; -1 is the last character.
    if (start < 0)
        start += len + 1;
    if (end < 0)
        end += len + 1;
    // For "hello" the positions -3 and -1 have become 3 and 5 here, which yields "llo"; a start of
    // 0 is raised to 1.
    if (start < 1)
        start = 1;
    if (end > len)
        end = len;

    if (start > end)
    {
        vm->ReturnString("", 0);
        return;
    }
    vm->ReturnString(s + start - 1, end - start + 1);
}

static void STRINGS_tonumber(onyx::vm_c *vm, int)
{
    // Reads the leading number and ignores the rest: "12abc" gives 12, and text that starts with
    // no number gives 0.
    vm->ReturnFloat(strtod(VM_String(vm, 0), nullptr));
}

void VM_RegisterBASE(onyx::vm_c *vm)
{
    static const struct
    {
        const char *name;
        onyx::vm_c::native_t func;
    } natives[] = {
        {"sys.error", SYS_error},
        {"sys.print", SYS_print},
        {"sys.debug_print", SYS_debug_print},
        {"sys.krag_version", SYS_krag_version},
        {"math.rint", MATH_rint},
        {"math.floor", MATH_floor},
        {"math.ceil", MATH_ceil},
        {"math.random", MATH_random},
        {"math.cos", MATH_cos},
        {"math.sin", MATH_sin},
        {"math.tan", MATH_tan},
        {"math.acos", MATH_acos},
        {"math.asin", MATH_asin},
        {"math.atan", MATH_atan},
        {"math.atan2", MATH_atan2},
        {"math.log", MATH_log},
        {"strings.len", STRINGS_len},
        {"strings.sub", STRINGS_sub},
        {"strings.tonumber", STRINGS_tonumber},
    };
    for (const auto &n : natives)
        vm->AddNativeFunction(n.name, n.func);
}
