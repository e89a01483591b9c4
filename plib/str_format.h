// printf-style formatting into a new string of any length.
#ifndef PLIB_STR_FORMAT_H
#define PLIB_STR_FORMAT_H

#include <string>

#define PLIB_PRINTF(f, a) __attribute__((format(printf, f, a)))

namespace plib
{
std::string STR_Format(const char *format, ...) PLIB_PRINTF(1, 2);
// The same into a new character array that the caller frees with delete[].
char *STR_FormatCStr(const char *format, ...) PLIB_PRINTF(1, 2);
}

#endif
