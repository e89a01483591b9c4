// The engine's main routine: start-up sequence and the flags it sets.
#include "src/e_main.h"

bool strict_errors = false;
bool lax_errors = false;
bool no_warnings = false;
