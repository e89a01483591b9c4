// Untrusted script text: every prefix and seeded byte mutations of the
// suite's scripts either fail to compile or run cleanly.
#include "tests/onyx/onyx_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

using onyx_test::machine_t;

namespace
{
const char *const programs[] = {
    "var g = 1\nvar s : string = \"a\\\"b\\n\"\nconstant c = '1 2 3'\n"
    "function two(a, b) : float =\n{\n  return a * 10 + b\n}\n"
    "function main() =\n{\n  var i\n  var v : vector = c * 2\n"
    "  for (i = 1, 3)\n  {\n    s = s + i + v\n    rec.f(two(g, i) ^ 2 % 7 & 3 | 8)\n  }\n"
    "  while (i > 0 && g || 0)\n    i = i - 1\n"
    "  repeat\n    i = i + 1\n  until (i >= 2)\n"
    "  if (!(s == \"x\")) rec.s(rec.give(s))\n  else\n    assert(i)\n}\n",
    "module m {\n  var x : float(float a)\n  function f(a, v : vector, t : string) : vector =\n  {\n"
    "    return v / a\n  }\n}\nfunction main() =\n{\n  rec.v(m.f(2, '4 4 4', \"t\"))\n  /* c */ // d\n}\n",
};

// Compiles the text and, when it compiles, runs every function named main.
void CompileAndRun(const std::string &text)
{
    machine_t m;
    if (m.CompileWithNatives(text))
        m.Run("main");
}

std::string Script(const char *name)
{
    const char *dir = getenv("KRAG_SOURCE_DIR");
    if (!dir)
        return "";
    std::ifstream in(std::string(dir) + "/tests/onyx/scripts/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Corpus()
{
    std::vector<std::string> corpus(std::begin(programs), std::end(programs));
    corpus.push_back(Script("calls.kc"));
    return corpus;
}

TEST(OnyxRobust, EveryPrefix)
{
    for (const std::string &text : Corpus())
        for (size_t len = 0; len <= text.size(); len++)
            CompileAndRun(text.substr(0, len));
}

TEST(OnyxRobust, SeededMutations)
{
    std::mt19937 rng(20261227);
    const char interesting[] = "\\\"'(){};:,.!-0123456789\n\t\x7f\x80 ";
    for (const std::string &text : Corpus())
    {
        for (int round = 0; round < 400; round++)
        {
            std::string mutated = text;
            int edits = 1 + rng() % 4;
            for (int e = 0; e < edits && !mutated.empty(); e++)
            {
                size_t at = rng() % mutated.size();
                switch (rng() % 3)
                {
                case 0:
                    mutated[at] = interesting[rng() % (sizeof(interesting) - 1)];
                    break;
                case 1:
                    mutated.erase(at, 1 + rng() % 8);
                    break;
                default:
                    mutated.insert(at, 1, (char)(rng() % 256));
                    break;
                }
            }
            CompileAndRun(mutated);
        }
    }
}

TEST(OnyxRobust, TextEndsInsideEveryConstruct)
{
    // The text ends right after a backslash, inside a vector and in
    // comments: nothing is read past the NUL.
    const char *ends[] = {"var s : string = \"ab\\", "var v : vector = '", "var v : vector = '1 ",
                          "var v : vector = '1 2 3", "/* open", "// line", "var x = -", "var s : string = \""};
    for (const char *text : ends)
    {
        std::string exact(text);
        machine_t m;
        // The compiler gets a buffer holding exactly the text and its NUL.
        std::vector<char> buf(exact.begin(), exact.end());
        buf.push_back(0);
        m.vm->CompileFile(buf.data(), "end.kc");
    }
}
}
