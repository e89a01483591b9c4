// Internal invariants of the ONYX library: checked in every build type,
// reported like the runtime library's assertion (expression, source, line)
// and then the program aborts.
#ifndef ONYX_O_ASSERT_H
#define ONYX_O_ASSERT_H

namespace onyx
{
[[noreturn]] void AssertFailed(const char *expr, const char *file, int line);
}

#define ONYX_ASSERT(cond) ((cond) ? (void)0 : ::onyx::AssertFailed(#cond, __FILE__, __LINE__))

#endif
