// The video device: the OpenGL window, its modes and swap control.
#ifndef KRAG_I_VIDEO_H
#define KRAG_I_VIDEO_H

// The screen mode, from the configuration file and the command line.
extern int SCREENWIDTH;
extern int SCREENHEIGHT;

#endif
