// Running the engine's program from a test.
#include "tests/support/program_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/xvfb.h"

// The leak checker's suppressions of the tests' display libraries
// (tests/support/xvfb.cpp); a sanitized program gets them too.
extern "C" const char *__lsan_default_suppressions();

namespace krag_test
{
std::string ReadFileText(const std::string &path)
{
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return "";
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof(buf), fp)) > 0)
        text.append(buf, got);
    fclose(fp);
    return text;
}

program_run_c::program_run_c(std::vector<std::string> args, const std::string &program,
                             const std::string &home_dir, int width, int height)
{
    home = home_dir.empty() ? dir.File("home") : home_dir;
    tmp = dir.File("tmp");
    mkdir(home.c_str(), 0755);
    mkdir(tmp.c_str(), 0755);
    errors = dir.File("stderr.txt");
    output = dir.File("stdout.txt");
    std::string suppressions = dir.Write("lsan.supp", __lsan_default_suppressions());

    args.insert(args.begin(), { program, "-home", home, "-windowed", "-width",
                                std::to_string(width), "-height", std::to_string(height) });
    pid = fork();
    if (pid == 0)
    {
        setenv("TMPDIR", tmp.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("VORNWADDIR");
        unsetenv("VORNWADPATH");
        setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
        // The GL driver preloaded stays loaded until the leak report
        // (tests/support/xvfb.cpp); the sanitizer then no longer comes
        // first among the libraries, which is harmless here.
        if (GLDriverPath())
        {
            setenv("LD_PRELOAD", GLDriverPath(), 1);
            setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        }
#endif
        if (!freopen(errors.c_str(), "w", stderr) || !freopen(output.c_str(), "w", stdout))
            _exit(120);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(121);
    }
}

program_run_c::~program_run_c()
{
    if (pid > 0 && !reaped)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool program_run_c::WaitForLoop(int seconds)
{
    for (int i = 0; i < seconds * 10; i++)
    {
        if (ReadFileText(home + "/debug.txt").find("- Entering game loop...") != std::string::npos)
            return true;
        if (Ended(0))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string program_run_c::WaitForDebugLine(const std::string &prefix, int seconds)
{
    for (int i = 0; i < seconds * 10; i++)
    {
        const std::string debug = ReadFileText(home + "/debug.txt");
        const size_t at = debug.find("\n" + prefix);
        if (at != std::string::npos)
            return debug.substr(at + 1, debug.find('\n', at + 1) - at - 1);
        if (Ended(0))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

bool program_run_c::Ended(int seconds)
{
    for (int i = 0; i <= seconds * 10; i++)
    {
        if (reaped)
            return true;
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid)
        {
            reaped = true;
            status = st;
            return true;
        }
        if (seconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int program_run_c::ExitCode() const
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - status;
}

std::string ScreenShotPath(const std::string &home, int n)
{
    char file[40];
    snprintf(file, sizeof(file), "/screenshots/shot%02d.png", n);
    return home + file;
}

static bool ScreenShotExists(const std::string &home, int n)
{
    return access(ScreenShotPath(home, n).c_str(), F_OK) == 0;
}

std::string NewestScreenShot(program_run_c &run, int *taken)
{
    for (int i = 0; i < 1200 && !ScreenShotExists(run.home, *taken + 1) && !run.Ended(0); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // no new shot: none, rather than the one seen before
    if (!ScreenShotExists(run.home, *taken + 1))
        return "";
    while (ScreenShotExists(run.home, *taken + 1))
        (*taken)++;
    return ScreenShotPath(run.home, *taken);
}

std::string program_run_c::Errors() const
{
    return ReadFileText(errors);
}

std::string program_run_c::Output() const
{
    return ReadFileText(output);
}
}
