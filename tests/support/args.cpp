// Setting the engine's argument list from a test.
#include "tests/support/args.h"

#include <vector>

#include "src/engine/m_argv.h"

namespace krag_test
{
void SetArguments(std::initializer_list<const char *> args)
{
    std::vector<const char *> argv(args);
    M_InitArguments(static_cast<int>(argv.size()), argv.data());
}
}
