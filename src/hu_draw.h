// HUD drawing primitives in the virtual 320x200 frame, and the splash screen.
#ifndef KRAG_HU_DRAW_H
#define KRAG_HU_DRAW_H

class image_c;

// Configuration setting: the HUD layout chosen in the options.
extern int screen_hud;

void HUD_FrameSetup(int split);
void HUD_StretchImage(float x, float y, float w, float h, const image_c *image);
void HUD_SolidBox(float x1, float y1, float x2, float y2, unsigned rgb);
void E_SplashScreen();

#endif
