// Animated flats, textures and graphics from the animation definitions:
// each becomes one image cycle.
#ifndef KRAG_W_ANIM_H
#define KRAG_W_ANIM_H

class animdef_c;

// Start-up step: every definition from the last to the first, so a later
// definition wins an image that two of them name.
void W_InitPicAnims();

void R_AddFlatAnim(const animdef_c *def);
void R_AddTextureAnim(const animdef_c *def);
void R_AddGraphicAnim(const animdef_c *def);

#endif
