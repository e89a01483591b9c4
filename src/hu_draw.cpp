// HUD drawing primitives in the virtual 320x200 frame.
#include "src/hu_draw.h"

#include "src/con_var.h"

// not built yet: the HUD drawing; only its console variables and settings
// and the placeholders below are here.
cvar_c r_aspect;

int screen_hud = 0;

// not built yet: the HUD drawing primitives and the splash screen.
void HUD_FrameSetup(int)
{
}

void HUD_StretchImage(float, float, float, float, const image_c *)
{
}

void HUD_SolidBox(float, float, float, float, unsigned)
{
}

void E_SplashScreen()
{
}
