// The player's screen effects give the frame two values that the world's
// lighting reads: an extra light added to every region and an effect
// colourmap that every texture is seen through. They stay neutral until the
// effects are drawn.
#ifndef KRAG_R_EFFECTS_H
#define KRAG_R_EFFECTS_H

class colourmap_c;

// 0..255; 250 and above is full bright.
extern int ren_extralight;
// None for no effect colourmap.
extern const colourmap_c *ren_fx_colmap;

#endif
