// A virtual X display for tests that open a window: one Xvfb server per
// test program, on a free display number, stopped when the program ends.
// SDL is pointed at it (SDL_VIDEODRIVER=x11) and at the dummy audio driver.
#ifndef KRAG_TESTS_XVFB_H
#define KRAG_TESTS_XVFB_H

#include <gtest/gtest.h>

#include <string>

namespace krag_test
{
enum xvfb_state_e
{
    XVFB_READY,    // DISPLAY names a server that answers
    XVFB_MISSING,  // Xvfb is not installed
    XVFB_FAILED    // installed, but it did not start or does not answer
};

// The software GL driver's shared object, null when it is not installed.
// Sanitized test programs keep it loaded to the end, so the leak report can
// name its frames; a program a test starts gets it preloaded for the same.
const char *GLDriverPath();

// Starts the server on the first call; later calls (and death-test
// children) reuse it. `why` receives the reason when it is not ready.
xvfb_state_e StartXvfb(std::string *why);
}

// Skips the test only when Xvfb is not installed; fails it when the
// server is there but does not work.
#define KRAG_REQUIRE_DISPLAY()                                        \
    do                                                                \
    {                                                                 \
        std::string xvfb_why;                                         \
        switch (::krag_test::StartXvfb(&xvfb_why))                    \
        {                                                             \
        case ::krag_test::XVFB_READY:                                 \
            break;                                                    \
        case ::krag_test::XVFB_MISSING:                               \
            GTEST_SKIP() << xvfb_why;                                 \
        case ::krag_test::XVFB_FAILED:                                \
            FAIL() << xvfb_why;                                       \
        }                                                             \
    } while (0)

#endif
