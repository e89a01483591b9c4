// How the base library reports: fatal errors, warnings, printed and debug
// lines, and failed internal checks all pass through one table of hooks.
// The library never depends on its host for this: the default hooks write
// to standard error and end the program on a fatal error, and a host (the
// engine) installs its own reporting before anything else runs.
#ifndef PLIB_REPORT_H
#define PLIB_REPORT_H

#define PLIB_PRINTF(f, a) __attribute__((format(printf, f, a)))

namespace plib
{
// Every formatted message fits in this many characters. A longer warning,
// printed or debug line is a failed check; a longer fatal message is cut.
constexpr int REPORT_LIMIT = 4095;

// Each hook receives the finished message text. The fatal and assertion
// hooks must not return.
struct report_hooks_s
{
    void (*fatal)(const char *message);
    void (*warning)(const char *message);
    void (*print)(const char *message);
    void (*debug)(const char *message);
    void (*assertion)(const char *expr, const char *func, const char *file, int line);
};

// Replaces every hook; a null member keeps the default for that report.
void SetReportHooks(const report_hooks_s &hooks);

[[noreturn]] void FatalError(const char *fmt, ...) PLIB_PRINTF(1, 2);
void Warning(const char *fmt, ...) PLIB_PRINTF(1, 2);
void Printf(const char *fmt, ...) PLIB_PRINTF(1, 2);
void Debugf(const char *fmt, ...) PLIB_PRINTF(1, 2);
[[noreturn]] void AssertFailed(const char *expr, const char *func, const char *file, int line);
}

#define PLIB_ASSERT(cond) \
    ((cond) ? (void)0 : ::plib::AssertFailed(#cond, __func__, __FILE__, __LINE__))

#endif
