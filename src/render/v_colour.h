// The base game's palettes and the colour tables made from them: PLAYPAL's
// main and effect palettes, named palette indices, colourmap tables loaded
// from lumps, the single colour that stands for a colourmap, the palette
// effect of the displayed player and the display gamma.
#ifndef KRAG_V_COLOUR_H
#define KRAG_V_COLOUR_H

class colourmap_c;

constexpr int NUM_PALETTES = 14;

// 0 the main palette, 1..8 pain, 9..12 bonus, 13 the radiation suit.
extern unsigned char playpal_data[NUM_PALETTES][256][3];
extern bool loaded_playpal;
// The palette effect in force; -1 until the first frame chooses one.
extern int cur_palette;
// The gamma level last given to the display.
extern int old_gamma;

// Palette indices of named colours in the main palette.
extern int pal_black, pal_white, pal_gray239;
extern int pal_red, pal_green, pal_blue;
extern int pal_yellow, pal_green1, pal_brown1;

extern const colourmap_c *font_whiten_map;
extern const unsigned char *font_whitener;
extern const unsigned char *am_normal_colmap;
extern const unsigned char *am_overlay_colmap;
extern const colourmap_c *text_red_map, *text_white_map, *text_grey_map, *text_green_map,
    *text_brown_map, *text_blue_map, *text_purple_map, *text_yellow_map, *text_orange_map;

// Start-up: PLAYPAL and the named colours.
void V_InitPalette();
// With the renderer's start-up: "-gamma", and the named colourmaps.
void V_InitColour();

// The nearest main-palette index: least squared distance, lowest index.
int V_FindColour(int r, int g, int b);
// The same for any palette of 256 RGB triples.
int V_FindColourIn(const unsigned char *palette, int r, int g, int b);

// (Re)builds the colourmap's table from its lump.
void LoadColourmap(const colourmap_c *colmap);
// The colourmap's table, loaded first when missing.
const unsigned char *V_GetTranslationTable(const colourmap_c *colmap);
// new_pal = old_pal seen through the colourmap (256 RGB triples each).
void R_TranslatePalette(unsigned char *new_pal, const unsigned char *old_pal,
                        const colourmap_c *colmap);
// Computes the colourmap's missing GL colour and font colour.
void TransformColourmap(const colourmap_c *colmap);
void V_GetColmapRGB(const colourmap_c *colmap, float *r, float *g, float *b);
// 0xRRGGBB; RGB_NO_VALUE for none.
int V_GetFontColor(const colourmap_c *colmap);
// "#RRGGBB" or a colourmap name; never RGB_NO_VALUE for a given text.
int V_ParseFontColor(const char *text, bool strict = false);

// type 1 pain, 2 bonus, 3 radiation suit, else none; amount 0..1.
void V_SetPalette(int type, float amount);
// The effect palette from the displayed player, once a frame.
void R_PaletteStuff();
// Gives the display a changed gamma level.
void V_ColourNewFrame();
void V_IndexColourToRGB(int index, unsigned char *out);

#endif
