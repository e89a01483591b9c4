// The ONYX interpreter, run through recording natives: arithmetic, strings,
// calls, limits, run errors and temporary strings.
#include "tests/onyx/onyx_fixture.h"

#include "onyx/o_vm.h"

#include <gtest/gtest.h>

#include <cmath>

using onyx_test::machine_t;
using onyx_test::Output;
using onyx_test::Record;

namespace
{
// Compiles small scripts into a fresh machine_t, runs a function by name, then compares what the
// script reported and what the machine printed with expected text. Values reach the test through
// Record(), messages through Output(). Both are static and are cleared only by the machine_t
// constructor, so results must be read before another machine is built. Run gives 0 when the
// script finishes, 9 after a run error and -1 when the function is not found.
struct run_row_t
{
    // Printed only when a check fails, to tell which row it was.
    const char *name;
    const char *body;
    // One text per call of a recording native, in call order, so a missing or extra call fails the
    // row too.
    std::vector<std::string> seen;
};

// Each body is the text of a function main(), run once.
const run_row_t run_rows[] = {
    {"single-precision literals", "rec.f(0.1)\nrec.v('0.1 -2 3.5')", {"0.100000001", "0.100000001 -2 3.5"}},
    {"power in single precision", "rec.f(2 ^ 0.5)\nrec.f(-2 ^ 3)\nrec.f(2 ^ 3 ^ 2)",
     {"1.41421354", "-8", "64"}},
    {"mod with negative operands", "rec.f(-7 % 3)\nrec.f(7 % -3)\nrec.f(5.5 % 2)", {"2", "-2", "1.5"}},
    {"bit operations with negative operands", "rec.f(-6 & 7)\nrec.f(-8 | 3)\nrec.f(5.9 & 3)", {"2", "-5", "1"}},
    {"concatenating numbers",
     "rec.s(\"\" + 2147483648)\nrec.s(\"a\" + -0.5)\nrec.s(\"\" + 100000000000000000000)\nrec.s(\"v\" + '1 2 3')\nrec.s(\"v\" + "
     "'1.5 2 3')\nrec.s(\"\" + 2147483647)",
     {"2147483648.000000", "a-0.500000", "100000002004087734272.000000", "v'1 2 3'", "v'1.5000 2.0000 3.0000'", "2147483648.000000"}},
    {"concatenating whole numbers",
     "rec.s(\"\" + 0 * -1)\nrec.s(\"n\" + -7)\nrec.s(\"\" + (0 - 2147483648))\nrec.s(\"\" + 1234567)\nrec.s(\"\" + 10)\n"
     "rec.s(\"v\" + '0 0 0' * -1)\nrec.s(\"v\" + '-40 0 1000')",
     {"-0", "n-7", "-2147483648", "1234567", "10", "v'-0 -0 -0'", "v'-40 0 1000'"}},
    {"and, or values", "rec.f(1 || 0)\nrec.f(0 || 5)\nrec.f(2 && 3)\nrec.f(0 && 3)", {"1", "5", "3", "0"}},
    {"comparisons and not",
     "rec.f(1 < 2)\nrec.f(2 <= 1)\nrec.f(!0)\nrec.f(!'0 0 0')\nrec.f(!\"\")\nrec.f(!rec.give(\"\"))\nrec.f(\"ab\" == "
     "\"a\" + \"b\")\nrec.f('1 2 3' != '1 2 3')",
     {"1", "0", "1", "1", "1", "1", "1", "0"}},
    {"vector arithmetic", "rec.v('1 2 3' * 2)\nrec.f('1 2 3' * '4 5 6')\nrec.v('2 4 6' / 2)\nrec.v('1 1 1' - '1 2 3')",
     {"2 4 6", "32", "1 2 3", "0 -1 -2"}},
    {"for loop bounds",
     "var i\nfor (i = 1, 3)\n  rec.f(i)\nrec.f(i)\nfor (i = 5, 4)\n  rec.f(99)\nvar n = 2\nfor (i = 1, n)\n{\n  n = "
     "10\n  rec.f(i)\n}",
     {"1", "2", "3", "4", "1", "2"}},
    {"while and repeat", "var i = 0\nwhile (i < 2)\n  i = i + 1\nrec.f(i)\nrepeat\n  i = i - 1\nuntil (i < 0)\nrec.f(i)",
     {"2", "-1"}},
    {"locals start at zero each time",
     "var k\nfor (k = 1, 2)\n{\n  var x : vector\n  rec.v(x)\n  x = '1 1 1'\n}", {"0 0 0", "0 0 0"}},
};

// The rows pin down rules that differ between languages. The result of % takes the sign of the
// divisor, so -7 % 3 is 2. Powers group from the left: 2 ^ 3 ^ 2 is 8 ^ 2 = 64. Operands of & lose
// their fraction, so 5.9 & 3 is 5 & 3 = 1. A for loop reads its bound once: setting n to 10 in the
// body still ends after 2 passes.
TEST(OnyxExec, ValuesOfExpressionsAndStatements)
{
    for (const run_row_t &row : run_rows)
    {
        machine_t m;
        ASSERT_TRUE(m.CompileWithNatives(std::string("function main() =\n{\n") + row.body + "\n}\n"))
            << row.name << "\n" << Output();
        // Not an ASSERT, so after a run error the values recorded up to then are still compared
        // and shown.
        EXPECT_EQ(m.Run("main"), 0) << row.name << "\n" << Output();
        EXPECT_EQ(Record(), row.seen) << row.name;
    }
}

// An inner call must not overwrite arguments already evaluated for the outer one. In the second
// line two(1, 2) is 12 and two(3, 45) is 75, giving 12 * 10 + 75 = 195. The last line also fixes
// the order: g is read as 1 before bump() raises it to 2, giving 12, where a late read would give
// 22.
TEST(OnyxExec, NestedCallsKeepEarlierArguments)
{
    machine_t m;
    ASSERT_TRUE(m.CompileWithNatives("var g = 1\n"
                                     "function two(a, b) : float =\n{\n  return a * 10 + b\n}\n"
                                     "function vec(a : vector, b : vector) : vector =\n{\n  return a - b\n}\n"
                                     "function bump() : float =\n{\n  g = g + 1\n  return g\n}\n"
                                     "function main() =\n{\n"
                                     "  rec.f(two(1, two(2, 3)))\n"
                                     "  rec.f(two(two(1, 2), two(3, two(4, 5))))\n"
                                     "  rec.v(vec('1 1 1', vec('5 5 5', '1 2 3')))\n"
                                     "  rec.f(two(g, bump()))\n"
                                     "}\n"))
        << Output();
    EXPECT_EQ(m.Run("main"), 0) << Output();
    EXPECT_EQ(Record(), (std::vector<std::string>{"33", "195", "-3 -2 -1", "12"}));
}

// Bit operations need integers, so this covers operands that no 32-bit integer can hold: a NaN,
// 1e20 and 2147483648. The two results for 1e20 are counted but their values are not compared.
TEST(OnyxExec, OutOfRangeIntegerConversions)
{
    machine_t m;
    m.vm->AddNativeFunction("nan", [](onyx::vm_c *vm, int) { vm->ReturnFloat(std::nan("")); });
    ASSERT_TRUE(m.CompileWithNatives("function nan() : float = native\n"
                                     "function main() =\n{\n"
                                     "  var x = nan()\n"
                                     "  rec.f(x & 7)\n  rec.f(x | 7)\n  rec.s(\"\" + x)\n"
                                     "  var big = 1000000000 * 100000000000\n"
                                     "  rec.f(big & 255)\n  rec.f((0 - big) | 0)\n"
                                     "  var t = 2147483648\n"
                                     "  rec.f(t & -1)\n  rec.f(t | 1)\n  rec.s(\"\" + '2147483648 0 0')\n"
                                     "}\n"))
        << Output();
    EXPECT_EQ(m.Run("main"), 0) << Output();
    // Has to stop the test on a mismatch, because the lines below index up to element 7.
    ASSERT_EQ(Record().size(), 8u);
    EXPECT_EQ(Record()[0], "0");
    // NaN counts as 0 here: 0 | 7 is 7.
    EXPECT_EQ(Record()[1], "7");
    EXPECT_EQ(Record()[2], "     nan");
    // 2147483648 becomes the lowest 32-bit integer, and & -1 leaves it as it is. The next result,
    // -2147483647, rounds to the same single-precision value, so both texts are equal.
    EXPECT_EQ(Record()[5], "-2.14748365e+09");
    EXPECT_EQ(Record()[6], "-2.14748365e+09");
    EXPECT_EQ(Record()[7], "'2147483648.0000 0.0000 0.0000'");
}

// main is compiled once, while g has its first body. Compiling g again in the same machine must
// change what that existing call reaches, so the second run records 2.
TEST(OnyxExec, RedefinitionIsSeenByEarlierCallSites)
{
    machine_t m;
    ASSERT_TRUE(m.CompileWithNatives("function g() : float =\n{\n  return 1\n}\n"
                                     "function main() =\n{\n  rec.f(g())\n}\n"));
    EXPECT_EQ(m.Run("main"), 0);
    ASSERT_TRUE(m.Compile("function g() : float =\n{\n  return 2\n}\n", "later.kc"));
    EXPECT_EQ(m.Run("main"), 0);
    // Checks that g can still be found by name; it reports nothing itself, so the record stays at
    // two entries.
    EXPECT_EQ(m.Run("g"), 0);
    EXPECT_EQ(Record(), (std::vector<std::string>{"1", "2"}));
}

TEST(OnyxExec, CallDepthLimit)
{
    machine_t m;
    ASSERT_TRUE(m.CompileWithNatives("var limit\n"
                                     "function down(n) =\n{\n  if (n < limit)\n    down(n + 1)\n}\n"
                                     "function deep95() =\n{\n  limit = 95\n  down(1)\n}\n"
                                     "function deep96() =\n{\n  limit = 96\n  down(1)\n}\n"));
    // With limit 95, down runs for n = 1 to 95. Those 95 frames and the one of deep95 make 96, one
    // more than fits.
    EXPECT_EQ(m.Run("deep95"), 9);
    EXPECT_NE(Output().find("ERROR: stack overflow\n"), std::string::npos);
    Output().clear();
    // deep95 itself is a frame: 94 levels of down fit beside it.
    ASSERT_TRUE(m.Compile("function d94() =\n{\n  limit = 94\n  down(1)\n}\n", "more.kc"));
    // Also shows that the machine can run scripts again after a stack overflow.
    EXPECT_EQ(m.Run("d94"), 0) << Output();
}

TEST(OnyxExec, RunawayLoopAndTheTrace)
{
    machine_t m;
    ASSERT_TRUE(m.CompileWithNatives("function spin() =\n{\n  while (1)\n  {\n  }\n}\n"
                                     "function main() =\n{\n  spin()\n}\n"));
    EXPECT_EQ(m.Run("main"), 9);
    EXPECT_EQ(Output(), "ERROR: runaway loop error\n"
                        "Stack Trace:\n"
                        "1  spin() at test.kc:3\n"
                        "2  main() at test.kc:10\n"
                        "\n");
}

TEST(OnyxExec, StatementLimitIsExact)
{
    // Each pass of the loop runs LE, IFNOT, INC and GOTO; with the entry
    // statements the count lands on either side of the limit.
    auto run = [](int passes) {
        machine_t m;
        std::string text = "function main() =\n{\n  var i\n  for (i = 1, " + std::to_string(passes) + ")\n  {\n  }\n}\n";
        EXPECT_TRUE(m.Compile(text));
        return m.Run("main");
    };
    // NULL, MOVE default, MOVE start, MOVE bound: 4; per pass 4; the
    // final LE, IFNOT, NULL, RET: 4.
    EXPECT_EQ(run((999999 - 8) / 4), 0);
    // The first run makes 249997 passes, 8 + 4 * 249997 = 999996 statements, and finishes. One
    // more pass brings the count to 1000000 and is stopped.
    EXPECT_EQ(run((999999 - 8) / 4 + 1), 9);
}

TEST(OnyxExec, RunErrors)
{
    const struct
    {
        const char *body;
        // An empty message marks a body that must be refused by the compiler, as rec.f() is for
        // its missing argument.
        const char *message;
    } rows[] = {
        {"var x = 1 / 0", "ERROR: Division by zero\n"},
        {"var v : vector = '1 1 1' / 0", "ERROR: Division by zero\n"},
        {"var x = 1 % 0", "ERROR: Division by zero\n"},
        {"assert(0)", "ERROR: Assertion failed @ test.kc:3\n\n"},
        {"var f : void()\nf()", "ERROR: NULL function\n"},
        {"rec.f()", ""},
    };
    for (const auto &row : rows)
    {
        machine_t m;
        bool compiled = m.CompileWithNatives(std::string("function main() =\n{\n") + row.body + "\n}\n");
        if (!row.message[0])
        {
            EXPECT_FALSE(compiled);
            continue;
        }
        ASSERT_TRUE(compiled) << row.body << Output();
        EXPECT_EQ(m.Run("main"), 9);
        // Cuts off the trace so that rows hold only the message; with no trace in the output, find
        // gives npos and the whole text is compared.
        EXPECT_EQ(Output().substr(0, Output().find("Stack Trace:")), row.message) << row.body;
    }
    // A new machine empties Output(), so the exact comparison below sees just these two messages.
    machine_t m;
    // Execute must refuse 0, the value Run treats as "not found", as well as an index far past the
    // functions there are.
    EXPECT_EQ(m.vm->Execute(0), 9);
    EXPECT_EQ(m.vm->Execute(12345), 9);
    EXPECT_EQ(Output(), "ERROR: vm_c::Execute: NULL function\nERROR: vm_c::Execute: NULL function\n");
}

// peek declares one parameter, so 0 is its only valid index. The error is raised inside the
// native, yet it ends the script that called it.
TEST(OnyxExec, NativeParameterOutOfRange)
{
    machine_t m;
    m.vm->AddNativeFunction("peek", [](onyx::vm_c *vm, int) { vm->AccessParam(1); });
    ASSERT_TRUE(m.Compile("function peek(x) = native\nfunction main() =\n{\n  peek(1)\n}\n"));
    EXPECT_EQ(m.Run("main"), 9);
    EXPECT_EQ(Output().substr(0, Output().find("Stack Trace:")), "ERROR: PR_Parameter: p=1 out of range\n\n");
}

// Both strings are built at run time, but kept is a global: its text must outlive the run of main
// and still be there when later runs on its own.
TEST(OnyxExec, TemporaryStringLifetimes)
{
    machine_t m;
    ASSERT_TRUE(m.CompileWithNatives("var kept : string\n"
                                     "function main() =\n{\n"
                                     "  var local : string = rec.give(\"tmp\") + \"1\"\n"
                                     "  kept = rec.give(\"perm\") + \"2\"\n"
                                     "  rec.s(local)\n  rec.s(kept)\n"
                                     "}\n"
                                     "function later() =\n{\n  rec.s(kept)\n}\n"));
    EXPECT_EQ(m.Run("main"), 0);
    EXPECT_EQ(m.Run("later"), 0);
    EXPECT_EQ(Record(), (std::vector<std::string>{"tmp1", "perm2", "perm2"}));
}

TEST(OnyxExec, TemporaryPoolStopsGrowing)
{
    machine_t m;
    // Each call makes 50 KB of temporary strings, some of them large.
    ASSERT_TRUE(m.CompileWithNatives("function main() =\n{\n"
                                     "  var s : string = \"0123456789012345678901234567890123456789\"\n"
                                     "  var i\n"
                                     "  for (i = 1, 6)\n    s = s + s\n"
                                     "  var t : string\n"
                                     "  for (i = 1, 20)\n    t = s + \"x\"\n"
                                     "  t = t + \"small\"\n  t = \"a\" + \"b\"\n"
                                     "}\n"));
    int f = m.vm->FindFunction("main");
    // Two runs let the pool take the blocks it needs before its size is noted.
    ASSERT_EQ(m.vm->Execute(f), 0);
    ASSERT_EQ(m.vm->Execute(f), 0);
    // A reference to the live pool, so each totalMemory() call below sees its current size.
    // TempStrings() is reached through real_vm_c, hence the cast.
    const onyx::bmaster_c &pool = static_cast<onyx::real_vm_c *>(m.vm)->TempStrings();
    int total = pool.totalMemory();
    for (int i = 0; i < 10000; i++)
    {
        ASSERT_EQ(m.vm->Execute(f), 0) << Output();
        // Stops at the first run that grows the pool and prints its number.
        ASSERT_EQ(pool.totalMemory(), total) << i;
    }
}
}

namespace
{
// A vector counts as one argument in argc and in the index, though it holds three numbers, so the
// string after it is still parameter 2. The second record appears only if r tests false after the
// first call, and it passes that returned string back in as an argument.
TEST(OnyxExec, NativeParametersAtTheirOffsets)
{
    machine_t m;
    m.vm->AddNativeFunction("three", [](onyx::vm_c *vm, int argc) {
        char buf[128];
        const double *v = vm->AccessParam(1);
        snprintf(buf, sizeof(buf), "%d %g %g %g %g %s", argc, *vm->AccessParam(0), v[0], v[1], v[2],
                 vm->AccessParamString(2));
        onyx_test::Record().push_back(buf);
        vm->ReturnString("", 0);
    });
    ASSERT_TRUE(m.Compile("function three(x, v : vector, s : string) : string = native\n"
                          "function main() =\n{\n  var r : string = three(7, '1 2 3', \"s\" + 1)\n"
                          "  if (!r)\n    r = three(8, '4 5 6', r)\n}\n"));
    EXPECT_EQ(m.Run("main"), 0) << Output();
    EXPECT_EQ(Record(), (std::vector<std::string>{"3 7 1 2 3 s1", "3 8 4 5 6 "}));
}
}
