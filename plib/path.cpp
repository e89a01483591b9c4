// File-name arithmetic on '/'-separated paths.
#include "plib/path.h"

#include <cstring>

#include "plib/report.h"

namespace plib
{
// The index of the last separator, or -1.
static int LastSep(const char *path)
{
    const char *sep = std::strrchr(path, '/');
    return sep ? (int)(sep - path) : -1;
}

// The last component: whatever follows the last separator.
static const char *LastComponent(const char *path)
{
    // Without a separator the index is -1, so the sum is the start of the path.
    return path + LastSep(path) + 1;
}

bool PATH_IsDirSep(char c)
{
    return c == '/';
}

bool PATH_IsAbsolute(const char *path)
{
    PLIB_ASSERT(path);
    return PATH_IsDirSep(path[0]);
}

std::string PATH_GetDir(const char *path)
{
    PLIB_ASSERT(path);
    int sep = LastSep(path);
    // The separator itself is dropped: "a/b/c" has its last one at index 3 and gives "a/b".
    if (std::strlen(path) < 2 || sep <= 0)
        return std::string();
    return std::string(path, sep);
}

std::string PATH_GetFilename(const char *path)
{
    PLIB_ASSERT(path);
    return LastComponent(path);
}

std::string PATH_GetExtension(const char *path)
{
    PLIB_ASSERT(path);
    const char *name = LastComponent(path);
    // Searching only the last component keeps a dot in a directory name from counting: "a.b/c" has
    // no extension.
    const char *dot = std::strrchr(name, '.');
    if (!dot || dot == name)
        return std::string();
    return dot + 1;
}

std::string PATH_GetBasename(const char *path)
{
    // Unlike its siblings this refuses an empty path, though "dir/" passes and gives an empty
    // name.
    PLIB_ASSERT(path && path[0]);
    const char *name = LastComponent(path);
    const char *dot = std::strrchr(name, '.');
    if (!dot || dot == name)
        return name;
    // Only the last extension goes: "x.tar.gz" becomes "x.tar".
    return std::string(name, dot - name);
}

std::string PATH_Join(const char *left, const char *right)
{
    PLIB_ASSERT(left && right);
    if (PATH_IsAbsolute(right))
        return right;

    std::string joined = left;
    // The test for empty comes first because back() needs a character; it also keeps a relative
    // `right` from turning absolute.
    if (!joined.empty() && !PATH_IsDirSep(joined.back()))
        joined += '/';
    return joined + right;
}
}
