// Miscellaneous engine helpers: content-error reporting, the configuration
// file, screenshots, the disk icon and small file helpers.
#ifndef KRAG_M_MISC_H
#define KRAG_M_MISC_H

#include <string>

#include "src/system/i_system.h"

namespace plib
{
class file_c;
}

// Set whenever lump data was read from disk; the disk icon shows it.
extern bool display_disk;

// Configuration settings owned here: the engine version that wrote the
// file, and screenshots as PNG (else JPEG).
extern int krag_version;
extern bool png_scrshots;

// An error in content (definitions, images, actions): fatal under
// strict_errors, silent under no_warnings, otherwise a warning.
void M_WarnError(const char *fmt, ...) KRAG_PRINTF(1, 2);
// The same for errors met while the world runs (a thing's state lacks what
// its action needs), which would otherwise repeat every few tics: each
// distinct message, so each thing type's, is reported the first time only.
void M_WarnErrorOnce(const char *fmt, ...) KRAG_PRINTF(1, 2);

// The configuration file: reset the settings and read it; write it.
void M_LoadDefaults();
void M_SaveDefaults();
// Gives every configuration setting its default; the argument is ignored.
// After the first reset the screen size, depth and full-screen flag keep
// their values.
void M_ResetDefaults(int);

// -hqscale / -hqall and -nohqscale choose the hq2x scaling.
void M_InitMiscConVars();

// Saves the screen as the next free "shotNN" in the screenshot directory;
// `show_message` reports the outcome on the console.
void M_ScreenShot(bool show_message);
// Keeps no picture for save games.
void M_MakeSaveScreenShot();
// Draws the disk icon once after data was read, when m_diskicon is on.
void M_DisplayDisk();

// `name` itself when it is absolute, else `name` inside `directory`.
std::string M_ComposeFileName(const char *directory, const char *name);
// The composed file opened for binary reading; null when it cannot be.
plib::file_c *M_OpenComposedPLIBFile(const char *directory, const char *name);
// The whole file in a new array (freed by the caller with delete[]) and
// its length; null with a warning when it cannot be read.
unsigned char *M_GetFileData(const char *filename, int *length);

#endif
