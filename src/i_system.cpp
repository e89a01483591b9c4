// Process-level services of the platform layer: start-up and shut-down of
// the platform layers, message boxes, ending the process, time and sleep.
#include "src/i_system.h"

#include <cstdlib>
#include <ctime>

void I_SystemStartup()
{
    // not built yet: SDL and the platform layers are started by the platform layer.
}

void I_SystemShutdown()
{
    // not built yet: shutting down the platform layers; the log files close here.
    if (logfile)
    {
        fclose(logfile);
        logfile = nullptr;
    }
    if (debugfile)
    {
        fclose(debugfile);
        debugfile = nullptr;
    }
}

// Message boxes never block here: the text goes to standard error.
void I_MessageBox(const char *text, const char *caption)
{
    fprintf(stderr, "%s: %s\n", caption, text);
    fflush(stderr);
}

void I_CloseProgram(int status)
{
    exit(status);
}

void I_TraceBack()
{
    I_CloseProgram(-1);
}

// not built yet: the platform's clocks; a monotonic reading stands in for SDL's.
static long long MonotonicMillies()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

static const long long clock_base = MonotonicMillies();

int I_GetMillies()
{
    return static_cast<int>(MonotonicMillies() - clock_base);
}

int I_GetTime()
{
    unsigned t = static_cast<unsigned>(I_GetMillies());
    return static_cast<int>((t / 1000) * 35 + ((t % 1000) * 35) / 1000);
}

void I_Sleep(int milliseconds)
{
    timespec wait = { milliseconds / 1000, (milliseconds % 1000) * 1000000L };
    nanosleep(&wait, nullptr);
}

int I_PureRandom()
{
    return static_cast<int>((time(nullptr) ^ MonotonicMillies()) & 0x7FFFFFFF);
}
