// Reading what the console shows, for tests of modules that print to it.
#ifndef KRAG_TESTS_CONSOLE_H
#define KRAG_TESTS_CONSOLE_H

#include <string>
#include <vector>

namespace krag_test
{
// Empties the console (CON_InitConsole) so that Printed() sees only what
// follows.
void ClearConsole();
// The lines printed since ClearConsole, oldest first, an unfinished last
// line included (as long as fewer than 158 lines were printed).
std::vector<std::string> Printed();
}

#endif
