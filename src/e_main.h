// The engine's main routine and the start-up flags it sets for other modules.
#ifndef KRAG_E_MAIN_H
#define KRAG_E_MAIN_H

// Set once at start-up from qsl_strict, qsl_lax and qsl_quiet: content
// errors become fatal, pass silently, or are not warned about.
extern bool strict_errors;
extern bool lax_errors;
extern bool no_warnings;

// Set at start-up from the command line: one tic per frame whatever the
// time, and two local players sharing the screen.
extern bool singletics;
extern bool splitscreen_mode;

// Start-up progress of the nodes builder: one text of the builder, logged
// as "LOADING, PLEASE WAIT.<text>", and the builder's own percentage drawn
// as the second bar of the start-up progress screen.
void E_NodeMessage(const char *text);
void E_NodeProgress(int percent);

// The window state: bit 0 active, bit 1 quit pending. Set by the input
// layer, read by the main loop.
enum
{
    APP_ACTIVE = 1,
    APP_QUIT = 2
};
extern int app_state;

// Releases every held key; called when the window loses focus.
void E_Idle();

// Progress inside the current start-up step: `done` of `total`.
void E_LocalProgress(int done, int total);

#endif
