// A virtual machine for the ONYX tests: its messages are collected, and a
// few recording natives let scripts report values.
#ifndef TESTS_ONYX_FIXTURE_H
#define TESTS_ONYX_FIXTURE_H

#include "onyx/onyx.h"

#include <stdarg.h>
#include <stdio.h>
#include <string>
#include <vector>

namespace onyx_test
{
inline std::string &Output()
{
    static std::string text;
    return text;
}

inline void Collect(const char *fmt, ...)
{
    char buf[8192];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    Output() += buf;
}

// What the recording natives saw, as text: floats with %.9g, vectors as
// three of them, strings as they are.
inline std::vector<std::string> &Record()
{
    static std::vector<std::string> seen;
    return seen;
}

inline void NativeFloat(onyx::vm_c *vm, int)
{
    char buf[64];
    snprintf(buf, sizeof(buf), "%.9g", *vm->AccessParam(0));
    Record().push_back(buf);
}

inline void NativeVector(onyx::vm_c *vm, int)
{
    const double *v = vm->AccessParam(0);
    char buf[128];
    snprintf(buf, sizeof(buf), "%.9g %.9g %.9g", v[0], v[1], v[2]);
    Record().push_back(buf);
}

inline void NativeString(onyx::vm_c *vm, int)
{
    Record().push_back(vm->AccessParamString(0));
}

inline void NativeGive(onyx::vm_c *vm, int)
{
    vm->ReturnString(vm->AccessParamString(0), -1);
}

// The recording natives, declared for scripts.
const char *const NATIVES =
    "module rec {\n"
    "  function f(x) = native\n"
    "  function v(x : vector) = native\n"
    "  function s(x : string) = native\n"
    "  function give(x : string) : string = native\n"
    "}\n";

struct machine_t
{
    onyx::vm_c *vm;

    // A bare machine with the collecting printer.
    explicit machine_t(onyx::vm_c *bare) : vm(bare) {}
    machine_t()
    {
        vm = onyx::CreateVM();
        vm->SetPrinter(Collect);
        vm->AddNativeFunction("rec.f", NativeFloat);
        vm->AddNativeFunction("rec.v", NativeVector);
        vm->AddNativeFunction("rec.s", NativeString);
        vm->AddNativeFunction("rec.give", NativeGive);
        Output().clear();
        Record().clear();
    }
    ~machine_t() { delete vm; }

    bool Compile(const std::string &text, const char *name = "test.kc")
    {
        std::string copy = text;
        return vm->CompileFile(&copy[0], name);
    }
    bool CompileWithNatives(const std::string &text)
    {
        return Compile(NATIVES, "natives.kc") && Compile(text);
    }
    int Run(const char *func)
    {
        int f = vm->FindFunction(func);
        return f ? vm->Execute(f) : -1;
    }
};
}

#endif
