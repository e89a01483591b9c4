// What belongs to the viewing player, drawn after the world in 2D: the
// weapon sprites (the player's four sprite slots, slot 0 the weapon and
// slot 2 the weapon's own crosshair) in a virtual 320 x 200 screen
// stretched over the view window, lit like a thing just in front of the
// player; then the standard crosshair.
#ifndef KRAG_R_WEAPON_H
#define KRAG_R_WEAPON_H

#include "plib/math_vector.h"
#include "src/render/r_shader.h"

class image_c;
struct mobj_s;
struct player_s;
struct pspdef_t;
struct region_properties_s;
struct state_s;

void RGL_DrawWeaponSprites(player_s *p);
void RGL_DrawPSprite(pspdef_t *psp, int which, player_s *p, region_properties_s *props,
                     const state_s *state);
void RGL_DrawCrosshair(player_s *p);

// The rotation-0 image of a sprite frame and its flip, for 2D drawing
// elsewhere; none for sprite 0; the dummy sprite (not flipped) when the
// frame or its image is missing.
const image_c *R2_GetOtherSprite(int sprite, int frame, bool *flip);

// The crosshair's pulse, kept between frames: a count stepping once per
// drawn frame between 0 and 31 and its direction.
extern int xh_count, xh_dir;

// The crosshair colours by r_crosscolor (its low three bits).
extern const int crosshair_colors[8];

// The lighting record of one weapon sprite; the light is gathered into
// the first colour and copied to the other corners.
struct psprite_coord_data_t
{
    plib::vec3_c vert[4];
    plib::vec2_c texc[4];
    plib::vec3_c lit_pos;
    multi_color_c col[4];
};

void DLIT_PSprite(mobj_s *mo, void *data);

#endif
