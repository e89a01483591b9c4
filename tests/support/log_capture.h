// Captures what is written to the log (every warning and printed line goes
// there; in a test of the engine, the engine's log file) for the life of
// the object.
#ifndef KRAG_TESTS_LOG_CAPTURE_H
#define KRAG_TESTS_LOG_CAPTURE_H

#include <cstdio>
#include <string>

namespace krag_test
{
class log_capture_c
{
public:
    log_capture_c();
    ~log_capture_c();
    log_capture_c(const log_capture_c &) = delete;
    log_capture_c &operator=(const log_capture_c &) = delete;

    // Everything logged since the capture began.
    std::string Text() const;

private:
    FILE *saved;
    FILE *capture;
};
}

#endif
