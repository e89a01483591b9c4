// Runs the nodes builder from the tests: a callback table that collects the
// builder's messages, and a build of one WAD with chosen settings.
#ifndef KRAG_TESTS_NODIX_HARNESS_H
#define KRAG_TESTS_NODIX_HARNESS_H

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "nodix/src/nodix.h"

namespace nodix_test
{
inline std::string &Log()
{
    static std::string log;
    return log;
}

// Called from the display callbacks: lets a test cancel mid-build.
inline int &CancelAfterTexts()
{
    static int count = -1;
    return count;
}

// Called with every bar text: lets a test act at a chosen point of a build.
inline std::function<void(const std::string &)> &OnBarText()
{
    static std::function<void(const std::string &)> hook;
    return hook;
}

inline buildcomms_t *&Comms()
{
    static buildcomms_t *comms = nullptr;
    return comms;
}

inline void HarnessFatal(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
    exit(3);
}

inline void HarnessPrint(const char *fmt, ...)
{
    char buf[8192];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    Log() += buf;
}

inline void HarnessTicker() {}
inline boolean_g HarnessOpen(displaytype_e) { return 1; }
inline void HarnessTitle(const char *) {}
inline void HarnessBar(int, int) {}
inline void HarnessLimit(int, int) {}
inline void HarnessText(int bar, const char *text)
{
    Log() += std::string("[bar") + (char)('0' + bar) + "] " + text + "\n";
    if (OnBarText())
        OnBarText()(text);
    if (CancelAfterTexts() >= 0 && CancelAfterTexts()-- == 0 && Comms())
        Comms()->cancelled = 1;
}
inline void HarnessClose() {}

inline const buildfuncs_t &Funcs()
{
    static const buildfuncs_t funcs = {HarnessFatal, HarnessPrint, HarnessTicker,
                                       HarnessOpen,  HarnessTitle, HarnessBar,
                                       HarnessLimit, HarnessText,  HarnessClose};
    return funcs;
}

struct result_s
{
    int check = 0;
    int build = 0;
    std::string message;
    std::string log;
    buildinfo_t info;
};

// Builds `input` into `output` with the settings `adjust` makes; the
// builder's minor warnings are always printed.
template <typename Adjust>
result_s Build(const std::string &input, const std::string &output, Adjust adjust)
{
    buildinfo_t info = default_buildinfo;
    buildcomms_t comms = default_buildcomms;
    info.input_file = NodixStrDup(input.c_str());
    info.output_file = output.empty() ? nullptr : NodixStrDup(output.c_str());
    info.quiet = 1;
    info.mini_warnings = 1;
    adjust(info);

    result_s res;
    Log().clear();
    res.check = NodixCheckInfo(&info, &comms);
    if (res.check == 0)
    {
        Comms() = &comms;
        res.build = NodixBuildNodes(&info, &Funcs(), &comms);
        Comms() = nullptr;
    }
    res.message = comms.message ? comms.message : "";
    res.log = Log();
    res.info = info;
    NodixFree(info.input_file);
    NodixFree(info.output_file);
    NodixFree(comms.message);
    res.info.input_file = res.info.output_file = nullptr;
    return res;
}

inline result_s Build(const std::string &input, const std::string &output)
{
    return Build(input, output, [](buildinfo_t &) {});
}
}

#endif
