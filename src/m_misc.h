// Miscellaneous engine helpers: content-error reporting, the configuration
// settings, file names relative to a directory, and the disk-activity flag.
#ifndef KRAG_M_MISC_H
#define KRAG_M_MISC_H

#include <string>

#include "src/i_system.h"

// Set whenever lump data was read from disk; the disk icon shows it.
extern bool display_disk;

// An error in content (definitions, images, actions): fatal under
// strict_errors, silent under no_warnings, otherwise a warning.
void M_WarnError(const char *fmt, ...) KRAG_PRINTF(1, 2);

// Gives every configuration setting its default; the argument is ignored.
void M_ResetDefaults(int);

// `name` itself when it is absolute, else `name` inside `directory`.
std::string M_ComposeFileName(const char *directory, const char *name);

#endif
