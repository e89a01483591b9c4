// Sector lights and ambient sounds.
#include "src/p_lights.h"

// not built yet: sector lights; none changes.
void P_RunLights()
{
}

// not built yet: ambient sounds; none plays.
void P_RunAmbientSFX()
{
}
