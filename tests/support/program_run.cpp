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

#include "tests/support/screen_shot.h"
#include "tests/support/x_keys.h"
#include "tests/support/xvfb.h"

// The leak checker's suppressions of the tests' display libraries
// (tests/support/xvfb.cpp); a sanitized program gets them too.
extern "C" const char *__lsan_default_suppressions();

namespace krag_test
{
// An unreadable file and an empty one both give "", so callers polling a file that does not exist
// yet just find nothing in it.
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
    // The results go unchecked, since a home directory passed in may exist already.
    mkdir(home.c_str(), 0755);
    mkdir(tmp.c_str(), 0755);
    errors = dir.File("stderr.txt");
    output = dir.File("stdout.txt");
    std::string suppressions = dir.Write("lsan.supp", __lsan_default_suppressions());

    // The path goes first because it becomes argv[0], and execv searches no PATH for it. The
    // caller's arguments end up after the fixed ones.
    args.insert(args.begin(), { program, "-home", home, "-windowed", "-width",
                                std::to_string(width), "-height", std::to_string(height) });
    pid = fork();
    if (pid == 0)
    {
        // The environment is changed after the fork, in the child alone, so the test process and
        // its later runs keep theirs.
        setenv("TMPDIR", tmp.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("VORNWADDIR");
        unsetenv("VORNWADPATH");
        setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
        // The GL driver preloaded stays loaded until the leak report
        // (tests/support/xvfb.cpp); the sanitizer then no longer comes
        // first among the libraries, which is harmless here. The leak
        // check's guess at dynamic TLS extents is off as in the tests.
        if (GLDriverPath())
        {
            setenv("LD_PRELOAD", GLDriverPath(), 1);
            setenv("ASAN_OPTIONS", "verify_asan_link_order=0:intercept_tls_get_addr=0", 1);
        }
#endif
        // Exit code 120 means a failed redirection, 121 a failed execv. _exit skips the exit
        // handlers and unflushed output that the child inherited from the test process.
        if (!freopen(errors.c_str(), "w", stderr) || !freopen(output.c_str(), "w", stdout))
            _exit(120);
        // The pointers lead into the strings of `args`, which must stay unchanged until execv; the
        // null pointer ends the list.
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
    // A reaped pid may already belong to another process, so only an unreaped one is killed. The
    // waitpid then collects the child, before `dir` and the other members are destroyed.
    if (pid > 0 && !reaped)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool WaitUntil(int tenths, const std::function<bool()> &done)
{
    // The test comes before the time check, so `tenths` of 0 means one look without sleeping, and
    // 2 means up to three looks with two sleeps.
    for (int i = 0;; i++)
    {
        if (done())
            return true;
        if (i >= tenths)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool program_run_c::WaitForLoop(int seconds)
{
    bool entered = false;
    // Ended(0) polls once without sleeping, so a program that dies early cuts the wait short and
    // the result stays false.
    WaitUntil(seconds * 10, [&] {
        entered = ReadFileText(home + "/debug.txt").find("- Entering game loop...") !=
                  std::string::npos;
        return entered || Ended(0);
    });
    return entered;
}

std::string program_run_c::WaitForDebugLine(const std::string &prefix, int seconds)
{
    std::string line;
    WaitUntil(seconds * 10, [&] {
        const std::string debug = ReadFileText(home + "/debug.txt");
        const size_t at = debug.find("\n" + prefix);
        // The newline in front ties the prefix to the start of a line, and `at` is that newline's
        // index. In "a\nfoo 1\n" with prefix "foo", `at` is 1 and the next newline 7, so 5
        // characters from index 2 give "foo 1".
        if (at != std::string::npos)
            line = debug.substr(at + 1, debug.find('\n', at + 1) - at - 1);
        return at != std::string::npos || Ended(0);
    });
    return line;
}

bool program_run_c::Ended(int seconds)
{
    return WaitUntil(seconds * 10, [this] {
        int st;
        // With WNOHANG, waitpid gives 0 while the child still runs. A child can be collected only
        // once, so `reaped` keeps later calls from asking again and they answer from the stored
        // state.
        if (!reaped && waitpid(pid, &st, WNOHANG) == pid)
        {
            reaped = true;
            status = st;
        }
        return reaped;
    });
}

int program_run_c::ExitCode() const
{
    // Meaningful only after Ended has returned true. An end by signal gives a number no exit code
    // can have: signal 9 without a core dump gives -1009.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - status;
}

std::string ScreenShotPath(const std::string &home, int n)
{
    char file[40];
    // Two digits are a minimum: shot 7 is shot07.png, shot 100 is shot100.png.
    snprintf(file, sizeof(file), "/screenshots/shot%02d.png", n);
    return home + file;
}

static bool ScreenShotExists(const std::string &home, int n)
{
    return access(ScreenShotPath(home, n).c_str(), F_OK) == 0;
}

std::string NewestScreenShot(program_run_c &run, int *taken)
{
    WaitUntil(1200, [&] { return ScreenShotExists(run.home, *taken + 1) || run.Ended(0); });
    // no new shot: none, rather than the one seen before
    if (!ScreenShotExists(run.home, *taken + 1))
        return "";
    // Steps over consecutive numbers: with `*taken` at 2 and shots 3 and 4 present, it ends at 4.
    while (ScreenShotExists(run.home, *taken + 1))
        (*taken)++;
    return ScreenShotPath(run.home, *taken);
}

std::string ShootUntil(program_run_c &run, const char *title, int *taken, const std::string &keep,
                       screen_shot_s *shot, const std::function<bool()> &shows)
{
    for (int attempt = 1; attempt <= 20; attempt++)
    {
        std::string why;
        if (!PressKeysInWindow(title, {"F1"}, &why))
            return "F1: " + why;
        // The newest shot is the one asked for, whatever the count.
        const std::string path = NewestScreenShot(run, taken);
        // An empty path from NewestScreenShot, when no shot came, is expected to fail here and end
        // the attempts.
        if (!shot->Load(path))
            return "no screenshot " + path;
        // The copy is made before `shows` is asked and overwrites the last one, so `keep` holds
        // the latest shot even when none satisfied the test.
        const std::string data = ReadFileText(path);
        FILE *out = fopen(keep.c_str(), "wb");
        const bool kept = out && fwrite(data.data(), 1, data.size(), out) == data.size();
        if (out)
            fclose(out);
        if (!kept)
            return "cannot keep the shot as " + keep;
        if (shows())
            return "";
        printf("%s: shot %d does not show it yet\n", keep.c_str(), attempt);
    }
    return "";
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
