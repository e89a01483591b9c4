// Times the GL-nodes builder in the engine's mode (V2 GWA, fast partition
// choice) over every level of a WAD: time per level, in all, and peak memory.
#include "nodix/src/nodix.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

using bench_clock = std::chrono::steady_clock;

// The builder's callbacks take no context pointer, so the timing state lives in these statics. An
// empty level_text means that no level is being timed.
static displaytype_e open_display = DIS_INVALID;
static std::string level_text;
static bench_clock::time_point level_start;
static std::vector<std::pair<std::string, double>> level_times;

static double SecondsSince(bench_clock::time_point t)
{
    return std::chrono::duration<double>(bench_clock::now() - t).count();
}

// Records the level being timed, if there is one. Clearing the name keeps a second call from
// recording the same level twice.
static void EndLevel()
{
    if (!level_text.empty())
        level_times.emplace_back(level_text, SecondsSince(level_start));
    level_text.clear();
}

// Ends the process with status 2, while the failures main reports itself return 1.
static void BenchFatal(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
    exit(2);
}

// Drops the builder's messages, so printing them takes no part in the measured times.
static void BenchPrint(const char *, ...)
{
}

static void BenchTicker()
{
}

// Reports success though nothing is opened, and remembers the type because only the build progress
// display marks levels.
static boolean_g BenchDisplayOpen(displaytype_e type)
{
    open_display = type;
    return 1;
}

static void BenchSetTitle(const char *)
{
}

static void BenchSetBar(int, int)
{
}

static void BenchSetBarLimit(int, int)
{
}

// A new text on bar 1 of the build display is taken as the start of a level, which also ends the
// one before. A level's time therefore runs until the next such text or until the display closes.
static void BenchSetBarText(int barnum, const char *text)
{
    if (open_display != DIS_BUILDPROGRESS || barnum != 1)
        return;
    EndLevel();
    // The name is what follows the first " on ": a text ending in " on MAP01" gives "MAP01".
    // Without it the whole text serves as the name.
    const char *on = strstr(text, " on ");
    level_text = on ? on + 4 : text;
    level_start = bench_clock::now();
}

static void BenchDisplayClose()
{
    // No further text follows the last level, so it is recorded here, before the display type is
    // reset.
    if (open_display == DIS_BUILDPROGRESS)
        EndLevel();
    open_display = DIS_INVALID;
}

// The entries are matched by position, so their order must follow the fields of buildfuncs_t.
static const buildfuncs_t bench_funcs = {
    BenchFatal,    BenchPrint,       BenchTicker,      BenchDisplayOpen,  BenchSetTitle,
    BenchSetBar,   BenchSetBarLimit, BenchSetBarText,  BenchDisplayClose,
};

int main(int argc, char **argv)
{
    int slow = 0;
    std::vector<const char *> paths;
    for (int i = 1; i < argc; i++)
    {
        if (strcmp(argv[i], "--no-fast") == 0)
            slow = 1;
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2)
    {
        fprintf(stderr, "Usage: %s [--no-fast] INPUT.wad OUTPUT.gwa\n", argv[0]);
        return 1;
    }

    buildinfo_t info = default_buildinfo;
    buildcomms_t comms = default_buildcomms;
    // Both names are copied with the library's own function, as NodixFree releases them at the
    // end.
    info.input_file = NodixStrDup(paths[0]);
    info.output_file = NodixStrDup(paths[1]);
    info.fast = slow ? 0 : 1;
    info.quiet = 1;

    if (NodixCheckInfo(&info, &comms) != NODIX_E_OK)
    {
        fprintf(stderr, "Bad settings: %s\n", comms.message);
        return 1;
    }
    // The total spans the whole build call, so work done outside the timed levels counts here too,
    // and the level times need not add up to it.
    bench_clock::time_point start = bench_clock::now();
    int result = NodixBuildNodes(&info, &bench_funcs, &comms);
    double total = SecondsSince(start);
    if (result != NODIX_E_OK)
    {
        fprintf(stderr, "Build failed: %s\n", comms.message);
        return 1;
    }

    for (const auto &lev : level_times)
        printf("%-10s %8.2f ms\n", lev.first.c_str(), lev.second * 1000.0);
    // On Linux ru_maxrss is in KiB and gives the peak over the life of the process, not of one
    // level.
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("levels: %zu  total: %.3f s  peak memory: %ld KiB  mode: %s\n", level_times.size(),
           total, usage.ru_maxrss, slow ? "normal" : "fast");

    NodixFree(info.input_file);
    NodixFree(info.output_file);
    NodixFree(comms.message);
    return 0;
}
