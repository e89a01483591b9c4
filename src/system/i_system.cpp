// Process-level services of the platform layer: the single-instance lock,
// start-up and shut-down of the platform layers in their fixed order,
// message boxes, ending the process, clocks and sleep.
#include "src/system/i_system.h"

#include <SDL/SDL.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <strings.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "src/system/i_ctrl.h"
#include "src/system/i_net.h"
#include "src/system/i_sound.h"
#include "src/system/i_video.h"
#include "src/engine/m_argv.h"
#include "src/sound/s_music.h"

// Milliseconds of the monotonic clock, cut to 32 bits: every difference of
// two readings is taken in unsigned arithmetic, so the wrap is harmless.
static uint32_t MonotonicMillies()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// The reading at program start, taken again when SDL starts.
static uint32_t clock_base = MonotonicMillies();

int I_GetMillies()
{
    return static_cast<int>(MonotonicMillies() - clock_base);
}

int I_GetTime()
{
    uint32_t t = MonotonicMillies() - clock_base;
    return static_cast<int>((t / 1000u) * 35u + ((t % 1000u) * 35u) / 1000u);
}

int I_ReadMicroSeconds()
{
    return static_cast<int>(MonotonicMillies() * 1000u);
}

int I_PureRandom()
{
    uint32_t seconds = static_cast<uint32_t>(time(nullptr));
    return static_cast<int>((seconds ^ static_cast<uint32_t>(I_ReadMicroSeconds())) & 0x7FFFFFFFu);
}

void I_Sleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    timespec wait = { milliseconds / 1000, (milliseconds % 1000) * 1000000L };
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR && !I_QuitSignalled())
    {
    }
}

// In $TMPDIR, or /tmp when it is unset or names no directory, so that a
// stale variable never turns the check off.
std::string I_LockPath()
{
    const char *tmp = getenv("TMPDIR");
    struct stat info;
    bool usable = tmp && tmp[0] && stat(tmp, &info) == 0 && S_ISDIR(info.st_mode);
    return std::string(usable ? tmp : "/tmp") + "/KRAG2 Engine.lock";
}

// The lock lives as long as the process: its descriptor is never closed,
// and the kernel drops the lock when the process ends, however it ends.
void I_CheckAlreadyRunning()
{
    std::string path = I_LockPath();

    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        // Nothing is open yet to log to: the terminal is told why.
        fprintf(stderr, "KRAG2: cannot create the lock file %s: %s (not checking for "
                        "another instance)\n", path.c_str(), strerror(errno));
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    {
        I_MessageBox("KRAG2 is already running!", "KRAG2 Error");
        I_CloseProgram(9);
    }
}

// Driver names of the Windows build; here SDL chooses its own default.
static const char *const windows_drivers[] = { "directx", "gdi", "waveout", "dsound" };

void I_SelectSDLDriver(const char *env, const char *option, const char *forced,
                       const char *label)
{
    const char *name = M_GetParm(option);
    if (!name)
        name = getenv(env);
    if (!name)
        name = forced ? forced : "default";

    I_Printf("%s: %s\n", label, name);

    bool use_default = strcasecmp(name, "default") == 0;
    for (const char *windows_name : windows_drivers)
        use_default = use_default || strcasecmp(name, windows_name) == 0;

    if (use_default)
    {
        unsetenv(env);
        return;
    }
    // The whole entry "NAME=value" is kept within 199 characters.
    std::string value(name);
    size_t room = 199 - strlen(env) - 1;
    if (value.size() > room)
        value.resize(room);
    setenv(env, value.c_str(), 1);
}

void I_DisplayExitScreen()
{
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

void FlushMessageQueue()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        if (event.type == SDL_QUIT)
            break;
    }
}

// Every layer's shut-down may run more than once (the quit path reaches
// some of them twice, and the exit hook runs after them): each one
// does its work only while its layer is up.
static void ShutdownPlatformLayers()
{
    // A shut-down that starts while the main thread holds the audio lock
    // must not leave the audio thread blocked on it.
    I_UnlockAudio();

    I_ShutdownNetwork();
    I_ShutdownMusic();
    I_ShutdownSound();
    I_ShutdownControl();
    I_ShutdownGraphics();
}

void I_SystemStartup()
{
    // However the process ends (the window closed, the quit path, a fatal
    // error), the audio device and SDL are closed before the exit, so no
    // audio thread runs while the process tears itself down.
    static bool exit_hook_installed = false;
    if (!exit_hook_installed)
    {
        atexit(ShutdownPlatformLayers);
        exit_hook_installed = true;
    }

    if (SDL_Init(0) < 0)
        I_Error("Couldn't init SDL!!\n%s\n", SDL_GetError());
    clock_base = MonotonicMillies();

    I_StartupGraphics();
    I_StartupControl();
    I_StartupSound();
    I_StartupMusic();
    I_StartupNetwork();
}

void I_SystemShutdown()
{
    ShutdownPlatformLayers();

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

    FlushMessageQueue();
}
