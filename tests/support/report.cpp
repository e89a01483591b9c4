// Reporting in test programs that run without the engine.
#include "tests/support/report.h"

#include <cstdlib>

#include "plib/report.h"

namespace krag_test
{
static FILE *test_log = nullptr;
// Log looks through this pointer at every message, so a log that its owner opens, replaces or
// closes later is followed without another UseLogSlot call.
static FILE **log_slot = &test_log;

FILE **LogSlot()
{
    return log_slot;
}

void UseLogSlot(FILE **slot)
{
    log_slot = slot;
}

static void Log(const char *prefix, const char *message)
{
    FILE *log = *log_slot;
    if (!log)
        return;
    fprintf(log, "%s%s", prefix, message);
    fflush(log);
}

static void Fatal(const char *message)
{
    Log("ERROR: ", message);
    Log("", "\n");
    fprintf(stderr, "KRAG2 Error: %s\n", message);
    fflush(stderr);
    // Unlike abort, exit still runs static destructors and atexit handlers, so clean-up registered
    // by the test program takes place.
    exit(-1);
}

static void Warning(const char *message)
{
    Log("WARNING: ", message);
}

static void Print(const char *message)
{
    Log("", message);
}

void InstallTestReporting()
{
    plib::SetReportHooks({ Fatal, Warning, Print, nullptr, nullptr });
}
}
