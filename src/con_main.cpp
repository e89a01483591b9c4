// The console: scroll-back of printed lines.
#include "src/con_main.h"

#include <cstdarg>

// not built yet: the console's scroll-back; until then lines go to stdout.
void CON_Printf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vprintf(fmt, args);
    va_end(args);
    fflush(stdout);
}
