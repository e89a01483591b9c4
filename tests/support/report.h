// Reporting in test programs that run without the engine: the base
// library's messages go where the engine would put them, so that the
// fatal-error checks and the log capture work the same in every test.
#ifndef KRAG_TESTS_REPORT_H
#define KRAG_TESTS_REPORT_H

#include <cstdio>

namespace krag_test
{
// The log that warnings and printed lines go to; null discards them. In a
// test of the engine it is the engine's log file.
FILE **LogSlot();

// Hooks the base library's reporting the engine's way: a fatal error ends
// with status -1 (255) after "KRAG2 Error: <message>" on standard error, a
// warning is logged as "WARNING: <message>", a printed line as it is.
void InstallTestReporting();

// Points the log at another file pointer: a test of the engine hands over
// the engine's log file, which the engine's own reporting writes to.
void UseLogSlot(FILE **slot);
}

#endif
