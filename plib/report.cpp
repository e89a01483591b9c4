// The base library's reporting seam: the hooks its messages go to, and the
// defaults that serve a program which installs none.
#include "plib/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace plib
{
static void DefaultFatal(const char *message)
{
    fprintf(stderr, "%s\n", message);
    exit(EXIT_FAILURE);
}

static void DefaultWarning(const char *message)
{
    fprintf(stderr, "WARNING: %s", message);
}

static void DefaultPrint(const char *message)
{
    fputs(message, stderr);
}

// Without a host there is no debug file to write to.
static void DefaultDebug(const char *)
{
}

static void DefaultAssertion(const char *expr, const char *func, const char *file, int line)
{
    FatalError("Assertion '%s' failed in %s (%s:%d).\n", expr, func, file, line);
}

constexpr report_hooks_s default_hooks = { DefaultFatal, DefaultWarning, DefaultPrint,
                                              DefaultDebug, DefaultAssertion };

// Constant-initialised, so a host that installs its hooks while the program
// is being initialised never sees them overwritten.
static report_hooks_s hooks = default_hooks;

void SetReportHooks(const report_hooks_s &wanted)
{
    hooks.fatal = wanted.fatal ? wanted.fatal : default_hooks.fatal;
    hooks.warning = wanted.warning ? wanted.warning : default_hooks.warning;
    hooks.print = wanted.print ? wanted.print : default_hooks.print;
    hooks.debug = wanted.debug ? wanted.debug : default_hooks.debug;
    hooks.assertion = wanted.assertion ? wanted.assertion : default_hooks.assertion;
}

// A message that does not fit is a failed check, never a truncated line.
static void FormatMessage(char *message_buf, const char *func, const char *fmt, va_list args)
{
    int length = vsnprintf(message_buf, REPORT_LIMIT + 1, fmt, args);
    if (length < 0 || length > REPORT_LIMIT)
        AssertFailed("message_buf[4095] == 0", func, __FILE__, __LINE__);
}

void FatalError(const char *fmt, ...)
{
    char message_buf[REPORT_LIMIT + 1];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message_buf, sizeof(message_buf), fmt, args);
    va_end(args);

    hooks.fatal(message_buf);
    // A hook that returns breaks its promise; the program still ends here.
    abort();
}

// Formats a warning, printed or debug line and hands it to its hook.
static void Report(void (*hook)(const char *), const char *func, const char *fmt, va_list args)
{
    char message_buf[REPORT_LIMIT + 1];
    FormatMessage(message_buf, func, fmt, args);
    hook(message_buf);
}

void Warning(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    Report(hooks.warning, __func__, fmt, args);
    va_end(args);
}

void Printf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    Report(hooks.print, __func__, fmt, args);
    va_end(args);
}

void Debugf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    Report(hooks.debug, __func__, fmt, args);
    va_end(args);
}

void AssertFailed(const char *expr, const char *func, const char *file, int line)
{
    hooks.assertion(expr, func, file, line);
    abort();
}
}
