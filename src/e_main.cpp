// The engine's main routine: start-up sequence and the flags it sets.
#include "src/e_main.h"

#include "src/con_var.h"
#include "src/e_input.h"
#include "src/i_system.h"

bool strict_errors = false;
bool lax_errors = false;
bool no_warnings = false;

// not built yet: the start-up sequence sets these from the command line.
bool singletics = false;
bool splitscreen_mode = false;

int app_state = APP_ACTIVE;

// Read at start-up into strict_errors, lax_errors and no_warnings.
cvar_c qsl_strict;
cvar_c qsl_lax;
cvar_c qsl_quiet;

// The frame-rate cap of the main loop; 0 draws as often as tics allow.
cvar_c r_maxfps;

void E_NodeMessage(const char *text)
{
    I_Printf("LOADING, PLEASE WAIT.%s", text);
}

// not built yet: the start-up progress screen draws the second bar
void E_NodeProgress(int)
{
}

void E_Idle()
{
    // not built yet: the main loop; releasing the held keys is all it does here.
    E_ReleaseAllKeys();
}

// not built yet: the start-up progress bar.
void E_LocalProgress(int done, int total)
{
    (void)done;
    (void)total;
}
