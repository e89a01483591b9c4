// The ONYX compiler: every compile error with its line, recovery, and golden
// listings of the code emitted for each construct.
#include "tests/onyx/onyx_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using onyx_test::machine_t;
using onyx_test::Output;

namespace
{
// A row passes only if the whole output equals `messages`, so a follow-up error caused by poor
// recovery fails it as surely as a wrong text does. Rows whose error swallows the rest of a line
// therefore list the knock-on messages too.
struct error_row_t
{
    const char *text;
    const char *messages;
};

// Each text fails with exactly these messages.
const error_row_t error_rows[] = {
    {"var a\nfunction f() =\n{\n  a-1\n}\n", "test.kc:4: expected = got -1\n"},
    {"var x\nfunction f() =\n{\n  x = 3 x = 4\n}\n", "test.kc:4: expected ; got x\n"},
    {"function f() =\n{\n  assert(1);\n}\n", "test.kc:3: expected value, got ;\n"},
    {"function f() =\n{\n}\n;\n", "test.kc:4: expected global definition, got ;\n"},
    {"function f() : float =\n{\n  if (1)\n    return 1\n  else\n    return 2\n}\n",
     "test.kc:7: missing return at end of function f\n"},
    {"var s : string = \"a\\tb\"\n", "test.kc:1: unknown escape char: t\n"},
    {"var s : string = \"a\\\x7f\"\n", "test.kc:1: bad escape in string\n"},
    {"var s : string = \"a\\\x01\"\n", "test.kc:1: unknown escape char: \x01\n"},
    {"var s : string = \"ab\nvar t\n", "test.kc:1: unfinished string\n"},
    {"var s : string = \"ab\\", "test.kc:1: bad escape in string\n"},
    {"var v : vector = '1 2 3 4'\n", "test.kc:1: bad vector\n"},
    {"var v : vector = '1 2", "test.kc:1: bad vector\n"},
    {"var v : vector = '1", "test.kc:1: bad vector\n"},
    {"@\n", "test.kc:1: unknown punctuation: @\n"},
    {"x\n", "test.kc:1: expected global definition, got x\n"},
    {"function f() =\n{\n  y = 1\n}\n", "test.kc:3: unknown identifier: y\n"},
    {"var x : int\n", "test.kc:1: unknown type: int\n"},
    {"function f(a,b,c,d,e,f1,g,h,i,j,k,l,m,n,o,p,q) =\n{\n}\n", "test.kc:1: too many parameters (over 16)\n"
     "test.kc:2: expected global definition, got {\n"
     "test.kc:3: expected global definition, got }\n"},
    {"var x\nvar x : string\n", "test.kc:3: type mismatch on redeclaration of x\n"},
    {"function f() =\n{\n}\nfunction f(x) =\n{\n}\n", "test.kc:5: type mismatch on redeclaration of f\ntest.kc:6: expected global definition, got }\n"},
    {"function f() = native\n", "test.kc:1: no such native function: f\n"},
    {"module m {\n  function g() = native\n}\n", "test.kc:2: no such native function: m.g\n"},
    {"function f(a, a) =\n{\n}\n", "test.kc:2: parameter a redeclared\ntest.kc:3: expected global definition, got }\n"},
    {"function f(a, a : string) =\n{\n}\n", "test.kc:2: type mismatch on redeclaration of a\ntest.kc:3: expected global definition, got }\n"},
    {"function f() =\n{\n", "test.kc:3: unfinished function body (hit EOF)\n"},
    {"function f() : float =\n{\n  var x = 1\n}\n", "test.kc:4: missing return at end of function f\n"},
    {"constant c = 1\nvar c\n", "test.kc:3: c previously defined as a constant\n"},
    {"var x = \"a\"\n", "test.kc:1: type mismatch for x\n"},
    {"var x = y\n", "test.kc:1: expected value for var, got y\n"},
    {"constant c 1\n", "test.kc:1: expected = got 1\n"},
    {"constant c = x\n", "test.kc:1: expected value for constant, got x\n"},
    {"constant c = 1\nfunction f() =\n{\n  c = 2\n}\n", "test.kc:4: assignment to a constant\n"},
    {"module m {\n  module n {\n  }\n}\n", "test.kc:2: modules cannot contain other modules\ntest.kc:4: expected global definition, got }\n"},
    {"var m\nmodule m {\n}\n", "test.kc:2: type mismatch on redeclaration of m\ntest.kc:3: expected global definition, got }\n"},
    {"module m {\n  var x\n", "test.kc:3: unfinished module (hit EOF)\n"},
    {"function f() =\n{\n  function g() = { }\n}\n", "test.kc:3: functions must be global\n"},
    {"function f() =\n{\n  constant c = 1\n}\n", "test.kc:3: constants must be global\n"},
    {"function f() =\n{\n  return 1\n}\n", "test.kc:3: return with value in void function\n"},
    {"function f() : float =\n{\n  return \"a\"\n}\n", "test.kc:4: type mismatch for return\ntest.kc:5: unfinished function body (hit EOF)\n"},
    {"function f() : float =\n{\n  return\n  return 1\n}\n", "test.kc:4: missing value for return\ntest.kc:5: missing return at end of function f\n"},
    {"function f() =\n{\n  repeat\n    f()\n  (1)\n}\n", "test.kc:5: expected until got (\n"},
    {"var g\nfunction f() =\n{\n  for (g = 1, 2)\n    f()\n}\n", "test.kc:4: unknown variable in for loop: g\n"},
    {"function f() =\n{\n  var s : string\n  for (s = 1, 2)\n    f()\n}\n",
     "test.kc:4: type mismatch on redeclaration of s\n"},
    {"function f() =\n{\n  var i\n  for (i = \"a\", 2)\n    f()\n}\n", "test.kc:4: type mismatch in for loop\n"},
    {"function f() =\n{\n  var x\n  x = \"a\"\n}\n", "test.kc:5: type mismatch in assignment\ntest.kc:6: unfinished function body (hit EOF)\n"},
    {"function f() =\n{\n  var x = \"a\"\n}\n", "test.kc:4: type mismatch for x\ntest.kc:5: unfinished function body (hit EOF)\n"},
    {"var abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabc\n", "test.kc:1: identifier too long\n"},
    {"function f() =\n{\n  var v : vector\n  v.x = 1\n}\n", "test.kc:4: vector x/y/z access not yet implemented\n"},
    {"function f() =\n{\n  var x\n  x.y = 1\n}\n", "test.kc:4: type mismatch with . operator\n"},
    {"module m {\n}\nfunction f() =\n{\n  m.q = 1\n}\n", "test.kc:5: unknown identifier: m.q\n"},
    {"function f() =\n{\n  var x\n  x()\n}\n", "test.kc:4: not a function before ()\n"},
    {"function g(a) =\n{\n}\nfunction f() =\n{\n  g(\"s\")\n}\n", "test.kc:6: type mismatch on parameter 1\n"},
    {"function g(a) =\n{\n}\nfunction f() =\n{\n  g(1, 2)\n}\n", "test.kc:6: too many parameters (expected 1)\n"},
    {"function g(a, b) =\n{\n}\nfunction f() =\n{\n  g(1)\n}\n", "test.kc:7: too few parameters (needed 2)\ntest.kc:8: unfinished function body (hit EOF)\n"},
    {"var h : void(...)\nfunction f() =\n{\n  h(1)\n}\n", "test.kc:4: too many parameters (expected 0)\n"},
    {"function f() =\n{\n  var x = \"a\" * 2\n}\n", "test.kc:4: type mismatch for *\ntest.kc:5: unfinished function body (hit EOF)\n"},
    {"function f() =\n{\n  var x = 1 && \"a\"\n}\n", "test.kc:4: type mismatch for &&\ntest.kc:5: unfinished function body (hit EOF)\n"},
    {"function f() =\n{\n  var x = !f()\n}\n", "test.kc:4: type mismatch for !\ntest.kc:5: unfinished function body (hit EOF)\n"},
    {"function f() =\n{\n  var x = )\n}\n", "test.kc:3: expected value, got )\n"},
    {"function f( =\n{\n}\n", "test.kc:1: expected identifier, got =\n"
     "test.kc:2: expected global definition, got {\n"
     "test.kc:3: expected global definition, got }\n"},
    {"function f() =\n{\n  if 1\n}\n", "test.kc:3: expected ( got 1\n"},
    {"function f() =\n{\n  while (1\n}\n", "test.kc:4: expected ) got }\ntest.kc:5: unfinished function body (hit EOF)\n"},
    {"function f() = 3\n", "test.kc:1: expected { got 3\n"},
    {"function f() =\n{\n  if (1)\n    var x\n}\n", "test.kc:4: declarations are not allowed here\n"},
    {"function f(x : void) =\n{\n}\n", "test.kc:1: parameter x cannot be void\n"
     "test.kc:2: expected global definition, got {\n"
     "test.kc:3: expected global definition, got }\n"},
    {"var h : float(void y)\n", "test.kc:1: parameter y cannot be void\n"},
    {"var h : float(float a, float b, float c, float d, float e, float f, float g, float h1, float i, "
     "float j, float k, float l, float m, float n, float o, float p, float q)\n",
     "test.kc:1: too many parameters (over 16)\n"},
};

// Each row gets a machine of its own: the error count of a machine is never reset, so after the
// first row a shared one would fail every text, whatever the text held.
TEST(OnyxCompile, EveryErrorMessageWithItsLine)
{
    for (const error_row_t &row : error_rows)
    {
        machine_t m;
        EXPECT_FALSE(m.Compile(row.text)) << row.text;
        // Equality, not a search, is what pins the number of messages and their order.
        EXPECT_EQ(Output(), row.messages) << row.text;
    }
}

// Three lengths meet three limits: 3000 characters are too many for a token, 2000 pass as a string
// but not as an identifier, and 62 are accepted as a name.
TEST(OnyxCompile, LongTokensAndMessagesAreBounded)
{
    machine_t m;
    std::string name(3000, 'a');
    EXPECT_FALSE(m.Compile("var " + name + "\n"));
    EXPECT_EQ(Output(), "test.kc:1: token too long\n");

    machine_t m2;
    std::string text(2000, 'b');
    EXPECT_FALSE(m2.Compile("var s : string = \"" + text + "\"\nvar " + text + "\n"));
    EXPECT_EQ(Output(), "test.kc:2: identifier too long\n");

    // An unknown identifier of 62 characters fits; the message is cut at
    // 1028 bytes only when longer.
    machine_t m3;
    std::string long_name(62, 'c');
    // Module m is empty, so the lookup of the member must fail. The message then has to carry the
    // full qualified name, which would show a cut in either the name or the text.
    EXPECT_FALSE(m3.Compile("module m {\n}\nfunction f() =\n{\n  m." + long_name + " = 1\n}\n"));
    EXPECT_EQ(Output(), "test.kc:5: unknown identifier: m." + long_name + "\n");
}

// These are the accepted neighbours of texts in error_rows. A newline or a semicolon ends a
// statement, so "x = 5; x = 6" compiles where "x = 3 x = 4" on one line does not, and "a - 1" with
// spaces is a subtraction where "a-1" reads -1 as a number.
TEST(OnyxCompile, CorrectTerminatorsAndExpressions)
{
    // The last text has no newline at its end, so the end of the text must close a declaration as
    // well as a line break does.
    const char *good[] = {
        "var x\nfunction f() =\n{\n  x = 3;\n  x = 4\n  x = 5; x = 6\n}\n",
        "function f() =\n{\n  assert(1)\n}\n",
        "function f() =\n{\n  var a = 2\n  var b = a - 1\n  var c = a - -1\n}\n",
        "function f() : float =\n{\n  return 1; }\n",
        "function f() =\n{\n  return;\n}\n",
        "var v : vector = '1 2 -3'\nvar s : string = \"a\\\"b\\n\"\n",
        "// comment\n/* block\n comment */ var x /* more */ = 1 // end\n",
        "module m {\n  var x\n}\nmodule m {\n  function f() =\n  {\n    x = 1\n    m.x = 2\n  }\n}\n",
        "var h : float(float x, vector v)\nvar k : void(...)\nfunction f() =\n{\n  k()\n}\n",
        "var x = 1",
    };
    for (const char *text : good)
    {
        machine_t m;
        EXPECT_TRUE(m.Compile(text)) << text;
        // A text that compiles must also print nothing, so a stray message fails the row even when
        // the result is true.
        EXPECT_EQ(Output(), "") << text;
    }
}

TEST(OnyxCompile, RecoverySkipsTheRestOfTheLine)
{
    machine_t m;
    EXPECT_FALSE(m.Compile("function f() =\n{\n  y = 1\n  var x = z\n  x = \"s\"\n  x = 2\n}\nq\n"));
    EXPECT_EQ(Output(), "test.kc:3: unknown identifier: y\n"
                        "test.kc:4: unknown identifier: z\n"
                        "test.kc:6: type mismatch in assignment\n"
                        "test.kc:8: expected global definition, got q\n");
    // The count is never reset: a later good text still fails.
    Output().clear();
    EXPECT_FALSE(m.Compile("var ok\n", "good.kc"));
    // Nothing is printed for the second text, so the failure comes from the kept count alone and
    // not from a new error.
    EXPECT_EQ(Output(), "");
}

// Each line "x" is one error at global level, so 300 lines offer more errors than the compiler
// will report.
TEST(OnyxCompile, StopsAfterTwoHundredErrors)
{
    machine_t m;
    std::string text;
    for (int i = 0; i < 300; i++)
        text += "x\n";
    EXPECT_FALSE(m.Compile(text));
    // Every message ends in a newline, so counting newlines counts messages. A closing remark
    // about giving up would make the count 201 and fail the test.
    int lines = 0;
    for (char c : Output())
        lines += c == '\n';
    EXPECT_EQ(lines, 200);
    EXPECT_NE(Output().find("test.kc:200: expected global definition, got x\n"), std::string::npos);
}

// Parentheses, prefix operators and blocks each nest in their own way, and each must hit a depth
// limit. A parser that recursed freely through 100,000 levels would exhaust the native stack and
// crash instead of returning false.
TEST(OnyxCompile, DeepNestingIsACompileError)
{
    const std::string open_close[][2] = {{"(", ")"}, {"!", ""}, {"{", "}"}};
    for (const auto &pair : open_close)
    {
        machine_t m;
        std::string inner;
        for (int i = 0; i < 100000; i++)
            inner += pair[0];
        std::string text = pair[0] == "{" ? "function f() =\n{\n" + inner + "\n}\n"
                                          : "function f() =\n{\n  var x = " + inner + "1\n}\n";
        EXPECT_FALSE(m.Compile(text));
        // Only the first message is compared, up to and including its newline. What follows
        // depends on how the compiler recovers amid the remaining openers, and this test leaves
        // that open.
        EXPECT_EQ(Output().substr(0, Output().find('\n') + 1), "test.kc:3: nesting too deep\n") << pair[0];
    }
}

// One construct with the exact code expected for it. The rows are compared character for
// character, so a change in slot numbering, temporaries or jump layout shows up here even if
// programs still run correctly.
struct listing_row_t
{
    const char *name;
    // In the row on the first free temporary, v fills stack slots 1 to 3 and x slot 4, so the
    // first v + v goes to 5. The sum 2 + 3 then reuses 5 and makes it a float, so the next v + v
    // finds no vector there and opens a new one at 8, past the three slots first taken at 5.
    // Within one statement an operand's temporary is not reused: x * x goes to 5 and the sum to 8.
    const char *text;
    // Global offsets grow by 8 for a float, string or function and by 24 for a vector, while stack
    // slots grow by 1 and 3. In the first row f itself takes glob[56], so the literal 5 is
    // glob[64], shared by both its uses, and 2 is glob[72]. Statement addresses are hexadecimal
    // and 0x10 apart, and a forward jump lands on a NULL placed to receive it.
    const char *listing;
};

// Golden listings, written from the rules of the code format. Globals
// start at 56 after the reserved ones; a function's first slot is
// stack[1].
const listing_row_t listing_rows[] = {
    {"binary operator and shared literals",
     "function f() =\n{\n  var x = 5\n  x = x * 5 + 2\n}\n",
     "Function f()\n"
     "  000010: NULL      \n"
     "  000020: MOVE_F    glob[64] -> stack[1]\n"
     "  000030: MUL_F     stack[1] + glob[64] -> stack[2]\n"
     "  000040: ADD_F     stack[2] + glob[72] -> stack[3]\n"
     "  000050: MOVE_F    stack[3] -> stack[1]\n"
     "  000060: RET       \n\n"},
    {"temporaries reused after each statement",
     "function f() =\n{\n  var v : vector\n  var x = 1 + 2\n  v = v + v\n  x = 1 + 2\n}\n",
     "Function f()\n"
     "  000010: NULL      \n"
     "  000020: MOVE_V    default -> stack[1]\n"
     "  000030: ADD_F     glob[64] + glob[72] -> stack[5]\n"
     "  000040: MOVE_F    stack[5] -> stack[4]\n"
     "  000050: ADD_V     stack[1] + stack[1] -> stack[6]\n"
     "  000060: MOVE_V    stack[6] -> stack[1]\n"
     "  000070: ADD_F     glob[64] + glob[72] -> stack[5]\n"
     "  000080: MOVE_F    stack[5] -> stack[4]\n"
     "  000090: RET       \n\n"},
    {"a temporary is the first free one large enough, and takes the type",
     "function f() =\n{\n  var v : vector\n  var x = 1\n  v = v + v\n  x = 2 + 3\n  v = v + v\n"
     "  x = x + x * x\n}\n",
     "Function f()\n"
     "  000010: NULL      \n"
     "  000020: MOVE_V    default -> stack[1]\n"
     "  000030: MOVE_F    glob[64] -> stack[4]\n"
     "  000040: ADD_V     stack[1] + stack[1] -> stack[5]\n"
     "  000050: MOVE_V    stack[5] -> stack[1]\n"
     "  000060: ADD_F     glob[72] + glob[80] -> stack[5]\n"
     "  000070: MOVE_F    stack[5] -> stack[4]\n"
     "  000080: ADD_V     stack[1] + stack[1] -> stack[8]\n"
     "  000090: MOVE_V    stack[8] -> stack[1]\n"
     "  0000a0: MUL_F     stack[4] + stack[4] -> stack[5]\n"
     "  0000b0: ADD_F     stack[4] + stack[5] -> stack[8]\n"
     "  0000c0: MOVE_F    stack[8] -> stack[4]\n"
     "  0000d0: RET       \n\n"},
    {"not and string moves",
     "var s : string\nfunction f() =\n{\n  var x = !s\n  s = \"a\" + s\n}\n",
     "Function f()\n"
     "  000010: NULL      \n"
     "  000020: NOT_S     glob[56] -> stack[2]\n"
     "  000030: MOVE_F    stack[2] -> stack[1]\n"
     "  000040: ADD_S     glob[72] + glob[56] -> stack[2]\n"
     "  000050: MOVE_S    stack[2] -> glob[56]\n"
     "  000060: RET       \n\n"},
    {"and, or",
     "function f() =\n{\n  var x = 1 && 0 || 2\n}\n",
     "Function f()\n"
     "  000010: NULL      \n"
     "  000020: MOVE_F    glob[64] -> stack[2]\n"
     "  000030: IFNOT     stack[2] 00000050\n"
     "  000040: MOVE_F    glob[72] -> stack[2]\n"
     "  000050: NULL      \n"
     "  000060: MOVE_F    stack[2] -> stack[3]\n"
     "  000070: IF        stack[3] 00000090\n"
     "  000080: MOVE_F    glob[80] -> stack[3]\n"
     "  000090: NULL      \n"
     "  0000a0: MOVE_F    stack[3] -> stack[1]\n"
     "  0000b0: RET       \n\n"},
    {"if and else, return with value",
     "function f(a) : float =\n{\n  if (a)\n    a = 1\n  else\n    a = 2\n  return a\n}\n",
     "Function f()\n"
     "  000010: NULL      \n"
     "  000020: IFNOT     stack[1] 00000050\n"
     "  000030: MOVE_F    glob[64] -> stack[1]\n"
     "  000040: GOTO      00000070\n"
     "  000050: NULL      \n"
     "  000060: MOVE_F    glob[72] -> stack[1]\n"
     "  000070: NULL      \n"
     "  000080: MOVE_F    stack[1] -> result\n"
     "  000090: RET       \n\n"},
    {"while and repeat",
     "function f(a) =\n{\n  while (a)\n    a = 0\n  repeat\n    a = 1\n  until (a)\n  return\n}\n",
     "Function f()\n"
     "  000010: NULL      \n"
     "  000020: NULL      \n"
     "  000030: IFNOT     stack[1] 00000060\n"
     "  000040: MOVE_F    glob[64] -> stack[1]\n"
     "  000050: GOTO      00000020\n"
     "  000060: NULL      \n"
     "  000070: NULL      \n"
     "  000080: MOVE_F    glob[72] -> stack[1]\n"
     "  000090: IFNOT     stack[1] 00000070\n"
     "  0000a0: RET       \n\n"},
    {"for loop with its hidden bound",
     "function f() =\n{\n  var i\n  for (i = 1, 3)\n    i = i\n}\n",
     "Function f()\n"
     "  000010: NULL      \n"
     "  000020: MOVE_F    default -> stack[1]\n"
     "  000030: MOVE_F    glob[64] -> stack[1]\n"
     "  000040: MOVE_F    glob[72] -> stack[2]\n"
     "  000050: LE        stack[1] + stack[2] -> stack[3]\n"
     "  000060: IFNOT     stack[3] 000000a0\n"
     "  000070: MOVE_F    stack[1] -> stack[1]\n"
     "  000080: INC       stack[1] + glob[0] -> stack[1]\n"
     "  000090: GOTO      00000050\n"
     "  0000a0: NULL      \n"
     "  0000b0: RET       \n\n"},
    {"assert",
     "function f() =\n{\n  assert(0)\n}\n",
     "Function f()\n"
     "  000010: NULL      \n"
     "  000020: IF        glob[64] 00000040\n"
     "  000030: ERROR     \n"
     "  000040: NULL      \n"
     "  000050: RET       \n\n"},
    {"parameter offsets and a native",
     "function show(x, v : vector, s : string) = native\n"
     "function f() =\n{\n  show(1, '1 2 3', \"s\")\n}\n",
     "Function show()\n"
     "  native #1\n\n"
     "Function f()\n"
     "  000010: NULL      \n"
     "  000020: PARM_F    glob[72] -> future[0]\n"
     "  000030: PARM_V    glob[80] -> future[1]\n"
     "  000040: PARM_F    glob[104] -> future[4]\n"
     "  000050: CALL      glob[56] (3)  \n"
     "  000060: RET       \n\n"},
};

// The body is empty because nothing runs it: the last listing row only compiles a call. It has to
// exist so that the declaration "= native" finds a registered function of that name.
void ShowNative(onyx::vm_c *, int) {}

TEST(OnyxCompile, GoldenListings)
{
    for (const listing_row_t &row : listing_rows)
    {
        // The machine is built around a VM made by hand, so the test itself must set the printer
        // and empty the output before anything is compiled.
        onyx::vm_c *vm = onyx::CreateVM();
        vm->SetPrinter(onyx_test::Collect);
        // The output is shared by all the rows. Without this the listing of the row before would
        // stand in front of the next one and break the comparison of the whole text.
        Output().clear();
        machine_t m{vm};
        // Registration has to come before the compile, since a native declaration with no function
        // behind it is a compile error. It is done for every row, though only the last one
        // declares "show".
        m.vm->AddNativeFunction("show", ShowNative);
        // The listing is printed while a function is compiled, so the dump must be on before
        // Compile is called.
        m.vm->SetAsmDump(true);
        EXPECT_TRUE(m.Compile(row.text)) << row.name << "\n" << Output();
        EXPECT_EQ(Output(), row.listing) << row.name;
    }
}

// One statement of a chain of 300,000 operations holds as many
// temporaries and, with distinct numbers, as many literals; it compiles
// like a short one, and its frame, too large for the stack, is refused
// when it runs. A chain whose frame fits gives its value.
TEST(OnyxCompile, HugeChainsCompile)
{
    const int terms = 300000;
    // The two chains strain different things: in `ones` every term is the same shared literal and
    // only the temporaries pile up, while `counted` needs a new literal for each term as well.
    std::string ones = "1", counted = "1";
    for (int i = 2; i <= terms; i++)
    {
        ones += " + 1";
        counted += " + " + std::to_string(i);
    }
    for (const std::string *chain : {&ones, &counted})
    {
        machine_t m;
        ASSERT_TRUE(m.CompileWithNatives("function main() =\n{\n  var x = " + *chain + "\n}\n"))
            << Output().substr(0, 200);
        // A run stopped by an error gives 9, and a run that reaches its end gives 0. Compiling
        // must succeed first, so the size of the frame is a matter for the run alone.
        EXPECT_EQ(m.Run("main"), 9);
        // A position of 0 means that the output starts with this error, so nothing may be printed
        // ahead of it, whatever trace comes after.
        EXPECT_EQ(Output().find("ERROR: PR_ExecuteProgram: locals stack overflow\n"), 0u);
    }

    std::string fits = "1";
    // 2000 terms make 1999 additions, each with a temporary of one slot, and that frame still
    // fits. The recorded sum of 2000 shows that no temporary was overwritten before it was used.
    for (int i = 2; i <= 2000; i++)
        fits += " + 1";
    machine_t m;
    ASSERT_TRUE(m.CompileWithNatives("function main() =\n{\n  rec.f(" + fits + ")\n}\n"));
    EXPECT_EQ(m.Run("main"), 0) << Output();
    EXPECT_EQ(onyx_test::Record(), (std::vector<std::string>{"2000"}));
}

// Two compiles on one machine: the second gives g a new body, while f, compiled earlier, is left
// as it was.
TEST(OnyxCompile, RedefinitionKeepsTheSlot)
{
    machine_t m;
    m.vm->SetAsmDump(true);
    EXPECT_TRUE(m.Compile("function g() =\n{\n}\nfunction f() =\n{\n  g()\n}\n"));
    EXPECT_TRUE(m.Compile("function g() =\n{\n  return\n}\n", "later.kc"));
    // The call in f goes through glob[56], the global that holds g, and not to a fixed address, so
    // it needs no change when g is redefined. The new body starts at 0x60, right after the old
    // code, which is neither overwritten nor moved.
    EXPECT_EQ(Output(), "Function g()\n"
                        "  000010: NULL      \n"
                        "  000020: RET       \n\n"
                        "Function f()\n"
                        "  000030: NULL      \n"
                        "  000040: CALL      glob[56] (0)  \n"
                        "  000050: RET       \n\n"
                        "Function g()\n"
                        "  000060: NULL      \n"
                        "  000070: RET       \n\n");
    // The first g and f took the numbers 1 and 2, so the new body is function 3, and the name must
    // now lead to it.
    EXPECT_EQ(m.vm->FindFunction("g"), 3);
}

// Code is kept in blocks of 0x1000 bytes, or 256 statements of 0x10 each, and a body of 300
// statements cannot fit in one. The addresses must run on across the border with no gap and no
// statement lost.
TEST(OnyxCompile, BodyCrossesABlock)
{
    machine_t m;
    m.vm->SetAsmDump(true);
    std::string body;
    for (int i = 0; i < 300; i++)
        body += "  x = 1\n";
    EXPECT_TRUE(m.Compile("var x\nfunction f() =\n{\n" + body + "}\n"));
    // Statement 255 of the body sits at the end of block 0, the next one
    // at the start of block 1.
    EXPECT_NE(Output().find("  000ff0: MOVE_F    glob[72] -> glob[56]\n"
                            "  001000: MOVE_F    glob[72] -> glob[56]\n"),
              std::string::npos);
    // The opening NULL sits at 0x10, so the body's statement number k, counted from 1, is at (k +
    // 1) * 16. The 300th is at 4816, which is 0x12d0, and RET follows directly at 0x12e0.
    EXPECT_NE(Output().find("  0012d0: MOVE_F    glob[72] -> glob[56]\n"
                            "  0012e0: RET       \n\n"),
              std::string::npos);
}

// The script and its listing are kept as files under the source tree, which is found through an
// environment variable, so the test does not depend on the working directory.
TEST(OnyxCompile, CallsListingMatchesItsGoldenFile)
{
    const char *dir = getenv("KRAG_SOURCE_DIR");
    // This must be an ASSERT: building a std::string from a null pointer is undefined, so the test
    // has to stop here if the variable is not set.
    ASSERT_TRUE(dir);
    std::string base = std::string(dir) + "/tests/onyx/scripts/calls";
    std::ifstream kc(base + ".kc"), lst(base + ".lst");
    std::stringstream text, golden;
    text << kc.rdbuf();
    golden << lst.rdbuf();
    machine_t m;
    m.vm->SetAsmDump(true);
    EXPECT_TRUE(m.Compile(text.str()));
    // The comparison is exact to the last blank. Statement names are padded, so lines such as
    // "NULL" end in spaces, and an editor that strips trailing blanks from the golden file would
    // break the test.
    EXPECT_EQ(Output(), golden.str());
}
}
