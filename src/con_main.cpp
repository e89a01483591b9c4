// The console: scroll-back of printed lines.
#include "src/con_main.h"

#include <cstdarg>

#include "src/con_var.h"

// The frame-rate box and the position lines below it.
cvar_c debug_fps;
cvar_c debug_pos;

// not built yet: the console's scroll-back; until then lines go to stdout.
void CON_Printf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vprintf(fmt, args);
    va_end(args);
    fflush(stdout);
}
