// Reading what the console shows, for tests.
#include "tests/support/console.h"

#include "src/engine/con_main.h"

namespace krag_test
{
// CON_InitConsole starts the scroll-back with two empty lines.
static constexpr int INITIAL_LINES = 2;

void ClearConsole()
{
    CON_InitConsole();
}

std::vector<std::string> Printed()
{
    std::vector<std::string> lines;
    for (int i = CON_GetLineCount() - 1 - INITIAL_LINES; i >= 0; i--)
        lines.push_back(CON_GetLine(i, nullptr));
    return lines;
}
}
