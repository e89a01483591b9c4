// Times the ONYX interpreter on three small programs (recursive calls, a
// float loop, string concatenation and comparison), each Execute kept under
// the step limit and repeated for about a second, beside the same programs
// run by a peer interpreter (lua5.4) as a black box, for several rounds.
#include "onyx/onyx.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using bench_clock = std::chrono::steady_clock;

struct program_t
{
    const char *name;
    const char *onyx;
    const char *lua;
};

static const program_t programs[] = {
    {"fib(20)",
     "function fib(n) : float =\n{\n  if (n < 2)\n    return n\n  return fib(n - 1) + fib(n - 2)\n}\n"
     "function main() =\n{\n  var r = fib(20)\n}\n",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local function main() local r = fib(20) end\n"},
    {"float loop",
     "function main() =\n{\n  var i\n  var x = 0\n  for (i = 1, 100000)\n    x = x * 0.5 + i\n}\n",
     "local function main() local x = 0.0 for i = 1, 100000 do x = x * 0.5 + i end end\n"},
    {"string concatenate and compare",
     "function main() =\n{\n  var i\n  var n = 0\n  var s : string\n  for (i = 1, 20000)\n  {\n"
     "    s = \"ab\" + i\n    if (s == \"ab77\")\n      n = n + 1\n  }\n}\n",
     "local function main() local n = 0 for i = 1, 20000 do local s = \"ab\" .. i if s == \"ab77\" then n = n + 1 "
     "end end end\n"},
};

static long traced_statements = 0;

static void CountTrace(const char *, ...)
{
    traced_statements++;
}

static void PrintErrors(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
}

static double Seconds(bench_clock::time_point since)
{
    return std::chrono::duration<double>(bench_clock::now() - since).count();
}

// Runs per second of the peer on the same program, or 0 when it is missing.
static double PeerRate(const char *lua)
{
    char path[] = "/tmp/onyx_bench_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    std::string script = std::string(lua) +
                         "local runs, start = 0, os.clock()\n"
                         "repeat main() runs = runs + 1 until os.clock() - start >= 1.0\n"
                         "print(runs / (os.clock() - start))\n";
    bool written = write(fd, script.data(), script.size()) == (ssize_t)script.size();
    close(fd);
    double rate = 0;
    if (written)
    {
        std::string command = std::string("lua5.4 ") + path + " 2>/dev/null";
        if (FILE *p = popen(command.c_str(), "r"))
        {
            if (fscanf(p, "%lf", &rate) != 1)
                rate = 0;
            pclose(p);
        }
    }
    unlink(path);
    return rate;
}

struct measured_t
{
    long statements = 0;
    double rate = 0;
};

// Runs the program's main for about a second; the statements of one run are
// counted by a traced run first.
static bool Measure(const program_t &prog, measured_t &out)
{
    onyx::vm_c *vm = onyx::CreateVM();
    vm->SetPrinter(PrintErrors);
    std::string text = prog.onyx;
    bool ok = vm->CompileFile(&text[0], prog.name);
    int func = vm->FindFunction("main");

    traced_statements = 0;
    vm->SetPrinter(CountTrace);
    vm->SetTrace(true);
    ok = ok && vm->Execute(func) == 0;
    vm->SetTrace(false);
    vm->SetPrinter(PrintErrors);

    long runs = 0;
    bench_clock::time_point start = bench_clock::now();
    while (ok)
    {
        ok = vm->Execute(func) == 0;
        runs++;
        if (Seconds(start) >= 1.0)
            break;
    }
    out.statements = traced_statements;
    out.rate = runs / Seconds(start);
    delete vm;
    return ok;
}

static double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// onyx_bench [rounds]: each round times every program and then the peer on
// it; the time ratio is ours over the peer's, and its median over the
// rounds is printed last.
int main(int argc, char **argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 3;
    if (rounds < 1)
        rounds = 1;
    const size_t count = sizeof(programs) / sizeof(programs[0]);
    std::vector<std::vector<double>> ratios(count);
    for (int round = 0; round < rounds; round++)
    {
        for (size_t i = 0; i < count; i++)
        {
            const program_t &prog = programs[i];
            measured_t ours;
            if (!Measure(prog, ours))
                return 1;
            double peer = PeerRate(prog.lua);
            printf("%-32s %9ld statements/run  %7.1f runs/s  %12.0f statements/s", prog.name, ours.statements,
                   ours.rate, ours.rate * ours.statements);
            if (peer > 0)
            {
                printf("   lua5.4 %7.1f runs/s   time ratio %.2f\n", peer, peer / ours.rate);
                ratios[i].push_back(peer / ours.rate);
            }
            else
                printf("   lua5.4 not found\n");
        }
    }
    for (size_t i = 0; i < count; i++)
        if (!ratios[i].empty())
            printf("median time ratio over %d rounds  %-32s %.2f\n", rounds, programs[i].name, Median(ratios[i]));
    return 0;
}
