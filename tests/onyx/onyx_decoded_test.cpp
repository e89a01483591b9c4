// The interpreter runs decoded, fused code unless tracing is on, when it
// runs the statements one at a time: both must agree on everything a
// program does, its errors, their traces and the step limit included.
#include "tests/onyx/onyx_fixture.h"

#include <gtest/gtest.h>

#include <stdarg.h>
#include <string.h>
#include <string>
#include <vector>

using onyx_test::machine_t;
using onyx_test::Output;
using onyx_test::Record;

namespace
{
// Trace lines are "  %06x: NAME ...": everything else the machine prints is
// kept.
bool IsTraceLine(const char *text)
{
    // In "  000010: NULL" the six digits fill positions 2 to 7 and the colon sits at 8. The length
    // is tested before position 8 is read, so a short message of the machine is never read past
    // its end.
    return text[0] == ' ' && text[1] == ' ' && strlen(text) > 9 && text[8] == ':';
}

// Shared between the printer, which counts, and RunProgram, which sets it to zero just before each
// run. A caller must read it before starting another run.
long trace_lines = 0;

// Sorts by call, not by line: a trace line is recognised only because it arrives whole in one
// call. Text beyond 8191 characters is cut by vsnprintf.
void KeepMessages(const char *fmt, ...)
{
    char buf[8192];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    if (IsTraceLine(buf))
        trace_lines++;
    else
        Output() += buf;
}

// Everything two runs are compared on: the result of Run, the values recorded through the rec
// natives, in order, and the printed text without its trace lines.
struct outcome_t
{
    int result;
    std::vector<std::string> seen;
    std::string messages;
};

// Runs the text on a new machine, so no global, error count or compiled function carries over from
// one run to the next. `setup` is called before the compile, because natives must be registered by
// the time their declarations are read.
outcome_t RunProgram(const std::string &text, bool traced, void (*setup)(machine_t &) = nullptr)
{
    machine_t m;
    m.vm->SetPrinter(KeepMessages);
    if (setup)
        setup(m);
    EXPECT_TRUE(m.CompileWithNatives(text)) << Output();
    m.vm->SetTrace(traced);
    // Reset after the compile, so that only lines printed by the run are counted.
    trace_lines = 0;
    outcome_t o;
    o.result = m.Run("main");
    // The record and the output are shared by all machines, so they are copied here, before a
    // later run can replace them.
    o.seen = Record();
    o.messages = Output();
    return o;
}

void ExpectAgreement(const std::string &text, const char *name, void (*setup)(machine_t &) = nullptr)
{
    outcome_t fast = RunProgram(text, false, setup);
    // The two checks on the count prove that the two runs really took different paths. If the
    // switch had no effect, the interpreter would be compared with itself and would agree about
    // anything.
    EXPECT_EQ(trace_lines, 0) << name;
    outcome_t traced = RunProgram(text, true, setup);
    EXPECT_GT(trace_lines, 0) << name;
    EXPECT_EQ(fast.result, traced.result) << name;
    EXPECT_EQ(fast.seen, traced.seen) << name;
    EXPECT_EQ(fast.messages, traced.messages) << name;
}

// A text of n vector locals, the frame they fill and a call beyond it.
std::string WideFrame(int vectors)
{
    // The call passes 16 arguments, the most a function may have, so they reach as far as possible
    // beyond the frame of main.
    std::string text = "function sixteen(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p) =\n{\n}\n"
                       "function main() =\n{\n";
    for (int i = 0; i < vectors; i++)
        text += "  var v" + std::to_string(i) + " : vector\n";
    return text + "  sixteen(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)\n}\n";
}

struct program_row_t
{
    const char *name;
    const char *text;
};

// The programs report through rec, so a wrong value shows even when a run ends well. In the loops,
// "for (i = 3, 1)" never enters its body and leaves i at 3, which the next rec.f records; the
// repeat then takes k from 5 through 3 and 1 to -1.
const program_row_t programs[] = {
    {"operands of either kind in every form",
     "var g = 3\nvar h\n"
     "function main() =\n{\n  var l = 2\n"
     "  h = g + l\n  rec.f(h)\n  rec.f(l - g)\n  rec.f(g * g)\n  var m = l / 4\n  rec.f(m)\n"
     "  if (g >= l)\n    rec.f(1)\n  if (g == h || l != 2)\n    rec.f(2)\n  if (l > g && 1)\n    rec.f(3)\n"
     "  rec.f(!g)\n  rec.f(!l)\n  rec.f(g < l)\n  rec.f(l > g)\n  rec.f(g <= 3)\n  rec.f(l == l)\n"
     "  h = l * l\n  h = h / g\n  rec.f(h)\n  l = g\n  rec.f(l)\n}\n"},
    {"loops of every shape",
     "var h\n"
     "function main() =\n{\n  var k = 0\n  while (k < 5)\n    k = k + 1\n  rec.f(k)\n"
     "  h = 0\n  while (h < 3)\n  {\n    h = h + 1\n    rec.f(h)\n  }\n  var i\n  for (i = 3, 1)\n    rec.f(i)\n  rec.f(i)\n"
     "  for (i = 1, 4)\n  {\n    if (i == 2)\n      rec.f(20)\n    else\n      rec.f(i * 10)\n  }\n"
     "  repeat\n    k = k - 2\n  until (k < 0)\n  rec.f(k)\n  while (!(k > 2))\n    k = k + 1\n  rec.f(k)\n}\n"},
    {"calls, returns and values held in variables",
     "var gf : float(float x)\n"
     "function fib(n) : float =\n{\n  if (n < 2)\n    return n\n  return fib(n - 1) + fib(n - 2)\n}\n"
     "function twice(x) : float =\n{\n  return x * 2\n}\n"
     "function add(a, v : vector, s : string) : vector =\n{\n  rec.s(s + a)\n  return v * a\n}\n"
     "function main() =\n{\n  rec.f(fib(12))\n  var lf : float(float x) = twice\n  rec.f(lf(4))\n  gf = twice\n"
     "  rec.f(gf(gf(1)))\n  rec.v(add(2, '1 2 3', rec.give(\"s\")))\n  rec.f(twice(1) + twice(twice(2)))\n"
     "  var t : string = \"a\" + 1\n  rec.s(t)\n}\n"},
};

TEST(OnyxDecoded, TracedAndUntracedRunsAgree)
{
    for (const program_row_t &row : programs)
    {
        ExpectAgreement(row.text, row.name);
        outcome_t o = RunProgram(row.text, false);
        // Agreement alone would also hold if both runs failed in the same way, so the result must
        // be 0 as well.
        EXPECT_EQ(o.result, 0) << row.name << "\n" << o.messages;
    }
}

TEST(OnyxDecoded, ErrorsInsideFusedStatements)
{
    const struct
    {
        const char *body;
        const char *message;
    } rows[] = {
        {"var z = 0\nvar x = 1 / z", "ERROR: Division by zero\n"},
        {"var z = 0\nrec.f(2 / z)", "ERROR: Division by zero\n"},
        {"var z = 0\nif (3 / z)\n  rec.f(1)", "ERROR: Division by zero\n"},
        {"gf()", "ERROR: NULL function\n"},
        {"var lf : void()\nlf()", "ERROR: NULL function\n"},
        {"down(1)", "ERROR: stack overflow\n"},
        {"deep(1)", "ERROR: PR_ExecuteProgram: locals stack overflow\n\n"},
    };
    // The two recursions exhaust different limits. `down` holds one slot per call, so the depth of
    // calls runs out first; `deep` holds n and eight vectors, 25 slots per call, so the space for
    // locals does.
    const std::string head = "var gf : void()\n"
                             "function down(n) =\n{\n  down(n + 1)\n}\n"
                             "function deep(n) =\n{\n  var a : vector\n  var b : vector\n  var c : vector\n"
                             "  var d : vector\n  var e : vector\n  var f : vector\n  var g : vector\n"
                             "  var h : vector\n  deep(n + 1)\n}\n";
    for (const auto &row : rows)
    {
        // The failing statement stands between two records. Seeing "0" and no "9" shows that what
        // came before it took effect and that nothing after it ran.
        std::string text = head + "function main() =\n{\n  rec.f(0)\n  " + row.body + "\n  rec.f(9)\n}\n";
        ExpectAgreement(text, row.body);
        outcome_t o = RunProgram(text, false);
        EXPECT_EQ(o.result, 9) << row.body;
        EXPECT_EQ(o.seen, std::vector<std::string>{"0"}) << row.body;
        // Only the message ahead of the stack trace is checked here; the trace itself is compared
        // between the two runs by ExpectAgreement.
        EXPECT_EQ(o.messages.substr(0, o.messages.find("Stack Trace:")), row.message) << row.body;
    }
    // Arguments that would land past the end of the stack.
    std::string wide = WideFrame(680);
    // 680 vectors fill 2040 slots and the 16 arguments reach to 2056, which is refused, while 670
    // vectors end at 2010 and 2026 and fit. The frame of main fits in both cases, so it is the
    // arguments that cross the limit.
    ExpectAgreement(wide, "wide frame");
    EXPECT_EQ(RunProgram(wide, false).messages.find("ERROR: PR_ExecuteProgram: locals stack overflow\n"), 0u);
    EXPECT_EQ(RunProgram(WideFrame(670), false).result, 0);
}

// Statements a run takes, counted by the statement-at-a-time interpreter.
long TracedStatements(const std::string &text)
{
    // A run cut short by an error would give a count too low to build on, so the result is checked
    // before the count is used.
    EXPECT_EQ(RunProgram(text, true).result, 0) << Output();
    return trace_lines;
}

// Each loop shape runs n passes after pad one-statement moves, so that a
// run can be made to end exactly on the step limit: with one more move the
// last statement is the one refused. The counts come from short traced runs.
TEST(OnyxDecoded, StepLimitIsExactThroughFusedStatements)
{
    const char *const loops[] = {
        "  var i\n  for (i = 1, N)\n    rec.f(i)\n",
        "  var i = 0\n  while (i < N)\n  {\n    i = i + 1\n    if (i >= 0 || 0)\n      p = p * 2 - i\n  }\n",
        "  var i = 0\n  repeat\n  {\n    i = twice(i) / 2 + 1\n  }\n  until (i >= N || i == 0.5)\n",
    };
    for (const char *loop : loops)
    {
        auto text = [loop](long passes, long pad) {
            std::string body = loop;
            // Each loop text holds a single capital N, its number of passes, so replacing the
            // first one found is enough.
            body.replace(body.find('N'), 1, std::to_string(passes));
            std::string moves;
            for (long k = 0; k < pad; k++)
                moves += "  p = 1\n";
            return "var p\nfunction twice(x) : float =\n{\n  return x * 2\n}\n"
                   "function main() =\n{\n" +
                   moves + body + "}\n";
        };
        long one = TracedStatements(text(1, 0));
        // The difference between two passes and one is the cost of a pass. This works because each
        // pass takes the same path; whatever the last one does differently falls into the fixed
        // part.
        long per_pass = TracedStatements(text(2, 0)) - one;
        ASSERT_EQ(TracedStatements(text(1, 1)), one + 1) << loop;
        long fixed = one - per_pass;
        // The limit is split into whole passes and a remainder filled with moves. If one pass in
        // all took 12 statements and each further one 7, the fixed part would be 5, passes 142856
        // and pad 2, since 5 + 999992 + 2 is 999999.
        long passes = (999999 - fixed) / per_pass;
        long pad = 999999 - fixed - passes * per_pass;
        EXPECT_EQ(RunProgram(text(passes, pad), false).result, 0) << loop;
        outcome_t over = RunProgram(text(passes, pad + 1), false);
        EXPECT_EQ(over.result, 9) << loop;
        EXPECT_EQ(over.messages.find("ERROR: runaway loop error\n"), 0u) << loop;
        // With a whole pass too many the limit is met well before the last statement, so the
        // refusal is tested at another place in the code too.
        over = RunProgram(text(passes + 1, pad), false);
        EXPECT_EQ(over.result, 9) << loop;
    }
}

TEST(OnyxDecoded, NativesThatTraceOrCompileWhileRunning)
{
    // Tracing switched on by a native covers the statements after its call.
    auto tracing = [](machine_t &m) {
        m.vm->AddNativeFunction("trace", [](onyx::vm_c *vm, int) { vm->SetTrace(true); });
    };
    const std::string traced_half = "function trace() = native\n"
                                    "function main() =\n{\n  var i\n  for (i = 1, 3)\n    rec.f(i)\n  trace()\n"
                                    "  rec.f(4)\n}\n";
    // The run starts untraced, so the loop before trace() is not counted, and the values recorded
    // on both sides of the switch must still come out complete and in order.
    outcome_t o = RunProgram(traced_half, false, tracing);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.seen, (std::vector<std::string>{"1", "2", "3", "4"}));
    // PARM, CALL of rec.f, RET.
    EXPECT_EQ(trace_lines, 3);

    // A native that compiles a text redefining a function: the next call
    // runs the new body.
    auto compiling = [](machine_t &m) {
        m.vm->AddNativeFunction("redefine", [](onyx::vm_c *vm, int) {
            std::string text = "function g() : float =\n{\n  var k\n  for (k = 1, 2)\n    rec.f(k * 100)\n"
                               "  return 2\n}\n";
            // CompileFile wants a writable buffer, hence the address of the string's first
            // character. The compile happens while main is still running, so the machine must be
            // able to go on with main after its code has grown.
            EXPECT_TRUE(vm->CompileFile(&text[0], "later.kc"));
        });
    };
    const std::string redefined = "function redefine() = native\n"
                                  "function g() : float =\n{\n  return 1\n}\n"
                                  "function main() =\n{\n  rec.f(g())\n  redefine()\n  rec.f(g())\n}\n";
    ExpectAgreement(redefined, "redefined", compiling);
    o = RunProgram(redefined, false, compiling);
    EXPECT_EQ(o.result, 0) << o.messages;
    // 1 comes from the old g; 100 and 200 are recorded by the loop in the new body, and 2 is what
    // it returns. The call in main was compiled before the new body existed, yet it must reach it.
    EXPECT_EQ(o.seen, (std::vector<std::string>{"1", "100", "200", "2"}));
}
}
