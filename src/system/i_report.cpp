// Reporting: fatal errors, warnings, console-and-log output, the debug and
// log files, and failed internal checks. Every module reports through here.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "plib/report.h"
#include "src/engine/con_main.h"
#include "src/system/i_system.h"

FILE *logfile = nullptr;
FILE *debugfile = nullptr;

// Shared by I_Error and I_Warning for their formatted message.
static char msgbuf[MESSAGE_LIMIT + 1];

// A message that does not fit is the fatal assertion the reporting calls
// promise, never a truncated line.
void I_FormatMessage(char *message_buf, const char *func, const char *fmt, va_list args)
{
    int length = vsnprintf(message_buf, MESSAGE_LIMIT + 1, fmt, args);
    if (length < 0 || length > MESSAGE_LIMIT)
        I_AssertFailed("message_buf[4095] == 0", func, __FILE__, __LINE__);
}

static void (*error_handler)(const char *message, bool internal) = nullptr;

void I_SetErrorHandler(void (*handler)(const char *message, bool internal))
{
    error_handler = handler;
}

// Set while a failed internal check is being reported.
static bool in_assertion = false;

void I_Error(const char *fmt, ...)
{
    // A fatal error raised while handling one (a shut-down step that fails)
    // must not loop: the second one only shows its message and ends.
    static bool in_error = false;

    va_list args;
    va_start(args, fmt);
    vsnprintf(msgbuf, sizeof(msgbuf), fmt, args);
    va_end(args);

    if (error_handler)
    {
        bool internal = in_assertion;
        in_assertion = false;
        error_handler(msgbuf, internal);
        abort();  // a handler that returns breaks its promise
    }

    if (in_error)
    {
        I_MessageBox(msgbuf, "KRAG2 Error");
        I_CloseProgram(-1);
    }
    in_error = true;

    for (FILE *file : {logfile, debugfile})
    {
        if (!file)
            continue;
        fprintf(file, "ERROR: %s\n", msgbuf);
        fflush(file);
    }

    I_SystemShutdown();
    I_MessageBox(msgbuf, "KRAG2 Error");
    I_CloseProgram(-1);
}

void I_AssertFailed(const char *expr, const char *func, const char *file, int line)
{
    in_assertion = true;
    I_Error("Assertion '%s' failed in %s (%s:%d).\n", expr, func, file, line);
}

void I_Warning(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    I_FormatMessage(msgbuf, __func__, fmt, args);
    va_end(args);

    I_Printf("WARNING: %s", msgbuf);
}

void I_Printf(const char *fmt, ...)
{
    char message_buf[MESSAGE_LIMIT + 1];
    memset(message_buf, 0, sizeof(message_buf));

    va_list args;
    va_start(args, fmt);
    I_FormatMessage(message_buf, __func__, fmt, args);
    va_end(args);

    I_Logf("%s", message_buf);
    I_Debugf("%s", message_buf);
    CON_Printf("%s", message_buf);

    // A player who starts the engine from a terminal sees its progress.
    fputs(message_buf, stdout);
    fflush(stdout);
}

void I_PrintPrefixed(const char *prefix, bool *at_line_start, const char *text)
{
    std::string out;
    for (const char *p = text; *p;)
    {
        const char *end = strchr(p, '\n');
        size_t length = end ? (size_t)(end - p) + 1 : strlen(p);
        // An empty line stays empty rather than carrying a lone prefix.
        if (*at_line_start && *p != '\n')
            out += prefix;
        out.append(p, length);
        *at_line_start = end != nullptr;
        p += length;
    }
    if (!out.empty())
        I_Printf("%s", out.c_str());
}

// Formats a message into `file` and flushes it at once, so that the last
// lines before a crash are on disk; nothing when the file is not open.
static void WriteToFile(FILE *file, const char *func, const char *fmt, va_list args)
{
    if (!file)
        return;

    char message_buf[MESSAGE_LIMIT + 1];
    I_FormatMessage(message_buf, func, fmt, args);
    fputs(message_buf, file);
    fflush(file);
}

void I_Debugf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    WriteToFile(debugfile, __func__, fmt, args);
    va_end(args);
}

void I_Logf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    WriteToFile(logfile, __func__, fmt, args);
    va_end(args);
}

// The base library reports through the calls above. They are installed while
// the program is initialised, before anything else runs, so that every
// message of the library keeps the engine's text, files and shut-down order.
static void ReportFatal(const char *message)
{
    I_Error("%s", message);
}

static void ReportWarning(const char *message)
{
    I_Warning("%s", message);
}

static void ReportPrint(const char *message)
{
    I_Printf("%s", message);
}

static void ReportDebug(const char *message)
{
    I_Debugf("%s", message);
}

static const bool reporting_installed = [] {
    plib::SetReportHooks({ ReportFatal, ReportWarning, ReportPrint, ReportDebug, I_AssertFailed });
    return true;
}();
