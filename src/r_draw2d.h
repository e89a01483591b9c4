// 2D drawing in screen pixels: reading the frame buffer back and clearing
// after a change of screen size.
#ifndef KRAG_R_DRAW2D_H
#define KRAG_R_DRAW2D_H

// Copies the screen rectangle into `rgb` (3 bytes a pixel, top row first).
void RGL_ReadScreen(int x, int y, int w, int h, unsigned char *rgb);

// After a mode change: the 2D matrices for the new size, a black screen.
void RGL_NewScreenSize(int width, int height, int bits);

#endif
