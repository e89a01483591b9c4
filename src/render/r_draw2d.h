// 2D drawing in screen pixels: an image as a screen quad, reading the
// frame buffer back and clearing after a change of screen size.
#ifndef KRAG_R_DRAW2D_H
#define KRAG_R_DRAW2D_H

class image_c;
class colourmap_c;

// Draws the current picture of `image` over the screen rectangle (x, y,
// w, h), y upward, with texture coordinates (tx1, ty1) .. (tx2, ty2);
// `textcol` tints it by its font colour, `palremap` recolours a palette
// image (either may be none); `alpha` 1 is opaque.
void RGL_DrawImage(float x, float y, float w, float h, const image_c *image, float tx1, float ty1,
                   float tx2, float ty2, const colourmap_c *textcol, float alpha,
                   const colourmap_c *palremap);

// Copies the screen rectangle into `rgb` (3 bytes a pixel, top row first).
void RGL_ReadScreen(int x, int y, int w, int h, unsigned char *rgb);

// After a mode change: the 2D matrices for the new size, a black screen.
void RGL_NewScreenSize(int width, int height, int bits);

#endif
