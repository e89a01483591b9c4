// The engine's main routine: the start-up sequence with its table of
// steps and progress bar, the initial state, and the flags it sets.
#ifndef KRAG_E_MAIN_H
#define KRAG_E_MAIN_H

#include <string>

// strict_errors, lax_errors and no_warnings, owned by the definitions, are
// set once at start-up from qsl_strict, qsl_lax and qsl_quiet: content
// errors become fatal, pass silently, or are not warned about.
#include "qsl/host.h"

// Set at start-up from the command line: one tic per frame whatever the
// time, and two local players sharing the screen.
extern bool singletics;
extern bool splitscreen_mode;

// The executable's directory, made current at entry.
extern std::string win32_exe_path;

// The whole run: start-up, initial state, main loop.
void E_Main(int argc, const char *const *argv);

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

// Writes "Start-up: <step> at <N> ms" to the debug file, N counted from
// the program's launch, so that a slow start can be traced step by step.
void E_LogStartupStep(const char *step);

// Releases every held key; called when the window loses focus.
void E_Idle();

// Start-up progress: a line of text, progress inside the current step
// (`done` of `total`), and the weights of the whole bar.
void E_ProgressMessage(const char *text);
void E_LocalProgress(int done, int total);
void E_GlobalProgress(int done, int span, int total);

// One row of the start-up table: its share of the progress bar and its step.
struct startup_step_s
{
    int weight;
    void (*step)();
    const char *name;
};

// The engine's 33 start-up steps, ended by a row without a step.
extern const startup_step_s startcode[];

// Runs the rows in order under the progress bar, which is drawn at 0,
// whenever its whole percentage changes, and at 100.
void E_RunStartupTable(const startup_step_s *rows);

// Where the bar is drawn (main and node percentage); null gives back the
// progress screen.
void E_SetProgressDrawer(void (*drawer)(int main_percent, int node_percent));

// The video, game-play and definition-reader options of the command line,
// applied over the configuration.
void E_ApplyCommandLineOptions();

// The initial state that the command line asks for.
enum initial_kind_e
{
    INIT_TITLE = 0,
    INIT_LOADGAME = 1,
    INIT_NEWGAME = 2
};

struct initial_request_s
{
    int kind = INIT_TITLE;
    int load_slot = 0;
    int skill = 2;
    int deathmatch = 0;
    int bots = 0;
    bool splitscreen = false;
    std::string map_name;
};

// Reads -loadgame, -warp, -skill, -deathmatch, -altdeath, -splitscreen and
// -bots; a skill outside 1..5 or bots outside 0..15 are clamped with a
// warning. Demos are refused.
initial_request_s E_ReadInitialState();

#endif
