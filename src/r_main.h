// The renderer's set-up, its settings, the progress screen, the palette
// effects, screen wipes and reading back the screen.
#ifndef KRAG_R_MAIN_H
#define KRAG_R_MAIN_H

// Configuration settings read by the renderer.
extern int usegamma;
extern int telept_effect, telept_reverse, telept_flash;
extern int invuln_fx;
extern int vorn_fading;
extern int var_mipmapping, var_smoothing;
extern int use_dlights;
extern int detail_level;
extern bool var_dither;
extern int monitor_size;
extern int sprite_kludge;

void R_DumpResList();
void R_InitialResolution();
void RGL_Init();
void R_SoftInitResolution();
void R_Init();

// The start-up progress screen: the main percentage and the nodes
// builder's (-1 for none).
void RGL_DrawProgress(int main_percent, int node_percent);

class image_c;

// The sky of the current level.
extern const image_c *sky_image;

// Selects a palette effect; (0, 0) is the normal palette.
void V_SetPalette(int type, float amount);

void V_InitPalette();
void V_ColourNewFrame();
void R_PaletteStuff();

// Takes the frame just drawn as the wipe's starting picture.
void RGL_InitWipe(int reverse, int method);
// One step of the running wipe; true when it has finished.
bool RGL_DoWipe();
void RGL_StopWipe();

// Copies the screen rectangle into `rgb` (3 bytes a pixel, top row first).
void RGL_ReadScreen(int x, int y, int w, int h, unsigned char *rgb);

#endif
