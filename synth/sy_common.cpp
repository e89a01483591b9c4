// The synthesizer's output settings, its file search path, its bounded
// allocation and its message channel.
#include "synth/sy_common.h"

#include "synth/synth.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>

#include <string>

// Finds and opens the synthesizer's files, formats its messages and guards its allocations. The
// directories form a linked list, and both public openers run one search over it, handing in the
// function that does the actual opening. Each attempt is first written to current_filename, so
// that an error can quote the path that failed. List nodes and their strings come from
// safe_malloc, which ends the program through synth_fatal instead of returning null. Messages go
// to synth_report when it is set and to plib otherwise.
int play_mode_rate = 32000;
int num_ochannels = 2;
int play_mode_encoding = 6;
// While this is 0 the envelope and tremolo rates of a patch convert to 0, so it must be set before
// instruments are loaded.
int control_ratio = 0;

char current_filename[1024];

namespace
{
struct PathNode
{
    char *path;
    PathNode *next;
};

PathNode *pathlist;

// Where the synthesizer looks last for its files when a configuration
// names no directory of its own.
const char SYNTH_ROOT_DIR[] = "/SYNTH";

// Prepending gives the search order: after init_pathlist, then "a", then "b", the list reads b, a,
// /SYNTH. The node owns its copy of the string.
void push_path(const char *dir)
{
    PathNode *node = static_cast<PathNode *>(safe_malloc(sizeof(PathNode)));
    node->path = safe_strdup(dir);
    node->next = pathlist;
    pathlist = node;
}

void set_current_filename(const std::string &name)
{
    // strncpy writes no terminator when the name fills the buffer, hence the next line. A name
    // over 1023 characters is cut, and the cut form is what gets opened.
    strncpy(current_filename, name.c_str(), sizeof(current_filename) - 1);
    current_filename[sizeof(current_filename) - 1] = 0;
}

// File systems here tell case apart; a configuration written for one that
// does not still finds its patches: the exact name first, then a name of
// the same directory that differs only in case.
FILE *fopen_nocase(const char *path)
{
    FILE *file = fopen(path, "rb");
    // A missing file leads to the directory scan; any other failure goes back with errno untouched
    // for the caller to report.
    if (file || errno != ENOENT)
        return file;
    const char *slash = strrchr(path, '/');
    std::string dir = slash ? std::string(path, slash - path + 1) : std::string();
    const char *base = slash ? slash + 1 : path;
    DIR *listing = opendir(dir.empty() ? "." : dir.c_str());
    if (!listing)
    {
        // Whatever opendir reported, the caller sees a missing file, so the search goes on to the
        // next directory instead of stopping.
        errno = ENOENT;
        return nullptr;
    }
    std::string found;
    while (dirent *entry = readdir(listing))
    {
        if (strcasecmp(entry->d_name, base) == 0)
        {
            found = dir + entry->d_name;
            break;
        }
    }
    closedir(listing);
    if (found.empty())
    {
        errno = ENOENT;
        return nullptr;
    }
    return fopen(found.c_str(), "rb");
}

bool is_absolute(const char *name)
{
    return name[0] == '/' || name[0] == '\\';
}

FILE *open_through_paths(const char *name, int noise, FILE *(*open)(const char *))
{
    if (!name || !*name)
    {
        ctl_msg(CMSG_ERROR, 0, "Attempted to open nameless file.");
        return nullptr;
    }
    set_current_filename(name);
    if (FILE *file = open(current_filename))
        return file;
    // Saved at once, because later library calls may change errno.
    int failure = errno;
    // With noise set, a file that exists but cannot be opened ends the search here; with noise 0
    // the loop below goes on past it.
    if (noise && failure != ENOENT)
    {
        ctl_msg(CMSG_ERROR, 0, "%s: %s", current_filename, strerror(failure));
        return nullptr;
    }
    if (!is_absolute(name))
    {
        for (PathNode *node = pathlist; node; node = node->next)
        {
            std::string tried = node->path;
            if (!tried.empty() && tried.back() != '/' && tried.back() != '\\')
                tried += '/';
            tried += name;
            set_current_filename(tried);
            if (FILE *file = open(current_filename))
                return file;
            failure = errno;
            if (noise && failure != ENOENT)
            {
                ctl_msg(CMSG_ERROR, 0, "%s: %s", current_filename, strerror(failure));
                return nullptr;
            }
        }
    }
    current_filename[0] = 0;
    if (noise >= 2)
        ctl_msg(CMSG_ERROR, 0, "%s: %s", name, strerror(failure));
    return nullptr;
}

FILE *fopen_exact(const char *path)
{
    return fopen(path, "rb");
}
}

const synth_report_s *synth_report = nullptr;

void synth_fatal(const char *fmt, ...)
{
    char text[2048];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (synth_report && synth_report->fatal_error)
        synth_report->fatal_error("%s", text);
    // A fatal error that returned (or none given) still ends here.
    plib::FatalError("%s", text);
}

void ctl_msg(int kind, int level, const char *fmt, ...)
{
    if (kind != CMSG_ERROR && level > 0)
        return;
    char text[2048];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // Several messages carry their own line end; one is enough.
    size_t length = strlen(text);
    if (length > 0 && text[length - 1] == '\n')
        text[length - 1] = 0;
    void (*print)(const char *, ...) = synth_report ? synth_report->print : nullptr;
    void (*debug)(const char *, ...) = synth_report ? synth_report->debug : nullptr;
    // Above level 0 just errors get this far, so the debug branch is reached by errors of level 3
    // and up.
    if (level <= 2)
    {
        if (print)
            print("Synth: %s\n", text);
        else
            plib::Printf("Synth: %s\n", text);
    }
    else if (debug)
        debug("Synth: %s\n", text);
    else
        plib::Debugf("Synth: %s\n", text);
}

void *safe_malloc(size_t n)
{
    if (n > SYNTH_MAX_ALLOC)
        synth_fatal("Synth felt like allocating %zu bytes. This must be a bug.\n", n);
    // malloc(0) may return null, which would be mistaken for a failure.
    void *block = malloc(n ? n : 1);
    if (!block)
        synth_fatal("Synth: Couldn't malloc %zu bytes.\n", n);
    return block;
}

char *safe_strdup(const char *text)
{
    if (!text)
        text = "";
    size_t size = strlen(text) + 1;
    char *copy = static_cast<char *>(safe_malloc(size));
    memcpy(copy, text, size);
    return copy;
}

void init_pathlist()
{
    free_pathlist();
    push_path(SYNTH_ROOT_DIR);
}

void add_to_pathlist(const char *dir)
{
    if (strcmp(dir, ".") != 0)
        push_path(dir);
}

void add_basedir_to_pathlist(const char *file)
{
    size_t length = strlen(file);
    // Index 0 is not examined: "/etc/synth.cfg" adds "/etc", while "/synth.cfg" adds nothing. A
    // colon met before a separator also ends the scan with nothing added.
    for (size_t i = length; i-- > 1;)
    {
        if (file[i] == ':')
            return;
        if (file[i] == '/' || file[i] == '\\')
        {
            std::string dir(file, i);
            add_to_pathlist(dir.c_str());
            return;
        }
    }
}

void free_pathlist()
{
    while (pathlist)
    {
        PathNode *next = pathlist->next;
        free(pathlist->path);
        free(pathlist);
        pathlist = next;
    }
}

FILE *open_file_via_paths(const char *name, int noise)
{
    return open_through_paths(name, noise, fopen_exact);
}

FILE *open_via_paths_NOCASE(const char *name, int noise)
{
    return open_through_paths(name, noise, fopen_nocase);
}
