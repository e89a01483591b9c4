// The main loop's engine tick: deferred actions, interpolated frames with
// the frame-rate cap, the due tics; the frame itself, wipes and the title cycle.
#ifndef KRAG_E_LOOP_H
#define KRAG_E_LOOP_H

// Configuration settings: the wipe kind (0 none) and its direction.
extern int wipe_method;
extern int wipe_reverse;

// With -screenshot N: a silent screenshot every N level tics.
extern int screenshot_rate;
// Set by the save menu: the next level frame keeps a save picture.
extern bool need_save_screenshot;
// A save picture was kept and not yet dropped by closing the menus.
extern bool save_screenshot_valid;

// The title cycle's state.
extern int title_game;
extern int title_pic;
extern int title_countdown;

// Runs until the window is closed.
void E_MainLoop();
void E_Tick();
void E_Display();
void E_ForceWipe();

void E_StartTitle();
void E_AdvanceTitle();
void E_TitleTicker();

// The engine half of quitting: network, music, sounds played out, sound.
void E_EngineShutdown();

// Whether the frame loop draws another frame: the position estimated for
// the end of the next frame stays below 0.98 of a tic.
bool E_WantAnotherFrame(float previous, float position);

// The wait of the frame-rate cap, on millisecond times: true while a frame
// may not start yet at `now` (never when the deadline is over a second
// ahead), and the deadline after a frame started at `now`.
bool E_FrameCapWaits(int now, int nextframe);
int E_NextFrameDeadline(int now, float maxfps);

#endif
