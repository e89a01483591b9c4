// Setting the engine's argument list from a test: the texts become the
// program's arguments exactly as if the program had been started with them.
#ifndef KRAG_TESTS_ARGS_H
#define KRAG_TESTS_ARGS_H

#include <initializer_list>

namespace krag_test
{
// The first text is the program name.
void SetArguments(std::initializer_list<const char *> args);
}

#endif
