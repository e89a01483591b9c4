// The frame values of the player's screen effects, neutral until the effects
// set them.
#include "src/r_effects.h"

int ren_extralight = 0;
const colourmap_c *ren_fx_colmap = nullptr;
