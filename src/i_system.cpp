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
