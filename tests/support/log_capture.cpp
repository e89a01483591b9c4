// Capturing the log in tests.
#include "tests/support/log_capture.h"

#include "tests/support/report.h"

namespace krag_test
{
// Swaps a temporary file into the shared log slot and restores the old stream on destruction, so
// nested captures must end in reverse order.
log_capture_c::log_capture_c() : saved(*LogSlot()), capture(tmpfile())
{
    *LogSlot() = capture;
}

log_capture_c::~log_capture_c()
{
    *LogSlot() = saved;
    if (capture)
        fclose(capture);
}

std::string log_capture_c::Text() const
{
    std::string text;
    if (!capture)
        return text;
    fflush(capture);
    long end = ftell(capture);
    rewind(capture);
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof(buf), capture)) > 0)
        text.append(buf, got);
    // Returns to the end, so later log output is appended.
    fseek(capture, end, SEEK_SET);
    return text;
}
}
