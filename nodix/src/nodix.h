// The nodes builder's public interface: settings, callbacks, communication
// record and the two entry points a host calls.
#ifndef NODIX_NODIX_H
#define NODIX_NODIX_H

#include <csignal>

typedef int boolean_g;

struct buildinfo_t
{
    const char *input_file;
    const char *output_file;
    const char **extra_files;

    int factor;

    boolean_g no_reject;
    boolean_g no_progress;
    boolean_g quiet;
    boolean_g mini_warnings;
    boolean_g force_ulvar;
    boolean_g pack_sides;
    boolean_g fast;

    int spec_version;

    boolean_g load_all;
    boolean_g no_normal;
    boolean_g force_normal;
    boolean_g gwa_mode;
    boolean_g prune_sect;
    boolean_g no_prune;
    boolean_g merge_vert;
    boolean_g skip_self_ref;
    boolean_g window_fx;

    int block_limit;

    boolean_g missing_output;
    boolean_g same_filenames;
};

struct buildcomms_t
{
    const char *message;
    // Set by the host, possibly from a signal handler, to stop the build.
    volatile sig_atomic_t cancelled;
    int total_small_warn;
    int total_big_warn;
    int build_pos;
    int file_pos;
};

enum displaytype_e
{
    DIS_INVALID = 0,
    DIS_BUILDPROGRESS = 1,
    DIS_FILEPROGRESS = 2
};

#define NODIX_PRINTF(f, a) __attribute__((format(printf, f, a)))

struct buildfuncs_t
{
    void (*fatal_error)(const char *fmt, ...) NODIX_PRINTF(1, 2);
    void (*print_msg)(const char *fmt, ...) NODIX_PRINTF(1, 2);
    void (*ticker)(void);

    boolean_g (*display_open)(displaytype_e type);
    void (*display_setTitle)(const char *str);
    void (*display_setBar)(int barnum, int count);
    void (*display_setBarLimit)(int barnum, int limit);
    void (*display_setBarText)(int barnum, const char *str);
    void (*display_close)(void);
};

enum nodix_result_e
{
    NODIX_E_OK = 0,
    NODIX_E_UNKNOWN = 1,
    NODIX_E_BAD_ARGS = 2,
    NODIX_E_BAD_INFO = 3,
    NODIX_E_READ = 4,
    NODIX_E_WRITE = 5,
    NODIX_E_CANCELLED = 6
};

extern const buildinfo_t default_buildinfo;
extern const buildcomms_t default_buildcomms;

// Validates and completes the settings; the first corrected setting ends
// the check with NODIX_E_BAD_INFO.
int NodixCheckInfo(buildinfo_t *info, buildcomms_t *comms);

// Reads the input WAD, builds every level and writes the output file.
int NodixBuildNodes(buildinfo_t *info, const buildfuncs_t *funcs, buildcomms_t *comms);

// Strings held by a buildinfo_t are made and released with these.
const char *NodixStrDup(const char *str);
void NodixFree(const char *str);

#endif
