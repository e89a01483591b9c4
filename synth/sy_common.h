// Services shared by the synthesizer's modules: the output settings, the
// search path every file is opened through, bounded allocation and the
// message channel.
#ifndef SYNTH_SY_COMMON_H
#define SYNTH_SY_COMMON_H

#include "plib/report.h"

#include <cstddef>
#include <cstdio>

extern int play_mode_rate;
extern int num_ochannels;
extern int play_mode_encoding;
extern int control_ratio;

// The name of the file last tried; messages quote it.
extern char current_filename[1024];

// Message kinds of ctl_msg.
enum
{
    CMSG_INFO = 0,
    CMSG_WARNING = 1,
    CMSG_ERROR = 2
};

// Ends the program through the engine's fatal error.
[[noreturn]] void synth_fatal(const char *fmt, ...) PLIB_PRINTF(1, 2);

// Prints "Synth: <message>"; information and warnings above
// level 0 are dropped, errors never.
void ctl_msg(int kind, int level, const char *fmt, ...) PLIB_PRINTF(3, 4);

// No single allocation of the synthesizer may exceed this many bytes.
constexpr size_t SYNTH_MAX_ALLOC = 2097152;

// Allocation that never returns null: a request above the limit, or a
// failed one, is fatal.
void *safe_malloc(size_t n);
char *safe_strdup(const char *text);

// The search path: the most recently added directory is searched first.
void init_pathlist();
void add_to_pathlist(const char *dir);
void add_basedir_to_pathlist(const char *file);
void free_pathlist();

// Opens a name as given, then inside each directory of the search path.
// noise 0 is silent about missing files, 2 also reports a name found
// nowhere; any other failure is reported unless noise is 0.
FILE *open_file_via_paths(const char *name, int noise);
// The same, except that a name not found as written is also matched
// without regard to case within its directory.
FILE *open_via_paths_NOCASE(const char *name, int noise);

#endif
