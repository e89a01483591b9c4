/*
 * Turns fatal errors into a thrown rejected_input and failed internal checks into an abort, and
 * owns one scratch directory for the process. Engine targets reach Reject through the engine's
 * handler, library targets through the hooks set here. The directory's path is held in one static
 * string: it stays empty until ScratchDir first runs, and ClearScratch does nothing until then.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "plib/report.h"

namespace krag_fuzz
{
void Reject(const char *message, bool internal)
{
    if (internal)
    {
        fprintf(stderr, "internal check failed: %s\n", message);
        abort();
    }
    if (getenv("KRAG_FUZZ_SHOW_REJECTS"))
        fprintf(stderr, "rejected: %s\n", message);
    throw rejected_input();
}

static void LibraryFatal(const char *message)
{
    Reject(message, false);
}

static void LibraryAssertion(const char *expr, const char *func, const char *file, int line)
{
    fprintf(stderr, "Assertion '%s' failed in %s (%s:%d)\n", expr, func, file, line);
    abort();
}

static void Quiet(const char *)
{
}

void InstallLibraryReporting()
{
    plib::SetReportHooks({ LibraryFatal, Quiet, Quiet, Quiet, LibraryAssertion });
}

static std::string scratch_dir;

static void RemoveScratch()
{
    // The directory has to be emptied first, as rmdir fails on one that still holds files.
    ClearScratch();
    rmdir(scratch_dir.c_str());
}

const std::string &ScratchDir()
{
    if (scratch_dir.empty())
    {
        const char *base = getenv("TMPDIR");
        // mkdtemp replaces the six X characters in place, so the pattern becomes the real path.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/krag-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
        {
            perror("mkdtemp");
            abort();
        }
        scratch_dir = pattern;
        atexit(RemoveScratch);
    }
    return scratch_dir;
}

void ClearScratch()
{
    if (scratch_dir.empty())
        return;
    DIR *dir = opendir(scratch_dir.c_str());
    if (!dir)
        return;
    while (struct dirent *entry = readdir(dir))
    {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            unlink((scratch_dir + "/" + name).c_str());
    }
    closedir(dir);
}

std::string WriteScratchFile(const char *name, const uint8_t *data, size_t size)
{
    std::string path = ScratchDir() + "/" + name;
    FILE *fp = fopen(path.c_str(), "wb");
    // An empty input skips fwrite and still leaves an empty file.
    if (!fp || (size > 0 && fwrite(data, 1, size, fp) != size) || fclose(fp) != 0)
    {
        perror(path.c_str());
        abort();
    }
    return path;
}
}
