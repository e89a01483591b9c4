// The viewing player's screen effects. Before the world is drawn the
// rainbow effect sets three frame values that the rest of the renderer
// applies: colour multipliers of every vertex (in the render units), an
// extra light added to every region and an effect colourmap that every
// texture is seen through. After the world, two 2D overlays: the
// invulnerability inversion and the palette flash or power tint. The fuzz
// functions shimmer the texture of partly invisible sprites.
#ifndef KRAG_R_EFFECTS_H
#define KRAG_R_EFFECTS_H

#include "plib/math_vector.h"

class colourmap_c;
class image_c;
struct mobj_s;
struct player_s;

// 0..255; 250 and above is full bright.
extern int ren_extralight;
// None for no effect colourmap.
extern const colourmap_c *ren_fx_colmap;

// The strength (0..1] of the player's power effect: full while more than
// 174 tics are left; then fading with r_fadepower, or flashing every 8 tics
// without it. False when the effect is off this tic.
bool RGL_PowerEffectStrength(const player_s *player, float *strength);

// The player may be none (a camera without a player).
void RGL_RainbowEffect(player_s *player);
// 2D overlays over the view, after the 2D matrices are set up.
void RGL_ColourmapEffect(player_s *player);
void RGL_PaletteEffect(player_s *player);

// Whether a driver with this extension string can grey the view through
// the colour matrix.
bool RGL_HasColourMatrix(const char *extensions);

// The fuzz texture (the texture "FUZZ_MAP") and its vertical drift.
extern const image_c *fuzz_image;
extern float fuzz_yoffset;
// Once per frame; a missing FUZZ_MAP is fatal on the first.
void FUZZ_Update();
// Adds the object's fuzz offset to a texture coordinate.
void FUZZ_Adjust(plib::vec2_c *tc, const mobj_s *mo);

#endif
