// Running the engine's program from a test: one run with its own TMPDIR
// (the single-instance lock) and home directory in a small window, its
// standard output and error kept in files of the run's directory.
#ifndef KRAG_TESTS_PROGRAM_RUN_H
#define KRAG_TESTS_PROGRAM_RUN_H

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/temp_dir.h"

namespace krag_test
{
// Checks `done` at once and then every 100 ms, `tenths` times more at
// most, stopping as soon as it holds; whether it held.
bool WaitUntil(int tenths, const std::function<bool()> &done);

// The whole of a file, empty when it cannot be read.
std::string ReadFileText(const std::string &path);

// The program's n-th screenshot (from 1) in the home directory `home`.
std::string ScreenShotPath(const std::string &home, int n);

class program_run_c;

// Waits up to two minutes (less when the program ends) for the run's shot
// after the `*taken` already seen, then moves `*taken` to the newest one
// there is and gives its path ("" when none came). The program names a
// shot only once it is whole, so the file found is complete.
std::string NewestScreenShot(program_run_c &run, int *taken);

struct screen_shot_s;

// Asks for the program's own screenshot (F1 in the window titled `title`)
// and loads the newest into `*shot`, copying it to `keep`, until `shows`
// holds, 20 shots at most: the program acts on keys in their order, but a
// loaded machine has been seen to show a key's effect a frame later than
// the shot asked for after it. "" once a shot is loaded (the last one when
// none showed it), else why none could be: then it stops at once.
std::string ShootUntil(program_run_c &run, const char *title, int *taken, const std::string &keep,
                       screen_shot_s *shot, const std::function<bool()> &shows);

class program_run_c
{
public:
    // Starts `program` windowed at `width` x `height` with `args` after the
    // home directory (a new one in the run's directory unless given).
    program_run_c(std::vector<std::string> args, const std::string &program,
                  const std::string &home_dir = "", int width = 320, int height = 240);
    ~program_run_c();
    program_run_c(const program_run_c &) = delete;
    program_run_c &operator=(const program_run_c &) = delete;

    // Waits until the debug file says the main loop runs, or the program ends.
    bool WaitForLoop(int seconds);
    // True once the program has ended within `seconds`; its exit status is kept.
    bool Ended(int seconds);
    // The first line of the debug file that starts with `prefix`, waiting up
    // to `seconds` for it; empty when it never came or the program ended.
    std::string WaitForDebugLine(const std::string &prefix, int seconds = 60);

    int ExitCode() const;
    std::string Errors() const;
    std::string Output() const;

    temp_dir_c dir;
    std::string home;
    std::string tmp;
    std::string errors;
    std::string output;
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;
};
}

#endif
