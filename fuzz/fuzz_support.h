// What every fuzz target shares: fatal errors that end one input instead
// of the program, quiet reporting, and a private scratch directory.
//
// A fatal error is the engine's answer to a bad input, so it is an expected
// outcome here: the reporting seams throw `rejected_input`, which
// `RunInput` catches. A failed internal check is a real finding: it still
// aborts, and the fuzzer records the input. With KRAG_FUZZ_SHOW_REJECTS set
// in the environment each rejection prints its message.
#ifndef KRAG_FUZZ_SUPPORT_H
#define KRAG_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace krag_fuzz
{
struct rejected_input
{
};

// Base-library reporting for targets that link no engine: fatal errors
// throw, every other report is dropped. Engine targets call
// InstallEngineReporting instead (fuzz_engine.h).
void InstallLibraryReporting();

// Prints the message and aborts (a finding) when `internal`, else throws.
[[noreturn]] void Reject(const char *message, bool internal);

// Runs one input; a rejection ends it quietly. False when it was
// rejected: the program would have ended there, so the target releases
// what the interrupted code still holds before the next input.
template <typename F>
bool RunInput(F &&run)
{
    try
    {
        run();
        return true;
    }
    catch (const rejected_input &)
    {
        return false;
    }
}

// A directory of this process's own, made on first use and emptied by
// ClearScratch; removed when the process ends.
const std::string &ScratchDir();
void ClearScratch();

// Writes the bytes to a file in the scratch directory; its path.
std::string WriteScratchFile(const char *name, const uint8_t *data, size_t size);
}

#endif
