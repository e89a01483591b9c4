// The console: the scroll-back of printed lines, the input line with its
// history and completion, the slide-down panel's state, and messages.
#ifndef KRAG_CON_MAIN_H
#define KRAG_CON_MAIN_H

#include "src/system/i_system.h"

struct event_t;

enum visible_t
{
    vs_notvisible = 0,
    vs_visible = 1,
    vs_toggle = 2
};

// Adds text to the console in the current colour, then restores the
// default colour. A line that does not end in a newline stays unfinished
// and the next output continues it.
void CON_Printf(const char *fmt, ...) KRAG_PRINTF(1, 2);
// The same on the HUD message line too, ended by a newline.
void CON_Message(const char *fmt, ...) KRAG_PRINTF(1, 2);
// Only when `plr` is the first console player.
void CON_PlayerMessage(int plr, const char *fmt, ...) KRAG_PRINTF(2, 3);
// CON_Message and CON_PlayerMessage with the text of the language entry
// `name` as the format. `model` is the format the arguments are written
// for: an entry whose conversions do not fit it (CON_FormatFits) is shown
// as it stands, with a warning, instead of being used as a format. The
// forms without a model take no arguments.
void CON_MessageLDF(const char *name);
void CON_MessageLDF(const char *name, const char *model, ...) KRAG_PRINTF(2, 3);
void CON_PlayerMessageLDF(int plr, const char *name);
void CON_PlayerMessageLDF(int plr, const char *name, const char *model, ...)
    KRAG_PRINTF(3, 4);
void CON_MessageColor(unsigned rgb);

// Whether `text` can serve as a printf format for arguments written for
// `model` (a format the compiler checked): its conversions must take the
// model's arguments in order (fewer is fine), and it may neither write
// (%n) nor take arguments by position. Texts of language entries come
// from data files, so they are checked before use as formats.
bool CON_FormatFits(const char *text, const char *model);

void CON_InitConsole();
void CON_Start();
void CON_SetVisible(visible_t v);
bool CON_Responder(event_t *ev);
// Applies one key to the input line; `ctrl` is not used.
void CON_HandleKey(int key, bool shift, bool ctrl);
void CON_Ticker();
// Draws the console panel over the frame.
void CON_Drawer();
// Draws the frame-rate box (and the view's position) when asked for.
void CON_ShowFPS();
// The console's font and background style, found once; the glyph metrics
// for the screen width.
void CON_SetupFont();

// The key binding that opens and closes the console.
extern int key_console;

// Glyph size, character advance and line height in pixels, set from the
// screen width by CON_SetupMetrics.
extern int FNSZ;
extern int XMUL;
extern int YMUL;
void CON_SetupMetrics();

// What the console holds, for its drawer: line `index` (0 newest) and its
// colour, null beyond the lines in use.
int CON_GetLineCount();
const char *CON_GetLine(int index, unsigned *colour);
// The text shown on the input line (a browsed history entry or the typed
// line) and the cursor position in it.
const char *CON_GetInputLine();
int CON_GetInputPos();
// History entry `index` (0 newest), null beyond the entries in use.
const char *CON_GetHistory(int index);
// -1 at the bottom, else the newest line shown.
int CON_GetBottomRow();
bool CON_IsVisible();
// The blinking cursor is in its visible half.
bool CON_CursorShown();
// The slide's position, 0 closed to 12 open, and whether it runs.
int CON_GetWipePos(bool *active);

#endif
