// Miscellaneous engine helpers: content-error reporting and the
// configuration settings.
#ifndef KRAG_M_MISC_H
#define KRAG_M_MISC_H

#include "src/i_system.h"

// An error in content (definitions, images, actions): fatal under
// strict_errors, silent under no_warnings, otherwise a warning.
void M_WarnError(const char *fmt, ...) KRAG_PRINTF(1, 2);

// Gives every configuration setting its default; the argument is ignored.
void M_ResetDefaults(int);

#endif
