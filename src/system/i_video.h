// The video device: the OpenGL window, its modes, frames with the swap
// interval, the window title, gamma and the pointer grab.
#ifndef KRAG_I_VIDEO_H
#define KRAG_I_VIDEO_H

class scrmode_c;

// The current screen mode; the configuration file and the command line set
// them before the first mode is set.
extern int SCREENWIDTH;
extern int SCREENHEIGHT;
extern int SCREENBITS;
extern bool FULLSCREEN;

// Configuration setting "directx"; options override it.
extern bool force_directx;

void I_StartupGraphics();
void I_ShutdownGraphics();

// Sets the mode with an OpenGL context; false when SDL refuses it.
bool I_SetScreenSize(const scrmode_c *mode);

// Whether a mode with its GL context is set, so that drawing can reach it.
bool I_ScreenIsSet();

void I_StartFrame();
void I_FinishFrame();
void I_PutTitle(const char *title);
void I_SetGamma(float gamma);
void I_GrabCursor(bool enable);
void I_GetDesktopSize(int *width, int *height);

#endif
