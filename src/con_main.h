// The console's output side: lines printed to the console's scroll-back.
#ifndef KRAG_CON_MAIN_H
#define KRAG_CON_MAIN_H

#include "src/i_system.h"

void CON_Printf(const char *fmt, ...) KRAG_PRINTF(1, 2);

#endif
