// File-name arithmetic: splitting paths into directory, name and
// extension, and joining them. '/' is the only separator, and a path that
// starts with it is absolute.
#ifndef PLIB_PATH_H
#define PLIB_PATH_H

#include <string>

namespace plib
{
bool PATH_IsDirSep(char c);
bool PATH_IsAbsolute(const char *path);

// Everything before the last separator; empty for a path of fewer than two
// characters, one without a separator, or one whose only separator is its
// first character.
std::string PATH_GetDir(const char *path);
// Everything after the last separator (the whole path when it has none).
std::string PATH_GetFilename(const char *path);
// The text after the last '.' of the last component; empty when that
// component has no dot or starts with it ('.cfg').
std::string PATH_GetExtension(const char *path);
// The last component without its extension.
std::string PATH_GetBasename(const char *path);

// `right` alone when it is absolute, else left + '/' + right (no '/' added
// when left is empty or already ends in one).
std::string PATH_Join(const char *left, const char *right);
}

#endif
