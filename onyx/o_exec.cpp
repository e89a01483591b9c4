// The ONYX interpreter and the vm_c interface: the frame and call stacks,
// the statement loop, natives' parameter and result access, temporary
// strings, and run errors with their stack trace.
#include "onyx/o_assert.h"
#include "onyx/o_vm.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace onyx
{
// Prints the failed condition and aborts the process. Unlike RunError it throws nothing, so the
// catch in Execute gets no chance to recover.
void AssertFailed(const char *expr, const char *file, int line)
{
    fprintf(stderr, "%s:%d: Assertion '%s' failed.\n", file, line, expr);
    abort();
}

// Used while no printer is set, so Print can call printer without testing for null.
static void SilentPrinter(const char *, ...) {}

vm_c *CreateVM()
{
    return new real_vm_c();
}

real_vm_c::real_vm_c() : printer(SilentPrinter)
{
    // The first allocation takes offset 0, which keeps 0 free to mean the empty string; STR_Concat
    // and ReturnString return 0 for an empty text.
    int ofs = string_mem.alloc(2);
    ONYX_ASSERT(ofs == 0);
    string_mem.deref(0)[0] = 0;
    string_mem.deref(0)[1] = 0;

    // Function 0 is a placeholder: FindFunction returns 0 for an unknown name, Execute refuses it,
    // and exec.func == 0 means that no function is running.
    functions.push_back(function_t{});

    ofs = op_mem.alloc((int)sizeof(statement_t));
    ONYX_ASSERT(ofs == 0);
    *Statement(0) = statement_t{OP_RET, 0, 0, 0, 0};
    statement_count = 1;

    ofs = global_mem.alloc(RESERVED_GLOBALS);
    ONYX_ASSERT(ofs == 0);
    memset(global_mem.deref(0), 0, RESERVED_GLOBALS);
}

real_vm_c::~real_vm_c() {}

// Formats into the stack buffer first. vsnprintf returns the length the full text needs, so 1199
// characters still fit with their terminator, while 1200 take the second pass into a string of the
// right size.
void real_vm_c::Print(const char *fmt, ...)
{
    char small[1200];
    va_list args;
    va_start(args, fmt);
    int len = vsnprintf(small, sizeof(small), fmt, args);
    va_end(args);
    if (len < (int)sizeof(small))
    {
        printer("%s", small);
        return;
    }
    std::string text(len + 1, 0);
    // The first vsnprintf used up args, so the list has to be started again before the second
    // pass.
    va_start(args, fmt);
    vsnprintf(&text[0], len + 1, fmt, args);
    va_end(args);
    printer("%s", text.c_str());
}

void real_vm_c::SetPrinter(printer_t p)
{
    printer = p ? p : SilentPrinter;
}

void real_vm_c::AddNativeFunction(const char *name, native_t func)
{
    // A name registered again keeps its index and gets the new function. Function records refer to
    // natives by that index (see CallNative), so entries must not be moved or removed.
    for (reg_native_func_t &n : native_funcs)
    {
        if (n.name == name)
        {
            n.func = func;
            return;
        }
    }
    native_funcs.push_back({name, func});
}

void real_vm_c::ShowStats()
{
    Print("functions: %u\n", (unsigned)functions.size());
    Print("string memory: %d / %d\n", string_mem.usedMemory(), string_mem.totalMemory());
    Print("instruction memory: %d / %d\n", op_mem.usedMemory(), op_mem.totalMemory());
    Print("globals memory: %d / %d\n", global_mem.usedMemory(), global_mem.totalMemory());
}

void real_vm_c::SetAsmDump(bool enable)
{
    comp.asm_dump = enable;
}

void real_vm_c::SetTrace(bool enable)
{
    // RunDecoded looks at this flag on entry, after a native and after statements run one at a
    // time, so a native that turns tracing on sees it take effect when it returns.
    exec.tracing = enable;
}

int real_vm_c::FindFunction(const char *name)
{
    // Searches from the newest function back, so the latest of several with one name wins. Index 0
    // is left out because it is the "not found" answer.
    for (int i = (int)functions.size() - 1; i >= 1; i--)
        if (functions[i].name == name)
            return i;
    return 0;
}

int real_vm_c::FindVariable(const char *)
{
    return 0;
}

// ---- strings ----

static const double TWO_31 = 2147483648.0;

static bool FitsInt32(double x)
{
    // The upper bound is exclusive because 2^31 itself does not fit an int32_t. NaN fails both
    // comparisons.
    return x >= -TWO_31 && x < TWO_31;
}

// The value as a 32-bit integer: truncated, taken modulo 2^32 when out of
// range, NaN and infinities as 0.
static int32_t ToInt32(double x)
{
    if (FitsInt32(x))
        return (int32_t)x;
    if (!isfinite(x))
        return 0;
    // A direct cast of an out-of-range double is undefined, so the value is first brought into 0
    // to 2^32 - 1. For example 4294967295 becomes -1, and -2147483649 becomes 2147483647.
    double m = fmod(trunc(x), 4294967296.0);
    if (m < 0)
        m += 4294967296.0;
    return (int32_t)(uint32_t)m;
}

static bool IsWhole(double x)
{
    // The range test must come first, since the cast is undefined outside it. Negative zero counts
    // as whole, which is why WriteWhole looks at the sign bit.
    return FitsInt32(x) && (double)(int32_t)x == x;
}

// The sign of a string value tells where its text lives: positive is an offset into string_mem,
// negative is the complement of an offset into temp_strings, so -1 is temporary offset 0. Zero,
// NaN and handles that do not exist give the empty text.
const char *real_vm_c::StringText(double value)
{
    if (value > 0 && value < TWO_31)
    {
        int handle = (int)value;
        if (string_mem.exists(handle))
            return string_mem.deref(handle);
    }
    else if (value < 0 && value >= -TWO_31)
    {
        int handle = ~(int)value;
        if (temp_strings.exists(handle))
            return temp_strings.deref(handle);
    }
    return "";
}

int real_vm_c::StringToPermanent(double value)
{
    return InternaliseString(StringText(value));
}

// Returns the complement of the offset, which is negative even for offset 0. The length excludes
// the terminator, which is added here, so text need not be terminated itself.
double real_vm_c::NewTempString(const char *text, int len)
{
    int handle = AllocOrFail(temp_strings, len + 1);
    char *dest = temp_strings.deref(handle);
    memcpy(dest, text, len);
    dest[len] = 0;
    return ~handle;
}

double real_vm_c::STR_Concat(const char *a, const char *b)
{
    size_t la = strlen(a), lb = strlen(b);
    if (la + lb == 0)
        return 0;
    // Keeps the sum, with its terminator, within an int for the cast below.
    if (la + lb > (size_t)0x7FFFFFF0)
        RunError("script memory is full\n");
    // Either text may itself lie in temp_strings and is copied after this allocation, so earlier
    // temporary strings have to stay where they are when a new one is made.
    int handle = AllocOrFail(temp_strings, (int)(la + lb + 1));
    char *dest = temp_strings.deref(handle);
    memcpy(dest, a, la);
    // The extra byte copies the terminator of b.
    memcpy(dest + la, b, lb + 1);
    return ~handle;
}

// A string result: kept in a global other than "result", a temporary text
// is copied into the permanent strings.
void real_vm_c::StoreString(int dest, double value)
{
    // Temporary strings are dropped by the next Execute, so a global that outlives the run must
    // not hold one. Frame slots have negative operands and fail the dest test, so they keep the
    // temporary value.
    if (value < 0 && dest > OFS_RESULT)
        value = StringToPermanent(value);
    *Operand(dest) = value;
}

// ---- running ----

int real_vm_c::Execute(int func)
{
    // Clears the stacks and temporary strings that an outer run would still be using, so a native
    // that runs a script function needs DoExecute instead. Clearing at the start leaves a string
    // result readable after the run, until the next Execute.
    temp_strings.reset();
    exec.s = 0;
    exec.func = 0;
    exec.stack_depth = 0;
    exec.call_depth = 0;
    try
    {
        if (func <= 0 || func >= (int)functions.size())
            RunError("vm_c::Execute: NULL function");
        // A negative first_statement marks a native function and holds the complement of its index
        // in native_funcs.
        if (functions[func].first_statement < 0)
            CallNative(func, 0);
        else
            DoExecute(func);
    }
    catch (exec_error_x &)
    {
        // The error left frames half unwound, so the state is reset here; RunError has already
        // cleared call_depth. Callers see 9 for a failed run and 0 for a completed one.
        exec.func = 0;
        exec.stack_depth = 0;
        return 9;
    }
    return 0;
}

// Does not return: callers go on as if the checked condition held, and OP_ERROR falls into the
// next case without a break. A message longer than 1023 characters is cut.
void real_vm_c::RunError(const char *fmt, ...)
{
    char message[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);
    Print("ERROR: %s\n", message);
    if (exec.call_depth > 0)
        StackTrace();
    // Cleared after the trace, which needs the depth to find its frames.
    exec.call_depth = 0;
    throw exec_error_x();
}

void real_vm_c::StackTrace()
{
    Print("Stack Trace:\n");
    // Adds the running position as one more record on top, so the loop can treat it like the saved
    // ones. At depth 2 it lists records 2 and 1; record 0 belongs to whatever started the run and
    // is left out. call_stack needs room for this extra record even after EnterFunction has gone
    // one past MAX_CALL_DEPTH.
    exec.call_stack[exec.call_depth] = {exec.s, exec.func};
    for (int n = 1; n <= exec.call_depth; n++)
    {
        const call_record_t &frame = exec.call_stack[exec.call_depth - n + 1];
        if (frame.func <= 0 || frame.func >= (int)functions.size())
        {
            Print("%-2d ????\n", n);
            continue;
        }
        const function_t &f = functions[frame.func];
        int line = op_mem.exists(frame.s) ? Statement(frame.s)->line : 0;
        Print("%-2d %s() at %s:%d\n", n, f.name.c_str(), f.source_file.c_str(), f.source_line + line);
    }
    Print("\n");
}

// Saves the return point and opens the callee's frame. exec.s must already be past the call,
// because a RET resumes exactly there.
void real_vm_c::EnterFunction(int func)
{
    exec.call_stack[exec.call_depth++] = {exec.s, exec.func};
    if (exec.call_depth > MAX_CALL_DEPTH)
        RunError("stack overflow");
    // The new frame starts after the caller's locals: depth 100 with locals_end 8 gives 108. This
    // must happen before exec.func is replaced, and OP_RET takes the same amount off again.
    if (exec.func)
        exec.stack_depth += functions[exec.func].locals_end;
    if (exec.stack_depth + functions[func].locals_end > STACK_SLOTS - 1)
        RunError("PR_ExecuteProgram: locals stack overflow\n");
    exec.func = func;
    exec.s = functions[func].first_statement;
}

// Natives get no call record; their caller's function and depth are kept in locals here. While the
// native runs, exec.func and stack_depth describe the native itself, which is how AccessParam
// finds the arguments the caller's PARM statements wrote.
void real_vm_c::CallNative(int fnum, int argc)
{
    const function_t &f = functions[fnum];
    int n = ~f.first_statement;
    ONYX_ASSERT(n < (int)native_funcs.size());
    int saved_func = exec.func;
    int saved_depth = exec.stack_depth;
    int base = exec.stack_depth + (exec.func ? functions[exec.func].locals_end : 0);
    if (base + (f.parm_total > 0 ? f.parm_total : 0) > STACK_SLOTS)
        RunError("PR_ExecuteProgram: locals stack overflow\n");
    exec.func = fnum;
    exec.stack_depth = base;
    // Do not use f after this call: the native may compile code and so grow the function table. If
    // the native raises an error, the restore below is skipped and Execute resets the state.
    native_funcs[n].func(this, argc);
    exec.func = saved_func;
    exec.stack_depth = saved_depth;
}

// The caller's argument area: its callee's frame starts right after the
// caller's own.
void real_vm_c::ParmSlot(int ofs, int count)
{
    if (exec.stack_depth + functions[exec.func].locals_end + ofs + count > STACK_SLOTS)
        RunError("PR_ExecuteProgram: locals stack overflow\n");
}

// Number texts of the largest doubles run to some 320 characters, three
// of them to a vector's text.
static const int NUMBER_TEXT = 1100;

// A whole number in the 32-bit range as "%1.0f" prints it (negative zero
// as "-0"), without the cost of the general formatter; returns the end.
static char *WriteWhole(char *out, double x)
{
    // 64 bits wide so that -2147483648 can be negated without overflow.
    int64_t v = (int32_t)x;
    if (v < 0 || (v == 0 && signbit(x)))
    {
        *out++ = '-';
        v = -v;
    }
    char digits[12];
    int n = 0;
    do
    {
        // Digits come out lowest first, so 120 is collected as 0, 2, 1 and copied out in reverse
        // below.
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        *out++ = digits[--n];
    *out = 0;
    return out;
}

// 3 gives "3" and 2.5 gives "2.500000". A whole number outside the 32-bit range, such as 1e10,
// also takes the long form.
static void FormatFloat(char *buf, size_t size, double x)
{
    if (IsWhole(x))
        WriteWhole(buf, x);
    else
        snprintf(buf, size, "%8.6f", x);
}

static void FormatVector(char *buf, size_t size, const double *v)
{
    // One fractional component puts all three in the long form: '1 2 3', but '1.5000 2.0000
    // 3.0000'. The short form needs at most 38 bytes with its terminator, so it goes without a
    // size check.
    if (!(IsWhole(v[0]) && IsWhole(v[1]) && IsWhole(v[2])))
    {
        snprintf(buf, size, "'%6.4f %6.4f %6.4f'", v[0], v[1], v[2]);
        return;
    }
    char *out = buf;
    for (int i = 0; i < 3; i++)
    {
        *out++ = i == 0 ? '\'' : ' ';
        out = WriteWhole(out, v[i]);
    }
    *out++ = '\'';
    *out = 0;
}

void real_vm_c::DoExecute(int func)
{
    ONYX_ASSERT(func > 0);
    // A native that runs a function of its own leaves the caller's count
    // as it was.
    struct steps_guard_t
    {
        // The destructor puts the count back when an error unwinds through here too.
        int &steps;
        int saved;
        ~steps_guard_t() { steps = saved; }
    } guard{exec.steps_left, exec.steps_left};
    // Taken before EnterFunction pushes its record. The run ends when a RET brings the depth back
    // to this value, so a nested run stops at its own native and leaves the outer frames alone.
    int entry_depth = exec.call_depth;
    EnterFunction(func);
    exec.steps_left = MAX_STEPS - 1;
    RunDecoded(entry_depth);
}

// Runs up to count statements from exec.s, each counted against the step
// limit and traced when tracing is on; true when the loop's own frame has
// returned.
bool real_vm_c::StepStatements(int count, int entry_depth)
{
    for (; count > 0; count--)
    {
        if (exec.tracing)
            ASM_DumpStatement(exec.s);
        if (exec.steps_left == 0)
            RunError("runaway loop error");
        exec.steps_left--;
        const statement_t *st = Statement(exec.s);
        // Advanced before the statement runs, because jumps overwrite exec.s and calls save it as
        // the return address.
        exec.s += (int)sizeof(statement_t);
        if (ExecuteStatement(st, entry_depth))
            return true;
    }
    return false;
}

// One statement, exec.s already past it; true when a RET brings the call
// depth back to entry_depth.
bool real_vm_c::ExecuteStatement(const statement_t *st, int entry_depth)
{
    // Operands at or above zero are offsets into the globals, negative ones are slots of the
    // current frame. Comparisons and logic store 1 or 0 as a double.
    switch (st->op)
    {
    case OP_NULL:
        break;
    case OP_CALL: {
        double value = *Operand(st->a);
        // Written as a negated range test so that NaN is refused as well.
        if (!(value > 0 && value < (double)functions.size()))
            RunError("NULL function");
        int callee = (int)value;
        if (functions[callee].first_statement < 0)
            CallNative(callee, st->b);
        else
            EnterFunction(callee);
        break;
    }
    case OP_RET:
        if (exec.call_depth == 0)
            RunError("stack underflow");
        exec.call_depth--;
        exec.s = exec.call_stack[exec.call_depth].s;
        exec.func = exec.call_stack[exec.call_depth].func;
        // Undoes what EnterFunction added, which was the size of the caller's frame, not of the
        // function returning.
        if (exec.func)
            exec.stack_depth -= functions[exec.func].locals_end;
        return exec.call_depth == entry_depth;
    case OP_PARM_F:
        ParmSlot(st->b, 1);
        // Writes beyond the caller's locals, into the slots that become the callee's frame once
        // the call is made.
        exec.stack[exec.stack_depth + functions[exec.func].locals_end + st->b] = *Operand(st->a);
        break;
    case OP_PARM_V: {
        ParmSlot(st->b, 3);
        const double *v = Operand(st->a);
        double *dest = &exec.stack[exec.stack_depth + functions[exec.func].locals_end + st->b];
        dest[0] = v[0];
        dest[1] = v[1];
        dest[2] = v[2];
        break;
    }
    case OP_IF:
        if (*Operand(st->a) != 0)
            exec.s = st->b;
        break;
    case OP_IFNOT:
        if (*Operand(st->a) == 0)
            exec.s = st->b;
        break;
    case OP_GOTO:
        exec.s = st->b;
        break;
    case OP_ERROR:
        // Here a is the string value itself, not an operand to look up.
        RunError("Assertion failed @ %s:%d\n", StringText(st->a), st->b);
    case OP_MOVE_F:
    case OP_MOVE_FNC:
        *Operand(st->b) = *Operand(st->a);
        break;
    case OP_MOVE_V: {
        const double *a = Operand(st->a);
        double *b = Operand(st->b);
        b[0] = a[0];
        b[1] = a[1];
        b[2] = a[2];
        break;
    }
    case OP_MOVE_S:
        StoreString(st->b, *Operand(st->a));
        break;
    case OP_NOT_F:
    case OP_NOT_S:
    case OP_NOT_FNC:
        *Operand(st->c) = *Operand(st->a) == 0;
        break;
    case OP_NOT_V: {
        const double *a = Operand(st->a);
        *Operand(st->c) = a[0] == 0 && a[1] == 0 && a[2] == 0;
        break;
    }
    case OP_INC:
        *Operand(st->c) = *Operand(st->a) + 1;
        break;
    case OP_DEC:
        *Operand(st->c) = *Operand(st->a) - 1;
        break;
    // Computed in single precision, so the stored result has been rounded to a float.
    case OP_POWER:
        *Operand(st->c) = (float)powf((float)*Operand(st->a), (float)*Operand(st->b));
        break;
    case OP_MUL_F:
        *Operand(st->c) = *Operand(st->a) * *Operand(st->b);
        break;
    case OP_MUL_V: {
        const double *a = Operand(st->a), *b = Operand(st->b);
        *Operand(st->c) = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        break;
    }
    case OP_MUL_FV: {
        // The scalar is copied first, so a result vector that covers it cannot change the factor
        // halfway through.
        double a = *Operand(st->a);
        const double *b = Operand(st->b);
        double *c = Operand(st->c);
        c[0] = b[0] * a;
        c[1] = b[1] * a;
        c[2] = b[2] * a;
        break;
    }
    case OP_MUL_VF: {
        const double *a = Operand(st->a);
        double b = *Operand(st->b);
        double *c = Operand(st->c);
        c[0] = a[0] * b;
        c[1] = a[1] * b;
        c[2] = a[2] * b;
        break;
    }
    case OP_DIV_F: {
        double b = *Operand(st->b);
        if (b == 0)
            RunError("Division by zero");
        *Operand(st->c) = *Operand(st->a) / b;
        break;
    }
    case OP_DIV_V: {
        double b = *Operand(st->b);
        if (b == 0)
            RunError("Division by zero");
        const double *a = Operand(st->a);
        double *c = Operand(st->c);
        c[0] = a[0] / b;
        c[1] = a[1] / b;
        c[2] = a[2] / b;
        break;
    }
    case OP_MOD_F: {
        double a = *Operand(st->a), b = *Operand(st->b);
        if (b == 0)
            RunError("Division by zero");
        // Rounding the quotient down gives the result the sign of the divisor: -7 mod 3 has q = -3
        // and yields 2, while 7 mod -3 yields -2.
        float q = floorf((float)(a / b));
        *Operand(st->c) = a - b * q;
        break;
    }
    case OP_ADD_F:
        *Operand(st->c) = *Operand(st->a) + *Operand(st->b);
        break;
    case OP_ADD_V: {
        const double *a = Operand(st->a), *b = Operand(st->b);
        double *c = Operand(st->c);
        c[0] = a[0] + b[0];
        c[1] = a[1] + b[1];
        c[2] = a[2] + b[2];
        break;
    }
    case OP_ADD_S:
        StoreString(st->c, STR_Concat(StringText(*Operand(st->a)), StringText(*Operand(st->b))));
        break;
    case OP_ADD_SF: {
        char number[NUMBER_TEXT];
        FormatFloat(number, sizeof(number), *Operand(st->b));
        StoreString(st->c, STR_Concat(StringText(*Operand(st->a)), number));
        break;
    }
    case OP_ADD_SV: {
        char number[NUMBER_TEXT];
        FormatVector(number, sizeof(number), Operand(st->b));
        StoreString(st->c, STR_Concat(StringText(*Operand(st->a)), number));
        break;
    }
    case OP_SUB_F:
        *Operand(st->c) = *Operand(st->a) - *Operand(st->b);
        break;
    case OP_SUB_V: {
        const double *a = Operand(st->a), *b = Operand(st->b);
        double *c = Operand(st->c);
        c[0] = a[0] - b[0];
        c[1] = a[1] - b[1];
        c[2] = a[2] - b[2];
        break;
    }
    case OP_EQ_F:
    case OP_EQ_FNC:
        *Operand(st->c) = *Operand(st->a) == *Operand(st->b);
        break;
    case OP_EQ_V: {
        const double *a = Operand(st->a), *b = Operand(st->b);
        *Operand(st->c) = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
        break;
    }
    case OP_EQ_S: {
        // Equal handles settle it at once. Different handles still need the text compared, since a
        // temporary string can spell the same as a permanent one.
        double a = *Operand(st->a), b = *Operand(st->b);
        *Operand(st->c) = a == b || strcmp(StringText(a), StringText(b)) == 0;
        break;
    }
    case OP_NE_F:
    case OP_NE_FNC:
        *Operand(st->c) = *Operand(st->a) != *Operand(st->b);
        break;
    case OP_NE_V: {
        const double *a = Operand(st->a), *b = Operand(st->b);
        *Operand(st->c) = a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        break;
    }
    case OP_NE_S: {
        double a = *Operand(st->a), b = *Operand(st->b);
        *Operand(st->c) = a != b && strcmp(StringText(a), StringText(b)) != 0;
        break;
    }
    case OP_LE:
        *Operand(st->c) = *Operand(st->a) <= *Operand(st->b);
        break;
    case OP_GE:
        *Operand(st->c) = *Operand(st->a) >= *Operand(st->b);
        break;
    case OP_LT:
        *Operand(st->c) = *Operand(st->a) < *Operand(st->b);
        break;
    case OP_GT:
        *Operand(st->c) = *Operand(st->a) > *Operand(st->b);
        break;
    case OP_AND:
        *Operand(st->c) = *Operand(st->a) != 0 && *Operand(st->b) != 0;
        break;
    case OP_OR:
        *Operand(st->c) = *Operand(st->a) != 0 || *Operand(st->b) != 0;
        break;
    case OP_BITAND:
        *Operand(st->c) = ToInt32(*Operand(st->a)) & ToInt32(*Operand(st->b));
        break;
    case OP_BITOR:
        *Operand(st->c) = ToInt32(*Operand(st->a)) | ToInt32(*Operand(st->b));
        break;
    default:
        RunError("Bad opcode %i", st->op);
    }
    return false;
}

// ---- natives' access ----

double *real_vm_c::AccessParam(int index)
{
    // Valid while a native runs, when CallNative has set exec.func and the frame. Parameters are
    // found through parm_ofs rather than by index because a vector takes three slots.
    ONYX_ASSERT(exec.func);
    const function_t &f = functions[exec.func];
    if (index < 0 || index >= f.parm_num)
        RunError("PR_Parameter: p=%d out of range\n", index);
    return &exec.stack[exec.stack_depth + f.parm_ofs[index]];
}

const char *real_vm_c::AccessParamString(int index)
{
    return StringText(*AccessParam(index));
}

void real_vm_c::ReturnFloat(double f)
{
    *Operand(OFS_RESULT) = f;
}

void real_vm_c::ReturnVector(double *v)
{
    double *result = Operand(OFS_RESULT);
    result[0] = v[0];
    result[1] = v[1];
    result[2] = v[2];
}

// A negative len means text is terminated and gets measured. An empty text returns 0, without
// using temporary memory.
void real_vm_c::ReturnString(const char *text, int len)
{
    if (len < 0)
        len = (int)strlen(text);
    *Operand(OFS_RESULT) = len == 0 ? 0 : NewTempString(text, len);
}
}
