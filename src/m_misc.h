// Miscellaneous engine helpers: content-error reporting.
#ifndef KRAG_M_MISC_H
#define KRAG_M_MISC_H

#include "src/i_system.h"

// An error in content (definitions, images, actions): fatal under
// strict_errors, silent under no_warnings, otherwise a warning.
void M_WarnError(const char *fmt, ...) KRAG_PRINTF(1, 2);

#endif
