// printf-style formatting into strings whose length is not known beforehand:
// the text is formatted into a growing work buffer until it fits.
#include "plib/str_format.h"

#include <cstdarg>
#include <cstdio>
#include <climits>

#include "plib/report.h"

namespace plib
{
// The first work buffer; most formatted names and messages fit in it.
static constexpr int FORMAT_START_SIZE = 80;

// Returns a new[] buffer holding the whole formatted text. Each attempt
// formats from its own copy of the arguments, since a va_list that one
// vsnprintf has consumed cannot be read again.
static char *FormatV(const char *format, va_list args)
{
    PLIB_ASSERT(format);

    int size = FORMAT_START_SIZE;
    for (;;)
    {
        char *buffer = new char[size];

        va_list attempt;
        va_copy(attempt, args);
        int length = vsnprintf(buffer, size, format, attempt);
        va_end(attempt);

        if (length >= 0 && length < size)
            return buffer;

        // This C library reports a text too long for the buffer by its
        // length; a negative result is a conversion that failed, which no
        // larger buffer mends.
        delete[] buffer;
        PLIB_ASSERT(length >= 0);
        PLIB_ASSERT(size <= INT_MAX / 2);
        size *= 2;
    }
}

std::string STR_Format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char *buffer = FormatV(format, args);
    va_end(args);

    std::string result(buffer);
    delete[] buffer;
    return result;
}

char *STR_FormatCStr(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char *buffer = FormatV(format, args);
    va_end(args);
    return buffer;
}
}
