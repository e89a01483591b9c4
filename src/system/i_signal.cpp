// Quit signals (TERM and INT): the handler only records the signal, sets
// the flag of the long work in progress and arms a watchdog; the main
// thread notices at its next look, shuts the platform down in order and
// ends the process by the same signal.
#include "src/system/i_system.h"

#include <csignal>
#include <cstring>

#include <sys/time.h>
#include <unistd.h>

static volatile sig_atomic_t quit_signal = 0;
static volatile sig_atomic_t *volatile cancel_flag = nullptr;

// Everything here is safe inside a signal handler: plain stores, setitimer,
// signal and raise.
static void DieBySignal(int sig)
{
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

// The main thread looks at least every few hundred milliseconds; when it
// has not ended the program a second after the signal, or the user asks a
// second time, the process ends at once.
static void OnWatchdog(int)
{
    DieBySignal(quit_signal ? quit_signal : SIGTERM);
}

static void OnQuitSignal(int sig)
{
    if (quit_signal)
        DieBySignal(sig);
    quit_signal = sig;
    if (cancel_flag)
        *cancel_flag = 1;

    itimerval once = {};
    once.it_value.tv_sec = 1;
    setitimer(ITIMER_REAL, &once, nullptr);
}

// Nothing else is needed for core dumps on this platform: the user's limit
// rules them.
void I_SetupSignalHandlers(bool)
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    sigemptyset(&action.sa_mask);
    // Interrupted waits resume; every long loop polls the flag.
    action.sa_flags = SA_RESTART;

    action.sa_handler = OnWatchdog;
    sigaction(SIGALRM, &action, nullptr);

    action.sa_handler = OnQuitSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool I_QuitSignalled()
{
    return quit_signal != 0;
}

void I_SetCancelFlag(volatile sig_atomic_t *flag)
{
    cancel_flag = flag;
    if (flag && quit_signal)
        *flag = 1;
}

void I_CheckQuitSignal()
{
    int sig = quit_signal;
    if (!sig)
        return;

    I_Printf("Received signal %d (%s): shutting down.\n", sig, strsignal(sig));
    I_SystemShutdown();
    DieBySignal(sig);
}
