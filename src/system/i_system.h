// The system layer: how every module reports (fatal errors, warnings, the
// log and debug files, internal assertions) and the process-level services
// of the platform (start-up and shut-down, single instance, time, exit).
#ifndef KRAG_I_SYSTEM_H
#define KRAG_I_SYSTEM_H

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>

#define KRAG_PRINTF(f, a) __attribute__((format(printf, f, a)))

// Open while E_Main runs; none (null) before it opens them and after
// I_SystemShutdown closed them.
extern FILE *logfile;
extern FILE *debugfile;

// Every formatted message of the reporting calls fits in this many
// characters; a longer one is a fatal assertion.
constexpr int MESSAGE_LIMIT = 4095;

// Formats into a buffer of MESSAGE_LIMIT + 1 characters for the reporting
// call `func`; a message that does not fit is a fatal assertion.
void I_FormatMessage(char *message_buf, const char *func, const char *fmt, va_list args);

[[noreturn]] void I_Error(const char *fmt, ...) KRAG_PRINTF(1, 2);
void I_Warning(const char *fmt, ...) KRAG_PRINTF(1, 2);
void I_Printf(const char *fmt, ...) KRAG_PRINTF(1, 2);
void I_Debugf(const char *fmt, ...) KRAG_PRINTF(1, 2);
void I_Logf(const char *fmt, ...) KRAG_PRINTF(1, 2);

// Prints text that a library hands over in pieces of lines: `prefix` goes
// in front of every line, once, however the line was split; the caller
// keeps whether the next piece starts a line.
void I_PrintPrefixed(const char *prefix, bool *at_line_start, const char *text);

// An internal check that failed: reported through I_Error with the
// expression, the function, the source path and the line.
[[noreturn]] void I_AssertFailed(const char *expr, const char *func,
                                 const char *file, int line);

// Takes every fatal error in place of the shut-down, for programs that feed
// the engine one untrusted input after another: a rejected input then ends
// only that input. `internal` is true for a failed internal check. The
// handler must not return (it unwinds to its caller's loop); null restores
// the shut-down.
void I_SetErrorHandler(void (*handler)(const char *message, bool internal));

#define SYS_ASSERT(cond) \
    ((cond) ? (void)0 : I_AssertFailed(#cond, __func__, __FILE__, __LINE__))

// Process services.
void I_SystemStartup();
void I_SystemShutdown();
void I_CheckAlreadyRunning();
// The file whose lock marks a running instance.
std::string I_LockPath();
void I_SetupSignalHandlers(bool allow_coredump);

// Quit signals (TERM, INT). Whether one has arrived; when one has, the
// platform shuts down in order and the process ends by that signal (the
// main thread calls this wherever it may stop). Long work hands the flag
// it polls, which the signal sets too; null when none runs.
bool I_QuitSignalled();
void I_CheckQuitSignal();
void I_SetCancelFlag(volatile sig_atomic_t *flag);
void I_DisplayExitScreen();
void I_MessageBox(const char *text, const char *caption);
[[noreturn]] void I_CloseProgram(int status);
[[noreturn]] void I_TraceBack();
void I_Sleep(int milliseconds);
int I_PureRandom();
int I_ReadMicroSeconds();
void FlushMessageQueue();

// Chooses an SDL driver for the environment variable `env` (such as
// SDL_VIDEODRIVER): the value after `option`, else the environment's,
// else `forced` when it is not null, else "default"; prints the choice
// after `label`. Names that only exist on Windows select SDL's default.
void I_SelectSDLDriver(const char *env, const char *option, const char *forced,
                       const char *label);

// Clocks: milliseconds since SDL started, and tics of 1/35 s since then.
int I_GetMillies();
int I_GetTime();

#endif
